/*
 * Turns a stroke segment into a closed outline and shows it as a polygon item, filled with a
 * colour or an image. The line constructor also keeps the raw line and width, which the outline
 * alone no longer tells.
 */
#include "board/item/ipolygonink.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>

#include <cmath>

QPolygonF Q_LINE_TO_POLYGON(const QLineF &line, const double &width)
{
    const double a = line.angle();
    const double r = width * 0.5;
    const double theta = (90 - a) * 3.141592653589793 / 180;
    // Half the width at right angles to the line. For a line from (0,0) to (10,0) with width 4, o
    // is (0,2), so the sides run at y -2 and y 2.
    const QPointF o(r * std::cos(theta), r * std::sin(theta));
    const QPointF p1 = line.p1();
    const QPointF p2 = line.p2();
    QPainterPath path;
    path.moveTo(p1 - o);
    path.lineTo(p2 - o);
    // Half a turn around p2, from p2 - o to p2 + o; the second arc does the same around p1, back
    // to the start. In the example this one starts at (10,-2) and ends at (10,2).
    path.arcTo(QRectF(p2.x() - r, p2.y() - r, width, width), a + 90, -180);
    path.lineTo(p1 + o);
    path.arcTo(QRectF(p1.x() - r, p1.y() - r, width, width), -(90 - a), -180);
    path.closeSubpath();
    return path.toFillPolygon(QTransform());
}

IPolygonInkElement::IPolygonInkElement(QGraphicsItem *parent)
    : IAbstractPolygonInkElement(parent)
{
}

IPolygonInkElement::IPolygonInkElement(const QPolygonF &polygon, QGraphicsItem *parent)
    : IAbstractPolygonInkElement(polygon, parent)
{
}

IPolygonInkElement::IPolygonInkElement(const QLineF &line, double width)
    : IAbstractPolygonInkElement(Q_LINE_TO_POLYGON(line, width))
    , m_rawLine(line)
    , m_rawWidth(width)
{
}

void IPolygonInkElement::setColor(const QColor &color)
{
    m_color = color;
    setBrush(QBrush(color));
    if (color.alphaF() >= 1) {
        m_translucent = false;
        setPen(Qt::NoPen);
    } else {
        m_translucent = true;
        setPen(QPen(Qt::transparent));
    }
}

void IPolygonInkElement::setPixmap(const QPixmap &pixmap)
{
    // Replaces only the brush: m_color, the pen and the translucent flag stay as setColor() left
    // them.
    setBrush(QBrush(pixmap));
}

IElement *IPolygonInkElement::deepCopy() const
{
    auto *copy = new IPolygonInkElement(polygon());
    copyItemParameters(copy);
    return copy;
}
