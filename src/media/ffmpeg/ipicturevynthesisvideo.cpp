/*
 * Turns queued pictures into a constant-rate video on a thread of its own. addPicture appends to a
 * queue guarded by the mutex, and run() takes pictures out one by one, fits them to the video
 * size, converts them to YUV and encodes them with their index as time stamp. A stop sets a flag
 * and wakes the thread, which first empties the queue, then flushes the encoder and closes the
 * file. The size and rate have to be set before the output is opened, and the output opened before
 * the thread starts.
 */
#include "ipicturevynthesisvideo.h"

#include "ffmpeglog.h"
#include "videooutput.h"

#include <QPainter>

IPictureVynthesisVideo::IPictureVynthesisVideo(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("time-lapse"));
}

// The lock is released before wait(), because run() needs the mutex to see the flag; holding it
// would deadlock. Joining here, and not in the base class, keeps the members alive while run()
// uses them.
IPictureVynthesisVideo::~IPictureVynthesisVideo()
{
    {
        QMutexLocker lock(&mutex);
        stopRequested = true;
        pictureReady.wakeAll();
    }
    wait();
    // Writes the trailer for a writer that was opened but not started; after a finished run() the
    // container is already gone and no second trailer is written.
    closeOutputStream();
}

void IPictureVynthesisVideo::setConfigures(const QString &path, const int &w, const int &h,
                                           const int &rate)
{
    filePath = path;
    // The encoder needs even sizes.
    width = qMax(2, w + w % 2);
    // Rounded up, not down: 767 becomes 768 and 768 stays. Zero or less becomes 2.
    height = qMax(2, h + h % 2);
    fps = rate;
}

bool IPictureVynthesisVideo::openOutputStream(const QString &path)
{
    filePath = path;
    // Dropping both contexts makes run() return at once and keeps closeOutputStream from writing a
    // trailer to a file without a header.
    auto fail = [this](const QString &text) {
        m_lastError = text;
        qCCritical(lcFFmpeg).noquote() << "time-lapse output:" << text;
        outputFormatCtx.reset();
        videoCodecCtx.reset();
        return false;
    };
    if (fps <= 0)
        return fail(QStringLiteral("frame rate %1").arg(fps));
    outputFormatCtx = videoout::allocOutput(path, &m_lastError);
    if (!outputFormatCtx)
        return fail(m_lastError);
    videoout::H264Settings settings;
    settings.width = width;
    settings.height = height;
    settings.frameRate = fps;
    settings.bitRate = 4000000;
    settings.profile = "high";
    videoout::VideoTrack track;
    const bool opened
        = videoout::openVideoTrack(outputFormatCtx.get(), settings, &track, &m_lastError);
    // Taken over before the result is checked, since a failed open may have filled part of the
    // track. The stream belongs to the container, hence the plain pointer.
    videoCodecCtx = std::move(track.encoder);
    videoStream = track.stream;
    encoderFrame = std::move(track.picture);
    if (!opened)
        return fail(m_lastError);
    if (!videoout::openFile(outputFormatCtx.get(), path, videoout::Fragments::PerFrame,
                            &m_lastError))
        return fail(m_lastError);
    return true;
}

void IPictureVynthesisVideo::addPicture(QImage image)
{
    pictureCount = firstPicture ? 1 : pictureCount + 1;
    firstPicture = false;
    QMutexLocker lock(&mutex);
    pictures.append(image);
    pictureReady.wakeOne();
}

QString IPictureVynthesisVideo::stop(int &seconds)
{
    {
        QMutexLocker lock(&mutex);
        stopRequested = true;
        pictureReady.wakeAll();
    }
    // Whole seconds, rounded down: 100 pictures at 30 fps give 3.
    seconds = fps > 0 ? pictureCount / fps : 0;
    return filePath;
}

