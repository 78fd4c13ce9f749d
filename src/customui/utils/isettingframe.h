#pragma once

#include "customui/kit/icustomwidget.h"

class IApplication;

// Settings dialog; hidden until its caller shows it. GUI thread.
class ISettingFrame : public ICustomWidget
{
    Q_OBJECT
public:
    ISettingFrame(IApplication *app, QWidget *parent = nullptr);
};
