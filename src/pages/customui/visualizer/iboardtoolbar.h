#pragma once

#include "kit/ibaseframe.h"

class QButtonGroup;

// Annotation tool bar of the Visualizer page, replacing the left bar while annotating: Back,
// the six board modes (one checked), Clear and the pen pop-up buttons; clicks reach the page
// as sgButtonClick(checked, id). GUI thread.
class IBoardToolBar : public IBaseFrame
{
    Q_OBJECT
public:
    IBoardToolBar(IKitApplication *app, QWidget *parent = nullptr);
    void CreateUI();

private:
    QButtonGroup *m_modes = nullptr;
};
