// Opening and closing the combined encoder's file, its encoders and the microphone.
#include "iavencode.h"

#include "ffmpeglog.h"
#include "videooutput.h"

#include <QFile>

#include <iterator>

// clang-format off
const char *const IAVEncode::kX264Presets[] = {"ultrafast", "superfast", "veryfast", "faster",
    "fast", "medium", "slow", "slower", "veryslow", "placebo"};
// The position in each of these tables is the number callers pass in x264Options, so reordering
// entries changes what existing option values mean.
const char *const IAVEncode::kX264Tunes[] = {"film", "animation", "grain", "stillimage", "psnr",
    "ssim", "fastdecode", "zerolatency"};
const char *const IAVEncode::kX264Profiles[] = {"baseline", "main", "high", "high10", "high422",
    "high444"};
// clang-format on

namespace {

// N is deduced from the table, so the range check follows when entries are added. An index outside
// it gives null and a warning instead of a failure.
template<size_t N> const char *pick(const char *const (&table)[N], int index, const char *what)
{
    if (index >= 0 && size_t(index) < N)
        return table[index];
    qCWarning(lcFFmpeg) << "x264" << what << "index" << index << "past its table: not set";
    return nullptr;
}

} // namespace

IAVEncode *IAVEncode::instance()
{
    static IAVEncode encoder;
    return &encoder;
}

IAVEncode::IAVEncode(QObject *parent)
    : QObject(parent)
{
}

// The instance is a function-local static, so this runs at program exit and finishes a file that
// is still open.
IAVEncode::~IAVEncode()
{
    CloseOutputFile();
}

// One byte per choice: preset in bits 16 to 23, tune in 8 to 15, profile in 0 to 7. 0x020702 gives
// "veryfast", "zerolatency" and "high". A byte past its table, such as 255, leaves that name null.
IAVEncode::X264Names IAVEncode::x264Names(int x264Options)
{
    X264Names names;
    names.preset = pick(kX264Presets, (x264Options >> 16) & 255, "preset");
    names.tune = pick(kX264Tunes, (x264Options >> 8) & 255, "tune");
    names.profile = pick(kX264Profiles, x264Options & 255, "profile");
    return names;
}

// Returns 0 on success and 1 on failure. The encoders and their streams are set up before the file
// is opened. Each failure after the context exists goes through CloseOutputFile(), which releases
// what was built so far and writes no trailer, since headerWritten is still false.
int IAVEncode::OpenOutputFile(char *path, int fps, int width, int height, int x264Options,
                              int videoKbps, bool recordAudio, int sampleRate, int channels,
                              int /*bitsPerSample*/, int /*unused*/)
{
    // Ends a recording that is still open, so its trailer is written before its context is
    // replaced.
    CloseOutputFile();
    if (!path)
        return 1;
    const QString file = QFile::decodeName(path);
    QString error;
    outputContext = videoout::allocOutput(file, &error);
    if (!outputContext) {
        qCCritical(lcFFmpeg).noquote() << "avformat_alloc_output_context2() failed:" << error;
        return 1;
    }
    if (!openVideo(fps, width, height, x264Options, videoKbps)) {
        CloseOutputFile();
        return 1;
    }
    // A container without a default audio codec is recorded without sound, even when sound was
    // asked for. Once sound is on, a microphone or sound encoder that can't be opened fails the
    // whole call.
    recordSound = recordAudio && outputContext->oformat->audio_codec != AV_CODEC_ID_NONE;
    if (recordSound) {
        QMutexLocker lock(&micMutex);
        const bool microphone = openMicrophone(sampleRate, channels);
        // Released before the failure path, because CloseOutputFile() locks micMutex itself.
        lock.unlock();
        if (!microphone || !openSound(sampleRate, channels)) {
            CloseOutputFile();
            return 1;
        }
    }
    if (!videoout::openFile(outputContext.get(), file, videoout::Fragments::PerSecond, &error)) {
        qCCritical(lcFFmpeg).noquote() << "avio_open() failed:" << error;
        CloseOutputFile();
        return 1;
    }
    // From here on CloseOutputFile() has a trailer to write.
    headerWritten = true;
    stopFlag = false;
    pictureSeen = false;
    videoFrameCount = 0;
    audioSampleCount = 0;
    // Set only after the flags and counters of the previous recording have been reset.
    opened = true;
    qCInfo(lcFFmpeg).noquote() << "output file opened:" << file << "sound" << recordSound;
    return 0;
}

bool IAVEncode::openVideo(int fps, int width, int height, int x264Options, int videoKbps)
{
    const X264Names names = x264Names(x264Options);
    videoout::H264Settings settings;
    settings.width = width;
    settings.height = height;
    settings.frameRate = fps;
    // Kilobits to bits per second: 800 becomes 800000.
    settings.bitRate = videoKbps * 1000;
    settings.gopSize = 250;
    settings.preset = names.preset;
    settings.tune = names.tune;
    settings.profile = names.profile;
    settings.weightedPrediction = true;
    videoout::VideoTrack track;
    QString error;
    if (!videoout::openVideoTrack(outputContext.get(), settings, &track, &error)) {
        qCCritical(lcFFmpeg).noquote() << "could not open codec" << error;
        return false;
    }
    // The members are set only once the track is open, so a failure leaves them as they were.
    videoCodecCtx = std::move(track.encoder);
    videoStream = track.stream;
    frameRate = fps;
    frameWidth = width;
    frameHeight = height;
    return true;
}

