// Opening, closing, resolution changes, controls and registers of the libuvc back end.

#include "camera/uvc/iuvcthread.h"

#include "cameradata/cameralog.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// "pid:vid" -> the two hexadecimal texts (first part, last part).
void splitId(const QString &id, QString *pid, QString *vid)
{
    // Splitting yields at least one part, so first() and last() are valid even for an empty id.
    // Without a colon both results are the same text.
    const QStringList parts = id.split(QLatin1Char(':'));
    *pid = parts.first();
    *vid = parts.last();
}

} // namespace

IUvcThread::IUvcThread() = default;

// libuvc holds this object as its callback's argument, so the stream has to stop before the
// members go.
IUvcThread::~IUvcThread()
{
    closeCamera();
}

// Hands over two functions: the first opens the device and starts the stream, the second releases
// everything libuvc gave out.
void IUvcThread::openCamera(const QVariant &id, bool still)
{
    startCameraThread(
        id, still, QStringLiteral("uvc %1"), [this] { startCapture(); },
        [this] {
            closeuvc();
            qCInfo(lcCamera) << "quit libuvc thread";
        });
}

void IUvcThread::closeCamera()
{
    // Without a camera thread nobody runs the clean-up given to openCamera, so it is done here.
    // closeuvc skips whatever is null, so closing twice does no harm.
    if (!thread) {
        closeuvc();
        return;
    }
    qCInfo(lcCamera) << "quit libuvc thread...";
    stopCameraThread();
}

// Ends a failed start with result 1 and the busy mark, which is set when uvc_open answers
// UVC_ERROR_BUSY. The mark is cleared afterwards so that a later failure of another kind does not
// carry it. Nothing is released here; what was opened stays in the members until closeuvc.
bool IUvcThread::failStart(const char *perror, uvc_error_t code, const QString &log)
{
    uvc_perror(code, perror);
    if (!log.isEmpty())
        qCCritical(lcCamera).noquote() << log;
    reopenFlag = false;
    emit sgResult(IResult { 1, m_openBusy });
    m_openBusy = false;
    return false;
}

