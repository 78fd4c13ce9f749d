#pragma once

#include "kit/ibaseframe.h"

#include <QList>

class IKitApplication;
class ICustomSlider;

// Colour balance page of the batch panel (page 4): five sliders, -10..10, 0 unchanged.
// Every move announces all five values. GUI thread.
class IParameterWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IParameterWidget(IKitApplication *app, QWidget *parent = nullptr);

    // Exposure, hue, saturation, contrast, sharpness.
    QList<int> parameter() const;
    void initData();
    ICustomSlider *slider(int index) const { return m_sliders.value(index); }

signals:
    void sgParameterChange(QList<int> values);

public slots:
    void slValueChanged(int value);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateUI();
    ICustomSlider *CreateSlider();

    QList<ICustomSlider *> m_sliders;
};
