// Configuration, opening and closing of the recording output, and the two frame entries.
#include "icavoutputstream.h"

#include "ffmpeglog.h"
#include "videooutput.h"

namespace {

// The video queue holds at most this many seconds of frames.
constexpr int kQueueSeconds = 2;
// Captured sound within this many µs of where the buffer ends is written on without a gap.
constexpr qint64 kAudioJitterUs = 100000;

} // namespace

// Sets up and tears down the encoders and container of a recording and takes in pictures and sound
// from the capture threads. Settings are stored first; openOutputStream builds everything from
// them and raises accepting last. From then on write_video_frame queues converted pictures and
// write_audio_frame buffers resampled sound, both for the encode loop to take out. The first
// queued picture sets origin, against which later pictures and all sound are timed.
// closeOutputStream lowers accepting first and also serves a failed open, a reopen and the
// destructor.
ICAVOutputStream::ICAVOutputStream(QObject *parent)
    : QObject(parent)
{
}

ICAVOutputStream::~ICAVOutputStream()
{
    closeOutputStream();
}

// Values are only stored here. Width, height and frameRate are read again for incoming pictures,
// not just at opening, so they must not change while a file is open.
void ICAVOutputStream::setVideoCodecProp(AVCodecID codecId, int rate, int bits, int gop, int w,
                                         int h, AVPixelFormat format)
{
    videoCodecId = codecId;
    frameRate = rate;
    bitRate = bits;
    gopSize = gop;
    width = w;
    height = h;
    pixelFormat = format;
}

void ICAVOutputStream::setAudioCodecProp(AVCodecID codecId, int sampleRate, int channels, int bits)
{
    audioCodecId = codecId;
    audioSampleRate = sampleRate;
    audioChannels = channels;
    audioBitRate = bits;
}

bool ICAVOutputStream::openOutputStream(const QString &path)
{
    const AVCodecID wantedAudio = audioCodecId; // a close forgets it
    closeOutputStream();
    audioCodecId = wantedAudio;
    m_filePath = path;
    m_lastError.clear();
    // closeOutputStream leaves m_lastError alone, so the text outlives the release and reaches the
    // caller.
    auto fail = [this](const QString &text) {
        m_lastError = text;
        qCCritical(lcFFmpeg).noquote() << "recording output:" << text;
        closeOutputStream();
        return false;
    };

    outputFormatCtx = videoout::allocOutput(path, &m_lastError);
    if (!outputFormatCtx)
        return fail(m_lastError);

    if (videoCodecId != AV_CODEC_ID_NONE) {
        videoout::H264Settings settings;
        settings.width = width;
        settings.height = height;
        settings.frameRate = frameRate;
        settings.bitRate = bitRate;
        settings.gopSize = gopSize;
        videoout::VideoTrack track;
        const bool opened
            = videoout::openVideoTrack(outputFormatCtx.get(), settings, &track, &m_lastError);
        // Moved into the members before the result is checked, so that on failure
        // closeOutputStream releases whatever the track holds.
        videoCodecCtx = std::move(track.encoder);
        videoStream = track.stream;
        if (!opened)
            return fail(m_lastError);
    }

    hasAudio = false;
    if (audioCodecId != AV_CODEC_ID_NONE) {
        audioCodecCtx = videoout::openAac(audioSampleRate, audioChannels, audioBitRate,
                                          outputFormatCtx.get(), &m_lastError);
        if (!audioCodecCtx)
            return fail(m_lastError);
        audioStream = videoout::addStream(outputFormatCtx.get(), audioCodecCtx.get());
        // One sample is only the starting size: av_audio_fifo_write enlarges the buffer as needed.
        audioFifo.reset(av_audio_fifo_alloc(audioCodecCtx->sample_fmt,
                                            audioCodecCtx->ch_layout.nb_channels, 1));
        if (!audioStream || !audioFifo)
            return fail(QStringLiteral("sound stream not created"));
        hasAudio = true;
    }

    // Comes after both streams are added, because the header describes them.
    if (!videoout::openFile(outputFormatCtx.get(), path, videoout::Fragments::PerSecond,
                            &m_lastError))
        return fail(m_lastError);
    // Tells closeOutputStream that a trailer is due; without a header none may be written.
    headerWritten = true;

    // With -1 the first picture can take pts 0, as encodeVideo wants each pts above the last.
    // drain reads a negative value as no picture encoded.
    lastVideoPts = -1;
    audioEncoded = 0;
    audioEnd = 0;
    audioCaptured = 0;
    stopStamp = -1;
    origin = 0;
    latestVideo = 0;
    statOffered = statFrames = statFailed = statRepeats = statOverflow = statSilence = statCut
        = statHeld = 0;
    stopEncoding = false;
    soundFollows = false;
    waitFirstVideoFrame = true;
    // Raised last: the write functions and the encode loop turn away until then, so they meet only
    // reset counters.
    accepting = true;
    return true;
}