// Goes from context to device, handle, format, mode and running stream, and leaves at the first
// step that fails. With reopenFlag set, the mode list, the chosen resolution and the control
// ranges stay as they are, and success is not announced again.
void IUvcThread::startCapture()
{
    // Null first, so that closeuvc after a failed start releases just what this start obtained.
    context = nullptr;
    device = nullptr;
    handle = nullptr;
    uvc_error_t res = uvc_init(&context, nullptr);
    if (res < 0) {
        failStart("uvc_init", res, QStringLiteral("uvc_init error."));
        closeuvc();
        return;
    }
    qCInfo(lcCamera) << "uvc initialized";

    QString pidText, vidText;
    splitId(deviceId, &pidText, &vidText);
    bool okPid = false, okVid = false;
    // A part that is not hexadecimal converts to 0, which libuvc takes as "any device". The search
    // below passes -1 instead, which matches none. Note that it wants the vendor first, while the
    // id has the product first.
    const int pid = pidText.toInt(&okPid, 16);
    const int vid = vidText.toInt(&okVid, 16);
    res = uvc_find_device(context, &device, okVid ? vid : -1, okPid ? pid : -1, nullptr);
    if (res < 0 || !okPid || !okVid) {
        device = nullptr;
        failStart("uvc_find_device", res < 0 ? res : UVC_ERROR_NO_DEVICE,
                  QStringLiteral("not find camera device: pid=%1 vid=%2").arg(pidText, vidText));
        return;
    }
    qCInfo(lcCamera).noquote()
        << QStringLiteral("Device found: pid=%1 vid=%2").arg(pidText, vidText);

    {
        // Control calls from other threads test handle under this lock, so they find it either
        // null or fully open.
        QMutexLocker deviceLock(&m_deviceLock);
        res = uvc_open(device, &handle);
    }
    if (res < 0) {
        handle = nullptr;
        m_openBusy = res == UVC_ERROR_BUSY;
        QString log = QStringLiteral("uvc_open error: %1").arg(int(res));
        if (res == UVC_ERROR_ACCESS)
            log += QStringLiteral("; no permission for USB device %1:%2, add a udev rule such as "
                                  "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"%1\", "
                                  "ATTRS{idProduct}==\"%2\", TAG+=\"uaccess\"")
                       .arg(vidText, pidText);
        failStart("uvc_open", res, log);
        return;
    }
    qCInfo(lcCamera) << "Device opened";

    qCInfo(lcCamera) << "lib uvc default use YUY2";
    const uvc_format_desc_t *format = chooseFormat(uvc_get_format_descs(handle), &frameFormat);
    if (frameFormat == UVC_FRAME_FORMAT_MJPEG)
        qCInfo(lcCamera) << "lib uvc use MJPEG";

    if (!reopenFlag) {
        QList<CameraResolution> list
            = getVirtualResolution(resolutionsOf(format), pidText, vidText);
        if (list.isEmpty()) {
            qCCritical(lcCamera) << "get resolutions is null";
            reopenFlag = false;
            emit sgResult(IResult { 1 });
            return;
        }
        QMutexLocker locker(&mutex);
        resolutionList = list;
        resolution = chooseResolution(list, resolution);
        QStringList offered;
        for (const CameraResolution &r : list)
            offered
                << QStringLiteral("%1x%2@%3").arg(r.size.width()).arg(r.size.height()).arg(r.fps);
        qCInfo(lcCamera).noquote()
            << "modes" << offered.join(QLatin1Char(' ')) << "; chosen" << resolution.size.width()
            << "x" << resolution.size.height() << "@" << resolution.fps;
    }

    // Copied out, so that the camera mutex is free during the USB requests that follow.
    CameraResolution want;
    {
        QMutexLocker locker(&mutex);
        want = resolution;
    }
    // Held from the negotiation until m_streaming is set, so no other thread sees a half-started
    // stream. Where both locks are needed, the device lock is taken first and the camera mutex
    // inside it; the reverse order could deadlock.
    QMutexLocker deviceLock(&m_deviceLock);
    res = uvc_get_stream_ctrl_format_size(handle, &streamCtrl, frameFormat, want.size.width(),
                                          want.size.height(), want.fps);
    uvc_print_stream_ctrl(&streamCtrl, stderr);
    bool still = false;
    {
        QMutexLocker locker(&mutex);
        still = stillFlag;
        stillFlag = false;
    }
    if (still) {
        // libuvc 0.0.6 offers no still-image negotiation.
        uvc_perror(UVC_ERROR_NOT_SUPPORTED, "still image error info.");
        qCInfo(lcCamera) << "uvc camera not support still capture image.";
    }
    if (res < 0) {
        // Released before failStart emits its signal: a directly connected slot may call a method
        // that takes this lock.
        deviceLock.unlock();
        failStart("get_mode", res, QString());
        return;
    }
    res = uvc_start_streaming(handle, &streamCtrl, &IUvcThread::uvccallbackfun1, this, 0);
    if (res < 0) {
        deviceLock.unlock();
        failStart("start_streaming", res, QString());
        return;
    }
    m_streaming = true;
    deviceLock.unlock();
    {
        QMutexLocker locker(&mutex);
        // 30 fps gives 33 ms. A rate of 0 counts as 1 fps, giving 1000 ms instead of a division by
        // zero.
        setFramePeriod(1000 / std::max(1, want.fps));
    }
    // Five frame periods, but at least two seconds: 30 fps gives 166 ms and so 2000, 2 fps gives
    // 2500, 1 fps gives 5000.
    startWatchdog(std::max(2000, 5000 / std::max(1, want.fps)));
    if (reopenFlag) {
        reopenFlag = false;
        return;
    }
    readRanges();
    emit sgResult(IResult { 0 });
    reopenFlag = false;
}

// Replaces an earlier timer and takes the present frame count as the baseline, so the first tick
// already judges a full interval. The timer has to be made and started on the thread this object
// lives in.
void IUvcThread::startWatchdog(int intervalMs)
{
    delete m_watchdog;
    m_watchdog = new QTimer(this);
    m_watchdog->setObjectName(QStringLiteral("watchdog"));
    m_framesSeen = m_frames.load();
    m_restarts = 0;
    connect(m_watchdog, &QTimer::timeout, this, &IUvcThread::onWatchdog);
    m_watchdog->start(intervalMs);
}

