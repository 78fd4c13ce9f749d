// Doccamera page: captures, timed modes and the pipeline's answers.
#include "app/iappstate.h"
#include "customui/doccamera/ibarcodeframe.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/doccamera/idoccameraleftbar.h"
#include "customui/document/iocrframe.h"

#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/capturepage.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ipagehost.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/itimerwidget.h"
#include "customui/components/iviewimglist.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QTimer>

// Goes through the page's own setButtonEnable, so with true a button is enabled only as far as the
// camera state allows.
void IDoccamera::setCaptureButtonsEnabled(bool enabled)
{
    for (int id : seriesButtons().capture)
        setButtonEnable(id, enabled);
}

const CapturePage::SeriesButtons &IDoccamera::seriesButtons()
{
    // The initialiser goes by position: the capture list, then Stop, Pause and Resume. Changing
    // that order would swap the roles without a compile error, since they are all button ids.
    static const CapturePage::SeriesButtons ids { { PopupButton, TakePicturesButton, RecordButton,
                                                    ContinuousButton },
                                                  StopButton,
                                                  PauseButton,
                                                  ResumeButton };
    return ids;
}

void IDoccamera::clickStop()
{
    slButtonClick(true, StopButton);
}

// The first step of a capture. The picture may come later, so the rest of the work is in
// captureWith, which runs as the callback and not necessarily before this method returns.
void IDoccamera::doCaptureImage(bool direct)
{
    qCDebug(lcDoccamera) << "IDoccamera::doCaptureImage" << direct;
    if (CapturePage::refuseCapture(*m_camera, viewImglist, viewImglist->isTimerTakephoto()))
        return;
    CapturePage::requestFrame(
        this, m_token, [this](const QImage &frame) { captureWith(frame); }, hintArea());
}

// Collects into one record what the pipeline needs, so that mode, rotation and options are those
// at the moment the picture arrives. The answer comes back through slDoccameraImage,
// slDoccameraNotice or slDoccameraError.
void IDoccamera::captureWith(const QImage &frame)
{
    IImageTansformThread *thread = pipeline();
    if (frame.isNull() || !thread) {
        // Nothing to queue: a timed series must still hear of this shot, or it stalls.
        qCCritical(lcDoccamera) << "no camera frame to capture";
        if (frame.isNull())
            CapturePage::toastNoFrame(hintArea());
        if (viewImglist->isTimerTakephoto())
            viewImglist->takephotoFinished(false);
        return;
    }
    // Blocks a second capture while this one is processed. The three answer slots enable the
    // buttons again, so a new kind of answer must do so too.
    setCaptureButtonsEnabled(false);

    DoccameraData data;
    data.image = frame;
    data.rotation = board->rotateVideoValue();
    IConfigureService *config = IConfigureService::instance();
    data.photoFormat = config->photoFormat();
    data.resolution = config->cameraResolution().size;
    data.certificatesMerge = appSettings().scannerCertificatesMerge;
    if (popupbar) {
        data.colorMode = popupbar->colorMode();
        data.barcodeIdentify = popupbar->hasBarcodeIdentify();
        data.removeGrayBottom = popupbar->hasRemoveGrayBottom();
        data.removeBlackBorder = popupbar->hasRemoveBlackBorder();
    }
    // Frame pixels per shown pixel.
    const QSize v = board->videoImageSize().toSize();
    // The picture is fitted into the board with its proportions kept. A frame of 1920 by 1080 on a
    // board of 960 by 600 is shown as 960 by 540, which makes both scales 2.0.
    const QSize f = v.scaled(board->size(), Qt::KeepAspectRatio);
    // An empty size would divide by zero below; the scales then keep the defaults of
    // DoccameraData.
    if (!v.isEmpty() && !f.isEmpty()) {
        data.scaleX = double(v.width()) / f.width();
        data.scaleY = double(v.height()) / f.height();
    }
    // Certificate mode always captures as mode 3, whatever the left bar has selected.
    data.mode = modeGroup.checkedId() == 2 ? 3 : leftbar->doccameraMode();
    switch (data.mode) {
    case 1:
    case 3: {
        // These modes take the border found by the camera and no area drawn on the board, so the
        // view's scale must not be applied.
        data.scaleX = data.scaleY = 1.0;
        // No border found yet: the default border, which the pipeline answers with NoPage.
        const QList<AutoEdgeData> edges = ICamera::instance()->autoEdgeData();
        if (!edges.isEmpty())
            data.autoEdge = edges.first();
        // The side turns when the pipeline has answered (setCertificateStep).
        if (data.mode == 3)
            data.certificateSide = certificateStep;
        break;
    }
    case 2:
        // The area is drawn on the board, so it travels with the scales computed above: at a scale
        // of 2.0, 100 shown pixels cover 200 frame pixels.
        data.area = board->doccameraArea();
        break;
    default:
        break;
    }
    data.watermark = CapturePage::watermark();
    thread->pushDoccamera(data);
}

