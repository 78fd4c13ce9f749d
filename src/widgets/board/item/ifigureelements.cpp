/*
 * Draws the shapes that are dragged out on the board: figures spanned by a rectangle, and regular
 * polygons grown from a start point. Rectangle figures put the drag's origin in the item position
 * and keep the size, possibly negative, in m_rect or in values derived from it, so painting starts
 * at (0, 0) and can extend to either side. Polygons instead compute unit vertices from the vertex
 * count and rebuild m_path from them in updatePath. Copying makes a new object and then runs
 * copyItemParameters, where circles, ellipses and polygons add their own fields after their base.
 */
#include "board/item/ifigureelements.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <typeinfo>

// The corner becomes the item position and the size keeps its sign. A drag from (100, 50) that
// goes 40 left and 30 down has width -40, and normalisedRect turns it into (-40, 0, 40, 30).
void IRectFigureElement::setRect(const QRectF &rect)
{
    prepareGeometryChange();
    m_rect = rect;
    setPos(rect.topLeft());
}

QRect IRectFigureElement::normalisedRect() const
{
    const double w = m_rect.width(), h = m_rect.height();
    return QRect(int(std::min(0.0, w)), int(std::min(0.0, h)), int(std::abs(w)), int(std::abs(h)));
}

QRectF IRectFigureElement::boundingRect() const
{
    return adjustBoundingRect(QRectF(normalisedRect()));
}

QPainterPath IRectFigureElement::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void IRectFigureElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<IRectFigureElement *>(target);
    // Demands the exact same class, not just a common base, so a rectangle is never copied into a
    // circle.
    if (!other || typeid(*other) != typeid(*this))
        return;
    other->prepareGeometryChange();
    other->m_rect = m_rect;
    other->setPos(pos());
    IFigureElement::copyItemParameters(target);
}

// create() has to return the same class as this object, or copyItemParameters leaves the copy
// untouched.
IElement *IRectFigureElement::deepCopy() const
{
    IRectFigureElement *copy = create();
    copyItemParameters(copy);
    return copy;
}

IRectangleFigureElement::IRectangleFigureElement(QGraphicsItem *parent)
    : IRectFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_RECTANGLE;
}

void IRectangleFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    painter->drawRect(QRect(0, 0, int(m_rect.width()), int(m_rect.height())));
}

void IParallelQuadrilateralFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *,
                                                QWidget *)
{
    setStyle(painter);
    if (isEmptyDrag())
        return;
    const int w = int(m_rect.width()), h = int(m_rect.height());
    QPainterPath path;
    path.moveTo(0, 0);
    // Top and bottom edges each take two thirds of the width: w = 90 gives a top from 0 to 60 and
    // a bottom from 30 to 90.
    path.lineTo(2 * w / 3, 0);
    path.lineTo(w, h);
    path.lineTo(w / 3, h);
    path.closeSubpath();
    painter->drawPath(path);
}

void IIsoscelesTriangleFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *,
                                            QWidget *)
{
    setStyle(painter);
    if (isEmptyDrag())
        return;
    const int w = int(m_rect.width()), h = int(m_rect.height());
    QPainterPath path;
    path.moveTo(w / 2, 0);
    path.lineTo(w, h);
    path.lineTo(0, h);
    path.closeSubpath();
    painter->drawPath(path);
}

IStarFigureElement::IStarFigureElement(QGraphicsItem *parent)
    : IRectFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_STAR;
}

// Puts the vertices on an ellipse and then stretches them until they fill w by h. Five points in a
// 100 by 100 box first span about 95 by 90; after the stretch the top one sits at (50, 0).
QVector<QPointF> IStarFigureElement::getVertexPoints(double w, double h, int count)
{
    QVector<QPointF> points;
    if (count <= 0)
        return points;
    const double step = 2 * M_PI / count;
    // Odd counts begin at the top and six begins at 60 degrees; the rest begin half a step round,
    // which gives four points a level square.
    double first = M_PI / count;
    if (count % 2 == 1)
        first = -M_PI / 2;
    else if (count == 6)
        first = 2 * M_PI / 6;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int k = 0; k < count; ++k) {
        const double a = first + k * step;
        const QPointF p(w / 2 + w / 2 * std::cos(a), h / 2 + h / 2 * std::sin(a));
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
        points.append(p);
    }
    const double sx = maxX > minX ? w / (maxX - minX) : 0;
    const double sy = maxY > minY ? h / (maxY - minY) : 0;
    for (QPointF &p : points)
        p = QPointF((p.x() - minX) * sx, (p.y() - minY) * sy);
    return points;
}

