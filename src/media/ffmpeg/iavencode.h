#pragma once

// A self-contained recording encoder: pictures handed in by a caller, sound pulled from the
// microphone through FFmpeg's "pulse" input, H.264 and AAC (MP2 in avi) in one file. Nothing
// in the program uses it yet.
//
// Threads: Add_video_frame and Add_audio_frame are called by capture threads (Add_audio_frame
// blocks until the microphone has a packet); StartAvEncode is the encode loop and runs in the
// thread that calls it until StopAvEncode, then drains both buffers, flushes the encoders and
// closes the file. The picture queue and the sound FIFO have a mutex each.

#include "avhandles.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>
#include <deque>

class IAVEncode : public QObject
{
    Q_OBJECT
public:
    static IAVEncode *instance();
    ~IAVEncode() override;

    // x264Options: preset index << 16 | tune index << 8 | profile index, into x264's name
    // tables; an index past its table sets nothing. videoKbps: kbit/s. bitsPerSample is kept
    // for the caller's sake: each encoder takes its own sample format. 0 success, 1 failure.
    virtual int OpenOutputFile(char *path, int fps, int width, int height, int x264Options,
                               int videoKbps, bool recordAudio, int sampleRate, int channels,
                               int bitsPerSample, int unused);
    // Trailer (once a header was written) and release of everything. 0. After the encode
    // loop has returned, or when it never ran.
    virtual int CloseOutputFile();
    // Converts the frame (any size and format) to the file's YUV420P size and queues it.
    // 0 queued, 1 refused (not open, no frame, queue full). timeStamp is not used.
    virtual int Add_video_frame(AVFrame *frame, qint64 timeStamp);
    // Reads and decodes one microphone packet into the sound FIFO; the arguments are not
    // used. 0 read or waiting for the first picture, 1 not recording sound or a decode error.
    virtual int Add_audio_frame(AVFrame *frame, qint64 timeStamp);
    // The encode loop; returns once the file is closed. 0.
    virtual int StartAvEncode(const bool &flag);
    // Asks the loop to drain and close. Any thread. 1.
    virtual int StopAvEncode();

    // x264's name tables, in x264's order.
    static const char *const kX264Presets[];
    static const char *const kX264Tunes[];
    static const char *const kX264Profiles[];
    struct X264Names
    {
        const char *preset = nullptr;
        const char *tune = nullptr;
        const char *profile = nullptr;
    };
    // The names x264Options selects; null for an index past its table.
    static X264Names x264Names(int x264Options);

    bool isOpened() const { return opened; }
    qint64 encodedVideoFrames() const { return videoFrameCount; }
    qint64 encodedAudioSamples() const { return audioSampleCount; }

protected:
    explicit IAVEncode(QObject *parent = nullptr);

private:
    struct Picture
    {
        av::FramePtr frame;
        qint64 timeStamp = 0;
    };

    bool openVideo(int fps, int width, int height, int x264Options, int videoKbps);
    bool openMicrophone(int sampleRate, int channels);
    bool openSound(int sampleRate, int channels);
    // One turn of the loop: a picture or an encoder frame of sound; false when it had none.
    bool encodePicture();
    bool encodeSound(bool last);
    void wake();

    QMutex pictureMutex;
    QMutex soundMutex;
    QMutex micMutex; // the microphone input and its decoder (Add_audio_frame, close)
    QMutex wakeMutex; // with dataReady: the loop sleeps while it has nothing to encode
    QWaitCondition dataReady;

    int frameRate = 25;
    int frameWidth = 0;
    int frameHeight = 0;

    av::OutputPtr outputContext;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    av::CodecContextPtr videoCodecCtx;
    av::CodecContextPtr pOutputCodecCtx; // sound encoder

    // Guarded by micMutex.
    av::InputPtr pFmtCtx; // microphone
    av::CodecContextPtr micDecoder;
    int micStreamIndex = -1;

    // Guarded by pictureMutex.
    std::deque<Picture> pictures;
    av::SwsPtr converter;
    int convertWidth = 0;
    int convertHeight = 0;
    int convertFormat = -1;

    // Guarded by soundMutex.
    av::AudioFifoPtr soundFifo;
    av::SwrPtr resampler;

    std::atomic<bool> opened { false };
    std::atomic<bool> headerWritten { false };
    std::atomic<bool> pictureSeen { false };
    std::atomic<bool> recordSound { true };
    std::atomic<bool> stopFlag { false };
    std::atomic<qint64> videoFrameCount { 0 };
    std::atomic<qint64> audioSampleCount { 0 };
};
