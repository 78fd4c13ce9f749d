// Stream side of the WiFi camera client: opening the camera's video stream, reading and
// decoding it in the stream thread, snapshots. The FFmpeg objects live in run() alone.

#include "iwifirtspthread.h"

#include "ffmpeg/avhandles.h"
#include "ffmpeg/ffmpeglog.h"
#include "opencv/iopencvapi.h"

#include <QMutexLocker>
#include <QTime>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kBlockingCallMs = 5000; // longest one blocking FFmpeg call may take
constexpr int kReadFailureMs = 5000; // failed reads this long reopen the stream
constexpr int kRefreshMs = 240000; // flush the input at the next key frame this often

// The address without credentials, for the log.
QString loggable(const QString &url)
{
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo);
}

// What one opening of the stream owns; assigning an empty Stream releases it.
struct Stream
{
    av::InputPtr input;
    av::CodecContextPtr decoder;
    int videoIndex = -1;
};

} // namespace

QString IWifiRtspThread::rtspUrl() const
{
    return rtspAddress;
}

void IWifiRtspThread::setRtspUrl(QString const &url)
{
    rtspAddress = url;
}

// Does nothing while the thread runs, so a new address takes effect only after closeCamera(). The
// flag and streamAddress are set before start() because the stream thread reads them without a
// lock; streamAddress may change only while that thread is stopped.
void IWifiRtspThread::openCamera()
{
    if (isRunning())
        return;
    stopFlag.storeRelease(0);
    streamAddress = rtspAddress;
    start(QThread::currentThread()->priority());
    // Created on the first open and kept running across closes, so a flush request may already be
    // waiting when the stream opens again.
    if (!refreshTimer) {
        refreshTimer = new QTimer(this);
        refreshTimer->setInterval(kRefreshMs);
        connect(refreshTimer, &QTimer::timeout, this, [this] {
            QMutexLocker lock(&mutex);
            flushOnKeyFrame = true;
        });
        refreshTimer->start();
    }
}

// Ends the stream alone: the control socket stays. Once it returns, run() has released its FFmpeg
// objects and openCamera() can start again.
void IWifiRtspThread::closeCamera()
{
    // The interrupt callback sees the flag within one FFmpeg poll, so this returns promptly
    // even while the peer is silent.
    stopFlag.storeRelease(1);
    requestInterruption();
    wait();
}

// Takes the last decoded stream frame, unlike setCaptureFalg(), which asks the camera for a
// picture. Before the first frame the result is null. Filtering runs after the lock is released,
// so it does not hold up the stream thread.
QImage IWifiRtspThread::captureImage(int type) const
{
    cv::Mat frame;
    {
        QMutexLocker lock(&mutex);
        frame = latestFrame; // shared pixels: latestFrame is replaced, never written
    }
    return filterImage(type, frame);
}

void IWifiRtspThread::setRunFlag(bool const &run)
{
    QMutexLocker lock(&mutex);
    runFlag = run;
}

void IWifiRtspThread::setAutoEdgeFlag(bool const &on)
{
    QMutexLocker lock(&mutex);
    autoEdgeFlag = on;
}

AutoEdgeData IWifiRtspThread::autoEdgeData() const
{
    QMutexLocker lock(&mutex);
    return autoEdge;
}

QVariant IWifiRtspThread::resolution() const
{
    QMutexLocker lock(&mutex);
    return currentResolution;
}

// FFmpeg polls this during blocking calls, and a nonzero result aborts them. The deadline is a
// reading of ioClock: armed at 12000 ms, it stands at 17000, and a call still blocking after that
// is broken off.
int IWifiRtspThread::interruptCallback(void *opaque)
{
    auto *self = static_cast<IWifiRtspThread *>(opaque);
    return self->stopFlag.loadAcquire() != 0
        || self->ioClock.elapsed() > self->ioDeadlineMs.loadAcquire();
}

// The first open passes at once because lastOpen is not yet valid. The clock restarts before the
// attempt, so failed opens count too: with the default of 5 s, a try 2 s after the last one waits
// 3 s more. Short sleeps let a stop end the wait early.
bool IWifiRtspThread::waitBeforeOpen()
{
    while (lastOpen.isValid() && lastOpen.elapsed() < reopenIntervalMs) {
        if (stopFlag.loadAcquire())
            return false;
        QThread::msleep(20);
    }
    lastOpen.start();
    return !stopFlag.loadAcquire();
}

