/*
 * A light grey page whose initData sets both the rotation flag and the fine angle to 0.
 */
#include "customui/document/irotatewidget.h"

IRotateWidget::IRotateWidget(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    setBackgroundColor(QColor(245, 245, 245));
}

void IRotateWidget::initData()
{
    m_flag = 0;
    m_angle = 0;
}
