#pragma once

#include "customui/kit/icustomwidget.h"

class IApplication;

// GUI thread.
// Magnifier: a floating window enlarging the screen under the mouse.
class IMagnifierFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IMagnifierFrame(IApplication *app, QWidget *parent = nullptr);
    void setFrameVisible(const bool &visible) { setVisible(visible); }
};
