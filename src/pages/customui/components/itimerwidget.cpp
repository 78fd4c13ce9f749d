/*
 * Runs a small timer panel for four capture modes: screen recording, time-lapse, counted photos
 * and automatic scanning. The start methods go through startMode, which resets the elapsed count,
 * shows the panel and starts the tick. slTick then advances the recording time or, once the
 * interval is reached, asks for a picture; takephotoFinished takes the answer and opens the next
 * interval. Outside actions go through a replaceable Driver, while the recorder's signals reach
 * the slots directly. stop() ends a mode, but a recording's result waits for the recorder's end
 * signal, and a failed recording ends itself in slRecordFailed.
 */
#include "customui/components/itimerwidget.h"

#include "app/iappstate.h"
#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/components/ipagehost.h"
#include "ffmpeg/iffmpegapi.h"
#include "kit/iglobals_ui.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The real recorder, camera manager and pages.
class AppDriver : public ITimerWidget::Driver
{
public:
    explicit AppDriver(IKitApplication *app)
        : app(app)
    {
    }

    RecordResult startRecordVideo(const QRect &area) override
    {
        return IFFmpegApi::instance()->startRecordVideo(IConfigureService::instance()->videoPath(),
                                                        area);
    }
    void stopRecordVideo() override { IFFmpegApi::instance()->stopRecordVideo(); }
    void pauseRecordVideo(bool pause) override { IFFmpegApi::instance()->pauseRecordVideo(pause); }
    RecordResult startTimelapseVideo(const QSize &size, int fps) override
    {
        return IFFmpegApi::instance()->startPictureSynthesisVideo(
            IConfigureService::instance()->videoPath(), size, fps);
    }
    RecordResult recordResult() override { return IFFmpegApi::instance()->lastResult(); }
    QString recordError() override { return IFFmpegApi::instance()->lastError(); }
    void stopTimelapseVideo(int &seconds) override
    {
        IFFmpegApi::instance()->stopPictureSynthesisVideo(seconds);
    }
    void setAutoScannerFlag(bool on) override { ICamera::instance()->setAutoScannerFlag(on); }
    void captureImage(int token) override
    {
        // Without a page host the request is dropped.
        if (IPageHost *host = IPageHost::of(app))
            host->captureOnPage(token);
    }
    QSize timelapseSize() override
    {
        QSize size = appState().camera.resolution.size;
        IPageHost *host = IPageHost::of(app);
        const int rotation = host ? host->boardRotation() : 0;
        // A quarter turn swaps width and height: 1920x1080 becomes 1080x1920 at 90 or 270 degrees.
        // At 0 and 180, or without a host, the camera size is used as it is.
        if (rotation == 90 || rotation == 270)
            size.transpose();
        return size;
    }
    bool recordsSound() override { return IFFmpegApi::instance()->recordsSound(); }
    QRect recordArea() override
    {
        IPageHost *host = IPageHost::of(app);
        if (!host)
            return QRect();
        // Trims the left, top and right edges by the scaled margins; the bottom edge stays.
        // Without a host the area is an empty rectangle.
        return host->geometry().adjusted(int(65 * IGSQUARERATE), int(40 * IGSQUARERATE),
                                         -int(65 * IGSQUARERATE), 0);
    }

private:
    // Not owned; it is looked up again at every use, so it must outlive the driver.
    IKitApplication *app;
};

} // namespace

std::unique_ptr<ITimerWidget::Driver> ITimerWidget::defaultDriver(IKitApplication *app)
{
    return std::make_unique<AppDriver>(app);
}

