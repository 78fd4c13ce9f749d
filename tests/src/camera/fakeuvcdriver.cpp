/*
 * Answers a camera client's V4L2 calls from memory, on real timer descriptors so that poll() works
 * on them. The constructor builds the sysfs tree and the nodes; open() gives a node per-descriptor
 * state, and ioctl() answers enumerations itself and passes the rest to control() or stream(). A
 * stream runs S_FMT, REQBUFS, QUERYBUF with mmap(), QBUF and STREAMON, then DQBUF and QBUF in
 * turn. It ends with STREAMOFF, munmap() and REQBUFS 0, in that order, since mapped buffers cannot
 * be freed. m_lock guards the controls shared by the nodes, the open descriptors and the call log.
 */
#include "fakeuvcdriver.h"

#include <QDir>
#include <QFile>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

struct Format
{
    std::uint32_t pixelFormat;
    QSize size;
};
// Row order matters: ENUM_FRAMESIZES numbers the sizes of a format in this order, and S_FMT falls
// back to the first row.
const Format kFormats[] = {
    { V4L2_PIX_FMT_MJPEG, { 640, 480 } },   { V4L2_PIX_FMT_MJPEG, { 1280, 720 } },
    { V4L2_PIX_FMT_MJPEG, { 1920, 1080 } }, { V4L2_PIX_FMT_YUYV, { 640, 480 } },
    { V4L2_PIX_FMT_H264, { 1920, 1080 } },
};
// Each format of kFormats once, because ENUM_FMT must not list MJPEG three times.
const std::uint32_t kPixelFormats[] = { V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_H264 };

// Bytes per row. At 640 pixels the row has 64 bytes of padding (1344 instead of 1280), so a reader
// that assumes width * 2 gets skewed pictures.
int yuyvStride(const QSize &size)
{
    return size.width() == 640 ? 1344 : size.width() * 2;
}

// The code holds its first letter in the lowest byte, so V4L2_PIX_FMT_MJPEG gives "MJPG". The
// length is passed because c has no terminating null.
QString fourcc(std::uint32_t f)
{
    const char c[4]
        = { char(f & 0xff), char(f >> 8 & 0xff), char(f >> 16 & 0xff), char(f >> 24 & 0xff) };
    return QString::fromLatin1(c, 4);
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

// Reports an error as a system call does, so that callers can write return fail(EINVAL).
int fail(int e)
{
    errno = e;
    return -1;
}

} // namespace

struct FakeUvcDriver::Node
{
    QString card;
    std::uint32_t caps;
};

// State of one descriptor. buffers and mapped run in parallel, and queued holds indexes into both,
// so REQBUFS resets all three together.
struct FakeUvcDriver::Open
{
    Node *node = nullptr;
    int fd = -1;
    std::uint32_t pixelFormat = 0;
    QSize size;
    // Zero until S_FMT sets it; REQBUFS allocates buffers of this size.
    std::uint32_t sizeImage = 0;
    // mmap() hands out pointers into these vectors, so they must not be resized while mapped.
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<bool> mapped;
    std::deque<std::uint32_t> queued;
    bool streaming = false;
    // Set by an Unplug frame and not cleared again: the client has to close the descriptor and
    // open the node anew.
    bool unplugged = false;
    bool silent = false;
    // Not reset by STREAMOFF, so frame numbers run on when the same descriptor streams again.
    int delivered = 0;
};

