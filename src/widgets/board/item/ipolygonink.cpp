/*
 * Builds stroke segments as filled outlines and keeps track of the stroke each belongs to. A
 * segment made from a line keeps that line and its width for the record text, even after
 * subtractEarlierSegments has cut its outline. Segment and IInkProxy point at each other, and
 * setInkProxy and clearStroke update both sides together.
 */
#include "board/item/ipolygonink.h"

#include "board/item/iinkelement.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

QPolygonF Q_LINE_TO_POLYGON(const QLineF &line, const double &width)
{
    const double a = line.angle();
    const double r = width * 0.5;
    // The offset o is perpendicular to the line and half a width long. For (0,0) to (10,0) at
    // width 4 it is (0,2): the outline runs from (0,-2) to (10,-2), round through (12,0) to
    // (10,2), back to (0,2) and round through (-2,0).
    const double theta = (90 - a) * 3.141592653589793 / 180;
    const QPointF o(r * std::cos(theta), r * std::sin(theta));
    const QPointF p1 = line.p1();
    const QPointF p2 = line.p2();
    QPainterPath path;
    path.moveTo(p1 - o);
    path.lineTo(p2 - o);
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

IPolygonInkElement::IPolygonInkElement(const QLineF &line, double width, bool translucent,
                                       bool recordFlag)
    : IPolygonInkElement(line, width)
{
    m_translucent = translucent;
    m_recordFlag = recordFlag;
    m_stroke = new IInkProxy;
    m_stroke->addPolygon(this);
}

IPolygonInkElement::~IPolygonInkElement()
{
    // Without this the stroke would keep a pointer to a destroyed segment.
    clearStroke();
}

void IPolygonInkElement::setInkProxy(IInkProxy *stroke)
{
    clearStroke();
    m_stroke = stroke;
    if (m_stroke)
        m_stroke->addPolygon(this);
}

void IPolygonInkElement::clearStroke()
{
    if (!m_stroke)
        return;
    m_stroke->remove(this);
    // The last segment to leave deletes the stroke, so strokes must be created with new, and a
    // pointer held elsewhere dangles from here on.
    if (m_stroke->polygons().isEmpty())
        delete m_stroke;
    m_stroke = nullptr;
}

void IPolygonInkElement::setPolygon(const QPolygonF &polygon)
{
    prepareGeometryChange();
    // The raw line and width stay, so getContent still describes the uncut segment, now with 0 in
    // its record field.
    m_recordFlag = false;
    QGraphicsPolygonItem::setPolygon(polygon);
}

QRectF IPolygonInkElement::boundingRect() const
{
    // The pen width is left out, which suits the pens setColor sets, as neither draws anything
    // visible.
    return polygon().boundingRect();
}

QPainterPath IPolygonInkElement::shape() const
{
    QPainterPath path;
    // Hit tests accept the whole rectangle: a thin segment from (0,0) to (100,100) is also hit at
    // (90,10).
    path.addRect(boundingRect());
    return path;
}

void IPolygonInkElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                               QWidget *widget)
{
    if (m_translucent && scene())
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // setImage only stores the path; the texture is loaded here, when the segment is first painted
    // without one.
    if (!m_imagePath.isEmpty() && brush().texture().isNull())
        setBrush(QBrush(QPixmap(m_imagePath)));
    QGraphicsPolygonItem::paint(painter, option, widget);
}

QString IPolygonInkElement::getContent() const
{
    // An opaque red, recorded segment from (0,0) to (10.5,4) at width 3 gives
    // "0,0,10.5,4,0,1,3,#ffff0000;".
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8;")
        .arg(m_rawLine.x1(), 0, 'g', -1)
        .arg(m_rawLine.y1(), 0, 'g', -1)
        .arg(m_rawLine.x2(), 0, 'g', -1)
        .arg(m_rawLine.y2(), 0, 'g', -1)
        .arg(m_translucent ? 1 : 0)
        .arg(m_recordFlag ? 1 : 0)
        .arg(m_rawWidth, 0, 'g', -1)
        .arg(m_color.name(QColor::HexArgb));
}

void IPolygonInkElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<IPolygonInkElement *>(target);
    if (!other)
        return;
    other->setPen(pen());
    other->m_translucent = m_translucent;
    other->m_recordFlag = m_recordFlag;
    other->m_color = m_color;
    other->m_rawLine = m_rawLine;
    other->m_rawWidth = m_rawWidth;
    // The copy gets its own stroke, so it never counts among the segments of the source's stroke.
    other->setInkProxy(new IInkProxy);
    other->setTransform(transform());
    other->setData(KeyLayer, data(KeyLayer));
    other->m_imagePath = m_imagePath;
    other->m_imageName = m_imageName;
    other->setBrush(QBrush(QPixmap(m_imagePath)));
}

void IInkProxy::addPolygon(IPolygonInkElement *segment)
{
    // Adding a listed segment again moves it to the end, which can change the first one, whose
    // colour hasAlpha reads.
    m_segments.removeAll(segment);
    m_segments.append(segment);
}

bool IInkProxy::hasAlpha() const
{
    if (m_segments.isEmpty())
        return false;
    return m_segments.first()->color().alphaF() != 1.0;
}

void subtractEarlierSegments(IPolygonInkElement *segment,
                             const QList<IPolygonInkElement *> &earlier)
{
    for (IPolygonInkElement *other : earlier) {
        if (other == segment || !segment->boundingRect().intersects(other->boundingRect()))
            continue;
        // Cuts add up: each pass starts from the outline the previous one left.
        const QPolygonF cut = segment->polygon().subtracted(other->polygon());
        const QPolygonF &current = segment->polygon();
        bool same = cut.size() == current.size();
        // setPolygon clears the record flag, so an unchanged outline must not be set again. Adding
        // 1 is needed because qFuzzyCompare is relative and fails for tiny differences next to
        // zero.
        for (int i = 0; same && i < cut.size(); ++i)
            same = qFuzzyCompare(cut[i].x() + 1, current[i].x() + 1)
                && qFuzzyCompare(cut[i].y() + 1, current[i].y() + 1);
        if (!same)
            segment->setPolygon(cut);
    }
}

void IPolygonInkElement::setColor(const QColor &color)
{
    m_color = color;
    // This brush has no texture, so a segment with an image path loads its image again at the next
    // paint.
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
    setBrush(QBrush(pixmap));
}

IElement *IPolygonInkElement::deepCopy() const
{
    // The outline goes in through the constructor because copyItemParameters does not carry it;
    // cuts are thus kept in the copy.
    auto *copy = new IPolygonInkElement(polygon());
    copyItemParameters(copy);
    return copy;
}
