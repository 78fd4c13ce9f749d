/*
 * Turns the screen and the microphone into AVFrames stamped with recording time, and runs the
 * thread that drives encoding. A recording goes through OpenInputStream, StartCapture and
 * CloseInputStream, with the devices and frame rate set beforehand. Pictures come from a reader
 * loop on x11grab, or from a timer with QScreen after a read error; sound comes from the
 * microphone's signal. Both pass through one CaptureClock, which decides what belongs to the
 * recording and at what time. The frames handed out are valid only during the signal, so receivers
 * must be connected directly and copy or reference what they keep.
 */
#include "icavinputstream.h"

#include "ffmpeglog.h"
#include "iaudioinputfromqt.h"
#include "icavoutputstream.h"
#include "istreamthread.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

ICAVInputStream::ICAVInputStream(QObject *parent)
    : QObject(parent)
{
}

// Closing comes first because it stops the capture threads and asks the encode thread to end; the
// delete would otherwise wait for a loop nobody had stopped.
ICAVInputStream::~ICAVInputStream()
{
    CloseInputStream();
    delete encodeThread; // waits for the encode loop
}

bool ICAVInputStream::initData()
{
    return true;
}

void ICAVInputStream::SetVideoCaptureDevice(const QString &device)
{
    videoDevice = device;
}

void ICAVInputStream::SetAudioCaptureDevice(const QString &device)
{
    audioDevice = device;
}

void ICAVInputStream::SetScreenRecordingFrameRate(const int &rate)
{
    // Zero and negative rates become 20, which also keeps the division by frameRate in
    // slStartGrabFallback valid.
    frameRate = rate > 0 ? rate : 20;
}

bool ICAVInputStream::OpenInputStream(const QRect &rect)
{
    if (videoDevice.isEmpty() && audioDevice.isEmpty()) {
        qCCritical(lcFFmpeg) << "you have not set any capture device";
        return false;
    }
    av::setUp();
    cropX = rect.left();
    cropY = rect.top();
    cropWidth = rect.width() + rect.width() % 2; // the encoder needs even sizes
    cropHeight = rect.height() + rect.height() % 2;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desktop = screen->virtualGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On a desktop 1920 wide, a
        // rectangle 101 wide at x = 1900 is widened to 102 and moved to 1818.
        if (cropX + cropWidth > desktop.right() + 1)
            cropX = desktop.right() + 1 - cropWidth;
        if (cropY + cropHeight > desktop.bottom() + 1)
            cropY = desktop.bottom() + 1 - cropHeight;
        // A whole ratio keeps the even sizes even once they are multiplied.
        pixelRatio = qMax(1, qRound(screen->devicePixelRatio()));
    }
    // Scaled only now, because the desktop rectangle above is in logical pixels too.
    cropX *= pixelRatio;
    cropY *= pixelRatio;
    cropWidth *= pixelRatio;
    cropHeight *= pixelRatio;
    qCDebug(lcFFmpeg) << "recorded area in device pixels:" << cropX << cropY << cropWidth
                      << cropHeight;

    if (!videoDevice.isEmpty() && !openScreenGrabber())
        return false;

    micRunning = false;
    if (!audioDevice.isEmpty()) {
        IAudioInputFromQt *mic = IAudioInputFromQt::instance();
        if (!mic->isInitialized())
            mic->initializeAudioCapture(QString());
        // Connected once for this object's life; a second connection would deliver each block
        // twice. Being direct, the slot runs in the thread that emits the signal.
        if (mic->isInitialized() && !micConnected) {
            connect(mic, &IAudioInputFromQt::sgReadAudioData, this,
                    &ICAVInputStream::slReadAudioData, Qt::DirectConnection);
            micConnected = true;
        }
        // Blocks that come before StartCapture are dropped (soundOpen is not set yet).
        micRunning = mic->isInitialized() && mic->startCapture();
        // A missing microphone does not fail the open: GetAudioInputInfo returns false then and
        // the recording goes on without sound.
        if (!micRunning)
            qCInfo(lcFFmpeg) << "Not recording audio";
    }
    return true;
}

