/*
 * Opens the camera for a page, shows its condition, and does the work around taking pictures, from
 * frame requests and series buttons to handing the results to the document. The pages share one
 * ICamera instance, so openCamera may have to wait through CameraState for another page's camera
 * to close. CameraState::result turns the camera's report into a state, which sets the notice and
 * switches off the capture buttons, and restarts the caller's retry timer after a failed open.
 * Pictures and copy requests are matched against appState().pageToken, so a page that was left
 * doesn't act on them.
 */
#include "customui/capturepage.h"

#include "app/iappstate.h"
#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/idoccameralist.h"
#include "customui/components/iimglist.h"
#include "customui/components/ipagehost.h"
#include "customui/components/iviewimglist.h"
#include "customui/document/idocument.h"
#include "customui/document/ipdfframe.h"
#include "customui/hostpages.h"
#include "kit/ibaseframe.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"
#include "platform/ieventwait.h"
#include "service/iconfigureservice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QSound>
#include <QWidget>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCapturePage, "pallarix.pages")

namespace CapturePage {

void connectCopyRequest(IBoard *board, int token)
{
    QPointer<IBoard> target(board);
    // The board as context: the connection ends with it.
    QObject::connect(
        ICamera::instance(), &ICamera::sgRunCopyImage, board,
        [target, token] {
            // The token is the one given when connecting, so a board whose page is no longer
            // current ignores the signal. The direct connection runs the copy before the emit
            // returns.
            if (target && appState().pageToken == token)
                target->runCopyImage();
        },
        Qt::DirectConnection);
}

OpenResult openCamera(QWidget *page, IBoard *board, QTimer &retry, CameraState &camera,
                      const std::function<bool()> &start, const std::function<void()> &again)
{
    // A hidden page, or one without a board, gets NotNow and its retry timer is left as it is.
    if (!page->isVisible() || !board)
        return OpenResult::NotNow;
    ICamera *manager = ICamera::instance();
    // Another page's camera still closing (this page shown from inside that close): it is
    // tried again once that camera has gone.
    if (manager->isRuning() && (manager->isClosing() || !camera.retrying())) {
        camera.openWhenClosed(again);
        return OpenResult::NotNow;
    }
    // Still running here means not closing and this page retrying, so the failed camera is closed
    // before a fresh start.
    if (manager->isRuning()) {
        manager->closeCamera();
        if (!page->isVisible())
            return OpenResult::NotNow; // left while it closed
        if (manager->isRuning()) {
            camera.openWhenClosed(again); // opened again, or still closing, meanwhile
            return OpenResult::NotNow;
        }
    }
    // A wait left from an earlier call would otherwise run its again when the camera next closes,
    // on top of this open.
    camera.dropOpenWait();
    // True means only that the open has begun, so the state becomes Opening; success or failure
    // comes later through CameraState::result.
    if (start()) {
        retry.stop();
        board->resetTransformx();
        page->setEnabled(true);
        // A failed camera's notice stays until the new open reports.
        if (!camera.retrying())
            camera.setState(CameraState::Opening);
        return OpenResult::Opened;
    }
    // No device: the page is disabled until a later call reaches the successful start above, and
    // the timer is started for that next try.
    camera.setState(CameraState::Closed);
    page->setEnabled(false);
    toast(QCoreApplication::translate(
        "CapturePage", "No device found, please verify the connection of the device..."));
    retry.start();
    return OpenResult::Missing;
}

void toast(const QString &text, const QRect &keepClear)
{
    ITimeMsgBox::instance()->showMessageBox(text, 1000, QPoint(-1000, -1000), keepClear);
}

void toastNoFrame(const QRect &keepClear)
{
    toast(QCoreApplication::translate("CapturePage",
                                      "The camera sent no picture, so none was taken. Check "
                                      "the camera, then take the picture again."),
          keepClear);
}

void toastNoPage(const QRect &keepClear)
{
    toast(QCoreApplication::translate("CapturePage",
                                      "No page was found in the picture, so none was saved. Lay "
                                      "the whole page inside the picture on a desk it stands "
                                      "out from, or choose the whole picture or an area by "
                                      "hand, and capture again."),
          keepClear);
}

void requestFrame(QWidget *page, int token, const std::function<void(const QImage &)> &done,
                  const QRect &keepClear)
{
    // The request's context: while it lives the busy cursor stays (a page that goes takes it).
    auto *pending = new QObject(page);
    // After a true return pending must not be touched, since the callback may already have deleted
    // it.
    const bool answered = ICamera::instance()->requestRecentFrame(
        pending, [pending, token, done](const QImage &frame) {
            // Deleted before anything else, so the busy cursor is gone before done runs, and also
            // when the picture is dropped.
            delete pending;
            if (appState().pageToken != token) {
                qCInfo(lcCapturePage) << "camera picture for a page left meanwhile dropped";
                return;
            }
            done(frame);
        });
    if (answered)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Override cursors stack, so each one set needs exactly one restore. The destroyed signal
    // comes once, whether the answer or the end of the page deletes pending.
    QObject::connect(pending, &QObject::destroyed, [] { QApplication::restoreOverrideCursor(); });
    toast(QCoreApplication::translate("CapturePage", "Waiting for the camera's picture..."),
          keepClear);
}

void playShutter()
{
    if (appSettings().takePhotoSound)
        QSound::play(QStringLiteral(":/utils/utils/photoSound.wav"));
}

void pictureSaved(IViewImglist *strip, const QImage &thumb, const QString &path)
{
    playShutter();
    strip->insertItemx(thumb, path, QImage(), QString());
    // A timed series is told of the result only once the picture is in the strip; refuseCapture
    // reports the failures.
    if (strip->isTimerTakephoto())
        strip->takephotoFinished(true);
}

// This object and both labels are children of the page and go with it. m_notice says at the top
// why no picture can be taken, m_work shows progress in the middle.
CameraState::CameraState(IBaseFrame *page, const QVector<int> &captureIds)
    : QObject(page)
    , m_page(page)
    , m_captureIds(captureIds)
{
    m_notice = new QLabel(page);
    m_notice->setObjectName(QStringLiteral("cameraNotice"));
    // Toasts keep clear of it.
    m_notice->setProperty("pallarixNotice", true);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFont(uiFont(16, 75));
    const int pad = int(12 * IGSQUARERATE);
    m_notice->setStyleSheet(QStringLiteral("QLabel{background-color:rgba(0,0,0,170);color:white;"
                                           "border-radius:%1px;padding:%2px;}")
                                .arg(int(8 * IGSQUARERATE))
                                .arg(pad));
    // Clicks go through the label to whatever lies under it.
    m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_notice->hide();
    m_work = new QLabel(page);
    m_work->setObjectName(QStringLiteral("captureProgress"));
    m_work->setProperty("pallarixNotice", true);
    m_work->setAlignment(Qt::AlignCenter);
    m_work->setFont(uiFont(16, 75));
    // Copied from the notice, whose style must therefore be set first.
    m_work->setStyleSheet(m_notice->styleSheet());
    m_work->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_work->hide();
    // The labels stand in no layout, so the filter places them again whenever the page is resized.
    page->installEventFilter(this);
}

void CameraState::showWork(const QString &text)
{
    m_work->setText(text);
    // The place depends on the text's size, so the text is set first.
    placeWork();
    m_work->show();
    m_work->raise();
}

void CameraState::hideWork()
{
    m_work->hide();
}

void CameraState::placeWork()
{
    m_work->adjustSize();
    // A label 300 wide on a page 1000 wide starts at 350.
    m_work->move((m_page->width() - m_work->width()) / 2,
                 (m_page->height() - m_work->height()) / 2);
}

void CameraState::openWhenClosed(const std::function<void()> &again)
{
    // At most one wait exists: a new one takes the place of the old.
    dropOpenWait();
    qCInfo(lcCapturePage) << "camera open waits for the previous camera to close";
    // Queued, so again runs from the event loop and not from inside the code that is closing the
    // camera.
    m_closeWait = connect(
        ICamera::instance(), &ICamera::sgClosed, this,
        [this, again] {
            // Makes the wait run once. It is dropped before again is called, because again may set
            // up a new wait, which a later drop would remove.
            dropOpenWait();
            if (m_page->isVisible())
                again();
        },
        Qt::QueuedConnection);
}

void CameraState::dropOpenWait()
{
    if (m_closeWait)
        disconnect(m_closeWait);
    m_closeWait = {};
}

bool CameraState::allows(const QVariant &id) const
{
    // Buttons outside m_captureIds are allowed in every state.
    return canCapture() || !m_captureIds.contains(id.toInt());
}

void CameraState::setState(State state)
{
    m_state = state;
    QString text;
    switch (state) {
    case Failed:
        text = QCoreApplication::translate(
            "CapturePage",
            "The camera could not be opened. Check its cable and that it is switched "
            "on.\nTrying again every 3 seconds...");
        break;
    case Busy:
        text = QCoreApplication::translate(
            "CapturePage",
            "The camera is in use by another program. Close that program to use "
            "the camera here.\nTrying again every 3 seconds...");
        break;
    case Lost:
        text = QCoreApplication::translate(
            "CapturePage",
            "The camera stopped sending pictures, so no picture can be taken.\nPlug "
            "it in again, or switch to another page and back.");
        break;
    // States such as Opening, Closed and Running have no text and so hide the notice; this is why
    // openCamera doesn't set Opening during a retry.
    default:
        break;
    }
    // Buttons are only switched off here. A change back to Running doesn't switch them on again in
    // this method.
    if (!canCapture()) {
        for (int id : m_captureIds)
            m_page->setButtonEnable(id, false);
    }
    if (text.isEmpty()) {
        m_notice->hide();
        return;
    }
    m_notice->setText(text);
    // Placed after the text is set, since the wrapped text decides the height.
    place();
    m_notice->show();
    m_notice->raise();
}

void CameraState::result(const IResult &result, QTimer &retry, const QLoggingCategory &category,
                         const QString &device)
{
    // Only code 1 starts the retry timer. Code 2 leaves the state alone and just tells the user,
    // and code 3 sets Lost, whose notice asks the user to act.
    switch (result.code) {
    case 0:
        setState(Running);
        break;
    case 1:
        qCCritical(category).noquote()
            << device << "camera failed to open:" << appState().camera.deviceId
            << (result.busy ? "busy" : "");
        setState(result.busy ? Busy : Failed);
        retry.start();
        break;
    case 2:
        qCCritical(category).noquote()
            << device << "camera refused a parameter:" << appState().camera.deviceId;
        toast(QCoreApplication::translate(
            "CapturePage",
            "Failed to set the parameter of the device, please verify the device..."));
        break;
    case 3:
        qCCritical(category).noquote()
            << device << "camera lost, no preview:" << appState().camera.deviceId;
        setState(Lost);
        break;
    default:
        break;
    }
}

bool CameraState::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden labels are skipped because they are placed when shown. The event is passed on, so the
    // page still handles its own resize.
    if (watched == m_page && event->type() == QEvent::Resize) {
        if (m_notice->isVisible())
            place();
        if (m_work->isVisible())
            placeWork();
    }
    return QObject::eventFilter(watched, event);
}

