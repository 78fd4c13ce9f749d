#include "camera/iabstractcamera.h"

#include "camera/cameralog.h"
#include "camera/framemailbox.h"

#include <opencv2/core.hpp>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QThread>

#include <algorithm>

IAbstractCamera::IAbstractCamera()
    : QObject(nullptr)
{
    // Emitted on the GUI thread by the mailbox; the manager's connection is direct then.
    m_mailbox = new FrameMailbox([this](const QImage &image) { emit sgPreviewImage(image); });
}

IAbstractCamera::~IAbstractCamera()
{
    delete m_mailbox;
}

void IAbstractCamera::postPreview(const QImage &image)
{
    m_mailbox->put(image);
}

void IAbstractCamera::keepFrame(const QImage &frame)
{
    if (m_framesDropped)
        return;
    lastImage = frame;
    if (m_frameClock.isValid()) {
        const int interval = int(std::min<qint64>(m_frameClock.elapsed(), 60000));
        m_deliveredPeriodMs
            = m_deliveredPeriodMs == 0 ? interval : (3 * m_deliveredPeriodMs + interval) / 4;
    }
    m_frameClock.start();
    ++m_frameSerial;
    m_frameArrived.wakeAll();
}

void IAbstractCamera::dropFrames()
{
    lastImage = QImage();
    m_framesDropped = true;
    m_frameArrived.wakeAll();
}

void IAbstractCamera::setFramePeriod(int ms)
{
    m_framePeriodMs = std::max(1, ms);
}

void IAbstractCamera::setFramesPaused(bool paused)
{
    m_framesPaused = paused;
}

bool IAbstractCamera::beginLampRequest(int *generation)
{
    QMutexLocker locker(&mutex);
    if (m_lampPending)
        return false;
    m_lampPending = true;
    m_lampClock.invalidate();
    *generation = ++m_lampGeneration;
    return true;
}

void IAbstractCamera::startLampClock(int generation)
{
    QMutexLocker locker(&mutex);
    if (m_lampPending && generation == m_lampGeneration)
        m_lampClock.start();
}

bool IAbstractCamera::offerLampFrame(const QImage &frame)
{
    {
        QMutexLocker locker(&mutex);
        if (!m_lampPending || !m_lampClock.isValid() || m_lampClock.elapsed() < kLampSettleMs)
            return false;
        m_lampPending = false;
    }
    emit sgLampImage(frame, LampImageResult::Image);
    return true;
}

bool IAbstractCamera::endLampRequest(LampImageResult result, int generation)
{
    {
        QMutexLocker locker(&mutex);
        if (!m_lampPending || (generation >= 0 && generation != m_lampGeneration))
            return false;
        m_lampPending = false;
    }
    qCCritical(lcCamera) << "camera" << deviceId << "lamp frame request ends without a frame:"
                         << (result == LampImageResult::TimedOut ? "no frame in time"
                                                                 : "camera lost or closed");
    emit sgLampImage(QImage(), result);
    return true;
}

QImage IAbstractCamera::recentFrame()
{
    QMutexLocker locker(&mutex);
    if (m_framesDropped)
        return QImage();
    if (m_framesPaused)
        return lastImage;
    const int period = std::max(m_framePeriodMs, m_deliveredPeriodMs);
    const qint64 fresh = std::clamp(kFreshFrames * period, kFreshMinMs, kFreshMaxMs);
    if (!lastImage.isNull() && m_frameClock.isValid() && m_frameClock.elapsed() <= fresh)
        return lastImage;
    // Older: the camera is slow or silent. The next frame is taken if it comes soon.
    const quint64 seen = m_frameSerial;
    QDeadlineTimer deadline(std::clamp(2 * period, kNextFrameWaitMs, kNextFrameMaxWaitMs));
    while (m_frameSerial == seen && !m_framesDropped) {
        if (!m_frameArrived.wait(&mutex, deadline))
            break;
    }
    if (m_frameSerial != seen && !m_framesDropped)
        return lastImage;
    qCCritical(lcCamera) << "camera" << deviceId << "sent no frame for"
                         << (m_frameClock.isValid() ? m_frameClock.elapsed() : -1)
                         << "ms: no picture to capture";
    return QImage();
}

QList<CameraResolution> IAbstractCamera::resolutions()
{
    QMutexLocker locker(&mutex);
    return resolutionList;
}