// Tests under videoMutex, converts without it, then tests again, so the encode loop can take
// pictures while a conversion runs.
int ICAVOutputStream::write_video_frame(AVFrame *frame, qint64 timeStamp)
{
    if (!frame)
        return 0;
    {
        QMutexLocker lock(&videoMutex);
        if (!accepting)
            return 0;
        ++statOffered;
        // At 20 frames per second the limit is 40: with 40 pictures waiting, the next is refused
        // before any time goes into converting it.
        if (videoFrames.size() >= kQueueSeconds * frameRate) {
            ++statOverflow;
            return 0;
        }
    }
    // Converted here, in the capture thread, so that the encode thread only encodes: at 1080p
    // the conversion costs about as much as x264 itself.
    AVFrame *picture = convertPicture(frame);
    if (!picture) {
        ++statFailed;
        return 0;
    }
    QMutexLocker lock(&videoMutex);
    // The file may have closed during the conversion. closeOutputStream lowers accepting before it
    // empties the queue under this mutex, so a picture is either freed there or turned away here,
    // never left behind.
    if (!accepting) {
        av_frame_free(&picture);
        ++statFailed;
        return 0;
    }
    // A first stamp of 5000000 becomes time 0, and 5050000 then becomes 50000. origin is set
    // before the flag drops because write_audio_frame reads both without this mutex.
    if (waitFirstVideoFrame) {
        origin = timeStamp;
        waitFirstVideoFrame = false;
    }
    latestVideo = timeStamp - origin;
    videoFrames.append({ picture, timeStamp - origin });
    videoReady.wakeOne();
    return 1;
}

AVFrame *ICAVOutputStream::convertPicture(const AVFrame *source)
{
    QMutexLocker lock(&convertMutex);
    // A context that could not be built stays null, so the next picture tries again.
    if (!video_convert_ctx || convertWidth != source->width || convertHeight != source->height
        || convertFormat != source->format) {
        // Same size: only the chroma is subsampled, where bicubic buys nothing but time.
        const int flags
            = source->width == width && source->height == height ? SWS_FAST_BILINEAR : SWS_BICUBIC;
        video_convert_ctx.reset(
            sws_getContext(source->width, source->height, AVPixelFormat(source->format), width,
                           height, AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr));
        convertWidth = source->width;
        convertHeight = source->height;
        convertFormat = source->format;
        qCDebug(lcFFmpeg) << "init video_convert_ctx" << convertWidth << convertHeight
                          << convertFormat;
    }
    av::FramePtr picture = av::makeFrame();
    if (!video_convert_ctx || !picture) {
        qCCritical(lcFFmpeg) << "picture conversion not possible";
        return nullptr;
    }
    // av_frame_get_buffer sizes the planes from these three fields, so they must be set before it.
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) {
        qCCritical(lcFFmpeg) << "no memory for a picture";
        return nullptr;
    }
    sws_scale(video_convert_ctx.get(), source->data, source->linesize, 0, source->height,
              picture->data, picture->linesize);
    // Ownership passes to the queue entry: encodeVideo frees the picture after use, releaseQueue
    // if it was never taken.
    return picture.release();
}

