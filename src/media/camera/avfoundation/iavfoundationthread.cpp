// Opening, closing, resolution and controls of the main back end.

#include "camera/avfoundation/iavfoundationthread.h"

#include "app/iappstate.h"
#include "cameradata/cameralog.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Opens a camera session, picks the device mode for a requested size, and carries out stills,
// armed captures, lamp images and control changes. Public calls record what is wanted under the
// camera mutex, then queue the device work, so streaming starts and stops on the camera thread;
// control writes go straight to the device under m_deviceLock. startCapture builds the session and
// destroySession undoes it, also after a failed start. Stills and captures are armed here and
// completed by the frame handler or by a timer, whichever comes first.
qint64 area(const QSize &s)
{
    // Widened before multiplying, so the product is not computed in int.
    return qint64(s.width()) * s.height();
}

// Width to height within 1 %: scaled one into the other, a picture is not visibly stretched.
bool sameShape(const QSize &a, const QSize &b)
{
    // Keeps zero heights out of the divisions below; an empty size matches no shape.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const double ra = double(a.width()) / a.height(), rb = double(b.width()) / b.height();
    // The tolerance is relative to b: 1600x1200 against 1280x960 differs by 0, while 1280x720
    // (1.778) against 1600x1200 (1.333) differs by 0.444, far over the allowed 0.013.
    return std::abs(ra - rb) <= 0.01 * rb;
}

} // namespace

// The version is compared as text, character by character, so "12.6" reads below "13". When the
// flag is false, the frame handler shows a preview only if more than 80 ms passed since the last
// one.
IAVFoundationThread::IAVFoundationThread()
{
    // Pacing rule: systems whose version reads below "13" preview every frame.
    m_everyFrame = appState().systemVersion < QLatin1String("13");
}

// Closing has to happen here, while this class's members still exist: the teardown given to the
// thread in openCamera deletes the timers and resets m_device.
IAVFoundationThread::~IAVFoundationThread()
{
    closeCamera();
}

// Three passes, each used only if the one before found nothing: the exact size, the smallest mode
// of the same shape covering the size, then the largest mode. With 640x480, 1600x1200 and
// 1920x1080 on offer, 800x600 gives 1600x1200, and 0x0 goes straight to 1920x1080.
VideoMode IAVFoundationThread::chooseMode(const QList<VideoMode> &modes, const QSize &size)
{
    if (modes.isEmpty())
        return VideoMode();
    // Ranking among equals: MJPEG before YUYV, then the higher frame rate.
    auto better = [](const VideoMode &a, const VideoMode &b) {
        if (a.fourcc != b.fourcc)
            return a.fourcc == kFourccMjpeg;
        // A strict comparison, so of two fully equal modes the one listed first stays picked.
        return a.fps > b.fps;
    };
    const VideoMode *pick = nullptr;
    if (size.width() >= 1 && size.height() >= 1) {
        for (const VideoMode &m : modes) {
            if (m.size == size && (!pick || better(m, *pick)))
                pick = &m;
        }
        if (pick)
            return *pick;
        for (const VideoMode &m : modes) {
            // A mode smaller in either direction would have to be scaled up, so it does not count
            // as covering.
            if (!sameShape(m.size, size) || m.size.width() < size.width()
                || m.size.height() < size.height())
                continue;
            if (!pick || area(m.size) < area(pick->size)
                || (area(m.size) == area(pick->size) && better(m, *pick)))
                pick = &m;
        }
        if (pick)
            return *pick;
    }
    for (const VideoMode &m : modes) {
        if (!pick || area(m.size) > area(pick->size)
            || (area(m.size) == area(pick->size) && better(m, *pick)))
            pick = &m;
    }
    // Never null here: the list is not empty, and the last pass takes its first mode when nothing
    // is picked yet.
    return *pick;
}

