#pragma once

#include "icavinputstream.h"
#include "icavoutputstream.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class IPictureVynthesisVideo;
class ITcpServer;

// Recorder facade: screen recording (x11grab and the microphone into H.264/AAC) and the
// time-lapse writer. Singleton; every operation is called in the GUI thread. sgRecordVideo
// comes in the GUI thread once the recording's file is closed.
class IFFmpegApi : public QObject
{
    Q_OBJECT
public:
    static IFFmpegApi *instance();
    ~IFFmpegApi() override;

    virtual bool initData();
    // Stops a running recording, waits (at most 10 s) for its file, releases the microphone.
    virtual void destoryRecord();
    // True when the recording's microphone is no longer listed.
    virtual bool deviceDropped();
    virtual QString recordVideoPath();
    virtual void setVideoCaptureDevice(const QString &device);
    virtual void setAudioCaptureDevice(const QString &device);
    virtual void SetScreenRecordingFrameRate(const int &rate);
    // Records rect of the screen into dir. False after a message box when the input or the
    // output can't be opened, and (without a box) while a recording runs.
    virtual bool startRecordVideo(const QString &dir, const QRect &rect);
    virtual bool stopRecordVideo();
    virtual bool pauseRecordVideo(const bool &pause);
    // The X display and the open camera's name into g_camera_info.
    virtual bool ffmpegcmdGetDeviceInfo();
    virtual bool hasUseExternalRecorder();
    // False after "Initialization output failed" when the file can't be opened.
    virtual bool startPictureSynthesisVideo(const QString &dir, const QSize &size, const int &fps);
    virtual QString stopPictureSynthesisVideo(int &seconds);
    virtual void addPicture(QImage image);
    virtual QString synthesisVideoPath();

    // Counters of the last finished recording.
    ICAVOutputStream::Stats lastRecordingStats() const { return m_lastStats; }

signals:
    void sgRecordVideo(const QString &path);
    void recordMessage(int code);

public slots:
    void slWriteVideoFrame(AVFrame *frame, qlonglong timeStamp);
    void slWriteAudioFrame(AVFrame *frame, qlonglong timeStamp);
    void slAVEncode();

protected:
    explicit IFFmpegApi(QObject *parent = nullptr);
    // Tests only: hands recordings to the external recorder, whose control server listens on
    // port (0: any free port). Nothing in the program turns this on.
    void setUseExternalRecorder(int port);
    ITcpServer *externalServer() const { return tcpServer; }

private:
    // The previous recording's encode loop has ended (at most 10 s); its end signal is out.
    bool waitForPreviousRecording();
    void slEncodeFinished(QString path); // by value: callers pass pendingStopPath
    // FFmpeg, loaded at the first start; false after a message box of failure and the
    // library or function missing.
    bool loadFFmpeg(const QString &failure);

    QString filePath;
    ICAVInputStream inputStream;
    ICAVOutputStream outputStream;
    bool useExternalRecorder = false;
    int externalPort = 0;
    ITcpServer *tcpServer = nullptr;
    IPictureVynthesisVideo *synthesisVideo = nullptr;
    // Path whose sgRecordVideo is still due (stop requested, file not yet closed).
    QString pendingStopPath;
    ICAVOutputStream::Stats m_lastStats;
};
