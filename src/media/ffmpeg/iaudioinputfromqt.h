#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include <atomic>

class QAudioInput;
class QIODevice;
class QThread;

// Microphone of a screen recording: the system's default input through QAudioInput, 16-bit
// signed mono at 8000 Hz. Singleton. On the first start the object moves into its own worker
// thread; from then on the QAudioInput is created, started, stopped and deleted only there
// (the public calls, made in the GUI thread, wait for the worker). Blocks go out through
// sgReadAudioData in the worker thread.
class IAudioInputFromQt : public QObject
{
    Q_OBJECT
public:
    static IAudioInputFromQt *instance();
    ~IAudioInputFromQt() override;

    // Format and device: the default input. False (no microphone) when it is null.
    virtual bool initializeAudioCapture(const QString &name);
    // Releases the audio input in the worker thread and ends the worker.
    virtual void destroyAudioCapture();
    virtual void audioInputInfo(int &format, int &rate, int &channels);

    // True when the audio input started without error; false means no microphone.
    bool startCapture();
    void stopCapture();
    void pauseCapture();
    void resumeCapture();
    bool isStop();
    bool isInitialized() const { return initialized; }

signals:
    void sgDestroy();
    // data: the block (its first length bytes are valid); captureTime: av_gettime() clock, µs,
    // when the block's first sample was taken.
    void sgReadAudioData(const QByteArray &data, int length, int channels, int sampleFormat,
                         int sampleRate, qint64 captureTime);

public slots:
    void readData();
    void slDestroy();

private:
    explicit IAudioInputFromQt(QObject *parent = nullptr);
    // Runs fn in the worker thread (or here before the first start) and waits for it.
    template<typename Fn> auto inWorker(Fn fn);
    bool doStart();
    void doStop();

    std::atomic<bool> initialized { false };
    int channels = 1;
    int sampleRate = 8000;
    int sampleSize = 16;
    int sampleFormat = 1; // AV_SAMPLE_FMT_S16
    QThread *workerThread = nullptr;
    QByteArray buffer;
    QIODevice *audioIODevice = nullptr; // owned by audioInput
    QAudioInput *audioInput = nullptr;
    QAudioFormat audioFormat;
    QAudioDeviceInfo deviceInfo;
    std::atomic<bool> capturing { false };
};