ITimerWidget::ITimerWidget(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
    , m_driver(defaultDriver(app))
{
    m_app = app;
    const int d = int(std::lround((isSimplifiedChinese() ? 120 : 140) * IGSQUARERATE));
    setFixedSize(d, d);
    m_status = createColorLabel(tr("Recording..."), Qt::white, uiFont(10, 50), this);
    m_value = createColorLabel(QStringLiteral("00:05"), Qt::white, uiFont(22, 50), this);
    m_progress = createProgressBar(Qt::Horizontal, 4, Qt::white, Qt::black, this);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // With minimum and maximum both 0, QProgressBar shows its moving busy bar instead of a share
    // of work.
    m_progress->setMaximum(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 15, 2, 25);
    layout->addWidget(m_value, 0, Qt::AlignCenter);
    layout->addWidget(m_status, 0, Qt::AlignCenter);
    layout->addWidget(m_progress);
    adjustSize();

    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &ITimerWidget::slTick, Qt::DirectConnection);
    setRadiusRounded(8);
    setBackgroundColor2(QColor(0, 5, 22, 178));

    IFFmpegApi *recorder = IFFmpegApi::instance();
    // Direct connections run these slots in the thread that emits. The slots touch widgets, so the
    // recorder has to emit on the GUI thread.
    connect(recorder, &IFFmpegApi::sgRecordVideo, this, &ITimerWidget::slRecordVideo,
            Qt::DirectConnection);
    connect(recorder, &IFFmpegApi::recordMessage, this, &ITimerWidget::slRecordMessage,
            Qt::DirectConnection);
    connect(recorder, &IFFmpegApi::sgRecordFailed, this, &ITimerWidget::slRecordFailed,
            Qt::DirectConnection);
}

ITimerWidget::~ITimerWidget() = default;

// Takes ownership and destroys the previous driver. The pointer is used without a check, so it
// must not be null.
void ITimerWidget::setDriver(std::unique_ptr<Driver> driver)
{
    m_driver = std::move(driver);
}

// m_elapsed counts ticks, not milliseconds: it equals seconds at 1000 ms only, and a shorter tick
// speeds up intervals and durations alike.
void ITimerWidget::setTickInterval(int ms)
{
    m_tick->setInterval(ms);
}

QString ITimerWidget::durationText(int seconds)
{
    // 3599 gives "59:59" and 3600 gives "01:00:00".
    const QTime time = QTime(0, 0).addSecs(seconds);
    return time.toString(seconds < 3600 ? QStringLiteral("mm:ss") : QStringLiteral("hh:mm:ss"));
}

