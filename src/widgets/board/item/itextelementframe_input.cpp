// Text frame: handle drags, input from the selection mode and pinches.
#include "board/item/itextelementframe.h"

#include "board/iboard.h"
#include "board/item/itextelement.h"

#include <QAbstractTextDocumentLayout>
#include <QGestureEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>

// Works out the handle from sender(), so it has to run as a slot of a button's signal; a plain
// call would match no handle and only record the point.
void ITextElementFrame::inputMousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QObject *s = sender();
    if (s == m_buttons[Move]) {
        if (m_translationEnabled) {
            // An explicit grab does not end when the mouse button goes up, so the release handler
            // must call ungrabMouse(). Without that the handle would keep receiving the scene's
            // mouse events. m_moving records that the grab was taken.
            m_buttons[Move]->grabMouse();
            m_moving = true;
        }
        m_transformPending = true;
    } else if (s == m_buttons[TopRight] || s == m_buttons[BottomLeft]
               || s == m_buttons[BottomRight]) {
        if (m_scaleEnabled)
            m_scaling = true;
        m_transformPending = true;
    } else if (s == m_buttons[LeftWidth] || s == m_buttons[RightWidth]) {
        const bool enabled = s == m_buttons[LeftWidth] ? m_leftWidthEnabled : m_rightWidthEnabled;
        if (!enabled)
            return;
        m_scaling = m_widthResizing = true;
        m_documentSuspended = true;
        m_transformPending = true;
    }
    m_pressPoint = m_lastHandlePoint = event->scenePos();
}

void ITextElementFrame::inputMouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Each call applies only the distance since the previous event, not since the press.
    QObject *s = sender();
    const QPointF here = event->scenePos();
    QPointF d = here - m_lastHandlePoint;
    const int m = minimumM();
    const double iw = m_innerW, ih = m_innerH;
    bool corner = false;
    if (s == m_buttons[Move]) {
        // The delta is in scene units but moveBy() takes the parent's units, so the slide's
        // magnification is divided out: with a factor of 2, a scene delta of 20 moves the element
        // by 10.
        const QPointF f = slideFactors();
        d = QPointF(d.x() / f.x(), d.y() / f.y());
        emitTransformBeforeChanged();
        if (m_delegated)
            m_delegated->moveBy(d.x(), d.y());
    } else if (s == m_buttons[LeftWidth] || s == m_buttons[RightWidth]) {
        emitTransformBeforeChanged();
        const bool left = s == m_buttons[LeftWidth];
        // The left handle widens when dragged left, hence the minus. With an inner width of 200
        // and a delta of -30, nw becomes 230.
        const double nw = qMax<double>(m, left ? float(iw - d.x()) : float(iw + d.x()));
        if (isTextLike(m_delegated)) {
            setFrameSize(nw, ih);
            // The cast goes sideways to another base and gives null for a null element or one that
            // can't be resized, so no separate null test is needed.
            if (auto *r = dynamic_cast<IResizableItem *>(m_delegated))
                r->resize(QSizeF(nw, ih));
            // Shifts by the real change in width, not by the pointer's delta, so the right edge
            // holds even when nw was clamped to the minimum. From 200 to 230 this is a shift of
            // -30.
            if (left && m_delegated)
                m_delegated->moveBy(iw - nw, 0);
        }
    } else if (s == m_buttons[BottomRight] || s == m_buttons[BottomLeft]
               || s == m_buttons[TopRight]) {
        corner = true;
        double nw, nh;
        if (s == m_buttons[BottomRight]) {
            nw = float(iw + d.x());
            nh = float(ih + d.y());
        } else if (s == m_buttons[BottomLeft]) {
            nw = float(iw - d.x());
            nh = float(ih + d.y());
        } else {
            nw = float(iw + d.x());
            nh = float(ih - d.y());
        }
        nw = qMax<double>(m, nw);
        nh = qMax<double>(m, nh);
        // The mean of both side ratios gives one factor, so the element keeps its proportions.
        // From 200 by 100 to 220 by 130 it is (1.1 + 1.3) / 2 = 1.2. The inner size must not be
        // zero here.
        const double f = (nw / iw + nh / ih) / 2;
        setFrameSize(nw, nh);
        if (m_delegated) {
            // The corner opposite the dragged handle is noted before scaling. If it was at (100,
            // 100) and lies at (90, 95) afterwards, the moveBy() at the end of this block gets
            // (10, 5).
            const QRectF before = m_delegated->sceneBoundingRect();
            const QPointF pinned = s == m_buttons[BottomRight] ? before.topLeft()
                : s == m_buttons[BottomLeft]                   ? before.topRight()
                                                               : before.bottomLeft();
            const QPointF c = sceneBoundingRect().center();
            emitTransformBeforeChanged();
            QTransform t = m_delegated->transform();
            // QTransform puts each new step in front of the earlier ones, so this scales about c.
            // The choice of c affects only the translation part, and the corner comparison below
            // deals with position.
            t.translate(c.x(), c.y());
            t.scale(f, f);
            t.translate(-c.x(), -c.y());
            m_delegated->setTransform(t);
            emit sgTransformChanging();
            const QRectF after = m_delegated->sceneBoundingRect();
            const QPointF now = s == m_buttons[BottomRight] ? after.topLeft()
                : s == m_buttons[BottomLeft]                ? after.topRight()
                                                            : after.bottomLeft();
            m_delegated->moveBy(pinned.x() - now.x(), pinned.y() - now.y());
        }
    }
    // The corner branch has already emitted this signal right after scaling, so a second emission
    // for the same event is avoided.
    if (!corner)
        emit sgTransformChanging();
    m_lastHandlePoint = here;
}

