#pragma once

// What the three capture pages (Visualizer, Scanner, Doccamera) do alike: opening the camera
// with its 3 s retry, the toast, the capture record's watermark, the hand-over of the strip
// to the Document page on leaving, the end of a composite PDF's job and the dialogs an unplug
// closes. Free functions the pages call; GUI thread.

#include "pipeline/iimagedata.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class IBoard;
class IViewImglist;
class MainFrame;
class QWidget;

namespace CapturePage {

// The page's retry timer: single shot, 3000 ms, calls open on the page. The page is the
// connection's context, so no retry reaches a page that is gone; a start while one is
// pending restarts it, so one retry at the most is waiting.
template <class Page>
void initRetry(QTimer &retry, Page *page, void (Page::*open)())
{
    retry.setSingleShot(true);
    retry.setInterval(3000);
    retry.setTimerType(Qt::CoarseTimer);
    QObject::connect(&retry, &QTimer::timeout, page, open);
}

// The camera's request to copy the picture (sent from the thread that closes the camera, the
// GUI thread) reaches board while it lives and token is the current page.
void connectCopyRequest(IBoard *board, int token);

enum class OpenResult { NotNow, Opened, Missing };

// Opens the page's camera through start() when the page may: shown, with its board, and no
// camera running (NotNow otherwise, start() not called). Opened: the retry stopped, the view
// reset, the page enabled. Missing: the page disabled, the user told, the retry started.
OpenResult openCamera(QWidget *page, IBoard *board, QTimer &retry,
                      const std::function<bool()> &start);

// The main window's toast, one second, placed by the toast itself.
void toast(const QString &text);

// The watermark a capture record carries: the configured one, or none (empty text).
WatermarkData watermark();

// Leaving the page. With the Document page's request (g_take_photo: mode 1 replaces its
// current entry, 2 inserts one) the strip's last capture, one picture or a pair, goes to that
// entry; without one, every picture of the strip goes to the pipeline to be listed there.
// Then the strip is emptied and the pipeline stops once idle.
void handOver(IViewImglist *strip, MainFrame *window);

// Accepts the page's visible dialogs (an unplug ends them as a choice, never a cancel).
void acceptDialogs(QWidget *page);

// Lets queued work (a stopping series, a recorder's last frames) run for 100 ms.
void spinEvents();

// A schedule value of the pipeline while the composite PDF pending (its path, or empty) is
// being written: at the job's end (100, or 0 when it failed) pending is emptied; the result
// is the PDF's path when the job ended with the file in place, else empty.
QString finishedPdf(QString &pending, int value);
// The Document page's PDF export dialog is up (the schedule values are then its own).
bool exportDialogShown(MainFrame *window);
// A finished composite PDF: listed in the strip unless the export dialog is up; the user told.
void announcePdf(IViewImglist *strip, MainFrame *window, const QString &pdf);

} // namespace CapturePage
