#pragma once

// The video device layer: one capture device, as the camera back ends see it. The V4L2
// layer implements it for hardware, the synthetic camera for tests and first runs.
//
// Threads: an open device belongs to the camera thread that streams from it (setMode,
// start, stop, dequeue, requeue); the control calls may come from any thread (each
// implementation serialises them).

#include <QList>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// Outcome of a device call. Ok is not zero, so no stray int reads as success.
enum class VideoDeviceError {
    Ok = 1,
    NotFound, // no device of that id
    Busy, // another program holds the device
    Lost, // the device went away (unplugged)
    WouldBlock, // no buffer ready yet
    NotSupported, // mode or control the device does not offer
    Io, // any other failure of the system call
};

// Short fixed text of an error, for logs.
const char *videoDeviceErrorText(VideoDeviceError error);

// Four-character codes of the two stream formats the back ends decode.
constexpr std::uint32_t videoFourcc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8
        | std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
constexpr std::uint32_t kFourccMjpeg = videoFourcc('M', 'J', 'P', 'G');
constexpr std::uint32_t kFourccYuyv = videoFourcc('Y', 'U', 'Y', 'V');

struct VideoMode
{
    std::uint32_t fourcc = 0;
    QSize size;
    int fps = 0;
};

// Controls the back ends use. FocusAuto switches a scanner's lamp (0 on), ExposureAuto its
// line laser (manual on).
enum class VideoControl {
    Brightness,
    Contrast,
    Saturation,
    ExposureAbsolute, // 100 us units
    FocusAbsolute,
    FocusAuto, // 0 or 1
    ExposureAuto, // see the values below
    AutoWhiteBalance, // 0 or 1
};
constexpr int kExposureManual = 1; // V4L2_EXPOSURE_MANUAL
constexpr int kExposureAperturePriority = 3; // V4L2_EXPOSURE_APERTURE_PRIORITY
constexpr int kExposureAuto = 0; // V4L2_EXPOSURE_AUTO

struct VideoControlRange
{
    int minimum = 0;
    int maximum = 0;
    int defaultValue = 0;
    int current = 0;
};

// One filled buffer, valid until it is handed back with requeue().
struct VideoBuffer
{
    const unsigned char *data = nullptr;
    std::size_t bytesUsed = 0;
    QSize size; // of the mode the buffer was filled in
    int stride = 0; // bytes per row (YUYV), 0 for compressed formats
    std::uint32_t fourcc = 0;
    bool error = false; // the driver flagged the buffer as damaged
    std::uint64_t sequence = 0;
    int index = -1;
};

// One capture device found on the system.
struct VideoDeviceInfo
{
    QString id; // "pid:vid" for USB devices, the node path otherwise
    QString name; // the device's description
    QString pid; // four lower-case hex digits
    QString vid;
    // Synthetic devices only: their device-table row (ids as configured, any letter case)
    // and capacity (units of 10,000 pixels).
    bool hasRow = false;
    QString rowPid;
    QString rowVid;
    int type = 0;
    bool isScanner = false;
    bool hasLaser = false;
    int capacity = 0;
};

class IVideoDevice
{
public:
    virtual ~IVideoDevice() = default;

    virtual QString id() const = 0;
    virtual QList<VideoMode> modes() const = 0;

    virtual VideoDeviceError controlRange(VideoControl control, VideoControlRange *range) = 0;
    virtual VideoDeviceError setControl(VideoControl control, int value) = 0;

    // Stream set-up; setMode only while stopped.
    virtual VideoDeviceError setMode(const VideoMode &mode) = 0;
    virtual VideoDeviceError start() = 0;
    virtual VideoDeviceError stop() = 0;

    // Readable (poll/QSocketNotifier) while a buffer may be ready; -1 when not streaming.
    virtual int eventFd() const = 0;
    // The next filled buffer without waiting: Ok, WouldBlock or Lost.
    virtual VideoDeviceError dequeue(VideoBuffer *buffer) = 0;
    virtual void requeue(const VideoBuffer &buffer) = 0;

    // The system's text for the last failure ("" when none).
    virtual QString errorText() const = 0;
};

// The devices of the system and their opening; the camera layer picks the implementation.
namespace VideoDevices {
QList<VideoDeviceInfo> list();
std::unique_ptr<IVideoDevice> open(const QString &id, VideoDeviceError *error);
} // namespace VideoDevices
