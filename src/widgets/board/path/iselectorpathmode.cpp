/*
 * Routes presses, moves and releases to one of two selection frames, according to the item under
 * the press. The press decides the target and sets the flags; move and release follow them and
 * don't look under the pointer again. Text elements and the text frame get view points, while the
 * element frame, used for pictures, gets points in its own widget's coordinates. A frame is hidden
 * while its element is dragged and shown again, with the selection announced, at release. As an
 * item can vanish between events, it is looked up on the slide before much of the later work.
 */
#include "board/path/iselectorpathmode.h"

#include "board/iboard.h"
#include "board/islide.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"
#include "board/item/itextelement.h"

#include <QEvent>
#include <QMouseEvent>

namespace {

bool isText(QGraphicsItem *item)
{
    return item && item->type() == ITextElement::Type;
}

bool isPicture(QGraphicsItem *item)
{
    return item && item->type() == IPictureElemnt::Type;
}

// The type is checked before the cast, since the event may be absent or of another class. Anything
// but a mouse press, move or release, a double click included, counts as no modifiers.
Qt::KeyboardModifiers modifiersOf(IDeviceEventArgs *args)
{
    QEvent *e = args->event();
    if (e
        && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
            || e->type() == QEvent::MouseMove))
        return static_cast<QMouseEvent *>(e)->modifiers();
    return Qt::NoModifier;
}

} // namespace

ISelectorPathMode::ISelectorPathMode(IBoard *board)
    : IMode(board)
{
}

ISelectorPathMode::~ISelectorPathMode() = default;

// Goes through global coordinates, so the two widgets need no common parent. With the viewport's
// origin at global (100, 50) and the frame widget's at (120, 80), view point (30, 40) is global
// (130, 90) and becomes (10, 10). Fractions are rounded to whole pixels first.
QPointF ISelectorPathMode::toFramePoint(const QPointF &viewPoint) const
{
    IElementFrame *frame = m_board->elementFrame();
    QWidget *widget = frame->frameWidget() ? frame->frameWidget() : frame;
    const QPoint global = m_board->viewport()->mapToGlobal(viewPoint.toPoint());
    return QPointF(widget->mapFromGlobal(global));
}

void ISelectorPathMode::hideFrames()
{
    IElementFrame *frame = m_board->elementFrame();
    frame->showFrame(false);
    frame->setItemGroupVisible(false);
    // A text frame may be absent; the element frame is taken to exist.
    if (ISceneElementFrame *text = m_board->sceneElementFrame()) {
        text->showFrame(false);
        text->setItemGroupVisible(false);
        text->textItemEndEdit();
    }
}

void ISelectorPathMode::deviceDown(IDeviceEventArgs *args)
{
    IMode::deviceDown(args);
    if (args->event())
        args->event()->setAccepted(false);
    const QPointF p = args->point().toPointF();
    m_pressedItem = m_board->at(p);
    m_pressedType = m_pressedItem ? m_pressedItem->type() : 0;
    m_elementDrag = false;
    IElementFrame *frame = m_board->elementFrame();
    ISceneElementFrame *text = m_board->sceneElementFrame();
    // A cross-cast, so that the frame can be compared with the item found under the pointer. It is
    // null when there is no text frame.
    QGraphicsItem *textItem = dynamic_cast<QGraphicsItem *>(text);
    // Text already grouped in either frame is not handled by this branch.
    if (isText(m_pressedItem) && !frame->isItemGroup(m_pressedItem) && text
        && !text->isItemGroup(m_pressedItem)) {
        const bool locked = IBoard::isLocked(IElement::fromItem(m_pressedItem));
        // Pressing a locked text leaves the frames as they are, although the text still becomes
        // the delegated item and gets the press.
        if (!locked) {
            frame->showFrame(false);
            frame->setItemGroupVisible(false);
        }
        // Must be asked before setDelegated, which replaces the item compared here. The selection
        // is fresh if the frame was hidden or held another item.
        if (!text->isFrameVisible() || text->delegated() != m_pressedItem)
            text->setFreshSelection(true);
        text->setDelegated(m_pressedItem);
        // Hidden for the drag, unless the text is being edited; the release shows it again.
        if (!text->isTextItemEditing() && !locked)
            text->showFrame(false);
        text->emitSelectionChanged(false);
        text->inputMousePress(p, Qt::NoModifier);
        m_itemPressed = true;
    } else if (textItem && m_pressedItem == textItem) {
        m_framePressed = true;
        text->inputMousePress(p, Qt::NoModifier);
    } else if (text && m_pressedItem && text->isItemGroup(m_pressedItem)) {
        // One of the text frame's own buttons: it takes the press through the scene.
    } else if (isPicture(m_pressedItem)) {
        // The picture in picture goes to the element frame, whose Lock and Delete act on it.
        if (text)
            text->showFrame(false);
        // The source is set before the press is sent, and the frame stays hidden until the release
        // selects the picture.
        frame->setEventSource({ m_pressedItem });
        frame->showFrame(false);
        frame->inputMousePress(toFramePoint(p), Qt::NoModifier);
        m_elementDrag = true;
    } else {
        hideFrames();
    }
}

