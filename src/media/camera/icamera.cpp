/*
 * Keeps at most one current camera back end for the program and passes calls and pictures between
 * it and the rest. Opening closes the old camera, builds a new back end, gives it its settings and
 * starts it. Its signals come back through handlers that compare the sender with currentCamera or
 * with the running scan's camera, so late results of a replaced camera are ignored. A scan is a
 * small state machine on top (lamp, laser, still, ended), moved on by those same signals and
 * answered by one queued sgScan. Closing ends the scan, then the camera thread, then delivers what
 * is still queued, and only then deletes the back end.
 */
#include "camera/icamera.h"

#include "app/iappstate.h"
#include "app/iglobals.h"
#include "camera/avfoundation/iavfoundationthread.h"
#include "camera/uvc/iuvcapi.h"
#include "camera/uvc/iuvcthread.h"
#include "cameradata/cameralog.h"
#include "platform/ivideodevice.h"

#include <algorithm>

#include <QCoreApplication>

// Built on the first call, and queued results are delivered in the thread that made that call, so
// it belongs on the GUI thread.
ICamera *ICamera::instance()
{
    static ICamera camera;
    return &camera;
}

namespace {

// A camera still open when the application object goes is closed then: its thread must not
// run on while the program's globals are destroyed.
void closeCameraAtExit()
{
    ICamera::instance()->closeAtExit();
}

} // namespace

// The short way out: unlike destroyCamera it ends no scan and emits no signal of its own.
// currentCamera is cleared first, so a result arriving during the close counts as stale.
void ICamera::closeAtExit()
{
    IAbstractCamera *camera = currentCamera;
    currentCamera = nullptr;
    if (!camera)
        return;
    qCInfo(lcCamera) << "camera still open at exit; closing it";
    camera->closeCamera();
    delete camera;
}

ICamera::ICamera()
    : QObject(nullptr)
{
    // The back end emits from its camera thread, and Qt can queue a signal argument to another
    // thread only when its type is registered.
    qRegisterMetaType<IResult>("IResult");
    qRegisterMetaType<CameraResolution>("CameraResolution");
    qRegisterMetaType<LampImageResult>("LampImageResult");
    qRegisterMetaType<ScanCapture>("ScanCapture");
    initDefaultCamera();
    const QString backend = qEnvironmentVariable("PALLARIX_CAMERA_BACKEND");
    // Despite its name, the flag selects the V4L2 back end here. Only the exact text "uvc" turns
    // it off: unset, "UVC" or any other value leaves V4L2 chosen.
    useAVFoundation = backend != QLatin1String("uvc");
    if (useAVFoundation && !backend.isEmpty())
        qCInfo(lcCamera) << "unknown PALLARIX_CAMERA_BACKEND" << backend << "; using V4L2";
    else
        qCInfo(lcCamera) << "camera back end:" << (useAVFoundation ? "V4L2" : "libuvc");
    // Post routines run while the application object is being destroyed, which is before this
    // function-local static goes. Registering here means the routine exists only once there is an
    // instance to close.
    qAddPostRoutine(closeCameraAtExit);
}

QString ICamera::systemVersionForMacOS()
{
    return systemProductVersion();
}

void ICamera::initDefaultCamera()
{
    // The maker's camera models are not known here: the built-in table is empty, so every
    // camera is offered with kind 0 and no scanner or laser flag (synthetic rows aside).
    defaultCameras.clear();
}

// Built anew on each call, so it follows the devices present. Built-in rows come before device
// rows, and validCompanyCameras takes the first match, so a built-in row would win over a device's
// own.
QList<DefaultCameraData> ICamera::deviceTable() const
{
    QList<DefaultCameraData> table = defaultCameras;
    for (const VideoDeviceInfo &d : VideoDevices::list()) {
        if (d.hasRow)
            table.append({ d.rowPid, d.rowVid, d.type, d.isScanner, d.hasLaser });
    }
    return table;
}

