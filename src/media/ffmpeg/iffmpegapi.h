#pragma once

#include "app/iappstate.h"
#include "icavinputstream.h"
#include "icavoutputstream.h"
#include "recordresult.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class IPictureVynthesisVideo;
class ITcpServer;

// Recorder facade: screen recording (x11grab and the microphone into H.264/AAC) and the
// time-lapse writer. Singleton; every operation is called in the GUI thread. sgRecordVideo
// comes in the GUI thread once the recording's file is closed. Operations return a
// RecordResult; lastError() holds the text of the last failure. No words for the user here.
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
    // Records rect of the screen into dir.
    virtual RecordResult startRecordVideo(const QString &dir, const QRect &rect);
    virtual bool stopRecordVideo();
    virtual bool pauseRecordVideo(const bool &pause);
    // The X display and the open camera's name into appState().camera.
    virtual bool ffmpegcmdGetDeviceInfo();
    virtual bool hasUseExternalRecorder();
    virtual RecordResult startPictureSynthesisVideo(const QString &dir, const QSize &size,
                                                    const int &fps);
    virtual QString stopPictureSynthesisVideo(int &seconds);
    virtual void addPicture(QImage image);
    virtual QString synthesisVideoPath();

    // Counters of the last finished recording.
    ICAVOutputStream::Stats lastRecordingStats() const { return m_lastStats; }
    // The last start's result, or WriteFailed once a recording stopped on its own.
    RecordResult lastResult() const { return m_lastResult; }
    // The text of the last failure; "" after a success.
    QString lastError() const { return m_lastError; }
    // Whether the recording running, or the last one, has a sound track (false: no microphone
    // wanted, or none that works). An external recorder's is taken to have one.
    bool recordsSound() const { return m_recordsSound; }

signals:
    void sgRecordVideo(const QString &path);
    // code 4: the recording stopped on its own (its file could not be written); at once.
    void recordMessage(int code);
    // A recording that stopped on its own: its file (what was written of it) is closed.
    // lastResult() and lastError() say why.
    void sgRecordFailed(const QString &path);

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
    RecordResult result(RecordResult result, const QString &error = QString());
    // The file could not be written: the recording ends, its file is closed by the encoder.
    void endOnWriteError(const QString &error);

    QString filePath;
    ICAVInputStream inputStream;
    ICAVOutputStream outputStream;
    bool useExternalRecorder = false;
    int externalPort = 0;
    ITcpServer *tcpServer = nullptr;
    IPictureVynthesisVideo *synthesisVideo = nullptr;
    // Path whose sgRecordVideo is still due (stop requested, file not yet closed).
    QString pendingStopPath;
    // Path whose sgRecordFailed is still due (stopped on its own, file not yet closed).
    QString pendingFailedPath;
    RecordResult m_lastResult = RecordResult::Done;
    QString m_lastError;
    bool m_recordsSound = true;
    ICAVOutputStream::Stats m_lastStats;
};
