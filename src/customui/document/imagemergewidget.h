#pragma once

#include "customui/kit/ibaseframe.h"

class IApplication;

// Merge page of the batch panel (page 8; no top-bar button shows it). GUI thread.
class ImageMergeWidget : public IBaseFrame
{
    Q_OBJECT
public:
    ImageMergeWidget(IApplication *app, QWidget *parent = nullptr);

    void initData();
};