// Keyed by the device's own ids, vendor first: vid 1234 and pid abcd give "1234&abcd". A capacity
// of 500 stands for 5,000,000 pixels. Zero or negative capacities are left out, and of two devices
// with the same ids the later one counts.
QHash<QString, int> ICamera::capacityTable() const
{
    QHash<QString, int> table;
    for (const VideoDeviceInfo &d : VideoDevices::list()) {
        if (d.hasRow && d.capacity > 0)
            table.insert(QStringLiteral("%1&%2").arg(d.vid, d.pid), d.capacity);
    }
    return table;
}

QList<ICameraInfo> ICamera::validCameras(bool useDeviceName)
{
    Q_UNUSED(useDeviceName) // one id form, "pid:vid", for both
    QList<ICameraInfo> out;
    // The same condition as in createCamera, and the two must stay alike: the deviceId listed here
    // is what openCamera later hands to the back end chosen there.
    if (!useAVFoundation && qEnvironmentVariableIsEmpty("PALLARIX_SYNTHETIC_CAMERA")) {
        // The camera libuvc holds has no video node: list the USB devices instead.
        out = IUvcApi::usbVideoDevices();
        for (const ICameraInfo &info : out)
            qCInfo(lcCamera) << "camera" << info.index << info.name << info.pid << info.vid
                             << info.deviceId;
        return out;
    }
    const QList<VideoDeviceInfo> devices = VideoDevices::list();
    for (int i = 0; i < devices.size(); ++i) {
        ICameraInfo info;
        info.index = i;
        info.name = devices[i].name;
        info.pid = devices[i].pid;
        info.vid = devices[i].vid;
        info.deviceId = devices[i].id;
        qCInfo(lcCamera) << "camera" << i << info.name << info.pid << info.vid << info.deviceId;
        out << info;
    }
    return out;
}

// Adds table data to the cameras and filters none out: one without a matching row is still
// returned, with the type and flags validCameras gave it. Ids are compared without regard to case,
// and tablePid and tableVid keep the row's spelling.
QList<ICameraInfo> ICamera::validCompanyCameras()
{
    QList<ICameraInfo> cameras = validCameras(false);
    const QList<DefaultCameraData> table = deviceTable();
    for (ICameraInfo &c : cameras) {
        for (const DefaultCameraData &row : table) {
            if (row.pid.compare(c.pid, Qt::CaseInsensitive) == 0
                && row.vid.compare(c.vid, Qt::CaseInsensitive) == 0) {
                c.tablePid = row.pid;
                c.tableVid = row.vid;
                c.type = row.type;
                c.isScanner = row.isScanner;
                c.hasLaser = row.hasLaser;
                break;
            }
        }
    }
    return cameras;
}

// Opens the first camera flagged as a scanner, with stills and virtual sizes. The loop variable is
// a copy, so setting its size touches no list. False means that no scanner was found, not that
// opening failed.
bool ICamera::startScannering(const QSize &size)
{
    for (ICameraInfo c : validCompanyCameras()) {
        if (c.isScanner) {
            c.resolution.size = size;
            return openCamera(c, true, true);
        }
    }
    return false;
}

// Takes the first camera whatever its type, without stills and with the device's own sizes only.
bool ICamera::startVisualizer(const QSize &size)
{
    const QList<ICameraInfo> cameras = validCompanyCameras();
    if (cameras.isEmpty())
        return false;
    ICameraInfo c = cameras.first();
    c.resolution.size = size;
    return openCamera(c, false, false);
}

bool ICamera::startVisualizer(const ICameraInfo &info)
{
    return openCamera(info, false, false);
}

bool ICamera::startDoccamera(const QSize &size)
{
    for (ICameraInfo c : validCompanyCameras()) {
        if (c.type != 3) {
            // A size with a side below 1 becomes 0x0, the request for the back end's own choice:
            // 1600x0 and the default QSize (-1x-1) both end as 0x0.
            c.resolution.size = size.width() < 1 || size.height() < 1 ? QSize(0, 0) : size;
            return openCamera(c, false, true);
        }
    }
    return false;
}

