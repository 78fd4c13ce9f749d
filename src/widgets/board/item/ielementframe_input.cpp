// Pointer, touch and pinch interaction of the element frame, and its change notifications.
#include "board/item/ielementframe.h"

#include "board/iboard.h"
#include "board/iboardenum.h"
#include "board/iboardlog.h"
#include "board/iboardutils.h"

#include <QGestureEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QTouchEvent>

// The three mouse handlers forward to the input methods unless m_multiTouch is set, so mouse
// events that arrive during a touch with several fingers change nothing. Press picks one mode
// (scaling, rotating or translating), move applies it step by step to the item group, and release
// settles the frame and reports the change.
void IElementFrame::mousePressEvent(QMouseEvent *e)
{
    if (!m_multiTouch)
        inputMousePress(QPointF(e->localPos().toPoint()), e->modifiers());
}

void IElementFrame::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_multiTouch)
        inputMouseMove(QPointF(e->localPos().toPoint()), e->modifiers());
}

void IElementFrame::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_multiTouch)
        inputMouseRelease(QPointF(e->localPos().toPoint()), e->modifiers());
}

// While locked, a press can do nothing but unlock, and since it leaves m_mousePressed unset, the
// moves after it merely update the cursor. Otherwise the hit code chooses the mode that
// inputMouseMove and inputMouseRelease act on.
void IElementFrame::inputMousePress(const QPointF &p, Qt::KeyboardModifiers)
{
    const QPoint q = p.toPoint();
    if (m_locked) {
        m_hitCode = hitTest(q);
        if (m_hitCode == HitUnlock)
            unlock(true);
        update();
        return;
    }
    m_mousePressed = true;
    m_hitCode = hitTest(q);
    // Relies on the eight resize handles being contiguous in HitCode, from HitTopLeft (3) to
    // HitLeftMid (10).
    m_scaling = m_scaleEnabled && m_hitCode >= HitTopLeft && m_hitCode <= HitLeftMid;
    if (m_hitCode == HitRotation && m_rotationEnabled) {
        if (!prepareForRotation())
            return;
        m_rotating = true;
        m_translating = false;
    } else {
        m_rotating = false;
        // Translation is the fallback: a press on a resize or rotation handle that is disabled
        // drags the frame, provided translation is enabled.
        m_translating = !m_scaling && m_translationEnabled;
    }
    // Arms the "before" signal without sending it, so a click that never moves reports no
    // transform.
    m_beforePending = true;
    m_pressPoint = m_lastPoint = q;
}

