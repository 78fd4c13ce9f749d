#pragma once

#include "customui/kit/ibaseframe.h"

class IApplication;

// Rotation page of the batch panel (page 3). GUI thread.
class IRotateWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IRotateWidget(IApplication *app, QWidget *parent = nullptr);

    // 0 free angle only, 1 +90, 2 +270, 3 +180, 4 and 5 mirrored.
    int rotateFlag() const { return m_flag; }
    // Fine angle in degrees.
    int rotateAngle() const { return m_angle; }
    void initData();

private:
    int m_flag = 0;
    int m_angle = 0;
};