// Returns true as soon as the start is under way. Whether the camera really opened is told later
// by sgResult, where a code other than 0 is a failure.
bool ICamera::openCamera(ICameraInfo info, bool still, bool virtualSizes)
{
    // A camera opened from a slot during a close's event processing is closed too.
    while (currentCamera) {
        IAbstractCamera *old = currentCamera;
        currentCamera = nullptr;
        destroyCamera(old);
    }
    appState().camera = info;
    // The failure mark belongs to the current camera. Left set from the previous one, it would end
    // every scan on the new camera as CameraLost.
    m_failed = false;
    currentCamera = createCamera(false);
    // The settings go in before the back end's openCamera, because that call moves the object to
    // its own thread and starts it there.
    currentCamera->setVirtualSizes(virtualSizes);
    currentCamera->setCapacities(capacityTable());
    currentCamera->setResolution(info.resolution);
    currentCamera->openCamera(QVariant(info.deviceId), still);
    return true;
}

// With noConnect the back end is returned unconnected, so nothing it sends reaches this object.
IAbstractCamera *ICamera::createCamera(bool noConnect)
{
    // Synthetic devices are served by the V4L2 back end whatever the choice.
    const bool uvc = !useAVFoundation && qEnvironmentVariableIsEmpty("PALLARIX_SYNTHETIC_CAMERA");
    IAbstractCamera *camera
        = uvc ? static_cast<IAbstractCamera *>(new IUvcThread()) : new IAVFoundationThread();
    if (!noConnect) {
        // Each handler carries the address of its sender for comparison with the camera expected.
        // The connection type is settled at each emit, so signals from the camera thread arrive
        // queued in this object's thread.
        connect(camera, &IAbstractCamera::sgResult, this,
                [this, camera](const IResult &result) { slBackendResult(camera, result); });
        connect(camera, &IAbstractCamera::sgStillImage, this,
                [this, camera](const QImage &image) { scanStillImage(camera, image); });
        connect(camera, &IAbstractCamera::sgAutoScanner, this, &ICamera::sgAutoScanner);
        connect(camera, &IAbstractCamera::sgCaptureImage, this,
                [this, camera](const QImage &image) { scanCaptureImage(camera, image); });
        connect(camera, &IAbstractCamera::sgLampImage, this,
                [this, camera](const QImage &image, LampImageResult result) {
                    scanLampImage(camera, image, result);
                });
        connect(camera, &IAbstractCamera::sgPreviewImage, this, &ICamera::sgPreviewImage);
    }
    return camera;
}

void ICamera::slBackendResult(IAbstractCamera *camera, const IResult &result)
{
    // A result of a camera already replaced or closed is stale.
    if (camera != currentCamera)
        return;
    if (result.code != 0) {
        // The failed camera stays current until it is closed or replaced; the mark makes startScan
        // refuse it meanwhile. endScan only queues its sgScan, so the sgResult below goes out
        // first.
        m_failed = true;
        if (m_scan.camera == camera)
            endScan(ScanCapture::CameraLost);
    }
    if (result.code == 0) {
        // No size asked, or one the camera lacks and gave another for: the record holds the
        // size it streams.
        const QSize asked = appState().camera.resolution.size;
        const QList<CameraResolution> offered = camera->resolutions();
        const bool lacks = std::none_of(offered.cbegin(), offered.cend(),
                                        [&](const CameraResolution &r) { return r.size == asked; });
        const CameraResolution chosen = camera->currentResolution();
        // Example: 5000x4000 was asked, is not offered, and the camera chose 3264x2448, so the
        // record becomes 3264x2448. A size that is offered, or that the camera streams although it
        // isn't listed, leaves the record alone.
        if (asked == QSize(0, 0) || (lacks && chosen.size != asked))
            appState().camera.resolution = { chosen.size, chosen.size, 0 };
    }
    emit sgResult(result);
}

