/*
 * Passes the parent to the base widget and keeps the application pointer.
 */
#include "customui/visualizer/imagnifierframe.h"

IMagnifierFrame::IMagnifierFrame(IApplication *app, QWidget *parent) : ICustomWidget(parent)
{
    m_app = app;
}
