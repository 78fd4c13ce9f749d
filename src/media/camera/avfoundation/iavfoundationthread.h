#pragma once

// The main camera back end on Linux: a video device of the device layer (V4L2, or the
// synthetic camera) streamed on the camera's own named thread with an event loop.
//
// Threads: the GUI thread calls the public operations; the camera thread ("camera <id>")
// opens the device, waits for buffers (socket notifier on the device's readiness), decodes
// them, runs the per-frame protocol and emits the signals. Previews go to the GUI thread
// through the one-frame mailbox; results, stills and captures by queued signals.
//
// Frames come at a size the device gives without stretching: the size asked when a mode has
// it (MJPEG first), or when a mode of the same shape covers it (the smallest such, scaled
// down); else the largest mode of that shape at its own size. A size of a shape the device
// has no mode of is refused (an open then takes the largest mode, as a 0x0 request does).

#include "camera/framedecoder.h"
#include "camera/iabstractcamera.h"
#include "platform/ivideodevice.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSet>

#include <memory>

class QSocketNotifier;
class QTimer;

class IAVFoundationThread : public IAbstractCamera
{
    Q_OBJECT
public:
    IAVFoundationThread();
    ~IAVFoundationThread() override;

    void openCamera(const QVariant &id, bool still) override;
    void closeCamera() override;
    void stillCaptureImage(const QSize &size) override;
    QImage captureImage(const bool &arm) override;
    bool requestLampImage() override;
    void setPreviewFlag(const bool &on) override;
    // The preview size (the title bar, a still's end): frames, live edging and the size a
    // still returns to.
    bool setResolution(const CameraResolution &resolution) override;
    bool setFocusAuto() override;
    // Locks the exposure now (its result returned) and makes it automatic again
    // kExposureLockMs later, on the camera thread.
    bool setExposureAuto() override;
    bool setWhiteBalanceAuto() override;
    bool setFocus(const QVariant &value) override;
    bool setExposure(const QVariant &value) override;
    bool setContrast(const QVariant &value) override;
    bool setSaturation(const QVariant &value) override;
    bool setBrightness(const QVariant &value) override;

    // The lamp (focus-auto 0 on) and the line laser (exposure-auto manual on).
    bool brightnessControl(const bool &on);
    bool laserControl(const bool &on);

    // The mode streamed for a size deliverableSize gave (see above); the largest for another
    // size; fourcc 0 for an empty list.
    static VideoMode chooseMode(const QList<VideoMode> &modes, const QSize &size);
    // The size frames come at when size is asked of a device offering these sizes (see
    // above); an invalid size when it is refused.
    static QSize deliverableSize(const QList<CameraResolution> &offered, const QSize &size);
    // Distinct sizes of the modes, ascending, fps 0.
    static QList<CameraResolution> resolutionsOf(const QList<VideoMode> &modes);

    // Frames at the still size passed over before the still, while the device settles.
    static constexpr int kStillSettleFrames = 2;
    // A still that has not come kStillDueMs + kStillTimeoutMs after the request, or
    // kStillTimeoutMs after the last settling frame at its size, is lost.
    static constexpr int kStillDueMs = 1400;
    // How long setExposureAuto keeps the exposure locked.
    static constexpr int kExposureLockMs = 100;
    // An armed capture waits kStillTimeoutMs for each of its frames.
    static constexpr int kStillTimeoutMs = 3000;

public slots:
    void slReceiveFrame(const QImage &picture);

private slots:
    void startCapture();

private:
    // Switches the stream to r's size (or the covering mode's); preview: r is the preview size
    // too (unless a still is in flight).
    bool switchSize(const CameraResolution &r, bool preview);
    bool initSession();
    void destroySession();
    void readParameters();
    void applyOutput(); // camera thread: mode and output size for `resolution`
    void requestOutput(); // any thread: applyOutput on the camera thread
    void onReadable();
    void onWatchdog();
    void reportLost(const QString &why);
    bool control(VideoControl control, int value);
    void finishStill(const QImage &still);
    // The armed capture ends without a frame: lights off, a null capture.
    void failCapture(const char *why);
    // Camera thread: the lamp on for the lamp request of generation, with its time-out.
    void lightForLampImage(int generation);

    // Camera thread only.
    std::unique_ptr<IVideoDevice> m_device;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_watchdog = nullptr;
    QTimer *m_stillTimer = nullptr;
    QTimer *m_exposureTimer = nullptr; // ends setExposureAuto's lock
    QTimer *m_captureTimer = nullptr;
    MjpegDecoder m_mjpeg;
    VideoMode m_mode;
    QSize m_outSize;
    bool m_streaming = false;
    int m_restarts = 0;
    bool m_lostReported = false; // lost for good: no restart, no picture handed out
    int m_dropped = 0;

    // Guarded by the camera mutex.
    QElapsedTimer lastPreview;
    // Frames after a still that are not shown while the device settles back at the preview
    // size. A stream shows its first frame: the device mode is set before it starts.
    static constexpr int kWarmupFrames = 3;
    int warmup = kWarmupFrames;
    bool stillPending = false;
    int m_stillSettle = 0; // frames at the still size still to pass over
    bool m_stillInFlight = false; // from stillCaptureImage to finishStill; camera mutex
    CameraResolution previewResolution { QSize(1600, 1200), QSize(1600, 1200), 0 };
    QSize m_stillSize; // the deliverable size stillCaptureImage settled on
    bool m_everyFrame = true; // pacing rule, from the system version copied at construction

    // Guards m_device for the control calls of the GUI thread.
    QMutex m_deviceLock;
    bool m_hasDevice = false;
    VideoDeviceError m_openError = VideoDeviceError::Ok; // camera thread: why the start failed
    QSet<int> m_missingLogged;
};