void CameraState::place()
{
    // Top centre, at most half the page wide.
    const int width = std::max(1, m_page->width() / 2);
    // The width is fixed first, so that adjustSize only has to find the height of the wrapped
    // text. On a page 1280 wide the notice is 640 wide and starts at 320.
    m_notice->setFixedWidth(width);
    m_notice->adjustSize();
    m_notice->move((m_page->width() - width) / 2, int(20 * IGSQUARERATE));
}

// True means the caller must not capture.
bool refuseCapture(const CameraState &camera, IViewImglist *strip, bool timed)
{
    if (camera.canCapture())
        return false;
    qCInfo(lcCapturePage) << "no capture: the camera cannot take pictures" << camera.state();
    // A timed series learns that this shot failed instead of being left without an answer.
    if (timed && strip)
        strip->takephotoFinished(false);
    return true;
}

void showSeriesButtons(IBaseFrame *page, const SeriesButtons &ids, bool running,
                       const QStringList &tips)
{
    for (int id : ids.capture)
        page->button(id)->setVisible(!running);
    page->button(ids.stop)->setVisible(running);
    page->button(ids.pause)->setVisible(running);
    // Hidden in both cases: a series starts unpaused, and pauseSeries shows this button later.
    page->button(ids.resume)->setVisible(false);
    if (!running)
        return;
    const QFont font = uiFont(15, 50);
    const QColor colour(87, 118, 118);
    const int tipped[] = { ids.stop, ids.pause, ids.resume };
    // The tips come in the order stop, pause, resume; value() gives an empty tip when the list is
    // shorter.
    for (int i = 0; i < 3; ++i)
        page->button(tipped[i])->setToolTip(fontHtml(tips.value(i), font, colour));
}