// Compares the frame count with that of the last tick. The first tick without a new frame restarts
// the stream, the second in a row declares the camera lost. With ticks every 2000 ms, a camera
// that falls silent is reported four to six seconds after its last frame, since the tick after
// that frame still sees a change.
void IUvcThread::onWatchdog()
{
    {
        QMutexLocker locker(&mutex);
        if (m_lost)
            return;
    }
    const quint64 frames = m_frames.load();
    if (frames != m_framesSeen) {
        m_framesSeen = frames;
        // One new frame is enough to allow another restart at the next stall.
        m_restarts = 0;
        return;
    }
    {
        // A null handle does not count as quiet: the check goes on to restartStream, which fails
        // without a handle unless streamRestarter is set.
        QMutexLocker deviceLock(&m_deviceLock);
        // A stream stopped on purpose (preview off, a resolution change under way) is quiet.
        if (handle && !m_streaming)
            return;
    }
    if (m_restarts == 0) {
        qCCritical(lcCamera) << "camera" << deviceId << "stalled; restarting the stream";
        m_restarts = 1;
        if (!restartStream())
            reportLost(QStringLiteral("the stream does not restart"));
        return;
    }
    reportLost(QStringLiteral("no frame after a stream restart"));
}

// Starts again with the mode already negotiated in streamCtrl. A streamRestarter, when set,
// replaces all of it and runs without the device lock. Stopping waits for libuvc's callback thread
// to finish, so code run by the callback must not wait for the device lock.
bool IUvcThread::restartStream()
{
    if (streamRestarter)
        return streamRestarter();
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    if (m_streaming)
        uvc_stop_streaming(handle);
    const uvc_error_t res
        = uvc_start_streaming(handle, &streamCtrl, &IUvcThread::uvccallbackfun1, this, 0);
    uvc_perror(res, "start streaming");
    m_streaming = res == UVC_SUCCESS;
    return m_streaming;
}

// Declares the camera lost once; m_lost turns later calls away. Every request still waiting then
// gets its answer: the lamp image, the armed capture and the still. The mutex is released before
// that, because failCapture takes it again.
void IUvcThread::reportLost(const QString &why)
{
    bool still = false;
    {
        QMutexLocker locker(&mutex);
        if (m_lost)
            return;
        m_lost = true;
        // The last frame is stale now: no capture may hand it out as a new picture.
        dropFrames();
        // Taken over under the mutex, so the still's own timer finds it cleared and sends no
        // second null picture.
        still = m_stillPending;
        m_stillPending = false;
    }
    qCCritical(lcCamera) << "camera" << deviceId << "lost:" << why;
    emit sgResult(IResult { 3 });
    endLampRequest(LampImageResult::CameraLost);
    failCapture(-1);
    if (still)
        emit sgStillImage(QImage());
}

// Ends an armed capture when no frame has come for kStillTimeoutMs. The time runs from
// m_captureFrameClock, not from the arming: if the clock was restarted 300 ms ago, the check comes
// back after the remaining kStillTimeoutMs - 300. A timer of an earlier arming carries an old
// generation and does nothing.
void IUvcThread::captureDue(int generation)
{
    qint64 left = 0;
    {
        QMutexLocker locker(&mutex);
        if (!captureFlag || generation != m_captureGeneration)
            return;
        left = kStillTimeoutMs - m_captureFrameClock.elapsed();
    }
    if (left > 0) {
        QTimer::singleShot(int(left), this, [this, generation] { captureDue(generation); });
        return;
    }
    failCapture(generation);
}

// Ends the armed capture of this generation, or whichever is armed when generation is negative.
// Clearing captureFlag under the mutex lets just one of several callers through, so a capture gets
// one null picture.
void IUvcThread::failCapture(int generation)
{
    {
        QMutexLocker locker(&mutex);
        if (!captureFlag || (generation >= 0 && generation != m_captureGeneration))
            return;
        captureFlag = false;
    }
    qCCritical(lcCamera) << "camera" << deviceId << "armed capture failed";
    // Queued, since the caller may be on another thread and should not wait for the device lock.
    // The laser and the bridge light both go off, whichever was lit.
    queueRegister(kRegisterLineLaser, 0);
    queueRegister(kRegisterBridgeLight, 0);
    emit sgCaptureImage(QImage());
}