// Must agree with chooseMode, which later finds the mode for the size returned here. With 640x480
// and 1600x1200 offered, 800x600 comes back unchanged (scaled down from 1600x1200), 3200x2400
// becomes 1600x1200, and 1000x1000 is refused.
QSize IAVFoundationThread::deliverableSize(const QList<CameraResolution> &offered,
                                           const QSize &size)
{
    if (size.width() < 1 || size.height() < 1)
        return QSize();
    QSize covering, largest;
    for (const CameraResolution &r : offered) {
        if (r.size == size)
            return size;
        if (!sameShape(r.size, size))
            continue;
        // The requested size is the answer, not the mode's: applyOutput makes it the output size
        // and frames are scaled to it.
        if (r.size.width() >= size.width() && r.size.height() >= size.height())
            covering = size;
        // A default QSize is -1 by -1, so its area is 1 and the first real size of the right shape
        // replaces it.
        if (area(r.size) > area(largest))
            largest = r.size;
    }
    return covering.isValid() ? covering : largest;
}

// Several modes can share a size and differ in format or rate; they give one entry. Width decides
// the order before height, so 1920x1080 follows 1600x1200, and callers take last() as their
// fallback size.
QList<CameraResolution> IAVFoundationThread::resolutionsOf(const QList<VideoMode> &modes)
{
    QList<CameraResolution> list;
    for (const VideoMode &m : modes) {
        const bool seen = std::any_of(list.cbegin(), list.cend(),
                                      [&](const CameraResolution &r) { return r.size == m.size; });
        if (!seen)
            list.append({ m.size, m.size, 0 });
    }
    std::sort(list.begin(), list.end(), [](const CameraResolution &a, const CameraResolution &b) {
        if (a.size.width() != b.size.width())
            return a.size.width() < b.size.width();
        return a.size.height() < b.size.height();
    });
    return list;
}

// Only hands over the two ends of the session, startCapture and destroySession. The outcome of the
// open arrives later through sgResult.
void IAVFoundationThread::openCamera(const QVariant &id, bool still)
{
    startCameraThread(
        id, still, QStringLiteral("camera %1"), [this] { startCapture(); },
        [this] { destroySession(); });
}

void IAVFoundationThread::closeCamera()
{
    if (stopCameraThread())
        qCInfo(lcCamera) << "Camera session ends." << deviceId;
}

// The device stays in a local until it is known to have a usable mode, so m_device is still null
// after either failure.
bool IAVFoundationThread::initSession()
{
    VideoDeviceError error = VideoDeviceError::Ok;
    std::unique_ptr<IVideoDevice> device = VideoDevices::open(deviceId, &error);
    // Stored before the null check because startCapture reports from it whether the device was
    // busy.
    m_openError = error;
    if (!device) {
        qCCritical(lcCamera) << "camera" << deviceId
                             << "cannot be opened:" << videoDeviceErrorText(error);
        return false;
    }
    if (device->modes().isEmpty()) {
        qCCritical(lcCamera) << "camera" << deviceId << "offers no MJPEG or YUYV mode";
        return false;
    }
    QMutexLocker locker(&m_deviceLock);
    m_device = std::move(device);
    return true;
}

// Also runs on a half-built session, where some pointers are still null. The pointers are nulled
// after deletion because queued calls that arrive later test them to see that the session is gone.
void IAVFoundationThread::destroySession()
{
    // The notifier watches the device's descriptor, so it goes before the device is stopped and
    // released.
    delete m_notifier;
    m_notifier = nullptr;
    delete m_watchdog;
    m_watchdog = nullptr;
    delete m_stillTimer;
    m_stillTimer = nullptr;
    delete m_captureTimer;
    m_captureTimer = nullptr;
    delete m_exposureTimer;
    m_exposureTimer = nullptr;
    {
        // Control calls from other threads hold this lock while they use the device, so it cannot
        // disappear in the middle of one. It is released before the camera mutex is taken below.
        QMutexLocker locker(&m_deviceLock);
        if (m_device)
            m_device->stop();
        m_device.reset();
    }
    m_streaming = false;
    endLampRequest(LampImageResult::CameraLost);
    QMutexLocker locker(&mutex);
    captureCount = 0;
    lastImage = QImage();
    captureFlag = false;
    stillFlag = false;
    stillPending = false;
}

