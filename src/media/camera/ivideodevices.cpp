// Which devices the camera layer sees: the synthetic ones while PALLARIX_SYNTHETIC_CAMERA is
// set, else the system's V4L2 capture devices.

#include "camera/synthetic/isyntheticcamera.h"
#include "cameradata/cameralog.h"
#include "platform/ivideodevice.h"
#include "platform/v4l2/iv4l2device.h"

QList<VideoDeviceInfo> VideoDevices::list()
{
    if (SyntheticCameras::enabled())
        return SyntheticCameras::list();
    return V4l2Devices::list();
}

std::unique_ptr<IVideoDevice> VideoDevices::open(const QString &id, VideoDeviceError *error)
{
    if (SyntheticCameras::enabled())
        return SyntheticCameras::open(id, error);
    return IV4l2Device::open(id, error);
}