// Asks the device for four values of each control under the device lock, collects them in a local
// record and publishes them under the camera mutex. The slow USB requests thus never hold up users
// of that mutex.
void IUvcThread::readRanges()
{
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return;
    // This order fixes the indexes used below: 0 minimum, 1 maximum, 2 default, 3 current.
    const uvc_req_code reqs[4] = { UVC_GET_MIN, UVC_GET_MAX, UVC_GET_DEF, UVC_GET_CUR };
    auto store = [](ParameterData &p, const QVariant v[4]) {
        p.minimum = v[0];
        p.maximum = v[1];
        p.defaultValue = v[2];
        p.current = v[3];
    };
    CameraParameterData out;
    QVariant v[4];
    int16_t s16[4] = {};
    uint16_t u16[4] = {};
    uint32_t u32[4] = {};
    for (int i = 0; i < 4; ++i) {
        uvc_get_brightness(handle, &s16[i], reqs[i]);
        // Brightness is signed, so -64 stays -64; the other controls are read as unsigned.
        v[i] = int(s16[i]);
    }
    store(out.brightness, v);
    qCInfo(lcCamera) << "brightness:" << s16[0] << s16[1] << s16[2] << s16[3];
    for (int i = 0; i < 4; ++i) {
        uvc_get_contrast(handle, &u16[i], reqs[i]);
        v[i] = int(u16[i]);
    }
    store(out.contrast, v);
    qCInfo(lcCamera) << "contrast:" << u16[0] << u16[1] << u16[2] << u16[3];
    for (int i = 0; i < 4; ++i) {
        uvc_get_saturation(handle, &u16[i], reqs[i]);
        v[i] = int(u16[i]);
    }
    store(out.saturation, v);
    qCInfo(lcCamera) << "saturation:" << u16[0] << u16[1] << u16[2] << u16[3];
    for (int i = 0; i < 4; ++i) {
        uvc_get_focus_abs(handle, &u16[i], reqs[i]);
        v[i] = int(u16[i]);
    }
    store(out.focus, v);
    qCInfo(lcCamera) << "focus:" << u16[0] << u16[1] << u16[2] << u16[3];
    for (int i = 0; i < 4; ++i) {
        uvc_get_exposure_abs(handle, &u32[i], reqs[i]);
        v[i] = uint(u32[i]);
    }
    // The device's own default is replaced by one worked out from the minimum and maximum; the log
    // line still shows what the device said.
    v[2] = exposureDefault(u32[0], u32[1]);
    store(out.exposure, v);
    qCInfo(lcCamera) << "exposure:" << u32[0] << u32[1] << u32[2] << u32[3];
    deviceLock.unlock();
    QMutexLocker locker(&mutex);
    // The whole record is assigned, so the flag has to be saved around it; the freshly read record
    // does not carry the one in use.
    auto keepFlag = [](ParameterData &to, const ParameterData &from) {
        const bool flag = to.flag;
        to = from;
        to.flag = flag;
    };
    keepFlag(parameter.brightness, out.brightness);
    keepFlag(parameter.contrast, out.contrast);
    keepFlag(parameter.saturation, out.saturation);
    keepFlag(parameter.focus, out.focus);
    keepFlag(parameter.exposure, out.exposure);
}

// Releases in the reverse order of opening: stream, handle, device reference, context. Each
// pointer is nulled after its release, so a second call finds nothing to do.
void IUvcThread::closeuvc()
{
    // Goes first, so that no tick can take the closing for a stall.
    delete m_watchdog;
    m_watchdog = nullptr;
    {
        QMutexLocker deviceLock(&m_deviceLock);
        if (handle) {
            if (m_streaming)
                uvc_stop_streaming(handle);
            m_streaming = false;
            qCInfo(lcCamera) << "stop streaming.";
            uvc_close(handle);
            qCInfo(lcCamera) << "device closed";
            handle = nullptr;
        }
        if (device) {
            uvc_unref_device(device);
            qCInfo(lcCamera) << "uvc unref";
            device = nullptr;
        }
        if (context) {
            uvc_exit(context);
            qCInfo(lcCamera) << "uvc exited";
            context = nullptr;
        }
    }
    // A waiting lamp request is answered. A waiting capture or still is dropped without a picture,
    // and its timer returns because the flag is cleared.
    endLampRequest(LampImageResult::CameraLost);
    QMutexLocker locker(&mutex);
    captureCount = 0;
    captureFlag = false;
    stillFlag = false;
    m_stillPending = false;
}

