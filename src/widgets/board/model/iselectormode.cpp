/*
 * Turns a press, its moves and its release into input for one of two frames. A press looks up the
 * item under the pointer, lifts an ink segment to its group and sorts the result: frame type 0
 * goes to the element frame, type 1 to the scene's text frame. m_target, m_framePress,
 * m_elementPress and m_textFramePress carry that choice to deviceMove and deviceUp, so the three
 * must come in this order. The release then shows the matching frame and announces the selection.
 */
#include "board/model/iselectormode.h"

#include "board/iboard.h"
#include "board/iboardlog.h"
#include "board/iboardstate.h"
#include "board/item/iabstractframe.h"
#include "board/item/ielement.h"
#include "board/item/ielementframe.h"

#include <QMouseEvent>
#include <QRubberBand>

namespace {

bool isTextType(int t)
{
    return t == 65546 || t == 65547;
}

} // namespace

ISelectorMode::ISelectorMode(IBoard *board)
    : IMode(board)
{
}

void ISelectorMode::switchOn()
{
    IMode::switchOn();
    if (m_board)
        m_board->setCursor(QCursor(Qt::ArrowCursor));
}

void ISelectorMode::switchOff()
{
    if (m_board)
        m_board->hideFrame();
}

// Climbs from a 65537 item to the nearest 65538 ancestor, however deep it sits. Other types come
// back as they are, and so does a 65537 item with no such ancestor, so null comes back only for
// null.
QGraphicsItem *ISelectorMode::findInkElement(QGraphicsItem *item)
{
    if (!item || item->type() != 65537)
        return item;
    for (QGraphicsItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (up->type() == 65538)
            return up;
    }
    return item;
}

// Climbs while the parent is a 65538 item and stops early at a 65550 parent, which wins. A 65537
// item inside a 65538 item gives the 65538 item; if that in turn lies in a 65550 item, the 65550
// item is the answer.
QGraphicsItem *ISelectorMode::deletermineItemToPress(QGraphicsItem *item)
{
    while (item) {
        QGraphicsItem *parent = item->parentItem();
        if (parent && parent->type() == 65550)
            return parent;
        if (!parent || parent->type() != 65538)
            return item;
        item = parent;
    }
    return nullptr;
}

// Type 1 needs exactly one item of the text or 65548 kinds or type 8; an empty list or several
// items give 0.
void ISelectorMode::determinFrameType(const QList<QGraphicsItem *> &items)
{
    m_frameType = 0;
    if (items.size() == 1) {
        const int t = items.first()->type();
        if (isTextType(t) || t == 65548 || t == 8)
            m_frameType = 1;
    }
}

// Only the topmost ancestor counts: a 65550 item further down the chain does not replace the item
// passed in.
QGraphicsItem *ISelectorMode::findAncestorElement(QGraphicsItem *item)
{
    for (QGraphicsItem *up = item; up; up = up->parentItem()) {
        qCDebug(lcBoard) << "item type" << up->type() << "parent" << up->parentItem();
        if (!up->parentItem())
            return up->type() == 65550 ? up : item;
    }
    return item;
}

bool ISelectorMode::itemShouldMove(QGraphicsItem *item) const
{
    if (!IBoard::isValidElement(item) || (m_board && m_board->isBackground(item)))
        return false;
    const int t = item->type();
    return !isTextType(t) && t != 65548;
}

bool ISelectorMode::itemShouldAcceptMousePressEvent(QGraphicsItem *item) const
{
    if (!item || !IBoard::isValidElement(item))
        return true;
    return false;
}

bool ISelectorMode::handleItemMousePress(IDeviceEventArgs *args)
{
    if (!m_board)
        return false;
    m_scenePressPoint = m_board->convertToScenePointFromSlidePoint(args->point());
    m_target = deletermineItemToPress(m_target);
    const bool valid = IBoard::isValidElement(m_target);
    if (valid)
        m_target->setSelected(true);
    return valid;
}

void ISelectorMode::updateRubberBand(const QPointF &point)
{
    if (!m_rubberBand)
        return;
    const int left = int(qMin(m_pressPoint.x(), point.x()));
    const int top = int(qMin(m_pressPoint.y(), point.y()));
    m_rubberBand->setGeometry(left, top, int(qAbs(point.x() - m_pressPoint.x())),
                              int(qAbs(point.y() - m_pressPoint.y())));
}

void ISelectorMode::showRubberBand(bool show)
{
    if (m_rubberBand)
        m_rubberBand->setVisible(show);
}

// Goes through global coordinates because the element frame has its own origin; the point is
// rounded to whole pixels on the way. The callers have checked m_board.
QPointF ISelectorMode::framePoint(const QPointF &viewPoint) const
{
    IElementFrame *frame = m_board->elementFrame();
    return frame->mapFromGlobal(m_board->viewport()->mapToGlobal(viewPoint.toPoint()));
}

Qt::KeyboardModifiers ISelectorMode::modifiersOf(IDeviceEventArgs *args) const
{
    // A touch or missing event fails this cast and counts as no modifier held.
    if (auto *mouse = dynamic_cast<QMouseEvent *>(args->event()))
        return mouse->modifiers();
    return Qt::NoModifier;
}

