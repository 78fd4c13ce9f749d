/*
 * Plays a video device in software: one environment variable names either a built-in camera or an
 * INI file of cameras, and open() returns a device that draws and encodes its own frames. A
 * timerfd ticks at the mode's rate; the reader waits on eventFd(), and dequeue() turns a tick into
 * an MJPEG or YUYV picture in one of two alternating buffers. Controls change the look that later
 * frames copy under m_lock. The mode can change only while stopped, so a switch runs stop,
 * setMode, start. The journal, stream events and hand-out times are shared by the whole process,
 * each under its own lock.
 */
#include "camera/synthetic/isyntheticcamera.h"

#include "cameradata/cameralog.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// Guards g_journal alone. note() takes it only after releasing the device's m_lock, so the two are
// not held together there.
QMutex g_journalLock;
QStringList g_journal;

// Hand-out times of the last frames, by frame number modulo the ring's size.
constexpr std::size_t kHandOuts = 1024;
// Guards both arrays below: a slot's frame number and time must be read and written as a pair.
QMutex g_handOutLock;
std::uint64_t g_handOutFrame[kHandOuts] = {};
qint64 g_handOutNs[kHandOuts] = {};

QMutex g_streamLock;
QList<SyntheticCameras::StreamEvent> g_streamEvents;

// Steady clock, so times from stream events and hand-outs can be subtracted from each other even
// if the wall clock is set in between.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void noteStream(SyntheticCameras::StreamEvent::Kind kind, const QSize &size, std::uint64_t frame)
{
    QMutexLocker locker(&g_streamLock);
    // Keeps the newest 256 events: the oldest is dropped before a new one is added.
    if (g_streamEvents.size() >= 256)
        g_streamEvents.removeFirst();
    g_streamEvents.append({ kind, size, frame, steadyNs() });
}

const char *controlName(VideoControl control)
{
    // No default label, so a compiler that warns about unhandled enumerators points here when
    // VideoControl grows; the final return covers a value outside the enumeration.
    switch (control) {
    case VideoControl::Brightness:
        return "brightness";
    case VideoControl::Contrast:
        return "contrast";
    case VideoControl::Saturation:
        return "saturation";
    case VideoControl::ExposureAbsolute:
        return "exposure_absolute";
    case VideoControl::FocusAbsolute:
        return "focus_absolute";
    case VideoControl::FocusAuto:
        return "focus_auto";
    case VideoControl::ExposureAuto:
        return "exposure_auto";
    case VideoControl::AutoWhiteBalance:
        return "white_balance_automatic";
    }
    return "?";
}

// Normalises a hexadecimal id to four lower-case digits, so C45 becomes 0c45. Text that is empty,
// not hexadecimal or above ffff, such as 10000, gives the fallback.
QString hex4(const QString &text, const QString &fallback)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    if (!ok || value > 0xffff)
        return fallback;
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

// Removes the Huffman tables (DHT segments) from a baseline JPEG made with the standard
// tables: what remains is the MJPEG frame many UVC cameras send.
std::size_t stripHuffmanTables(unsigned char *jpeg, std::size_t size)
{
    // Both offsets start after the two-byte start-of-image marker. out never passes in, so the
    // work is done in place, with memmove because source and target may overlap.
    std::size_t in = 2, out = 2;
    while (in + 4 <= size && jpeg[in] == 0xff) {
        const unsigned char marker = jpeg[in + 1];
        // The big-endian length counts its own two bytes but not the marker's two, hence length +
        // 2 below. A table segment with length bytes 00 1f (31) takes 33 bytes: in advances by 33
        // and out stays.
        const std::size_t length = std::size_t(jpeg[in + 2]) << 8 | jpeg[in + 3];
        if (marker == 0xda) { // start of scan: the rest is entropy-coded data
            std::memmove(jpeg + out, jpeg + in, size - in);
            return out + size - in;
        }
        if (marker != 0xc4) {
            std::memmove(jpeg + out, jpeg + in, length + 2);
            out += length + 2;
        }
        in += length + 2;
    }
    return size;
}

