/*
 * A light grey page whose initData empties the format list without emitting sgFormatDataChange.
 */
#include "customui/document/iunifiedformatwidget.h"

IUnifiedFormatWidget::IUnifiedFormatWidget(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    setBackgroundColor(QColor(245, 245, 245));
}

void IUnifiedFormatWidget::initData()
{
    m_format.clear();
}
