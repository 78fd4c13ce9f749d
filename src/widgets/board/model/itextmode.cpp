/*
 * Makes a new text element where the pointer is released and starts editing it at once. The
 * element is set up before it joins the slide, then the scene's text frame selects it and opens
 * the edit. Switching the mode off closes that edit and gives the board back the cursor saved at
 * switch-on.
 */
#include "board/model/itextmode.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/iabstractframe.h"
#include "board/item/itextelement.h"

void ITextMode::deviceDown(IDeviceEventArgs *args)
{
    if (IBoardState *s = state())
        s->setTouchingBoard(true);
    IMode::deviceDown(args);
    m_pressed = true;
}

void ITextMode::deviceMove(IDeviceEventArgs *)
{
    if (m_pressed && state())
        state()->setTouchingBoard(true);
}

void ITextMode::deviceUp(IDeviceEventArgs *args)
{
    if (!m_pressed || !m_board)
        return;
    IBoardState *s = state();
    if (s)
        s->setTouchingBoard(false);
    ISlide *slide = currentSlide();
    if (!slide)
        return;
    auto *text = new ITextElement(QString());
    text->setFontFamily(QStringLiteral("Arial"));
    text->setFontSize(24);
    text->setTextWidth(500);
    text->setPos(m_board->mapToScene(args->point().toPoint()));
    text->setBackgroundColor(QColor(0, 0, 0, 0));
    if (s) {
        QColor ink = s->inkColor();
        ink.setAlpha(s->inkOpacity());
        text->setDefaultTextColor(ink);
    }
    // Turned against the board's rotation: from 0, a rotateValue of 90 gives -90.
    text->setRotation(text->rotation() - m_board->rotateValue());
    slide->add(text, false);
    ISceneElementFrame *frame = m_board->sceneElementFrame();
    if (frame) {
        frame->setSelect({ text }, true);
        // Focus loss is barred only while the edit opens.
        text->setCanFocusOut(false);
        frame->textItemBeginEdit();
        text->setCanFocusOut(true);
    }
    if (s)
        s->setTextElement(text);
    // A scene item gets key input only while its view has focus, so both calls are needed.
    text->setFocus(Qt::OtherFocusReason);
    m_board->setFocus(Qt::OtherFocusReason);
}

void ITextMode::switchOn()
{
    IMode::switchOn();
    if (!m_board)
        return;
    m_savedCursor = m_board->cursor();
    m_board->setCursor(QCursor(Qt::IBeamCursor));
}

void ITextMode::switchOff()
{
    IMode::switchOff();
    if (!m_board)
        return;
    m_board->setCursor(m_savedCursor);
    if (ISceneElementFrame *frame = m_board->sceneElementFrame()) {
        frame->textItemEndEdit();
        frame->showFrame(false);
    }
}