void IWifiRtspThread::run()
{
    // Started first, because arm() and the interrupt callback measure against this clock.
    ioClock.start();
    av::setUp();
    streamLoop();
    qCDebug(lcFFmpeg) << "exit rtsp stream";
}

// Opens the stream, then reads packets until stopFlag is set or a reopen fails. Each video packet
// is decoded, converted to BGRA, published under the mutex for captureImage() and emitted as a
// preview.
void IWifiRtspThread::streamLoop()
{
    const auto arm = [this] {
        ioDeadlineMs.storeRelease(static_cast<int>(ioClock.elapsed()) + kBlockingCallMs);
    };
    const auto open = [&](Stream &s) -> bool {
        // Releases the old connection before the wait and the new attempt, and sets videoIndex
        // back to -1 for the search below.
        s = Stream();
        const QString url = streamAddress;
        if (url.isEmpty()) {
            qCWarning(lcFFmpeg) << "wifi rtsp url is null.";
            return false;
        }
        if (!waitBeforeOpen())
            return false;
        AVFormatContext *raw = avformat_alloc_context();
        // Set before opening, so that the deadline and a stop already reach avformat_open_input.
        raw->interrupt_callback = { &IWifiRtspThread::interruptCallback, this };
        AVDictionary *options = nullptr;
        av_dict_set(&options, "buffer_size", "1024000", 0);
        av_dict_set(&options, "rtsp_transport", "udp", 0);
        av_dict_set(&options, "timeout", "2000000", 0);
        av_dict_set(&options, "max_delay", "500000", 0);
        av_dict_set(&options, "protocol_whitelist", "rtsp,rtp,udp,tcp", 0);
        arm();
        const int opened = avformat_open_input(&raw, url.toUtf8().constData(), nullptr, &options);
        // Options that FFmpeg did not use remain in the dictionary, so it is freed on success and
        // failure alike.
        av_dict_free(&options);
        if (opened < 0) { // FFmpeg freed raw
            qCWarning(lcFFmpeg) << "can't open the stream" << loggable(url) << avErrorText(opened);
            return false;
        }
        s.input.reset(raw);
        arm();
        if (avformat_find_stream_info(raw, nullptr) < 0) {
            qCWarning(lcFFmpeg) << "no stream information";
            return false;
        }
        // The search does not stop at a match, so of several video streams the last is used.
        for (unsigned i = 0; i < raw->nb_streams; ++i)
            if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                s.videoIndex = static_cast<int>(i);
        if (s.videoIndex < 0) {
            qCWarning(lcFFmpeg) << "can not find a video stream.";
            return false;
        }
        const AVCodecParameters *par = raw->streams[s.videoIndex]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        if (!codec) {
            qCWarning(lcFFmpeg) << "Codec not found.";
            return false;
        }
        s.decoder.reset(avcodec_alloc_context3(codec));
        if (!s.decoder || avcodec_parameters_to_context(s.decoder.get(), par) < 0
            || avcodec_open2(s.decoder.get(), codec, nullptr) < 0) {
            qCWarning(lcFFmpeg) << "Could not open codec.";
            return false;
        }
        return true;
    };

    Stream stream;
    // Only this first open starts the control connection; a reopen inside the loop leaves it as it
    // is.
    if (!open(stream)) {
        emit sgError(1);
        return;
    }
    // The notice and the control connection belong to the client's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QTimer::singleShot(500, this, [this] { emit sgError(0); });
            initSocket();
        },
        Qt::QueuedConnection);

    av::FramePtr frame(av_frame_alloc());
    av::PacketPtr packet(av_packet_alloc());
    av::SwsPtr scaler;
    QSize convertedSize;
    QElapsedTimer readErrorClock;

    while (!stopFlag.loadAcquire()) {
        arm();
        const int read = av_read_frame(stream.input.get(), packet.get());
        bool run, edge, flush;
        {
            QMutexLocker lock(&mutex);
            run = runFlag;
            edge = autoEdgeFlag;
            flush = flushOnKeyFrame;
        }
        // While paused, packets are still read and dropped, so old ones do not pile up in the
        // input.
        if (!run) {
            av_packet_unref(packet.get());
            if (read < 0)
                QThread::msleep(20); // paused on a broken stream: no reopen, no busy loop
            continue;
        }
        if (read < 0) {
            // The clock starts at the first failed read and a good read in the loop below
            // invalidates it, so short dropouts are only retried every 20 ms.
            if (!readErrorClock.isValid())
                readErrorClock.start();
            qCDebug(lcFFmpeg) << "av_read_frame:" << avErrorText(read) << readErrorClock.elapsed();
            if (readErrorClock.elapsed() > kReadFailureMs) {
                if (!open(stream)) {
                    // open() also returns false when stopped during its wait, which is no error to
                    // report.
                    if (!stopFlag.loadAcquire()) {
                        qCWarning(lcFFmpeg) << "reopen rtsp error";
                        emit sgError(1);
                    }
                    break;
                }
                qCDebug(lcFFmpeg) << "reopen rtsp" << QTime::currentTime().toString("hh:mm:ss");
            } else {
                QThread::msleep(20);
            }
            continue;
        }
        readErrorClock.invalidate();
        // Read here because av_packet_unref resets the flags before they are needed below.
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        if (packet->stream_index == stream.videoIndex
            && avcodec_send_packet(stream.decoder.get(), packet.get()) >= 0) {
            // A packet can yield no frame or several, so the decoder is drained before the next
            // packet.
            while (avcodec_receive_frame(stream.decoder.get(), frame.get()) >= 0) {
                const QSize size(frame->width, frame->height);
                // The scaler is rebuilt when the frame size changes. Source and target sizes are
                // equal, so only the pixel layout is converted.
                if (size != convertedSize || !scaler) {
                    qCDebug(lcFFmpeg) << "rtsp resolution change" << convertedSize << size;
                    scaler.reset(sws_getContext(size.width(), size.height(),
                                                static_cast<AVPixelFormat>(frame->format),
                                                size.width(), size.height(), AV_PIX_FMT_BGRA,
                                                SWS_BICUBIC, nullptr, nullptr, nullptr));
                    convertedSize = size;
                }
                if (!scaler || size.isEmpty())
                    continue;
                // A new image for each frame, so pictures already handed out are not written to.
                // In memory RGB32 matches the BGRA output on little-endian machines.
                QImage picture(size, QImage::Format_RGB32);
                uint8_t *dst[4] = { picture.bits(), nullptr, nullptr, nullptr };
                int dstStride[4] = { static_cast<int>(picture.bytesPerLine()), 0, 0, 0 };
                sws_scale(scaler.get(), frame->data, frame->linesize, 0, size.height(), dst,
                          dstStride);
                const cv::Mat mat = IOpencvApi::cvImage2Mat(picture);
                QImage preview;
                AutoEdgeData outline;
                if (edge) {
                    // The outline is drawn on the preview only; snapshots stay clean.
                    cv::Mat drawn = mat.clone();
                    float v[9] = {};
                    IOpencvApi::cvAutoEdge(drawn, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                           &v[7], &v[8]);
                    outline.angle = v[0];
                    // The points follow the angle as x, y pairs: point 0 is v[1] and v[2], point 3
                    // is v[7] and v[8].
                    for (int i = 0; i < 4; ++i)
                        outline.points.append(QPointF(v[1 + 2 * i], v[2 + 2 * i]));
                    preview = IOpencvApi::cvMat2Image(drawn).copy();
                } else {
                    preview = picture;
                }
                {
                    // The lock covers only the hand-over, after the slow conversion and edge
                    // search. With edge off, autoEdge keeps its last outline.
                    QMutexLocker lock(&mutex);
                    latestFrame = mat;
                    previewImage = preview;
                    if (edge)
                        autoEdge = outline;
                }
                emit sgCameraFrame(preview);
            }
        }
        // Packets of other streams and those the decoder refused also pass here, since each must
        // be released before the next read.
        av_packet_unref(packet.get());
        // A request from refreshTimer stays set until a packet flagged as key has been read. The
        // flush drops data buffered in the input and leaves the decoder alone.
        if (flush && key) {
            {
                QMutexLocker lock(&mutex);
                flushOnKeyFrame = false;
            }
            avformat_flush(stream.input.get());
            qCDebug(lcFFmpeg) << "I frame avformat_flush cache."
                              << QTime::currentTime().toString("hh:mm:ss");
        }
    }
}
