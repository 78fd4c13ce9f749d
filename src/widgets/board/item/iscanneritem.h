#pragma once

#include <QGraphicsItem>
#include <QMap>
#include <QPainterPath>
#include <QRect>
#include <QSize>

class IBoard;
class IDeviceEventArgs;

// Close box of a scan area: left, top, width, height, ordered in that order.
struct IScannerAreaKey
{
    int left = 0, top = 0, width = 0, height = 0;
    bool operator<(const IScannerAreaKey &o) const
    {
        if (left != o.left)
            return left < o.left;
        if (top != o.top)
            return top < o.top;
        if (width != o.width)
            return width < o.width;
        return height < o.height;
    }
    QRect rect() const { return QRect(left, top, width, height); }
};

// Overlay of the Scanner page over the camera picture: the scan areas boxed by hand in manual
// mode (6), the centre guide in book mode (5), the card hints in certificate mode (7).
// Scene coordinates; stands at the scene origin like the picture. GUI thread.
class IScannerItem : public QGraphicsItem
{
public:
    IScannerItem(IBoard *board, const QSize &size, QGraphicsItem *parent = nullptr);

    void setSize(const QSize &size);
    QSize size() const { return m_size; }
    void setScannerMode(int mode);
    int scannerMode() const { return m_mode; }
    void setCertificateType(int step);
    int certificateType() const { return m_certificateStep; }
    void addScannerArea(const QRect &area);
    void setScannerArea(const QRect &area);
    void clearScannerArea();
    QRect currentArea() const { return m_currentArea; }
    // The boxed areas ordered by close box (right edge, then top edge).
    QList<QRect> areas() const { return m_areas.values(); }
    static QRect standardRect(const QPoint &a, const QPoint &b);

    void deviceDown(IDeviceEventArgs *args);
    void deviceMove(IDeviceEventArgs *args);
    void deviceUp(IDeviceEventArgs *args);

    // Shared with the doccamera overlay; this overlay never calls them.
    void updateCursor(QPoint point);
    QRect adjustRect(QRect rect);
    QRect adjustRectDirection(QRect rect);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPoint scenePoint(IDeviceEventArgs *args) const;
    int closeBoxSide() const;

    QSize m_size;
    IBoard *m_board;
    QRect m_currentArea;
    int m_mode = 4;
    int m_certificateStep = 0;
    bool m_pressed = false;
    int m_cursorZone = 0;
    QPoint m_pressPoint;
    bool m_moved = false;
    QMap<IScannerAreaKey, QRect> m_areas;
    QMap<IScannerAreaKey, QPainterPath> m_outlines;
};
