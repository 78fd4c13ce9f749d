#pragma once

#include "kit/ibaseframe.h"

class IKitApplication;

// Print page of the batch panel (page 7): empty and never shown; "Print" prints at once.
// GUI thread.
class IPrintWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IPrintWidget(IKitApplication *app, QWidget *parent = nullptr);
    void CreateUI();
};