// Pauses or resumes the frames first, then the stream itself. While the preview is off m_streaming
// is false, which keeps the watchdog from taking the silence for a stall. Asking for the present
// state again changes nothing.
void IUvcThread::setPreviewFlag(const bool &on)
{
    {
        QMutexLocker locker(&mutex);
        setFramesPaused(!on);
    }
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return;
    if (on && !m_streaming) {
        const uvc_error_t res
            = uvc_start_streaming(handle, &streamCtrl, &IUvcThread::uvccallbackfun1, this, 0);
        uvc_perror(res, "start streaming");
        m_streaming = res == UVC_SUCCESS;
    } else if (!on && m_streaming) {
        uvc_stop_streaming(handle);
        m_streaming = false;
    }
}

// Switches the running stream to a listed size and returns true only when the device streams in
// the new mode. The match is by size alone: the rate comes from the first entry of that size, so
// asking for 10 fps where the entry says 30 gives 30.
bool IUvcThread::setResolution(const CameraResolution &r)
{
    // A copy, so that entry stays valid after the mutex is released.
    QList<CameraResolution> list;
    {
        QMutexLocker locker(&mutex);
        list = resolutionList;
    }
    auto entry = std::find_if(list.cbegin(), list.cend(),
                              [&](const CameraResolution &e) { return e.size == r.size; });
    if (!list.isEmpty() && entry == list.cend()) {
        // Not one of its sizes: the stream and the record keep theirs.
        qCInfo(lcCamera) << "camera" << deviceId << "keeps its size; it offers no" << r.size;
        return false;
    }
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle) {
        // Before the open: the size to open with (0x0 the largest).
        QMutexLocker locker(&mutex);
        resolution = r;
        // False although the size was noted: no stream has changed yet.
        return false;
    }
    if (entry == list.cend())
        return false; // no list to choose from
    // An enlarged entry streams at the device mode it stands for, as at start-up.
    const QSize mode = entry->realSize.isEmpty() ? entry->size : entry->realSize;
    // Kept for the way back, as streamCtrl is overwritten once the new mode is negotiated.
    const uvc_stream_ctrl_t previous = streamCtrl;
    if (m_streaming)
        uvc_stop_streaming(handle);
    m_streaming = false;
    qCInfo(lcCamera) << "stop streaming" << mode << entry->fps;
    uvc_stream_ctrl_t ctrl {};
    uvc_error_t res = uvc_get_stream_ctrl_format_size(handle, &ctrl, frameFormat, mode.width(),
                                                      mode.height(), entry->fps);
    uvc_perror(res, "change size");
    bool changed = res == UVC_SUCCESS;
    if (changed) {
        streamCtrl = ctrl;
        res = uvc_start_streaming(handle, &streamCtrl, &IUvcThread::uvccallbackfun1, this, 0);
        uvc_perror(res, "start streaming");
        m_streaming = res == UVC_SUCCESS;
        changed = m_streaming;
    }
    if (!changed) {
        // Back to the mode that streamed before.
        streamCtrl = previous;
        res = uvc_start_streaming(handle, &streamCtrl, &IUvcThread::uvccallbackfun1, this, 0);
        uvc_perror(res, "start streaming");
        m_streaming = res == UVC_SUCCESS;
    }
    deviceLock.unlock();
    {
        QMutexLocker locker(&mutex);
        if (changed) {
            // Records the mode the device really streams: for an entry of 4000x3000 with realSize
            // 2000x1500 the size noted is 2000x1500.
            resolution = r;
            resolution.size = mode;
            resolution.fps = entry->fps;
            setFramePeriod(1000 / std::max(1, entry->fps));
        }
    }
    // A refused size is no loss as long as the former mode runs again; the camera is lost when
    // neither starts.
    if (!m_streaming)
        reportLost(QStringLiteral("cannot restart streaming"));
    return changed;
}