FakeUvcDriver::FakeUvcDriver(const QString &root)
{
    const std::uint32_t capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    const std::uint32_t meta = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    struct Spec
    {
        const char *node, *card, *usb, *vid, *pid;
        std::uint32_t caps;
    };
    // The first two rows share one USB interface, so the second pass finds the directory in place
    // and writes the same ids again. A null usb makes a node whose parents hold no idVendor or
    // idProduct.
    const Spec specs[] = {
        { "video0", "Document Camera A", "1-1", "046d", "0825", capture },
        { "video1", "Document Camera A", "1-1", "046d", "0825", meta },
        { "video2", "Second Camera", "1-2", "1bcf", "2c99", capture },
        { "video3", "Platform Camera", nullptr, nullptr, nullptr, capture },
    };
    QDir dir(root);
    for (const Spec &s : specs) {
        QString device;
        if (s.usb) {
            const QString usb = root + "/devices/pci0000:00/usb1/" + s.usb;
            // The interface directory lies inside the USB device directory, so the ids are found
            // one level above the target of the "device" link.
            device = usb + "/" + s.usb + ":1.0";
            dir.mkpath(device);
            writeFile(usb + "/idVendor", QByteArray(s.vid) + "\n");
            writeFile(usb + "/idProduct", QByteArray(s.pid) + "\n");
        } else {
            device = root + "/devices/platform/camera";
            dir.mkpath(device);
        }
        const QString cls = root + "/class/video4linux/" + s.node;
        dir.mkpath(cls);
        QFile::link(device, cls + "/device");
        m_nodes.insert(QStringLiteral("/dev/") + s.node, new Node { s.card, s.caps });
    }
    // Values are minimum, maximum, step, default and current: contrast runs from 0 to 95 in steps
    // of 1 and starts at its default of 32.
    const auto add = [&](std::uint32_t id, Control c) { m_controls.insert(id, c); };
    add(V4L2_CID_BRIGHTNESS, { -64, 64, 1, 0, 0 });
    add(V4L2_CID_CONTRAST, { 0, 95, 1, 32, 32 });
    add(V4L2_CID_SATURATION, { 0, 100, 1, 55, 55 });
    add(V4L2_CID_EXPOSURE_ABSOLUTE, { 3, 2047, 1, 250, 250 });
    add(V4L2_CID_FOCUS_ABSOLUTE, { 0, 250, 5, 0, 0 });
    add(V4L2_CID_FOCUS_AUTO, { 0, 1, 1, 1, 1 });
    add(V4L2_CID_EXPOSURE_AUTO, { 0, 3, 1, 3, 3 });
    add(V4L2_CID_AUTO_WHITE_BALANCE, { 0, 1, 1, 1, 1 });
    // Comes last, so that the tree and the nodes are complete once the seam leads here.
    V4l2System::setSysfsRoot(root);
    V4l2System::setCurrent(this);
}

FakeUvcDriver::~FakeUvcDriver()
{
    // The seam is cleared before the state behind it is freed.
    V4l2System::setCurrent(nullptr);
    V4l2System::setSysfsRoot(QString());
    // Descriptors still open at the end of the test. The system close is called, since the member
    // would take entries out of m_open during this loop.
    for (Open *o : qAsConst(m_open)) {
        ::close(o->fd);
        delete o;
    }
    qDeleteAll(m_nodes);
}

// The caller must hold m_lock. Locking here would deadlock, as QMutex is not recursive.
void FakeUvcDriver::log(const QString &call)
{
    m_calls << call;
}

QStringList FakeUvcDriver::calls() const
{
    QMutexLocker locker(&m_lock);
    return m_calls;
}

void FakeUvcDriver::clearCalls()
{
    QMutexLocker locker(&m_lock);
    m_calls.clear();
}

// Counts over the open descriptors; close() drops a descriptor's buffers from the count along with
// its state.
int FakeUvcDriver::mappedCount() const
{
    QMutexLocker locker(&m_lock);
    int n = 0;
    for (const Open *o : m_open)
        n += int(std::count(o->mapped.begin(), o->mapped.end(), true));
    return n;
}

// From then on all four control requests answer EINVAL for this id, on every node.
void FakeUvcDriver::removeControl(std::uint32_t id)
{
    QMutexLocker locker(&m_lock);
    m_controls.remove(id);
}

// A removed or unknown id reads as 0, because value() returns a zeroed Control.
int FakeUvcDriver::controlValue(std::uint32_t id) const
{
    QMutexLocker locker(&m_lock);
    return m_controls.value(id).value;
}

