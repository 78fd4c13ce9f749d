#pragma once

#include "kit/ibaseframe.h"
#include "service/iconfigureservice.h"

class IKitApplication;
class QButtonGroup;

// Column of the Scanner page with the colour modes (ids 0-3) and the scan modes (ids 4-8;
// 4, 7 and 8 hidden but working). Re-emits its buttons' clicks as sgButtonClick; the page
// applies them. GUI thread.
class IScannerLeftBar : public IBaseFrame
{
    Q_OBJECT
public:
    IScannerLeftBar(IKitApplication *app, QWidget *parent = nullptr);

private:
    void CreateUI();
};

// Pop-up over the Scan Mode button with the three scan types (ids 9-11); a choice sets
// appSettings().scannerType. GUI thread.
class IScannerPopupbar : public IBaseFrame
{
    Q_OBJECT
public:
    IScannerPopupbar(IKitApplication *app, QWidget *parent = nullptr);

    // Showing places it centred over the page's Scan Mode button, its lower edge on the
    // button's upper edge.
    void setFrameVisible(const bool &visible) override;

private:
    void CreateUI();
    QButtonGroup *m_group = nullptr;
};
