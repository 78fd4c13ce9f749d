/*
 * Reports presses to the board state as touches and swaps the board's cursor while the mode is on.
 * switchOn() and switchOff() work as a pair, since the cursor saved by one is restored by the
 * other.
 */
#include "board/model/itextmode.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/item/iabstractframe.h"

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

void ITextMode::deviceUp(IDeviceEventArgs *)
{
    if (m_pressed && state())
        state()->setTouchingBoard(false);
}

void ITextMode::switchOn()
{
    IMode::switchOn();
    if (!m_board)
        return;
    // Saved before the I-beam is set; a second switchOn() without a switchOff() would save the
    // I-beam itself.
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
        // The edit is ended while the frame is still shown, and only then is the frame hidden.
        frame->textItemEndEdit();
        frame->showFrame(false);
    }
}
