/*
 * Sends device events to the overlay item and, depending on what was hit, to the picture's element
 * frame or the text frame. deviceDown makes that choice and records it in m_elementDrag or
 * m_textFramePress; deviceMove and deviceUp follow the flags, and deviceUp clears them. The
 * overlay is built on the first switchOn and then kept, as switchOff just hides it.
 */
#include "board/model/idoccameramodes.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/idoccameraitem.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"

#include <QMouseEvent>

QPointF IDoccameraModes::toFrameWidget(IDeviceEventArgs *args, QWidget *frameWidget) const
{
    // Rounded first because mapToGlobal takes whole pixels: (10.6, 20.2) becomes (11, 20). Without
    // a frame widget this view point is the result.
    const QPoint view = args->point().toPointF().toPoint();
    if (!frameWidget)
        return QPointF(view);
    return QPointF(frameWidget->mapFromGlobal(m_board->viewport()->mapToGlobal(view)));
}

ISceneElementFrame *IDoccameraModes::textFrame()
{
    return currentSlide() ? currentSlide()->sceneElementFrame() : nullptr;
}

void IDoccameraModes::deviceDown(IDeviceEventArgs *args)
{
    IMode::deviceDown(args);
    if (m_item)
        m_item->deviceDown(args);
    if (!m_board)
        return;
    if (IBoardState *s = state())
        s->setTouchingBoard(true);
    m_pressed = m_board->at(args->point().toPointF());
    IElementFrame *frame = m_board->elementFrame();
    ISceneElementFrame *text = textFrame();
    // The picture wins over the text frame, and without an element frame the press falls through
    // to the branches below.
    if (m_pressed && m_pressed->type() == IPictureElemnt::Type && frame) {
        if (text)
            text->showFrame(false);
        // The picture becomes the frame's source before the press is passed on; the frame then
        // stays hidden until deviceUp.
        frame->setEventSource({ m_pressed });
        frame->showFrame(false);
        frame->inputMousePress(toFrameWidget(args, frame->frameWidget()), Qt::NoModifier);
        m_elementDrag = true;
    } else if (m_pressed && text && text->isItemGroup(m_pressed)) {
        m_textFramePress = true;
        text->inputMousePress(args->point().toPointF(), Qt::NoModifier);
    } else {
        if (frame) {
            frame->showFrame(false);
            frame->setItemGroupVisible(false);
        }
        if (text) {
            text->showFrame(false);
            text->setItemGroupVisible(false);
            text->textItemEndEdit();
        }
    }
}

void IDoccameraModes::deviceMove(IDeviceEventArgs *args)
{
    IMode::deviceMove(args);
    if (m_item)
        m_item->deviceMove(args);
    if (!m_board)
        return;
    if (m_elementDrag) {
        // The element frame is hidden during the drag, so its own mouse events don't arrive.
        if (IElementFrame *frame = m_board->elementFrame()) {
            // An event that is no QMouseEvent offers no modifiers, so the drag goes on as if no
            // key were held.
            const auto *mouse = dynamic_cast<QMouseEvent *>(args->event());
            frame->inputMouseMove(toFrameWidget(args, frame->frameWidget()),
                                  mouse ? mouse->modifiers() : Qt::NoModifier);
        }
    }
    if (m_textFramePress)
        if (ISceneElementFrame *text = textFrame())
            text->inputMouseMove(args->point().toPointF(), Qt::NoModifier);
}

void IDoccameraModes::deviceUp(IDeviceEventArgs *args)
{
    IMode::deviceUp(args);
    if (m_item)
        m_item->deviceUp(args);
    if (!m_board)
        return;
    if (IBoardState *s = state())
        s->setTouchingBoard(false);
    if (m_textFramePress) {
        m_textFramePress = false;
        if (ISceneElementFrame *text = textFrame())
            text->inputMouseRelease(args->point().toPointF(), Qt::NoModifier);
    }
    IElementFrame *frame = m_board->elementFrame();
    if (m_elementDrag && m_pressed && m_pressed->type() == IPictureElemnt::Type && frame) {
        const auto *mouse = dynamic_cast<QMouseEvent *>(args->event());
        frame->inputMouseRelease(toFrameWidget(args, frame->frameWidget()),
                                 mouse ? mouse->modifiers() : Qt::NoModifier);
        // Only after the release has been passed on is the picture selected and its frame, hidden
        // since the press, shown.
        frame->setSelect({ m_pressed }, true);
        frame->showFrame(true);
        frame->emitSelectionChanged(true);
    }
    // Reset even if the frame has gone since the press, so later moves are not taken for a drag.
    m_elementDrag = false;
    m_textFramePress = false;
}

void IDoccameraModes::switchOn()
{
    IMode::switchOn();
    if (!m_board)
        return;
    if (!m_item) {
        // The size is taken once, rounded to whole pixels; later calls reuse the item as it is.
        const QRectF r = m_board->videoEleBoundingRect();
        m_item = new IDoccameraItem(m_board, QSize(qRound(r.width()), qRound(r.height())));
        // Far below ordinary z values, so other items draw on top.
        m_item->setZValue(-9999999);
        m_board->setDoccameraItem(m_item);
    }
    m_item->setDoccameraArea(QRect());
    m_item->update();
    m_item->show();
}

void IDoccameraModes::switchOff()
{
    IMode::switchOff();
    if (m_item)
        m_item->hide();
}
