/*
 * Holds a pen stroke as a group whose IPolygonInkElement children are its segments. A text record
 * is parsed into segments and written back from them, and the property methods map keys to these
 * calls. Colour and image are read from the first segment, while a new colour goes to every
 * segment. Segments in m_setAside stay children but are left out of the record and, unless the
 * kind is 2, out of copies. Changing thickness and copying take the group's transform off first
 * and put it back afterwards.
 */
#include "board/item/iinkelement.h"

#include "app/iglobals.h"
#include "board/iboardlog.h"
#include "board/item/ipolygonink.h"

#include <QPixmap>
#include <QStyleOptionGraphicsItem>

IInkElement::IInkElement(QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsElementGroup>(parent)
{
    initializeProperty();
}

IInkElement::IInkElement(int kind, QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsElementGroup>(parent)
    , m_kind(kind)
{
    initializeProperty();
}

void IInkElement::initializeProperty()
{
    setFlag(ItemSendsGeometryChanges, true);
    setFlag(ItemIsSelectable, true);
    setFlag(ItemIsMovable, false);
    setId(createUuidString());
    setLocked(false);
}

// Null for a group without segments; the getters then return an invalid colour or an empty string.
IPolygonInkElement *IInkElement::firstSegment() const
{
    for (QGraphicsItem *child : childItems()) {
        if (auto *segment = qgraphicsitem_cast<IPolygonInkElement *>(child))
            return segment;
    }
    return nullptr;
}

void IInkElement::setInkColor(const QColor &color)
{
    for (QGraphicsItem *child : childItems()) {
        if (auto *segment = qgraphicsitem_cast<IPolygonInkElement *>(child))
            segment->setColor(color);
    }
}

QColor IInkElement::inkColor() const
{
    IPolygonInkElement *segment = firstSegment();
    return segment ? segment->color() : QColor();
}

QString IInkElement::inkImagePath() const
{
    IPolygonInkElement *segment = firstSegment();
    return segment ? segment->getImagePath() : QString();
}

QString IInkElement::inkImagePathID() const
{
    IPolygonInkElement *segment = firstSegment();
    return segment ? segment->getImagePathID() : QString();
}

void IInkElement::setInkThickness(double thickness)
{
    m_thickness = thickness;
    const QTransform saved = transform();
    // Children taken out of or put into a group are adjusted to its transform. With the identity
    // in place they keep their own geometry.
    resetTransform();
    const QList<QGraphicsItem *> children = childItems();
    // A QGraphicsItemGroup updates its bounds when children are added or removed, not when they
    // change size, so they leave the group and return with their new outlines.
    for (QGraphicsItem *child : children)
        removeFromGroup(child);
    for (QGraphicsItem *child : children) {
        if (auto *segment = qgraphicsitem_cast<IPolygonInkElement *>(child)) {
            // Rebuilt from the stored line rather than from the old outline, so repeated changes
            // do not add up.
            segment->setPolygon(Q_LINE_TO_POLYGON(segment->rawLine(), thickness));
            segment->setRawWidth(thickness);
        }
    }
    for (QGraphicsItem *child : children)
        addToGroup(child);
    setTransform(saved);
}

// Events are not processed between records: a handler could delete this group mid-read.
void IInkElement::setInkPoints(const QString &points, const QColor &, const QString &imagePath,
                               const QString &imageName)
{
    // Overlapping translucent areas would show darker, so each such segment is passed with the
    // earlier ones to subtractEarlierSegments().
    QList<IPolygonInkElement *> translucent;
    const QStringList parts = points.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        const QStringList f = part.split(QLatin1Char(','));
        // A record such as "0,0,10,0,1,0,4,#ff0000" gives a line from (0, 0) to (10, 0), two
        // flags, a number and a colour. A wrong field count ends the reading, but segments already
        // added stay. Existing children are not cleared, so a second call appends.
        if (f.size() != 8) {
            qCCritical(lcBoard) << "Create InkElement data format error!";
            return;
        }
        const QLineF line(f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble());
        QColor color;
        color.setNamedColor(f[7]);
        auto *segment
            = new IPolygonInkElement(line, f[6].toDouble(), f[4].toInt() != 0, f[5].toInt() != 0);
        segment->setColor(color);
        // The colour has to be set before this test. "#80ff0000" has alpha 128 and counts as
        // translucent.
        if (!segment->brush().isOpaque()) {
            subtractEarlierSegments(segment, translucent);
            translucent.append(segment);
        }
        if (!imagePath.isEmpty()) {
            segment->setImage(imagePath, imageName);
            segment->setPixmap(QPixmap(imagePath));
        }
        addToGroup(segment);
        segment->setInkElement(this);
    }
}

QString IInkElement::getInkPoints() const
{
    QString record;
    for (QGraphicsItem *child : childItems()) {
        auto *segment = qgraphicsitem_cast<IPolygonInkElement *>(child);
        if (segment && !m_setAside.contains(child))
            record += segment->getContent();
    }
    return record;
}

IElement *IInkElement::deepCopy() const
{
    auto *copy = new IInkElement;
    // The transform is changed on the source itself, which needs the cast; it is restored before
    // the common parameters are copied.
    auto *self = const_cast<IInkElement *>(this);
    const QTransform saved = transform();
    self->resetTransform();
    for (QGraphicsItem *child : childItems()) {
        const bool aside = m_setAside.contains(child);
        if (aside && m_kind != 2)
            continue;
        auto *segment = qgraphicsitem_cast<IPolygonInkElement *>(child);
        if (!segment)
            continue;
        auto *piece = static_cast<IPolygonInkElement *>(segment->deepCopy());
        piece->setColor(segment->color());
        copy->addToGroup(piece);
        piece->setInkElement(copy);
        // The mark is made anew, as the copy's list must refer to its own children.
        if (aside)
            copy->setAside(piece);
    }
    self->setTransform(saved);
    copyItemParameters(copy);
    return copy;
}

void IInkElement::copyItemParameters(IElement *target) const
{
    auto *other = dynamic_cast<IInkElement *>(target);
    if (!other)
        return;
    IOwnKeysElement<IAbstractGraphicsElementGroup>::copyItemParameters(target);
    other->m_kind = m_kind;
    other->m_thickness = m_thickness;
}

QPainterPath IInkElement::shape() const
{
    QPainterPath path;
    // Once selected, the stroke can be grabbed anywhere in its box; otherwise only the segments
    // themselves are hit.
    if (isSelected()) {
        path.addRect(boundingRect());
        return path;
    }
    for (QGraphicsItem *child : childItems())
        path = path.united(child->mapToParent(child->shape()));
    return path;
}

void IInkElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QStyleOptionGraphicsItem plain(*option);
    // Without the selected state the group does not draw Qt's default selection frame.
    plain.state &= ~QStyle::State_Selected;
    QGraphicsItemGroup::paint(painter, &plain, widget);
}

