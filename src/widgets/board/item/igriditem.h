#pragma once

#include <QGraphicsItem>
#include <QSize>

// A measuring grid: grey lines every 30 pixels with a red caption. GUI thread.
class IGridItem : public QGraphicsItem
{
public:
    explicit IGridItem(const QSize &size, QGraphicsItem *parent = nullptr);
    void setSize(const QSize &size);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QSize m_size;
};