// Does nothing in Document mode, so the answer slots can call it without asking for the mode. The
// member and the board's hint are set together to name the same side.
void IDoccamera::setCertificateStep(int step)
{
    if (modeGroup.checkedId() != 2)
        return;
    certificateStep = step;
    board->setCertificateType(step);
}

// Unlike the notice and error slots it does not test the page token, so a picture that is finished
// after a change of page is still handed to the strip.
void IDoccamera::slDoccameraImage(QImage thumbnail, QString path)
{
    // A saved picture in Certificate mode is a joined card: the next one starts anew.
    setCertificateStep(0);
    CapturePage::pictureSaved(viewImglist, thumbnail, path);
    setCaptureButtonsEnabled(true);
    if (m_ocrPending) {
        // Cleared before the dialog opens, so that one request opens it for one picture only. The
        // path is captured by value because the slot's argument is gone when the timer fires.
        m_ocrPending = false;
        // Modal: opened once this slot has returned.
        QTimer::singleShot(0, this, [this, path] { ocrFrame()->setImages({ path }, -1); });
    }
}

IOcrFrame *IDoccamera::ocrFrame()
{
    if (!m_ocrFrame)
        m_ocrFrame = new IOcrFrame(m_app, this);
    return m_ocrFrame;
}

void IDoccamera::recogniseText()
{
    // The frame goes through the page's own capture, so that the text is read from the
    // picture as the page corrects and saves it, and the picture is kept.
    m_ocrPending = true;
    doCaptureImage(true);
    if (button(TakePicturesButton)->isEnabled())
        m_ocrPending = false; // nothing was queued
}

void IDoccamera::slDoccameraNotice(const IImageTansformThread::Notice &notice)
{
    if (appState().pageToken != m_token || notice != IImageTansformThread::FirstSideStored)
        return;
    // A held side asks for the second.
    setCertificateStep(1);
    // A held first side yields no saved picture yet, so a waiting text recognition is dropped and
    // does not open on a later capture.
    m_ocrPending = false;
    setCaptureButtonsEnabled(true);
}

// Any error resets the side, drops a waiting text recognition and enables the buttons. Only the
// three codes tested below mean that a shot has failed, and a timed series is told of those.
void IDoccamera::slDoccameraError(const IImageTansformThread::ErrorCode &code)
{
    if (appState().pageToken != m_token)
        return;
    // The failure dropped any held side in the pipeline.
    setCertificateStep(0);
    m_ocrPending = false;
    if (code == IImageTansformThread::NoImage || code == IImageTansformThread::NotSaved
        || code == IImageTansformThread::NoPage) {
        // A picture that could not be written has its own message box.
        if (code == IImageTansformThread::NoImage)
            toast(tr("No image is generated after processing..."));
        else if (code == IImageTansformThread::NoPage)
            CapturePage::toastNoPage(hintArea());
        if (viewImglist->isTimerTakephoto())
            viewImglist->takephotoFinished(false);
    }
    setCaptureButtonsEnabled(true);
}

// An empty text means a failed read: nothing is stored and no dialog opens. Otherwise the text is
// stored first, as this gives the folder for the dialog. setFrameVisible is modal, so the slot
// returns only after the dialog is closed.
void IDoccamera::slBarcodeIdentify(QString path, QString text)
{
    if (text.isEmpty()) {
        toast(tr("Barcode recognition failed..."));
        return;
    }
    const QString folder = viewImglist->insertBarcodeInfo(path, text);
    if (!barcodeFrame)
        barcodeFrame = new IBarcodeFrame(m_app, this);
    barcodeFrame->setFrameVisible(text, folder);
}

