#pragma once

// What the three capture pages (Visualizer, Scanner, Doccamera) do alike: opening the camera
// with its 3 s retry, the camera's failures, the toast, the capture record's watermark, the
// buttons and dialogs of a series (timed photos, time-lapse, auto scan, recording), the
// hand-over of the strip to the Document page on leaving, the end of a composite PDF's job and
// the dialogs an unplug closes. Free functions the pages call; GUI thread.

#include "app/iappstate.h"
#include "camera/icamera.h"
#include "customui/components/iedittitle.h"
#include "pipeline/iimagedata.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

class IKitApplication;
class IBaseFrame;
class IBoard;
class IContinuousCameraFrame;
class IContinuousCameraSettingFrame;
class IViewImglist;
class IPageHost;
class QLabel;
class QLoggingCategory;
class QWidget;
struct IResult;

namespace CapturePage {

// A capture page's camera as the user sees it. While it cannot take pictures (lost, or its
// open failed and a retry is under way) the page's capture buttons stay disabled and a lasting
// notice at the top of the page says why and what to do; both go when the camera runs again
// (code 0 of a new open: replugged, reopened, the page shown again).
class CameraState : public QObject
{
    Q_OBJECT
public:
    enum State { Closed, Opening, Running, Failed, Busy, Lost };

    // page: owner, the notice's parent; captureIds: its capture buttons.
    CameraState(IBaseFrame *page, const QVector<int> &captureIds);

    State state() const { return m_state; }
    bool canCapture() const
    {
        return m_state == Closed || m_state == Opening || m_state == Running;
    }
    // A failed open waits for its retry: the retry closes that camera and opens it again.
    bool retrying() const { return m_state == Failed || m_state == Busy; }
    // Whether the button id may be enabled now (capture buttons only while pictures can be taken).
    bool allows(const QVariant &id) const;
    void setState(State state);
    // Runs again once no camera is open or closing (ICamera::sgClosed) while the page is
    // shown; one such wait at a time, dropped by dropOpenWait.
    void openWhenClosed(const std::function<void()> &again);
    void dropOpenWait();
    bool waitsForClose() const { return bool(m_closeWait); }

    // A camera result the page cannot work with, logged with the page's name (device) and the
    // camera's id: 1 a failed open (busy or not; the notice, retry started), 2 a refused
    // parameter (the toast), 3 a lost camera (the notice). 0 and unknown codes only set Running
    // (0) or do nothing.
    void result(const IResult &result, QTimer &retry, const QLoggingCategory &category,
                const QString &device);

    QLabel *notice() const { return m_notice; }

