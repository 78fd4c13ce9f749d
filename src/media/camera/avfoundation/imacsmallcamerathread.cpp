/*
 * Streams one camera on a thread of its own and hands paced previews to the GUI. openCamera()
 * stores the id and starts run(), which sets up the device in initSession(), then lets an event
 * loop call onReadable() for waiting buffers. Decoded pictures pass through receiveFrame() to the
 * mailbox. The loop ends by closeCamera() or by stopLost(), and run() then releases the device on
 * the thread that opened it.
 */
#include "camera/avfoundation/imacsmallcamerathread.h"

#include "app/iappstate.h"
#include "cameradata/cameralog.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace {
// Milliseconds without a frame after which the device counts as lost.
constexpr int kSilenceMs = 3000;
} // namespace

// The version is compared as text: "12.6" sorts before "13" and passes on every frame, "13.1" does
// not and is paced.
IMacSmallCameraThread::IMacSmallCameraThread(QObject *parent)
    : QThread(parent)
    , m_everyFrame(appState().systemVersion < QLatin1String("13"))
    , m_mailbox([this](const QImage &image) { emit sgPreviewImage(image); })
{
}

IMacSmallCameraThread::~IMacSmallCameraThread()
{
    // run() uses the members, so it must have ended before they are destroyed.
    closeCamera();
}

void IMacSmallCameraThread::openCamera(const QVariant &id)
{
    // While a session runs, a second call is ignored, even with another id. Past this check no
    // run() is reading m_deviceId, so it is written without a lock.
    if (isRunning())
        return;
    m_deviceId = id;
    m_stop = false;
    start(QThread::InheritPriority);
}

void IMacSmallCameraThread::closeCamera()
{
    m_stop = true;
    // exit() before the loop runs makes exec() return at once; set-up checks m_stop.
    quit();
    wait();
    qCInfo(lcCamera) << "Camera session ends." << m_deviceId.toString();
}

void IMacSmallCameraThread::setPreviewFlag(const bool &on)
{
    m_preview = on;
}

void IMacSmallCameraThread::setResolution(QSize size)
{
    QMutexLocker locker(&m_lock);
    m_requested = size;
}

QSize IMacSmallCameraThread::chooseSize(const QList<QSize> &supported, const QSize &requested)
{
    // An exact match wins even below 400 wide. Otherwise 320x240, 640x480, 1920x1080 gives
    // 640x480, and 160x120, 320x240 gives 320x240.
    if (supported.contains(requested))
        return requested;
    for (const QSize &s : supported)
        if (s.width() >= 400)
            return s;
    // None wide enough: the device's largest.
    QSize native;
    for (const QSize &s : supported)
        if (s.width() * s.height() > native.width() * native.height())
            native = s;
    return native;
}

QSize IMacSmallCameraThread::streamingSize() const
{
    QMutexLocker locker(&m_lock);
    return m_streaming;
}

bool IMacSmallCameraThread::initSession()
{
    const QString id = m_deviceId.toString();
    VideoDeviceError error = VideoDeviceError::Ok;
    m_device = VideoDevices::open(id, &error);
    if (!m_device) {
        qCCritical(lcCamera) << "secondary camera not found:" << id << videoDeviceErrorText(error);
        return false;
    }
    // closeCamera() is blocked in wait() during set-up, so m_stop is looked at again between the
    // device calls.
    if (m_stop)
        return false;
    // Offered sizes in the device's order, MJPEG first for each size.
    const QList<VideoMode> modes = m_device->modes();
    QList<QSize> sizes;
    for (const VideoMode &m : modes)
        if (!sizes.contains(m.size))
            sizes.append(m.size);
    QSize size;
    {
        QMutexLocker locker(&m_lock);
        m_supported = sizes;
        size = chooseSize(sizes, m_requested);
    }
    VideoMode mode;
    // The first mode of the chosen size is taken, then given up once for the first MJPEG one;
    // fourcc 0 stands for nothing found yet.
    for (const VideoMode &m : modes)
        if (m.size == size
            && (mode.fourcc == 0 || (m.fourcc == kFourccMjpeg && mode.fourcc != kFourccMjpeg)))
            mode = m;
    if (mode.fourcc == 0) {
        qCCritical(lcCamera) << "secondary camera" << id << "offers no MJPEG or YUYV mode";
        return false;
    }
    if (m_stop)
        return false;
    error = m_device->setMode(mode);
    if (error == VideoDeviceError::Ok && !m_stop)
        error = m_device->start();
    if (error != VideoDeviceError::Ok) {
        qCCritical(lcCamera) << "secondary camera" << id << "cannot stream" << size
                             << videoDeviceErrorText(error) << m_device->errorText();
        return false;
    }
    QMutexLocker locker(&m_lock);
    m_requested = size;
    m_streaming = size;
    qCInfo(lcCamera) << "secondary camera streams" << size;
    return true;
}

