#pragma once

#include "avhandles.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// Encoder and muxer of a screen recording: H.264 video and AAC sound in the container the
// file's extension names. Configured and opened in the GUI thread; write_video_frame runs in
// the capture's reader thread (or the GUI thread for the screen-grab fallback) and converts
// the picture there,
// write_audio_frame in the microphone's thread, startEncode (the encode loop) in the encode
// tick thread. The video queue, the converter and the sound buffer have a mutex each, never
// held together.
//
// Time: the first video frame is time 0. Video pts are in 1/frameRate, strictly increasing
// (a frame that would repeat a picture's pts is dropped and counted, see encodeVideo). Sound is
// placed by its capture time: gaps become silence, overlaps are cut, and a microphone that falls
// more than three seconds behind the video is padded with silence, so sound never holds video back.
// Sound is encoded no further than its capture times have reached, and ends at the stop.
class ICAVOutputStream : public QObject
{
    Q_OBJECT
public:
    // A microphone further behind the newest picture than this is padded with silence. Sound
    // servers deliver in bursts (PulseAudio's test source: every 2 s), which is not a stall.
    static constexpr qint64 kAudioStallUs = 3000000;

    struct Stats
    {
        qint64 videoOffered = 0; // pictures handed to write_video_frame while recording
        qint64 videoFrames = 0; // pictures encoded
        qint64 repeatsDropped = 0; // frames that would have repeated a pts
        qint64 overflowDropped = 0; // frames refused by the full queue
        qint64 videoFailed = 0; // frames lost to a failed conversion or encode
        qint64 audioSamples = 0; // samples encoded, silence included
        qint64 silenceSamples = 0; // silence put in for gaps and stalls
        qint64 samplesCut = 0; // captured samples dropped as overlapping, early or at the end
        qint64 videoHeld
            = 0; // the last picture again at the stop, the grabber having fallen behind
    };
    // Called in the encode thread for each picture encoded: its capture stamp (µs since the
    // capture start), and av_gettime() when encoding began and ended. For measurements.
    using FrameObserver = std::function<void(qint64 stamp, qint64 begin, qint64 end)>;

    explicit ICAVOutputStream(QObject *parent = nullptr);
    ~ICAVOutputStream() override;

    void setVideoCodecProp(AVCodecID codecId, int frameRate, int bitRate, int gopSize, int width,
                           int height, AVPixelFormat format);
    void setAudioCodecProp(AVCodecID codecId, int sampleRate, int channels, int bitRate);
    // Container, encoders, streams, file and header. False with lastError() set.
    bool openOutputStream(const QString &path);
    // Converts the frame to the file's YUV420P size and queues it, in the caller's thread.
    // 1 queued, 0 dropped (null, not open, queue full).
    // timeStamp: capture time in µs on the input's clock.
    int write_video_frame(AVFrame *frame, qint64 timeStamp);
    // Converts and places the samples. timeStamp: capture time of the first sample, µs.
    // 1 buffered, 0 dropped, a negative FFmpeg code on failure.
    int write_audio_frame(AVFrame *frame, qint64 timeStamp);
    // The encode loop; returns after the file is closed (sgEncodeFinished). 1.
    int startEncode();
    // Asks the loop to drain everything queued and close the file. Any thread. 1.
    // stopTime: when the recording stopped, on the clock of the stamps; the sound ends there, on
    // the nearest border of whole encoder frames (silence up to it where the microphone gave
    // nothing). -1: the sound ends with the video. soundFollows: the microphone still delivers
    // its sound of the time before the stop (servers hand it over in bursts), which the loop
    // waits for, at most kAudioStallUs.
    int stopEncode(qint64 stopTime = -1, bool soundFollows = false);
    // Trailer (when a header was written) and release of everything. Encode thread, or GUI
    // thread when the loop never ran.
    bool closeOutputStream();