// The microphone: PulseAudio's default source.
bool IAVEncode::openMicrophone(int sampleRate, int channels)
{
    const AVInputFormat *format = av_find_input_format("pulse");
    if (!format) {
        qCCritical(lcFFmpeg) << "avformat_open_input() failed: no pulse input in FFmpeg";
        return false;
    }
    // The demuxer takes its options as text, so the numbers are converted first.
    av::Dictionary options;
    options.set("sample_rate", QByteArray::number(sampleRate).constData());
    options.set("channels", QByteArray::number(channels).constData());
    AVFormatContext *input = nullptr;
    int ret = avformat_open_input(&input, "default", format, options.address());
    if (ret < 0) {
        qCCritical(lcFFmpeg).noquote() << "avformat_open_input() failed:" << avErrorText(ret);
        return false;
    }
    // pFmtCtx owns the input from here on, so the later error returns need no cleanup of their
    // own; input stays usable as a plain pointer. A failed avformat_open_input() has already freed
    // its context.
    pFmtCtx.reset(input);
    ret = avformat_find_stream_info(input, nullptr);
    if (ret < 0) {
        qCCritical(lcFFmpeg).noquote() << "avformat_find_stream_info() failed:" << avErrorText(ret);
        return false;
    }
    // Negative when the input has no audio stream; codec is then null and no decoder is allocated.
    micStreamIndex = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec *codec = micStreamIndex >= 0
        ? avcodec_find_decoder(input->streams[micStreamIndex]->codecpar->codec_id)
        : nullptr;
    if (codec)
        micDecoder.reset(avcodec_alloc_context3(codec));
    // The order matters: a missing decoder ends the test before streams[] is indexed with a
    // negative micStreamIndex.
    if (!micDecoder
        || avcodec_parameters_to_context(micDecoder.get(), input->streams[micStreamIndex]->codecpar)
            < 0
        || avcodec_open2(micDecoder.get(), codec, nullptr) < 0) {
        qCCritical(lcFFmpeg) << "avcodec_open2() failed for the sound input";
        return false;
    }
    av_dump_format(input, 0, "default", 0);
    return true;
}

// Picks mp2 for AVI and aac for every other container. On failure, whatever was already created is
// left for the caller to release through CloseOutputFile().
bool IAVEncode::openSound(int sampleRate, int channels)
{
    const bool avi = QByteArray(outputContext->oformat->name) == "avi";
    QString error;
    pOutputCodecCtx = videoout::openAudio(avi ? "mp2" : "aac", sampleRate, channels, 64000,
                                          outputContext.get(), &error);
    if (!pOutputCodecCtx) {
        qCCritical(lcFFmpeg).noquote() << "avcodec_open2() failed for the sound output:" << error;
        return false;
    }
    audioStream = videoout::addStream(outputContext.get(), pOutputCodecCtx.get());
    // Uses the encoder's sample format, not the microphone's. The size of one sample is only a
    // start: av_audio_fifo_write() enlarges the FIFO when needed.
    soundFifo.reset(av_audio_fifo_alloc(pOutputCodecCtx->sample_fmt, channels, 1));
    if (!audioStream || !soundFifo) {
        qCCritical(lcFFmpeg) << "sound stream not created";
        return false;
    }
    qCInfo(lcFFmpeg) << "sound encoder opened:" << pOutputCodecCtx->codec->name;
    return true;
}

// Can be called repeatedly and with nothing open. Returns 0 even when the trailer fails, which is
// only logged. The three locks are taken one after another, never nested.
int IAVEncode::CloseOutputFile()
{
    // exchange() clears the flag as it tests it, so a second call doesn't write another trailer.
    // This comes first because finishing the file needs the output context, which is released
    // below.
    if (headerWritten.exchange(false)) {
        const int ret = videoout::finish(outputContext.get());
        if (ret < 0)
            qCCritical(lcFFmpeg).noquote() << "trailer not written" << avErrorText(ret);
    }
    opened = false;
    {
        QMutexLocker lock(&pictureMutex);
        pictures.clear();
        converter.reset();
        // -1 marks that there is no converter, so no source format is remembered for the next
        // recording.
        convertFormat = -1;
    }
    {
        QMutexLocker lock(&soundMutex);
        soundFifo.reset();
        resampler.reset();
        pOutputCodecCtx.reset();
    }
    {
        QMutexLocker lock(&micMutex);
        micDecoder.reset();
        pFmtCtx.reset();
        micStreamIndex = -1;
    }
    videoCodecCtx.reset();
    outputContext.reset();
    // The streams belong to the output context and went with it, so these plain pointers must not
    // outlive it.
    videoStream = nullptr;
    audioStream = nullptr;
    qCDebug(lcFFmpeg) << "CloseOutputFile";
    return 0;
}
