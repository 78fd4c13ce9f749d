/*
 * Paints a fixed-size grid with a caption and caches the result until its size changes or another
 * update is requested.
 */
#include "board/item/igriditem.h"

#include "kit/iglobals_ui.h"

#include <QPainter>

namespace {
constexpr int kCell = 30; // pixels per cell
}

IGridItem::IGridItem(const QSize &size, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_size(size)
{
    setFlag(ItemSendsGeometryChanges, true);
    setFlag(ItemIsSelectable, false);
    // The painted grid is kept as a pixmap in item coordinates, so a change of content needs
    // update(), as in setSize().
    setCacheMode(ItemCoordinateCache);
}

void IGridItem::setSize(const QSize &size)
{
    prepareGeometryChange();
    m_size = size;
    update();
}

QRectF IGridItem::boundingRect() const
{
    return QRectF(0, 0, m_size.width(), m_size.height());
}

void IGridItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(
        QPen(QBrush(Qt::red), int(2 * IGSQUARERATE), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setFont(uiFont(24, 75));
    // The number comes from kCell, so the caption follows a changed cell size.
    painter->drawText(boundingRect(), Qt::AlignHCenter,
                      QStringLiteral("一 格 代 表 %1 个 像 素 点").arg(kCell));
    painter->setPen(QColor(200, 200, 200));
    const int w = m_size.width(), h = m_size.height();
    // Starts at 0 and includes w: a width of 100 gives lines at 0, 30, 60 and 90.
    for (int x = 0; x <= w; x += kCell)
        painter->drawLine(x, 0, x, h);
    for (int y = 0; y <= h; y += kCell)
        painter->drawLine(0, y, w, y);
}
