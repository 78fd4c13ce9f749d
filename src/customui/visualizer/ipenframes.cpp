/*
 * Gives the pen pop-ups their shared translucent dark background through the constructor they
 * inherit.
 */
#include "customui/visualizer/ipenframes.h"

IPenFrame::IPenFrame(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    setBackgroundColor2(QColor(0, 5, 22, 180));
}
