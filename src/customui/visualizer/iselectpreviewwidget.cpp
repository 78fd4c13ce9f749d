/*
 * Hands the parent to the base widget; the application pointer is not kept.
 */
#include "customui/visualizer/iselectpreviewwidget.h"

ISelectPreviewWidget::ISelectPreviewWidget(IApplication *, QWidget *parent) : QWidget(parent) { }
