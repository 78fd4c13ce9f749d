/*
 * Hands out one function-local static camera object and keeps the A3-to-A4 flag in it.
 */
#include "camera/icamera.h"

ICamera *ICamera::instance()
{
    static ICamera camera;
    return &camera;
}

ICamera::ICamera() : QObject(nullptr) {}

bool ICamera::hasUseAVFoundation() const
{
    return true;
}

void ICamera::synDeviceA3A4Info(const bool &on)
{
    m_a3a4 = on;
}
