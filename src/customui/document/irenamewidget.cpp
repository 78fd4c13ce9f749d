/*
 * A light grey page whose initData empties the rule, after which nameData returns no entries.
 */
#include "customui/document/irenamewidget.h"

IRenameWidget::IRenameWidget(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    setBackgroundColor(QColor(245, 245, 245));
}

void IRenameWidget::initData()
{
    m_rule.clear();
}
