/*
 * Holds the FFmpeg output steps shared by the writers, from naming a file to closing its container
 * format. The order is fixed: allocate the container, open the encoders and add their streams,
 * then openFile, whose header describes the streams present by then. After that encodeAndWrite is
 * called for each frame and once with a null frame to flush, and finish writes the trailer.
 * Opening steps report failure as a text through the error pointer, while writing steps return
 * FFmpeg error codes.
 */
#include "videooutput.h"

#include "ffmpeglog.h"

#include <QDir>
#include <QFileInfo>

namespace videoout {

QString uniqueVideoPath(const QString &dir, const QString &format, const QDateTime &now)
{
    const QDir folder(dir);
    const QString stamp = now.toString(QStringLiteral("yyyyMMddhhmmss"));
    QString path = folder.filePath(stamp + QLatin1Char('.') + format);
    // Tries stamp.mp4, then stamp_1.mp4, stamp_2.mp4 and so on. The name is not reserved until the
    // caller creates the file.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1_%2.%3").arg(stamp).arg(n).arg(format));
    return path;
}

av::OutputPtr allocOutput(const QString &path, QString *error)
{
    av::setUp();
    AVFormatContext *context = nullptr;
    // With no format given, FFmpeg picks the container from the extension of the path.
    const int ret = avformat_alloc_output_context2(&context, nullptr, nullptr,
                                                   QFile::encodeName(path).constData());
    if (ret < 0 || !context) {
        *error = QStringLiteral("no container for %1: %2").arg(path, avErrorText(ret));
        return nullptr;
    }
    return av::OutputPtr(context);
}

av::CodecContextPtr openH264(const H264Settings &s, const AVFormatContext *container,
                             QString *error)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        *error = QStringLiteral("Can not find output video encoder! (没有找到合适的编码器！)");
        return nullptr;
    }
    av::CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        *error = QStringLiteral("out of memory for the video encoder");
        return nullptr;
    }
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->width = s.width;
    ctx->height = s.height;
    // Time stamps count frames: at 30 fps, pts 60 is 2 s.
    ctx->time_base = AVRational { 1, s.frameRate };
    ctx->framerate = AVRational { s.frameRate, 1 };
    ctx->bit_rate = s.bitRate;
    ctx->gop_size = s.gopSize;
    ctx->qmin = 10;
    ctx->qmax = 51;
    // Without B-frames packets leave the encoder in display order, so no reordering delay arises.
    ctx->max_b_frames = 0;
    ctx->b_quant_factor = 1.0f;
    ctx->keyint_min = 25;
    // Containers such as mp4 keep the codec's parameter sets in the header and not in the key
    // frames. The flag has to be set before avcodec_open2, which produces them.
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // The preset settles refs, subpel refinement, trellis, weighted prediction and mixed
    // references: with the slower settings 1080p at 30 fps can't be kept on 2 cores.
    av::Dictionary options;
    if (s.preset)
        options.set("preset", s.preset);
    if (s.tune)
        options.set("tune", s.tune);
    if (s.profile)
        options.set("profile", s.profile);
    // In libx264 options given explicitly win over the values the preset chose.
    if (s.weightedPrediction) {
        options.set("weightp", "2");
        options.set("mixed-refs", "1");
    }
    const int ret = avcodec_open2(ctx.get(), codec, options.address());
    if (ret < 0) {
        *error = QStringLiteral("Failed to open output video encoder! (编码器打开失败！) %1")
                     .arg(avErrorText(ret));
        return nullptr;
    }
    return ctx;
}

// Fills the track step by step, so on failure some parts may already be set. The encoder is opened
// before addStream, which copies the opened encoder's parameters into the stream.
bool openVideoTrack(AVFormatContext *container, const H264Settings &settings, VideoTrack *track,
                    QString *error)
{
    if (settings.frameRate <= 0 || settings.width <= 0 || settings.height <= 0) {
        *error = QStringLiteral("no video size or rate");
        return false;
    }
    track->encoder = openH264(settings, container, error);
    if (!track->encoder)
        return false;
    track->stream = addStream(container, track->encoder.get());
    track->picture = av::makeFrame();
    if (!track->stream || !track->picture) {
        *error = QStringLiteral("video stream not created");
        return false;
    }
    track->picture->format = track->encoder->pix_fmt;
    track->picture->width = settings.width;
    track->picture->height = settings.height;
    // Allocates from the format and size set just above, so these must come first; 0 lets FFmpeg
    // choose the alignment.
    if (av_frame_get_buffer(track->picture.get(), 0) < 0) {
        *error = QStringLiteral("no memory for the encoder picture");
        return false;
    }
    return true;
}

