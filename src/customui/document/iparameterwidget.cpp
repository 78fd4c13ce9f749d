/*
 * A light grey page whose initData zeroes all five values without emitting sgParameterChange.
 */
#include "customui/document/iparameterwidget.h"

IParameterWidget::IParameterWidget(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    setBackgroundColor(QColor(245, 245, 245));
}

void IParameterWidget::initData()
{
    m_values = {0, 0, 0, 0, 0};
}
