#pragma once

#include "kit/ibaseframe.h"

class IKitApplication;
class IIToolButton;
class QButtonGroup;

// Merge page of the batch panel (page 8; no top-bar button shows it): side by side (0), one
// above the other (1), or both (2). Shown, it shows the canvas's merge tiles and clicks
// "Horizontal"; hidden, it hides them. GUI thread.
class ImageMergeWidget : public IBaseFrame
{
    Q_OBJECT
public:
    ImageMergeWidget(IKitApplication *app, QWidget *parent = nullptr);

    void initData();
    IIToolButton *newButton(QVariant id, QString text, QSize size, QString normal, QString hover,
                            QString checked);
    QButtonGroup *group() const { return m_group; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CreateUI();
    void setMergeVisible(bool visible);

    QButtonGroup *m_group = nullptr;
};
