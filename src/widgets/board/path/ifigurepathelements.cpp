/*
 * Builds the drawn figures: a line and an arrow from two points, and a circle, ellipse, rectangle
 * and triangle from two corners. Setting the second point or corner runs the virtual rebuild,
 * which makes the path and the source region together; setting the first alone only stores it, so
 * it has to come first. Painting sets up pen and brush and hands over to the base class. A deep
 * copy is a new item of the same class that gets the parameters and then the points.
 */
#include "board/path/ifigurepathelements.h"

#include "board/item/ipolygonink.h"

#include <QPainter>

#include <cmath>

namespace {

enum PathKind {
    KindLine = 2,
    KindCircle = 3,
    KindEllipse = 4,
    KindRectangle = 5,
    KindTriangle = 6
};

QPen figurePen(const QColor &colour, int thickness, int style, Qt::PenCapStyle cap,
               Qt::PenJoinStyle join)
{
    return QPen(QBrush(colour, Qt::SolidPattern), thickness, Qt::PenStyle(style), cap, join);
}

} // namespace

// ---- line -------------------------------------------------------------------------------

ILinePathElement::ILinePathElement(QGraphicsItem *parent)
    : IPathElement(parent)
{
    initialiseMade(KindLine);
}

ILinePathElement::ILinePathElement(const QPointF &start, const QPointF &stop, QGraphicsItem *parent)
    : ILinePathElement(parent)
{
    setStartPos(start);
    setStopPos(stop);
}

void ILinePathElement::setStopPos(const QPointF &p)
{
    m_stop = p;
    rebuild();
}

void ILinePathElement::setLine(const QPointF &start, const QPointF &stop)
{
    // The start goes first, since only setStopPos rebuilds.
    setStartPos(start);
    setStopPos(stop);
}

void ILinePathElement::rebuild()
{
    QPainterPath path;
    path.moveTo(m_start);
    path.lineTo(m_stop);
    setPath(path);
    // The region is made with a margin of 10 over the stroke: a thickness of 4 passes 14.
    setSourceRegion(
        QRegion(Q_LINE_TO_POLYGON(line(), thickness() + 10).toPolygon(), Qt::OddEvenFill));
}

void ILinePathElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                             QWidget *widget)
{
    const QColor colour = paintColor();
    painter->setPen(figurePen(colour, thickness(), lineStyle(), Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(QBrush(colour, Qt::SolidPattern));
    setElementPen(QPen(Qt::NoPen));
    setElementBrush(QBrush(colour, Qt::SolidPattern));
    IPathElement::paint(painter, option, widget);
}

IElement *ILinePathElement::deepCopy() const
{
    auto *copy = new ILinePathElement;
    // Parameters come before the points so that the rebuild in setLine runs on the copy's final
    // settings.
    copyItemParameters(copy);
    copy->setLine(m_start, m_stop);
    return copy;
}

void ILinePathElement::copyItemParameters(IElement *other) const
{
    // An arrow also passes the cast to a line, so it is excluded by name: a line's parameters go
    // only to plain lines.
    if (dynamic_cast<ILinePathElement *>(other) && !dynamic_cast<IEndArrowPathElement *>(other))
        IPathElement::copyItemParameters(other);
}

// ---- end arrow --------------------------------------------------------------------------

IEndArrowPathElement::IEndArrowPathElement(QGraphicsItem *parent)
    : ILinePathElement(parent)
{
}

IEndArrowPathElement::IEndArrowPathElement(const QPointF &start, const QPointF &stop,
                                           QGraphicsItem *parent)
    : ILinePathElement(parent)
{
    // The points are set here and not through the line's two-point constructor: while that runs,
    // the virtual rebuild still means the line's own, and the arrow would start without its head.
    setStartPos(start);
    setStopPos(stop);
}

void IEndArrowPathElement::rebuild()
{
    const int t = thickness();
    const double a = line().angle();
    // Theta is the line's direction measured clockwise from straight up, which suits coordinates
    // where y grows downward. For thickness 5 and a line from (0,0) to (100,0), theta is 90
    // degrees, k is 30, len 35 and half 17, which puts base at (65,0) and the wing ends at
    // (65,-17) and (65,17).
    const double theta = (90 - a) * M_PI / 180;
    const int k = int(std::trunc(t / 5.0 * 30));
    const double len = t + k;
    const int half = (t + k) / 2;
    const QPointF base(m_stop.x() - len * std::sin(theta), m_stop.y() + len * std::cos(theta));
    const QPointF across(half * std::cos(theta), half * std::sin(theta));
    QPainterPath path;
    path.moveTo(m_start);
    path.lineTo(m_stop);
    path.moveTo(m_stop);
    path.lineTo(base - across);
    path.moveTo(base + across);
    path.lineTo(m_stop);
    // Closing goes back over the last wing alone, because each moveTo began a new subpath; the
    // head stays an open V.
    path.closeSubpath();
    setPath(path);
    setSourceRegion(QRegion(Q_LINE_TO_POLYGON(line(), k + t + 35).toPolygon(), Qt::OddEvenFill));
}

void IEndArrowPathElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                 QWidget *widget)
{
    painter->setPen(figurePen(paintColor(), thickness(), lineStyle(), Qt::RoundCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    IPathElement::paint(painter, option, widget);
}

IElement *IEndArrowPathElement::deepCopy() const
{
    auto *copy = new IEndArrowPathElement;
    copyItemParameters(copy);
    copy->setLine(m_start, m_stop);
    return copy;
}

void IEndArrowPathElement::copyItemParameters(IElement *other) const
{
    // Calls the path base directly, since the line's version turns arrows away.
    if (dynamic_cast<IEndArrowPathElement *>(other))
        IPathElement::copyItemParameters(other);
}

// ---- closed figures ---------------------------------------------------------------------

IRectPathElement::IRectPathElement(QGraphicsItem *parent)
    : IPathElement(parent)
{
}

void IRectPathElement::setBottomRightPos(const QPointF &p)
{
    m_second = p;
    setRect(m_first, p);
}

void IRectPathElement::setRect(const QRectF &r)
{
    setRect(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
}

void IRectPathElement::setRect(const QPointF &a, const QPointF &b)
{
    m_first = a;
    m_second = b;
    rebuild();
}

QRect IRectPathElement::grownRect() const
{
    const double t = thickness();
    const QRectF r = rect();
    return QRectF(r.x() - t, r.y() - t, r.width() + 2 * t, r.height() + 2 * t).toRect();
}

void IRectPathElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                             QWidget *widget)
{
    const QPen pen = figurePen(paintColor(), thickness(), lineStyle(), Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    setElementPen(pen);
    IPathElement::paint(painter, option, widget);
}

// Being defined in this source file, the template can be instantiated only here, which the macro
// below does.
template<typename T> IElement *IRectPathElement::copyOf() const
{
    auto *copy = new T;
    copyItemParameters(copy);
    copy->setRect(m_first, m_second);
    return copy;
}

// The shared members of the closed figures. The two-corner constructor first delegates, then calls
// setRect in its own body, where virtual calls already reach Name, so the pure rebuild of the base
// is not hit. Parameters are copied only to an element of the same class.
#define I_RECT_PATH_COMMON(Name, kind)                                                             \
    Name::Name(QGraphicsItem *parent)                                                              \
        : IRectPathElement(parent)                                                                 \
    {                                                                                              \
        initialiseMade(kind);                                                                      \
    }                                                                                              \
    Name::Name(const QPointF &a, const QPointF &b, QGraphicsItem *parent)                          \
        : Name(parent)                                                                             \
    {                                                                                              \
        setRect(a, b);                                                                             \
    }                                                                                              \
    IElement *Name::deepCopy() const                                                               \
    {                                                                                              \
        return copyOf<Name>();                                                                     \
    }                                                                                              \
    void Name::copyItemParameters(IElement *other) const                                           \
    {                                                                                              \
        if (dynamic_cast<Name *>(other))                                                           \
            IPathElement::copyItemParameters(other);                                               \
    }

I_RECT_PATH_COMMON(ICirclePathElement, KindCircle)
I_RECT_PATH_COMMON(IEllipsePathElement, KindEllipse)
I_RECT_PATH_COMMON(IRectanglePathElement, KindRectangle)
I_RECT_PATH_COMMON(IIsoscelesTrianglePathElement, KindTriangle)

#undef I_RECT_PATH_COMMON

void ICirclePathElement::setRect(const QPointF &a, const QPointF &b)
{
    // With both extents non-zero, each takes the larger magnitude and keeps its sign, so the
    // circle grows toward the pointer: from (100,100) a drag to (130,50) gives c 30, d -50 and m
    // 50, and a second corner of (150,50).
    const double c = b.x() - a.x();
    const double d = b.y() - a.y();
    double w, h;
    if (c > 0 && d > 0) {
        w = h = qMax(c, d);
    } else if (c > 0 && d < 0) {
        const double m = qMax(c, -d);
        w = m;
        h = -m;
    } else if (c < 0 && d > 0) {
        const double m = qMax(-c, d);
        w = -m;
        h = m;
    } else {
        w = h = qMin(c, d);
    }
    // The class name is needed: an unqualified call would come back to this override without end.
    IRectPathElement::setRect(a, a + QPointF(w, h));
}

void ICirclePathElement::rebuild()
{
    QPainterPath path;
    path.addEllipse(rect());
    setPath(path);
    setSourceRegion(QRegion(grownRect(), QRegion::Ellipse));
}

void IEllipsePathElement::rebuild()
{
    QPainterPath path;
    path.addEllipse(rect());
    setPath(path);
    setSourceRegion(QRegion(grownRect(), QRegion::Ellipse));
}

void IRectanglePathElement::rebuild()
{
    QPainterPath path;
    path.addRect(rect());
    setPath(path);
    setSourceRegion(QRegion(grownRect(), QRegion::Rectangle));
}

void IIsoscelesTrianglePathElement::rebuild()
{
    const QRectF r = rect();
    // Whole numbers from here on: a width of 25.6 becomes 25 and the apex sits 12 from the first
    // corner. After an upward drag hi is negative, so the base lies above the apex.
    const int wi = int(r.width());
    const int hi = int(r.height());
    QPainterPath path;
    path.moveTo(r.x() + wi / 2, r.y());
    path.lineTo(r.x() + wi, r.y() + hi);
    path.lineTo(r.x(), r.y() + hi);
    path.closeSubpath();
    setPath(path);
    // The region is the whole grown rectangle, so it also covers the corners beside the apex.
    setSourceRegion(QRegion(grownRect(), QRegion::Rectangle));
}
