// The camera's controls (GUI thread or camera thread): each ioctl under the device lock.

#include "platform/v4l2/iv4l2device.h"

#include "cameradata/cameralog.h"
#include "platform/v4l2/v4l2system.h"

#include <cerrno>
#include <linux/videodev2.h>

// The enum value is used as an index, so this table and VideoControl must be changed together;
// AutoWhiteBalance, the last value, has to be 7 for the eight ids here.
int IV4l2Device::controlId(VideoControl control) const
{
    // In the order of VideoControl.
    static const int ids[] = {
        V4L2_CID_BRIGHTNESS,        V4L2_CID_CONTRAST,           V4L2_CID_SATURATION,
        V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_FOCUS_ABSOLUTE,     V4L2_CID_FOCUS_AUTO,
        V4L2_CID_EXPOSURE_AUTO,     V4L2_CID_AUTO_WHITE_BALANCE,
    };
    // This catches a missing or extra id, but not two ids in the wrong order.
    static_assert(sizeof ids / sizeof ids[0] == int(VideoControl::AutoWhiteBalance) + 1,
                  "one id per control");
    return ids[int(control)];
}

VideoDeviceError IV4l2Device::controlRange(VideoControl control, VideoControlRange *range)
{
    QMutexLocker locker(&m_lock);
    if (m_fd < 0)
        return VideoDeviceError::Lost;
    v4l2_queryctrl q {};
    q.id = std::uint32_t(controlId(control));
    // A control the driver lists but marks as disabled counts as absent; *range is left untouched
    // on this path.
    if (v4l2Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED))
        return VideoDeviceError::NotSupported;
    v4l2_control c {};
    c.id = q.id;
    range->minimum = q.minimum;
    range->maximum = q.maximum;
    range->defaultValue = q.default_value;
    // A failed read of the current value does not fail the call: the default stands in for it and
    // the result is still Ok.
    range->current = v4l2Ioctl(m_fd, VIDIOC_G_CTRL, &c) == 0 ? c.value : q.default_value;
    return VideoDeviceError::Ok;
}

// The automatic item of exposure-auto the device offers: aperture priority, else full
// automatic; -1 when neither.
int IV4l2Device::automaticExposureItem()
{
    // setControl calls this with m_lock already held, so m_fd is used without locking here. The
    // answer is kept, -1 included, so the menu is asked about once per device object.
    if (m_autoExposure != -2)
        return m_autoExposure;
    m_autoExposure = -1;
    for (int item : { int(V4L2_EXPOSURE_APERTURE_PRIORITY), int(V4L2_EXPOSURE_AUTO) }) {
        v4l2_querymenu menu {};
        menu.id = V4L2_CID_EXPOSURE_AUTO;
        menu.index = std::uint32_t(item);
        if (v4l2Ioctl(m_fd, VIDIOC_QUERYMENU, &menu) == 0) {
            m_autoExposure = item;
            break;
        }
    }
    return m_autoExposure;
}

VideoDeviceError IV4l2Device::setControl(VideoControl control, int value)
{
    QMutexLocker locker(&m_lock);
    if (m_fd < 0)
        return VideoDeviceError::Lost;
    v4l2_queryctrl q {};
    q.id = std::uint32_t(controlId(control));
    if (v4l2Ioctl(m_fd, VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED))
        return VideoDeviceError::NotSupported;
    // Any value but kExposureManual means automatic and is swapped for the item the camera offers,
    // whatever number the caller passed.
    if (control == VideoControl::ExposureAuto && value != kExposureManual) {
        const int item = automaticExposureItem();
        if (item < 0)
            return VideoDeviceError::NotSupported;
        value = item;
    }
    v4l2_control c {};
    c.id = q.id;
    c.value = value;
    if (v4l2Ioctl(m_fd, VIDIOC_S_CTRL, &c) < 0) {
        // Saved first, because the logging below may change errno.
        const int e = errno;
        qCWarning(lcCamera) << "camera" << m_id << m_node << "control" << q.id << "=" << value
                            << "refused:" << strerror(e);
        return e == ENODEV ? VideoDeviceError::Lost : VideoDeviceError::Io;
    }
    return VideoDeviceError::Ok;
}
