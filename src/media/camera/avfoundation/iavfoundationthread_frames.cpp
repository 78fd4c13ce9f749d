// The streaming loop and the per-frame protocol of the main back end (camera thread).

#include "camera/avfoundation/iavfoundationthread.h"

#include "cameradata/cameralog.h"
#include "opencv/framebufferpool.h"
#include "opencv/iopencvapi.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace {

// The picture at size (32-bit formats), by area averaging when shrinking.
QImage scaledTo(const QImage &image, const QSize &size)
{
    QImage out = FrameBufferPool::newImage(size.width(), size.height(), image.format());
    if (out.isNull())
        return QImage();
    const cv::Mat src(image.height(), image.width(), CV_8UC4,
                      const_cast<uchar *>(image.constBits()), size_t(image.bytesPerLine()));
    cv::Mat dst(out.height(), out.width(), CV_8UC4, out.bits(), size_t(out.bytesPerLine()));
    const bool shrink = size.width() < image.width() && size.height() < image.height();
    cv::resize(src, dst, dst.size(), 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

QImage mirroredBy(const QImage &image, FlipType mode)
{
    const int code = mode == FlipVertical ? 0
        : mode == FlipHorizontal          ? 1
        : mode == FlipBoth                ? -1
                                          : 2;
    if (code == 2)
        return image;
    QImage out = FrameBufferPool::newImage(image.width(), image.height(), image.format());
    if (out.isNull())
        return image;
    const cv::Mat src(image.height(), image.width(), CV_8UC4,
                      const_cast<uchar *>(image.constBits()), size_t(image.bytesPerLine()));
    cv::Mat dst(out.height(), out.width(), CV_8UC4, out.bits(), size_t(out.bytesPerLine()));
    cv::flip(src, dst, code);
    return out;
}

// The frame itself without outlines; with them, a copy they are drawn on, so that the last
// frame and captures stay clean.
QImage withOutlines(const QImage &frame, const QList<AutoEdgeData> &outlines)
{
    if (outlines.isEmpty())
        return frame;
    QImage copy = FrameBufferPool::newImage(frame.width(), frame.height(), frame.format());
    if (copy.isNull())
        return frame;
    const int bytes = std::min(frame.bytesPerLine(), copy.bytesPerLine());
    for (int y = 0; y < frame.height(); ++y)
        memcpy(copy.scanLine(y), frame.constScanLine(y), size_t(bytes));
    cv::Mat mat = IOpencvApi::cvImage2Mat(copy); // shares the copy's pixels
    for (const AutoEdgeData &r : outlines)
        IAbstractCamera::drawOutline(mat, r);
    return copy;
}

} // namespace

void IAVFoundationThread::applyOutput()
{
    // A lost camera is not restarted: only a new open brings it back.
    if (!m_device || m_lostReported)
        return;
    QSize want;
    {
        QMutexLocker locker(&mutex);
        want = resolution.size;
    }
    VideoMode mode = m_mode;
    if ((want.width() >= 1 && want.height() >= 1) || !m_streaming)
        mode = chooseMode(m_device->modes(), want);
    const QSize out = want.width() >= 1 && want.height() >= 1 ? want : mode.size;
    const bool restart = !m_streaming || mode.fourcc != m_mode.fourcc || mode.size != m_mode.size;
    m_outSize = out;
    if (!restart)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    m_device->stop();
    m_streaming = false;
    // The first frame's picture takes a buffer written while the sensor starts.
    FrameBufferPool::prepare(
        FrameBufferPool::imageBytes(mode.size.width(), mode.size.height(), QImage::Format_RGB32));
    VideoDeviceError error = m_device->setMode(mode);
    if (error == VideoDeviceError::Ok)
        error = m_device->start();
    m_openError = error;
    if (error != VideoDeviceError::Ok) {
        qCCritical(lcCamera) << "camera" << deviceId << "cannot stream" << mode.size
                             << videoDeviceErrorText(error) << m_device->errorText();
        return;
    }
    m_mode = mode;
    m_streaming = true;
    {
        QMutexLocker locker(&mutex);
        setFramePeriod(1000 / std::max(1, mode.fps));
    }
    m_restarts = 0;
    m_notifier = new QSocketNotifier(m_device->eventFd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &IAVFoundationThread::onReadable);
    // A stream silent for max(2 s, 5 frame periods) is restarted once, then reported lost.
    m_watchdog->start(std::max(2000, 5000 / std::max(1, mode.fps)));
    qCInfo(lcCamera) << "camera" << deviceId << "streams"
                     << (mode.fourcc == kFourccMjpeg ? "MJPEG" : "YUYV") << mode.size << "at"
                     << mode.fps << "fps, frames" << out;
}

void IAVFoundationThread::onReadable()
{
    // One buffer per wake-up: the notifier fires again while more are ready, and timers and
    // requests of the GUI thread get their turn between frames even when frames come faster
    // than they are handled.
    if (!m_device || !m_streaming)
        return;
    VideoBuffer buffer;
    const VideoDeviceError error = m_device->dequeue(&buffer);
    if (error == VideoDeviceError::WouldBlock)
        return;
    if (error != VideoDeviceError::Ok) {
        reportLost(QString::fromLatin1(videoDeviceErrorText(error)) + QLatin1Char(' ')
                   + m_device->errorText());
        return;
    }
    m_restarts = 0;
    m_watchdog->start();
    {
        // Frames that only let the device settle before a still are counted, not decoded.
        QMutexLocker locker(&mutex);
        if (stillPending && m_stillSettle > 0 && m_outSize == m_stillSize && !buffer.error) {
            --m_stillSettle;
            locker.unlock();
            // The device delivers at the still's size: the still is lost only when frames stop.
            if (m_stillTimer && m_stillTimer->isActive())
                m_stillTimer->start(kStillTimeoutMs);
            m_device->requeue(buffer);
            return;
        }
    }
    QImage picture = FrameDecoder::decode(m_mjpeg, buffer);
    m_device->requeue(buffer);
    if (picture.isNull()) {
        if (m_dropped++ % 30 == 0)
            qCCritical(lcCamera) << "camera" << deviceId << "dropped damaged frame"
                                 << buffer.sequence << "bytes" << buffer.bytesUsed;
        return;
    }
    if (picture.size() != m_outSize)
        picture = scaledTo(picture, m_outSize);
    if (!picture.isNull())
        slReceiveFrame(picture);
}

void IAVFoundationThread::onWatchdog()
{
    if (!m_device || !m_streaming)
        return;
    if (m_restarts == 0) {
        qCCritical(lcCamera) << "camera" << deviceId << "stalled; restarting the stream";
        m_restarts = 1;
        delete m_notifier;
        m_notifier = nullptr;
        m_device->stop();
        if (m_device->start() != VideoDeviceError::Ok) {
            reportLost(m_device->errorText());
            return;
        }
        m_notifier = new QSocketNotifier(m_device->eventFd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &IAVFoundationThread::onReadable);
        return;
    }
    reportLost(QStringLiteral("no frame after a stream restart"));
}

void IAVFoundationThread::reportLost(const QString &why)
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_watchdog)
        m_watchdog->stop();
    if (m_device)
        m_device->stop();
    m_streaming = false;
    if (m_lostReported)
        return;
    m_lostReported = true;
    {
        // The last frame is stale now: no capture may hand it out as a new picture.
        QMutexLocker locker(&mutex);
        dropFrames();
        autoEdgeList.clear();
    }
    qCCritical(lcCamera) << "camera" << deviceId << "lost:" << why;
    emit sgResult(IResult { 3 });
    endLampRequest(LampImageResult::CameraLost);
    failCapture("camera lost");
    bool stillDue;
    {
        QMutexLocker locker(&mutex);
        stillDue = stillPending;
        stillPending = false;
    }
    if (stillDue || (m_stillTimer && m_stillTimer->isActive()))
        finishStill(QImage());
}

