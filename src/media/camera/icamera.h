#pragma once

// Camera manager: lists the cameras, opens one at a time for the page that asks, forwards
// the pages' calls to the open back end and re-emits its signals. Singleton, GUI thread
// only; the only writer of appState().camera.
//
// Back end: PALLARIX_CAMERA_BACKEND=uvc selects the libuvc back end, IUvcThread (cameras then
// listed from USB devices with a video interface, since libuvc detaches the video node of the
// camera it holds); anything else the V4L2 back end, IAVFoundationThread. Read once, when the
// manager is made.

#include "app/iappstate.h"
#include "cameradata/icameradata.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QVariant>

#include <functional>

class IAbstractCamera;
class QWidget;

// How a scan (ICamera::requestScan) ended, with its frames when it was done.
struct ScanCapture
{
    enum Outcome {
        Done, // the frames are there
        NoCamera, // none was open
        CameraLost, // the camera reported a failure or its loss meanwhile
        LampTimedOut, // no frame under the lamp in time
        NoLaserFrame, // no frame with the laser lines
        NoStill, // no still at the capture size
        Closed, // the camera was closed or replaced meanwhile
    };
    Outcome outcome = NoCamera;
    bool laser = false; // asked with the lamp and laser frames
    QImage lamp; // the lamp on, the lines off
    QImage laserFrame; // the laser lines lit
    QImage still; // at the size asked
};
Q_DECLARE_METATYPE(ScanCapture)

class ICamera : public QObject
{
    Q_OBJECT
public:
    static ICamera *instance();
    static QString systemVersionForMacOS();

    void initDefaultCamera();
    QList<ICameraInfo> validCameras(bool useDeviceName);
    QList<ICameraInfo> validCompanyCameras();
    bool startScannering(const QSize &size);
    bool startVisualizer(const QSize &size);
    bool startVisualizer(const ICameraInfo &info);
    bool startDoccamera(const QSize &size);
    // virtualSizes: the camera offers sizes beyond the device's own (the Scanner and Doccamera
    // pages' cameras).
    bool openCamera(ICameraInfo info, bool still, bool virtualSizes);
    bool closeCamera();
    IAbstractCamera *createCamera(bool noConnect);
    bool destroyCamera(IAbstractCamera *camera);
    // Closes the open camera without delivering its last frames; the application object is going.
    void closeAtExit();
    // A camera is open, or one is still closing.
    bool isRuning() const;
    // A camera is still closing (its frames delivered, its thread ending); sgClosed follows.
    bool isClosing() const { return !m_closing.isEmpty(); }
    bool hasUseAVFoundation() const;
    bool hasSupportStillCapture() const { return true; }

    bool setResolution(const CameraResolution &resolution);
    void stillCaptureImage(const QSize &size);
    QImage captureImage(const bool &arm);
    // The picture a capture takes, without blocking the GUI thread (see
    // IAbstractCamera::requestRecentFrame); a null picture without a camera. True when done
    // has run already.
    bool requestRecentFrame(QObject *context, std::function<void(const QImage &)> done);
    // A capture would have its picture at once (a camera streams, its last frame recent).
    bool hasRecentFrame();
    // The lamp on, then the next frame once it has lit the page, by sgLampImage (see
    // IAbstractCamera::requestLampImage); false without a camera or while one is asked for.
    bool requestLampImage();
    // A scan of the open camera: with laser, the frame under the lamp, then the frame with the
    // laser lines, then the still at size; without, the still alone. Ends in exactly one
    // sgScan, always queued (never from inside a call of the manager): the frames, or the
    // reason there are none. A request while a scan runs, or its record is still to come, is
    // ignored and logged (false).
    bool requestScan(bool laser, const QSize &size);
    // A scan runs or its record is still to come.
    bool isScanning() const { return m_scan.active; }
    void setPreviewFlag(const bool &on);
    QList<CameraResolution> resolutions();
    bool setFocusAuto();
    bool setExposureAuto();
    bool setWhiteBalanceAuto();
    bool setContrastAuto();
    bool setSaturationAuto();
    bool setBrightnessAuto();
    bool setFocus(const QVariant &value);
    bool setExposure(const QVariant &value);
    bool setContrast(const QVariant &value);
    bool setSaturation(const QVariant &value);
    bool setBrightness(const QVariant &value);
    bool videoCaptureFilter(QWidget *widget);
    CameraParameterData cameraParameter();
    void setAutoEdgeFlag(const bool &autoEdge, const bool &multiDocument);
    QList<AutoEdgeData> autoEdgeData();
    void rotate(const double &angle);
    double rotateAngle();
    void flip(FlipType type);
    FlipType flipType();
    void setAutoScannerFlag(const bool &on);
    void synDeviceA3A4Info(const bool &on);

    // The open back end (null when none); for tests and tools.
    IAbstractCamera *currentBackend() const { return currentCamera; }
    // The device table: the built-in rows (none) followed by the synthetic devices' rows.
    QList<DefaultCameraData> deviceTable() const;

signals:
    void sgAutoScanner();
    void sgResult(const IResult &result);
    void sgStillImage(const QImage &image);
    void sgCaptureImage(const QImage &image);
    void sgPreviewImage(const QImage &image);
    void sgRunCopyImage();
    void sgLampImage(const QImage &image, LampImageResult result);
    // The end of a requestScan. The lamp, laser and still frames of a scan come only here.
    void sgScan(const ScanCapture &capture);
    // The last closing camera has gone and none is open: a page may open its own now. Queued
    // after the close, so it never comes from inside one.
    void sgClosed();

private:
    ICamera();
    void slBackendResult(IAbstractCamera *camera, const IResult &result);
    QHash<QString, int> capacityTable() const;
    // The scan's steps; each takes its answer only from the scan's own camera.
    void startScan(quint64 serial);
    void scanLampImage(IAbstractCamera *camera, const QImage &image, LampImageResult result);
    void scanCaptureImage(IAbstractCamera *camera, const QImage &image);
    void scanStillImage(IAbstractCamera *camera, const QImage &image);
    // Ends the running scan with outcome; its record is sent queued. Does nothing once ended.
    void endScan(ScanCapture::Outcome outcome);

    IAbstractCamera *currentCamera = nullptr;
    QList<DefaultCameraData> defaultCameras;
    bool useAVFoundation = true;
    QSet<IAbstractCamera *> m_closing; // back ends inside destroyCamera

    enum class ScanStep { Lamp, Laser, Still, Ended };
    struct Scan
    {
        bool active = false;
        quint64 serial = 0;
        ScanStep step = ScanStep::Ended;
        IAbstractCamera *camera = nullptr;
        QSize size;
        ScanCapture record;
    };
    Scan m_scan;
    quint64 m_scanSerial = 0;
    // The open camera has reported its loss or a failure: a scan of it ends at once.
    bool m_failed = false;
};
