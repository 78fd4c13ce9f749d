#pragma once

#include "ffmpeg/recordresult.h"
#include "kit/ibaseframe.h"

#include <QRect>
#include <QSize>

#include <memory>

class IKitApplication;
class QLabel;
class QProgressBar;
class QTimer;

// Panel over the capture strip's list while a long capture mode runs: counts seconds and
// pictures, asks the current page for a picture every interval, drives the recorder, the
// timelapse writer and the camera's automatic page capture, and reports each mode's end as
// sgResultInfo. GUI thread.
class ITimerWidget : public IBaseFrame
{
    Q_OBJECT
public:
    enum TimerType : int { RecordVideo = 0, Timelapse = 1, ContinuousPhoto = 2, AutoScanner = 4 };

    // What the panel drives outside itself. The default reaches the recorder, the camera
    // manager, the Visualizer board and the pages; tests pass their own.
    class Driver
    {
    public:
        virtual ~Driver() = default;
        virtual RecordResult startRecordVideo(const QRect &area) = 0;
        virtual void stopRecordVideo() = 0;
        virtual void pauseRecordVideo(bool pause) = 0;
        virtual RecordResult startTimelapseVideo(const QSize &size, int fps) = 0;
        // The recorder's last result and its text (see IFFmpegApi::lastResult, lastError).
        virtual RecordResult recordResult() = 0;
        virtual QString recordError() = 0;
        virtual void stopTimelapseVideo(int &seconds) = 0;
        virtual void setAutoScannerFlag(bool on) = 0;
        // One timed picture from the page of token (1 Scanner, 2 Visualizer, 3 Doccamera).
        virtual void captureImage(int token) = 0;
        // Camera resolution, turned with the Visualizer board.
        virtual QSize timelapseSize() = 0;
        // Screen area recorded: the main window less the side and top bars.
        virtual QRect recordArea() = 0;
        // The running recording has a sound track (see IFFmpegApi::recordsSound).
        virtual bool recordsSound() { return true; }
    };
    static std::unique_ptr<Driver> defaultDriver(IKitApplication *app);

    ITimerWidget(IKitApplication *app, QWidget *parent = nullptr);
    ~ITimerWidget() override;

    void setDriver(std::unique_ptr<Driver> driver);
    // The tick, 1000 ms; tests shorten it.
    void setTickInterval(int ms);

    bool startRecordVideo();
    bool startTimelapse(int interval);
    bool startContinuousPhoto(int count, int interval);
    bool startAutoScanner();
    void pause();
    void resume();
    void stop();
    void takephotoFinished(const bool &ok);
    bool isActive() const;
    int type() const { return m_type; }

    // Seconds as a time of day: "mm:ss" below an hour, "hh:mm:ss" from then on; wraps at 24 h.
    static QString durationText(int seconds);
    // Playing length of frames at fps, to the tenth of a second: "mm:ss.t".
    static QString playingText(int frames, int fps);
    // Frames of the time-lapse (the pictures it was handed), kept after it stops.
    int shots() const { return m_shots; }

    // Frame rate of the time-lapse videos.
    static constexpr int kTimelapseFps = 30;

    // The words for a recorder's result and its own text: what went wrong, for the user.
    static QString recordResultText(RecordResult result, const QString &error);
    // Why the last recording stopped on its own and where what was saved of it is; "" when
    // none did.
    QString failureText() const { return m_failure; }
    // What the end of the last recording says of its sound: that it has none (no working
    // microphone), or "".
    QString soundNote() const;

signals:
    void sgResultInfo(int code, QString text);

public slots:
    void slTick();
    // The recorder finished the recording's file.
    void slRecordVideo(const QString &path);
    void slRecordMessage(int code);
    // The recording stopped on its own and its file is closed: the mode ends and the result
    // is RecordFailed (4) with the duration; failureText() says why and where.
    void slRecordFailed(const QString &path);

private:
    void startMode(int type, int target, int interval, const QString &value, int fontSize,
                   const QString &status, int progressMaximum);

    std::unique_ptr<Driver> m_driver;
    int m_target = 999;
    bool m_paused = false;
    // A mode was started and not stopped (paused included).
    bool m_running = false;
    int m_type = RecordVideo;
    int m_shots = 0;
    int m_elapsed = 0;
    int m_interval = 0;
    bool m_recordPending = false;
    QString m_failure;
    bool m_silent = false; // the recording started has no sound track
    QTimer *m_tick = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
};