// Inverse of the decoder's integer BT.601 formula, one pair of pixels at a time.
void bgrToYuyv(const cv::Mat &bgr, unsigned char *out, int stride)
{
    for (int y = 0; y < bgr.rows; ++y) {
        const unsigned char *s = bgr.ptr<unsigned char>(y);
        unsigned char *d = out + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x + 1 < bgr.cols; x += 2, s += 6, d += 4) {
            // Two pixels become four bytes: first luma, blue chroma, second luma, red chroma. Each
            // pixel keeps its own luma; the chroma comes from the pair's average.
            const int b0 = s[0], g0 = s[1], r0 = s[2], b1 = s[3], g1 = s[4], r1 = s[5];
            const int r = (r0 + r1) / 2, g = (g0 + g1) / 2, b = (b0 + b1) / 2;
            // The results fit a byte without clamping. White gives (220 * 255 + 128) >> 8 = 219,
            // plus 16 is 235; black gives 16. Chroma stays between 16 and 240, with 128 for grey.
            d[0] = static_cast<unsigned char>(((66 * r0 + 129 * g0 + 25 * b0 + 128) >> 8) + 16);
            d[1] = static_cast<unsigned char>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            d[2] = static_cast<unsigned char>(((66 * r1 + 129 * g1 + 25 * b1 + 128) >> 8) + 16);
            d[3] = static_cast<unsigned char>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
}

// libjpeg's error handler: back to the encoder's set-up point instead of exiting.
struct JpegErrors
{
    // Must stay the first member: libjpeg only knows the address of the manager, and jpegFail()
    // casts it back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands at the setjmp in encode(),
// which must still be on the stack, and runs no destructors on the way.
[[noreturn]] void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// Replaces the default handler, which would print libjpeg's messages to stderr.
void jpegSilent(j_common_ptr) { }

} // namespace

// ---- listing -------------------------------------------------------------------------------

bool SyntheticCameras::enabled()
{
    // Tests only that the variable is not empty. With a path that does not exist the answer is
    // still true, so VideoDevices lists no cameras at all rather than the system's.
    return !qEnvironmentVariableIsEmpty(kVariable);
}

// Reads a comma-separated list such as "MJPG 640x480@30, YUYV 1920x1080@5", in any letter case.
// Entries that do not match are skipped, so the result may be empty.
QList<VideoMode> SyntheticCameras::parseModes(const QString &text)
{
    static const QRegularExpression entry(
        QStringLiteral("^\\s*(MJPG|MJPEG|YUYV)\\s+(\\d+)x(\\d+)@(\\d+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QList<VideoMode> modes;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = entry.match(part);
        if (!m.hasMatch())
            continue;
        VideoMode mode;
        mode.fourcc = m.captured(1).toUpper() == QLatin1String("YUYV") ? kFourccYuyv : kFourccMjpeg;
        mode.size = QSize(m.captured(2).toInt(), m.captured(3).toInt());
        mode.fps = m.captured(4).toInt();
        // A number too large for int converts to 0 and is dropped here too. YUYV stores pixels in
        // pairs, so a width below 2 would leave nothing to convert.
        if (mode.size.width() >= 2 && mode.size.height() >= 2 && mode.fps > 0)
            modes << mode;
    }
    return modes;
}

SyntheticDeviceConfig SyntheticCameras::defaultConfig()
{
    SyntheticDeviceConfig c;
    c.info.name = QStringLiteral("Synthetic Document Camera");
    c.info.vid = QStringLiteral("ffff");
    c.info.pid = QStringLiteral("0001");
    c.info.id = QStringLiteral("0001:ffff");
    c.info.hasRow = true;
    c.info.rowPid = c.info.pid;
    c.info.rowVid = c.info.vid;
    c.modes = parseModes(
        QStringLiteral("MJPG 640x480@30, MJPG 1280x720@30, MJPG 1600x1200@30, MJPG 1920x1080@30,"
                       " MJPG 2592x1944@15, MJPG 3264x2448@15, YUYV 640x480@30, YUYV 1920x1080@5"));
    return c;
}

// Reads the variable and the INI file afresh on each call, so list() and open() follow an edited
// file without a restart. Each group of the file is one camera.
QList<SyntheticDeviceConfig> SyntheticCameras::configs()
{
    const QString value = qEnvironmentVariable(kVariable);
    if (value.isEmpty())
        return {};
    if (value == QLatin1String("1"))
        return { defaultConfig() };
    if (!QFileInfo(value).isFile()) {
        qCCritical(lcCamera) << "synthetic camera: no such file" << value;
        return {};
    }
    QList<SyntheticDeviceConfig> out;
    QSettings ini(value, QSettings::IniFormat);
    for (const QString &group : ini.childGroups()) {
        ini.beginGroup(group);
        // Keys missing from the group keep the built-in camera's values. Two groups without pid
        // and vid therefore share one id, and open() returns the first.
        SyntheticDeviceConfig c = defaultConfig();
        c.info.name = ini.value("name", c.info.name).toString();
        c.info.vid = hex4(ini.value("vid").toString(), c.info.vid);
        c.info.pid = hex4(ini.value("pid").toString(), c.info.pid);
        // Product before vendor. The id uses the normalised digits, while rowPid and rowVid below
        // keep the file's own spelling: pid=C45 gives an id starting with 0c45 but a rowPid of
        // C45.
        c.info.id = c.info.pid + QLatin1Char(':') + c.info.vid;
        c.info.rowPid = ini.value("pid", c.info.pid).toString().trimmed();
        c.info.rowVid = ini.value("vid", c.info.vid).toString().trimmed();
        c.info.type = ini.value("type", 0).toInt();
        c.info.isScanner = ini.value("scanner", false).toBool();
        c.info.hasLaser = ini.value("laser", false).toBool();
        c.info.capacity = ini.value("capacity", 0).toInt();
        // QSettings splits an unquoted value at its commas.
        const QVariant modes = ini.value("modes");
        const QString modeText = modes.type() == QVariant::StringList
            ? modes.toStringList().join(QLatin1Char(','))
            : modes.toString();
        if (!modeText.isEmpty()) {
            const QList<VideoMode> parsed = parseModes(modeText);
            if (!parsed.isEmpty())
                c.modes = parsed;
        }
        c.scene = ini.value("scene", c.scene).toString();
        c.folder = ini.value("folder").toString();
        c.motion = SyntheticMotion::parse(ini.value("motion").toString());
        // A failure is written as kind:count, so "unplug:30" loses the device once 30 frames have
        // been handed out. Without a count it is 0: unplug and stall then strike at the first
        // tick, and corrupt does nothing.
        const QStringList fail = ini.value("fail").toString().split(QLatin1Char(':'));
        c.fail = fail.value(0).trimmed().toLower();
        // A negative count becomes 0, since dequeue() converts it to an unsigned number, where -1
        // would be enormous.
        c.failFrames = std::max(0, fail.value(1).toInt());
        ini.endGroup();
        out << c;
    }
    return out;
}

QList<VideoDeviceInfo> SyntheticCameras::list()
{
    QList<VideoDeviceInfo> out;
    for (const SyntheticDeviceConfig &c : configs())
        out << c.info;
    return out;
}

// The kinds "open" and "busy" fail here, before a device exists; the others take effect in
// dequeue(). error is written on each path, so it must not be null.
std::unique_ptr<IVideoDevice> SyntheticCameras::open(const QString &id, VideoDeviceError *error)
{
    for (const SyntheticDeviceConfig &c : configs()) {
        if (c.info.id.compare(id, Qt::CaseInsensitive) != 0)
            continue;
        if (c.fail == QLatin1String("open")) {
            *error = VideoDeviceError::Io;
            return nullptr;
        }
        if (c.fail == QLatin1String("busy")) {
            *error = VideoDeviceError::Busy;
            return nullptr;
        }
        *error = VideoDeviceError::Ok;
        return std::make_unique<ISyntheticCamera>(c);
    }
    *error = VideoDeviceError::NotFound;
    return nullptr;
}

QStringList SyntheticCameras::journal()
{
    QMutexLocker locker(&g_journalLock);
    return g_journal;
}

// Gives the steady-clock time at which the frame was handed out, or -1 if unknown. Frames 6 and
// 1030 share slot 6, so once 1030 is stored, asking for 6 gives -1. The ring is keyed by frame
// number alone, so devices streaming side by side overwrite each other's entries.
qint64 SyntheticCameras::handOutTime(std::uint64_t frame)
{
    QMutexLocker locker(&g_handOutLock);
    const std::size_t slot = frame % kHandOuts;
    // An untouched slot 0 already holds frame number 0; the test for a positive time keeps it from
    // passing as a real hand-out.
    return g_handOutFrame[slot] == frame && g_handOutNs[slot] > 0 ? g_handOutNs[slot] : -1;
}

QList<SyntheticCameras::StreamEvent> SyntheticCameras::streamEvents()
{
    QMutexLocker locker(&g_streamLock);
    return g_streamEvents;
}

// Empties only the journal; the stream events and hand-out times stay.
void SyntheticCameras::clearJournal()
{
    QMutexLocker locker(&g_journalLock);
    g_journal.clear();
}

// ---- device ----------------------------------------------------------------------------------

ISyntheticCamera::ISyntheticCamera(const SyntheticDeviceConfig &config)
    : m_config(config)
    , m_scene(config.scene, config.folder, config.motion)
{
    // The current value starts out equal to the default.
    auto set = [this](VideoControl c, int min, int max, int def) {
        m_controls[int(c)] = { min, max, def, def };
    };
    set(VideoControl::Brightness, -64, 64, 0);
    set(VideoControl::Contrast, 0, 100, 32);
    set(VideoControl::Saturation, 0, 100, 64);
    set(VideoControl::ExposureAbsolute, 1, 5000, 156);
    set(VideoControl::FocusAbsolute, 0, 1023, 68);
    set(VideoControl::FocusAuto, 0, 1, 1);
    set(VideoControl::ExposureAuto, 0, 3, kExposureAperturePriority);
    set(VideoControl::AutoWhiteBalance, 0, 1, 1);
    // Lets start() work without a setMode() before it, in the first listed mode. With no modes the
    // size stays empty and start() refuses.
    if (!m_config.modes.isEmpty())
        m_mode = m_config.modes.first();
}

ISyntheticCamera::~ISyntheticCamera()
{
    stop();
}

std::uint64_t ISyntheticCamera::framesDrawn() const
{
    QMutexLocker locker(&m_lock);
    return m_frames;
}

QString ISyntheticCamera::id() const
{
    return m_config.info.id;
}

QList<VideoMode> ISyntheticCamera::modes() const
{
    return m_config.modes;
}

// Must be called without m_lock, which it takes itself. The number written is that of the next
// frame to be handed out, because m_frames grows only at the end of dequeue().
void ISyntheticCamera::note(const QString &what)
{
    std::uint64_t frame;
    {
        QMutexLocker locker(&m_lock);
        frame = m_frames;
    }
    const QString line = QStringLiteral("%1 frame %2 %3").arg(id()).arg(frame).arg(what);
    qCInfo(lcCamera).noquote() << "synthetic camera" << line;
    QMutexLocker locker(&g_journalLock);
    g_journal << line;
}

VideoDeviceError ISyntheticCamera::controlRange(VideoControl control, VideoControlRange *range)
{
    QMutexLocker locker(&m_lock);
    *range = m_controls[int(control)];
    return VideoDeviceError::Ok;
}

// Manual focus doubles as the lamp switch and manual exposure as the laser switch. A value out of
// range changes nothing and leaves no journal line.
VideoDeviceError ISyntheticCamera::setControl(VideoControl control, int value)
{
    QString what = QStringLiteral("%1 %2").arg(QLatin1String(controlName(control))).arg(value);
    {
        QMutexLocker locker(&m_lock);
        VideoControlRange &r = m_controls[int(control)];
        if (value < r.minimum || value > r.maximum)
            return VideoDeviceError::NotSupported;
        // dequeue() copies the look before it encodes. A control set during the encoding is
        // journalled with that frame's number but first shows in the frame after it.
        r.current = value;
        switch (control) {
        case VideoControl::FocusAuto:
            m_look.lamp = value == 0;
            what += m_look.lamp ? QStringLiteral(" lamp on") : QStringLiteral(" lamp off");
            break;
        case VideoControl::ExposureAuto:
            // Locked exposure switches the line laser; a camera without one draws no lines.
            m_look.laser = m_config.info.hasLaser && value == kExposureManual;
            what += value == kExposureManual ? QStringLiteral(" laser on")
                                             : QStringLiteral(" laser off");
            break;
        case VideoControl::Brightness:
            m_look.brightness = value;
            break;
        default:
            break;
        }
    }
    // Outside the block above, because note() takes m_lock itself.
    note(what);
    return VideoDeviceError::Ok;
}

VideoDeviceError ISyntheticCamera::setMode(const VideoMode &mode)
{
    // Refused while streaming, so size and format cannot change under a running stream. m_timer
    // and m_mode are not covered by m_lock: setMode(), start(), stop() and dequeue() belong on one
    // thread.
    if (m_timer >= 0)
        return VideoDeviceError::Busy;
    for (const VideoMode &m : m_config.modes) {
        // The requested rate is not compared; the device takes the rate of the first listed mode
        // with this format and size.
        if (m.fourcc == mode.fourcc && m.size == mode.size) {
            m_mode = m;
            return VideoDeviceError::Ok;
        }
    }
    return VideoDeviceError::NotSupported;
}

VideoDeviceError ISyntheticCamera::start()
{
    if (m_timer >= 0)
        return VideoDeviceError::Ok;
    if (m_mode.size.isEmpty())
        return VideoDeviceError::NotSupported;
    // Non-blocking, so that dequeue() can return WouldBlock when no tick is due instead of hanging
    // in read().
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timer < 0) {
        const QString text = QString::fromLocal8Bit(std::strerror(errno));
        QMutexLocker locker(&m_lock);
        m_error = text;
        return VideoDeviceError::Io;
    }
    // The timer exists but is not armed: eventFd() is valid to wait on and never becomes readable.
    if (m_stalled)
        return VideoDeviceError::Ok; // a stalled device stays silent
    // At 30 frames a second this is 33333333 ns. The split below is needed because tv_nsec must
    // stay under one second: at 1 frame a second it gives 1 s and 0 ns.
    const long period = 1000000000L / std::max(1, m_mode.fps);
    itimerspec spec {};
    spec.it_interval.tv_sec = period / 1000000000L; // one frame a second: a whole second
    spec.it_interval.tv_nsec = period % 1000000000L;
    spec.it_value = spec.it_interval;
    // A stream started in another mode than the last one sends its first frame only after
    // the sensor has switched, as real cameras do.
    const bool switched = m_streamed.fourcc != 0
        && (m_streamed.fourcc != m_mode.fourcc || m_streamed.size != m_mode.size);
    if (switched) {
        // Only the first expiry is delayed; the interval keeps the mode's rate afterwards. A delay
        // of 1500 ms would be split into 1 s and 500000000 ns.
        spec.it_value.tv_sec = kModeSwitchMs / 1000;
        spec.it_value.tv_nsec = long(kModeSwitchMs % 1000) * 1000000L;
    }
    // Set only after the comparison above, which needs the mode of the previous stream.
    m_streamed = m_mode;
    timerfd_settime(m_timer, 0, &spec, nullptr);
    m_firstPending = true;
    noteStream(SyntheticCameras::StreamEvent::Start, m_mode.size, framesDrawn());
    // The first frame is exposed while its period runs: drawn now, handed out at the tick.
    SyntheticLook look;
    {
        QMutexLocker locker(&m_lock);
        look = m_look;
    }
    m_scene.prepare(m_mode.size, framesDrawn(), look);
    return VideoDeviceError::Ok;
}

// Does nothing when already stopped, so the destructor can call it after an explicit stop without
// a second event. The descriptor from eventFd() is closed here; a caller must no longer wait on
// it.
VideoDeviceError ISyntheticCamera::stop()
{
    if (m_timer >= 0) {
        ::close(m_timer);
        m_timer = -1;
        noteStream(SyntheticCameras::StreamEvent::Stop, m_mode.size, framesDrawn());
    }
    return VideoDeviceError::Ok;
}

int ISyntheticCamera::eventFd() const
{
    return m_timer;
}

// Does not keep the old contents when it reallocates, unlike grow(), which is used in the middle
// of a picture.
void ISyntheticCamera::Buffer::reserve(std::size_t bytes, bool zeroed)
{
    if (capacity >= bytes)
        return;
    this->bytes.reset(zeroed ? new unsigned char[bytes]() : new unsigned char[bytes]);
    capacity = bytes;
}

void ISyntheticCamera::Buffer::grow()
{
    const std::size_t larger = std::max<std::size_t>(2 * capacity, 1 << 16);
    std::unique_ptr<unsigned char[]> more(new unsigned char[larger]);
    std::memcpy(more.get(), bytes.get(), capacity);
    bytes = std::move(more);
    capacity = larger;
}

// Encodes the frame last given to m_scene.prepare(), so that call must come first. A libjpeg error
// leaves out.used at 0, and dequeue() then hands out an empty frame.
void ISyntheticCamera::encode(Buffer &out, int *stride)
{
    const int w = m_mode.size.width(), h = m_mode.size.height();
    // The frame goes to the encoder a few rows at a time: no frame-sized picture between.
    constexpr int kRows = 16;
    // Reallocates only when the width changes, so consecutive frames of one mode reuse the same
    // rows.
    m_rows.create(kRows, w, CV_8UC3);
    // Grown only: a frame shorter than the last leaves the rest as it was, unread. YUYV fills
    // all but its row padding, which holds what the buffer held (zeros when new), as a
    // driver's does.
    if (m_mode.fourcc == kFourccYuyv) {
        *stride = w * 2 + 64; // padded rows, as some drivers deliver them
        // For 640x480 the stride is 1344 bytes and the frame 645120.
        out.used = std::size_t(*stride) * std::size_t(h);
        out.reserve(out.used, true);
        for (int y = 0; y < h; y += kRows) {
            cv::Mat rows = m_rows.rowRange(0, std::min(kRows, h - y));
            m_scene.rows(y, rows);
            bgrToYuyv(rows, out.bytes.get() + std::size_t(y) * std::size_t(*stride), *stride);
        }
        return;
    }
    *stride = 0;
    out.used = 0;
    // Room for a typical frame; grown by the destination when a frame needs more.
    out.reserve(std::size_t(w) * std::size_t(h) / 2 + (1 << 16), false);

    struct Destination
    {
        // Must stay the first member: the callbacks cast libjpeg's pointer to the manager back to
        // Destination.
        jpeg_destination_mgr manager;
        Buffer *buffer;
    } destination {};
    destination.buffer = &out;
    destination.manager.init_destination = [](j_compress_ptr info) {
        auto *d = reinterpret_cast<Destination *>(info->dest);
        d->manager.next_output_byte = d->buffer->bytes.get();
        d->manager.free_in_buffer = d->buffer->capacity;
    };
    destination.manager.empty_output_buffer = [](j_compress_ptr info) -> boolean {
        auto *d = reinterpret_cast<Destination *>(info->dest);
        // When libjpeg calls this the whole buffer counts as full, whatever free_in_buffer says.
        // grow() may move the bytes, so the write pointer is computed anew from the new block.
        const std::size_t written = d->buffer->capacity;
        d->buffer->grow();
        d->manager.next_output_byte = d->buffer->bytes.get() + written;
        d->manager.free_in_buffer = d->buffer->capacity - written;
        return TRUE;
    };
    destination.manager.term_destination = [](j_compress_ptr info) {
        auto *d = reinterpret_cast<Destination *>(info->dest);
        d->buffer->used = d->buffer->capacity - d->manager.free_in_buffer;
    };

    jpeg_compress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.output_message = jpegSilent;
    jpeg_create_compress(&info);
    // Returns a second time, with 1, when jpegFail() jumps here. The compressor is then released
    // and the partial picture discarded.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        out.used = 0;
        return;
    }
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // Needs in_color_space set before it, and resets the sampling factors, so the 4:2:2 values
    // must come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    info.dct_method = JDCT_IFAST;
    // 4:2:2, as cameras send MJPEG.
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 1;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    // No matrix header lives across a libjpeg call: an error jumps over destructors.
    const auto fill = [this](int y, int n) {
        cv::Mat rows = m_rows.rowRange(0, n);
        m_scene.rows(y, rows);
    };
    // The row addresses hold for the whole picture, since each band is drawn into the same m_rows.
    JSAMPROW pointers[kRows];
    for (int i = 0; i < kRows; ++i)
        pointers[i] = m_rows.ptr<unsigned char>(i);
    for (int y = 0; y < h; y += kRows) {
        const int n = std::min(kRows, h - y);
        fill(y, n);
        // Takes all n rows at once, because the destination never suspends. At height 1080 there
        // are 67 bands of 16 rows and a last one of 8.
        jpeg_write_scanlines(&info, pointers, JDIMENSION(n));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Possible because libjpeg's defaults use the standard Huffman tables, which a decoder can
    // supply itself.
    out.used = stripHuffmanTables(out.bytes.get(), out.used);
}

VideoDeviceError ISyntheticCamera::dequeue(VideoBuffer *buffer)
{
    if (m_timer < 0)
        return VideoDeviceError::WouldBlock;
    std::uint64_t expirations = 0;
    // The read consumes all ticks since the last one. If three periods have passed, one frame is
    // produced, not three, and the frame numbers stay without gaps.
    if (::read(m_timer, &expirations, sizeof expirations) != sizeof expirations)
        return VideoDeviceError::WouldBlock;

    std::uint64_t frame;
    SyntheticLook look;
    {
        QMutexLocker locker(&m_lock);
        frame = m_frames;
        look = m_look;
    }
    const int n = m_config.failFrames;
    // m_frames no longer grows from here on, so each later tick reports the loss again.
    if (m_config.fail == QLatin1String("unplug") && frame >= std::uint64_t(n)) {
        QMutexLocker locker(&m_lock);
        m_error = QStringLiteral("No such device");
        return VideoDeviceError::Lost;
    }
    if (m_config.fail == QLatin1String("stall") && frame >= std::uint64_t(n)) {
        m_stalled = true;
        itimerspec off {};
        // An all-zero setting disarms the timer. m_stalled makes a later start() leave its new
        // timer unarmed as well.
        timerfd_settime(m_timer, 0, &off, nullptr);
        note(QStringLiteral("stalled"));
        return VideoDeviceError::WouldBlock;
    }

    m_scene.prepare(m_mode.size, frame, look);
    Buffer &bytes = m_buffers[m_next];
    int stride = 0;
    encode(bytes, &stride);

    // Borrowed memory: it stays intact through the next dequeue() that yields a frame and is
    // overwritten by the one after.
    buffer->data = bytes.bytes.get();
    buffer->bytesUsed = bytes.used;
    buffer->size = m_mode.size;
    buffer->stride = stride;
    buffer->fourcc = m_mode.fourcc;
    buffer->error = false;
    buffer->sequence = frame;
    {
        QMutexLocker locker(&g_handOutLock);
        g_handOutFrame[frame % kHandOuts] = frame;
        g_handOutNs[frame % kHandOuts] = steadyNs();
    }
    if (m_firstPending) {
        m_firstPending = false;
        noteStream(SyntheticCameras::StreamEvent::FirstFrame, m_mode.size, frame);
    }
    buffer->index = m_next;
    // With a count of 3, frames 2, 5, 8 and so on are damaged: 2 is cut to half its bytes (2 / 3 =
    // 0, even), 5 is flagged (5 / 3 = 1, odd). The test n > 0 also prevents a division by zero.
    if (m_config.fail == QLatin1String("corrupt") && n > 0
        && frame % std::uint64_t(n) == std::uint64_t(n - 1)) {
        // Alternately a frame cut short and one the driver flags as damaged.
        if ((frame / std::uint64_t(n)) % 2 == 0)
            buffer->bytesUsed /= 2;
        else
            buffer->error = true;
    }
    m_next = 1 - m_next;
    QMutexLocker locker(&m_lock);
    ++m_frames;
    return VideoDeviceError::Ok;
}

void ISyntheticCamera::requeue(const VideoBuffer &)
{
    // The two buffers alternate; nothing to hand back.
}

QString ISyntheticCamera::errorText() const
{
    QMutexLocker locker(&m_lock);
    return m_error;
}

// Uses the mode set now, so corners for a frame of an earlier stream must be asked for before the
// size changes.
QVector<QPointF> ISyntheticCamera::pageCorners(std::uint64_t frame) const
{
    return m_scene.pageCorners(m_mode.size, frame);
}
