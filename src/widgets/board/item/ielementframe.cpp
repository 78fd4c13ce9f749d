/*
 * Shows the selection frame around the selected elements and gathers those elements in a helper
 * group, so that they can be transformed as one. setSelect passes the items to setEventSource,
 * which releases the old ones from the group and takes in the new ones, and then emits the change
 * and shows or hides the frame. The group exists once per scene. Geometry runs from
 * setFramePosition through setFrameSize to calcAllRects, whose rectangles serve both hit testing
 * and drawing.
 */
#include "board/item/ielementframe.h"

#include "board/iboard.h"
#include "board/iboardlog.h"
#include "board/item/ielement.h"

#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QGraphicsTransform>
#include <QMatrix4x4>
#include <QPainter>
#include <QPainterPath>

void IAbstractFrame::repaintFrameWidget()
{
    // A frame without a widget has nothing to repaint.
    if (QWidget *w = frameWidget())
        w->update();
}

namespace {

// Folds the item's position offset, transformations, rotation and scale out of t, as Qt's
// own item groups do, so that the item keeps its place when t becomes its transform.
QTransform foldedTransform(QGraphicsItem *item, QTransform t)
{
    // Qt applies the position on top of the transform, so it is taken out here or it would count
    // twice. An item at (30, 40) in an untransformed group has t = translate(30, 40); its new
    // position is also (30, 40), and the identity remains.
    if (!item->pos().isNull())
        t *= QTransform::fromTranslate(-item->x(), -item->y());
    QMatrix4x4 m;
    for (QGraphicsTransform *gt : item->transformations())
        gt->applyTo(&m);
    // The item keeps its own list of transformations, so their combined effect is removed as well.
    t *= m.toTransform().inverted();
    const QPointF origin = item->transformOriginPoint();
    // Undoes rotation and scale around the item's transform origin. The scale must not be 0.
    t.translate(origin.x(), origin.y());
    t.rotate(-item->rotation());
    t.scale(1 / item->scale(), 1 / item->scale());
    t.translate(-origin.x(), -origin.y());
    return t;
}

} // namespace

void FrameInternalItemGroup::addToGroup(QGraphicsItem *item)
{
    if (!item) {
        qCWarning(lcBoard) << "GroupElement::addToGroup: cannot add null item";
        return;
    }
    if (item == this) {
        qCWarning(lcBoard) << "GroupElement::addToGroup: cannot add a group to itself";
        return;
    }
    // Only elements are taken in, because the frame later reads layer and lock from them.
    if (!dynamic_cast<IElement *>(item)) {
        qCWarning(lcBoard)
            << "GroupElement::addToGroup: cannot add item which is derived from IElement";
        return;
    }
    bool ok = false;
    // Taken while the item still has its old parent and position; afterwards its place could no
    // longer be worked out.
    const QTransform itemTransform = item->itemTransform(this, &ok);
    if (!ok) {
        qCWarning(lcBoard)
            << "GroupElement::addToGroup: no valid transformation from item to group coordinates";
        return;
    }
    // The position must be set before foldedTransform() runs, since that function reads it from
    // the item.
    item->setPos(mapFromItem(item, 0, 0));
    item->setParentItem(this);
    item->setTransform(foldedTransform(item, itemTransform));
    prepareGeometryChange();
    // The bounds only grow here; removeFromGroup computes them anew from the children that are
    // left.
    m_bounds |= itemTransform.mapRect(item->boundingRect() | item->childrenBoundingRect());
    update();
}

// Hands the item to the group's own parent, or to the scene's top level when there is none, and
// keeps it in place on screen. Whether the item really is a child is not tested here; the callers
// in this class see to that.
void FrameInternalItemGroup::removeFromGroup(QGraphicsItem *item)
{
    if (!item) {
        qCDebug(lcBoard) << "can't specify the item because of the null pointer";
        return;
    }
    if (!dynamic_cast<IElement *>(item)) {
        qCWarning(lcBoard)
            << "GroupElement::removeFromGroup: cannot add item which is derived from IElement";
        return;
    }
    QGraphicsItem *newParent = parentItem();
    const QTransform itemTransform
        = newParent ? item->itemTransform(newParent) : item->sceneTransform();
    // Like the transform, this is read before the parent changes. With a null parent, mapToItem
    // gives scene coordinates.
    const QPointF oldPos = item->mapToItem(newParent, 0, 0);
    item->setParentItem(newParent);
    item->setPos(oldPos);
    item->setTransform(foldedTransform(item, itemTransform));
    prepareGeometryChange();
    m_bounds = childrenBoundingRect();
    update();
}

