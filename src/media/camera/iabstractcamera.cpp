/*
 * Shared base of the camera back ends: it keeps the newest frame, answers requests for a picture
 * and holds settings used from several threads. keepFrame() wakes both ways of asking:
 * recentFrame(), which blocks on m_frameArrived, and requestRecentFrame(), whose callbacks
 * serveRequests() runs later on the thread of m_requestHub. The state they share is guarded by
 * mutex; keepFrame(), dropFrames() and frameNow() do not take it themselves, so their callers must
 * hold it. startCameraThread() moves the object to a thread of its own and stopCameraThread() ends
 * that thread.
 */
#include "camera/iabstractcamera.h"

#include "camera/framemailbox.h"
#include "cameradata/cameralog.h"

#include <opencv2/core.hpp>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

IAbstractCamera::IAbstractCamera()
    : QObject(nullptr)
{
    // Emitted on the GUI thread by the mailbox; the manager's connection is direct then.
    m_mailbox = new FrameMailbox([this](const QImage &image) { emit sgPreviewImage(image); });
    // Hub and mailbox have no parent on purpose: children would follow this object in
    // moveToThread(), while these two must stay on the thread that created them. The timer is the
    // hub's child and stays with it.
    m_requestHub = new QObject();
    m_requestTimer = new QTimer(m_requestHub);
    m_requestTimer->setSingleShot(true);
    QObject::connect(m_requestTimer, &QTimer::timeout, m_requestHub, [this] { serveRequests(); });
}

IAbstractCamera::~IAbstractCamera()
{
    // A live border search still running reads this camera's flags: it ends first.
    if (m_searchPool) {
        m_searchPool->waitForDone();
        delete m_searchPool;
    }
    // Requests still waiting end without a picture, after this close has returned.
    for (const FrameRequest &r : std::as_const(m_requests)) {
        // The callback is copied into the lambda because the list dies with this object. It runs
        // in the context's thread, and not at all if the context is gone by then.
        if (r.context)
            QTimer::singleShot(0, r.context, [done = r.done] { done(QImage()); });
    }
    delete m_requestHub; // drops the wakes still queued for it
    delete m_mailbox;
}

void IAbstractCamera::postPreview(const QImage &image)
{
    m_mailbox->put(image);
}

void IAbstractCamera::keepFrame(const QImage &frame)
{
    // After dropFrames() a late frame must not bring a picture back.
    if (m_framesDropped)
        return;
    lastImage = frame;
    if (m_frameClock.isValid()) {
        // The cap keeps one long gap from swamping the average. The first interval is taken as it
        // is; later ones count a quarter, so a period of 40 ms followed by an interval of 80 gives
        // (120 + 80) / 4 = 50.
        const int interval = int(std::min<qint64>(m_frameClock.elapsed(), 60000));
        m_deliveredPeriodMs
            = m_deliveredPeriodMs == 0 ? interval : (3 * m_deliveredPeriodMs + interval) / 4;
    }
    m_frameClock.start();
    // Waiters compare this number, not the picture, to tell that a new frame has come.
    ++m_frameSerial;
    m_frameArrived.wakeAll();
    wakeRequests();
}

void IAbstractCamera::dropFrames()
{
    lastImage = QImage();
    m_framesDropped = true;
    // Both kinds of waiter are woken to end now with a null picture instead of sitting out their
    // deadlines.
    m_frameArrived.wakeAll();
    wakeRequests();
}

void IAbstractCamera::wakeRequests()
{
    if (!m_requestsWaiting)
        return;
    m_requestsWaiting = false; // one wake per frame at the most; serveRequests sets it again
    QMetaObject::invokeMethod(
        m_requestHub, [this] { serveRequests(); }, Qt::QueuedConnection);
}

void IAbstractCamera::setFramePeriod(int ms)
{
    m_framePeriodMs = std::max(1, ms);
}

void IAbstractCamera::setFramesPaused(bool paused)
{
    m_framesPaused = paused;
    // No new frame may come while paused, so waiting requests are answered with the last picture.
    if (paused)
        wakeRequests();
}

// Opens a lamp request; one can be pending at a time. The caller passes the generation to
// startLampClock() once frames may start to count. Whichever of offerLampFrame() and
// endLampRequest() first clears m_lampPending sends the answer, and the other returns false.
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
    // A late call for an earlier request is ignored: with request 2 pending, generation 1 does not
    // start its clock.
    if (m_lampPending && generation == m_lampGeneration)
        m_lampClock.start();
}

bool IAbstractCamera::offerLampFrame(const QImage &frame)
{
    {
        QMutexLocker locker(&mutex);
        // Frames are refused until the clock runs and kLampSettleMs have passed on it.
        if (!m_lampPending || !m_lampClock.isValid() || m_lampClock.elapsed() < kLampSettleMs)
            return false;
        m_lampPending = false;
    }
    // Emitted after unlocking, so a directly connected slot can call methods that lock mutex.
    emit sgLampImage(frame, LampImageResult::Image);
    return true;
}