av::CodecContextPtr openAudio(const char *name, int sampleRate, int channels, int bitRate,
                              const AVFormatContext *container, QString *error)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    if (!codec) {
        *error = QStringLiteral("Can not find output audio encoder! (没有找到合适的编码器！)");
        return nullptr;
    }
    av::CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) {
        *error = QStringLiteral("out of memory for the audio encoder");
        return nullptr;
    }
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_rate = sampleRate;
    // Takes the first format the encoder lists, so callers must convert their samples to the
    // context's sample_fmt.
    ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    ctx->bit_rate = bitRate;
    // Time stamps count samples: at 48000 Hz, pts 48000 is 1 s.
    ctx->time_base = AVRational { 1, sampleRate };
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int ret = avcodec_open2(ctx.get(), codec, nullptr);
    if (ret < 0) {
        *error = QStringLiteral("Failed to open ouput audio encoder! (编码器打开失败！) %1")
                     .arg(avErrorText(ret));
        return nullptr;
    }
    return ctx;
}

av::FramePtr silentSoundFrame(const AVCodecContext *enc, int samples)
{
    av::FramePtr frame = av::makeFrame();
    if (!frame)
        return nullptr;
    // An encoder with a fixed frame size that doesn't accept a short last frame gets a full one:
    // for 300 samples and a frame size of 1024 the result has 1024, but 300 if short frames are
    // accepted or the size is variable.
    const bool small = enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    frame->nb_samples
        = (small || enc->frame_size <= 0 || samples == enc->frame_size) ? samples : enc->frame_size;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // The new buffer's content is undefined, and silence isn't zero in each format: unsigned 8-bit
    // samples rest at 128.
    av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, enc->ch_layout.nb_channels,
                           enc->sample_fmt);
    return frame;
}

AVStream *addStream(AVFormatContext *container, const AVCodecContext *encoder)
{
    AVStream *stream = avformat_new_stream(container, nullptr);
    if (!stream)
        return nullptr;
    if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return nullptr;
    // Merely a wish: avformat_write_header may choose a finer time base, which is why
    // encodeAndWrite rescales each packet.
    stream->time_base = encoder->time_base;
    return stream;
}

bool openFile(AVFormatContext *container, const QString &path, Fragments fragments, QString *error)
{
    // Formats flagged NOFILE do their own output and must not be given a file handle.
    if (!(container->oformat->flags & AVFMT_NOFILE)) {
        const int ret
            = avio_open(&container->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            *error = QStringLiteral("Failed to open output file! (输出文件打开失败！) %1: %2")
                         .arg(path, avErrorText(ret));
            return false;
        }
    }
    container->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    // Interleaving waits at most this long for a stream that has nothing yet.
    container->max_interleave_delta = 1000000;

    av::Dictionary options;
    const QString name = QString::fromLatin1(container->oformat->name);
    // The moov without samples goes first and the data follows in fragments, so a file that breaks
    // off can be played up to its last complete fragment. A fragment is one frame, or about 1 s
    // (1000000 microseconds) of media. Other containers, such as avi, get just the flushing below.
    if (name == QLatin1String("mp4") || name == QLatin1String("mov")) {
        if (fragments == Fragments::PerFrame) {
            options.set("movflags", "empty_moov+default_base_moof+frag_every_frame");
        } else {
            options.set("movflags", "empty_moov+default_base_moof");
            options.set("frag_duration", 1000000LL);
        }
    }
    options.set("flush_packets", 1LL);
    av_dump_format(container, 0, QFile::encodeName(path).constData(), 1);
    const int ret = avformat_write_header(container, options.address());
    if (ret < 0) {
        *error = QStringLiteral("header of %1 not written: %2").arg(path, avErrorText(ret));
        return false;
    }
    return true;
}

WriteResult encodeAndWrite(AVCodecContext *encoder, const AVFrame *frame,
                           AVFormatContext *container, AVStream *stream)
{
    WriteResult result;
    int ret = avcodec_send_frame(encoder, frame);
    // Flushing an encoder a second time gives EOF, which is not an error; the loop below then ends
    // at once.
    if (ret < 0 && !(frame == nullptr && ret == AVERROR_EOF)) {
        result.encodeError = ret;
        return result;
    }
    av::PacketPtr packet = av::makePacket();
    // One frame may yield no packet or several. EAGAIN means the encoder wants more input, EOF
    // that it is drained; both are a normal end.
    while (packet) {
        ret = avcodec_receive_packet(encoder, packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            break;
        if (ret < 0) {
            result.encodeError = ret;
            break;
        }
        // A picture lasts one tick of 1/frameRate; the last one sets the file's length.
        if (packet->duration == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        // From encoder ticks to stream ticks: with 1/30 and 1/15360, a duration of 1 becomes 512.
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves the packet blank, also on failure, so the next
        // round can use it again.
        ret = av_interleaved_write_frame(container, packet.get());
        if (ret < 0) {
            result.writeError = ret;
            break;
        }
        ++result.packets;
    }
    return result;
}

int finish(AVFormatContext *container)
{
    int ret = av_write_trailer(container);
    if (container->pb) {
        // Data may still sit in the I/O buffer after the trailer, and a failed write may show only
        // in pb->error, so it is flushed and checked. An error from the trailer itself takes
        // precedence.
        avio_flush(container->pb);
        if (ret >= 0 && container->pb->error < 0)
            ret = container->pb->error;
    }
    return ret;
}

} // namespace videoout
