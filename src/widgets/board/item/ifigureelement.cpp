/*
 * Holds the pen and fill state shared by board figures and implements the straight line with arrow
 * heads. Setters and the property switch change the stored pen, brush and fill kind; setStyle
 * turns these into painter settings at the start of a paint. The line keeps its geometry in
 * m_path, which setLine rebuilds and from which end points, bounds and arrow heads are derived.
 * Arrow heads are child items that drawArrow creates or updates during paint, so they do not exist
 * before its first run.
 */
#include "board/item/ifigureelement.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

// Steps just short of the next multiple, then drops the remainder: a = 7, b = 5 gives 11 - 1 = 10,
// while a = 10 gives 14 - 4 = 10 and stays put.
int getNear(int a, int b)
{
    if (b <= 0)
        return a;
    return (a + b - 1) - (a + b - 1) % b;
}

namespace {

bool isSolidFigure(int type)
{
    return (type >= 24 && type <= 26) || (type >= 28 && type <= 31);
}

// Takes a stored QColor directly and parses anything else as text, such as "#ff0000". Text that
// names no colour gives an invalid QColor.
QColor colorOf(const QVariant &value)
{
    if (value.canConvert<QColor>() && value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    return QColor(value.toString());
}

} // namespace

IFigureElement::IFigureElement(QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsShapeElement>(parent)
{
}

void IFigureElement::setForeground(const QColor &color)
{
    QPen p = pen();
    p.setColor(color);
    setPen(p);
}

void IFigureElement::setThicness(double thickness)
{
    prepareGeometryChange();
    QPen p = pen();
    p.setWidthF(thickness <= 1.0 ? 2.0 : thickness);
    setPen(p);
}

void IFigureElement::setLineStyle(LineStyle style)
{
    QPen p = pen();
    // The dash styles share their numbers, 2 to 5, with Qt::PenStyle, which makes the cast valid.
    // Anything outside that range, including 0 for no pen, becomes a solid line.
    p.setStyle(style >= DashLine && style <= DashDotDotLine ? Qt::PenStyle(style) : Qt::SolidLine);
    setPen(p);
}

void IFigureElement::setBackground(const QColor &color)
{
    m_background = color;
    m_backgroundKind = 1;
    // Runs after the colour is stored so that it overrides the caller's choice; the alpha of 0 is
    // what later makes setStyle pick an empty brush.
    if (isSolidFigure(m_figureType))
        m_background = QColor(255, 255, 255, 0);
    QBrush b = brush();
    b.setColor(m_background);
    setBrush(b);
}

// Only records the colours and direction. The gradient itself is built in setStyle, because it
// spans the bounding rectangle, which can change between paints.
void IFigureElement::setGradientBackground(const QColor &first, const QColor &second,
                                           Qt::BrushStyle style)
{
    m_gradientFirst = first;
    m_gradientSecond = second;
    m_gradientStyle = style;
    m_backgroundKind = 2;
}

void IFigureElement::setFigureOpacity(double opacity)
{
    QPen p = pen();
    QColor c = p.color();
    c.setAlphaF(opacity);
    p.setColor(c);
    setPen(p);
    QBrush b = brush();
    c = b.color();
    c.setAlphaF(opacity);
    b.setColor(c);
    setBrush(b);
}

void IFigureElement::initialize()
{
    setBrush(QBrush(Qt::transparent));
    setPen(QPen(QBrush(Qt::black), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QRectF IFigureElement::adjustBoundingRect(const QRectF &rect) const
{
    const int grow = int(pen().widthF()) / 2;
    return rect.adjusted(-grow, -grow, grow, grow);
}

void IFigureElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<IFigureElement *>(target);
    if (!other)
        return;
    IOwnKeysElement<IAbstractGraphicsShapeElement>::copyItemParameters(target);
    other->setLineStyle(LineStyle(pen().style()));
    other->setBackground(m_background);
    other->setForeground(pen().color());
    other->setThicness(pen().widthF());
    // Has to follow setBackground, which sets the target's kind to 1 and would turn a copied
    // gradient into a plain fill.
    other->m_backgroundKind = m_backgroundKind;
    other->m_gradientFirst = m_gradientFirst;
    other->m_gradientSecond = m_gradientSecond;
    other->m_gradientStyle = m_gradientStyle;
}

// Kind 0 leaves the painter's brush as it came; so does a gradient with a pattern other than the
// four handled here.
void IFigureElement::setStyle(QPainter *painter) const
{
    if (m_backgroundKind == 2) {
        const QRectF r = boundingRect();
        const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        QLinearGradient gradient;
        bool known = true;
        switch (m_gradientStyle) {
        case Qt::HorPattern:
            gradient = QLinearGradient(int(x), int(y + h * 0.5), int(x + w), int(y + h * 0.5));
            break;
        case Qt::VerPattern:
            gradient = QLinearGradient(int(x + w * 0.5), int(y), int(x + w * 0.5), int(y + h));
            break;
        case Qt::BDiagPattern:
            gradient = QLinearGradient(x + w, y, x, y + h);
            break;
        case Qt::FDiagPattern:
            gradient = QLinearGradient(x, y, x + w, y + h);
            break;
        default:
            known = false;
            break;
        }
        if (known) {
            gradient.setColorAt(0.0, m_gradientFirst);
            gradient.setColorAt(1.0, m_gradientSecond);
            painter->setBrush(QBrush(gradient));
        }
    } else if (m_backgroundKind == 1) {
        if (brush() != QBrush())
            painter->setBrush(brush());
        if (m_background.alpha() != 0)
            painter->setBrush(QBrush(m_background));
        else
            painter->setBrush(QBrush());
    }
    painter->setPen(pen());
}

void IFigureElement::setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value)
{
    using namespace ZK_IBOARD_ENUM;
    switch (key) {
    case ELEMENT_TYPE:
    case ELEMENT_FIGURE_TYPE:
    case ELEMENT_PEN_OPACITY:
    case ELEMENT_FILL_OPACITY:
        break;
    case ELEMENT_PEN_COLOR:
        setForeground(colorOf(value));
        break;
    case ELEMENT_FILL_COLOR:
        setBackground(colorOf(value));
        break;
    case ELEMENT_PEN_WIDTH:
        setThicness(value.toDouble());
        break;
    case ELEMENT_LINE_STYLE:
        setLineStyle(LineStyle(value.toInt()));
        break;
    case ELEMENT_ID:
    case ELEMENT_LOCKED:
    case ELEMENT_LAYER:
    case ELEMENT_TRANSFORM:
    case ELEMENT_X:
    case ELEMENT_Y:
    case ELEMENT_USER_TYPE:
    case ELEMENT_USER_VALUE:
        IOwnKeysElement<IAbstractGraphicsShapeElement>::setElementProperty(key, value);
        break;
    default:
        break;
    }
}

QVariant IFigureElement::getElementProperty(ZK_IBOARD_ENUM::ElementStype key)
{
    using namespace ZK_IBOARD_ENUM;
    switch (key) {
    case ELEMENT_FIGURE_TYPE:
        return int(m_figureType);
    case ELEMENT_PEN_COLOR:
        // name() yields #rrggbb without alpha, so opacity has to be read through its own key. A
        // solid figure given a background thus reports #ffffff for the fill and an opacity of 0.
        return pen().color().name();
    case ELEMENT_PEN_OPACITY:
        return pen().color().alphaF();
    case ELEMENT_FILL_COLOR:
        return m_background.name();
    case ELEMENT_FILL_OPACITY:
        return m_background.alphaF();
    case ELEMENT_PEN_WIDTH:
        return pen().widthF();
    case ELEMENT_LINE_STYLE:
        return int(pen().style());
    default:
        return IOwnKeysElement<IAbstractGraphicsShapeElement>::getElementProperty(key);
    }
}

ILineFigureElement::ILineFigureElement(QGraphicsItem *parent)
    : IFigureElement(parent)
{
    m_figureType = ZK_IBOARD_ENUM::FIGURE_LINE;
}

// QPainterPath drops a lineTo that ends where it starts, so a line of no length has one element,
// not two. endPoint and drawArrow both check the count and cope with that.
void ILineFigureElement::setLine(const QPointF &start, const QPointF &end)
{
    prepareGeometryChange();
    m_path = QPainterPath();
    m_path.moveTo(start);
    m_path.lineTo(end);
}

QPointF ILineFigureElement::startPoint() const
{
    return m_path.elementCount() > 0 ? QPointF(m_path.elementAt(0)) : QPointF();
}

QPointF ILineFigureElement::endPoint() const
{
    if (m_path.elementCount() == 2)
        return m_path.elementAt(1);
    return startPoint();
}

void ILineFigureElement::setStartPoint(const QPointF &point)
{
    prepareGeometryChange();
    forcePointPosition(point, StartPoint, 1);
}

void ILineFigureElement::setEndPoint(const QPointF &point)
{
    prepareGeometryChange();
    forcePointPosition(point, EndPoint, 1);
}

// Snaps to a multiple of 45 degrees when the whole-degree angle lies within the tolerance. With
// tolerance 1, 44.6 degrees is cut to 44 and snaps to 45, while 47 stays free. The other end does
// not move, and snapping keeps the length.
void ILineFigureElement::forcePointPosition(const QPointF &point, PointDirect direct, int tolerance)
{
    if (m_path.elementCount() == 0) {
        setLine(point, point);
        return;
    }
    QLineF line = direct == StartPoint ? QLineF(point, endPoint()) : QLineF(startPoint(), point);
    const int c = int(line.angle());
    const int t = tolerance;
    for (int d = 0; d < 360; d += 45) {
        // The two tests cover d to d + t and d - t to d. Working modulo 360 lets 359 degrees match
        // d = 0.
        const bool above = ((d + t) % 360 - c + 360) % 360 <= t;
        const bool below = ((c - (d - t + 360) % 360) + 360) % 360 <= t;
        if (!above && !below)
            continue;
        if (direct == EndPoint) {
            line.setAngle(d);
        } else {
            // setAngle would pivot about the start, so the start is computed from the fixed end
            // instead. Its offset is the line direction reversed, with y growing downwards.
            const float r = float(d) * 6.2831855f / 360.0f;
            line.setP1(line.p2() + line.length() * QPointF(-std::cos(r), std::sin(r)));
        }
        break;
    }
    setLine(line.p1(), line.p2());
}

// Negated because path angles run counter-clockwise while item rotation runs clockwise.
double ILineFigureElement::arrowAngle(ArrowDirect direct) const
{
    if (direct == StartArrow)
        return -m_path.angleAtPercent(0.0);
    if (direct == EndArrow)
        return -m_path.angleAtPercent(1.0);
    return 0;
}

void ILineFigureElement::setStartArrow(ArrowType type)
{
    if (type == m_startArrow)
        return;
    m_startArrow = type;
    // A head of the old type is deleted rather than reshaped; drawArrow builds the new one when it
    // next runs, or none for NoArrow.
    delete m_startItem;
    m_startItem = nullptr;
}

void ILineFigureElement::setEndArrow(ArrowType type)
{
    if (type == m_endArrow)
        return;
    m_endArrow = type;
    delete m_endItem;
    m_endItem = nullptr;
}

// Heads are mapped through their own position and rotation before being joined to the line. A head
// counts only once drawArrow has created its item.
QRectF ILineFigureElement::boundingRect() const
{
    QPainterPath all = m_path;
    if (m_startArrow != NoArrow && m_startItem)
        all.addPath(m_startItem->mapToParent(m_startItem->path()));
    if (m_endArrow != NoArrow && m_endItem)
        all.addPath(m_endItem->mapToParent(m_endItem->path()));
    return adjustBoundingRect(all.boundingRect());
}

QPainterPath ILineFigureElement::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void ILineFigureElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    setStyle(painter);
    painter->drawPath(m_path);
    drawArrow();
}

void ILineFigureElement::drawArrow()
{
    if (m_path.elementCount() < 2)
        return;
    const int w = int(pen().widthF());
    auto build = [&](ArrowType type, bool start, QGraphicsPathItem *&item) {
        if (type == NoArrow)
            return;
        QPainterPath arrow;
        if (type == DotArrow) {
            arrow.addEllipse(QRectF(-2, -2, 4, 4));
        } else {
            // The head grows with the pen: width 2 gives a tip 10 units out and a half base of 5.
            // The start head points along negative x, so after the rotation it faces away from the
            // line.
            const double tip = start ? -(2 * w + 6) : (2 * w + 6);
            arrow.moveTo(0, -(w + 3));
            arrow.lineTo(tip, 0);
            arrow.lineTo(0, w + 3);
            arrow.closeSubpath();
        }
        if (!item)
            item = new QGraphicsPathItem(arrow, this);
        else
            item->setPath(arrow);
        item->setPos(start ? QPointF(m_path.elementAt(0))
                           : QPointF(m_path.elementAt(m_path.elementCount() - 1)));
        QTransform rotation;
        rotation.rotate(-m_path.angleAtPercent(start ? 0.0 : 1.0));
        item->setTransform(rotation);
        item->setPen(QPen(pen().color()));
        item->setBrush(QBrush(pen().color()));
    };
    build(m_startArrow, true, m_startItem);
    build(m_endArrow, false, m_endItem);
}

void ILineFigureElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<ILineFigureElement *>(target);
    if (!other)
        return;
    IFigureElement::copyItemParameters(target);
    other->setLine(startPoint(), endPoint());
    if (m_startArrow != NoArrow && m_startArrow != other->m_startArrow)
        other->setStartArrow(m_startArrow);
    if (m_endArrow != NoArrow && m_endArrow != other->m_endArrow)
        other->setEndArrow(m_endArrow);
}

IElement *ILineFigureElement::deepCopy() const
{
    auto *copy = new ILineFigureElement;
    copyItemParameters(copy);
    return copy;
}
