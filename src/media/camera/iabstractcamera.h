#pragma once

// Base of the camera back ends. Made by the camera manager on the GUI thread without a
// parent; the back end's openCamera moves it to its own camera thread.
//
// The camera mutex guards the flags, frameCount, angleWindow, autoEdgeList, the live border
// search's state, lastImage, flipMode, captureCount and captureFlag; it is held only for the
// access itself, never across conversion, detection, drawing, a signal, a wait or a device
// call.
//
// Camera threads read no GUI-written setting or state: whatever they need of the settings (scanner
// sensitivity, page token, capture size) is copied in by the GUI-thread calls.

#include "cameradata/icameradata.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWaitCondition>

#include <opencv2/core.hpp>

#include <functional>
#include <utility>
#include <vector>

class QThread;
class QThreadPool;
class QTimer;
class QWidget;
class FrameMailbox;

class IAbstractCamera : public QObject
{
    Q_OBJECT
public:
    IAbstractCamera();
    ~IAbstractCamera() override;

    virtual void openCamera(const QVariant &id, bool still) = 0;
    virtual void closeCamera() = 0;
    // The still at size (a size the device can't give undistorted takes its largest); ends in
    // one sgStillImage.
    virtual void stillCaptureImage(const QSize &size) = 0;
    virtual QImage captureImage(const bool &arm) = 0;
    // GUI thread. Switches the lamp on and, once it has lit the scene (kLampSettleMs), takes
    // the next frame; ends in one sgLampImage: the frame, or a null picture with the camera
    // lost (or closed) or no frame in kLampTimeoutMs. A request while one runs is refused
    // (false).
    virtual bool requestLampImage() = 0;
    virtual void setPreviewFlag(const bool &on) = 0;
    virtual bool setResolution(const CameraResolution &resolution) = 0;
    virtual QList<CameraResolution> resolutions();
    virtual bool setAutoEdgeFlag(const bool &autoEdge, const bool &multiDocument);
    virtual QList<AutoEdgeData> autoEdgeData();
    // The live border detection flags (document, several documents); for tests. Any thread.
    std::pair<bool, bool> autoEdgeFlags();
    virtual QList<AutoEdgeData> findDOCBorder(const cv::Mat &frame);
    // What findDOCBorder finds (and would draw), without drawing: frame is only read.
    QList<AutoEdgeData> findBorders(const cv::Mat &frame);
    // For a live frame: the outlines the last search found, while a search of a copy of frame
    // starts beside the frames unless one still runs (a patterned desk takes a search many
    // frames' time, which held the live picture back). The search stores what it finds in
    // autoEdgeList. Outlines whose edges frame no longer shows (the page moved or was
    // swapped) are dropped at once, so a capture never takes a stale one; frame is only read.
    QList<AutoEdgeData> liveBorders(const cv::Mat &frame);
    virtual void setAutoScannerFlag(const bool &on);
    virtual QImage a3ConvertA4(QImage image);
    virtual void synDeviceA3A4Info(const bool &on);
    virtual void rotate(const double &angle);
    virtual double rotateAngle();
    virtual void flip(FlipType type);
    virtual FlipType flipType();
    virtual cv::Mat flipMat(const cv::Mat &mat, FlipType type);
    virtual bool setFocusAuto();
    virtual bool setExposureAuto();
    virtual bool setWhiteBalanceAuto();
    virtual bool setContrastAuto();
    virtual bool setSaturationAuto();
    virtual bool setBrightnessAuto();
    virtual bool setFocus(const QVariant &value);
    virtual bool setExposure(const QVariant &value);
    virtual bool setContrast(const QVariant &value);
    virtual bool setSaturation(const QVariant &value);
    virtual bool setBrightness(const QVariant &value);
    virtual bool videoCaptureFilter(QWidget *widget);
    virtual CameraParameterData cameraParameter();

    // One step of the page-turn trigger (frame thread).
    void doAutoScanner(float angle);
    QList<CameraResolution> getVirtualResolution(QList<CameraResolution> list, QString pid,
                                                 QString vid);
    QList<CameraResolution> getVirtualResolution(QList<CameraResolution> list, QString modelName);

    // The current resolution (after the start-up, the one chosen for 0x0).
    CameraResolution currentResolution();
    // A3-to-A4 conversion switched on.
    bool a3Convert();

    // Whether getVirtualResolution offers sizes beyond the device's own (the A3 entries and the
    // capacity ladder), as the Scanner and Doccamera pages ask; GUI thread.
    void setVirtualSizes(bool on);
    // Capacity table entries ("vid&pid" -> units of 10,000 pixels) beyond the built-in ones.
    void setCapacities(const QHash<QString, int> &capacities);
    // Draws a record's outline 0, 1, 3, 2 (orange in a blue-green-red matrix).
    static void drawOutline(cv::Mat &frame, const AutoEdgeData &record);
    // The preview mailbox (lives in the GUI thread).
    FrameMailbox *mailbox() const { return m_mailbox; }

    // GUI thread. What a capture takes, without blocking: done gets lastImage when it is
    // recent (see recentFrame), else the next frame within the wait, else a null picture (a
    // lost, silent or closed camera). done runs now when the answer is known now (true
    // returned), else later on the GUI thread, and only while context lives.
    bool requestRecentFrame(QObject *context, std::function<void(const QImage &)> done);
    // GUI thread. Whether a capture would have its picture now (lastImage recent, or frames
    // paused), so that requestRecentFrame answers at once.
    bool hasRecentFrame();

    // The lamp's time to light the scene, and how long after it a lamp frame may take.
    static constexpr int kLampSettleMs = 500;
    static constexpr int kLampTimeoutMs = 3000;

