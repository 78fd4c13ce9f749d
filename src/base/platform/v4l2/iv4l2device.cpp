// Opening a capture node, its modes, and memory-mapped streaming.

#include "platform/v4l2/iv4l2device.h"

#include "cameradata/cameralog.h"
#include "platform/v4l2/v4l2system.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>

namespace {

// Only a request: the driver may grant another number, and start() goes by the count it returns.
constexpr int kBufferCount = 4;

// Sizes offered from a stepwise or continuous range.
const QSize kCommonSizes[] = {
    { 320, 240 },   { 640, 480 },   { 800, 600 },   { 1024, 768 },  { 1280, 720 },
    { 1280, 960 },  { 1280, 1024 }, { 1600, 1200 }, { 1920, 1080 }, { 2048, 1536 },
    { 2592, 1944 }, { 3264, 2448 }, { 3840, 2160 },
};

// The first character sits in the lowest byte, as in videoFourcc: 0x47504A4D reads "MJPG".
QString fourccText(std::uint32_t f)
{
    const char c[4]
        = { char(f & 0xff), char(f >> 8 & 0xff), char(f >> 16 & 0xff), char(f >> 24 & 0xff) };
    return QString::fromLatin1(c, 4);
}

} // namespace

// Takes over fd, which the destructor closes. The mode list stays empty until open() calls
// readModes().
IV4l2Device::IV4l2Device(const QString &id, const QString &node, int fd)
    : m_id(id)
    , m_node(node)
    , m_fd(fd)
{
}

IV4l2Device::~IV4l2Device()
{
    // Must come before the close: releaseBuffers() needs the descriptor and does nothing once m_fd
    // is negative.
    releaseBuffers();
    QMutexLocker locker(&m_lock);
    if (m_fd >= 0)
        V4l2System::current()->close(m_fd);
    m_fd = -1;
}

// Returns nullptr on failure. *error is written on every path, so error must not be null.
std::unique_ptr<IV4l2Device> IV4l2Device::open(const QString &id, VideoDeviceError *error)
{
    const QString node = V4l2Devices::nodeOf(id);
    if (node.isEmpty()) {
        qCCritical(lcCamera) << "camera" << id << "not found";
        *error = VideoDeviceError::NotFound;
        return nullptr;
    }
    V4l2System *sys = V4l2System::current();
    // O_NONBLOCK makes DQBUF answer EAGAIN when no buffer is filled, which dequeue() reports as
    // WouldBlock instead of waiting.
    const int fd = sys->open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because the logging below may change errno.
        const int e = errno;
        if (e == EACCES)
            qCCritical(lcCamera) << "camera" << id << node
                                 << "access denied: the user needs to be in the video group";
        else
            qCCritical(lcCamera) << "camera" << id << node << "cannot be opened:" << strerror(e);
        *error = e == ENOENT || e == ENODEV || e == ENXIO ? VideoDeviceError::NotFound
            : e == EBUSY                                  ? VideoDeviceError::Busy
                                                          : VideoDeviceError::Io;
        return nullptr;
    }
    v4l2_capability cap {};
    const bool queried = v4l2Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    // device_caps describes this node alone, capabilities the whole device. A camera's metadata
    // node would look like a capture node by the second.
    const std::uint32_t caps
        = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    const std::uint32_t need = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    if (!queried || (caps & need) != need) {
        qCCritical(lcCamera) << "camera" << id << node << "is not a camera";
        // No object owns the descriptor yet, so it is closed by hand; from the constructor call
        // on, the destructor does it.
        sys->close(fd);
        *error = VideoDeviceError::NotSupported;
        return nullptr;
    }
    std::unique_ptr<IV4l2Device> device(new IV4l2Device(id, node, fd));
    // The modes are read once here; modes() and setMode() work from this list without asking the
    // driver again.
    device->readModes();
    *error = VideoDeviceError::Ok;
    return device;
}