void ISelectorMode::deviceDown(IDeviceEventArgs *args)
{
    if (!m_board)
        return;
    IMode::deviceDown(args);
    if (args->event())
        args->event()->ignore();
    if (state())
        state()->setTouchingBoard(true);
    m_framePress = false;
    auto *mouse = dynamic_cast<QMouseEvent *>(args->event());
    m_additive = mouse && (mouse->modifiers() & Qt::ControlModifier);
    m_pressPoint = m_board->convertToViewPointFromSlidePoint(args->point());
    m_target = findInkElement(m_board->at(m_pressPoint));

    IElementFrame *frame = m_board->elementFrame();
    ISceneElementFrame *text = m_board->sceneElementFrame();
    auto *textItem = dynamic_cast<QGraphicsItem *>(text);
    const bool inFrames
        = m_target && (frame->isItemGroup(m_target) || (text && text->isItemGroup(m_target)));
    // A fresh press on an item that neither frame holds. With Ctrl, or on a 65548 item, this
    // branch is skipped.
    if (!m_additive && m_target && m_target->type() != 65548 && !inFrames) {
        m_scenePressPoint = m_board->convertToScenePointFromSlidePoint(args->point());
        determinFrameType({ m_target });
        IElement *element = IElement::fromItem(m_target);
        const bool locked = element && element->isLocked();
        if (m_frameType == 0) {
            if (text)
                text->showFrame(false);
            frame->setEventSource({ m_target });
            frame->showFrame(false);
            frame->inputMousePress(framePoint(m_pressPoint), Qt::NoModifier);
        } else if (text) {
            if (!locked) {
                frame->showFrame(false);
                frame->setItemGroupVisible(false);
            }
            // The selection counts as fresh unless the visible text frame already holds this very
            // item. The test has to come before setDelegated, which changes what it compares with.
            if (!(text->isFrameVisible() && text->delegated() == m_target))
                text->setFreshSelection(true);
            text->setDelegated(m_target);
            if (!text->isTextItemEditing() && !locked)
                text->showFrame(false);
            text->emitSelectionChanged(false);
            text->inputMousePress(m_pressPoint, Qt::NoModifier);
        }
        m_framePress = true;
        m_elementPress = true;
        return;
    }
    if (m_target && textItem && m_target == textItem) {
        // The frame itself was hit, so moves and release reach it through this flag and not
        // through m_elementPress.
        m_textFramePress = true;
        text->inputMousePress(m_pressPoint, Qt::NoModifier);
        return;
    }
    // A press on an item the text frame already holds leaves the frame up and a running edit
    // untouched.
    if (m_target && text && text->isItemGroup(m_target))
        return;
    // Whatever gets this far without Ctrl, such as a press on empty board, hides both frames and
    // ends text editing.
    if (!m_additive) {
        frame->showFrame(false);
        frame->setItemGroupVisible(false);
        if (text) {
            text->showFrame(false);
            text->setItemGroupVisible(false);
            text->textItemEndEdit();
        }
    }
}

void ISelectorMode::deviceMove(IDeviceEventArgs *args)
{
    if (!m_board)
        return;
    IMode::deviceMove(args);
    const QPointF p = m_board->convertToViewPointFromSlidePoint(args->point());
    ISceneElementFrame *text = m_board->sceneElementFrame();
    if (m_textFramePress && text)
        text->inputMouseMove(p, Qt::NoModifier);
    if (!m_elementPress)
        return;
    // From the first move on the target is the climbed item, so the release acts on that too; a
    // press with no move keeps the item found at the press.
    m_target = deletermineItemToPress(m_target);
    if (!m_target)
        return;
    if (itemShouldMove(m_target)) {
        if (m_framePress)
            m_board->elementFrame()->inputMouseMove(framePoint(p), modifiersOf(args));
    } else if ((m_target->type() == 65547 || m_target->type() == 8) && text) {
        text->inputMouseMove(p, modifiersOf(args));
    }
}

void ISelectorMode::deviceUp(IDeviceEventArgs *args)
{
    if (!m_board)
        return;
    IMode::deviceUp(args);
    if (state())
        state()->setTouchingBoard(false);
    const QPointF p = m_board->convertToViewPointFromSlidePoint(args->point());
    ISceneElementFrame *text = m_board->sceneElementFrame();
    if (m_textFramePress) {
        m_textFramePress = false;
        if (text)
            text->inputMouseRelease(p, Qt::NoModifier);
    }
    if (m_framePress && m_target && !m_board->isBackground(m_target)) {
        IElementFrame *frame = m_board->elementFrame();
        const int t = m_target->type();
        if (itemShouldMove(m_target))
            frame->inputMouseRelease(framePoint(p), modifiersOf(args));
        else if ((t == 65547 || t == 8 || t == 65548) && text)
            text->inputMouseRelease(p, modifiersOf(args));
        // Worked out again, as a move may have swapped m_target for an ancestor of another type.
        determinFrameType({ m_target });
        if (m_frameType == 1) {
            if (text) {
                text->showFrame(true);
                text->emitSelectionChanged(true);
            }
        } else {
            frame->setSelect({ m_target }, true);
            frame->showFrame(true);
            frame->emitSelectionChanged(true);
        }
    }
    m_additive = false;
    m_elementPress = false;
    m_selected.clear();
}
