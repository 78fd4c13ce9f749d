/*
 * Hides itself explicitly on creation, so showing the parent does not reveal it.
 */
#include "customui/utils/isettingframe.h"

ISettingFrame::ISettingFrame(IApplication *app, QWidget *parent) : ICustomWidget(parent)
{
    m_app = app;
    hide();
}
