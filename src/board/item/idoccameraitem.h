/*
 * Holds the overlay's size, mode, certificate step and area as plain values and paints nothing.
 * Only the size reaches the scene, through boundingRect(); the other setters just store their
 * value and ask for no repaint.
 */
#pragma once

#include <QGraphicsItem>
#include <QRect>
#include <QSize>

class IBoard;

// The Doccamera page's capture-area overlay. This class does the least the board needs; the
// overlay itself comes with the doccamera overlay.
class IDoccameraItem : public QGraphicsItem
{
public:
    IDoccameraItem(IBoard *board, const QSize &size, QGraphicsItem *parent = nullptr)
        : QGraphicsItem(parent)
        , m_board(board)
        , m_size(size)
    {
    }

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), QSizeF(m_size)); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override { }
    void setSize(const QSize &size)
    {
        // Must come before m_size changes: the scene still needs the old bounding rectangle to
        // update its index and repaint the area the item leaves.
        prepareGeometryChange();
        m_size = size;
    }
    QSize size() const { return m_size; }
    void setCertificateType(int step) { m_certificateStep = step; }
    int certificateType() const { return m_certificateStep; }
    void setDoccameraMode(int mode) { m_mode = mode; }
    int doccameraMode() const { return m_mode; }
    // The area is kept as given, without being checked against m_size.
    void setDoccameraArea(const QRect &area) { m_area = area; }
    QRect doccameraArea() const { return m_area; }

private:
    IBoard *m_board;
    QSize m_size;
    int m_mode = 1;
    int m_certificateStep = 0;
    QRect m_area;
};