// Callers clear currentCamera first, so results delivered during the close are seen as stale.
// False is returned only for a null camera.
bool ICamera::destroyCamera(IAbstractCamera *camera)
{
    if (!camera)
        return false;
    if (m_closing.contains(camera))
        return true; // an outer call is closing it
    m_closing.insert(camera);
    if (m_scan.camera == camera)
        endScan(ScanCapture::Closed);
    camera->setPreviewFlag(false);
    // The camera's thread ends first; what it sent before is then delivered, before the board
    // takes its copy. Only this object's queued calls run here, so no slot elsewhere is entered.
    camera->closeCamera();
    // Must come before the delete: a call still queued afterwards would carry a dangling address,
    // which a new camera could happen to reuse and so pass for the sender.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    emit sgRunCopyImage();
    delete camera;
    m_closing.remove(camera);
    // sgClosed is queued and checked again on arrival. By then closeCamera has reset the
    // application state, and openCamera has put the successor in place, so a mere change of camera
    // isn't reported as closed.
    if (m_closing.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isRuning())
                    emit sgClosed();
            },
            Qt::QueuedConnection);
    }
    return true;
}

bool ICamera::closeCamera()
{
    IAbstractCamera *camera = currentCamera;
    currentCamera = nullptr;
    if (camera)
        destroyCamera(camera);
    if (currentCamera)
        return true; // opened again from a slot while this one closed
    // The device's identity is wiped but the resolution stays on record. This happens only when no
    // slot opened another camera meanwhile, since the record would then describe that one.
    const CameraResolution keep = appState().camera.resolution;
    appState().camera = ICameraInfo();
    appState().camera.resolution = keep;
    return true;
}

// Also true while a camera is being closed, when currentCamera is already null.
bool ICamera::isRuning() const
{
    return currentCamera != nullptr || !m_closing.isEmpty();
}

// Tells the configured choice. With synthetic devices it can be false although createCamera uses
// the V4L2 back end.
bool ICamera::hasUseAVFoundation() const
{
    return useAVFoundation;
}

// ---- scans ---------------------------------------------------------------------------------

namespace {

const char *outcomeText(ScanCapture::Outcome outcome)
{
    switch (outcome) {
    case ScanCapture::Done:
        return "done";
    case ScanCapture::NoCamera:
        return "no camera";
    case ScanCapture::CameraLost:
        return "camera lost";
    case ScanCapture::LampTimedOut:
        return "no lamp frame in time";
    case ScanCapture::NoLaserFrame:
        return "no laser frame";
    case ScanCapture::NoStill:
        return "no still";
    case ScanCapture::Closed:
        return "camera closed";
    }
    return "?";
}

} // namespace

// Notes the camera current now and queues the start, so even a scan without a camera gets its
// sgScan after this returns. A camera opened in between isn't picked up. True means exactly one
// sgScan will follow.
bool ICamera::requestScan(bool laser, const QSize &size)
{
    if (m_scan.active) {
        qCInfo(lcCamera) << "scan asked for while one runs; ignored";
        return false;
    }
    m_scan = Scan();
    m_scan.active = true;
    m_scan.serial = ++m_scanSerial;
    m_scan.step = laser ? ScanStep::Lamp : ScanStep::Still;
    m_scan.camera = currentCamera;
    m_scan.size = size;
    m_scan.record.laser = laser;
    const quint64 serial = m_scan.serial;
    QMetaObject::invokeMethod(
        this, [this, serial] { startScan(serial); }, Qt::QueuedConnection);
    return true;
}

void ICamera::startScan(quint64 serial)
{
    // The camera may have been closed between the request and this queued call; destroyCamera has
    // then ended the scan already, and its outcome must not be reported twice.
    if (!m_scan.active || m_scan.serial != serial || m_scan.step == ScanStep::Ended)
        return; // ended meanwhile
    if (!m_scan.camera) {
        endScan(ScanCapture::NoCamera);
        return;
    }
    if (m_failed) {
        endScan(ScanCapture::CameraLost);
        return;
    }
    qCInfo(lcCamera) << "scan" << (m_scan.record.laser ? "with lamp and laser frames," : "")
                     << "still at" << m_scan.size << appState().camera.deviceId;
    if (m_scan.step == ScanStep::Lamp) {
        if (!m_scan.camera->requestLampImage()) {
            qCCritical(lcCamera) << "scan: a lamp frame is already asked for";
            endScan(ScanCapture::LampTimedOut);
        }
        return;
    }
    m_scan.camera->stillCaptureImage(m_scan.size);
}