bool IAbstractCamera::setAutoEdgeFlag(const bool &autoEdge, const bool &multiDocument)
{
    QMutexLocker locker(&mutex);
    if (!autoScannerFlag)
        autoEdgeFlag = autoEdge;
    multiDocumentFlag = multiDocument;
    frameCount = 0;
    return true;
}

std::pair<bool, bool> IAbstractCamera::autoEdgeFlags()
{
    QMutexLocker locker(&mutex);
    return { autoEdgeFlag, multiDocumentFlag };
}

QList<AutoEdgeData> IAbstractCamera::autoEdgeData()
{
    QMutexLocker locker(&mutex);
    return autoEdgeList;
}

QImage IAbstractCamera::a3ConvertA4(QImage image)
{
    {
        QMutexLocker locker(&mutex);
        if (!a3ConvertFlag)
            return image;
    }
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels <= 7990272) // 3264 x 2448 itself stays as it is
        return image;
    const double k = 0.7071067811865476;
    const double w = image.width(), h = image.height();
    const QRect cut(int((w - w * k) * 0.5), int((h - h * k) * 0.5), int(w * k), int(h * k));
    return image.copy(cut).scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void IAbstractCamera::synDeviceA3A4Info(const bool &on)
{
    QMutexLocker locker(&mutex);
    a3ConvertFlag = on;
}

void IAbstractCamera::rotate(const double &angle)
{
    QMutexLocker locker(&mutex);
    rotation += angle;
    if (rotation >= 360.0)
        rotation = 0.0;
}

double IAbstractCamera::rotateAngle()
{
    QMutexLocker locker(&mutex);
    return rotation;
}

void IAbstractCamera::flip(FlipType type)
{
    QMutexLocker locker(&mutex);
    if (type == FlipNext)
        flipMode = flipMode <= FlipHorizontal ? FlipType(flipMode + 1) : FlipNone;
    else
        flipMode = type;
}

FlipType IAbstractCamera::flipType()
{
    QMutexLocker locker(&mutex);
    return flipMode;
}

cv::Mat IAbstractCamera::flipMat(const cv::Mat &mat, FlipType type)
{
    cv::Mat out;
    switch (type) {
    case FlipVertical:
        cv::flip(mat, out, 0);
        return out;
    case FlipHorizontal:
        cv::flip(mat, out, 1);
        return out;
    case FlipBoth:
        cv::flip(mat, out, -1);
        return out;
    default:
        return mat;
    }
}

// Default setters: a back end without the control logs the request and changes nothing,
// so the call reports false.
namespace {
bool noControl(const char *name, const QString &device, const QVariant &value = QVariant())
{
    qCInfo(lcCamera) << name << value << device;
    return false;
}
} // namespace

bool IAbstractCamera::setFocusAuto()
{
    return noControl("setFocusAuto-->", deviceId);
}
bool IAbstractCamera::setExposureAuto()
{
    return noControl("setExposureAuto-->", deviceId);
}
bool IAbstractCamera::setWhiteBalanceAuto()
{
    return noControl("setWhiteBalanceAuto-->", deviceId);
}
bool IAbstractCamera::setContrastAuto()
{
    return noControl("setContrastAuto-->", deviceId);
}
bool IAbstractCamera::setSaturationAuto()
{
    return noControl("setSaturationAuto-->", deviceId);
}
bool IAbstractCamera::setBrightnessAuto()
{
    return noControl("setBrightnessAuto-->", deviceId);
}
bool IAbstractCamera::setFocus(const QVariant &v)
{
    return noControl("setFocus-->", deviceId, v);
}
bool IAbstractCamera::setExposure(const QVariant &v)
{
    return noControl("setExposure-->", deviceId, v);
}
bool IAbstractCamera::setContrast(const QVariant &v)
{
    return noControl("setContrast-->", deviceId, v);
}
bool IAbstractCamera::setSaturation(const QVariant &v)
{
    return noControl("setSaturation-->", deviceId, v);
}
bool IAbstractCamera::setBrightness(const QVariant &v)
{
    return noControl("setBrightness-->", deviceId, v);
}
bool IAbstractCamera::videoCaptureFilter(QWidget *)
{
    return noControl("videoCaptureFilter-->", deviceId);
}

CameraParameterData IAbstractCamera::cameraParameter()
{
    QMutexLocker locker(&mutex);
    return parameter;
}

