#pragma once

// The synthetic camera: a video device that draws its frames (a document on a desk, a
// pattern, a folder's pictures), chosen by the environment variable
// PALLARIX_SYNTHETIC_CAMERA: "1" gives one default document camera, a path an INI file with
// one group per device (keys name, vid, pid, type, scanner, laser, capacity, modes, scene,
// folder, motion, fail; missing keys take the default camera's values).
//
// Frames are drawn when the stream's timer fires, on the thread that dequeues them, and go
// to the encoder a few rows at a time. MJPEG frames carry no Huffman tables, as many UVC
// cameras send them; YUYV rows are padded.
// Every control, lamp and laser call is logged with the device id and the frame number, and
// kept in a process-wide journal for tests.

#include "camera/synthetic/syntheticscene.h"
#include "platform/ivideodevice.h"

#include <QMutex>
#include <QStringList>

#include <memory>
#include <vector>

struct SyntheticDeviceConfig
{
    VideoDeviceInfo info;
    QList<VideoMode> modes;
    QString scene = QStringLiteral("document");
    QString folder;
    SyntheticMotion motion;
    // Failure: "open", "busy", "unplug", "stall" or "corrupt", after failFrames frames
    // (corrupt: every failFrames-th frame).
    QString fail;
    int failFrames = 0;
};

namespace SyntheticCameras {
constexpr const char *kVariable = "PALLARIX_SYNTHETIC_CAMERA";
// True while the variable is set (not empty).
bool enabled();
// The configured devices, read afresh from the variable at each call.
QList<SyntheticDeviceConfig> configs();
QList<VideoDeviceInfo> list();
std::unique_ptr<IVideoDevice> open(const QString &id, VideoDeviceError *error);
// The default camera's record (vid ffff, pid 0001) and modes.
SyntheticDeviceConfig defaultConfig();
// "MJPG 1920x1080@30, YUYV 640x480@30"; entries that don't parse are skipped.
QList<VideoMode> parseModes(const QString &text);

// Control, lamp and laser calls of every synthetic device and the start of a stall, oldest
// first: "<id> frame <n> <what>", for instance "0001:ffff frame 12 laser on" or
// "0001:ffff frame 60 stalled".
QStringList journal();
void clearJournal();

// When frame number frame last left a synthetic device (where a real camera's buffer would be
// dequeued), in nanoseconds of the steady clock; -1 when not among the last 1024 frames.
// For tests and benchmarks. Any thread.
qint64 handOutTime(std::uint64_t frame);

// Stream starts, stops and first frames of every synthetic device, oldest first (the last
// 256), with the frame size, the device's frame number (the next one to be drawn, for a
// first frame its own) and the time in nanoseconds of the steady clock. For tests and
// benchmarks. Any thread.
struct StreamEvent
{
    enum Kind { Start, Stop, FirstFrame } kind;
    QSize size;
    std::uint64_t frame;
    qint64 ns;
};
QList<StreamEvent> streamEvents();
} // namespace SyntheticCameras

class ISyntheticCamera : public IVideoDevice
{
public:
    explicit ISyntheticCamera(const SyntheticDeviceConfig &config);
    ~ISyntheticCamera() override;

    QString id() const override;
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

    // Milliseconds from starting a stream in a mode other than the last one streamed to its
    // first frame: the sensor's switch, about half a second to a second on real cameras.
    static constexpr int kModeSwitchMs = 600;

    // Page corners of frame number frame in the current mode (see SyntheticScene).
    QVector<QPointF> pageCorners(std::uint64_t frame) const;

private:
    void note(const QString &what);
    std::uint64_t framesDrawn() const;
    // One frame's bytes, kept from frame to frame and never zeroed: the encoder's worst case
    // is several times a frame, and only what a frame fills is touched. used is that part.
    struct Buffer
    {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
        void reserve(std::size_t bytes, bool zeroed);
        void grow(); // doubles the capacity, keeping the bytes
    };
    // The prepared frame of m_scene in the current mode into out.
    void encode(Buffer &out, int *stride);

    SyntheticDeviceConfig m_config;
    SyntheticScene m_scene;
    VideoMode m_mode;
    VideoMode m_streamed; // the mode of the last stream started; fourcc 0 before the first
    int m_timer = -1;
    bool m_firstPending = false; // no frame handed out since the stream started
    bool m_stalled = false;

    mutable QMutex m_lock; // controls, look and the error text: set from any thread
    VideoControlRange m_controls[8];
    SyntheticLook m_look;
    std::uint64_t m_frames = 0; // frames drawn since the device opened

    cv::Mat m_rows; // the rows of a frame on their way to the encoder
    Buffer m_buffers[2];
    int m_next = 0;
    QString m_error;
};