void ISelectorPathMode::deviceMove(IDeviceEventArgs *args)
{
    IMode::deviceMove(args);
    const QPointF p = args->point().toPointF();
    ISceneElementFrame *text = m_board->sceneElementFrame();
    if (m_framePressed && text)
        text->inputMouseMove(p, Qt::NoModifier);
    // The item is looked up at each move, so a text that left the slide during the drag gets no
    // more moves.
    if (m_itemPressed && m_pressedType == ITextElement::Type && text && stillOnSlide(m_pressedItem))
        text->inputMouseMove(p, Qt::NoModifier);
    if (m_elementDrag)
        m_board->elementFrame()->inputMouseMove(toFramePoint(p), Qt::NoModifier);
}

void ISelectorPathMode::deviceUp(IDeviceEventArgs *args)
{
    IMode::deviceUp(args);
    const QPointF p = args->point().toPointF();
    ISceneElementFrame *text = m_board->sceneElementFrame();
    if (m_framePressed) {
        m_framePressed = false;
        if (text)
            text->inputMouseRelease(p, Qt::NoModifier);
    }
    if (m_pressedType == ITextElement::Type && text && stillOnSlide(m_pressedItem)) {
        text->inputMouseRelease(p, Qt::NoModifier);
        text->showFrame(true);
        text->emitSelectionChanged(true);
    }
    if (m_elementDrag && stillOnSlide(m_pressedItem)) {
        IElementFrame *frame = m_board->elementFrame();
        // Press and move are passed on without modifiers; the release alone carries the real ones,
        // so a key held then can affect the result.
        frame->inputMouseRelease(toFramePoint(p), modifiersOf(args));
        frame->setSelect({ m_pressedItem }, true);
        frame->showFrame(true);
        frame->emitSelectionChanged(true);
    }
    m_elementDrag = false;
    m_itemPressed = false;
}

// Compares addresses only and never dereferences item, which may already be destroyed. The cast
// runs on the slide's live elements and is needed because IElement and QGraphicsItem pointers to
// one object may differ. False for null or without a slide.
bool ISelectorPathMode::stillOnSlide(QGraphicsItem *item)
{
    ISlide *slide = currentSlide();
    if (!slide || !item)
        return false;
    for (IElement *e : slide->elements()) {
        if (dynamic_cast<QGraphicsItem *>(e) == item)
            return true;
    }
    return false;
}

void ISelectorPathMode::switchOn()
{
    IMode::switchOn();
    m_board->setCursor(QCursor(Qt::ArrowCursor));
}

void ISelectorPathMode::switchOff()
{
    // Ends text editing as well, before the text frame announces that the selection is gone.
    hideFrames();
    if (ISceneElementFrame *text = m_board->sceneElementFrame())
        text->emitSelectionChanged(false);
}
