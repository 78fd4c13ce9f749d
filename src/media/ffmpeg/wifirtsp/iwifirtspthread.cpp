/*
 * Sets up and tears down the camera client and hands out copies of its control state. The
 * constructor fixes the control ranges, the resolution table and the capture watchdog, while the
 * destructor ends the stream thread before it touches the control socket. The state getters take
 * the mutex that the reply handlers also take, so a caller gets a consistent copy and not a
 * reference into changing data. Filtering is static and works on the given matrix without the
 * lock.
 */
#include "iwifirtspthread.h"

#include "ffmpeg/ffmpeglog.h"
#include "ffmpeg/wifirtsp/itcpsocket.h"
#include "opencv/iopencvapi.h"

#include <QMutexLocker>
#include <QTimer>

IWifiRtspThread::IWifiRtspThread(QObject *parent)
    : QThread(parent)
{
    for (ParameterData *p : { &parameter.contrast, &parameter.saturation, &parameter.brightness,
                              &parameter.exposure, &parameter.focus }) {
        p->minimum = 0;
        p->maximum = 100;
    }
    // The position in this list is the resolution index on the wire: resolutionToCmd sends it and
    // cmdToResolution reads it, so { 1280, 720 } is byte 5. Reordering changes what the camera is
    // asked for, and the last index must match kMaxResolutionIndex.
    resolutionList = { { 320, 240 },   { 480, 272 },   { 640, 480 },  { 800, 600 },
                       { 1024, 768 },  { 1280, 720 },  { 1280, 960 }, { 1600, 1200 },
                       { 1920, 1080 }, { 2592, 1944 }, { 3264, 2448 } };
    // The watchdog lives in the client's thread, whichever thread builds the connection.
    captureTimer = new QTimer(this);
    captureTimer->setInterval(10000);
    connect(captureTimer, &QTimer::timeout, this, &IWifiRtspThread::slCaptureWatchdog);
}

IWifiRtspThread::~IWifiRtspThread()
{
    stopFlag.storeRelease(1);
    requestInterruption();
    quit();
    wait();
    ITcpSocket *old;
    {
        QMutexLocker lock(&mutex);
        // Detached under the lock but deleted outside it: a reply handler in the socket's thread
        // may be waiting for this mutex while the deletion waits for that thread.
        old = socket;
        socket = nullptr;
    }
    if (old)
        old->disconnect(this);
    delete old;
}

void IWifiRtspThread::setControlAddress(const QString &host, int port)
{
    controlHost = host;
    controlPort = port;
}

void IWifiRtspThread::setCaptureWatchdogInterval(int ms)
{
    captureTimer->setInterval(ms);
}

QImage IWifiRtspThread::filterImage(int type, const cv::Mat &frame)
{
    if (frame.empty())
        return QImage();
    cv::Mat out;
    switch (type) {
    case 1:
        out = frame.clone();
        break;
    case 2:
        out = IOpencvApi::cvGrayscaleImage(frame);
        break;
    case 3: {
        cv::Mat copy = frame;
        out = IOpencvApi::cvBlackWhiteImage(copy);
        break;
    }
    case 4:
        out = IOpencvApi::cvSharpenImage(frame);
        break;
    case 5:
        out = IOpencvApi::cvSketchImage(frame);
        break;
    case 6:
        out = IOpencvApi::cvEmbossImage(frame);
        break;
    default:
        return QImage();
    }
    // A deep copy: the picture outlives the matrix and crosses threads.
    return IOpencvApi::cvMat2Image(out).copy();
}

bool IWifiRtspThread::isBound() const
{
    QMutexLocker lock(&mutex);
    return boundLocked();
}

bool IWifiRtspThread::isCapturePending() const
{
    QMutexLocker lock(&mutex);
    return capturePending;
}

CameraParameterData IWifiRtspThread::cameraParameter() const
{
    QMutexLocker lock(&mutex);
    return parameter;
}

ImageQualityData IWifiRtspThread::quality() const
{
    QMutexLocker lock(&mutex);
    return qualityData;
}

ImageEncodeData IWifiRtspThread::encoding() const
{
    QMutexLocker lock(&mutex);
    return encodeData;
}

QByteArray IWifiRtspThread::boundClientId() const
{
    QMutexLocker lock(&mutex);
    return clientId;
}
