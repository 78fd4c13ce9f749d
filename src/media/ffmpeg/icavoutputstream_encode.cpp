// The encode loop of a recording: pictures as they come, sound in whole encoder frames, and
// the drain that ends the file.
#include "icavoutputstream.h"

#include "ffmpeglog.h"
#include "videooutput.h"

int ICAVOutputStream::stopEncode(qint64 stopTime, bool soundLater)
{
    QMutexLocker lock(&videoMutex);
    stopStamp = stopTime;
    soundFollows = soundLater && stopTime >= 0;
    stopAskedAt = av_gettime();
    stopEncoding = true;
    videoReady.wakeAll();
    return 1;
}

int ICAVOutputStream::startEncode()
{
    if (!accepting)
        return 1;
    qCDebug(lcFFmpeg) << "startEncode" << m_filePath;
    const QString path = m_filePath;
    bool ok = true;
    for (;;) {
        VideoEntry entry;
        bool last = false;
        bool stopping = false;
        {
            QMutexLocker lock(&videoMutex);
            if (videoFrames.isEmpty() && !stopEncoding)
                videoReady.wait(&videoMutex, 10);
            if (!videoFrames.isEmpty())
                entry = videoFrames.takeFirst();
            else if (stopEncoding)
                stopping = true; // the inputs are closed before the stop: no picture comes
        }
        if (stopping) {
            if (soundStillDue()) {
                QMutexLocker lock(&videoMutex);
                videoReady.wait(&videoMutex, 10);
            } else {
                last = true;
            }
        }
        if (entry.frame)
            ok = encodeVideo(entry);
        if (ok && hasAudio) {
            const qint64 behind = sampleIndexAt(latestVideo - kAudioStallUs);
            qint64 captured;
            {
                QMutexLocker lock(&audioMutex);
                fillSilenceTo(behind);
                captured = audioCaptured;
            }
            ok = encodeAudio(captured);
        }
        if (!ok || last)
            break;
    }
    if (ok)
        drain();
    const Stats s = stats();
    qCDebug(lcFFmpeg) << "encoding ended:" << path << "frames" << s.videoFrames << "repeats dropped"
                      << s.repeatsDropped << "queue overflow" << s.overflowDropped
                      << "sound samples" << s.audioSamples << "silence" << s.silenceSamples << "cut"
                      << s.samplesCut;
    closeOutputStream();
    emit sgEncodeFinished(path);
    return 1;
}

bool ICAVOutputStream::soundStillDue()
{
    // The microphone's sound of the time before the stop, still on its way; waited for at most
    // a stall's time.
    if (!soundFollows || !hasAudio || av_gettime() - stopAskedAt >= kAudioStallUs)
        return false;
    QMutexLocker lock(&audioMutex);
    return audioCaptured < sampleIndexAt(stopStamp - origin);
}

bool ICAVOutputStream::encodeVideo(const VideoEntry &entry)
{
    av::FramePtr source(entry.frame);
    const qint64 begin = av_gettime();
    // The nearest slot of 1/frameRate. The grabber's phase against this clock is arbitrary,
    // so jitter alone can round neighbours into one slot: a grab whose slot is taken moves to
    // the next one when it came at least half a frame after the previous picture and stays
    // within a frame of its own time. Otherwise it repeats a picture and is dropped.
    const qint64 stamp = qMax<qint64>(entry.timeStamp, 0);
    qint64 pts = (stamp * frameRate + 500000) / 1000000;
    if (pts <= lastVideoPts) {
        const qint64 next = lastVideoPts + 1;
        if ((stamp - lastVideoStamp) * frameRate * 2 < 1000000
            || next * 1000000 - stamp * frameRate > 1000000) {
            ++statRepeats;
            return true;
        }
        pts = next;
    }
    source->pts = pts; // the queue's picture is ours: converted at capture
    const videoout::WriteResult r = videoout::encodeAndWrite(videoCodecCtx.get(), source.get(),
                                                             outputFormatCtx.get(), videoStream);
    lastPicture = std::move(source);
    if (r.writeError < 0) {
        reportWriteError(r.writeError);
        return false;
    }
    if (r.encodeError < 0) {
        qCCritical(lcFFmpeg).noquote() << "h264 encode error" << avErrorText(r.encodeError);
        ++statFailed;
        return true;
    }
    lastVideoPts = pts;
    lastVideoStamp = stamp;
    ++statFrames;
    if (m_observer)
        m_observer(entry.timeStamp + origin, begin, av_gettime());
    return true;
}