void pauseSeries(IBaseFrame *page, const SeriesButtons &ids, IViewImglist *strip, bool pause)
{
    // Of the two buttons only the one that undoes the present state is shown.
    page->button(ids.pause)->setVisible(!pause);
    page->button(ids.resume)->setVisible(pause);
    if (pause)
        strip->pause();
    else
        strip->resume();
}

void endSeries(IViewImglist *strip, IEditTitle *title)
{
    // The kind of series is asked before stop() ends it. A strip that got no picture is hidden.
    if ((strip->isTimerTakephoto() || strip->isAutoScanner()) && strip->count() == 0)
        strip->hide();
    strip->stop();
    if (title)
        title->switchMode(IEditTitle::NoneMode);
}

bool seriesStarted(bool started, IEditTitle *title, IEditTitle::TextMode mode,
                   const QString &notice, const QRect &keepClear)
{
    // A series that didn't start changes neither the title nor the screen, and the caller gets the
    // same answer back.
    if (!started)
        return false;
    if (title)
        title->switchMode(mode);
    toast(notice, keepClear);
    return true;
}

QList<int> askContinuous(IContinuousCameraSettingFrame *&dialog, IKitApplication *app,
                         QWidget *page)
{
    // Made on first use and kept in the caller's pointer for the next time.
    if (!dialog)
        dialog = new IContinuousCameraSettingFrame(app, page);
    const QList<int> values = dialog->setFrameVisible();
    // The camera is asked again because it may have stopped while the dialog was open. An empty
    // list tells the caller not to start.
    if (dialog->result() != QDialog::Accepted || values.size() < 2
        || !ICamera::instance()->isRuning())
        return {};
    return values;
}