bool ICAVInputStream::openScreenGrabber()
{
    const AVInputFormat *format = av_find_input_format("x11grab");
    if (!format) {
        qCCritical(lcFFmpeg) << "Couldn't open input video stream. (no x11grab)";
        return false;
    }
    av::Dictionary options;
    options.set("framerate", QByteArray::number(frameRate).constData());
    // x11grab takes the size as an option but the position in the address: display ":0" at
    // 1818,200 becomes ":0+1818,200".
    options.set("video_size",
                QStringLiteral("%1x%2").arg(cropWidth).arg(cropHeight).toLatin1().constData());
    const QByteArray url
        = QStringLiteral("%1+%2,%3").arg(videoDevice).arg(cropX).arg(cropY).toLocal8Bit();
    AVFormatContext *context = nullptr;
    // On failure FFmpeg frees the context itself, so there is nothing to release before returning.
    int ret = avformat_open_input(&context, url.constData(), format, options.address());
    if (ret < 0) {
        qCCritical(lcFFmpeg).noquote()
            << "could not open the screen input:" << url << avErrorText(ret);
        return false;
    }
    videoFormatCtx.reset(context);
    videoIndex = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) {
        qCCritical(lcFFmpeg) << "no video stream in the screen input";
        videoIndex = -1;
        return false;
    }
    const AVCodecParameters *par = context->streams[videoIndex]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    videoDecoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    // The stream's parameters must be copied before the decoder is opened, since raw pictures
    // carry no size or pixel format of their own.
    if (!videoDecoder || avcodec_parameters_to_context(videoDecoder.get(), par) < 0
        || (ret = avcodec_open2(videoDecoder.get(), codec, nullptr)) < 0) {
        qCCritical(lcFFmpeg) << "could not open the screen input's decoder";
        return false;
    }
    return true;
}

bool ICAVInputStream::GetVideoInputInfo(int &width, int &height, int &rate, AVPixelFormat &format)
{
    // The arguments are left untouched when no screen is open.
    if (videoIndex == -1)
        return false;
    width = cropWidth;
    height = cropHeight;
    rate = frameRate;
    format = videoDecoder ? videoDecoder->pix_fmt : AV_PIX_FMT_NONE;
    return true;
}

bool ICAVInputStream::GetAudioInputInfo(AVSampleFormat &format, int &sampleRate, int &channels)
{
    if (!micRunning)
        return false;
    int f = 0;
    IAudioInputFromQt::instance()->audioInputInfo(f, sampleRate, channels);
    format = AVSampleFormat(f);
    return true;
}

bool ICAVInputStream::StartCapture()
{
    if (videoIndex == -1 && !micRunning) {
        qCCritical(lcFFmpeg) << "nothing to record: neither screen nor microphone open";
        return false;
    }
    // x11grab keeps a schedule from its open on and catches up with a burst of grabs; opened
    // again now, the recording starts on time instead of with the grabs missed meanwhile.
    if (!videoDevice.isEmpty()) {
        videoDecoder.reset();
        videoFormatCtx.reset();
        if (!openScreenGrabber())
            return false;
    }
    // Order matters from here on: the clock and audioNext are reset before soundOpen lets
    // microphone blocks in and before the reader starts, or the first frames would be timed by the
    // previous recording.
    startTime = av_gettime();
    audioNext = -1;
    clock.start(startTime);
    paused = false;
    stopped = false;
    soundOpen = micRunning.load();
    if (!videoDevice.isEmpty()) {
        videoReadThread = new IStreamThread;
        videoReadThread->setObjectName(QStringLiteral("capture reader"));
        connect(videoReadThread, &IStreamThread::sgReadStream, this,
                &ICAVInputStream::slReadVideoPackets, Qt::DirectConnection);
        videoReadThread->startLoop();
    }
    // Made once and reused by later recordings, unlike the reader thread, which is new for each
    // one. The direct connection makes sgAVEncode's receivers run in this thread.
    if (!encodeThread) {
        encodeThread = new IStreamThread;
        encodeThread->setObjectName(QStringLiteral("encode"));
        encodeThread->setSleepTime(10);
        connect(encodeThread, &IStreamThread::sgReadStream, this, &ICAVInputStream::sgAVEncode,
                Qt::DirectConnection);
    }
    encodeThread->wait(); // the previous recording's loop has ended (the facade waited)
    encodeThread->startLoop();
    return true;
}

void ICAVInputStream::PauseInputStream(const bool &pause)
{
    // A repeated value is ignored, so the clock gets pause and resume strictly in turn.
    if (stopped || pause == paused)
        return;
    // The microphone keeps running: sound captured before the pause may still be on its
    // way, and the clock drops what was captured during it.
    if (pause)
        clock.pause(av_gettime());
    else
        clock.resume(av_gettime()); // no gap: time goes on where it stopped
    paused = pause;
    qCDebug(lcFFmpeg) << "pause:" << pause;
}

