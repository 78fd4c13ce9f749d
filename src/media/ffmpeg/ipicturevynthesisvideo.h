#pragma once

#include "avhandles.h"

#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>

// Time-lapse writer: every picture added becomes one H.264 frame of a video at a fixed rate
// (frame k shown at k / fps s). Configured, opened, fed and stopped in the GUI thread; run()
// converts and encodes in the writer's own thread, drains the queue after the stop and closes
// the file. The destructor asks for the stop and joins the thread.
class IPictureVynthesisVideo : public QThread
{
    Q_OBJECT
public:
    explicit IPictureVynthesisVideo(QObject *parent = nullptr);
    ~IPictureVynthesisVideo() override;

    void setConfigures(const QString &path, const int &width, const int &height, const int &fps);
    // Container, encoder and header at the configured path. False with lastError() set.
    bool openOutputStream(const QString &path);
    // Any format or size: fitted into width x height (aspect kept, black bars) in the writer.
    void addPicture(QImage image);
    // Asks the writer to finish; seconds := pictures / fps. The path.
    QString stop(int &seconds);
    QString videoPath() const { return filePath; }
    QString lastError() const { return m_lastError; }
    int framesWritten() const { return m_framesWritten; }

protected:
    void run() override;

private:
    bool encodePicture(const QImage &picture, qint64 index);
    bool closeOutputStream();

    int pictureCount = 0; // GUI thread
    bool firstPicture = true;
    QString filePath;
    QString m_lastError;
    int width = 0;
    int height = 0;
    int fps = 30;

    QMutex mutex; // guards pictures and stopRequested
    QWaitCondition pictureReady;
    QVector<QImage> pictures;
    bool stopRequested = false;

    av::OutputPtr outputFormatCtx;
    av::CodecContextPtr videoCodecCtx;
    AVStream *videoStream = nullptr;
    av::FramePtr encoderFrame;
    av::SwsPtr video_convert_ctx;
    std::atomic<int> m_framesWritten { 0 };
};