// Collects the ranges into a local first and publishes them in one step, so the camera mutex is
// not held during device calls. A control whose range cannot be read keeps the default-constructed
// values.
void IAVFoundationThread::readParameters()
{
    CameraParameterData p;
    auto read = [this](VideoControl c, ParameterData &out, bool exposure) {
        VideoControlRange r;
        if (m_device->controlRange(c, &r) != VideoDeviceError::Ok)
            return;
        if (exposure) {
            out.minimum = uint(r.minimum);
            out.maximum = uint(r.maximum);
            // The device's own default is not used for exposure: a range of 0 to 1000 gives 420.
            out.defaultValue = double(uint(r.maximum) - uint(r.minimum)) * 0.42;
            out.current = uint(r.current);
        } else {
            out.minimum = r.minimum;
            out.maximum = r.maximum;
            out.defaultValue = r.defaultValue;
            out.current = r.current;
        }
        qCInfo(lcCamera) << deviceId << "control" << int(c) << r.minimum << r.maximum
                         << r.defaultValue << r.current;
    };
    read(VideoControl::Brightness, p.brightness, false);
    read(VideoControl::Contrast, p.contrast, false);
    read(VideoControl::Saturation, p.saturation, false);
    read(VideoControl::FocusAbsolute, p.focus, false);
    read(VideoControl::ExposureAbsolute, p.exposure, true);
    QMutexLocker locker(&mutex);
    parameter = p;
}

// Order matters: the device first, then the size to open at, then the timers, and only then the
// stream. sgResult is emitted once on each path: code 0 when streaming, code 1 otherwise, with a
// flag for a busy device.
void IAVFoundationThread::startCapture()
{
    if (!initSession()) {
        destroySession();
        emit sgResult(IResult { 1, m_openError == VideoDeviceError::Busy });
        return;
    }
    const QList<CameraResolution> list = resolutionsOf(m_device->modes());
    {
        QMutexLocker locker(&mutex);
        resolutionList = list;
        const QSize asked = resolution.size;
        // The size asked before the open may not be deliverable; 0x0 or a shape the device lacks
        // falls back to the last entry of the sorted list.
        QSize size = deliverableSize(list, asked);
        if (!size.isValid() && !list.isEmpty()) {
            if (asked != QSize(0, 0))
                qCInfo(lcCamera) << "camera" << deviceId << "has no size of the shape of" << asked
                                 << "; it opens at its largest";
            size = list.last().size;
        }
        resolution = { size, size, 0 };
        // The preview size follows the opened size if it was unset or the same as the one asked; a
        // different preview size set earlier is kept.
        if (previewResolution.size == QSize(0, 0) || previewResolution.size == asked)
            previewResolution = resolution;
    }
    readParameters();
    m_watchdog = new QTimer(this);
    connect(m_watchdog, &QTimer::timeout, this, &IAVFoundationThread::onWatchdog);
    m_stillTimer = new QTimer(this);
    m_stillTimer->setSingleShot(true);
    m_captureTimer = new QTimer(this);
    m_captureTimer->setSingleShot(true);
    connect(m_captureTimer, &QTimer::timeout, this,
            [this] { failCapture("no capture frame in time"); });
    m_exposureTimer = new QTimer(this);
    m_exposureTimer->setSingleShot(true);
    connect(m_exposureTimer, &QTimer::timeout, this, [this] {
        if (m_lostReported)
            return;
        qCInfo(lcCamera) << "auto exposure..." << deviceId;
        laserControl(false);
    });
    // The timers must exist by now, since a successful start sets the watchdog running.
    applyOutput();
    // applyOutput returns nothing, so m_streaming tells whether setMode and start succeeded;
    // m_openError then holds the reason.
    if (!m_streaming) {
        destroySession();
        emit sgResult(IResult { 1, m_openError == VideoDeviceError::Busy });
        return;
    }
    {
        QMutexLocker locker(&mutex);
        lastPreview.start();
    }
    emit sgResult(IResult { 0 });
    qCInfo(lcCamera) << "open camera success." << deviceId << m_mode.size << m_outSize;
}