void IUvcThread::stillCaptureImage(const QSize &)
{
    // No still negotiation in this libuvc: the next decoded frame is the still.
    int generation = 0;
    {
        QMutexLocker locker(&mutex);
        if (m_lost) {
            // Released by hand, so that a slot called directly by the signal can use this object
            // again.
            locker.unlock();
            emit sgStillImage(QImage());
            return;
        }
        m_stillPending = true;
        // A newer request outdates the timer of the one before, which could otherwise end this
        // still too early.
        generation = ++m_stillGeneration;
    }
    qCInfo(lcCamera) << "start still image.";
    // A still that never comes (no frames) is answered with a null picture.
    QTimer::singleShot(kStillTimeoutMs, this, [this, generation] {
        {
            QMutexLocker locker(&mutex);
            if (!m_stillPending || generation != m_stillGeneration)
                return;
            m_stillPending = false;
        }
        qCCritical(lcCamera) << "camera" << deviceId << "still image did not come";
        emit sgStillImage(QImage());
    });
}

// With arm set it returns a null image at once and the outcome comes later through sgCaptureImage;
// without it, it returns the recent frame.
QImage IUvcThread::captureImage(const bool &arm)
{
    if (arm) {
        int generation = 0;
        bool lost = false;
        {
            QMutexLocker locker(&mutex);
            captureCount = 0;
            captureFlag = true;
            generation = ++m_captureGeneration;
            m_captureFrameClock.start();
            lost = m_lost;
        }
        if (lost) {
            // Goes through failCapture, so that the lights are switched off and the null picture
            // is sent, as after a timeout.
            failCapture(generation);
            return QImage();
        }
        // Its frames may never come: it ends when none came for the still's time.
        QTimer::singleShot(kStillTimeoutMs, this, [this, generation] { captureDue(generation); });
        return QImage();
    }
    return recentFrame();
}

// False means the request was not accepted. True means it will be answered, even when the camera
// is already lost and the answer is CameraLost.
bool IUvcThread::requestLampImage()
{
    int generation = 0;
    if (!beginLampRequest(&generation))
        return false;
    bool lost;
    {
        QMutexLocker locker(&mutex);
        lost = m_lost;
    }
    if (lost) {
        endLampRequest(LampImageResult::CameraLost, generation);
        return true;
    }
    // On the camera thread: the register write waits for the device lock, not the GUI.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            writeRegister(kRegisterBridgeLight, 1);
            // Started after the write returns, so time spent waiting for the device lock is not
            // counted.
            startLampClock(generation);
            QTimer::singleShot(kLampSettleMs + kLampTimeoutMs, this, [this, generation] {
                // Switches the light off only if this timer ended its own request; otherwise it
                // could darken a later one.
                if (endLampRequest(LampImageResult::TimedOut, generation))
                    writeRegister(kRegisterBridgeLight, 0);
            });
        },
        Qt::QueuedConnection);
    return true;
}

// ---- controls: under the device lock, never the camera mutex --------------------------------

bool IUvcThread::setFocusAuto()
{
    // Held through the 200 ms pause as well, so other controls and register writes wait until
    // autofocus is on again.
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    uvc_perror(uvc_set_focus_auto(handle, 0), "set_exp_autofucus close");
    QThread::msleep(200);
    uvc_perror(uvc_set_focus_auto(handle, 1), "set_exp_autofucus open");
    qCInfo(lcCamera) << "auto fcous.";
    return true;
}

bool IUvcThread::setExposureAuto()
{
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    uvc_perror(uvc_set_ae_mode(handle, 8), "open auto exposure");
    qCInfo(lcCamera) << "auto exposure.";
    return true;
}

bool IUvcThread::setWhiteBalanceAuto()
{
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    const uvc_error_t res = uvc_set_white_balance_temperature_auto(handle, 1);
    uvc_perror(res, "open auto white_balance");
    qCInfo(lcCamera) << "auto white_balance." << int(res);
    return res == UVC_SUCCESS;
}