void ICamera::scanLampImage(IAbstractCamera *camera, const QImage &image, LampImageResult result)
{
    // Lamp pictures are passed on even when they belong to a scan, unlike laser frames and stills.
    // A slot may close the camera here, which is why the scan is checked only afterwards.
    emit sgLampImage(image, result);
    if (m_scan.camera != camera || m_scan.step != ScanStep::Lamp)
        return;
    if (result != LampImageResult::Image || image.isNull()) {
        // Only a lost camera keeps its own outcome. Other results, and a null picture reported as
        // an image, count as LampTimedOut.
        endScan(result == LampImageResult::CameraLost ? ScanCapture::CameraLost
                                                      : ScanCapture::LampTimedOut);
        return;
    }
    m_scan.record.lamp = image;
    // The step is set before the capture is asked for, so that scanCaptureImage recognises the
    // frame as the scan's however soon it comes.
    m_scan.step = ScanStep::Laser;
    camera->captureImage(true); // the laser frame follows by sgCaptureImage
}

// During the laser step the next capture from the scan's camera is taken as the laser frame and
// not forwarded. Outside it, captures go to the listeners.
void ICamera::scanCaptureImage(IAbstractCamera *camera, const QImage &image)
{
    if (m_scan.camera != camera || m_scan.step != ScanStep::Laser) {
        emit sgCaptureImage(image);
        return;
    }
    if (image.isNull()) {
        endScan(ScanCapture::NoLaserFrame);
        return;
    }
    m_scan.record.laserFrame = image;
    m_scan.step = ScanStep::Still;
    camera->stillCaptureImage(m_scan.size);
}

// Takes the still as the scan's last picture, whether the scan began with the lamp or directly
// here. Outside the still step it is forwarded.
void ICamera::scanStillImage(IAbstractCamera *camera, const QImage &image)
{
    if (m_scan.camera != camera || m_scan.step != ScanStep::Still) {
        emit sgStillImage(image);
        return;
    }
    if (image.isNull()) {
        endScan(ScanCapture::NoStill);
        return;
    }
    m_scan.record.still = image;
    endScan(ScanCapture::Done);
}

// The single exit of a scan, harmless when called again: the first outcome counts. The step
// becomes Ended at once, but active stays set until the queued call runs, so a new request is
// refused until this scan's answer is due.
void ICamera::endScan(ScanCapture::Outcome outcome)
{
    if (!m_scan.active || m_scan.step == ScanStep::Ended)
        return;
    ScanCapture record = m_scan.record;
    record.outcome = outcome;
    // Listeners get all the pictures or none: a scan that fails at the still also gives up its
    // lamp and laser frames.
    if (outcome != ScanCapture::Done)
        record.lamp = record.laserFrame = record.still = QImage();
    m_scan.step = ScanStep::Ended;
    m_scan.camera = nullptr;
    m_scan.record = ScanCapture();
    if (outcome == ScanCapture::Done)
        qCInfo(lcCamera) << "scan done" << record.still.size();
    else
        qCCritical(lcCamera) << "scan ended without pictures:" << outcomeText(outcome);
    const quint64 serial = m_scan.serial;
    QMetaObject::invokeMethod(
        this,
        [this, serial, record] {
            // Cleared before the signal, so a slot of sgScan may ask for the next scan straight
            // away.
            if (m_scan.serial == serial)
                m_scan.active = false;
            emit sgScan(record);
        },
        Qt::QueuedConnection);
}

// ---- forwarders: neutral values without a camera ------------------------------------------