// The lines count as endless, so a crossing beyond the given points is still returned. Parallel
// lines leave the default (0, 0).
QPointF IStarFigureElement::getIntersection(QPointF a, QPointF b, QPointF c, QPointF d)
{
    QPointF hit;
    QLineF(a, b).intersects(QLineF(c, d), &hit);
    return hit;
}

void IStarFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    if (isEmptyDrag())
        return;
    const QVector<QPointF> p = getVertexPoints(int(m_rect.width()), int(m_rect.height()), 5);
    // The inner corners are where the diagonals cross. Tracing outer and inner corners in turn
    // gives an outline that does not cross itself, so the middle is filled too.
    const QPointF i0 = getIntersection(p[0], p[2], p[1], p[4]);
    const QPointF i1 = getIntersection(p[0], p[2], p[1], p[3]);
    const QPointF i2 = getIntersection(p[1], p[3], p[2], p[4]);
    const QPointF i3 = getIntersection(p[0], p[3], p[2], p[4]);
    const QPointF i4 = getIntersection(p[0], p[3], p[1], p[4]);
    QPainterPath path;
    path.moveTo(p[0]);
    for (const QPointF &q : { i0, p[1], i1, p[2], i2, p[3], i3, p[4], i4 })
        path.lineTo(q);
    path.closeSubpath();
    painter->drawPath(path);
}

ICircleFigureElement::ICircleFigureElement(QGraphicsItem *parent)
    : IRectFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_CIRCLE;
}

void ICircleFigureElement::setRect(const QRectF &rect)
{
    prepareGeometryChange();
    m_rect = rect;
    m_negativeX = int(rect.width()) < 0;
    m_negativeY = int(rect.height()) < 0;
    // The larger side sets the diameter: 60 by -40 gives a radius of 30, and the signs kept above
    // tell which way the circle extends.
    m_radius = std::max(std::abs(int(rect.width())), std::abs(int(rect.height()))) / 2.0;
    setPos(rect.topLeft());
}

void ICircleFigureElement::setRaidus(double radius)
{
    prepareGeometryChange();
    m_radius = radius;
}

QRectF ICircleFigureElement::circleRect() const
{
    const double d = 2 * int(m_radius);
    return QRectF(pos(), QSizeF(m_negativeX ? -d : d, m_negativeY ? -d : d));
}

QRectF ICircleFigureElement::paintRect() const
{
    // A drag to the left shifts the corner instead of using a negative width: radius 30 gives x =
    // -60, so the right side stays at the item origin.
    return QRectF(m_negativeX ? 2 * int(-m_radius) : 0, m_negativeY ? 2 * int(-m_radius) : 0,
                  int(2 * m_radius), int(2 * m_radius));
}

QRectF ICircleFigureElement::boundingRect() const
{
    return adjustBoundingRect(paintRect());
}

QPainterPath ICircleFigureElement::shape() const
{
    QPainterPath path;
    path.addEllipse(boundingRect());
    return path;
}

void ICircleFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addEllipse(paintRect());
    painter->drawPath(path);
}

void ICircleFigureElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<ICircleFigureElement *>(target);
    if (!other)
        return;
    IRectFigureElement::copyItemParameters(target);
    // The base copies m_rect without calling setRect, so the values derived from it must be copied
    // here.
    other->m_radius = m_radius;
    other->m_negativeX = m_negativeX;
    other->m_negativeY = m_negativeY;
}

IEllipseFigureElement::IEllipseFigureElement(QGraphicsItem *parent)
    : IRectFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_ELLIPSE;
}

void IEllipseFigureElement::setRect(const QRectF &rect)
{
    prepareGeometryChange();
    m_rect = rect;
    setPos(rect.topLeft());
    // The radii keep the sign of the drag: width -80 gives -40, and paintRect then starts at x =
    // -80 with width 80.
    m_rx = rect.width() / 2;
    m_ry = rect.height() / 2;
}

void IEllipseFigureElement::setRadiusX(double radius)
{
    prepareGeometryChange();
    m_rx = radius;
}

void IEllipseFigureElement::setRadiusY(double radius)
{
    prepareGeometryChange();
    m_ry = radius;
}

QRectF IEllipseFigureElement::paintRect() const
{
    return QRectF(m_rx < 0 ? 2 * int(m_rx) : 0, m_ry < 0 ? 2 * int(m_ry) : 0,
                  2 * int(std::abs(m_rx)), 2 * int(std::abs(m_ry)));
}

QRectF IEllipseFigureElement::boundingRect() const
{
    return adjustBoundingRect(paintRect());
}

QPainterPath IEllipseFigureElement::shape() const
{
    QPainterPath path;
    path.addEllipse(boundingRect());
    return path;
}

void IEllipseFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    QPainterPath path;
    path.addEllipse(paintRect());
    painter->drawPath(path);
}

void IEllipseFigureElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<IEllipseFigureElement *>(target);
    if (!other)
        return;
    IRectFigureElement::copyItemParameters(target);
    other->m_rx = m_rx;
    other->m_ry = m_ry;
}

IVerticsPolygonFigureElement::IVerticsPolygonFigureElement(int count, QPointF,
                                                           QGraphicsItem *parent)
    : IFigureElement(parent)
    , m_count(count)
{
    setFigureType(count);
    createVerticsPolygonFigure();
}

void IVerticsPolygonFigureElement::setFigureType(int count)
{
    switch (count) {
    case 3:
        m_figureType = ZK_IBOARD_ENUM::FIGURE_TRIANGLE;
        break;
    case 5:
        m_figureType = ZK_IBOARD_ENUM::FIGURE_PENTAGON;
        break;
    case 6:
        m_figureType = ZK_IBOARD_ENUM::FIGURE_HEXAGON;
        break;
    case 8:
        m_figureType = ZK_IBOARD_ENUM::FIGURE_OCTAGON;
        break;
    default:
        break;
    }
}

void IVerticsPolygonFigureElement::createVerticsPolygonFigure()
{
    m_unit.clear();
    if (m_count <= 0)
        return;
    // updatePath subtracts these vectors from the centre, so an odd count, starting at 90 degrees,
    // has its first vertex straight above the centre on screen.
    double a0 = M_PI / 4;
    if (m_count % 2 == 1)
        a0 = M_PI / 2;
    else if (m_count % 3 == 0)
        a0 = M_PI / 3;
    for (int k = 0; k < m_count; ++k) {
        const double a = 2 * M_PI * k / m_count + a0;
        m_unit.append(QPointF(std::cos(a), std::sin(a)));
    }
}

void IVerticsPolygonFigureElement::setStartPoint(const QPointF &point)
{
    m_start = point;
    m_itemStart = mapFromScene(point);
}

// Fits the polygon into a square whose side is the smaller of the two drag distances, measured
// from m_start. From (0, 0) to (100, -60) the side is 60, the centre (30, -30) and the radius 30.
// A drag along one axis only gives radius 0.
void IVerticsPolygonFigureElement::updatePath(const QPointF &point)
{
    prepareGeometryChange();
    m_last = point;
    const QPointF d = point - m_start;
    const double m = std::min(std::abs(d.x()), std::abs(d.y()));
    const double sx = d.x() > 0 ? 1 : (d.x() < 0 ? -1 : 0);
    const double sy = d.y() > 0 ? 1 : (d.y() < 0 ? -1 : 0);
    m_centre = m_start + QPointF(sx, sy) * (m / 2);
    m_radius = m / 2;
    m_path = QPainterPath();
    if (m_unit.isEmpty())
        return;
    for (int k = 0; k < m_unit.size(); ++k)
        addPoint(m_centre - m_radius * m_unit[k]);
    m_path.closeSubpath();
}

// The first point needs moveTo; a lineTo on an empty path would start from (0, 0).
void IVerticsPolygonFigureElement::addPoint(const QPointF &point)
{
    if (m_path.elementCount() == 0)
        m_path.moveTo(point);
    else
        m_path.lineTo(point);
}

// Top left corner of the square around the polygon's circle, whichever way the drag went; (0, -60)
// in the example at updatePath.
QPointF IVerticsPolygonFigureElement::correctStartPoint() const
{
    return m_centre - QPointF(m_radius, m_radius);
}

QRectF IVerticsPolygonFigureElement::boundingRect() const
{
    const double grow = pen().widthF() / 2 + 1;
    return m_path.boundingRect().adjusted(-grow, -grow, grow, grow);
}

void IVerticsPolygonFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *,
                                         QWidget *)
{
    setStyle(painter);
    painter->fillPath(m_path, painter->brush());
    painter->drawPath(m_path);
}

void IVerticsPolygonFigureElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<IVerticsPolygonFigureElement *>(target);
    if (!other)
        return;
    IFigureElement::copyItemParameters(target);
    other->m_start = m_start;
    other->m_itemStart = m_itemStart;
    // Must come after m_start is set, since the path, centre and radius are recomputed from it.
    // The unit vertices are the target's own, so its vertex count does not change.
    other->updatePath(m_last);
}

IElement *IVerticsPolygonFigureElement::deepCopy() const
{
    // The count goes in through the constructor because copyItemParameters does not carry it.
    auto *copy = new IVerticsPolygonFigureElement(m_count);
    copyItemParameters(copy);
    return copy;
}