void showSeriesEnd(IContinuousCameraFrame *&dialog, IKitApplication *app, QWidget *page,
                   const QString &text, QString &pendingPdf)
{
    if (!dialog)
        dialog = new IContinuousCameraFrame(app, page);
    // The path is cleared so that one found after the dialog closes was surely chosen in this
    // showing. If none was, the earlier path is put back and pendingPdf stays as it was.
    const QString before = dialog->pdfPath;
    dialog->pdfPath.clear();
    dialog->setFrameVisible(text);
    // Modal: a composite PDF asked for is known now; its entry and toast wait for its job.
    if (!dialog->pdfPath.isEmpty())
        pendingPdf = dialog->pdfPath;
    else
        dialog->pdfPath = before;
}

WatermarkData watermark()
{
    WatermarkData mark;
    QFont font;
    QColor colour;
    int position = 0;
    // Font, colour and position are filled in by the call; with an empty text they are ignored and
    // the mark keeps its defaults.
    const QString text = IConfigureService::instance()->watermarkContent(font, colour, position);
    if (!text.isEmpty()) {
        mark.text = text;
        mark.font = font;
        mark.color = colour;
        mark.position = position;
    }
    return mark;
}

namespace {

// A picture entry of the strip: one picture, or a book pair.
struct StripEntry
{
    QString path;
    QImage thumb;
    // Empty for a single picture; handOver adds a second picture only when it is set.
    QString path2;
    QImage thumb2;
};

QList<StripEntry> pictureEntries(IViewImglist *strip)
{
    const QStringList pictures = strip->getAllPath(false, true);
    QList<StripEntry> entries;
    IDoccameraList *list = strip->iconList();
    for (int r = 0; r < list->count(); ++r) {
        // The cast gives null for rows with another kind of widget, and rows whose path is not
        // among the pictures are left out too. The entries keep the order of the rows.
        const auto *item = qobject_cast<IDoccameraListItem *>(list->itemWidget(list->item(r)));
        if (item && pictures.contains(item->filePath()))
            entries << StripEntry { item->filePath(), item->thumbnail(), item->filePath2(),
                                    item->thumbnail2() };
    }
    return entries;
}

} // namespace