// Maps the shape rather than its bounding box, which fits more tightly after a rotation: a
// circular shape 10 wide, turned by 45 degrees, still gives about 10, while its mapped box would
// give about 14.1.
QRectF getRealBoundingRect(QGraphicsItem *item)
{
    if (!item)
        return QRectF();
    return item->sceneTransform().map(item->shape()).boundingRect();
}

IElementFrame::IElementFrame(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , m_handleSize(qRound(13 * IGSQUARERATE), qRound(13 * IGSQUARERATE))
{
    // Without tracking, a widget gets move events only while a button is held, so the cursor could
    // not follow the handles.
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    m_spacing = int(4 * IGSQUARERATE);
    // Leaves room above the frame for the rotation handle: with a scale of 1 that is 13 + 4 = 17.
    m_marginTop = m_handleSize.height() + m_spacing;
    hide();
}

// Takes the top left corner of the content and moves the widget out by padding, border and
// margins. With p = (100, 100), padding 5, border 1, left margin 0 and top margin 17, the frame
// starts at (95, 95) and the widget at (94, 77).
void IElementFrame::setFramePosition(const QPointF &p)
{
    m_requestedPos = p;
    const double pad = framePadding();
    m_framePos = p - QPointF(pad, pad);
    const double b = borderWidth();
    move(int(m_framePos.x() - b - m_marginLeft), int(m_framePos.y() - b - m_marginTop));
}

// Content smaller than the minimum gets a larger frame around the same centre. With a minimum of
// 40 and w = 20, dx is -10, so the frame starts 10 further left and is 40 wide.
void IElementFrame::setFrameSize(double w, double h)
{
    const double m = minInner();
    QPointF shifted = m_requestedPos;
    bool moved = false;
    if (w < m) {
        const int dx = int((w - m) * 0.5);
        shifted.rx() += dx;
        moved |= dx != 0;
        w = m;
    }
    if (h < m) {
        const int dy = int((h - m) * 0.5);
        shifted.ry() += dy;
        moved |= dy != 0;
        h = m;
    }
    // This also overwrites m_requestedPos, so a second call with the same small size would shift
    // again; updateFrame avoids that by setting the position first.
    if (moved)
        setFramePosition(shifted);
    m_innerW = w;
    m_innerH = h;
    const double pad = framePadding();
    m_frameW = w + 2 * pad;
    m_frameH = h + 2 * pad;
    // Needs the new m_frameW and m_frameH, so it follows their assignment.
    calcAllRects();
    const double b = borderWidth();
    resize(int(2 * b + m_frameW + m_marginLeft + m_marginRight),
           int(2 * b + m_frameH + m_marginTop + m_marginBottom));
}

void IElementFrame::updateFrame(const QPointF &p, double w, double h)
{
    setFramePosition(p);
    setFrameSize(w, h);
}

bool IElementFrame::setMargin(double &margin, double size, double spacing)
{
    if (size + spacing <= 0)
        return false;
    // The spacing is shared by all four sides, so the last accepted call determines it. A rejected
    // size changes neither spacing nor margin.
    m_spacing = spacing;
    margin = size + spacing;
    return true;
}

// The flag hides QWidget::update() inside these methods. When it is false only the margin is
// stored, and the widget takes it up with the next updateFrame.
void IElementFrame::increaseTop(double size, double spacing, bool update)
{
    if (setMargin(m_marginTop, size, spacing) && update)
        updateFrame(m_requestedPos - QPointF(0, m_marginTop), m_innerW, m_innerH);
}

void IElementFrame::increaseLeft(double size, double spacing, bool update)
{
    if (setMargin(m_marginLeft, size, spacing) && update)
        updateFrame(m_requestedPos - QPointF(m_marginLeft, 0), m_innerW, m_innerH);
}

void IElementFrame::increaseBottom(double size, double spacing, bool update)
{
    if (setMargin(m_marginBottom, size, spacing) && update)
        updateFrame(m_requestedPos + QPointF(0, m_marginBottom), m_innerW, m_innerH);
}

void IElementFrame::increaseRight(double size, double spacing, bool update)
{
    if (setMargin(m_marginRight, size, spacing) && update)
        updateFrame(m_requestedPos, m_innerW, m_innerH);
}

void IElementFrame::setControlHandlerSize(const QSize &size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_handleSize = size;
    calcAllRects();
}

QSizeF IElementFrame::limitSize(double w, double h) const
{
    return QSizeF(qMax(w, minInner()), qMax(h, minInner()));
}

bool IElementFrame::isFrameMinimumWidthReached() const
{
    // Reports the minimum slightly early: with a minimum of 40 and a scale of 1, any width below
    // 45 counts as reached.
    return minInner() + int(5 * IGSQUARERATE) > m_innerW;
}

bool IElementFrame::isFrameMinimumHeightReached() const
{
    return minInner() + int(5 * IGSQUARERATE) > m_innerH;
}

// Handle order is top left, top right, bottom left, bottom right, then the middles of left, top,
// right and bottom. Each one is centred on its point of the frame line, in widget coordinates.
void IElementFrame::calcAllRects()
{
    const int b = int(borderWidth());
    const int l = int(b + m_marginLeft), t = int(b + m_marginTop);
    const int w = int(m_frameW), h = int(m_frameH);
    const int r = l + w - 1, d = t + h - 1;
    const int hw = m_handleSize.width(), hh = m_handleSize.height();
    const int hw2 = hw / 2, hh2 = hh / 2;
    auto area = [&](int x, int y) { return QRectF(x, y, hw, hh); };
    m_handles[0] = area(l - hw2, t - hh2);
    m_handles[1] = area(r - hw2, t - hh2);
    m_handles[2] = area(l - hw2, d - hh2);
    m_handles[3] = area(r - hw2, d - hh2);
    m_handles[4] = area(l - hw2, t + h / 2 - hh2);
    m_handles[5] = area(l + w / 2 - hw2, t - hh2);
    m_handles[6] = area(r - hw2, d - h / 2 - hh2);
    m_handles[7] = area(r - w / 2 - hw2, d - hh2);
    // Both are derived from handles computed above: rotation sits over the top middle, unlock
    // directly right of the top right corner.
    m_rotationArea = QRectF(m_handles[5].x(), m_handles[5].y() - m_marginTop, hw, hh);
    m_unlockArea = QRectF(m_handles[1].x() + hw, m_handles[1].y(), hw, hh);
}

// Expects the view position of the scene's top left corner and a size in scene units. In a turned
// view that corner becomes another corner of the box. At 90 degrees and scale 2, (100, 50) with
// size 30 x 20 becomes (60, 50) with size 40 x 60. Other angles only scale, and without a board
// the rectangle is returned unchanged.
QRectF IElementFrame::rotationCorrection(const QRectF &r)
{
    auto *board = qobject_cast<IBoard *>(parentWidget());
    if (!board)
        return r;
    const double z = board->scaleValue();
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    switch (board->rotateValue()) {
    case 90:
        return QRectF(x - z * h, y, z * h, z * w);
    case 180:
        return QRectF(x - z * w, y - z * h, z * w, z * h);
    case 270:
        return QRectF(x, y - z * w, z * h, z * w);
    default:
        return QRectF(x, y, z * w, z * h);
    }
}

QRectF IElementFrame::boxFromGroup(FrameInternalItemGroup *group)
{
    const QRectF r = getRealBoundingRect(group);
    auto *view = qobject_cast<QGraphicsView *>(parentWidget());
    // Only the corner is mapped to the view; the size stays in scene units because
    // rotationCorrection scales it.
    const QPointF topLeft = view ? QPointF(view->mapFromScene(r.topLeft())) : r.topLeft();
    return rotationCorrection(QRectF(topLeft, r.size()));
}

void IElementFrame::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    update();
}