    // A capture under way: text in the middle of the page until hideWork (the lasting notice
    // above stays where it is).
    void showWork(const QString &text);
    void hideWork();
    QLabel *work() const { return m_work; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void placeWork();

    IBaseFrame *m_page;
    QVector<int> m_captureIds;
    State m_state = Closed;
    QLabel *m_notice = nullptr;
    QLabel *m_work = nullptr;
    QMetaObject::Connection m_closeWait;
};

// The page's retry timer: single shot, 3000 ms, calls open on the page. The page is the
// connection's context, so no retry reaches a page that is gone; a start while one is
// pending restarts it, so one retry at the most is waiting.
template<class Page> void initRetry(QTimer &retry, Page *page, void (Page::*open)())
{
    retry.setSingleShot(true);
    retry.setInterval(3000);
    retry.setTimerType(Qt::CoarseTimer);
    QObject::connect(&retry, &QTimer::timeout, page, open);
}

// The camera's request to copy the picture (sent from the thread that closes the camera, the
// GUI thread) reaches board while it lives and token is the current page.
void connectCopyRequest(IBoard *board, int token);

// The page's camera wiring: the camera's results and previews to the page's slResult and
// slPreviewImage, its copy request to the board, the retry timer to openCamera.
template<class Page> void connectCamera(Page *page, IBoard *board, int token, QTimer &retry)
{
    ICamera *camera = ICamera::instance();
    QObject::connect(camera, &ICamera::sgResult, page, &Page::slResult);
    QObject::connect(camera, &ICamera::sgPreviewImage, page, &Page::slPreviewImage);
    connectCopyRequest(board, token);
    initRetry(retry, page, &Page::openCamera);
}

enum class OpenResult { NotNow, Opened, Missing };

// Opens the page's camera through start() when the page may: shown, with its board, and no
// camera running, or a failed one its retry closes first (NotNow otherwise, start() not
// called; a shown page whose way is blocked by another camera, open or still closing, calls
// again once it has gone). Opened: the retry stopped, the view reset, the page enabled.
// Missing: the page disabled, the user told, the retry started.
OpenResult openCamera(QWidget *page, IBoard *board, QTimer &retry, CameraState &camera,
                      const std::function<bool()> &start, const std::function<void()> &again);

// The main window's toast, one second, placed by the toast itself; moved just below (or above)
// keepClear, a text of the page in the main window's coordinates, when it would cover it.
void toast(const QString &text, const QRect &keepClear = QRect());
// A capture the camera sent no recent picture for (silent, or lost meanwhile): no picture is
// taken, and the user is told.
void toastNoFrame(const QRect &keepClear = QRect());
// A capture whose page was not found in the picture: what to do about it.
void toastNoPage(const QRect &keepClear = QRect());

// The camera's picture for a capture of page (token), without blocking the window: done gets
// it, or a null picture when the camera sent none. While the camera is slow to answer the
// busy cursor shows and a toast (clear of keepClear) says the capture waits for the camera;
// an answer that comes after the page was left is dropped. done runs at once when the
// picture is at hand.
void requestFrame(QWidget *page, int token, const std::function<void(const QImage &)> &done,
                  const QRect &keepClear = QRect());

// The shutter sound, when it is switched on.
void playShutter();
// A picture the pipeline saved: the shutter, its strip entry, a timed series' step done.
void pictureSaved(IViewImglist *strip, const QImage &thumb, const QString &path);

// A capture the camera cannot serve now (CameraState::canCapture false): a timed one is
// reported to the strip as made nothing, so its series does not stall. True when refused.
bool refuseCapture(const CameraState &camera, IViewImglist *strip, bool timed);

// The buttons of a page's series: those hidden while it runs, and its Stop, Pause and Resume.
struct SeriesButtons
{
    QVector<int> capture;
    int stop = -1;
    int pause = -1;
    int resume = -1;
};
// running: the capture buttons hidden, Stop and Pause shown with the tips (stop, pause,
// resume), Resume hidden; else the capture buttons shown and the three hidden.
void showSeriesButtons(IBaseFrame *page, const SeriesButtons &ids, bool running,
                       const QStringList &tips = {});
// Pause (true) or Resume of the strip's series; the two buttons change places.
void pauseSeries(IBaseFrame *page, const SeriesButtons &ids, IViewImglist *strip, bool pause);
// The end of a series: a photo series that took nothing hides the strip, the strip stops, the
// title bar leaves the mode.
void endSeries(IViewImglist *strip, IEditTitle *title);
// A series the strip started (or not): started, the title bar shows mode and the user is told
// (the toast clear of keepClear); returns started (the page stops what it began otherwise).
bool seriesStarted(bool started, IEditTitle *title, IEditTitle::TextMode mode,
                   const QString &notice, const QRect &keepClear = QRect());

// Count and interval from the continuous-settings dialog (made on first use, a child of
// page); empty when it was not accepted or no camera runs any more (an unplug accept()s it).
QList<int> askContinuous(IContinuousCameraSettingFrame *&dialog, IKitApplication *app,
                         QWidget *page);
// The end-of-series dialog (made on first use, a child of page) for a series of text
// pictures; a composite PDF asked for there is pending (its path) until its job ends.
void showSeriesEnd(IContinuousCameraFrame *&dialog, IKitApplication *app, QWidget *page,
                   const QString &text, QString &pendingPdf);

// The watermark a capture record carries: the configured one, or none (empty text).
WatermarkData watermark();

// Leaving the page. With the Document page's request (appState().takePhoto: mode 1 replaces its
// current entry, 2 inserts one) the capture that served it, one picture or a pair, goes to
// that entry; every other picture of the strip goes to the pipeline to be listed there as a
// new entry. Then the strip is emptied and the pipeline stops once idle.
void handOver(IViewImglist *strip, IPageHost *window);

// Accepts the page's visible dialogs (an unplug ends them as a choice, never a cancel).
void acceptDialogs(QWidget *page);

// Lets queued work (a stopping series, a recorder's last frames) run for 100 ms.
void spinEvents();

// A schedule value of the pipeline while the composite PDF pending (its path, or empty) is
// being written: at the job's end (100, or 0 when it failed) pending is emptied; the result
// is the PDF's path when the job ended with the file in place, else empty.
QString finishedPdf(QString &pending, int value);
// The Document page's PDF export dialog is up (the schedule values are then its own).
bool exportDialogShown(IPageHost *window);
// A finished composite PDF: listed in the strip unless the export dialog is up; the user told.
void announcePdf(IViewImglist *strip, IPageHost *window, const QString &pdf);

} // namespace CapturePage