QString ITimerWidget::playingText(int frames, int fps)
{
    // Multiplying before dividing keeps the tenth: 100 frames at 30 fps are 1000 / 30 = 33 tenths,
    // shown as "00:03.3". An fps of 0 or less gives "00:00.0" instead of a division by zero.
    const int tenths = fps > 0 ? frames * 10 / fps : 0;
    return durationText(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
}

// Common start of the modes. It leaves m_shots and m_paused alone, so a mode that counts pictures
// clears them itself first. A progressMaximum of 0 selects the busy bar, for modes without an
// interval.
void ITimerWidget::startMode(int type, int target, int interval, const QString &value, int fontSize,
                             const QString &status, int progressMaximum)
{
    m_type = type;
    m_target = target;
    m_interval = interval;
    m_elapsed = 0;
    m_value->setText(value);
    m_value->setFont(uiFont(fontSize, 50));
    m_status->setText(status);
    m_progress->setMaximum(progressMaximum);
    m_progress->setValue(0);
    m_running = true;
    m_tick->start();
    show();
}

// The recorder's own text goes on a second line when there is one. Busy ignores that text, and
// results without wording here, such as Done, give an empty string.
QString ITimerWidget::recordResultText(RecordResult result, const QString &error)
{
    const QString detail = error.isEmpty() ? QString() : QLatin1Char('\n') + error;
    switch (result) {
    case RecordResult::LibraryMissing:
    case RecordResult::InputFailed:
        return tr("Failed to open input stream device") + detail;
    case RecordResult::OutputFailed:
        return tr("Initialization output failed") + detail;
    case RecordResult::WriteFailed:
        return tr("The recording stopped: its file could not be written. The disk may be full "
                  "or the file may have reached its size limit.")
            + detail;
    case RecordResult::Busy:
        return tr("The previous recording is still being saved; please try again.");
    default:
        return QString();
    }
}

bool ITimerWidget::startRecordVideo()
{
    const RecordResult result = m_driver->startRecordVideo(m_driver->recordArea());
    // A refusal leaves before startMode, so the panel is not shown and the mode fields keep their
    // values.
    if (result != RecordResult::Done) {
        // A refusal the user can act on is said in a box; every failure in the toast.
        if (result != RecordResult::Busy && result != RecordResult::Requested)
            IMsgBox::showMsg(recordResultText(result, m_driver->recordError()), IMsgBox::MSG_OK,
                             appState().softwareName, nullptr);
        ITimeMsgBox::instance()->showMessageBox(
            tr("Screen recording failed to initialize, please check..."), 1000,
            QPoint(-1000, -1000));
        return false;
    }
    m_failure.clear();
    // The shot count and the paused flag stay as they are.
    startMode(RecordVideo, m_target, 0, QStringLiteral("00:00"), 22, tr("Recording..."), 0);
    // Asked after the start has succeeded, because the answer concerns the running recording. The
    // flag is kept after the end so that soundNote() can still be read then.
    m_silent = !m_driver->recordsSound();
    if (m_silent)
        ITimeMsgBox::instance()->showMessageBox(
            tr("Recording without sound: no working microphone was found."), 3000,
            QPoint(-1000, -1000));
    return true;
}

QString ITimerWidget::soundNote() const
{
    return m_silent ? tr("The recording has no sound: no working microphone was found. Check "
                         "that a microphone is connected and switched on.")
                    : QString();
}

bool ITimerWidget::startTimelapse(int interval)
{
    m_shots = 0;
    m_paused = false;
    // The interval is also the bar's maximum, so the bar is full on the tick that asks for the
    // picture. The target of 999 ends nothing here: takephotoFinished compares it for
    // ContinuousPhoto alone.
    startMode(Timelapse, 999, interval, QStringLiteral("Frame(0)"), 14, tr("Timelapse..."),
              interval);
    const RecordResult result
        = m_driver->startTimelapseVideo(m_driver->timelapseSize(), kTimelapseFps);
    // A time-lapse has no input device: a missing library is said as its output's failure.
    if (result != RecordResult::Done)
        IMsgBox::showMsg(recordResultText(result == RecordResult::LibraryMissing
                                              ? RecordResult::OutputFailed
                                              : result,
                                          m_driver->recordError()),
                         IMsgBox::MSG_OK, appState().softwareName, nullptr);
    return true;
}

bool ITimerWidget::startContinuousPhoto(int count, int interval)
{
    m_shots = 0;
    m_paused = false;
    startMode(ContinuousPhoto, count, interval, QStringLiteral("Thumbnail(0)"), 14,
              tr("Continuous..."), interval);
    return true;
}

bool ITimerWidget::startAutoScanner()
{
    m_shots = 0;
    m_paused = false;
    // The tick does no work in this mode, but its running state is what isActive() and stop()
    // test. The mode starts before the flag is set because takephotoFinished ignores pictures
    // while m_running is false.
    startMode(AutoScanner, 999, 0, QStringLiteral("Thumbnail(0)"), 14, tr("Auto Scan..."), 0);
    m_driver->setAutoScannerFlag(true);
    return true;
}

void ITimerWidget::slTick()
{
    if (m_type == Timelapse || m_type == ContinuousPhoto) {
        ++m_elapsed;
        // QProgressBar ignores values above its maximum, so the bar stays full while a slow
        // picture is being made.
        m_progress->setValue(m_elapsed);
        // Past the interval the page is still making the picture: nothing more is asked.
        if (m_interval > 0 && m_elapsed == m_interval)
            m_driver->captureImage(appState().pageToken.load());
    } else if (m_type == RecordVideo) {
        // Pausing stops the tick, so paused time is not part of the shown or reported duration.
        ++m_elapsed;
        m_value->setText(durationText(m_elapsed));
    }
}

void ITimerWidget::takephotoFinished(const bool &ok)
{
    // After stop() the capture that was under way was the last: nothing is counted or re-armed.
    if (!m_running)
        return;
    // A failed picture is not counted, but the code below still opens a new interval, so the mode
    // tries again.
    if (ok) {
        ++m_shots;
        m_value->setText(
            (m_type == Timelapse ? QStringLiteral("Frame(%1)") : QStringLiteral("Thumbnail(%1)"))
                .arg(m_shots));
    }
    if (m_type == AutoScanner) {
        // Paused, the page trigger stays off until resume() re-arms it.
        if (!m_paused)
            m_driver->setAutoScannerFlag(true);
    } else if (m_type == ContinuousPhoto) {
        // Returning here skips the reset below, which is what would lead to the next request. The
        // panel stays up and m_running stays true until stop().
        if (m_shots == m_target) {
            // Complete: the tick runs on without asking, until the page stops the mode.
            emit sgResultInfo(3, QString());
            return;
        }
        if (m_shots > m_target)
            return;
    }
    // The interval runs from the end of a picture, not from its request: with an interval of 5 and
    // a picture that takes 2 seconds, requests come about 7 seconds apart. Restarting the tick
    // makes the first second a full one. While paused, the count is cleared but the tick waits for
    // resume().
    m_elapsed = 0;
    m_progress->setValue(0);
    if (!m_paused)
        m_tick->start();
}

void ITimerWidget::pause()
{
    m_paused = true;
    m_tick->stop();
    // A maximum other than 0 halts the busy animation of the recording and scanning modes.
    m_progress->setMaximum(100);
    if (m_type == AutoScanner)
        m_driver->setAutoScannerFlag(false);
    else if (m_type == RecordVideo)
        m_driver->pauseRecordVideo(true);
}

// m_elapsed is kept, so a time-lapse paused at 3 of 5 asks for its picture two ticks later.
// Restoring m_interval brings the busy bar back where the interval is 0.
void ITimerWidget::resume()
{
    m_paused = false;
    m_tick->start();
    m_progress->setMaximum(m_interval);
    if (m_type == AutoScanner)
        m_driver->setAutoScannerFlag(true);
    else if (m_type == RecordVideo)
        m_driver->pauseRecordVideo(false);
}

void ITimerWidget::stop()
{
    // A paused mode has a stopped tick, so both are tested. When neither holds, the mode has
    // already ended, by an earlier stop() or by slRecordFailed, and no second result is sent.
    if (!m_paused && !m_tick->isActive())
        return;
    m_tick->stop();
    m_paused = false;
    m_running = false;
    m_progress->setMaximum(100);
    hide();
    switch (m_type) {
    case RecordVideo:
        // The result follows the recorder's end signal.
        m_recordPending = true;
        // The pending flag has to be set before this call: the end signal is connected directly
        // and may reach slRecordVideo before the call returns.
        m_driver->stopRecordVideo();
        break;
    case Timelapse: {
        int seconds = 0;
        // The seconds are received but not used; 45 pictures at 30 fps are reported as "00:01.5".
        m_driver->stopTimelapseVideo(seconds);
        // Every picture handed over is one frame: the writer's whole seconds would say
        // "00:00" for a short video.
        emit sgResultInfo(1, playingText(m_shots, kTimelapseFps));
        break;
    }
    case ContinuousPhoto:
        // Without a picture no result is sent. After a completed series, which has already sent
        // code 3, stopping still sends code 2 with the count.
        if (m_shots >= 1)
            emit sgResultInfo(2, QString::number(m_shots));
        break;
    case AutoScanner:
        m_driver->setAutoScannerFlag(false);
        break;
    default:
        break;
    }
}

// False while paused, although the mode has not ended.
bool ITimerWidget::isActive() const
{
    return m_tick->isActive();
}

void ITimerWidget::slRecordVideo(const QString &path)
{
    Q_UNUSED(path);
    // Every strip's panel hears the one recorder: only the one that stopped it reports.
    if (!m_recordPending)
        return;
    m_recordPending = false;
    // stop() leaves m_elapsed untouched, so the duration is still there when the file is finished.
    emit sgResultInfo(0, durationText(m_elapsed));
}

// Handles a failure during recording as well as one after stop(), while the file is still being
// finished. The state is cleared before the signal goes out, so a stop() called in response does
// nothing.
void ITimerWidget::slRecordFailed(const QString &path)
{
    // Every strip's panel hears the one recorder: only the one recording reports.
    if (!((m_running && m_type == RecordVideo) || m_recordPending))
        return;
    m_tick->stop();
    m_running = false;
    m_paused = false;
    m_recordPending = false;
    m_progress->setMaximum(100);
    hide();
    const QFileInfo file(path);
    // The user is told of a saved file only if it exists and is not empty.
    const QString where = file.isFile() && file.size() > 0
        ? tr("What was recorded until then is saved in \"%1\".")
              .arg(QDir::toNativeSeparators(file.absoluteFilePath()))
        : tr("Nothing of the recording could be saved.");
    // Set before the signal, so that a receiver can read failureText() at once.
    m_failure = recordResultText(m_driver->recordResult(), m_driver->recordError())
        + QLatin1Char('\n') + where;
    emit sgResultInfo(4, durationText(m_elapsed));
}

void ITimerWidget::slRecordMessage(int code)
{
    Q_UNUSED(code);
    ITimeMsgBox::instance()->showMessageBox(tr("Screen recording is abnormal..."), 1000,
                                            QPoint(-1000, -1000));
}