// Takes no lock, so a frames callback may call it while DQBUF holds m_lock.
QByteArray FakeUvcDriver::validFrame(std::uint32_t pixelFormat, const QSize &size, int n)
{
    const int w = size.width(), h = size.height();
    if (pixelFormat == V4L2_PIX_FMT_YUYV) {
        const int stride = yuyvStride(size);
        std::vector<unsigned char> out(std::size_t(stride) * std::size_t(h), 0x55); // junk padding
        for (int y = 0; y < h; ++y) {
            unsigned char *row = out.data() + std::size_t(y) * std::size_t(stride);
            // Two pixels take four bytes and share one luma; chroma 128 keeps them grey. With n =
            // 3, the pixels at x = 10 and 11 of row 5 get 10 + 5 + 3 = 18, so the ramp moves by
            // one each frame.
            for (int x = 0; x < w; x += 2) {
                const unsigned char luma = (unsigned char)((x + y + n) & 0xff);
                row[x * 2] = luma;
                row[x * 2 + 1] = 128;
                row[x * 2 + 2] = luma;
                row[x * 2 + 3] = 128;
            }
        }
        return QByteArray(reinterpret_cast<const char *>(out.data()), int(out.size()));
    }
    cv::Mat bgr(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b((unsigned char)(x + n), (unsigned char)y, 128);
    cv::putText(bgr, std::to_string(n), cv::Point(w / 4, h / 2), cv::FONT_HERSHEY_SIMPLEX, 3.0,
                cv::Scalar(255, 255, 255), 5);
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", bgr, jpeg, { cv::IMWRITE_JPEG_QUALITY, 85 });
    // Drop the Huffman tables (DHT segments), as many UVC cameras send their MJPEG.
    QByteArray out;
    // Start after the two-byte start-of-image marker, which has no length field and is copied as
    // it is.
    std::size_t i = 2;
    out.append(reinterpret_cast<const char *>(jpeg.data()), 2);
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xff) {
        const unsigned char marker = jpeg[i + 1];
        // Big-endian, counting its own two bytes but not the marker's: ff c4 00 1f means length 31
        // and a segment of 33 bytes, hence the + 2 below.
        const std::size_t length = std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (marker == 0xda) { // start of scan: the rest is entropy-coded data
            out.append(reinterpret_cast<const char *>(jpeg.data() + i), int(jpeg.size() - i));
            break;
        }
        if (marker != 0xc4)
            out.append(reinterpret_cast<const char *>(jpeg.data() + i), int(length + 2));
        i += length + 2;
    }
    return out;
}

int FakeUvcDriver::open(const char *path, int flags)
{
    QMutexLocker locker(&m_lock);
    if (failAt.value("open"))
        return fail(failAt.value("open"));
    Node *node = m_nodes.value(QString::fromLocal8Bit(path));
    if (!node)
        return fail(ENOENT);
    // Holds the client to non-blocking, close-on-exec, read-write opens. The access mode is masked
    // and compared because it is a field of values, not a single bit.
    if (!(flags & O_NONBLOCK) || !(flags & O_CLOEXEC) || (flags & O_ACCMODE) != O_RDWR)
        return fail(EINVAL);
    // Disarmed until STREAMON, so poll() reports nothing before that. It is non-blocking because
    // DQBUF reads it with m_lock held.
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    Open *o = new Open;
    o->node = node;
    o->fd = fd;
    m_open.insert(fd, o);
    log(QStringLiteral("open ") + path);
    return fd;
}

int FakeUvcDriver::close(int fd)
{
    QMutexLocker locker(&m_lock);
    // take() gives null for an unknown descriptor, so closing twice ends in EBADF.
    Open *o = m_open.take(fd);
    if (!o)
        return fail(EBADF);
    log("close");
    ::close(fd);
    delete o;
    return 0;
}

