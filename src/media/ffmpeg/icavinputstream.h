#pragma once

#include "avhandles.h"
#include "captureclock.h"

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>

class IStreamThread;
class QTimer;

// Capture side of a screen recording: FFmpeg's x11grab grabs the recorded rectangle of the X
// display at the recording's rate in the video reader thread; the microphone's blocks arrive
// in its worker thread; both go out as AVFrames through direct signals, stamped with their
// recording time (µs since the capture start, paused time removed; see CaptureClock). Also runs the
// encode tick thread. Opened, started, paused and closed in the GUI thread.
class ICAVInputStream : public QObject
{
    Q_OBJECT
public:
    explicit ICAVInputStream(QObject *parent = nullptr);
    ~ICAVInputStream() override;

    // Connects the microphone when there is one. True.
    bool initData();
    // The X display (":0"), or empty for no screen.
    void SetVideoCaptureDevice(const QString &device);
    // Non-empty turns the microphone on (the open camera's name).
    void SetAudioCaptureDevice(const QString &device);
    void SetScreenRecordingFrameRate(const int &rate);

    // Opens the screen grabber on rect (logical pixels, made even and kept on the desktop)
    // and starts the microphone when one is wanted and present.
    bool OpenInputStream(const QRect &rect);
    bool GetVideoInputInfo(int &width, int &height, int &frameRate, AVPixelFormat &format);
    // True only while a microphone runs: without one the recording has no sound stream.
    bool GetAudioInputInfo(AVSampleFormat &format, int &sampleRate, int &channels);
    bool StartCapture();
    void PauseInputStream(const bool &pause);
    // Ends a running recording at once: nothing captured from this call on is handed out,
    // however long the capture threads take to stop. Stops the reader (waiting for it) and the
    // microphone (what it still holds of the time before the call goes out), ends the encode
    // ticks once the encode loop returns, and closes the grabber.
    // keepSound: the microphone runs on (its blocks of the time before the stop still taken)
    // until finishSound; see ICAVOutputStream::stopEncode's soundFollows. True then.
    bool CloseInputStream(bool keepSound = false);
    // Stops a microphone CloseInputStream kept running. GUI thread.
    void finishSound();
    // Recording time of the last recording's stop, on the clock of the frames' stamps; -1
    // before the first stop.
    qint64 stopTime() const { return lastStop; }
    // Releases the microphone capture at exit.
    void DestroyInputStream();
    // The reader loop (video reader thread). 0 at a normal end, else an FFmpeg code.
    int ReadVideoPackets();

    bool isStopped() const { return stopped; }
    bool isPaused() const { return paused; }
    // Waits for the encode tick thread to end; true when it is not running.
    bool waitEncodeFinished(int ms);
    // The grabbed rectangle in screen pixels.
    QRect captureRect() const { return QRect(cropX, cropY, cropWidth, cropHeight); }

signals:
    void sgWriteVideoFrame(AVFrame *pframe, qlonglong lTimeStamp);
    void sgWriteAudioFrame(AVFrame *pframe, qlonglong lTimeStamp);
    void sgAVEncode();
    void sgAVError();

public slots:
    void slReadVideoPackets();
    void slReadAudioData(const QByteArray &data, int length, int channels, int sampleFormat,
                         int sampleRate, qint64 captureTime);
    // After a read error: grabs the rectangle with QScreen at the recording's rate. GUI thread.
    void slStartGrabFallback();

private slots:
    void slGrabScreen();

private:
    bool openScreenGrabber();

    QString videoDevice;
    QString audioDevice;
    int videoIndex = -1;
    int frameRate = 20;
    av::InputPtr videoFormatCtx;
    av::CodecContextPtr videoDecoder;
    IStreamThread *videoReadThread = nullptr;
    IStreamThread *encodeThread = nullptr;
    QTimer *grabTimer = nullptr;
    std::atomic<bool> stopped { true };
    std::atomic<bool> paused { false };
    std::atomic<bool> micRunning { false };
    std::atomic<bool> soundOpen { false }; // microphone blocks are taken (start to close)
    qint64 lastStop = -1;
    bool micConnected = false;
    qint64 startTime = 0; // av_gettime() at StartCapture; 0 when idle
    // Capture-clock time of the next microphone sample; -1 before the first (microphone
    // thread, reset by StartCapture before blocks are taken).
    std::atomic<qint64> audioNext { -1 };
    CaptureClock clock;
    int cropX = 0;
    int cropY = 0;
    int cropWidth = -1;
    int cropHeight = -1;
    int pixelRatio = 1;
};