// Adds one entry per format and size, holding its highest frame rate. When the driver lists no
// usable interval, fps and numerator stay 0 and setMode() leaves the rate alone.
void IV4l2Device::addSize(std::uint32_t pixelFormat, std::uint32_t fourcc, const QSize &size)
{
    Mode m;
    m.pixelFormat = pixelFormat;
    m.mode.fourcc = fourcc;
    m.mode.size = size;
    // The shortest frame interval the driver offers at this size.
    v4l2_frmivalenum ival {};
    ival.pixel_format = pixelFormat;
    ival.width = std::uint32_t(size.width());
    ival.height = std::uint32_t(size.height());
    for (ival.index = 0; v4l2Ioctl(m_fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0; ++ival.index) {
        const v4l2_fract f
            = ival.type == V4L2_FRMIVAL_TYPE_DISCRETE ? ival.discrete : ival.stepwise.min;
        // A zero numerator would divide by zero below, and a zero denominator gives no rate.
        if (f.numerator == 0 || f.denominator == 0)
            continue;
        // Rounds to the nearest whole rate: 1001/30000 s gives (30000 + 500) / 1001 = 30, where
        // plain division gives 29. The exact fraction is kept for S_PARM.
        const int fps = int((f.denominator + f.numerator / 2) / f.numerator);
        if (fps > m.mode.fps) {
            m.mode.fps = fps;
            m.numerator = f.numerator;
            m.denominator = f.denominator;
        }
        // A stepwise or continuous range is a single entry, and its minimum is already the
        // shortest interval.
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
    m_modes.append(m);
}

void IV4l2Device::readModes()
{
    v4l2_fmtdesc desc {};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The driver ends the list by failing the call for the first index past it; the size and
    // interval loops end the same way.
    for (desc.index = 0; v4l2Ioctl(m_fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        // 0 stands for a format the back ends don't decode. JPEG and MJPEG share one code for
        // callers, while the driver's own code goes along to addSize(), so that setMode() asks for
        // exactly what was offered.
        std::uint32_t fourcc = 0;
        if (desc.pixelformat == V4L2_PIX_FMT_MJPEG || desc.pixelformat == V4L2_PIX_FMT_JPEG)
            fourcc = kFourccMjpeg;
        else if (desc.pixelformat == V4L2_PIX_FMT_YUYV)
            fourcc = kFourccYuyv;
        if (fourcc == 0) {
            qCInfo(lcCamera) << "camera" << m_id << "format" << fourccText(desc.pixelformat)
                             << "skipped";
            continue;
        }
        v4l2_frmsizeenum size {};
        size.pixel_format = desc.pixelformat;
        for (size.index = 0; v4l2Ioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addSize(desc.pixelformat, fourcc,
                        QSize(int(size.discrete.width), int(size.discrete.height)));
                continue;
            }
            const v4l2_frmsize_stepwise &s = size.stepwise;
            // A continuous range takes any size, so its step is set to 1.
            const QSize step = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS
                ? QSize(1, 1)
                : QSize(int(s.step_width), int(s.step_height));
            for (const QSize &common :
                 commonSizesWithin(QSize(int(s.min_width), int(s.min_height)),
                                   QSize(int(s.max_width), int(s.max_height)), step))
                addSize(desc.pixelformat, fourcc, common);
            // A range is the only entry of its format, so this leaves the size loop and goes on to
            // the next format.
            break;
        }
    }
}

QList<QSize> IV4l2Device::commonSizesWithin(const QSize &min, const QSize &max, const QSize &step)
{
    QList<QSize> sizes;
    for (const QSize &s : kCommonSizes) {
        if (s.width() < min.width() || s.height() < min.height() || s.width() > max.width()
            || s.height() > max.height())
            continue;
        // Steps count from the minimum, not from zero: with minimum 160 and step 64, width 800
        // fits (640 % 64 = 0) and 640 does not (480 % 64 = 32). A step of 0 or 1 skips the test,
        // which also avoids a division by zero.
        if (step.width() > 1 && (s.width() - min.width()) % step.width() != 0)
            continue;
        if (step.height() > 1 && (s.height() - min.height()) % step.height() != 0)
            continue;
        sizes.append(s);
    }
    return sizes;
}

QList<VideoMode> IV4l2Device::modes() const
{
    QList<VideoMode> list;
    for (const Mode &m : m_modes)
        list.append(m.mode);
    return list;
}

// Logs a failed call, keeps its text for errorText() and turns the errno value into a device
// error. The value comes as an argument because clean-up and logging between the call and here may
// change errno.
VideoDeviceError IV4l2Device::fail(const char *what, int error)
{
    QString text = QStringLiteral("%1 %2: %3")
                       .arg(QLatin1String(what), m_node, QString::fromLocal8Bit(strerror(error)));
    if (error == EBUSY)
        text += QStringLiteral(" (in use by another program)");
    qCCritical(lcCamera) << "camera" << m_id << text;
    setError(text);
    switch (error) {
    case EBUSY:
        return VideoDeviceError::Busy;
    // An input/output error counts as a lost device, like ENODEV.
    case ENODEV:
    case EIO:
        return VideoDeviceError::Lost;
    case EINVAL:
    case ENOTTY:
        return VideoDeviceError::NotSupported;
    default:
        return VideoDeviceError::Io;
    }
}

VideoDeviceError IV4l2Device::setMode(const VideoMode &mode)
{
    // The frame rate is not compared: the entry found brings its own fastest interval, whatever
    // fps the caller passed.
    auto it = std::find_if(m_modes.cbegin(), m_modes.cend(), [&](const Mode &m) {
        return m.mode.fourcc == mode.fourcc && m.mode.size == mode.size;
    });
    if (it == m_modes.cend())
        return VideoDeviceError::NotSupported;
    // Drivers refuse a new format while buffers are allocated, so these go first. An unknown mode
    // has returned above and leaves a running stream alone.
    stop();
    v4l2_format fmt {};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = std::uint32_t(mode.size.width());
    fmt.fmt.pix.height = std::uint32_t(mode.size.height());
    fmt.fmt.pix.pixelformat = it->pixelFormat;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (v4l2Ioctl(m_fd, VIDIOC_S_FMT, &fmt) < 0)
        return fail("S_FMT", errno);
    // S_FMT may succeed with another format put in place of the one asked for.
    if (fmt.fmt.pix.pixelformat != it->pixelFormat) {
        setError(QStringLiteral("the driver refused %1").arg(fourccText(it->pixelFormat)));
        return VideoDeviceError::NotSupported;
    }
    // The driver's answer holds: its size, row length and largest frame.
    m_current = *it;
    // May differ from the size asked for; usable() and dequeue() go by this one.
    m_size = QSize(int(fmt.fmt.pix.width), int(fmt.fmt.pix.height));
    m_stride = int(fmt.fmt.pix.bytesperline);
    // YUYV takes two bytes per pixel, so a row of 640 pixels needs at least 1280 bytes; a smaller
    // or zero value from the driver is raised to that.
    if (m_current.mode.fourcc == kFourccYuyv && m_stride < m_size.width() * 2)
        m_stride = m_size.width() * 2;
    m_sizeImage = fmt.fmt.pix.sizeimage;
    m_formatSet = true;
    if (m_current.numerator != 0) {
        v4l2_streamparm parm {};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = m_current.numerator;
        parm.parm.capture.timeperframe.denominator = m_current.denominator;
        // A refused rate is only logged, as the stream works at the driver's own rate.
        if (v4l2Ioctl(m_fd, VIDIOC_S_PARM, &parm) < 0)
            qCInfo(lcCamera) << "camera" << m_id << "keeps its frame rate:" << strerror(errno);
    }
    return VideoDeviceError::Ok;
}

// Needs a successful setMode() first; a second call while streaming changes nothing. Every buffer
// is mapped and queued before STREAMON, so that the driver has room for the first frames.
VideoDeviceError IV4l2Device::start()
{
    if (m_streaming)
        return VideoDeviceError::Ok;
    if (!m_formatSet)
        return VideoDeviceError::NotSupported;
    v4l2_requestbuffers req {};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (v4l2Ioctl(m_fd, VIDIOC_REQBUFS, &req) < 0)
        return fail("REQBUFS", errno);
    if (req.count == 0) {
        setError(QStringLiteral("no buffers"));
        return VideoDeviceError::Io;
    }
    V4l2System *sys = V4l2System::current();
    for (std::uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer b {};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (v4l2Ioctl(m_fd, VIDIOC_QUERYBUF, &b) < 0) {
            // Saved before releaseBuffers(), whose own calls may change errno.
            const int e = errno;
            releaseBuffers();
            return fail("QUERYBUF", e);
        }
        void *data
            = sys->mmap(b.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, off_t(b.m.offset));
        if (data == MAP_FAILED) {
            const int e = errno;
            releaseBuffers();
            return fail("mmap", e);
        }
        // Recorded before it is queued, so that releaseBuffers() also unmaps it when QBUF fails.
        m_buffers.push_back({ data, b.length });
        if (v4l2Ioctl(m_fd, VIDIOC_QBUF, &b) < 0) {
            const int e = errno;
            releaseBuffers();
            return fail("QBUF", e);
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2Ioctl(m_fd, VIDIOC_STREAMON, &type) < 0) {
        const int e = errno;
        releaseBuffers();
        return fail("STREAMON", e);
    }
    // Set only once STREAMON has worked; until then releaseBuffers() leaves out STREAMOFF.
    m_streaming = true;
    return VideoDeviceError::Ok;
}

// Shared by stop(), the destructor and the failure paths of start(). Data pointers handed out by
// dequeue() are invalid afterwards.
void IV4l2Device::releaseBuffers()
{
    if (m_fd < 0)
        return;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // STREAMOFF comes first, so that the driver no longer fills the memory about to be unmapped.
    if (m_streaming)
        v4l2Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
    m_streaming = false;
    if (m_buffers.empty())
        return;
    V4l2System *sys = V4l2System::current();
    for (const Buffer &b : m_buffers)
        sys->munmap(b.data, b.length);
    m_buffers.clear();
    v4l2_requestbuffers req {};
    // A count of 0 frees the driver's buffers. It follows the unmapping because a driver may
    // refuse it with EBUSY while buffers are still mapped.
    req.count = 0;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    v4l2Ioctl(m_fd, VIDIOC_REQBUFS, &req);
}

VideoDeviceError IV4l2Device::stop()
{
    releaseBuffers();
    return VideoDeviceError::Ok;
}

int IV4l2Device::eventFd() const
{
    // The capture node can be polled itself, so its own descriptor serves as the event source.
    return m_streaming ? m_fd : -1;
}

bool IV4l2Device::usable(const v4l2_buffer &b) const
{
    // The index is checked before it is used to look up the length; || stops at the first true
    // test.
    if ((b.flags & V4L2_BUF_FLAG_ERROR) || b.bytesused == 0 || b.index >= m_buffers.size()
        || b.bytesused > m_buffers[b.index].length)
        return false;
    if (m_current.mode.fourcc == kFourccYuyv) {
        // The last row needs only its pixels, not its padding.
        const std::size_t need = std::size_t(m_stride) * std::size_t(m_size.height() - 1)
            + std::size_t(m_size.width()) * 2;
        // At 640x480 with a stride of 1344 this needs 1344 * 479 + 1280 = 645056 bytes, not the
        // full 645120.
        return b.bytesused >= need;
    }
    // A compressed frame has no fixed size to compare with, so only the general checks apply.
    return true;
}

VideoDeviceError IV4l2Device::dequeue(VideoBuffer *buffer)
{
    if (!m_streaming)
        return VideoDeviceError::WouldBlock;
    // A timeout of 0 only looks at the state and never waits.
    pollfd p { m_fd, POLLIN, 0 };
    // With POLLIN also set, the buffer is still fetched and any failure is left to DQBUF.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)) && !(p.revents & POLLIN)) {
        setError(QStringLiteral("%1 reports an error or hang-up").arg(m_node));
        return VideoDeviceError::Lost;
    }
    // Passes over unusable buffers until one is good or DQBUF fails; EAGAIN ends it when nothing
    // more is filled.
    for (;;) {
        v4l2_buffer b {};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (v4l2Ioctl(m_fd, VIDIOC_DQBUF, &b) < 0) {
            const int e = errno;
            if (e == EAGAIN)
                return VideoDeviceError::WouldBlock;
            const VideoDeviceError error = fail("DQBUF", e);
            // Any failure but EAGAIN reaches the caller as Lost, while fail() has kept the real
            // reason for errorText().
            return error == VideoDeviceError::Lost ? error : VideoDeviceError::Lost;
        }
        if (!usable(b)) {
            // Damaged, empty or short: straight back to the driver.
            v4l2Ioctl(m_fd, VIDIOC_QBUF, &b);
            continue;
        }
        // Points into the mapped memory without a copy, so the driver may overwrite it once the
        // buffer is requeued.
        buffer->data = static_cast<const unsigned char *>(m_buffers[b.index].data);
        buffer->bytesUsed = b.bytesused;
        buffer->size = m_size;
        buffer->stride = m_current.mode.fourcc == kFourccYuyv ? m_stride : 0;
        buffer->fourcc = m_current.mode.fourcc;
        // Buffers the driver flagged never get this far, as usable() turns them away.
        buffer->error = false;
        buffer->sequence = b.sequence;
        buffer->index = int(b.index);
        return VideoDeviceError::Ok;
    }
}

void IV4l2Device::requeue(const VideoBuffer &buffer)
{
    // Ignores a buffer that comes back after stop(), and one never filled, whose index is -1.
    if (!m_streaming || buffer.index < 0 || std::size_t(buffer.index) >= m_buffers.size())
        return;
    v4l2_buffer b {};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = std::uint32_t(buffer.index);
    // The caller gets no result; a failure shows only in the log and in errorText().
    if (v4l2Ioctl(m_fd, VIDIOC_QBUF, &b) < 0)
        fail("QBUF", errno);
}

QString IV4l2Device::errorText() const
{
    // The text is copied under the lock, so a reader on another thread can't meet setError()
    // halfway through a change.
    QMutexLocker locker(&m_errorLock);
    return m_error;
}

void IV4l2Device::setError(const QString &text)
{
    QMutexLocker locker(&m_errorLock);
    m_error = text;
}
