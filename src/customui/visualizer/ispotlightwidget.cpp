/*
 * Closing hides the spotlight first, so directly connected listeners of closed find it already
 * hidden.
 */
#include "customui/visualizer/ispotlightwidget.h"

ISpotlightWidget::ISpotlightWidget(QWidget *parent) : QWidget(parent) { }

void ISpotlightWidget::InitData() { }

void ISpotlightWidget::adjustSizex() { }

void ISpotlightWidget::onClose()
{
    hide();
    emit closed();
}
