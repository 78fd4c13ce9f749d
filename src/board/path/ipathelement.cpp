/*
 * Draws a path through a clip made of its source region minus all that has been erased, so erasing
 * never changes the path itself. addEraseRegion() gathers the erased parts and reports when
 * nothing is left; drawClipped() applies the same two regions when painting. Both fall back to the
 * bounding rectangle if no source region was set.
 */
#include "board/path/ipathelement.h"

#include "board/iboardlog.h"
#include "iglobals.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

IPathElement::IPathElement(QGraphicsItem *parent)
    : IAbstractPathElement(parent)
{
    construct();
}

IPathElement::IPathElement(const QPainterPath &path, QGraphicsItem *parent)
    : IAbstractPathElement(path, parent)
{
    construct();
}

void IPathElement::construct()
{
    setLayer(-9000000.0);
    setFlag(ItemSendsGeometryChanges, true);
    setFlag(ItemIsSelectable, false);
    // The painted result is cached, so a change in look shows only after an update() or a geometry
    // change.
    setCacheMode(ItemCoordinateCache);
    // The exposed rectangle lets long strokes stroke only the segments being repainted.
    setFlag(ItemUsesExtendedStyleOption, true);
}

void IPathElement::initialiseMade(int kind)
{
    setFlag(ItemIsSelectable, true);
    setFlag(ItemIsMovable, false);
    setId(createUuidString());
    setPathKind(kind);
}

QVariant IPathElement::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Returning false here vetoes the selection, so the scene can't mark the element as selected
    // even after initialiseMade() has set ItemIsSelectable.
    if (change == ItemSelectedChange)
        return QVariant(false);
    return IAbstractPathElement::itemChange(change, value);
}

void IPathElement::setThickness(int thickness)
{
    if (thickness == m_thickness)
        return;
    // boundingRect() depends on the thickness, so the scene has to be told before the value
    // changes.
    prepareGeometryChange();
    m_thickness = thickness;
}

QRectF IPathElement::boundingRect() const
{
    const double t = m_thickness;
    // Widened by the full thickness on each side. A path spanning 10 to 110 in x with thickness 4
    // gives 6 to 114, which leaves room beyond the half width a stroke needs.
    return path().boundingRect().adjusted(-t, -t, t, t);
}

QPainterPath IPathElement::shape() const
{
    QPainterPath p;
    // Hits are tested against the path's whole rectangle, so a point inside a loop counts even
    // where no ink is.
    p.addRect(path().boundingRect());
    return p;
}

void IPathElement::ensureSourceRegion()
{
    // Filled once and then kept: later changes of thickness don't alter a region that is already
    // set.
    if (m_sourceRegion.isEmpty())
        m_sourceRegion = QRegion(boundingRect().toRect());
}

QRegion IPathElement::sourceRegion()
{
    ensureSourceRegion();
    return m_sourceRegion;
}

bool IPathElement::addEraseRegion(const QRegion &region)
{
    m_eraseRegion += region;
    // Falls back to the bounding rectangle as painting does, so an element whose maker left no
    // region is not removed by the first touch.
    ensureSourceRegion();
    // If adding the source to the erased region changes nothing, the source lies wholly inside it.
    // A source of 0 to 10 is gone once 0 to 6 and 5 to 12 have been erased. The element doesn't
    // remove itself; true tells the caller that nothing visible is left.
    if (m_sourceRegion.isEmpty() || (m_eraseRegion + m_sourceRegion) == m_eraseRegion) {
        qCDebug(lcBoard) << "delete path item";
        return true;
    }
    update(region.boundingRect());
    return false;
}

QColor IPathElement::paintColor() const
{
    QColor c = m_color;
    c.setAlpha(qBound(0, m_alpha, 255));
    return c;
}

void IPathElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    drawClipped(painter, path(), option ? option->exposedRect : QRectF());
}

void IPathElement::drawClipped(QPainter *painter, const QPainterPath &path,
                               const QRectF &exposed)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    ensureSourceRegion();
    // Intersected with the clip the view or the item cache set, and limited to the exposed
    // part: a small repaint (an erase step) then costs a small clip.
    QRegion visible = m_sourceRegion - m_eraseRegion;
    // An empty rectangle means the exposed part is unknown, so the clip isn't narrowed. Otherwise
    // it is rounded outwards and widened by one: 2.4 to 7.4 becomes 2 to 8, then 1 to 9.
    if (!exposed.isEmpty())
        visible &= QRegion(exposed.toAlignedRect().adjusted(-1, -1, 1, 1));
    painter->setClipRegion(visible, Qt::IntersectClip);
    // Uses the pen and brush the painter already carries; none is set here.
    painter->drawPath(path);
}

void IPathElement::copyItemParameters(IElement *other) const
{
    auto *target = dynamic_cast<IPathElement *>(other);
    // For an element of another kind nothing is copied, not even the base parameters.
    if (!target)
        return;
    IAbstractPathElement::copyItemParameters(other);
    target->setColor(m_color);
    target->setBackgroundColor(m_backgroundColor);
    target->setOpacity(opacity());
    target->setThickness(m_thickness);
    target->setAlpha(m_alpha);
    target->setLineStyle(m_lineStyle);
    target->setPathKind(m_pathKind);
    target->addErasePoints(m_erasePoints);
    target->setEraseRegion(m_eraseRegion);
}

IElement *IPathElement::deepCopy() const
{
    auto *copy = new IPathElement(path());
    copyItemParameters(copy);
    return copy;
}