// On the object's own thread the change is made before this returns; from another thread it is
// queued. Callers must not hold the camera mutex, which applyOutput takes.
void IAVFoundationThread::requestOutput()
{
    if (QThread::currentThread() == QObject::thread())
        applyOutput();
    else
        QMetaObject::invokeMethod(
            this, [this] { applyOutput(); }, Qt::QueuedConnection);
}

bool IAVFoundationThread::setResolution(const CameraResolution &r)
{
    return switchSize(r, true);
}

// True means the size was accepted, not that frames already have it. The size recorded is the
// deliverable one, so later comparisons with frame sizes match.
bool IAVFoundationThread::switchSize(const CameraResolution &r, bool preview)
{
    bool device;
    {
        QMutexLocker locker(&m_deviceLock);
        device = m_device != nullptr;
    }
    QMutexLocker locker(&mutex);
    if (!device) {
        // Before the session: the resolution to open with, and to return to after stills.
        resolution = r;
        previewResolution = r;
        return false;
    }
    if (r.size.width() < 1 || r.size.height() < 1) {
        // An invalid size changes nothing: the stream keeps its size.
        qCInfo(lcCamera) << "camera" << deviceId << "keeps its size; no frame size" << r.size;
        return false;
    }
    const QSize size = deliverableSize(resolutionList, r.size);
    if (!size.isValid()) {
        // Frames of another shape would be stretched: the stream keeps its size.
        qCInfo(lcCamera) << "camera" << deviceId << "keeps its size; none of the shape of"
                         << r.size;
        return false;
    }
    // Live edging runs on frames of the preview size. A still in flight returns to the size
    // before it, whatever is asked meanwhile.
    if (preview && !m_stillInFlight)
        previewResolution = { size, size, r.fps };
    resolution = { size, size, r.fps };
    // applyOutput may run directly inside requestOutput and locks this mutex itself, so holding on
    // to it would deadlock.
    locker.unlock();
    requestOutput();
    return true;
}

// Pausing stops the stream but keeps the device open, so controls still work and resuming needs no
// new open. The flag changes at once, the stream on the camera thread.
void IAVFoundationThread::setPreviewFlag(const bool &on)
{
    {
        QMutexLocker locker(&mutex);
        previewFlag = on;
        setFramesPaused(!on);
    }
    QMetaObject::invokeMethod(
        this,
        [this, on] {
            if (!m_device)
                return;
            if (on && !m_streaming) {
                applyOutput();
            } else if (!on && m_streaming) {
                delete m_notifier;
                m_notifier = nullptr;
                // Without this, the intended silence would look like a stall and the watchdog
                // would restart the stream.
                m_watchdog->stop();
                m_device->stop();
                m_streaming = false;
            }
        },
        Qt::QueuedConnection);
}

// Records the size to return to, switches the stream, then arms the still. The result is one
// sgStillImage, null on failure, sent by finishStill, which also switches back.
void IAVFoundationThread::stillCaptureImage(const QSize &requested)
{
    QSize size = requested;
    {
        QMutexLocker locker(&mutex);
        // A capture size the device cannot give undistorted takes its largest.
        size = deliverableSize(resolutionList, size);
        if (!size.isValid())
            size = resolutionList.isEmpty() ? resolution.size : resolutionList.last().size;
        m_stillSize = size;
        // Taken before switchSize overwrites resolution with the still size; finishStill reads it
        // to go back.
        previewResolution = resolution;
        m_stillInFlight = true;
    }
    switchSize({ size, size, 0 }, false);
    // Queued after the output change that switchSize posted when called from another thread, so
    // the still is armed once the switch has been tried.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_stillTimer)
                return;
            if (m_lostReported) {
                finishStill(QImage());
                return;
            }
            // The still is the third frame at the new size (the first two let the device
            // settle), however long the device takes to switch; it counts as lost when no
            // frame at its size came kStillDueMs plus kStillTimeoutMs after the request, or
            // kStillTimeoutMs after the last one.
            {
                QMutexLocker locker(&mutex);
                stillPending = true;
                m_stillSettle = kStillSettleFrames;
            }
            // The timer is reused for each still; without this, the handlers of earlier stills
            // would fire as well.
            m_stillTimer->disconnect();
            connect(m_stillTimer, &QTimer::timeout, this, [this] {
                bool late;
                {
                    // Testing and clearing the flag in one locked step lets either the frame
                    // handler or this time-out end the still, not both.
                    QMutexLocker locker(&mutex);
                    late = stillPending;
                    stillPending = false;
                }
                if (late) {
                    qCCritical(lcCamera) << "camera" << deviceId << "no still image in time";
                    finishStill(QImage());
                }
            });
            // 1400 + 3000 = 4400 ms for the first frame at the still size; each settling frame
            // then restarts the timer with 3000 ms.
            m_stillTimer->start(kStillDueMs + kStillTimeoutMs);
        },
        Qt::QueuedConnection);
}