void IElementFrame::inputMouseMove(const QPointF &p, Qt::KeyboardModifiers)
{
    const QPoint q = p.toPoint();
    // With no button pressed, or while a pinch drives the group, a move only refreshes the cursor
    // shape.
    if (!m_mousePressed || m_gestureActive) {
        setCursor(m_locked ? QCursor(Qt::ArrowCursor) : getCursor(q));
        return;
    }
    auto *board = qobject_cast<IBoard *>(parentWidget());
    FrameInternalItemGroup *group = getItemGroup();
    if (m_scaling && group) {
        // The step is taken from the previous event, because m_lastPoint advances at the end of
        // each move. Left and top handles subtract it: pulling the left handle 10 pixels outwards
        // gives dx = -10, so a width of 200 becomes 210.
        const double dx = q.x() - m_lastPoint.x(), dy = q.y() - m_lastPoint.y();
        const double w = m_innerW, h = m_innerH;
        double nw = w, nh = h;
        switch (m_hitCode) {
        case HitTopLeft:
            nw = w - dx;
            nh = h - dy;
            break;
        case HitTopMid:
            nh = h - dy;
            break;
        case HitTopRight:
            nw = w + dx;
            nh = h - dy;
            break;
        case HitRightMid:
            nw = w + dx;
            break;
        case HitBottomRight:
            nw = w + dx;
            nh = h + dy;
            break;
        case HitBottomMid:
            nh = h + dy;
            break;
        case HitBottomLeft:
            nw = w - dx;
            nh = h + dy;
            break;
        case HitLeftMid:
            nw = w - dx;
            break;
        default:
            qCWarning(lcBoard) << "not scale...";
            return;
        }
        // Clamping the new size to the minimum keeps the factors below positive, so dragging a
        // handle past the opposite side cannot mirror the items.
        const double m = minInner();
        nw = qMax(m, nw);
        nh = qMax(m, nh);
        double fx = nw / w, fy = nh / h;
        // Corner handles scale both axes by the mean factor, which keeps proportions. For a 200 x
        // 100 inner size dragged 20 to the right and 0 down at the bottom right, fx = 1.1 and fy =
        // 1, so both become 1.05.
        if (m_hitCode == HitTopLeft || m_hitCode == HitTopRight || m_hitCode == HitBottomRight
            || m_hitCode == HitBottomLeft)
            fx = fy = (fx + fy) / 2;
        setFrameSize(nw, nh);
        const QRectF before = group->sceneBoundingRect();
        // Must come before the group's transform changes, so that listeners still find the items
        // in their old state.
        emitTransformBeforeChanged();
        QPoint anchorWidget;
        switch (m_hitCode) {
        case HitTopLeft:
            anchorWidget = getBottomRightArea().center().toPoint();
            break;
        case HitTopMid:
        case HitTopRight:
            anchorWidget = getBottomLeftArea().center().toPoint();
            break;
        case HitBottomLeft:
        case HitLeftMid:
            anchorWidget = getTopRightArea().center().toPoint();
            break;
        default:
            anchorWidget = pos();
            break;
        }
        QPointF anchor = anchorWidget;
        if (board)
            anchor = board->mapToScene(board->mapFromGlobal(mapToGlobal(anchorWidget)));
        QTransform t = group->transform();
        t.translate(anchor.x(), anchor.y());
        t.scale(fx, fy);
        t.translate(-anchor.x(), -anchor.y());
        group->setTransform(t);
        emit transformChanging();
        const QRectF after = group->sceneBoundingRect();
        int code = m_hitCode;
        // On a turned board the handle seen on screen lies on another side in the scene. The codes
        // run clockwise, two per quarter turn, and wrap within 3 to 10: at 90, HitTopLeft (3)
        // becomes 1, then 9, which is HitBottomLeft.
        if (board && board->modeType() == ZK_IBOARD_ENUM::ModeType(10)) {
            const int r = board->rotateValue();
            code -= r == 90 ? 2 : r == 270 ? 6 : r == 180 ? 4 : 0;
            if (code < 3)
                code += 8;
        }
        // Pins the edge or corner opposite the dragged handle by cancelling whatever drift the
        // scaling left. For the right-middle handle, if the left edge went from 100 to 90, the
        // group moves back by +10.
        QPointF shift;
        switch (code) {
        case HitTopLeft:
            shift = before.bottomRight() - after.bottomRight();
            break;
        case HitTopMid:
            shift = QPointF(0, before.bottom() - after.bottom());
            break;
        case HitTopRight:
            shift = QPointF(before.left() - after.left(), before.bottom() - after.bottom());
            break;
        case HitRightMid:
            shift = QPointF(before.left() - after.left(), 0);
            break;
        case HitBottomRight:
            shift = before.topLeft() - after.topLeft();
            break;
        case HitBottomMid:
            shift = QPointF(0, before.top() - after.top());
            break;
        case HitBottomLeft:
            shift = QPointF(before.right() - after.right(), before.top() - after.top());
            break;
        case HitLeftMid:
            shift = QPointF(before.right() - after.right(), 0);
            break;
        default:
            break;
        }
        group->moveBy(shift.x(), shift.y());
        update();
    } else if (m_rotating && group) {
        const QPointF c((width() - 1) / 2, (height() - 1) / 2);
        // angleTo() measures counter-clockwise from 0 to 360, while item rotation grows clockwise,
        // hence the subtraction below. A clockwise turn of 5 degrees yields a = 355, and
        // subtracting 355 equals adding 5.
        const double a = QLineF(m_lastPoint, c).angleTo(QLineF(p, c));
        emitTransformBeforeChanged();
        // Rotation turns about the transform origin; without this the items would swing around the
        // group's own origin instead of their common centre.
        group->setTransformOriginPoint(group->boundingRect().center());
        group->setRotation(group->rotation() - a);
        emit transformChanging();
        update();
    } else if (m_translating) {
        // Measured from the press point, not the last point: the widget follows the pointer, so
        // the press point stays under it in local coordinates. Pressed at 10 and now at 15, the
        // widget moves by 5 and the pointer is at local 10 again.
        const QPoint d = q - m_pressPoint;
        move(pos() + d);
        emitTransformBeforeChanged();
        // Subtracting the mapped origin removes the scroll offset and leaves zoom and rotation. At
        // double zoom, 10 pixels become 5 scene units.
        const QPointF step = board ? board->mapToScene(d) - board->mapToScene(0, 0) : QPointF(d);
        if (group)
            group->setPos(group->pos() + step);
        emit transformChanging();
    }
    m_lastPoint = q;
}

