// Which devices the camera layer sees: the synthetic ones while PALLARIX_SYNTHETIC_CAMERA is
// set, else the system's V4L2 capture devices.

#include "camera/cameralog.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "platform/ivideodevice.h"

QList<VideoDeviceInfo> VideoDevices::list()
{
    if (SyntheticCameras::enabled())
        return SyntheticCameras::list();
    // The V4L2 hardware layer plugs in here; until it does, no hardware is listed.
    return {};
}

std::unique_ptr<IVideoDevice> VideoDevices::open(const QString &id, VideoDeviceError *error)
{
    if (SyntheticCameras::enabled())
        return SyntheticCameras::open(id, error);
    *error = VideoDeviceError::NotFound;
    return nullptr;
}