// Contrast, saturation and brightness report success here without touching the device.
bool IUvcThread::setContrastAuto()
{
    return true;
}
bool IUvcThread::setSaturationAuto()
{
    return true;
}
bool IUvcThread::setBrightnessAuto()
{
    return true;
}

bool IUvcThread::setFocus(const QVariant &value)
{
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    // Autofocus goes off first, or it could move the lens away from the position set next.
    uvc_perror(uvc_set_focus_auto(handle, 0), "set_exp_autofucus close");
    uvc_perror(uvc_set_focus_abs(handle, uint16_t(value.toInt())), "uvc_get_focus_abs");
    qCInfo(lcCamera) << "Manual focus:" << value.toInt();
    return true;
}

bool IUvcThread::setExposure(const QVariant &value)
{
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    // Manual mode has to come first: in an automatic mode the camera chooses the exposure time
    // itself.
    uvc_perror(uvc_set_ae_mode(handle, 1), "close auto exposure");
    uvc_perror(uvc_set_exposure_abs(handle, uint32_t(value.toInt())), "uvc_set_exposure_abs");
    qCInfo(lcCamera) << "Manual exposure:" << value.toInt();
    return true;
}

bool IUvcThread::setContrast(const QVariant &value)
{
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    uvc_perror(uvc_set_contrast(handle, uint16_t(value.toInt())), "set_exp_contrast");
    return true;
}

bool IUvcThread::setSaturation(const QVariant &value)
{
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    uvc_perror(uvc_set_saturation(handle, uint16_t(value.toInt())), "set_exp_saturation");
    return true;
}

bool IUvcThread::setBrightness(const QVariant &value)
{
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return false;
    uvc_perror(uvc_set_brightness(handle, int16_t(value.toInt())), "set_exp_brightness");
    return true;
}

// ---- register side channel --------------------------------------------------------------------

int IUvcThread::usb_reg_write(uvc_device_handle *h, int reg, int value)
{
    const int roll = uvc_set_roll_abs(h, int16_t(reg));
    if (roll != 0)
        return roll;
    return uvc_set_focus_abs(h, uint16_t(value));
}

// Selects the register through roll and reads its content back as the current focus. On failure
// *value is left untouched.
int IUvcThread::usb_reg_read(uvc_device_handle *h, int reg, int *value)
{
    const int roll = uvc_set_roll_abs(h, int16_t(reg));
    if (roll != 0)
        return roll;
    uint16_t v = 0;
    const int res = uvc_get_focus_abs(h, &v, UVC_GET_CUR);
    if (res != 0)
        return res;
    *value = int(v);
    return 0;
}

// The device lock spans both steps of usb_reg_write, so no other access can select another
// register in between. A registerWriter, when set, takes the write instead and is called without
// the lock.
int IUvcThread::writeRegister(int reg, int value)
{
    if (registerWriter)
        return registerWriter(reg, value);
    QMutexLocker deviceLock(&m_deviceLock);
    if (!handle)
        return UVC_ERROR_INVALID_DEVICE;
    return usb_reg_write(handle, reg, value);
}

void IUvcThread::queueRegister(int reg, int value)
{
    // Runs on this object's thread (the camera thread), outside libuvc's callback.
    QMetaObject::invokeMethod(
        this, [this, reg, value] { writeRegister(reg, value); }, Qt::QueuedConnection);
}

// Register writes return 0 on success, so a missing device, which gives an error code, comes out
// as false.
bool IUvcThread::uvcLineControl(const bool &on)
{
    return writeRegister(kRegisterLineLaser, on ? 1 : 0) == 0;
}
bool IUvcThread::uvcBridgeControl(const bool &on)
{
    return writeRegister(kRegisterBridgeLight, on ? 1 : 0) == 0;
}
bool IUvcThread::uvcCrosslineControl(const bool &on)
{
    return writeRegister(115, on ? 1 : 0) == 0;
}
bool IUvcThread::uvcLampLightControl(int &level)
{
    // The level is passed on rather than reduced to 0 or 1, cut to the 16 bits the focus control
    // carries.
    return writeRegister(120, uint16_t(level)) == 0;
}