void IDoccamera::slIDCardInfo(QStringList texts)
{
    if (texts.isEmpty())
        toast(tr("ID card read failed..."));
    else
        qCDebug(lcDoccamera) << "ID card fields" << texts.size();
}

// m_pendingPdf is handed to showSeriesEnd when a series stops and checked here at each progress
// value. The PDF is announced once finishedPdf returns a path.
void IDoccamera::slScheduleValue(const int &value)
{
    if (appState().pageToken != m_token)
        return;
    const QString pdf = CapturePage::finishedPdf(m_pendingPdf, value);
    if (!pdf.isEmpty())
        CapturePage::announcePdf(viewImglist, IPageHost::of(m_app), pdf);
}

void IDoccamera::startContinuous()
{
    const QList<int> values = CapturePage::askContinuous(continuousSettingFrame, m_app, this);
    // An empty list means there is nothing to start; returning here leaves the buttons untouched.
    if (values.isEmpty())
        return;
    // The mode must not change during a series, so Document and Certificate are locked until
    // stopTimedMode.
    setButtonEnable(1, false);
    setButtonEnable(2, false);
    CapturePage::showSeriesButtons(this, seriesButtons(), true,
                                   { tr("Stop continuous shooting"),
                                     tr("Pause continuous shooting"),
                                     tr("Resume continuous shooting") });
    if (!CapturePage::seriesStarted(
            viewImglist->startContinuousPhoto(values.first(), values.last()), editTitle(),
            IEditTitle::ContinuousMode, tr("You are in continuous shooting mode")))
        slButtonClick(false, 10);
}

void IDoccamera::startRecording()
{
    CapturePage::showSeriesButtons(this, seriesButtons(), true,
                                   { tr("Stop screen recording"), tr("Pause screen recording"),
                                     tr("Resume screen recording") });
    // The page takes no input while startRecordVideo runs, so a click cannot start or stop
    // anything halfway. It is enabled again before the result is looked at, whether or not the
    // start succeeded.
    setEnabled(false);
    const bool started = viewImglist->startRecordVideo();
    setEnabled(true);
    if (!CapturePage::seriesStarted(started, editTitle(), IEditTitle::RecordMode,
                                    tr("You are in screen recording mode"), hintArea()))
        slButtonClick(false, 10);
}

IEditTitle *IDoccamera::editTitle() const
{
    return IPageHost::of(m_app) ? IPageHost::of(m_app)->editTitle() : nullptr;
}

// The state of the strip is read before endSeries, which comes last: once the series has ended,
// the tests for a running series or recording would no longer hold.
void IDoccamera::stopTimedMode()
{
    if (viewImglist->isTimerTakephoto()) {
        setButtonEnable(1, true);
        setButtonEnable(2, true);
    }
    CapturePage::showSeriesButtons(this, seriesButtons(), false);
    // Certificate mode has no continuous shooting.
    if (viewImglist->isVideoRecod() && modeGroup.checkedId() == 2)
        button(6)->setVisible(false);
    CapturePage::endSeries(viewImglist, editTitle());
}

// Brings the strip's reports to their dialogs. A series that finishes by itself goes through Stop
// like a click, and the summary dialog waits for the separate ContinuousStopped report.
void IDoccamera::slResultInfo(int type, const QString &text)
{
    if (appState().pageToken != m_token)
        return;
    switch (type) {
    case IViewImglist::RecordFinished:
        // The dialog is made once and shared by RecordFinished and RecordFailed, so either may
        // come first.
        if (!recordVideoFrame)
            recordVideoFrame = new IRecordVideoFrame(m_app, this);
        recordVideoFrame->setFrameVisible(text, viewImglist->timerWidget()->soundNote());
        break;
    case IViewImglist::ContinuousStopped:
        CapturePage::showSeriesEnd(continuousCameraFrame, m_app, this, text, m_pendingPdf);
        break;
    case IViewImglist::ContinuousFinished:
        clickStop();
        break;
    case IViewImglist::RecordFailed:
        slButtonClick(true, 10); // the page leaves recording mode
        if (!recordVideoFrame)
            recordVideoFrame = new IRecordVideoFrame(m_app, this);
        recordVideoFrame->setFailedVisible(text, viewImglist->timerWidget()->failureText());
        break;
    default:
        break;
    }
}