CameraResolution IAbstractCamera::currentResolution()
{
    QMutexLocker locker(&mutex);
    return resolution;
}

bool IAbstractCamera::a3Convert()
{
    QMutexLocker locker(&mutex);
    return a3ConvertFlag;
}

void IAbstractCamera::setPageToken(int token)
{
    QMutexLocker locker(&mutex);
    pageToken = token;
}

void IAbstractCamera::setCapacities(const QHash<QString, int> &table)
{
    QMutexLocker locker(&mutex);
    capacities = table;
}

namespace {

// Step 2 of both forms: 3264x2448 and 3256x2440 entries are offered as 3648x2736.
void enlargeA3Entries(QList<CameraResolution> &list)
{
    for (CameraResolution &r : list) {
        if (r.size == QSize(3264, 2448) || r.size == QSize(3256, 2440)) {
            r.realSize = r.size;
            r.size = QSize(3648, 2736);
        }
    }
}

void appendLadder(QList<CameraResolution> &list, const QList<QSize> &ladder, int cap)
{
    const CameraResolution last = list.last();
    const int base = last.size.width() * last.size.height() / 10000;
    if (cap <= 0 || base >= cap)
        return;
    for (const QSize &s : ladder) {
        const int units = s.width() * s.height() / 10000;
        if (units > base && units <= cap)
            list.append({ s, last.size, last.fps });
    }
}

} // namespace

QList<CameraResolution> IAbstractCamera::getVirtualResolution(QList<CameraResolution> list,
                                                              QString pid, QString vid)
{
    int token;
    QHash<QString, int> table;
    {
        QMutexLocker locker(&mutex);
        token = pageToken;
        table = capacities;
    }
    if (list.isEmpty() || (token != 1 && token != 3))
        return list;
    enlargeA3Entries(list);
    if (pid.isEmpty() && vid.isEmpty())
        return list;
    // The ladder as given (3678x2736 and 4320x3420 included).
    static const QList<QSize> ladder
        = { { 3678, 2736 }, { 4320, 3420 }, { 4608, 3456 }, { 4896, 3672 }, { 5248, 3936 },
            { 5440, 4080 }, { 5824, 4368 }, { 6120, 4590 }, { 6336, 4752 } };
    const int capacity = table.value(QStringLiteral("%1&%2").arg(vid, pid), 0);
    appendLadder(list, ladder, int(capacity * 1.1));
    return list;
}

QList<CameraResolution> IAbstractCamera::getVirtualResolution(QList<CameraResolution> list,
                                                              QString modelName)
{
    int token;
    {
        QMutexLocker locker(&mutex);
        token = pageToken;
    }
    if (list.isEmpty() || (token != 1 && token != 3))
        return list;
    enlargeA3Entries(list);
    if (modelName.isEmpty())
        return list;
    static const QList<QSize> ladder
        = { { 4320, 3240 }, { 4896, 3672 }, { 5440, 4080 }, { 5888, 4416 }, { 6336, 4752 } };
    if (!modelName.left(4).endsWith(QLatin1String("M."), Qt::CaseInsensitive))
        return list;
    const int d = modelName.left(2).toInt();
    if (d > 0)
        appendLadder(list, ladder, d * 110);
    return list;
}

void IAbstractCamera::startCameraThread(const QVariant &id, bool still, const QString &threadName,
                                        std::function<void()> start, std::function<void()> release)
{
    if (thread)
        return;
    {
        QMutexLocker locker(&mutex);
        stillFlag = still;
        deviceId = id.toString();
    }
    thread = new QThread();
    thread->setObjectName(threadName.arg(deviceId));
    moveToThread(thread);
    connect(thread, &QThread::started, this, std::move(start));
    connect(
        thread, &QThread::finished, this,
        [this, release = std::move(release)] {
            release();
            if (QCoreApplication::instance())
                moveToThread(QCoreApplication::instance()->thread());
        },
        Qt::DirectConnection);
    thread->start(QThread::InheritPriority);
}

bool IAbstractCamera::stopCameraThread()
{
    if (!thread)
        return false;
    QThread *t = thread;
    // Quit from inside the loop too: a quit() before the loop has started would be lost.
    QMetaObject::invokeMethod(
        this, [t] { t->quit(); }, Qt::QueuedConnection);
    t->quit();
    t->wait();
    delete t;
    thread = nullptr;
    return true;
}