bool ICAVInputStream::CloseInputStream(bool keepSound)
{
    // Only the first close of a recording sets the stop time; a later call keeps it. The clock is
    // stopped before the threads, so frames they deliver while ending are judged against that
    // moment.
    if (!stopped) {
        const qint64 now = av_gettime();
        clock.stop(now);
        lastStop = clock.recordedAt(now);
    }
    if (startTime > 0)
        qCDebug(lcFFmpeg) << "capture ran for" << (av_gettime() - startTime) / 1000000 << "s";
    stopped = true;
    delete grabTimer;
    grabTimer = nullptr;
    // The reader uses the decoder and the format context without a lock, so it must be gone before
    // both are reset below.
    delete videoReadThread; // waits for the reader loop
    videoReadThread = nullptr;
    const bool kept = keepSound && micRunning && soundOpen;
    if (!kept)
        finishSound();
    if (encodeThread)
        encodeThread->stopThread();
    videoDecoder.reset();
    videoFormatCtx.reset();
    videoIndex = -1;
    startTime = 0;
    paused = false;
    return kept;
}

// The capture is stopped while soundOpen is still set, so blocks delivered during the stop are
// taken; the clock cuts off what lies past the recording's end.
void ICAVInputStream::finishSound()
{
    if (micRunning)
        IAudioInputFromQt::instance()->stopCapture();
    soundOpen = false;
    micRunning = false;
}

void ICAVInputStream::DestroyInputStream()
{
    IAudioInputFromQt::instance()->destroyAudioCapture();
}

// False means the time ran out with the encode thread still running.
bool ICAVInputStream::waitEncodeFinished(int ms)
{
    return !encodeThread || encodeThread->wait(static_cast<unsigned long>(ms));
}

void ICAVInputStream::slReadVideoPackets()
{
    ReadVideoPackets();
}