int ICAVOutputStream::write_audio_frame(AVFrame *frame, qint64 timeStamp)
{
    // Until the first picture sets origin, sound has no place on the time line and is dropped.
    if (!frame || !hasAudio || waitFirstVideoFrame)
        return 0;
    QMutexLocker lock(&audioMutex);
    if (!accepting || !audioFifo)
        return 0;
    // Stays valid for this call: closeOutputStream must pass through audioMutex before it releases
    // the encoder.
    AVCodecContext *enc = audioCodecCtx.get();
    // Built from the first frame and kept until the close, so later frames must have the same
    // format, rate and channels. A failed init clears it for another try.
    if (!resampleCtx) {
        AVChannelLayout inLayout;
        av_channel_layout_default(
            &inLayout, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1);
        SwrContext *swr = nullptr;
        int ret = swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate,
                                      &inLayout, AVSampleFormat(frame->format), frame->sample_rate,
                                      0, nullptr);
        resampleCtx.reset(swr);
        if (ret >= 0)
            ret = swr_init(resampleCtx.get());
        if (ret < 0) {
            qCCritical(lcFFmpeg).noquote() << "sound resampler:" << avErrorText(ret);
            resampleCtx.reset();
            return ret;
        }
    }
    // An upper bound that counts samples held in the resampler; swr_convert returns the real
    // number, which is what gets placed.
    const int outCount = swr_get_out_samples(resampleCtx.get(), frame->nb_samples);
    uint8_t **converted = nullptr;
    int ret = av_samples_alloc_array_and_samples(&converted, nullptr, enc->ch_layout.nb_channels,
                                                 outCount, enc->sample_fmt, 0);
    if (ret < 0) {
        qCCritical(lcFFmpeg) << "Could not allocate converted input samples";
        return ret;
    }
    ret = swr_convert(resampleCtx.get(), converted, outCount,
                      const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
    if (ret < 0) {
        qCCritical(lcFFmpeg) << "Could not convert input samples";
    } else {
        placeSamples(sampleIndexAt(timeStamp - origin), converted, ret);
    }
    // Two allocations: the sample block, then the array of plane pointers.
    av_freep(&converted[0]);
    av_freep(&converted);
    return ret < 0 ? ret : 1;
}

// audioMutex held.
void ICAVOutputStream::placeSamples(qint64 start, uint8_t **data, int count)
{
    // At 8000 Hz this is 800 samples. With audioEnd at 8000, a start of 8500 is written straight
    // on, 9000 first gets 1000 samples of silence, and 7000 loses its first 1000 samples.
    const qint64 jitter = av_rescale(kAudioJitterUs, audioCodecCtx->sample_rate, 1000000);
    const qint64 gap = start - audioEnd;
    int skip = 0;
    if (gap > jitter) {
        fillSilenceTo(start);
    } else if (gap < -jitter) {
        skip = int(qMin<qint64>(count, -gap));
        statCut += skip;
    }
    if (skip >= count)
        return;
    const int planar = av_sample_fmt_is_planar(audioCodecCtx->sample_fmt);
    const int channels = audioCodecCtx->ch_layout.nb_channels;
    const int bytes = av_get_bytes_per_sample(audioCodecCtx->sample_fmt);
    void *planes[AV_NUM_DATA_POINTERS] = {};
    // Planar formats keep one channel per plane; packed ones interleave all in the first, so the
    // offset grows with the channels: 10 samples of 16-bit packed stereo are 40 bytes.
    for (int c = 0; c < (planar ? channels : 1); ++c)
        planes[c] = data[c] + skip * bytes * (planar ? 1 : channels);
    if (av_audio_fifo_write(audioFifo.get(), planes, count - skip) == count - skip)
        audioEnd += count - skip;
    // If audioEnd was 8000 and 1000 samples start at 7500, the buffer now ends at 9000 but capture
    // has only reached 8500, and the loop encodes no further than that.
    audioCaptured = qMax(audioCaptured, qMin(audioEnd, start + count));
}