// Scaling is moved from the group into the items, whereas rotation and translation stay on the
// group and only the frame is measured again.
void IElementFrame::inputMouseRelease(const QPointF &p, Qt::KeyboardModifiers)
{
    m_mousePressed = false;
    if (m_scaling) {
        m_scaling = false;
        updateFrameOnItemCollectionChanged();
        emitTransformAfterChanged();
    } else if (m_rotating) {
        m_rotating = false;
        // Text items must rejoin before the frame is measured in the next call.
        endForRotation();
        updateFrameOnMouseRelease();
        emitTransformAfterChanged();
    } else if (m_translating) {
        m_translating = false;
        updateFrameOnMouseRelease();
        emitTransformAfterChanged();
    }
    m_lastPoint = p.toPoint();
    update();
}

// Takes items that cannot rotate out of the group, so that turning it leaves them still. Returns
// false when there is no group or nothing can rotate, including an empty selection; callers then
// must not start a rotation.
bool IElementFrame::prepareForRotation()
{
    FrameInternalItemGroup *group = getItemGroup();
    if (!group)
        return false;
    bool any = false;
    for (QGraphicsItem *item : qAsConst(m_items)) {
        if (IItemUtils::canRotate(item))
            any = true;
        else if (item->parentItem() == group)
            group->removeFromGroup(item);
    }
    // Nothing will turn, so the items just removed go back and the group is whole again for a move
    // or resize.
    if (!any)
        for (QGraphicsItem *item : qAsConst(m_items))
            if (item->parentItem() != group)
                group->addToGroup(item);
    return any;
}

// Returns only text items to the group; after a mouse rotation, updateFrameOnMouseRelease adds the
// others.
void IElementFrame::endForRotation()
{
    FrameInternalItemGroup *group = getItemGroup();
    if (!group)
        return;
    for (QGraphicsItem *item : qAsConst(m_items))
        if (IItemUtils::isTextItem(item) && item->parentItem() != group)
            group->addToGroup(item);
}

void IElementFrame::updateFrameOnItemCollectionChanged()
{
    FrameInternalItemGroup *group = getItemGroup();
    if (!group)
        return;
    // Order matters here. Items leave first, keeping their place on screen, so resetting the group
    // does not undo their scaling. They then join an untransformed group, from which the next drag
    // starts.
    for (QGraphicsItem *item : qAsConst(m_items))
        if (item->parentItem() == group)
            group->removeFromGroup(item);
    group->setRotation(0);
    group->resetTransform();
    group->setPos(0, 0);
    for (QGraphicsItem *item : qAsConst(m_items))
        group->addToGroup(item);
    const QRectF box = boxFromGroup(group);
    setFramePosition(box.topLeft());
    setFrameSize(box.width(), box.height());
    updateFrame();
}

void IElementFrame::updateFrameOnMouseRelease()
{
    FrameInternalItemGroup *group = getItemGroup();
    if (!group)
        return;
    // The box is taken before the remaining items rejoin below.
    const QRectF box = boxFromGroup(group);
    setFramePosition(box.topLeft());
    setFrameSize(box.width(), box.height());
    updateFrame();
    for (QGraphicsItem *item : qAsConst(m_items))
        if (item->parentItem() != group)
            group->addToGroup(item);
}

// Sends the signal once per armed interaction, at its first real change, and records that a
// matching "after" signal is due.
void IElementFrame::emitTransformBeforeChanged()
{
    if (!m_beforePending)
        return;
    m_beforePending = false;
    m_beforeEmitted = true;
    emit transformBeforeChanged();
}

void IElementFrame::emitTransformAfterChanged()
{
    if (!m_beforeEmitted)
        return;
    // Cleared before emitting, so a slot that leads back here cannot send the signal twice.
    m_beforeEmitted = false;
    emit transformAfterChanged(QSet<QGraphicsItem *>(m_items.begin(), m_items.end()));
}

