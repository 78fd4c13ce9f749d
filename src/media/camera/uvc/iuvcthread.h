#pragma once

// The libuvc camera back end (PALLARIX_CAMERA_BACKEND=uvc). libuvc detaches the kernel's
// uvcvideo driver while it holds the camera.
//
// Threads: the GUI thread calls the public operations; the camera thread ("uvc <id>") runs
// startCapture, the queued register writes and closeuvc; libuvc's streaming thread runs the
// frame handler, which makes no uvc call (libuvc forbids it inside its callback).
// Locks: the camera mutex guards the base class's state; m_deviceLock serialises the uvc
// calls on the handle (controls, registers, streaming changes) and is never taken inside
// the frame handler, so a slow control (setFocusAuto's 200 ms) never stalls frames.
//
// Debian's libuvc 0.0.6 has no still-image calls: the still flag is cleared at start-up and
// stillCaptureImage hands the next decoded frame out as the still.
//
// libuvc reports no lost device: a watchdog on the camera thread restarts a stream that stays
// silent for max(2 s, 5 frame periods) once, and reports it lost (code 3, once) when it stays
// silent after that or cannot restart. A lost camera hands out no picture.

#include "camera/framedecoder.h"
#include "camera/iabstractcamera.h"

#include <libuvc/libuvc.h>

#include <atomic>
#include <functional>

class QTimer;

class IUvcThread : public IAbstractCamera
{
    Q_OBJECT
public:
    IUvcThread();
    ~IUvcThread() override;

    void openCamera(const QVariant &id, bool still) override;
    void closeCamera() override;
    // The next decoded frame, at the streaming size whatever size asks.
    void stillCaptureImage(const QSize &size) override;
    QImage captureImage(const bool &arm) override;
    bool requestLampImage() override;
    void setPreviewFlag(const bool &on) override;
    bool setResolution(const CameraResolution &resolution) override;
    bool setFocusAuto() override;
    bool setExposureAuto() override;
    bool setWhiteBalanceAuto() override;
    bool setContrastAuto() override;
    bool setSaturationAuto() override;
    bool setBrightnessAuto() override;
    bool setFocus(const QVariant &value) override;
    bool setExposure(const QVariant &value) override;
    bool setContrast(const QVariant &value) override;
    bool setSaturation(const QVariant &value) override;
    bool setBrightness(const QVariant &value) override;

    // The per-frame handler (libuvc's streaming thread).
    virtual void uvccallbackfun2(uvc_frame *frame);
    static void uvccallbackfun1(uvc_frame *frame, void *user);

    bool uvcLineControl(const bool &on);
    bool uvcBridgeControl(const bool &on);
    bool uvcCrosslineControl(const bool &on);
    bool uvcLampLightControl(int &level);
    // Register side channel: roll selects the register, absolute focus carries the value.
    static int usb_reg_write(uvc_device_handle *handle, int reg, int value);
    static int usb_reg_read(uvc_device_handle *handle, int reg, int *value);

    // Resolution list from the descriptor dump ("<app data>/other/zkcamerainfo").
    CameraResolution analysisFile();
    // The same from the text of a dump (for tests and the dump path).
    CameraResolution analysisText(const QByteArray &dump);

    // Pure steps of the start-up.
    // MJPEG (7) when any format descriptor is MJPEG, else YUYV (3) from the first one.
    static const uvc_format_desc_t *chooseFormat(const uvc_format_desc_t *formats,
                                                 uvc_frame_format *format);
    // The format's frame descriptors: fps from the default interval (0 gives 10), sorted by
    // width with a stable bubble sort.
    static QList<CameraResolution> resolutionsOf(const uvc_format_desc_t *format);
    static void sortByWidth(QList<CameraResolution> &list);
    // The entry streamed for current: 0x0 takes the last entry, a size in the list streams
    // at the entry's real size, an unknown size takes the first entry.
    static CameraResolution chooseResolution(const QList<CameraResolution> &list,
                                             const CameraResolution &current);
    // Exposure default stored in place of the device's: (max - min) x 0.42.
    static double exposureDefault(uint32_t minimum, uint32_t maximum);

    // Registers of the scanner's lights (usb_reg_write): the line laser and the bridge light,
    // the lamp that lights the page for the plain frame of a laser book scan.
    static constexpr int kRegisterLineLaser = 112;
    static constexpr int kRegisterBridgeLight = 114;

    // Milliseconds a still request waits for its frame, and an armed capture for each of its
    // frames: a slow camera is waited for, a silent one fails it.
    static constexpr int kStillTimeoutMs = 3000;

    // Test seams: the register writes the frame handler queues (default: the device), and
    // the list and mode the handler works with, as the start-up leaves them.
    std::function<int(int reg, int value)> registerWriter;
    void setStreamState(uvc_frame_format format, const QList<CameraResolution> &list,
                        const CameraResolution &current);
    // The restart of a silent stream (default: libuvc's stop and start); true when it streams.
    std::function<bool()> streamRestarter;
    // Starts the silence watchdog on the calling thread, checking every intervalMs (the
    // start-up does this once the stream runs; tests for a stream they feed themselves).
    void startWatchdog(int intervalMs);

private slots:
    void startCapture();

private:
    bool failStart(const char *perror, uvc_error_t code, const QString &log);
    void readRanges();
    void closeuvc();
    int writeRegister(int reg, int value);
    void queueRegister(int reg, int value);
    void onWatchdog();
    bool restartStream();
    void reportLost(const QString &why);
    // Camera thread. The armed capture of generation fails unless a frame came within
    // kStillTimeoutMs; then it is checked again that long after that frame.
    void captureDue(int generation);
    void failCapture(int generation);

    uvc_context_t *context = nullptr;
    uvc_device_t *device = nullptr;
    uvc_device_handle_t *handle = nullptr;
    uvc_stream_ctrl_t streamCtrl {};
    uvc_frame_format frameFormat = UVC_FRAME_FORMAT_YUYV;
    bool reopenFlag = false;
    bool m_openBusy = false; // camera thread: uvc_open found the camera claimed

    QMutex m_deviceLock; // uvc calls on the handle
    MjpegDecoder m_mjpeg; // streaming thread only
    bool m_stillPending = false; // guarded by the camera mutex
    int m_stillGeneration = 0; // guarded by the camera mutex
    bool m_streaming = false; // under m_deviceLock
    int m_dropped = 0;
    int m_captureGeneration = 0; // guarded by the camera mutex
    QElapsedTimer m_captureFrameClock; // since arming or its last frame; camera mutex

    // Frames that reached the handler (streaming thread); the watchdog compares.
    std::atomic<quint64> m_frames { 0 };
    // Camera thread (the watchdog's).
    QTimer *m_watchdog = nullptr;
    quint64 m_framesSeen = 0;
    int m_restarts = 0;
    bool m_lost = false; // guarded by the camera mutex
};