void ITextElementFrame::inputMouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    QObject *s = sender();
    if (s == m_buttons[Move]) {
        // False when the press did not start a move, in which case there is no grab to give back
        // and nothing to report.
        if (m_moving) {
            m_moving = false;
            m_buttons[Move]->ungrabMouse();
            updateFrame();
            emitTransformAfterChanged();
            setFocusForTextItem();
        }
    } else if (s == m_buttons[BottomRight]) {
        // Only m_scaling needs clearing, since a corner press sets neither of the width flags.
        m_scaling = false;
        emitTransformAfterChanged();
        updateFrame();
        setHandleButtonOpaque(true);
        setFocusForTextItem();
    } else if (s == m_buttons[LeftWidth]) {
        m_scaling = m_widthResizing = m_documentSuspended = false;
        updateFrame();
        emitTransformAfterChanged();
        setHandleButtonOpaque(true);
        setFocusForTextItem();
    } else if (s == m_buttons[RightWidth] || s == m_buttons[TopRight]
               || s == m_buttons[BottomLeft]) {
        m_scaling = m_widthResizing = m_documentSuspended = false;
        emitTransformAfterChanged();
        updateFrame();
        setHandleButtonOpaque(true);
        setFocusForTextItem();
    } else if (s == m_buttons[Lock]) {
        // The padlock acts on release, and only while the frame is locked; this button never locks
        // it.
        if (m_locked)
            unlock(true);
    }
    update();
}

// ---- input from the selection mode (board view coordinates) --------------------------------

void ITextElementFrame::inputMousePress(const QPointF &p, Qt::KeyboardModifiers)
{
    if (m_locked)
        return;
    m_moving = false;
    auto *text = dynamic_cast<QGraphicsTextItem *>(m_delegated);
    // Text that is being edited has interaction flags set and must not move, because dragging
    // inside it selects characters.
    const bool idleText
        = isTextLike(m_delegated) && text && text->textInteractionFlags() == Qt::NoTextInteraction;
    if (idleText || (m_delegated && m_delegated->type() == 65548)) {
        m_moving = true;
        m_transformPending = true;
    }
    m_pressPoint = m_lastFramePoint = p;
}

void ITextElementFrame::inputMouseMove(const QPointF &p, Qt::KeyboardModifiers)
{
    if (m_moving) {
        QPointF d = p - m_lastFramePoint;
        if (slide()) {
            const QPointF f = slideFactors();
            d = QPointF(d.x() / f.x(), d.y() / f.y());
        }
        // Turns the view delta back into the slide's axes. On a board rotated by 90, a drag of
        // (10, 0) becomes (0, -10); by 270 it becomes (0, 10). Without a board the delta stays as
        // it is.
        switch (board() ? board()->rotateValue() : 0) {
        case 90:
            d = QPointF(d.y(), -d.x());
            break;
        case 180:
            d = -d;
            break;
        case 270:
            d = QPointF(-d.y(), d.x());
            break;
        default:
            break;
        }
        // The frame follows the element by the same delta, which keeps it in place around the
        // element until the release calls updateFrame().
        moveBy(d.x(), d.y());
        emitTransformBeforeChanged();
        if (m_delegated)
            m_delegated->moveBy(d.x(), d.y());
        emit sgTransformChanging();
    }
    m_lastFramePoint = p;
}

