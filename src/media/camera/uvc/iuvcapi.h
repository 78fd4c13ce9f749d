#pragma once

// libuvc utilities beside the libuvc back end: the attached UVC cameras (by libuvc, and from
// sysfs, where a camera libuvc holds stays listed), and a log of an open device's frame
// descriptors. Static members only.

#include "cameradata/icameradata.h"

#include <QList>

struct uvc_device_handle;

class IUvcApi
{
public:
    // By libuvc; releases its context and references before returning.
    static QList<ICameraInfo> uvcCameraDevices();
    // USB devices with a video-class interface (class 0e) under <sysfs root>/bus/usb/devices.
    static QList<ICameraInfo> usbVideoDevices();
    // Logs the frame descriptors of an open device; the list returned is empty.
    static QList<CameraResolution> uvcGetResolutions(uvc_device_handle *handle);
};