// Keeps the ids of the fingers now down: a released point leaves the list, and an unknown one
// joins it once.
void IElementFrame::trackTouch(QTouchEvent *e)
{
    for (const QTouchEvent::TouchPoint &tp : e->touchPoints()) {
        if (tp.state() == Qt::TouchPointReleased)
            m_touchPoints.removeAll(tp.id());
        else if (!m_touchPoints.contains(tp.id()))
            m_touchPoints.append(tp.id());
    }
    m_touchCount = m_touchPoints.size();
    if (e->type() == QEvent::TouchBegin && m_touchCount > 1)
        m_multiTouch = true;
    else if (e->type() == QEvent::TouchEnd)
        m_multiTouch = false;
}

bool IElementFrame::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        trackTouch(static_cast<QTouchEvent *>(e));
        const bool handled = QWidget::event(e);
        // Two fingers: keep the sequence, so that its end clears the multi-touch flag; one
        // finger stays ignored and reaches us as synthesised mouse events.
        if (m_multiTouch || e->type() != QEvent::TouchBegin)
            e->accept();
        return handled;
    }
    case QEvent::Gesture:
        if (m_locked) {
            e->ignore();
            return false;
        }
        gestureEvent(static_cast<QGestureEvent *>(e));
        return true;
    default:
        break;
    }
    return QWidget::event(e);
}

void IElementFrame::inputGestureEvent(QGestureEvent *e)
{
    if (m_locked)
        e->ignore();
    gestureEvent(e);
}

// Applies a pinch to the same group the mouse drags use. While m_gestureActive is set,
// inputMouseMove leaves the group alone, so the two cannot both move it.
bool IElementFrame::gestureEvent(QGestureEvent *e)
{
    auto *pinch = static_cast<QPinchGesture *>(e->gesture(Qt::PinchGesture));
    if (!pinch)
        return true;
    m_gestureActive = true;
    FrameInternalItemGroup *group = getItemGroup();
    if (pinch->state() == Qt::GestureFinished) {
        if (m_rotating) {
            endForRotation();
            m_rotating = false;
        }
        m_scaling = m_translating = false;
        m_gestureActive = false;
        // Arms the next pinch; the "after" signal below depends only on m_beforeEmitted.
        m_beforePending = true;
        emitTransformAfterChanged();
        updateFrame();
        return true;
    }
    if (!group)
        return true;
    const QPinchGesture::ChangeFlags flags = pinch->changeFlags();
    if (flags & QPinchGesture::RotationAngleChanged) {
        if (!prepareForRotation()) {
            m_gestureActive = false;
            return true;
        }
        const double step = pinch->lastRotationAngle() - pinch->rotationAngle();
        // A jump of 20 degrees or more between two events is dropped, along with any scale change
        // in the same event. Going from 10 to 14 gives step = -4 and turns the group by +4; going
        // from 10 to 35 is ignored.
        if (qAbs(step) >= 20)
            return true;
        m_rotating = true;
        emitTransformBeforeChanged();
        group->setTransformOriginPoint(group->boundingRect().center());
        group->setRotation(group->rotation() - step);
        emit transformChanging();
    }
    if (flags & QPinchGesture::ScaleFactorChanged) {
        m_scaling = true;
        const double f = pinch->lastScaleFactor();
        const QPointF c = group->sceneBoundingRect().center();
        emitTransformBeforeChanged();
        QTransform t = group->transform();
        t.translate(c.x(), c.y());
        t.scale(f, f);
        t.translate(-c.x(), -c.y());
        group->setTransform(t);
        // Brings the centre back to where it was before scaling: if it moved from (100, 50) to
        // (104, 52), the group shifts by (-4, -2).
        const QPointF moved = c - group->sceneBoundingRect().center();
        group->moveBy(moved.x(), moved.y());
        emit transformChanging();
    }
    if (pinch->state() == Qt::GestureUpdated) {
        const QRectF r = getRealBoundingRect(group);
        auto *view = qobject_cast<QGraphicsView *>(parentWidget());
        setFramePosition(view ? QPointF(view->mapFromScene(r.topLeft())) : r.topLeft());
        setFrameSize(r.width(), r.height());
        if (view)
            qCDebug(lcBoard) << "board transform:" << view->transform();
    }
    if (pinch->state() == Qt::GestureStarted) {
        m_gestureActive = true;
        m_beforePending = true;
    }
    return true;
}