void ITextElementFrame::inputMouseRelease(const QPointF &p, Qt::KeyboardModifiers)
{
    m_moving = m_widthResizing = false;
    updateFrame();
    emitTransformAfterChanged();
    auto *text = dynamic_cast<QGraphicsTextItem *>(m_delegated);
    const bool textLike = isTextLike(m_delegated) && text;
    const bool idle = textLike && text->textInteractionFlags() == Qt::NoTextInteraction;
    if (m_freshSelection) {
        m_freshSelection = false;
        if (idle) {
            const QPixmap move(QStringLiteral(":/cursors/cursors/move.png"));
            // The hot spot is the middle of the pixmap, so the cursor points with its centre.
            m_delegated->setCursor(QCursor(move, move.width() / 2, move.height() / 2));
        } else if (isTextLike(m_delegated)) {
            m_delegated->setCursor(Qt::IBeamCursor);
        } else if (m_delegated && m_delegated->type() == 65548) {
            m_delegated->setCursor(Qt::ArrowCursor);
        }
        return;
    }
    // Adds the horizontal and vertical distance between press and release only: (1, 1) gives 2 and
    // counts as a click, (2, 1) gives 3 and does not. A drag that returns to its start also counts
    // as a click.
    const double travel = qAbs(m_pressPoint.x() - p.x()) + qAbs(m_pressPoint.y() - p.y());
    if (!idle || travel >= 3)
        return;
    // Must come before setFocus(): a QGraphicsTextItem without text interaction is not focusable
    // and would not take the keyboard.
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    // The caret position is found by going from view to scene, to item, to document. Without a
    // board, p is used as a scene point directly.
    QPointF scenePoint = p;
    if (IBoard *b = board())
        scenePoint = b->mapToScene(p.toPoint());
    const QPointF local = text->mapFromScene(scenePoint);
    const int position = text->document()->documentLayout()->hitTest(local, Qt::FuzzyHit);
    if (position >= 0) {
        // textCursor() returns a copy, so the new position takes effect only through
        // setTextCursor().
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(position);
        text->setTextCursor(cursor);
    }
    text->setFocus(Qt::OtherFocusReason);
    text->setCursor(Qt::IBeamCursor);
    emit sgEnterTextEditor();
    onCursorPositionChanged();
}

// ---- pinch (nothing in the program forwards pinches to the text frame) ---------------------

void ITextElementFrame::inputGestureEvent(QGestureEvent *e)
{
    // gesture() returns null when the event carries no pinch, which the next test catches.
    auto *pinch = static_cast<QPinchGesture *>(e->gesture(Qt::PinchGesture));
    if (!pinch || m_locked || !m_delegated)
        return;
    m_documentSuspended = true;
    if (pinch->state() == Qt::GestureStarted)
        m_transformPending = true;
    if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
        // m_scaling doubles as a marker for the first scale step, so the report before the change
        // is made once per pinch.
        if (!m_scaling) {
            m_scaling = true;
            emitTransformBeforeChanged();
        }
        const QRectF r = m_delegated->sceneBoundingRect();
        const double f = pinch->lastScaleFactor();
        // A step that would make either side too small is dropped whole, where the handles clamp
        // instead. A 100 by 60 element with factor 0.5 would become 50 by 30, so the step passes
        // only if minimumM() is at most 30.
        if (r.width() * f >= minimumM() && r.height() * f >= minimumM()) {
            const QPointF c = r.center();
            QTransform t = m_delegated->transform();
            t.translate(c.x(), c.y());
            t.scale(f, f);
            t.translate(-c.x(), -c.y());
            m_delegated->setTransform(t);
            // The scaling can shift the element, so the centre is measured again and the
            // difference passed to moveBy().
            const QPointF moved = m_delegated->sceneBoundingRect().center();
            m_delegated->moveBy(c.x() - moved.x(), c.y() - moved.y());
            emit sgTransformChanging();
        }
    }
    if (pinch->state() == Qt::GestureUpdated || pinch->state() == Qt::GestureFinished)
        updateFrame();
    if (pinch->state() == Qt::GestureFinished) {
        setHandleButtonOpaque(true);
        // The flags are cleared before the frame is shown and the end is reported, so code run by
        // those calls no longer sees a gesture in progress.
        m_moving = m_scaling = m_widthResizing = m_documentSuspended = false;
        showFrame(true);
        emitTransformAfterChanged();
    }
}