int ICAVInputStream::ReadVideoPackets()
{
    auto *thread = qobject_cast<IStreamThread *>(QThread::currentThread());
    // Asks the thread to stop as well, so that it does not call the slot again after the loop has
    // ended. Outside an IStreamThread the cast gives null and only the code is returned.
    auto finish = [thread](int code) {
        if (thread)
            thread->stopThread();
        return code;
    };
    if (stopped || !videoFormatCtx)
        return finish(0);
    AVStream *stream = videoFormatCtx->streams[videoIndex];
    // Only stamps counted in microseconds can be compared with av_gettime().
    const bool microseconds = stream->time_base.num == 1 && stream->time_base.den == 1000000;
    av::PacketPtr packet = av::makePacket();
    av::FramePtr frame = av::makeFrame();
    if (!packet || !frame)
        return finish(AVERROR(ENOMEM));
    while (!stopped) {
        int ret = av_read_frame(videoFormatCtx.get(), packet.get());
        if (ret == AVERROR(EAGAIN))
            continue;
        if (ret == AVERROR_EOF)
            return finish(0);
        if (ret < 0) {
            if (stopped)
                break;
            qCCritical(lcFFmpeg).noquote() << "Could not read video frame" << avErrorText(ret);
            // Queued because this is the reader thread, while the timer must be made in the thread
            // this object lives in.
            QMetaObject::invokeMethod(this, &ICAVInputStream::slStartGrabFallback,
                                      Qt::QueuedConnection);
            return finish(ret);
        }
        if (packet->stream_index != videoIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        ret = avcodec_send_packet(videoDecoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (ret < 0) {
            qCCritical(lcFFmpeg).noquote() << "Decoding failed" << avErrorText(ret);
            continue;
        }
        while (avcodec_receive_frame(videoDecoder.get(), frame.get()) == 0) {
            // x11grab stamps each grab with av_gettime(), the clock of startTime.
            const qint64 now = av_gettime();
            qint64 taken = frame->best_effort_timestamp;
            // A stamp 30 ms old is kept; one that is missing, in another unit or more than 1 s off
            // is replaced by the current time.
            if (!microseconds || taken == AV_NOPTS_VALUE || qAbs(now - taken) > 1000000)
                taken = now;
            const qint64 time = clock.map(taken);
            // A negative time marks a picture outside the recorded time, such as one grabbed
            // during a pause.
            if (time >= 0)
                emit sgWriteVideoFrame(frame.get(), time);
            av_frame_unref(frame.get());
        }
    }
    return finish(0);
}

void ICAVInputStream::slStartGrabFallback()
{
    // The queued call may arrive after the recording was closed, or when a timer already runs.
    if (stopped || grabTimer)
        return;
    grabTimer = new QTimer(this);
    grabTimer->setTimerType(Qt::PreciseTimer);
    // Whole milliseconds: 30 fps gives 33. The lower bound of 1 matters for rates above 1000.
    grabTimer->setInterval(qMax(1, 1000 / frameRate));
    connect(grabTimer, &QTimer::timeout, this, &ICAVInputStream::slGrabScreen);
    grabTimer->start();
    qCInfo(lcFFmpeg) << "screen grab fallback at" << frameRate << "fps";
}

void ICAVInputStream::slGrabScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (stopped || paused || !screen)
        return;
    const int r = pixelRatio;
    // grabWindow takes logical coordinates, so the device pixels are divided back.
    QImage image = screen->grabWindow(0, cropX / r, cropY / r, cropWidth / r, cropHeight / r)
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return;
    // The screen's real ratio may not be the rounded one, but the frames must have the size
    // GetVideoInputInfo reported.
    if (image.size() != QSize(cropWidth, cropHeight))
        image = image.scaled(cropWidth, cropHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    av::FramePtr frame = av::makeFrame();
    if (!frame)
        return;
    frame->format = AV_PIX_FMT_BGR0; // RGB32 on a little-endian machine
    frame->width = image.width();
    frame->height = image.height();
    // The frame borrows the image's memory and owns none, so it must not be used once this method
    // returns.
    frame->data[0] = image.bits();
    frame->linesize[0] = image.bytesPerLine();
    const qint64 time = clock.map(av_gettime());
    if (time >= 0)
        emit sgWriteVideoFrame(frame.get(), time);
}

void ICAVInputStream::slReadAudioData(const QByteArray &data, int length, int channels,
                                      int sampleFormat, int sampleRate, qint64 captureTime)
{
    if (!soundOpen)
        return; // also before the first recording: FFmpeg may not be loaded
    const AVSampleFormat format = AVSampleFormat(sampleFormat);
    const int bytes = av_get_bytes_per_sample(format);
    if (channels <= 0 || bytes <= 0 || sampleRate <= 0)
        return;
    // Samples per channel: 1920 bytes in 2 channels of 2 bytes are 480 samples, which at 48000 Hz
    // last 10000 µs.
    const int samples = length / channels / bytes;
    const qint64 duration = qint64(samples) * 1000000 / sampleRate;
    // The sound keeps its own time: the first block starts the recording (the microphone ran
    // before it), each block follows the one before, whatever its delivery's jitter or a
    // late first burst. Only a block that comes a whole stall later (sound the microphone
    // lost, padded with silence meanwhile) is placed by its capture time.
    qint64 at = audioNext;
    if (at < 0) {
        at = startTime;
    } else if (captureTime - at > ICAVOutputStream::kAudioStallUs) {
        qCInfo(lcFFmpeg) << "microphone sent nothing for" << (captureTime - at) / 1000 << "ms";
        at = captureTime;
    }
    // Advances by the whole block even if the clock drops part of it, because audioNext runs on
    // capture time, pauses included.
    audioNext = at + duration;
    // A pause can cut a block, so only its recorded pieces are sent. The start is rounded down and
    // the length up, capped at the block's end: at 44100 Hz, a piece of 5000 µs at offset 5000 in
    // a block of 441 samples starts at sample 220 and has 221.
    for (const CaptureClock::Piece &piece : clock.pieces(at, duration)) {
        const int first = int(piece.offset * sampleRate / 1000000);
        const int count
            = qMin(samples - first, int((piece.length * sampleRate + 999999) / 1000000));
        if (count <= 0)
            continue;
        av::FramePtr frame = av::makeFrame();
        if (!frame)
            return;
        frame->nb_samples = count;
        frame->format = format;
        frame->sample_rate = sampleRate;
        av_channel_layout_default(&frame->ch_layout, channels);
        const auto *start
            = reinterpret_cast<const uint8_t *>(data.constData()) + first * channels * bytes;
        // Points the frame into data without copying. The alignment of 1 says the samples are
        // packed with no padding.
        const int ret = avcodec_fill_audio_frame(frame.get(), channels, format, start,
                                                 count * channels * bytes, 1);
        if (ret < 0) {
            qCCritical(lcFFmpeg).noquote()
                << "Create Audio AVFrame error code:" << avErrorText(ret);
            return;
        }
        emit sgWriteAudioFrame(frame.get(), piece.time);
    }
}