// In contrast to setLocked, which changes the frame alone, this also writes the flag into the
// selected elements. The argument is not used.
void IElementFrame::lock(bool)
{
    setLocked(true);
    for (QGraphicsItem *item : qAsConst(m_items))
        if (auto *e = dynamic_cast<IElement *>(item))
            e->setLocked(true);
}

void IElementFrame::unlock(bool)
{
    setLocked(false);
    for (QGraphicsItem *item : qAsConst(m_items))
        if (auto *e = dynamic_cast<IElement *>(item))
            e->setLocked(false);
}

void IElementFrame::handlePermissions(bool allowed[9])
{
    // A single element decides for itself; several items, or one that is no element, get rotation
    // and the four corners only.
    IElement *e = m_items.size() == 1 ? dynamic_cast<IElement *>(m_items.first()) : nullptr;
    if (e) {
        // This order is rotation, the corners clockwise from top left, then the middles of left,
        // top, right and bottom. It differs from m_handles, so the indexes cannot be exchanged.
        allowed[0] = e->hasRotationHandle();
        allowed[1] = e->hasTopLeftHandle();
        allowed[2] = e->hasTopRightHandle();
        allowed[3] = e->hasBottomRightHandle();
        allowed[4] = e->hasBottomLeftHandle();
        allowed[5] = e->hasLeftMidHandle();
        allowed[6] = e->hasTopMidHandle();
        allowed[7] = e->hasRightMidHandle();
        allowed[8] = e->hasBottomMidHandle();
        return;
    }
    for (int i = 0; i < 9; ++i)
        allowed[i] = i < 5;
}