// Nothing is really mapped: the caller gets the buffer's own memory and must return it through
// munmap() below, not the system call. The length must be the whole buffer.
void *FakeUvcDriver::mmap(std::size_t length, int, int, int fd, off_t offset)
{
    QMutexLocker locker(&m_lock);
    Open *o = m_open.value(fd);
    // Undoes the offset given by QUERYBUF: 0x2000000 is buffer 2. The largest buffer, 1920 * 1080
    // = 2073600 bytes, fits well within one step.
    const std::size_t index = std::size_t(offset) / 0x1000000;
    if (!o || index >= o->buffers.size() || length != o->buffers[index].size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    o->mapped[index] = true;
    return o->buffers[index].data();
}

// No descriptor is passed, so the buffer is searched for by address over all open ones. Unmapping
// it a second time gives EINVAL.
int FakeUvcDriver::munmap(void *address, std::size_t length)
{
    QMutexLocker locker(&m_lock);
    for (Open *o : qAsConst(m_open))
        for (std::size_t i = 0; i < o->buffers.size(); ++i)
            if (o->buffers[i].data() == address && o->mapped[i] && length == o->buffers[i].size()) {
                o->mapped[i] = false;
                log("munmap");
                return 0;
            }
    return fail(EINVAL);
}

int FakeUvcDriver::ioctl(int fd, unsigned long request, void *arg)
{
    // Held through control(), stream() and the frames callback, so none of them may call a method
    // that locks again.
    QMutexLocker locker(&m_lock);
    Open *o = m_open.value(fd);
    if (!o)
        return fail(EBADF);
    // After an unplug the client can still stop the stream and free its buffers; everything else
    // fails.
    if (o->unplugged && request != VIDIOC_STREAMOFF && request != VIDIOC_REQBUFS)
        return fail(ENODEV);
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto *cap = static_cast<v4l2_capability *>(arg);
        std::memset(cap, 0, sizeof *cap);
        std::strncpy(reinterpret_cast<char *>(cap->driver), "uvcvideo", sizeof cap->driver - 1);
        std::strncpy(reinterpret_cast<char *>(cap->card), o->node->card.toUtf8().constData(),
                     sizeof cap->card - 1);
        cap->device_caps = o->node->caps;
        // The union over the whole device, the same for each node; device_caps alone tells a
        // capture node from a metadata node.
        cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING
            | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto *d = static_cast<v4l2_fmtdesc *>(arg);
        // Clients count the index up until EINVAL, so a metadata node shows an empty list.
        if (!(o->node->caps & V4L2_CAP_VIDEO_CAPTURE) || d->index >= std::size(kPixelFormats))
            return fail(EINVAL);
        d->pixelformat = kPixelFormats[d->index];
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto *s = static_cast<v4l2_frmsizeenum *>(arg);
        std::uint32_t i = 0;
        for (const Format &f : kFormats) {
            if (f.pixelFormat != s->pixel_format)
                continue;
            // i counts only the rows of the requested format: MJPEG index 1 is 1280x720, while
            // YUYV index 1 runs off the end and gives EINVAL.
            if (i++ == s->index) {
                s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                s->discrete.width = std::uint32_t(f.size.width());
                s->discrete.height = std::uint32_t(f.size.height());
                return 0;
            }
        }
        return fail(EINVAL);
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto *v = static_cast<v4l2_frmivalenum *>(arg);
        // The same two rates for any size: 1/30 s at index 0 and 1/15 s at index 1.
        if (v->index > 1)
            return fail(EINVAL);
        v->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        v->discrete = { 1, v->index == 0 ? 30u : 15u };
        return 0;
    }
    default:
        break;
    }
    if (request == VIDIOC_QUERYCTRL || request == VIDIOC_QUERYMENU || request == VIDIOC_G_CTRL
        || request == VIDIOC_S_CTRL)
        return control(*o, request, arg);
    return stream(*o, request, arg);
}

int FakeUvcDriver::control(Open &, unsigned long request, void *arg)
{
    // The exposure control spans 0 to 3 but has only the entries 1 and 3, so a client must probe
    // each index and accept EINVAL for 0 and 2.
    if (request == VIDIOC_QUERYMENU) {
        auto *m = static_cast<v4l2_querymenu *>(arg);
        // uvcvideo's exposure-auto menu: manual and aperture priority.
        if (m->id != V4L2_CID_EXPOSURE_AUTO || !m_controls.contains(m->id)
            || (m->index != V4L2_EXPOSURE_MANUAL && m->index != V4L2_EXPOSURE_APERTURE_PRIORITY))
            return fail(EINVAL);
        return 0;
    }
    if (request == VIDIOC_QUERYCTRL) {
        auto *q = static_cast<v4l2_queryctrl *>(arg);
        if (!m_controls.contains(q->id))
            return fail(EINVAL);
        const Control &c = m_controls[q->id];
        q->minimum = c.minimum;
        q->maximum = c.maximum;
        q->step = c.step;
        q->default_value = c.defaultValue;
        q->flags = 0;
        return 0;
    }
    auto *c = static_cast<v4l2_control *>(arg);
    if (!m_controls.contains(c->id))
        return fail(EINVAL);
    // operator[] would insert a zeroed control for a missing id, hence the contains() test first.
    Control &ctl = m_controls[c->id];
    if (request == VIDIOC_G_CTRL) {
        c->value = ctl.value;
        return 0;
    }
    // Out-of-range values are refused, not clamped, and leave no log entry: focus 251 fails
    // because its maximum is 250.
    if (c->value < ctl.minimum || c->value > ctl.maximum)
        return fail(ERANGE);
    ctl.value = c->value;
    log(QStringLiteral("S_CTRL %1 %2").arg(c->id).arg(c->value));
    return 0;
}

