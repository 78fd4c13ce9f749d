/*
 * Steps the reading aid through its stages and shows it in all but stage 0.
 */
#include "customui/visualizer/ireadassistframe.h"

IReadAssistFrame::IReadAssistFrame(IApplication *, QWidget *parent) : QWidget(parent) { }

void IReadAssistFrame::setFrameVisible(const bool &visible)
{
    // From stage 2, (2 + 1) % 3 is 0, so the next true call hides it.
    m_mode = visible ? (m_mode + 1) % 3 : 0;
    setVisible(m_mode != 0);
}