int IElementFrame::hitTest(const QPoint &point)
{
    const QPointF p(point);
    bool a[9];
    handlePermissions(a);
    // Tested first and without asking for permission, so no handle can cover it.
    if (getUnlockAread().contains(p))
        return HitUnlock;
    const struct
    {
        QRectF area;
        bool allowed;
        int code;
    } order[] = {
        { getRotationArea(), a[0], HitRotation },   { getTopLeftArea(), a[1], HitTopLeft },
        { getTopMidArea(), a[6], HitTopMid },       { getTopRightArea(), a[2], HitTopRight },
        { getRightMidArea(), a[7], HitRightMid },   { getBottomRightArea(), a[3], HitBottomRight },
        { getBottomMidArea(), a[8], HitBottomMid }, { getBottomLeftArea(), a[4], HitBottomLeft },
        { getLeftMidArea(), a[5], HitLeftMid },
    };
    // On a small frame the handles overlap, and the earlier entry wins. A handle that is not
    // allowed is skipped, so one beneath it can still be hit.
    for (const auto &o : order)
        if (o.allowed && o.area.contains(p))
            return o.code;
    return HitNone;
}

QCursor IElementFrame::getCursor(const QPoint &p)
{
    auto pixmapCursor = [](const QString &path) {
        const QPixmap pm(path);
        // A picture that cannot be loaded falls back to the arrow; otherwise the hot spot is the
        // centre of the picture.
        return pm.isNull() ? QCursor(Qt::ArrowCursor)
                           : QCursor(pm, pm.width() / 2, pm.height() / 2);
    };
    switch (hitTest(p)) {
    case HitUnlock:
        return Qt::ArrowCursor;
    case HitRotation:
        return pixmapCursor(QStringLiteral(":/cursors/cursors/rotateCursor.png"));
    case HitTopLeft:
    case HitBottomRight:
        return Qt::SizeFDiagCursor;
    case HitTopRight:
    case HitBottomLeft:
        return Qt::SizeBDiagCursor;
    case HitTopMid:
    case HitBottomMid:
        return Qt::SizeVerCursor;
    case HitRightMid:
    case HitLeftMid:
        return Qt::SizeHorCursor;
    default:
        // Also covers a point that hits no handle, where a drag moves the selection.
        return pixmapCursor(QStringLiteral(":/cursors/cursors/move.png"));
    }
}

void IElementFrame::paintEvent(QPaintEvent *)
{
    // Nothing is drawn while the selection is being rotated, scaled or moved.
    if (m_rotating || m_scaling || m_translating)
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(95, 177, 222), int(float(IGSQUARERATE)), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    drawFrame(&painter);
    // Keeps painter changes made by the extension from leaking out.
    painter.save();
    drawFrameExtension(&painter);
    painter.restore();
}

void IElementFrame::drawFrame(QPainter *painter)
{
    // A locked frame has no line to the rotation handle.
    if (!m_locked && isRotationLineVisible())
        painter->drawLine(getTopMidArea().center(), getRotationArea().center());
    QPainterPath path;
    const double b = borderWidth();
    path.addRect(b + m_marginLeft, b + m_marginTop, m_frameW, m_frameH);
    painter->drawPath(path);
}