int FakeUvcDriver::stream(Open &o, unsigned long request, void *arg)
{
    switch (request) {
    case VIDIOC_S_FMT: {
        auto *f = static_cast<v4l2_format *>(arg);
        if (failAt.value("S_FMT"))
            return fail(failAt.value("S_FMT"));
        if (!o.buffers.empty())
            return fail(EBUSY); // buffers still allocated
        // The nearest offered size of the format, as uvcvideo answers.
        const Format *pick = nullptr;
        // Compares widths only. MJPEG at 1000 wide is 360 from 640 and 280 from 1280, so 1280x720
        // is picked; at 960 both are 320 away and the earlier row stays.
        for (const Format &k : kFormats)
            if (k.pixelFormat == f->fmt.pix.pixelformat
                && (!pick
                    || std::abs(k.size.width() - int(f->fmt.pix.width))
                        < std::abs(pick->size.width() - int(f->fmt.pix.width))))
                pick = &k;
        // An unknown format does not fail but becomes MJPEG 640x480, so the client must read back
        // what it was given.
        if (!pick)
            pick = &kFormats[0];
        o.pixelFormat = pick->pixelFormat;
        o.size = pick->size;
        f->fmt.pix.pixelformat = pick->pixelFormat;
        f->fmt.pix.width = std::uint32_t(pick->size.width());
        f->fmt.pix.height = std::uint32_t(pick->size.height());
        f->fmt.pix.field = V4L2_FIELD_NONE;
        if (pick->pixelFormat == V4L2_PIX_FMT_YUYV) {
            f->fmt.pix.bytesperline = std::uint32_t(yuyvStride(pick->size));
            f->fmt.pix.sizeimage = f->fmt.pix.bytesperline * f->fmt.pix.height;
        } else {
            // Compressed frames have no row length. One byte per pixel is the room reserved for
            // them, 921600 bytes at 1280x720.
            f->fmt.pix.bytesperline = 0;
            f->fmt.pix.sizeimage = std::uint32_t(pick->size.width() * pick->size.height());
        }
        o.sizeImage = f->fmt.pix.sizeimage;
        log(QStringLiteral("S_FMT %1 %2x%3")
                .arg(fourcc(o.pixelFormat))
                .arg(o.size.width())
                .arg(o.size.height()));
        return 0;
    }
    case VIDIOC_S_PARM: {
        auto *p = static_cast<v4l2_streamparm *>(arg);
        const v4l2_fract &t = p->parm.capture.timeperframe;
        // The rate is only logged, 1/30 s as 30; periodUs alone sets the pace. A zero numerator
        // logs 0 instead of dividing by it.
        log(QStringLiteral("S_PARM %1").arg(t.numerator ? t.denominator / t.numerator : 0));
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto *r = static_cast<v4l2_requestbuffers *>(arg);
        if (r->memory != V4L2_MEMORY_MMAP)
            return fail(EINVAL);
        // A count of 0 is let through, so that a test with failing REQBUFS can still free buffers.
        if (failAt.value("REQBUFS") && r->count)
            return fail(failAt.value("REQBUFS"));
        if (o.streaming || std::count(o.mapped.begin(), o.mapped.end(), true))
            return fail(EBUSY); // vb2 refuses to free mapped or streaming buffers
        if (r->count == 0 && o.sizeImage == 0)
            return fail(EINVAL);
        // A count of 0 leaves no buffers, which lets S_FMT succeed again.
        o.buffers.assign(r->count, std::vector<unsigned char>(o.sizeImage));
        o.mapped.assign(r->count, false);
        o.queued.clear();
        log(QStringLiteral("REQBUFS %1").arg(r->count));
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
        auto *b = static_cast<v4l2_buffer *>(arg);
        if (b->index >= o.buffers.size())
            return fail(EINVAL);
        b->length = std::uint32_t(o.buffers[b->index].size());
        b->m.offset = b->index * 0x1000000u;
        // Buffers are filled in the order they were queued, and one that was dequeued is not
        // filled again until it returns here.
        if (request == VIDIOC_QBUF)
            o.queued.push_back(b->index);
        return 0;
    }
    case VIDIOC_STREAMON: {
        if (failAt.value("STREAMON"))
            return fail(failAt.value("STREAMON"));
        if (o.buffers.empty())
            return fail(EINVAL);
        o.streaming = true;
        itimerspec t {};
        // 2000 us become 2000000 ns. A period of 0 is raised to 1 us, because a zero it_value
        // would disarm the timer and poll() would never wake.
        const long ns = std::max(1, periodUs) * 1000L;
        t.it_value = { 0, ns };
        t.it_interval = { 0, ns };
        timerfd_settime(o.fd, 0, &t, nullptr);
        log("STREAMON");
        return 0;
    }
    case VIDIOC_STREAMOFF: {
        o.streaming = false;
        // The client has to queue its buffers again before the next start; they stay allocated and
        // mapped.
        o.queued.clear();
        itimerspec t {};
        timerfd_settime(o.fd, 0, &t, nullptr);
        log("STREAMOFF");
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto *b = static_cast<v4l2_buffer *>(arg);
        if (o.unplugged)
            return fail(ENODEV);
        if (!o.streaming)
            return fail(EINVAL);
        if (periodUs > 0) {
            std::uint64_t ticks = 0;
            // Reading clears the descriptor's readiness and returns the expirations so far, so
            // three missed periods still give one frame. With no tick pending the read fails.
            if (::read(o.fd, &ticks, sizeof ticks) != sizeof ticks)
                return fail(EAGAIN);
        }
        if (o.queued.empty())
            return fail(EAGAIN);
        // Stored only once a frame is delivered, so after Silence on frame 5 the callback is asked
        // for frame 5 again.
        const int n = o.delivered + 1;
        FakeFrame frame;
        if (frames)
            frame = frames(n, o.pixelFormat, o.size);
        else
            frame.bytes = validFrame(o.pixelFormat, o.size, n);
        if (frame.kind == FakeFrame::Unplug) {
            o.unplugged = true;
            return fail(ENODEV);
        }
        // The tick is used up but the buffer stays queued.
        if (frame.kind == FakeFrame::Silence)
            return fail(EAGAIN);
        if (frame.kind == FakeFrame::HangUp) {
            // The node's descriptor becomes a pipe without a writer: poll reports POLLHUP.
            int ends[2];
            // dup3() replaces the timer under the same descriptor number, so the client's fd stays
            // valid, and closing ends[1] removes the last writer.
            if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
                ::dup3(ends[0], o.fd, O_CLOEXEC);
                ::close(ends[0]);
                ::close(ends[1]);
            }
            return fail(EAGAIN);
        }
        const std::uint32_t index = o.queued.front();
        o.queued.pop_front();
        std::vector<unsigned char> &mem = o.buffers[index];
        // A frame larger than the buffer is cut; a shorter one leaves older bytes behind it.
        const std::size_t copy = std::min(mem.size(), std::size_t(frame.bytes.size()));
        std::memcpy(mem.data(), frame.bytes.constData(), copy);
        o.delivered = n;
        std::memset(b, 0, sizeof *b);
        b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b->memory = V4L2_MEMORY_MMAP;
        b->index = index;
        b->length = std::uint32_t(mem.size());
        // A test may claim a size other than what was copied, 0 included; a negative value means
        // the copied size.
        b->bytesused = std::uint32_t(frame.bytesUsed >= 0 ? frame.bytesUsed : qint64(copy));
        b->flags = frame.flags;
        b->sequence = std::uint32_t(n);
        return 0;
    }
    default:
        return fail(ENOTTY);
    }
}