// audioMutex held.
void ICAVOutputStream::fillSilenceTo(qint64 sampleEnd)
{
    const qint64 missing = sampleEnd - audioEnd;
    if (missing <= 0 || !audioFifo)
        return;
    uint8_t **silence = nullptr;
    const int channels = audioCodecCtx->ch_layout.nb_channels;
    if (av_samples_alloc_array_and_samples(&silence, nullptr, channels, int(missing),
                                           audioCodecCtx->sample_fmt, 0)
        < 0)
        return;
    av_samples_set_silence(silence, 0, int(missing), channels, audioCodecCtx->sample_fmt);
    if (av_audio_fifo_write(audioFifo.get(), reinterpret_cast<void **>(silence), int(missing))
        == missing) {
        audioEnd += missing;
        // Silence counts as captured, so it can be encoded at once. Late sound for the same
        // stretch then overlaps and is cut by placeSamples.
        audioCaptured = qMax(audioCaptured, audioEnd);
        statSilence += missing;
    }
    av_freep(&silence[0]);
    av_freep(&silence);
}

void ICAVOutputStream::releaseQueue()
{
    QMutexLocker lock(&videoMutex);
    // The entries hold raw pointers, which clearing the vector would not free.
    for (VideoEntry &entry : videoFrames)
        av_frame_free(&entry.frame);
    videoFrames.clear();
}

bool ICAVOutputStream::closeOutputStream()
{
    accepting = false;
    if (outputFormatCtx && headerWritten) {
        const int ret = videoout::finish(outputFormatCtx.get());
        if (ret < 0)
            qCCritical(lcFFmpeg).noquote()
                << "trailer of" << m_filePath << "not written:" << avErrorText(ret);
    }
    // A second close, such as the destructor's after the encode loop's, then writes no second
    // trailer.
    headerWritten = false;
    releaseQueue();
    lastPicture.reset();
    {
        // Waits for a conversion still running in the capture thread.
        QMutexLocker lock(&convertMutex);
        video_convert_ctx.reset();
        convertFormat = -1;
    }
    {
        QMutexLocker lock(&audioMutex);
        audioFifo.reset();
        resampleCtx.reset();
    }
    video_convert_ctx.reset();
    convertFormat = -1;
    outputFormatCtx.reset();
    videoCodecCtx.reset();
    audioCodecCtx.reset();
    // The streams belonged to the format context and went with it.
    videoStream = audioStream = nullptr;
    // Sound must be configured anew for each recording, while the video settings stay.
    audioCodecId = AV_CODEC_ID_NONE;
    waitFirstVideoFrame = true;
    hasAudio = false;
    return true;
}

// The encoder's priming samples come first in the file, unskipped by most players and
// demuxers: buffer index i plays at (i + priming) / rate.
qint64 ICAVOutputStream::sampleIndexAt(qint64 us) const
{
    // With 1024 priming samples at 8000 Hz, 1 s gives 6976 and time 0 gives -1024; sound from the
    // very start is therefore cut as overlap.
    return av_rescale(us, audioCodecCtx->sample_rate, 1000000) - audioCodecCtx->initial_padding;
}

ICAVOutputStream::Stats ICAVOutputStream::stats() const
{
    // Counters are read one by one, so during a recording they may stem from slightly different
    // moments.
    Stats s;
    s.videoOffered = statOffered;
    s.videoFrames = statFrames;
    s.videoFailed = statFailed;
    s.repeatsDropped = statRepeats;
    s.overflowDropped = statOverflow;
    s.audioSamples = audioEncoded;
    s.silenceSamples = statSilence;
    s.samplesCut = statCut;
    s.videoHeld = statHeld;
    return s;
}
