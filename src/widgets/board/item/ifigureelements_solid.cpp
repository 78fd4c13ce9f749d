/*
 * Draws the solid figures, and builds and draws the wave line. The solids' paint() methods set the
 * element's style, stop on an empty drag and then draw in item coordinates. Cube, cylinder and
 * cone hand their integer rectangle to IFigure3DContext, while the others draw by themselves.
 * Edges hidden at the back are dashed through the small helpers at the top. The wave works
 * differently: its setters rebuild m_path from two points and the wave width, and painting, bounds
 * and hit-testing reuse that path.
 */
#include "board/item/ifigureelements.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Draws with a dashed copy of the painter's pen.
template<typename Draw> void dashed(QPainter *painter, Draw draw)
{
    // The restore gives the caller its former pen back, so solid edges can be drawn straight after
    // dashed ones.
    painter->save();
    QPen pen = painter->pen();
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    draw();
    painter->restore();
}

// Upper (back, dashed or not) and lower (front, solid) halves of the ellipse in r.
void halfEllipses(QPainter *painter, const QRectF &r, bool dashedBack)
{
    // Qt counts arc angles in sixteenths of a degree from the 3 o'clock point, with positive spans
    // counter-clockwise: 180 * 16 is the upper half, -180 * 16 the lower.
    if (dashedBack)
        dashed(painter, [&] { painter->drawArc(r, 0, 180 * 16); });
    else
        painter->drawArc(r, 0, 180 * 16);
    painter->drawArc(r, 0, -180 * 16);
}

// As above with the element's own pen: its back half dashed, its front half solid.
void penHalfEllipses(QPainter *painter, QPen pen, const QRectF &r)
{
    // Nothing is saved here, so the painter keeps the solid pen afterwards. Both callers make this
    // their last drawing step.
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->drawArc(r, 0, 180 * 16);
    pen.setStyle(Qt::SolidLine);
    painter->setPen(pen);
    painter->drawArc(r, 0, -180 * 16);
}

} // namespace

void IFigure3DContext::DrawCube(QPainter *painter, const QRectF &r)
{
    // The front face A, B, C, F takes two thirds of each extent at the lower left; the back face
    // G, K, D, E is the same face moved right and up by a third. In a 90 x 90 rectangle F is (60,
    // 30) and the hidden corner K is (30, 60). The path holds the nine visible edges, and the
    // three that meet in K are dashed.
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QPointF A(x, y + h / 3), B(x, y + h), C(x + 2 * w / 3, y + h), D(x + w, y + 2 * h / 3),
        E(x + w, y), F(x + 2 * w / 3, y + h / 3), G(x + w / 3, y), K(x + w / 3, y + 2 * h / 3);
    QPainterPath path;
    path.moveTo(A);
    for (const QPointF &p : { B, C, D, E, F, A, G, E })
        path.lineTo(p);
    path.moveTo(F);
    path.lineTo(C);
    painter->drawPath(path);
    dashed(painter, [&] {
        painter->drawLine(K, G);
        painter->drawLine(K, D);
        painter->drawLine(K, B);
    });
}

void IFigure3DContext::DrawCylinder(QPainter *painter, const QRectF &r)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // rr is half the height of both end ellipses. With h = 70 the top spans 0 to 20, the bottom 50
    // to 70, and the sides run from 10 to 60, between the two centres.
    const double rr = h / 7;
    painter->drawLine(QPointF(x, y + rr), QPointF(x, y + 6 * h / 7));
    painter->drawLine(QPointF(x + w, y + rr), QPointF(x + w, y + 6 * h / 7));
    painter->drawEllipse(QRectF(x, y, w, 2 * rr));
    halfEllipses(painter, QRectF(x, y + 6 * h / 7 - rr, w, 2 * rr), true);
}

void IFigure3DContext::DrawCone(QPainter *painter, const QRectF &r, bool flagLine)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QPointF apex(x + w / 2, y);
    // The sides end level with the centre of the base ellipse: with h = 70 they stop at 60 and the
    // base spans 50 to 70.
    painter->drawLine(apex, QPointF(x, y + 6 * h / 7));
    painter->drawLine(apex, QPointF(x + w, y + 6 * h / 7));
    halfEllipses(painter, QRectF(x, y + 6 * h / 7 - h / 7, w, 2 * h / 7), true);
    if (!flagLine)
        return;
    // The extra lines have a fixed width of 1, whatever the element's thickness. The halving is
    // done on integers, so a width of 75 puts the vertical line at 37.
    painter->save();
    QPen pen = painter->pen();
    pen.setStyle(Qt::DashDotLine);
    pen.setWidth(1);
    painter->setPen(pen);
    const int iw = int(w), fy = int(5 * h / 6);
    painter->drawLine(QPointF(x, y + fy), QPointF(x + w, y + fy));
    painter->drawLine(QPointF(x + iw / 2, y), QPointF(x + iw / 2, y + fy));
    painter->restore();
}