bool ICamera::setResolution(const CameraResolution &r)
{
    return currentCamera && currentCamera->setResolution(r);
}
// Without a camera nothing is started, so no sgStillImage follows.
void ICamera::stillCaptureImage(const QSize &size)
{
    if (currentCamera)
        currentCamera->stillCaptureImage(size);
}
QImage ICamera::captureImage(const bool &arm)
{
    return currentCamera ? currentCamera->captureImage(arm) : QImage();
}
bool ICamera::requestRecentFrame(QObject *context, std::function<void(const QImage &)> done)
{
    if (currentCamera)
        return currentCamera->requestRecentFrame(context, std::move(done));
    // Keeps the back end's contract without a camera: done runs before the return with a null
    // picture, and true says the answer was given.
    done(QImage());
    return true;
}
// False without a camera, although requestRecentFrame would then answer at once too, with a null
// picture.
bool ICamera::hasRecentFrame()
{
    return currentCamera && currentCamera->hasRecentFrame();
}
bool ICamera::requestLampImage()
{
    return currentCamera && currentCamera->requestLampImage();
}
void ICamera::setPreviewFlag(const bool &on)
{
    if (currentCamera)
        currentCamera->setPreviewFlag(on);
}
QList<CameraResolution> ICamera::resolutions()
{
    return currentCamera ? currentCamera->resolutions() : QList<CameraResolution>();
}
// For this and the other controls, false means either that no camera is open or that the back end
// returned false.
bool ICamera::setFocusAuto()
{
    return currentCamera && currentCamera->setFocusAuto();
}
bool ICamera::setExposureAuto()
{
    return currentCamera && currentCamera->setExposureAuto();
}
bool ICamera::setWhiteBalanceAuto()
{
    return currentCamera && currentCamera->setWhiteBalanceAuto();
}
bool ICamera::setContrastAuto()
{
    return currentCamera && currentCamera->setContrastAuto();
}
bool ICamera::setSaturationAuto()
{
    return currentCamera && currentCamera->setSaturationAuto();
}
bool ICamera::setBrightnessAuto()
{
    return currentCamera && currentCamera->setBrightnessAuto();
}
bool ICamera::setFocus(const QVariant &v)
{
    return currentCamera && currentCamera->setFocus(v);
}
bool ICamera::setExposure(const QVariant &v)
{
    return currentCamera && currentCamera->setExposure(v);
}
bool ICamera::setContrast(const QVariant &v)
{
    return currentCamera && currentCamera->setContrast(v);
}
bool ICamera::setSaturation(const QVariant &v)
{
    return currentCamera && currentCamera->setSaturation(v);
}
bool ICamera::setBrightness(const QVariant &v)
{
    return currentCamera && currentCamera->setBrightness(v);
}
bool ICamera::videoCaptureFilter(QWidget *w)
{
    return currentCamera && currentCamera->videoCaptureFilter(w);
}
CameraParameterData ICamera::cameraParameter()
{
    return currentCamera ? currentCamera->cameraParameter() : CameraParameterData();
}
void ICamera::setAutoEdgeFlag(const bool &a, const bool &m)
{
    if (currentCamera)
        currentCamera->setAutoEdgeFlag(a, m);
}
QList<AutoEdgeData> ICamera::autoEdgeData()
{
    return currentCamera ? currentCamera->autoEdgeData() : QList<AutoEdgeData>();
}
void ICamera::rotate(const double &a)
{
    if (currentCamera)
        currentCamera->rotate(a);
}
double ICamera::rotateAngle()
{
    return currentCamera ? currentCamera->rotateAngle() : 0.0;
}
void ICamera::flip(FlipType t)
{
    if (currentCamera)
        currentCamera->flip(t);
}
FlipType ICamera::flipType()
{
    return currentCamera ? currentCamera->flipType() : FlipNone;
}
// In the base class the trigger switches itself off when it fires, and each call empties its angle
// window, so it has to be armed again for the next page.
void ICamera::setAutoScannerFlag(const bool &on)
{
    if (currentCamera)
        currentCamera->setAutoScannerFlag(on);
}
void ICamera::synDeviceA3A4Info(const bool &on)
{
    if (currentCamera)
        currentCamera->synDeviceA3A4Info(on);
}
