#pragma once

#include "kit/ibaseframe.h"

class IKitApplication;
class IIToolButton;
class QButtonGroup;
class QSpinBox;

// Rotation page of the batch panel (page 3): one of six turns or flips plus a fine angle.
// A click, and every change of the angle, is announced as sgButtonClick(true, checked id).
// GUI thread.
class IRotateWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IRotateWidget(IKitApplication *app, QWidget *parent = nullptr);

    // 0 fine angle only, 1 +90, 2 +270, 3 +180, 4 flipped vertically, 5 horizontally.
    int rotateFlag() const;
    // Fine angle in degrees, clockwise, -30..30.
    int rotateAngle() const;
    void initData();
    IIToolButton *newButton(QVariant id, QString text, QSize size);
    QSpinBox *angleBox() const { return m_angle; }
    QButtonGroup *group() const { return m_group; }

public slots:
    void slValueChanged(int value);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateUI();

    QButtonGroup *m_group = nullptr;
    QSpinBox *m_angle = nullptr;
};
