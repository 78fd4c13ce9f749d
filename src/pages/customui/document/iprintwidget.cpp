/*
 * Sets up an empty page whose only feature is a dark background.
 */
#include "customui/document/iprintwidget.h"

IPrintWidget::IPrintWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    setBackgroundColor(QColor(69, 70, 75));
}

void IPrintWidget::CreateUI() { }
