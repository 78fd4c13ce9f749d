/*
 * Gives the cropping page its background and lets initData() return it to its starting state.
 */
#include "customui/document/icapturewidget.h"

ICaptureWidget::ICaptureWidget(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    setBackgroundColor(QColor(245, 245, 245));
}

void ICaptureWidget::initData()
{
    // After this captureFlag() is 0 and captureRects() is empty.
    m_flag = 0;
    m_rects.clear();
}

void ICaptureWidget::setCurrentCapture(QStringList paths)
{
    Q_UNUSED(paths);
}

void ICaptureWidget::syncCaptureValue(int type, double value, bool first, bool all)
{
    Q_UNUSED(type);
    Q_UNUSED(value);
    Q_UNUSED(first);
    Q_UNUSED(all);
}
