/*
 * Gives the page a light grey background; initData has nothing to reset.
 */
#include "customui/document/imagemergewidget.h"

ImageMergeWidget::ImageMergeWidget(IApplication *app, QWidget *parent) : IBaseFrame(parent)
{
    m_app = app;
    setBackgroundColor(QColor(245, 245, 245));
}

void ImageMergeWidget::initData() {}
