#pragma once

#include "customui/kit/ibaseframe.h"

#include <QList>

class IApplication;

// Colour balance page of the batch panel (page 4). GUI thread.
class IParameterWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IParameterWidget(IApplication *app, QWidget *parent = nullptr);

    // Exposure, hue, saturation, contrast, sharpness; each -10..10.
    QList<int> parameter() const { return m_values; }
    void initData();

signals:
    void sgParameterChange(QList<int> values);

private:
    QList<int> m_values{0, 0, 0, 0, 0};
};