bool IAbstractCamera::endLampRequest(LampImageResult result, int generation)
{
    {
        QMutexLocker locker(&mutex);
        // A negative generation ends whichever request is pending; any other value must match, so
        // an old timeout cannot end a newer request.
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

// Decides without waiting, with mutex held by the caller. *known true makes the result final, even
// a null one after dropFrames(); false means the last frame is too old or there is none, and the
// caller may wait for the next.
QImage IAbstractCamera::frameNow(bool *known)
{
    *known = true;
    if (m_framesDropped)
        return QImage();
    if (m_framesPaused)
        return lastImage;
    // The slower of the set and the measured period counts, so a camera running below its nominal
    // rate is not taken for silent.
    const int period = std::max(m_framePeriodMs, m_deliveredPeriodMs);
    const qint64 fresh = std::clamp(kFreshFrames * period, kFreshMinMs, kFreshMaxMs);
    if (!lastImage.isNull() && m_frameClock.isValid() && m_frameClock.elapsed() <= fresh)
        return lastImage;
    *known = false;
    return QImage();
}

int IAbstractCamera::nextFrameWaitMs() const
{
    const int period = std::max(m_framePeriodMs, m_deliveredPeriodMs);
    return std::clamp(2 * period, kNextFrameWaitMs, kNextFrameMaxWaitMs);
}

// Blocks the caller until a frame comes or the deadline passes. It must not run on the thread that
// calls keepFrame(), which would then wait for itself.
QImage IAbstractCamera::recentFrame()
{
    QMutexLocker locker(&mutex);
    bool known = false;
    const QImage now = frameNow(&known);
    if (known)
        return now;
    // Older: the camera is slow or silent. The next frame is taken if it comes soon.
    const quint64 seen = m_frameSerial;
    QDeadlineTimer deadline(nextFrameWaitMs());
    // wait() releases mutex so that keepFrame() can get in. The loop absorbs wake-ups without a
    // new frame, and the fixed deadline keeps them from lengthening the wait.
    while (m_frameSerial == seen && !m_framesDropped) {
        if (!m_frameArrived.wait(&mutex, deadline))
            break;
    }
    // The serial is tested again because a frame may arrive just as the wait times out.
    if (m_frameSerial != seen && !m_framesDropped)
        return lastImage;
    qCCritical(lcCamera) << "camera" << deviceId << "sent no frame for"
                         << (m_frameClock.isValid() ? m_frameClock.elapsed() : -1)
                         << "ms: no picture to capture";
    return QImage();
}

bool IAbstractCamera::hasRecentFrame()
{
    QMutexLocker locker(&mutex);
    bool known = false;
    const QImage now = frameNow(&known);
    // False can also mean a slow camera: nothing is waited for here.
    return known && !now.isNull();
}

// Returns true when done has already been called inside this call, false when serveRequests() will
// answer later. Call it on the thread of m_requestHub: it starts that thread's timer and reads
// m_requests after unlocking.
bool IAbstractCamera::requestRecentFrame(QObject *context, std::function<void(const QImage &)> done)
{
    QImage now;
    bool known = false;
    {
        QMutexLocker locker(&mutex);
        now = frameNow(&known);
        if (!known) {
            // The camera is slow or silent: the next frame answers, if it comes in time.
            m_requests.append({ m_frameSerial, QDeadlineTimer(nextFrameWaitMs()),
                                QPointer<QObject>(context), std::move(done) });
            m_requestsWaiting = true;
        }
    }
    if (known) {
        done(now);
        return true;
    }
    const qint64 left = m_requests.last().deadline.remainingTime();
    // The timer follows the nearest deadline: with 300 ms left on it, a request due in 500 leaves
    // it alone and one due in 200 restarts it.
    if (!m_requestTimer->isActive() || m_requestTimer->remainingTime() > left)
        m_requestTimer->start(int(std::max<qint64>(0, left)));
    return false;
}

// Runs on a wake from a frame and when the timer fires. Requests that are answered, expired or cut
// off by dropFrames() leave the list under the lock; the others stay.
void IAbstractCamera::serveRequests()
{
    QList<std::pair<FrameRequest, QImage>> answered;
    {
        QMutexLocker locker(&mutex);
        for (int i = 0; i < m_requests.size();) {
            const FrameRequest &r = m_requests.at(i);
            // Frames stopped on purpose meanwhile: the picture shown is the one.
            const bool came = (m_frameSerial != r.seen || m_framesPaused) && !m_framesDropped;
            if (!came && !m_framesDropped && !r.deadline.hasExpired()) {
                ++i;
                continue;
            }
            if (!came)
                qCCritical(lcCamera) << "camera" << deviceId << "sent no frame for"
                                     << (m_frameClock.isValid() ? m_frameClock.elapsed() : -1)
                                     << "ms: no picture to capture";
            // takeAt() moves the next request to index i, so i does not advance here.
            answered.append({ m_requests.takeAt(i), came ? lastImage : QImage() });
        }
        // A request made after the frame that caused this wake stays in the list and needs the
        // flag set again for the next frame.
        m_requestsWaiting = !m_requests.isEmpty();
    }
    if (!m_requests.isEmpty()) {
        qint64 left = m_requests.first().deadline.remainingTime();
        for (const FrameRequest &r : std::as_const(m_requests))
            left = std::min(left, r.deadline.remainingTime());
        m_requestTimer->start(int(std::max<qint64>(0, left)));
    }
    // Callbacks run from a local list without the lock, so one may call requestRecentFrame()
    // again. Those whose context has died are skipped.
    for (const auto &a : answered) {
        if (a.first.context)
            a.first.done(a.second);
    }
}

QList<CameraResolution> IAbstractCamera::resolutions()
{
    QMutexLocker locker(&mutex);
    return resolutionList;
}

bool IAbstractCamera::setAutoEdgeFlag(const bool &autoEdge, const bool &multiDocument)
{
    QMutexLocker locker(&mutex);
    // With autoScannerFlag set, the present edge setting stays and the argument is ignored.
    const bool edging = autoScannerFlag ? autoEdgeFlag : autoEdge;
    // Outlines found in another mode are not this mode's.
    if (edging != autoEdgeFlag || multiDocument != multiDocumentFlag) {
        autoEdgeList.clear();
        m_outlineSteps.clear();
    }
    autoEdgeFlag = edging;
    multiDocumentFlag = multiDocument;
    frameCount = 0;
    ++m_searchGeneration;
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
    // Sides shortened by 1/√2 halve the area, as A4 is half of A3. From 3648x2736 the middle
    // 2579x1934 at (534, 400) is cut out and scaled back to full size.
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
    // A full turn starts again at zero: 270 plus 90 gives 0.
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
    // FlipNext steps through the modes in enum order and returns to FlipNone after the last.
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

// The three flips return new pixels: 0 turns upside down, 1 mirrors left to right, -1 does both.
// Any other type returns a Mat that shares its pixels with the argument.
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

void IAbstractCamera::setVirtualSizes(bool on)
{
    QMutexLocker locker(&mutex);
    virtualSizes = on;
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
            // Keeps the size the device really has, which size no longer tells.
            r.realSize = r.size;
            r.size = QSize(3648, 2736);
        }
    }
}

// Adds ladder sizes above the list's last entry and up to cap, counted in units of 10000 pixels.
// After a last entry of 3648x2736 (998 units), a cap of 1760 admits 4320x3240 (1399) but not
// 4896x3672 (1797). The list must not be empty.
void appendLadder(QList<CameraResolution> &list, const QList<QSize> &ladder, int cap)
{
    // A copy, not a reference: append() may move the list's memory.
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
    bool enlarged;
    QHash<QString, int> table;
    {
        QMutexLocker locker(&mutex);
        enlarged = virtualSizes;
        table = capacities;
    }
    if (list.isEmpty() || !enlarged)
        return list;
    enlargeA3Entries(list);
    if (pid.isEmpty() && vid.isEmpty())
        return list;
    // The ladder as given (3678x2736 and 4320x3420 included).
    static const QList<QSize> ladder
        = { { 3678, 2736 }, { 4320, 3420 }, { 4608, 3456 }, { 4896, 3672 }, { 5248, 3936 },
            { 5440, 4080 }, { 5824, 4368 }, { 6120, 4590 }, { 6336, 4752 } };
    // The key is vendor first, "vid&pid", the reverse of the parameter order. An unknown device
    // gets 0, and appendLadder() then adds nothing.
    const int capacity = table.value(QStringLiteral("%1&%2").arg(vid, pid), 0);
    // A tenth of margin: capacity 1600 gives a cap of 1760, which admits 4608x3456 (1592 units)
    // and stops before 4896x3672 (1797).
    appendLadder(list, ladder, int(capacity * 1.1));
    return list;
}

QList<CameraResolution> IAbstractCamera::getVirtualResolution(QList<CameraResolution> list,
                                                              QString modelName)
{
    bool enlarged;
    {
        QMutexLocker locker(&mutex);
        enlarged = virtualSizes;
    }
    if (list.isEmpty() || !enlarged)
        return list;
    enlargeA3Entries(list);
    if (modelName.isEmpty())
        return list;
    static const QList<QSize> ladder
        = { { 4320, 3240 }, { 4896, 3672 }, { 5440, 4080 }, { 5888, 4416 }, { 6336, 4752 } };
    // The name must begin with two digits and "M.": "16M.x" gives 16 and a cap of 1760 units,
    // while "8M.x" fails this test and gets no ladder.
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
    // Moved before the start, so the start function runs on the new thread. moveToThread() works
    // from the object's present thread, so this must be called there.
    moveToThread(thread);
    connect(thread, &QThread::started, this, std::move(start));
    // Direct, so this runs on the ending thread while the object still belongs to it: release
    // works there, and only from there can the object be moved back to the application's thread.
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
    // finished, and with it the release function, has run when wait() returns, so the thread
    // object can be deleted. Call this from another thread, since a thread cannot wait for itself.
    t->wait();
    delete t;
    thread = nullptr;
    return true;
}