void IMacSmallCameraThread::destroySession()
{
    if (m_device) {
        m_device->stop();
        m_device.reset();
    }
    m_lastFrame = QImage();
    QMutexLocker locker(&m_lock);
    m_streaming = QSize();
}

void IMacSmallCameraThread::run()
{
    m_lost = false;
    if (m_stop) {
        destroySession();
        return;
    }
    if (!initSession()) {
        // Read before the release, so that a close arriving during it cannot hide a real failure
        // from sgResult.
        const bool stopped = m_stop;
        destroySession();
        if (!stopped)
            emit sgResult(1);
        return;
    }
    // Notifier and timer are created here so that they belong to this thread's loop; the
    // IMacSmallCameraThread object itself belongs to the thread that created it.
    QSocketNotifier notifier(m_device->eventFd(), QSocketNotifier::Read);
    QTimer silence;
    silence.setSingleShot(true);
    connect(
        &notifier, &QSocketNotifier::activated, &notifier, [this] { onReadable(); },
        Qt::DirectConnection);
    connect(
        &silence, &QTimer::timeout, &silence, [this] { stopLost(QStringLiteral("no frame")); },
        Qt::DirectConnection);
    connect(
        &notifier, &QSocketNotifier::activated, &silence, [&silence] { silence.start(kSilenceMs); },
        Qt::DirectConnection);
    // Started before any frame, so a device that never sends one is also reported lost.
    silence.start(kSilenceMs);
    m_lastPreview.start();
    emit sgResult(0);
    qCInfo(lcCamera) << "open camera success." << QThread::currentThreadId();
    exec();
    // The notifier lets go of the descriptor before the device it came from is released.
    notifier.setEnabled(false);
    destroySession();
}

void IMacSmallCameraThread::onReadable()
{
    if (!m_device || m_lost)
        return;
    VideoBuffer buffer;
    const VideoDeviceError error = m_device->dequeue(&buffer);
    if (error == VideoDeviceError::WouldBlock)
        return;
    if (error != VideoDeviceError::Ok) {
        stopLost(m_device->errorText());
        return;
    }
    const QImage picture = FrameDecoder::decode(m_mjpeg, buffer);
    // The picture has its own memory by now. The buffer goes back even when decoding failed, or
    // the device would run short of buffers.
    m_device->requeue(buffer);
    if (!picture.isNull())
        receiveFrame(picture);
}

void IMacSmallCameraThread::receiveFrame(const QImage &picture)
{
    m_lastFrame = picture.convertToFormat(QImage::Format_RGB888);
    if (!m_preview)
        return;
    // With a frame every 33 ms, those at 33 and 66 ms are skipped and the one at 100 ms is shown,
    // about ten a second.
    if (m_everyFrame || m_lastPreview.elapsed() > 80) {
        m_lastPreview.start();
        m_mailbox.put(m_lastFrame);
    }
}

void IMacSmallCameraThread::stopLost(const QString &why)
{
    if (m_lost)
        return;
    // Set first, so a session reports its loss once, whether the timer or a failed dequeue notices
    // it.
    m_lost = true;
    qCCritical(lcCamera) << "secondary camera" << m_deviceId.toString() << "lost:" << why;
    if (m_device)
        m_device->stop();
    emit sgResult(1);
    quit();
}