// Clearing captureFlag under the mutex makes a second call, or one after the capture finished,
// return without a signal. A lost camera gets no control writes, but the null image is still
// emitted.
void IAVFoundationThread::failCapture(const char *why)
{
    {
        QMutexLocker locker(&mutex);
        if (!captureFlag)
            return;
        captureFlag = false;
    }
    qCCritical(lcCamera) << "camera" << deviceId << "armed capture failed:" << why;
    if (!m_lostReported) {
        laserControl(false);
        brightnessControl(false);
    }
    emit sgCaptureImage(QImage());
}

// Ends a still, successful or not, and puts the preview size back.
void IAVFoundationThread::finishStill(const QImage &still)
{
    if (m_stillTimer)
        m_stillTimer->stop();
    CameraResolution back;
    {
        QMutexLocker locker(&mutex);
        // The next three frames considered for preview are withheld, since the handler counts
        // warmup up to kWarmupFrames.
        warmup = 0;
        back = previewResolution;
        // Cleared before setResolution below, which records a new preview size only while no still
        // is in flight.
        m_stillInFlight = false;
    }
    emit sgStillImage(still);
    setResolution(back);
}

// Arming returns a null image at once and the picture comes through sgCaptureImage. The frame
// handler turns the laser on at count 0 and takes the picture at count 5, the sixth frame.
// Unarmed, it returns the recent frame directly.
QImage IAVFoundationThread::captureImage(const bool &arm)
{
    if (arm) {
        {
            QMutexLocker locker(&mutex);
            captureCount = 0;
            captureFlag = true;
        }
        // Its frames may never come (a lost or silent camera): it ends when none came for the
        // still's time (the frame handler starts the timer again at each).
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_lostReported)
                    failCapture("camera lost");
                else if (m_captureTimer)
                    m_captureTimer->start(kStillTimeoutMs);
            },
            Qt::QueuedConnection);
        return QImage();
    }
    return recentFrame();
}

// False means the request was not accepted and nothing was queued. The generation number travels
// with the queued work, so its later end calls refer to this request.
bool IAVFoundationThread::requestLampImage()
{
    int generation = 0;
    if (!beginLampRequest(&generation))
        return false;
    QMetaObject::invokeMethod(
        this, [this, generation] { lightForLampImage(generation); }, Qt::QueuedConnection);
    return true;
}

void IAVFoundationThread::lightForLampImage(int generation)
{
    if (!m_device || m_lostReported) {
        endLampRequest(LampImageResult::CameraLost, generation);
        return;
    }
    brightnessControl(true);
    startLampClock(generation);
    // This time-out cannot be cancelled and may fire after the request is over; the generation and
    // the result of endLampRequest keep it from switching off a lamp it no longer owns.
    QTimer::singleShot(kLampSettleMs + kLampTimeoutMs, this, [this, generation] {
        if (endLampRequest(LampImageResult::TimedOut, generation) && !m_lostReported)
            brightnessControl(false);
    });
}

// ---- controls --------------------------------------------------------------------------------