void handOver(IViewImglist *strip, IPageHost *window)
{
    // Copied out first, since the strip is cleared at the end.
    QList<StripEntry> entries = pictureEntries(strip);
    IImageTansformThread *pipeline = window->imageThread();
    const int mode = appState().takePhoto.mode;
    IImgList *list = documentOf(window) ? documentOf(window)->imgList() : nullptr;
    // Mode 1 replaces an entry of the document's list, mode 2 inserts one. Without a document
    // there is no list, and all pictures are added as new entries below.
    if (appState().takePhoto.enable && list && (mode == 1 || mode == 2)) {
        // The capture that served the request takes the entry's place; any other capture is
        // listed as a new entry.
        for (int i = entries.size() - 1; i >= 0; --i) {
            // The search goes from the last entry back and stops at the first match. Of A, B and
            // C, with A and B both serving the request, B is taken, while A and C are added as
            // new.
            if (!IImageTansformThread::servesRequest(appState().takePhoto, entries.at(i).path))
                continue;
            // A replacement goes to the entry of the file it replaced, wherever the list's
            // current row is now.
            if (mode == 1)
                list->makePathCurrent(appState().takePhoto.filePath);
            // Taken out of entries, so it isn't added a second time below.
            const StripEntry served = entries.takeAt(i);
            if (mode == 1)
                list->replaceCurrentItemx(served.thumb, served.path, served.thumb2, served.path2);
            else
                list->insertCurrentItemx(served.thumb, served.path, served.thumb2, served.path2);
            break;
        }
    }
    QStringList paths;
    QList<QImage> thumbs;
    // The two lists must stay in step, one thumbnail to each path. A single a and a pair b, b2
    // give a, b, b2 with three thumbnails.
    for (const StripEntry &entry : entries) {
        paths << entry.path;
        thumbs << entry.thumb;
        if (!entry.path2.isEmpty()) {
            paths << entry.path2;
            thumbs << entry.thumb2;
        }
    }
    if (pipeline && !paths.isEmpty())
        pipeline->addDocumentImages(paths, thumbs);
    // The strip is emptied only after its pictures have been passed on, and the pipeline is
    // stopped last.
    strip->clearItem(false);
    if (pipeline)
        pipeline->stopThread();
}

void acceptDialogs(QWidget *page)
{
    const QList<QDialog *> dialogs = page->findChildren<QDialog *>();
    for (QDialog *dialog : dialogs) {
        // Hidden dialogs are passed over: the series dialogs above are kept after they close, and
        // accepting them again would report a choice nobody made.
        if (dialog->isVisible())
            dialog->accept();
    }
}

void spinEvents()
{
    processEventsFor(100);
}

QString finishedPdf(QString &pending, int value)
{
    // Values between 0 and 100 are progress and leave pending alone: 40 gives an empty string and
    // the path waits on.
    if (pending.isEmpty() || (value != 0 && value != 100))
        return QString();
    const QString pdf = pending;
    // Cleared on failure as well as success, so a second 100 for the same job announces nothing.
    pending.clear();
    // 0: the job failed and the pipeline has said why.
    if (value == 0)
        return QString();
    // A job that reports its end without leaving a file is logged and not announced.
    if (!QFileInfo(pdf).isFile()) {
        qCCritical(lcCapturePage) << "composite PDF missing after its job" << pdf;
        return QString();
    }
    return pdf;
}

bool exportDialogShown(IPageHost *window)
{
    IDocument *document = documentOf(window);
    const IPdfFrame *dialog = document ? document->findChild<IPdfFrame *>() : nullptr;
    // Without a document, or before it has such a dialog, the answer is false.
    return dialog && dialog->isVisible();
}

void announcePdf(IViewImglist *strip, IPageHost *window, const QString &pdf)
{
    // While the export dialog is open the PDF gets no entry in the strip, but the toast is shown
    // either way.
    if (!exportDialogShown(window))
        strip->insertItemx(0, pdf);
    toast(QCoreApplication::translate("CapturePage", "PDF file saved successfully!"));
}

} // namespace CapturePage
