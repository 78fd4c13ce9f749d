/*
 * Sets up a frameless graphics view. CreateUI is called during construction and so resolves to
 * this class's version, not a subclass's override.
 */
#include "customui/visualizer/icomparewidget.h"

ICompareWidget::ICompareWidget(IApplication *, QWidget *parent) : QGraphicsView(parent)
{
    setFrameStyle(QFrame::NoFrame);
    CreateUI();
}