// Creates the group at the first request for a scene and returns the same one afterwards. Null
// when the parent is no graphics view or the view has no scene, so callers must check.
FrameInternalItemGroup *IElementFrame::getItemGroup()
{
    auto *view = qobject_cast<QGraphicsView *>(parentWidget());
    if (!view || !view->scene())
        return nullptr;
    QGraphicsScene *scene = view->scene();
    FrameInternalItemGroup *group = m_groups.value(scene);
    if (!group) {
        group = new FrameInternalItemGroup;
        scene->addItem(group);
        group->setZValue(2147483647.0);
        m_groups.insert(scene, group);
        // The scene deletes its items along with itself, so the entry must go or the map would
        // keep a dangling pointer. Using this as context ends the connection with the frame.
        connect(scene, &QObject::destroyed, this, [this, scene] { m_groups.remove(scene); });
    }
    return group;
}

bool IElementFrame::isItemGroup(QGraphicsItem *item)
{
    return item && item == getItemGroup();
}

void IElementFrame::setItemGroupVisible(bool visible)
{
    FrameInternalItemGroup *group = getItemGroup();
    if (!group)
        return;
    // The list is copied first because adding and removing change the children during the loop.
    const QList<QGraphicsItem *> children = group->childItems();
    m_items.clear();
    for (QGraphicsItem *child : children) {
        if (visible) {
            group->addToGroup(child);
            m_items.append(child);
        } else {
            // Children leave before the group is hidden, since hiding a parent hides its children
            // too. m_items is then empty.
            group->removeFromGroup(child);
        }
    }
    group->setVisible(visible);
}

// Replaces the selected items. Without a group they are only remembered.
void IElementFrame::setEventSource(QList<QGraphicsItem *> items)
{
    FrameInternalItemGroup *group = getItemGroup();
    if (!group) {
        m_items = items;
        return;
    }
    // Items added to a hidden group would disappear with it.
    if (!group->isVisible())
        group->setVisible(true);
    for (QGraphicsItem *item : qAsConst(m_items)) {
        if (item->parentItem() != group)
            continue;
        // Must happen before the group's rotation and transform are reset: removeFromGroup folds
        // them into the item, so it keeps its new place instead of jumping back.
        group->removeFromGroup(item);
        if (auto *e = dynamic_cast<IElement *>(item))
            item->setZValue(e->getLayer());
    }
    group->setRotation(0);
    group->resetTransform();
    m_items = items;
    bool anyLocked = false;
    for (QGraphicsItem *item : qAsConst(m_items)) {
        if (auto *qgroup = dynamic_cast<QGraphicsItemGroup *>(item)) {
            // Taken before the move so that each child can be added back to its own group
            // afterwards, not to the frame's group.
            const QList<QGraphicsItem *> kids = qgroup->childItems();
            group->addToGroup(item);
            for (QGraphicsItem *kid : kids)
                qgroup->addToGroup(kid);
        } else {
            group->addToGroup(item);
        }
        if (auto *e = dynamic_cast<IElement *>(item))
            anyLocked |= e->isLocked();
    }
    // One locked element locks the whole selection, as lock() writes the flag into the others as
    // well.
    if (anyLocked)
        lock(false);
    else
        unlock(false);
    updateFrame();
}

void IElementFrame::removeItem(QGraphicsItem *item)
{
    // Items that are not selected are ignored; the parent check below then covers one that has
    // already left the group.
    if (!m_items.removeAll(item))
        return;
    FrameInternalItemGroup *group = getItemGroup();
    if (group && item->parentItem() == group)
        group->removeFromGroup(item);
}

void IElementFrame::setSelect(QList<QGraphicsItem *> items, bool selected)
{
    // An empty list changes nothing, so deselecting also needs the items together with selected =
    // false.
    if (items.isEmpty())
        return;
    setEventSource(items);
    updateFrameOnItemCollectionChanged();
    emitSelectionChanged(selected);
    setVisible(selected);
    updateFrame();
}

void IElementFrame::emitSelectionChanged(bool selected)
{
    if (selected == m_selected)
        return;
    // Stored before the signal, so a slot that calls back in with the same state does not cause a
    // second signal.
    m_selected = selected;
    emit selectionChanged(selected);
}
