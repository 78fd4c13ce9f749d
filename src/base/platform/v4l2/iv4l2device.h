#pragma once

// A V4L2 capture device (a UVC camera's capture node), driven by ioctls on its node through
// the system seam: memory-mapped streaming of MJPEG or YUYV, and the camera's controls.
//
// Threads: the camera thread owns the stream (setMode, start, stop, dequeue, requeue); the
// control calls may come from the GUI thread. A device lock, held only around each ioctl,
// keeps the descriptor from closing under a control call.

#include "platform/ivideodevice.h"

#include <QHash>
#include <QMutex>

#include <vector>

class IV4l2Device : public IVideoDevice
{
public:
    ~IV4l2Device() override;

    // Opens the capture node of the device `id` ("pid:vid" or a node path).
    static std::unique_ptr<IV4l2Device> open(const QString &id, VideoDeviceError *error);

    QString id() const override { return m_id; }
    QString node() const { return m_node; }
    QList<VideoMode> modes() const override;
    VideoDeviceError controlRange(VideoControl control, VideoControlRange *range) override;
    VideoDeviceError setControl(VideoControl control, int value) override;
    VideoDeviceError setMode(const VideoMode &mode) override;
    VideoDeviceError start() override;
    VideoDeviceError stop() override;
    int eventFd() const override;
    VideoDeviceError dequeue(VideoBuffer *buffer) override;
    void requeue(const VideoBuffer &buffer) override;
    QString errorText() const override;

    // The sizes offered inside a stepwise or continuous range, ascending.
    static QList<QSize> commonSizesWithin(const QSize &min, const QSize &max, const QSize &step);

private:
    struct Mode
    {
        VideoMode mode;
        std::uint32_t pixelFormat = 0; // as the driver names it (JPEG for some MJPEG cameras)
        std::uint32_t numerator = 0; // frame interval, seconds
        std::uint32_t denominator = 0;
    };
    struct Buffer
    {
        void *data = nullptr;
        std::size_t length = 0;
    };

    IV4l2Device(const QString &id, const QString &node, int fd);
    void readModes();
    void addSize(std::uint32_t pixelFormat, std::uint32_t fourcc, const QSize &size);
    VideoDeviceError fail(const char *what, int error);
    void setError(const QString &text);
    void releaseBuffers();
    bool usable(const struct v4l2_buffer &b) const;
    int controlId(VideoControl control) const;
    int automaticExposureItem();

    QString m_id;
    QString m_node;
    QList<Mode> m_modes;
    Mode m_current;
    QSize m_size; // as the driver answered S_FMT
    int m_stride = 0;
    std::size_t m_sizeImage = 0;
    std::vector<Buffer> m_buffers;
    bool m_formatSet = false;
    bool m_streaming = false;

    // The last failure's text: written by whichever thread failed (the camera thread's stream
    // calls, the GUI thread's controls), read by either.
    mutable QMutex m_errorLock;
    QString m_error;

    mutable QMutex m_lock; // guards m_fd against closing during a control call
    int m_fd = -1;
    int m_autoExposure = -2; // the automatic item of exposure-auto; -2 not asked yet
};

// Capture devices of the system, from sysfs and QUERYCAP.
namespace V4l2Devices {
struct Node
{
    VideoDeviceInfo info;
    QString path; // "/dev/videoN"
};
// Opens `path`, asks QUERYCAP and closes it: 0 for a capture node that streams (its card
// name in *card), else the errno (ENOTTY for a node that is not a camera).
int probe(const QString &path, QString *card);
// Every capture node (a camera's metadata nodes left out), in node order.
QList<Node> captureNodes();
// One entry per device id, its first capture node.
QList<VideoDeviceInfo> list();
// The node that opens `id`: the id itself when it is a path, else the first capture node of
// that id; "" when none.
QString nodeOf(const QString &id);
} // namespace V4l2Devices
