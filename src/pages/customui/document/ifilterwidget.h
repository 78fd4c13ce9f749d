#pragma once

#include "kit/ibaseframe.h"

class IKitApplication;
class IIToolButton;
class QButtonGroup;

// Colour mode page of the batch panel (page 1): five exclusive modes, ids equal to their
// IFilterMode (0 colour, 1 black-and-white, 2 grey, 3 stamp seal, 4 ID-card background).
// A click is re-emitted as sgButtonClick for the preview. GUI thread.
class IFilterWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IFilterWidget(IKitApplication *app, QWidget *parent = nullptr);

    // The checked mode.
    int filterFlag() const;
    // Checks "Color Mode" without a click.
    void initData();
    IIToolButton *newButton(QVariant id, QString text, QSize size);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateUI();

    QButtonGroup *m_group = nullptr;
};