    QString lastError() const { return m_lastError; }
    QString filePath() const { return m_filePath; }
    bool hasAudioStream() const { return hasAudio; }
    bool isOpen() const { return accepting; }
    Stats stats() const;
    void setFrameObserver(FrameObserver observer) { m_observer = std::move(observer); }

signals:
    // The container could not write (disk full, file size limit): FFmpeg's text. Encode thread.
    void sgWriteError(const QString &text);
    // The file of path is closed. Encode thread.
    void sgEncodeFinished(const QString &path);

private:
    struct VideoEntry
    {
        AVFrame *frame = nullptr;
        qint64 timeStamp = 0;
    };

    // A new YUV420P picture of the file's size; null on failure.
    AVFrame *convertPicture(const AVFrame *source);
    bool encodeVideo(const VideoEntry &entry);
    int soundFrameSize() const; // samples per encoder frame
    bool encodeAudio(qint64 limitSamples);
    bool encodeAudioFrame(int samples);
    void fillSilenceTo(qint64 sampleEnd);
    void placeSamples(qint64 start, uint8_t **data, int count);
    qint64 sampleIndexAt(qint64 us) const;
    bool drain();
    // Encode thread: the stop came with soundFollows and the sound up to it has not all come.
    bool soundStillDue();
    void reportWriteError(int code);
    void releaseQueue();

    // Settings.
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    int frameRate = 20;
    int bitRate = 0;
    int gopSize = 100;
    int width = 0;
    int height = 0;
    int audioSampleRate = 8000;
    int audioChannels = 1;
    int audioBitRate = 64000;
    AVCodecID videoCodecId = AV_CODEC_ID_H264;
    AVCodecID audioCodecId = AV_CODEC_ID_NONE;

    QString m_filePath;
    QString m_lastError;
    bool headerWritten = false;
    av::OutputPtr outputFormatCtx;
    av::CodecContextPtr videoCodecCtx;
    av::CodecContextPtr audioCodecCtx;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;

    // Guarded by convertMutex (the capture thread's conversion).
    QMutex convertMutex;
    av::SwsPtr video_convert_ctx;
    int convertWidth = 0;
    int convertHeight = 0;
    int convertFormat = -1;

    // Encode thread only.
    qint64 lastVideoPts = -1;
    qint64 lastVideoStamp = 0;
    av::FramePtr lastPicture; // the newest picture encoded, to stand until the stop
    std::atomic<qint64> audioEncoded { 0 };
    FrameObserver m_observer;

    // Guarded by videoMutex.
    QMutex videoMutex;
    QWaitCondition videoReady;
    QVector<VideoEntry> videoFrames;

    // Guarded by audioMutex.
    QMutex audioMutex;
    av::AudioFifoPtr audioFifo;
    av::SwrPtr resampleCtx;
    qint64 audioEnd = 0; // sample index (since time 0) where the buffer ends
    // Sample index up to which the buffer holds nothing placed later than it was captured:
    // sound pushed on by the jitter allowance may lie past the stop, so it waits for the stop.
    qint64 audioCaptured = 0;

    std::atomic<bool> accepting { false };
    std::atomic<bool> stopEncoding { false };
    std::atomic<bool> waitFirstVideoFrame { true };
    std::atomic<bool> hasAudio { false };
    std::atomic<qint64> origin { 0 }; // capture time of the first video frame, µs
    std::atomic<qint64> latestVideo { 0 }; // relative capture time of the newest queued frame
    std::atomic<qint64> stopStamp { -1 }; // stopEncode's stopTime
    std::atomic<bool> soundFollows { false }; // stopEncode's soundFollows
    std::atomic<qint64> stopAskedAt { 0 }; // av_gettime() at stopEncode

    std::atomic<qint64> statOffered { 0 };
    std::atomic<qint64> statFrames { 0 };
    std::atomic<qint64> statFailed { 0 };
    std::atomic<qint64> statRepeats { 0 };
    std::atomic<qint64> statOverflow { 0 };
    std::atomic<qint64> statSilence { 0 };
    std::atomic<qint64> statCut { 0 };
    std::atomic<qint64> statHeld { 0 };
};
