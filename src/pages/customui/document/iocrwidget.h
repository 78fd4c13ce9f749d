#pragma once

#include "kit/ibaseframe.h"

class IKitApplication;

// "Document Output" page of the batch panel (page 0): one button per output kind, ids 0-3 the
// text recognition outputs (hidden), 4 PDF, 5 TIF, 6 OFD. Clicks go out as sgButtonClick.
// Disabled until the Document list has a current entry. GUI thread.
class IOcrWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IOcrWidget(IKitApplication *app, QWidget *parent = nullptr);
    void CreateUI();
};
