#pragma once

#include <QGraphicsItem>
#include <QRect>
#include <QSize>

class IBoard;
class IDeviceEventArgs;

// The Doccamera page's overlay over the camera picture: in manual mode (2) one capture area the
// user draws, moves and resizes, everything outside it shaded; the portrait outline (3) and
// the ID-card hints (4). Scene coordinates are the picture's display coordinates. GUI thread.
class IDoccameraItem : public QGraphicsItem
{
public:
    // What the pointer holds: none, a new area, the whole area, an edge, a corner.
    enum Grip {
        GripNone = 0,
        GripNew,
        GripInside,
        GripTop,
        GripBottom,
        GripLeft,
        GripRight,
        GripTopLeft,
        GripTopRight,
        GripBottomLeft,
        GripBottomRight
    };

    IDoccameraItem(IBoard *board, const QSize &size, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), QSizeF(m_size)); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    void setSize(const QSize &size);
    QSize size() const { return m_size; }
    void setCertificateType(int step);
    int certificateType() const { return m_certificateStep; }
    void setDoccameraMode(int mode);
    int doccameraMode() const { return m_mode; }
    void setDoccameraArea(const QRect &area);
    QRect doccameraArea() const { return m_area; }
    int grip() const { return m_grip; }
    // Where the text of the current mode (the manual area's or the certificate side's) is
    // drawn, in item coordinates; empty without text.
    QRectF hintRect() const;

    void updateCursor(const QPoint &p);
    // The rectangle moved, keeping its size, into the camera picture's extent.
    QRect adjustRect(QRect r) const;
    // The rectangle rebuilt around its centre when either side is negative.
    static QRect adjustRectDirection(const QRect &r);

    void deviceDown(IDeviceEventArgs *args);
    void deviceMove(IDeviceEventArgs *args);
    void deviceUp(IDeviceEventArgs *args);

private:
    QString hintText() const;
    // The rectangle the text is centred in.
    QRectF hintBand() const;
    QPoint scenePoint(IDeviceEventArgs *args) const;
    int gripAt(const QPoint &p) const;

    QSize m_size;
    IBoard *m_board;
    QRect m_area;
    int m_mode = 1;
    int m_certificateStep = 0;
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    bool m_pressed = false;
    int m_grip = GripNone;
};