bool IAVFoundationThread::control(VideoControl c, int value)
{
    // Held over both the range query and the write, so destroySession cannot release the device in
    // between.
    QMutexLocker locker(&m_deviceLock);
    if (!m_device)
        return false;
    VideoControlRange range;
    if (m_device->controlRange(c, &range) != VideoDeviceError::Ok) {
        // A missing control is logged once per control, not at each attempt.
        if (!m_missingLogged.contains(int(c))) {
            m_missingLogged.insert(int(c));
            qCCritical(lcCamera) << "camera" << deviceId << "has no control" << int(c);
        }
        return false;
    }
    const VideoDeviceError error = m_device->setControl(c, value);
    if (error != VideoDeviceError::Ok) {
        qCCritical(lcCamera) << "camera" << deviceId << "control" << int(c) << value
                             << videoDeviceErrorText(error) << m_device->errorText();
        return false;
    }
    return true;
}

// The lamp is wired to the focus-auto control with inverted sense: 0 lights it, 1 darkens it.
// setFocusAuto and setFocus write the same control and so affect the lamp too.
bool IAVFoundationThread::brightnessControl(const bool &on)
{
    qCInfo(lcCamera) << (on ? "light brightness..." : "dark brightness...") << deviceId;
    return control(VideoControl::FocusAuto, on ? 0 : 1);
}

bool IAVFoundationThread::laserControl(const bool &on)
{
    qCInfo(lcCamera) << (on ? "open laser..." : "close laser...") << deviceId;
    if (on)
        return control(VideoControl::ExposureAuto, kExposureManual);
    // The automatic item the device offers: aperture priority, else fully automatic.
    int automatic = kExposureAperturePriority;
    {
        // The lock ends with this block because control() below takes the same non-recursive
        // mutex. If the range cannot be read, aperture priority stays the choice.
        QMutexLocker locker(&m_deviceLock);
        VideoControlRange range;
        if (m_device
            && m_device->controlRange(VideoControl::ExposureAuto, &range) == VideoDeviceError::Ok
            && range.maximum < kExposureAperturePriority)
            automatic = kExposureAuto;
    }
    return control(VideoControl::ExposureAuto, automatic);
}

bool IAVFoundationThread::setFocusAuto()
{
    qCInfo(lcCamera) << "auto focus." << deviceId;
    return control(VideoControl::FocusAuto, 1);
}

// The return value covers only the locking step; the switch back comes from m_exposureTimer, and a
// second call within 100 ms restarts that wait.
bool IAVFoundationThread::setExposureAuto()
{
    // Locked, 100 ms, then continuous: manual exposure, then automatic again.
    qCInfo(lcCamera) << "lock exposure..." << deviceId;
    if (!control(VideoControl::ExposureAuto, kExposureManual))
        return false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_exposureTimer)
                m_exposureTimer->start(kExposureLockMs);
        },
        Qt::QueuedConnection);
    return true;
}

bool IAVFoundationThread::setWhiteBalanceAuto()
{
    qCInfo(lcCamera) << "auto whitebalance..." << deviceId;
    return control(VideoControl::AutoWhiteBalance, 1);
}

// Automatic focus is switched off before the value is written. The value is written even if that
// fails, but the result is true only when both succeed.
bool IAVFoundationThread::setFocus(const QVariant &value)
{
    qCInfo(lcCamera) << "Manual focus:" << value << deviceId;
    const bool manual = control(VideoControl::FocusAuto, 0);
    return control(VideoControl::FocusAbsolute, value.toInt()) && manual;
}

// Manual mode comes first, as in setFocus, and both writes are attempted. This is the same control
// as the line laser, so setting an exposure also puts it in the laser's on state.
bool IAVFoundationThread::setExposure(const QVariant &value)
{
    qCInfo(lcCamera) << "Manual exposure:" << value << deviceId;
    const bool manual = control(VideoControl::ExposureAuto, kExposureManual);
    return control(VideoControl::ExposureAbsolute, value.toInt()) && manual;
}

bool IAVFoundationThread::setContrast(const QVariant &value)
{
    return control(VideoControl::Contrast, value.toInt());
}

bool IAVFoundationThread::setSaturation(const QVariant &value)
{
    return control(VideoControl::Saturation, value.toInt());
}

bool IAVFoundationThread::setBrightness(const QVariant &value)
{
    return control(VideoControl::Brightness, value.toInt());
}