int ICAVOutputStream::soundFrameSize() const
{
    return audioCodecCtx->frame_size > 0 ? audioCodecCtx->frame_size : 1024;
}

// Encodes whole frames while the buffer has them, up to limitSamples.
bool ICAVOutputStream::encodeAudio(qint64 limitSamples)
{
    const int frameSize = soundFrameSize();
    for (;;) {
        if (audioEncoded + frameSize > limitSamples)
            return true;
        {
            QMutexLocker lock(&audioMutex);
            if (av_audio_fifo_size(audioFifo.get()) < frameSize)
                return true;
        }
        if (!encodeAudioFrame(frameSize))
            return false;
    }
}

bool ICAVOutputStream::encodeAudioFrame(int samples)
{
    AVCodecContext *enc = audioCodecCtx.get();
    av::FramePtr frame = videoout::silentSoundFrame(enc, samples);
    if (!frame) {
        qCCritical(lcFFmpeg) << "av_frame_get_buffer error";
        return true;
    }
    {
        QMutexLocker lock(&audioMutex);
        av_audio_fifo_read(audioFifo.get(), reinterpret_cast<void **>(frame->extended_data),
                           samples);
    }
    // Packets then start at 0: no negative time stamps for the muxers to shift.
    frame->pts = audioEncoded + enc->initial_padding;
    audioEncoded += frame->nb_samples;
    const videoout::WriteResult r
        = videoout::encodeAndWrite(enc, frame.get(), outputFormatCtx.get(), audioStream);
    if (r.writeError < 0) {
        reportWriteError(r.writeError);
        return false;
    }
    if (r.encodeError < 0)
        qCCritical(lcFFmpeg).noquote() << "sound encode error" << avErrorText(r.encodeError);
    return true;
}

// After the stop: sound up to the stop, or without one to the end of the last picture, on the
// nearest border of whole encoder frames (most containers play a short last frame in full):
// silence where the microphone gave nothing, what lies past it dropped. Then both encoders
// flushed.
bool ICAVOutputStream::drain()
{
    // A grabber kept from the processor near the end leaves the video more than a frame short
    // of the stop: its last picture stands until then, as the screen last showed it, so that
    // picture and sound end together.
    const qint64 stop = stopStamp;
    if (stop >= 0 && lastPicture && lastVideoPts >= 0) {
        const qint64 frames = av_rescale(stop - origin, frameRate, 1000000);
        if (frames - (lastVideoPts + 1) > 1) {
            lastPicture->pts = frames - 1;
            const videoout::WriteResult r = videoout::encodeAndWrite(
                videoCodecCtx.get(), lastPicture.get(), outputFormatCtx.get(), videoStream);
            if (r.writeError < 0) {
                reportWriteError(r.writeError);
                return false;
            }
            if (r.encodeError >= 0) {
                lastVideoPts = frames - 1;
                ++statHeld;
            }
        }
    }
    lastPicture.reset();
    if (hasAudio && lastVideoPts >= 0) {
        const qint64 at = sampleIndexAt(
            stop >= 0 ? stop - origin : av_rescale(lastVideoPts + 1, 1000000, frameRate));
        const int frameSize = soundFrameSize();
        const qint64 end = qMax<qint64>(audioEncoded, (at + frameSize / 2) / frameSize * frameSize);
        {
            QMutexLocker lock(&audioMutex);
            fillSilenceTo(end);
        }
        if (!encodeAudio(end))
            return false;
        QMutexLocker lock(&audioMutex);
        statCut += av_audio_fifo_size(audioFifo.get());
    }
    // Flush both encoders: what they still hold goes into the file.
    const std::pair<AVCodecContext *, AVStream *> encoders[]
        = { { videoCodecCtx.get(), videoStream },
            { hasAudio ? audioCodecCtx.get() : nullptr, audioStream } };
    for (const auto &[encoder, stream] : encoders) {
        if (!encoder)
            continue;
        const videoout::WriteResult r
            = videoout::encodeAndWrite(encoder, nullptr, outputFormatCtx.get(), stream);
        if (r.writeError < 0) {
            reportWriteError(r.writeError);
            return false;
        }
    }
    return true;
}

void ICAVOutputStream::reportWriteError(int code)
{
    const QString text = avErrorText(code);
    qCCritical(lcFFmpeg).noquote() << "recording write error" << m_filePath << text;
    accepting = false;
    emit sgWriteError(text);
}