void IFigure3DContext::DrawHemisphere(QPainter *painter, const QRectF &r)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // The dome takes the upper three quarters and the base ellipse is centred on its lower edge.
    // With h = 80 the dome ends at 60 and the base spans 40 to 80, which fills the rectangle
    // exactly.
    const double k = 3 * h / 4;
    painter->drawArc(QRectF(x, y, w, 2 * k), 0, 180 * 16);
    halfEllipses(painter, QRectF(x, y + k - h / 4, w, h / 2), true);
}

void IFigure3DContext::DrawRoundpillars(QPainter *painter, const QRectF &r)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // A truncated cone whose top is half as wide as its base. With h = 100 the top spans 0 to 20,
    // the base 80 to 100, and the sides join their centres' levels at 10 and 90.
    painter->drawEllipse(QRectF(x + w / 4, y, w / 2, h / 5));
    painter->drawLine(QPointF(x + w / 4, y + h / 10), QPointF(x, y + 9 * h / 10));
    painter->drawLine(QPointF(x + w, y + 9 * h / 10), QPointF(x + 3 * w / 4, y + h / 10));
    halfEllipses(painter, QRectF(x, y + 8 * h / 10, w, h / 5), true);
}

void IFakePainter::ArcTo(QPainter *painter, QPointF p, QSizeF s, double angle, SweepDiretction dir)
{
    // For p = (0, 50) and s = (100, 20) the ellipse lies in (0, 30, 100, 40). With dir 1 and angle
    // 180 the arc runs from (100, 50) over the top to p.
    const QRectF r(p.x(), p.y() - s.height(), s.width(), 2 * s.height());
    painter->drawArc(r, 0, int((dir == 1 ? angle : -angle) * 16));
}

void IFakePainter::ArcDashTo(QPainter *painter, QPointF p, QSizeF s, double angle,
                             SweepDiretction dir)
{
    dashed(painter, [&] { ArcTo(painter, p, s, angle, dir); });
}

void IFakePainter::DrawDashLine(QPainter *painter, QPointF a, QPointF b)
{
    dashed(painter, [&] { painter->drawLine(a, b); });
}

void ICubeFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The style goes first, as the helper derives its dashed pen from the one the painter then
    // holds.
    setStyle(painter);
    if (!isEmptyDrag())
        IFigure3DContext::DrawCube(painter, normalisedRect());
}

void ICylinderFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    if (!isEmptyDrag())
        IFigure3DContext::DrawCylinder(painter, normalisedRect());
}

IConeFigureElement::IConeFigureElement(QGraphicsItem *parent)
    : IRectFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_CONE;
}

void IConeFigureElement::setDrawFlagLine(bool on)
{
    // Qt schedules the repaint as part of this call, so no update() follows.
    prepareGeometryChange();
    m_flagLine = on;
}

void IConeFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    if (!isEmptyDrag())
        IFigure3DContext::DrawCone(painter, normalisedRect(), m_flagLine);
}

void IConeFigureElement::copyItemParameters(IElement *target) const
{
    // A target of another class still goes through the common copying; only the flag is skipped.
    IRectFigureElement::copyItemParameters(target);
    if (auto *other = dynamic_cast<IConeFigureElement *>(target))
        other->m_flagLine = m_flagLine;
}

void IHemisphereFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    if (isEmptyDrag())
        return;
    const QRect r = normalisedRect();
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // The arc is the upper half of an ellipse that fills the rectangle, so it ends at half height,
    // and the base ellipse is centred there: with h = 80 it spans 30 to 50.
    painter->drawArc(QRectF(x, y, w, h), 0, 180 * 16);
    penHalfEllipses(painter, pen(), QRectF(x, y + int(3 * h / 8.0), w, h / 4));
}

void IDihedralFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    if (isEmptyDrag())
        return;
    const QRect r = normalisedRect();
    const int x = r.x(), y = r.y(), w = r.width(), h = std::abs(r.height());
    const int third = h / 3, twoThirds = 2 * h / 3, half = w / 2;
    // Two faces share the middle edge. For 100 x 90 the left one is (0, 60), (0, 0), (50, 30),
    // (50, 90) and the right one mirrors it. The second moveTo() adds the left face's lower edge
    // without drawing the middle edge twice.
    QPainterPath path;
    path.moveTo(x, y + twoThirds);
    path.lineTo(x, y);
    path.lineTo(x + half, y + third);
    path.lineTo(x + half, y + h);
    path.lineTo(x + w, y + twoThirds);
    path.lineTo(x + w, y);
    path.lineTo(x + half, y + third);
    path.moveTo(x + half, y + h);
    path.lineTo(x, y + twoThirds);
    painter->drawPath(path);
}

ITriangularPyramidFigureElement::ITriangularPyramidFigureElement(QGraphicsItem *parent)
    : IRectFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_TRIANGULAR_PYRAMID;
}

QRectF ITriangularPyramidFigureElement::boundingRect() const
{
    const double w = m_rect.width(), h = m_rect.height();
    return adjustBoundingRect(QRectF(std::min(0.0, w), std::min(0.0, h), std::abs(w), std::abs(h)));
}

void ITriangularPyramidFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *,
                                            QWidget *)
{
    setStyle(painter);
    if (isEmptyDrag())
        return;
    const double x0 = std::min(0.0, m_rect.width()), y0 = std::min(0.0, m_rect.height());
    const double w = std::abs(m_rect.width()), h = std::abs(m_rect.height());
    // k is the hidden corner, placed at the centroid of the outline: for 60 x 90 it is (30, 60).
    const QPointF a(x0, y0 + h), apex(x0 + w / 2, y0), b(x0 + w, y0 + h),
        k(x0 + w / 2, y0 + 2 * h / 3);
    painter->drawPolygon(QPolygonF({ a, apex, b }));
    dashed(painter, [&] {
        painter->drawLine(k, a);
        painter->drawLine(k, apex);
        painter->drawLine(k, b);
    });
}

IBallFigureElement::IBallFigureElement(QGraphicsItem *parent)
    : IRectFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_BALL;
}

QRectF IBallFigureElement::boundingRect() const
{
    const double w = m_rect.width(), h = m_rect.height();
    // Must give the same square as paint(), or parts of the sphere would lie outside the bounds. A
    // drag of -40 x 30 gives the square from (-40, 0) to (0, 40), widened by half the pen.
    const double d = std::max(std::abs(w), std::abs(h));
    const double grow = pen().widthF() / 2;
    return QRectF(std::min(0.0, w), std::min(0.0, h), d, d).adjusted(-grow, -grow, grow, grow);
}

void IBallFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    if (isEmptyDrag())
        return;
    const double w = m_rect.width(), h = m_rect.height();
    const double x0 = std::min(0.0, w), y0 = std::min(0.0, h);
    const double d = std::max(std::abs(w), std::abs(h));
    // Set after setStyle(), so the sphere is red whatever fill the style brings.
    painter->setBrush(QBrush(Qt::red));
    painter->drawEllipse(QRectF(x0, y0, d, d));
    // The equator is centred on the sphere: with d = 80 it spans 30 to 50.
    penHalfEllipses(painter, pen(), QRectF(x0, y0 + 3 * d / 8, d, d / 4));
}

IWaveLineFigureElement::IWaveLineFigureElement(QGraphicsItem *parent)
    : IFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_WAVE_LINE;
}

void IWaveLineFigureElement::setLine(const QPointF &start, const QPointF &end)
{
    // Has to come before the points change, because the bounds are worked out from them and from
    // the path.
    prepareGeometryChange();
    m_start = start;
    m_end = end;
    createWavePath();
}

void IWaveLineFigureElement::setEndPoint(const QPointF &point)
{
    prepareGeometryChange();
    m_end = point;
    createWavePath();
}

void IWaveLineFigureElement::setThicness(double thickness)
{
    IFigureElement::setThicness(thickness);
    m_waveWidth = thickness;
    createWavePath();
    update();
}

void IWaveLineFigureElement::setWaveWidth(double width)
{
    prepareGeometryChange();
    m_waveWidth = width;
    createWavePath();
}