void IPictureVynthesisVideo::run()
{
    if (!outputFormatCtx) {
        qCCritical(lcFFmpeg) << "init ffmpeg error.";
        return;
    }
    qint64 frameIndex = 0;
    // Turns false on a write error and stays so. The loop still empties the queue until the stop,
    // so later pictures don't pile up in memory, but nothing more is encoded.
    bool ok = true;
    for (;;) {
        QImage picture;
        {
            QMutexLocker lock(&mutex);
            // Rechecked after each wake-up, as a wait may end without cause. A stop doesn't end
            // the thread while pictures remain; an empty queue after this loop means the stop was
            // asked for.
            while (pictures.isEmpty() && !stopRequested)
                pictureReady.wait(&mutex);
            if (pictures.isEmpty())
                break;
            picture = pictures.takeFirst();
        }
        // A picture that can't be encoded keeps its place in time.
        if (ok)
            ok = encodePicture(picture, frameIndex);
        ++frameIndex;
    }
    if (ok) {
        // The null frame flushes the encoder, which may still hold packets.
        const videoout::WriteResult r = videoout::encodeAndWrite(
            videoCodecCtx.get(), nullptr, outputFormatCtx.get(), videoStream);
        if (r.writeError < 0)
            qCCritical(lcFFmpeg).noquote() << "time-lapse write error" << avErrorText(r.writeError);
    }
    qCDebug(lcFFmpeg) << "exit IPictureVynthesisVideo." << frameIndex << "pictures";
    closeOutputStream();
}

// Writer thread.
bool IPictureVynthesisVideo::encodePicture(const QImage &picture, qint64 index)
{
    QImage frame;
    // A picture of another size is scaled and centred on black: 640x480 in a 1280x720 video
    // becomes 960x720 at x = 160, y = 0. A null picture gives a black frame.
    if (picture.size() == QSize(width, height)) {
        frame = picture.convertToFormat(QImage::Format_RGB32);
    } else {
        frame = QImage(width, height, QImage::Format_RGB32);
        frame.fill(Qt::black);
        if (!picture.isNull()) {
            const QImage scaled
                = picture.convertToFormat(QImage::Format_RGB32)
                      .scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter painter(&frame);
            painter.drawImage((width - scaled.width()) / 2, (height - scaled.height()) / 2, scaled);
        }
    }
    // Made once and reused, since source and target are both width x height and just the pixel
    // format changes. BGR0 is how Format_RGB32 lies in memory on a little-endian machine.
    if (!video_convert_ctx)
        video_convert_ctx.reset(sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height,
                                               AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                               nullptr));
    // The encoder may still refer to the previous picture's buffer, so a shared one is replaced
    // before it is overwritten. A failure here skips this picture without ending the video.
    if (!video_convert_ctx || av_frame_make_writable(encoderFrame.get()) < 0)
        return true;
    const uint8_t *src[4] = { frame.constBits(), nullptr, nullptr, nullptr };
    const int srcStride[4] = { int(frame.bytesPerLine()), 0, 0, 0 };
    sws_scale(video_convert_ctx.get(), src, srcStride, 0, height, encoderFrame->data,
              encoderFrame->linesize);
    // Counts ticks of 1 / fps: index 45 at 30 fps is shown at 1.5 s.
    encoderFrame->pts = index;
    const videoout::WriteResult r = videoout::encodeAndWrite(
        videoCodecCtx.get(), encoderFrame.get(), outputFormatCtx.get(), videoStream);
    if (r.encodeError < 0)
        qCCritical(lcFFmpeg).noquote() << "h264 encode error" << avErrorText(r.encodeError);
    if (r.writeError < 0) {
        qCCritical(lcFFmpeg).noquote() << "time-lapse write error" << avErrorText(r.writeError);
        return false;
    }
    ++m_framesWritten;
    return true;
}

bool IPictureVynthesisVideo::closeOutputStream()
{
    if (outputFormatCtx) {
        const int ret = videoout::finish(outputFormatCtx.get());
        if (ret < 0)
            qCCritical(lcFFmpeg).noquote() << "time-lapse trailer" << avErrorText(ret);
    }
    video_convert_ctx.reset();
    encoderFrame.reset();
    videoCodecCtx.reset();
    outputFormatCtx.reset();
    videoStream = nullptr;
    qCDebug(lcFFmpeg) << "closeOutputStream";
    return true;
}