    // A frame this many periods old is still the current picture. The cap stays under the
    // watchdog's 2 s, after which a silent stream is restarted.
    static constexpr int kFreshFrames = 4;
    static constexpr int kFreshMinMs = 300;
    static constexpr int kFreshMaxMs = 1500;
    // How long a capture waits for the next frame when the last one is older than that.
    static constexpr int kNextFrameWaitMs = 1000;
    static constexpr int kNextFrameMaxWaitMs = 3000;

signals:
    void sgAutoScanner();
    void sgResult(const IResult &result);
    void sgStillImage(const QImage &image);
    void sgCaptureImage(const QImage &image);
    void sgPreviewImage(const QImage &image);
    void sgLampImage(const QImage &image, LampImageResult result);

protected:
    // Hands a preview to the GUI thread through the mailbox (newest wins).
    void postPreview(const QImage &image);
    // Camera mutex held. frame becomes lastImage, the picture captures take from now on; a
    // capture waiting for a frame (recentFrame) wakes.
    void keepFrame(const QImage &frame);
    // Camera mutex held. The camera is lost: no frame of it is handed out any more.
    void dropFrames();
    // Camera mutex held. The stream's frame period, for the freshness of lastImage.
    void setFramePeriod(int ms);
    // Camera mutex held. Frames stopped on purpose (preview off): lastImage is the picture
    // shown, and captures take it however old it is.
    void setFramesPaused(bool paused);
    // GUI thread, camera mutex not held: what captureImage(false) hands out. lastImage when
    // it came within kFreshFrames frame periods before the call (the stream's period, or the
    // one frames really came at when slower; kFreshMinMs to kFreshMaxMs), else the next frame
    // within two periods (kNextFrameWaitMs to kNextFrameMaxWaitMs); a null picture from a lost
    // or silent camera, never an older frame.
    QImage recentFrame();

    // The lamp request's steps, for the back ends. beginLampRequest (GUI thread): false while
    // one runs, else it is pending, with its generation. startLampClock (camera thread, the lamp
    // just switched on): frames from kLampSettleMs on may answer it. offerLampFrame (frame
    // handler, after keepFrame): answers it with frame when due; true then. endLampRequest: a
    // pending request (of that generation, unless -1) ends with a null picture and result;
    // true when one did. None is called with the camera mutex held.
    bool beginLampRequest(int *generation);
    void startLampClock(int generation);
    bool offerLampFrame(const QImage &frame);
    bool endLampRequest(LampImageResult result, int generation = -1);

    // GUI thread. Records the device and still flag, moves this object to a new camera thread
    // named threadName and runs start() there first; release() runs in the camera thread as
    // it ends, before the object comes back to the GUI thread. Does nothing while one runs.
    void startCameraThread(const QVariant &id, bool still, const QString &threadName,
                           std::function<void()> start, std::function<void()> release);
    // GUI thread. Ends the camera thread and waits for it; false when none was running.
    bool stopCameraThread();

    QMutex mutex;
    QImage lastImage;
    bool a3ConvertFlag = false;
    bool autoEdgeFlag = false;
    bool multiDocumentFlag = false;
    int frameCount = 0;
    QList<AutoEdgeData> autoEdgeList;
    // Per outline in autoEdgeList, its edges' brightness steps on the frame searched.
    std::vector<std::vector<float>> m_outlineSteps;
    cv::Size m_outlineFrameSize; // of the frame they were found on
    int m_outlineSerial = 0; // counts the lists the live search stored
    bool m_searching = false; // a live border search runs
    int m_searchGeneration = 0; // counts switches of the border detection
    bool autoScannerFlag = false;
    bool pageMoved = false;
    QList<float> angleWindow;
    double rotation = 0.0;
    FlipType flipMode = FlipNone;
    CameraResolution resolution;
    QList<CameraResolution> resolutionList;
    CameraParameterData parameter;
    bool previewFlag = false;
    int captureCount = 0;
    bool captureFlag = false;
    bool stillFlag = false;
    QString deviceId;
    QThread *thread = nullptr;

    // Copied in on the GUI thread, read under the mutex.
    int sensitivity = 9;
    bool virtualSizes = false;
    QHash<QString, int> capacities;

private:
    struct FrameRequest
    {
        quint64 seen; // m_frameSerial when asked
        QDeadlineTimer deadline;
        QPointer<QObject> context;
        std::function<void(const QImage &)> done;
    };
    // Camera mutex held. lastImage when a capture may take it now; null otherwise (fresh
    // false) and, with m_framesDropped, for good.
    QImage frameNow(bool *known);
    // Camera mutex held. How long a capture waits for the next frame.
    int nextFrameWaitMs() const;
    // Camera mutex held: the GUI thread is asked to answer the waiting requests.
    void wakeRequests();
    // GUI thread: answers the requests whose frame came, whose camera is lost or whose wait
    // ended.
    void serveRequests();

    FrameMailbox *m_mailbox = nullptr;

    QThreadPool *m_searchPool = nullptr; // the live border search, one at a time
    QObject *m_requestHub = nullptr; // GUI thread: wakes and times the frame requests
    QTimer *m_requestTimer = nullptr;
    QList<FrameRequest> m_requests; // GUI thread
    bool m_requestsWaiting = false; // guarded by the camera mutex
    // Guarded by the camera mutex.
    QElapsedTimer m_frameClock; // since lastImage came
    quint64 m_frameSerial = 0; // frames kept so far
    int m_framePeriodMs = 33;
    int m_deliveredPeriodMs = 0; // running mean of the intervals between kept frames
    bool m_framesPaused = false;
    bool m_framesDropped = false;
    QWaitCondition m_frameArrived;
    bool m_lampPending = false;
    int m_lampGeneration = 0;
    QElapsedTimer m_lampClock; // since the lamp came on; invalid before
};