namespace {
// A default QPointF is the origin, which is how an end that was never set is recognised.
bool isOrigin(const QPointF &p)
{
    return std::abs(p.x()) < 1e-12 && std::abs(p.y()) < 1e-12;
}
} // namespace

void IWaveLineFigureElement::createWavePath()
{
    // Cleared first, so the early returns below leave an empty path and no periods.
    m_path = QPainterPath();
    m_periods = 0;
    if (isOrigin(m_start) || isOrigin(m_end))
        return;
    const QLineF line(m_start, m_end);
    const double len = line.length();
    const double width = m_waveWidth;
    const double period = 4 * width;
    // A width under 0.25 makes the whole period 0 and the rounding below a division by zero.
    const int step = int(period);
    // A zero length is refused too, since at() divides by it.
    if (step <= 0 || len <= 0)
        return;
    // Rounds the length up to a multiple of step. With width 5 and length 50: 20 + 50 - 1 = 69,
    // less 69 % 20 = 9, gives 60, so three periods.
    int total = step + int(len) - 1;
    total -= total % step;
    if (total <= 0)
        return;
    // Offsets at right angles to the line. For a line to the right phi is -270 degrees, so c is 0
    // and s is 1: at width 5 the control points sit at 9 and 11 along the period, 22.8 above and
    // 22.8 below the line.
    const double d = 2 * width / 10;
    const double amplitude = 1.14 * 4 * width;
    const double phi = (line.angle() - 270) * M_PI / 180;
    const double s = std::sin(phi), c = std::cos(phi);
    // Distances beyond len extrapolate past the end point, which the last period may need.
    auto at = [&](double distance) { return line.pointAt(distance / len); };
    double accumulated = 0;
    for (double h = 0;; h += period) {
        QPainterPath segment;
        segment.moveTo(at(h));
        segment.cubicTo(at(h + 2 * width - d) + QPointF(c * amplitude, -s * amplitude),
                        at(h + 2 * width + d) + QPointF(-c * amplitude, s * amplitude),
                        at(h + period));
        accumulated += period;
        ++m_periods;
        // Periods before the last are added whole; the last one leaves the loop through the break
        // below.
        if (accumulated < total) {
            m_path.addPath(segment);
            continue;
        }
        // Flattened into points so that the period can be used in part: on a line running to the
        // right, points are taken up to the x of the end point.
        const QPolygonF points = segment.toFillPolygon(QTransform());
        if (points.size() > 1) {
            QPainterPath last;
            QPointF previous = points[0];
            last.moveTo(previous);
            for (int i = 1; i < points.size(); ++i) {
                const QPointF &p = points[i];
                if (p.x() >= m_end.x())
                    break;
                if (last.contains(p))
                    continue;
                last.cubicTo(previous, p, p);
                previous = p;
            }
            m_path.addPath(last);
        }
        break;
    }
}

void IWaveLineFigureElement::drawWave(QPainter *painter)
{
    if (m_path.isEmpty())
        createWavePath();
    painter->drawPath(m_path);
}

QRectF IWaveLineFigureElement::boundingRect() const
{
    if (isOrigin(m_start) || isOrigin(m_end))
        return QRectF();
    // Grows by the whole pen width on each side, cut to an integer: 3.7 becomes 3.
    const int grow = int(pen().widthF());
    return m_path.toFillPolygon(QTransform()).boundingRect().adjusted(-grow, -grow, grow, grow);
}

QPainterPath IWaveLineFigureElement::shape() const
{
    // The whole bounding rectangle takes clicks, so the thin curve need not be hit exactly.
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void IWaveLineFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen());
    drawWave(painter);
}

void IWaveLineFigureElement::copyItemParameters(IElement *target) const
{
    // Unlike the cone's version, this copies nothing at all to a target of another class.
    auto *other = dynamic_cast<IWaveLineFigureElement *>(target);
    if (!other)
        return;
    other->setLine(m_start, m_end);
    other->setWaveWidth(m_waveWidth);
    IFigureElement::copyItemParameters(target);
    // Set again after the base class has copied its part, so that width and path match the source
    // whatever that step did to them.
    other->m_waveWidth = m_waveWidth;
    other->createWavePath();
}

IElement *IWaveLineFigureElement::deepCopy() const
{
    auto *copy = new IWaveLineFigureElement;
    copyItemParameters(copy);
    return copy;
}