void IInkElement::setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value)
{
    switch (key) {
    case ZK_IBOARD_ENUM::ELEMENT_INK_COLOR:
        setInkColor(value.value<QColor>());
        break;
    case ZK_IBOARD_ENUM::ELEMENT_INK_THICKNESS:
        setInkThickness(value.toDouble());
        break;
    case ZK_IBOARD_ENUM::ELEMENT_INK_RECORD:
        setInkPoints(value.toString());
        break;
    default:
        IOwnKeysElement<IAbstractGraphicsElementGroup>::setElementProperty(key, value);
        break;
    }
}

QVariant IInkElement::getElementProperty(ZK_IBOARD_ENUM::ElementStype key)
{
    switch (key) {
    case ZK_IBOARD_ENUM::ELEMENT_INK_KIND:
        return m_kind;
    case ZK_IBOARD_ENUM::ELEMENT_INK_COLOR:
        // name() gives "#rrggbb" without alpha, so the opacity has a key of its own. A group
        // without segments reports "#000000".
        return inkColor().name();
    case ZK_IBOARD_ENUM::ELEMENT_INK_OPACITY:
        return inkColor().alphaF();
    case ZK_IBOARD_ENUM::ELEMENT_INK_THICKNESS:
        return m_thickness;
    case ZK_IBOARD_ENUM::ELEMENT_INK_RECORD:
        return getInkPoints();
    case ZK_IBOARD_ENUM::ELEMENT_INK_IMAGE_NAME:
        return inkImagePathID();
    case ZK_IBOARD_ENUM::ELEMENT_INK_IMAGE_PATH:
        return inkImagePath();
    default:
        return IOwnKeysElement<IAbstractGraphicsElementGroup>::getElementProperty(key);
    }
}