void IAVFoundationThread::slReceiveFrame(const QImage &picture)
{
    bool still = false, edging = false;
    FlipType mirror = FlipNone;
    {
        QMutexLocker locker(&mutex);
        if (stillPending && m_stillSettle == 0 && picture.size() == m_stillSize) {
            stillPending = false;
            still = true;
        } else {
            edging = autoEdgeFlag && picture.size() == previewResolution.size;
            mirror = flipMode;
        }
    }
    if (still) {
        // A still is neither mirrored nor kept as the last frame.
        finishStill(a3ConvertA4(picture));
        return;
    }
    const QImage frame = mirroredBy(a3ConvertA4(picture), mirror);
    QList<AutoEdgeData> found;
    if (edging)
        found = liveBorders(IOpencvApi::cvImage2Mat(frame)); // only reads the frame

    bool show = false, laserOn = false, finish = false, counted = false;
    QImage capture;
    {
        QMutexLocker locker(&mutex);
        keepFrame(frame);
        if (!stillPending || frame.size() == previewResolution.size) {
            if (warmup < kWarmupFrames) {
                ++warmup;
            } else if (m_everyFrame || !lastPreview.isValid() || lastPreview.elapsed() > 80) {
                show = true;
                lastPreview.start();
            }
        }
        if (captureFlag) {
            counted = true;
            if (captureCount == 5) {
                finish = true;
                captureFlag = false;
                capture = lastImage;
            } else if (captureCount == 0) {
                laserOn = true;
            }
            ++captureCount;
        }
    }
    offerLampFrame(frame);
    if (show)
        postPreview(withOutlines(frame, found));
    if (laserOn)
        laserControl(true);
    // A slow camera is waited for: the capture fails only when none of its frames came for
    // the still's time.
    if (counted && !finish && m_captureTimer && m_captureTimer->isActive())
        m_captureTimer->start(kStillTimeoutMs);
    if (finish) {
        if (m_captureTimer)
            m_captureTimer->stop();
        laserControl(false);
        brightnessControl(false);
        emit sgCaptureImage(capture);
    }
}
