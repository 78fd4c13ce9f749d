// The combined encoder's inputs and its encode loop.
#include "iavencode.h"

#include "ffmpeglog.h"
#include "videooutput.h"

namespace {

// Bounds the memory of waiting pictures: a 1920x1080 YUV420P picture takes about 3.1 MB, so 200 of
// them hold about 620 MB, or 8 s of recording at 25 fps. Past this Add_video_frame refuses new
// pictures and keeps the queued ones.
constexpr size_t kPictureEntries = 200;
// How long the loop sleeps when the turn's buffer is empty, ms.
constexpr unsigned long kIdleWaitMs = 10;

} // namespace

// Taking wakeMutex keeps the signal from falling between the loop's test of stopFlag and its wait,
// where it would be lost. A picture queued just before the loop takes the mutex can still miss it,
// which the wait's timeout covers.
void IAVEncode::wake()
{
    QMutexLocker lock(&wakeMutex);
    dataReady.wakeAll();
}

int IAVEncode::Add_video_frame(AVFrame *frame, qint64 timeStamp)
{
    if (!opened)
        return 1;
    // The exchange lets just one caller clear the queue, the one that finds the flag unset.
    // Setting it also lets Add_audio_frame begin to read the microphone.
    if (!pictureSeen.exchange(true)) {
        QMutexLocker lock(&pictureMutex);
        pictures.clear();
    }
    if (!frame || frame->width <= 0 || frame->height <= 0) {
        qCWarning(lcFFmpeg) << "video frame is empty";
        return 1;
    }
    {
        QMutexLocker lock(&pictureMutex);
        // Tested again because opened can change while this thread waits for the mutex; the test
        // at the top is only a quick way out.
        if (!opened)
            return 1;
        if (pictures.size() >= kPictureEntries) {
            qCWarning(lcFFmpeg) << "Shortage of video buffer space";
            return 1;
        }
        // A scaler fits one source size and format, so it is kept from frame to frame and rebuilt
        // when one of them changes. The converter and the three remembered values are shared,
        // which is why this runs under pictureMutex.
        if (!converter || convertWidth != frame->width || convertHeight != frame->height
            || convertFormat != frame->format) {
            // Any size and format in, the file's size out.
            converter.reset(sws_getContext(
                frame->width, frame->height, AVPixelFormat(frame->format), frameWidth, frameHeight,
                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
            convertWidth = frame->width;
            convertHeight = frame->height;
            convertFormat = frame->format;
        }
        av::FramePtr picture = av::makeFrame();
        if (!converter || !picture) {
            qCWarning(lcFFmpeg) << "picture conversion not possible" << frame->format;
            return 1;
        }
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = frameWidth;
        picture->height = frameHeight;
        // Format and size must be set before this call, which works out the plane sizes from them.
        if (av_frame_get_buffer(picture.get(), 0) < 0)
            return 1;
        // The queue gets its own scaled copy, so the caller may reuse its frame as soon as this
        // method returns.
        sws_scale(converter.get(), frame->data, frame->linesize, 0, frame->height, picture->data,
                  picture->linesize);
        pictures.push_back({ std::move(picture), timeStamp });
    }
    qCDebug(lcFFmpeg) << "TAG: ---add video time: " << timeStamp;
    // Called after pictureMutex is released, so the woken loop can take the picture at once.
    wake();
    return 0;
}

// Lock order is micMutex, then soundMutex inside it; code that needs both must keep that order.
int IAVEncode::Add_audio_frame(AVFrame *, qint64)
{
    if (!opened || !recordSound)
        return 1;
    if (!pictureSeen) {
        qCDebug(lcFFmpeg) << "video first frame not come";
        return 0;
    }
    QMutexLocker mic(&micMutex);
    // Tested under the mutex, since closing uses the same one and may have released both while
    // this thread waited.
    if (!pFmtCtx || !micDecoder)
        return 1;
    av::PacketPtr packet = av::makePacket();
    int ret = packet ? av_read_frame(pFmtCtx.get(), packet.get()) : AVERROR(ENOMEM);
    if (ret < 0) {
        qCWarning(lcFFmpeg).noquote() << "TAG: -----av_read_frame error ----" << avErrorText(ret);
        return 0;
    }
    if (packet->stream_index != micStreamIndex)
        return 0;
    ret = avcodec_send_packet(micDecoder.get(), packet.get());
    if (ret < 0) {
        qCWarning(lcFFmpeg).noquote() << "can not decoder a frame" << avErrorText(ret);
        return 1;
    }
    av::FramePtr decoded = av::makeFrame();
    // One packet may give no frame or several, so the decoder is read until it reports an error
    // code, normally that it wants more input. soundMutex is taken anew for each frame and not
    // held over the blocking read, so the encode loop can reach the FIFO meanwhile.
    while (decoded && avcodec_receive_frame(micDecoder.get(), decoded.get()) >= 0) {
        QMutexLocker lock(&soundMutex);
        const AVCodecContext *enc = pOutputCodecCtx.get();
        if (!soundFifo || !enc)
            return 1;
        // Built from the first decoded frame, when the microphone's real format is known, and kept
        // for later ones because it can carry samples over between calls.
        if (!resampler) {
            SwrContext *swr = nullptr;
            AVChannelLayout outLayout {};
            av_channel_layout_copy(&outLayout, &enc->ch_layout);
            const int made = swr_alloc_set_opts2(
                &swr, &outLayout, enc->sample_fmt, enc->sample_rate, &decoded->ch_layout,
                AVSampleFormat(decoded->format), decoded->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&outLayout);
            if (made < 0 || swr_init(swr) < 0) {
                swr_free(&swr);
                qCCritical(lcFFmpeg) << "microphone samples can't be converted";
                return 1;
            }
            resampler.reset(swr);
        }
        av::FramePtr converted = av::makeFrame();
        converted->format = enc->sample_fmt;
        converted->sample_rate = enc->sample_rate;
        av_channel_layout_copy(&converted->ch_layout, &enc->ch_layout);
        // This is an upper bound used to size the buffer; n below is the true count. 1024 samples
        // at 44100 Hz, for example, become about 1115 at 48000 Hz.
        converted->nb_samples = swr_get_out_samples(resampler.get(), decoded->nb_samples);
        if (converted->nb_samples <= 0 || av_frame_get_buffer(converted.get(), 0) < 0)
            return 1;
        const int n = swr_convert(resampler.get(), converted->extended_data, converted->nb_samples,
                                  const_cast<const uint8_t **>(decoded->extended_data),
                                  decoded->nb_samples);
        if (n > 0)
            av_audio_fifo_write(soundFifo.get(),
                                reinterpret_cast<void **>(converted->extended_data), n);
        qCDebug(lcFFmpeg) << "TAG: -----add audio frame size:" << n << enc->frame_size;
        av_frame_unref(decoded.get());
    }
    mic.unlock();
    wake();
    return 0;
}

// Does not wait for the loop. The flag is set before the wake, so a woken loop sees it.
int IAVEncode::StopAvEncode()
{
    stopFlag = true;
    wake();
    return 1;
}

bool IAVEncode::encodePicture()
{
    Picture picture;
    {
        QMutexLocker lock(&pictureMutex);
        if (pictures.empty())
            return false;
        // Moved out under the lock and encoded after it, so capture threads can go on queueing
        // while the encoder works.
        picture = std::move(pictures.front());
        pictures.pop_front();
    }
    // Pictures are timed by their count, not by timeStamp: at 25 fps picture 50 plays at 2 s.
    picture.frame->pts = videoFrameCount; // in 1/fps
    const videoout::WriteResult r = videoout::encodeAndWrite(
        videoCodecCtx.get(), picture.frame.get(), outputContext.get(), videoStream);
    if (r.writeError < 0 || r.encodeError < 0) {
        qCCritical(lcFFmpeg).noquote()
            << "video not written" << avErrorText(r.writeError < 0 ? r.writeError : r.encodeError);
        // Clearing opened ends both loops of StartAvEncode and skips the flush, leaving only the
        // close.
        opened = false;
    }
    qCDebug(lcFFmpeg) << "TAG: -----write video time: " << picture.frame->pts;
    ++videoFrameCount;
    return true;
}

// One encoder frame of sound; last: also a shorter rest, padded with silence where the
// encoder needs whole frames.
bool IAVEncode::encodeSound(bool last)
{
    AVCodecContext *enc = pOutputCodecCtx.get();
    // A frame_size of 0 means the encoder takes blocks of any length; 1024 is used then.
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    av::FramePtr frame;
    {
        QMutexLocker lock(&soundMutex);
        const int available = soundFifo ? av_audio_fifo_size(soundFifo.get()) : 0;
        // With a frame size of 1024, 700 samples stay in the FIFO unless last is set; of 1500,
        // 1024 are taken and 476 stay.
        if (available == 0 || (available < frameSize && !last))
            return false;
        const int samples = qMin(available, frameSize);
        frame = videoout::silentSoundFrame(enc, samples);
        if (!frame) {
            qCCritical(lcFFmpeg) << "av_frame_get_buffer";
            return false;
        }
        av_audio_fifo_read(soundFifo.get(), reinterpret_cast<void **>(frame->extended_data),
                           samples);
    }
    // The encoder's priming samples shift its packets; starting there puts them at 0.
    frame->pts = audioSampleCount + enc->initial_padding;
    const videoout::WriteResult r
        = videoout::encodeAndWrite(enc, frame.get(), outputContext.get(), audioStream);
    if (r.writeError < 0 || r.encodeError < 0) {
        qCCritical(lcFFmpeg).noquote()
            << "sound not written" << avErrorText(r.writeError < 0 ? r.writeError : r.encodeError);
        opened = false;
    }
    qCDebug(lcFFmpeg) << "TAG: -----write audio time: " << frame->pts;
    // Counts samples per channel. The sum gives the next frame's pts and decides whose turn it is
    // in StartAvEncode.
    audioSampleCount += frame->nb_samples;
    return true;
}

int IAVEncode::StartAvEncode(const bool &)
{
    if (!opened)
        return 0;
    const AVRational videoBase { 1, frameRate };
    const AVRational soundBase { 1, recordSound ? pOutputCodecCtx->sample_rate : 1 };
    // The stream that is behind in time goes next, so both advance together.
    auto videoTurn = [&] {
        // At 25 fps and 48000 Hz, 51 pictures are 2.04 s and 96256 samples about 2.005 s, so sound
        // goes next; two frames of 1024 bring it to 98304, about 2.048 s, and it is the picture's
        // turn again. A tie goes to the picture.
        return !recordSound
            || av_compare_ts(videoFrameCount, videoBase, audioSampleCount, soundBase) <= 0;
    };
    while (opened) {
        // Read before the turn, so the loop leaves only after a turn that began with the stop
        // already asked for and found nothing.
        const bool stopping = stopFlag;
        const bool worked = videoTurn() ? encodePicture() : encodeSound(false);
        if (worked)
            continue;
        if (stopping)
            break;
        QMutexLocker lock(&wakeMutex);
        if (!stopFlag)
            dataReady.wait(&wakeMutex, kIdleWaitMs);
    }
    // Drain: everything still queued, in time order while both have some, then the rest of
    // the sound; then what the encoders hold.
    while (opened) {
        const bool video = videoTurn();
        bool worked = video ? encodePicture() : (recordSound && encodeSound(false));
        // When the stream whose turn it is has run dry, the other one is tried, so a shorter
        // stream cannot hold back the rest of the longer one.
        if (!worked)
            worked = video ? (recordSound && encodeSound(false)) : encodePicture();
        if (!worked)
            break;
    }
    // The drain has taken the whole frames, so one call is enough for the shorter rest.
    if (opened && recordSound)
        encodeSound(true);
    if (opened) {
        const std::pair<AVCodecContext *, AVStream *> encoders[]
            = { { videoCodecCtx.get(), videoStream }, { pOutputCodecCtx.get(), audioStream } };
        // A null frame makes an encoder give out the packets it holds back. The sound entry is
        // skipped when there is no sound encoder.
        for (const auto &[encoder, stream] : encoders) {
            if (encoder
                && videoout::encodeAndWrite(encoder, nullptr, outputContext.get(), stream)
                        .writeError
                    < 0)
                qCCritical(lcFFmpeg) << "encoder flush not written";
        }
    }
    qCInfo(lcFFmpeg) << "exit audio video encode...." << videoFrameCount << "pictures"
                     << audioSampleCount << "samples";
    // Also reached after a write error, so the output is released on that path too.
    CloseOutputFile();
    return 0;
}
