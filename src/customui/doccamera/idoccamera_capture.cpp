// Doccamera page: captures, timed modes and the pipeline's answers.
#include "customui/doccamera/ibarcodeframe.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/doccamera/idoccameraleftbar.h"

#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/capturepage.h"
#include "customui/kit/iitoolbutton.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/iviewimglist.h"
#include "app/iapplication.h"
#include "app/iglobals.h"
#include "app/mainframe.h"
#include "service/iconfigureservice.h"

#include <QSound>

// Off from the moment a shot is queued until slDoccameraImage or slDoccameraError answers, so
// these buttons cannot queue a second shot meanwhile.
void IDoccamera::setCaptureButtonsEnabled(bool enabled)
{
    for (int id : {5, 4, 7, 6})
        setButtonEnable(id, enabled);
}

// Hidden by showTimedButtons() while a timed mode runs and shown again by stopTimedMode(); the ids
// match those in setCaptureButtonsEnabled().
void IDoccamera::setCaptureButtonsVisible(bool visible)
{
    for (int id : {5, 4, 7, 6})
        button(id)->setVisible(visible);
}

// Collects the frame and all settings into one record, queues it and returns before any result
// exists; the answer comes later through slDoccameraImage or slDoccameraError.
void IDoccamera::doCaptureImage(bool direct)
{
    qCDebug(lcDoccamera) << "IDoccamera::doCaptureImage" << direct;
    IImageTansformThread *thread = pipeline();
    // A stopped camera gives a null image, so it takes the same path as a capture that failed.
    const QImage frame = ICamera::instance()->isRuning() ? ICamera::instance()->captureImage(false) : QImage();
    if (frame.isNull() || !thread) {
        // Nothing to queue: a timed series must still hear of this shot, or it stalls.
        qCCritical(lcDoccamera) << "no camera frame to capture";
        if (viewImglist->isTimerTakephoto())
            viewImglist->takephotoFinished(false);
        return;
    }
    // Comes after the check above, since that early return queues nothing and no answer would
    // enable the buttons again.
    setCaptureButtonsEnabled(false);

    DoccameraData data;
    data.image = frame;
    data.rotation = board->rotateVideoValue();
    IConfigureService *config = IConfigureService::instance();
    data.photoFormat = config->photoFormat();
    data.resolution = config->cameraResolution().size;
    // Without a popup bar these fields keep the record's defaults.
    if (popupbar) {
        data.colorMode = popupbar->colorMode();
        data.barcodeIdentify = popupbar->hasBarcodeIdentify();
        data.removeGrayBottom = popupbar->hasRemoveGrayBottom();
        data.removeBlackBorder = popupbar->hasRemoveBlackBorder();
    }
    // Frame pixels per shown pixel.
    const QSize v = board->videoImageSize().toSize();
    // The size at which the video fits into the board. A 1920x1080 video on a 960x720 board is
    // shown at 960x540, so both factors become 2.0. Empty sizes are skipped, which also avoids a
    // division by zero.
    const QSize f = v.scaled(board->size(), Qt::KeepAspectRatio);
    if (!v.isEmpty() && !f.isEmpty()) {
        data.scaleX = double(v.width()) / f.width();
        data.scaleY = double(v.height()) / f.height();
    }
    // Checked id 2 forces mode 3, whatever the left bar says.
    data.mode = modeGroup.checkedId() == 2 ? 3 : leftbar->doccameraMode();
    switch (data.mode) {
    case 1:
    case 3: {
        // These modes send a detected edge instead of an area marked on the board, so the view
        // factor computed above must not apply.
        data.scaleX = data.scaleY = 1.0;
        // No border found yet: the default border, which the pipeline answers with NoImage.
        const QList<AutoEdgeData> edges = ICamera::instance()->autoEdgeData();
        if (!edges.isEmpty())
            data.autoEdge = edges.first();
        if (data.mode == 3) {
            // The record takes the side before the step flips: the first shot carries 0 and the
            // board is set to 1, the next carries 1 and the board returns to 0.
            data.certificateSide = certificateStep;
            certificateStep = certificateStep == 0 ? 1 : 0;
            board->setCertificateType(certificateStep);
        }
        break;
    }
    case 2:
        // The area is read from the board, and the factors above travel with it to relate shown
        // pixels to frame pixels.
        data.area = board->doccameraArea();
        break;
    default:
        break;
    }
    data.watermark = CapturePage::watermark();
    thread->pushDoccamera(data);
}

void IDoccamera::slDoccameraImage(QImage thumbnail, QString path)
{
    if (g_take_photo_sound)
        QSound::play(QStringLiteral(":/utils/utils/photoSound.wav"));
    // Inserted before the series is told, so the strip already holds this picture when the series
    // goes on. The empty second image and path make it a single entry, not a pair.
    viewImglist->insertItemx(thumbnail, path, QImage(), QString());
    if (viewImglist->isTimerTakephoto())
        viewImglist->takephotoFinished(true);
    setCaptureButtonsEnabled(true);
}

void IDoccamera::slDoccameraError(const IImageTansformThread::ErrorCode &code)
{
    // Errors that arrive while another page is current are left alone, including the file number.
    if (g_page_token != m_token)
        return;
    if (code == IImageTansformThread::NoImage) {
        toast(tr("No image is generated after processing..."));
        // A failed shot is reported as well, because the series waits for an answer to each one.
        if (viewImglist->isTimerTakephoto())
            viewImglist->takephotoFinished(false);
        // Only the failed capture's own number comes back, never one taken since.
        IImageTansformThread::giveBackFileNumber();
    }
    setCaptureButtonsEnabled(true);
}

void IDoccamera::slBarcodeIdentify(QString path, QString text)
{
    if (text.isEmpty()) {
        toast(tr("Barcode recognition failed..."));
        return;
    }
    // Must come before the dialog, which says the content has been saved and opens the folder
    // returned here.
    const QString folder = viewImglist->insertBarcodeInfo(path, text);
    if (!barcodeFrame)
        barcodeFrame = new IBarcodeFrame(m_app, this);
    // Blocks until the dialog is closed; the dialog itself is kept for the next code.
    barcodeFrame->setFrameVisible(text, folder);
}

void IDoccamera::slIDCardInfo(QStringList texts)
{
    if (texts.isEmpty())
        toast(tr("ID card read failed..."));
    else
        qCDebug(lcDoccamera) << "ID card fields" << texts.size();
}

void IDoccamera::slScheduleValue(const int &value)
{
    if (g_page_token != m_token)
        return;
    // m_pendingPdf is set in slResultInfo() and emptied here at the job's end. Without a pending
    // path the value has no effect.
    const QString pdf = CapturePage::finishedPdf(m_pendingPdf, value);
    if (!pdf.isEmpty())
        CapturePage::announcePdf(viewImglist, m_app ? m_app->mainFrame() : nullptr, pdf);
}

void IDoccamera::startContinuous()
{
    if (!continuousSettingFrame)
        continuousSettingFrame = new IContinuousCameraSettingFrame(m_app, this);
    // Blocks while the dialog is open. The list must not be empty, as first() and last() are read
    // below; with a single value both give the same one.
    const QList<int> values = continuousSettingFrame->setFrameVisible();
    // An unplug closes the dialog with accept(); nothing starts without a camera.
    if (continuousSettingFrame->result() == QDialog::Rejected || !ICamera::instance()->isRuning())
        return;
    setButtonEnable(1, false);
    setButtonEnable(2, false);
    // Switches the buttons before the start is tried; if that fails, timedModeStarted() takes the
    // stop button's path to put them back.
    showTimedButtons({tr("Stop continuous shooting"), tr("Pause continuous shooting"),
                      tr("Resume continuous shooting")});
    timedModeStarted(viewImglist->startContinuousPhoto(values.first(), values.last()),
                     IEditTitle::ContinuousMode, tr("You are in continuous shooting mode"));
}

void IDoccamera::startRecording()
{
    showTimedButtons({tr("Stop screen recording"), tr("Pause screen recording"), tr("Resume screen recording")});
    // The page takes no input while the recorder starts. It is enabled again before the outcome is
    // looked at, so a failed start leaves it usable.
    setEnabled(false);
    const bool started = viewImglist->startRecordVideo();
    setEnabled(true);
    timedModeStarted(started, IEditTitle::RecordMode, tr("You are in screen recording mode"));
}

void IDoccamera::showTimedButtons(const QStringList &tips)
{
    setCaptureButtonsVisible(false);
    button(10)->setVisible(true);
    button(8)->setVisible(true);
    // Pairs the tips with the buttons: the first (stop) goes to 10, the second (pause) to 8, the
    // third (resume) to 9. Button 9 gets its tip here but is not made visible.
    const int ids[] = {10, 8, 9};
    for (int i = 0; i < 3; ++i)
        button(ids[i])->setToolTip(fontHtml(tips.value(i), uiFont(15, 50), QColor(87, 118, 118)));
}

void IDoccamera::timedModeStarted(bool started, int titleMode, const QString &notice)
{
    if (!started) {
        // Acts as if the stop button had been pressed, so a failed start and a normal stop share
        // one way back.
        slButtonClick(false, 10);
        return;
    }
    if (IEditTitle *title = editTitle())
        title->switchMode(IEditTitle::TextMode(titleMode));
    toast(notice);
}

IEditTitle *IDoccamera::editTitle() const
{
    return m_app && m_app->mainFrame() ? m_app->mainFrame()->editTitle() : nullptr;
}

void IDoccamera::stopTimedMode()
{
    setCaptureButtonsVisible(true);
    // The running mode is asked for before viewImglist->stop() below, after which the strip may no
    // longer tell which one it was.
    if (viewImglist->isTimerTakephoto()) {
        setButtonEnable(1, true);
        setButtonEnable(2, true);
        if (viewImglist->count() == 0)
            viewImglist->hide();
    } else if (viewImglist->isVideoRecod() && modeGroup.checkedId() == 2) {
        // The call at the top showed all four capture buttons; with checked id 2, button 6 has to
        // be hidden again.
        button(6)->setVisible(false);
    }
    for (int id : {10, 8, 9})
        button(id)->setVisible(false);
    viewImglist->stop();
    if (IEditTitle *title = editTitle())
        title->switchMode(IEditTitle::NoneMode);
}

void IDoccamera::slResultInfo(int type, const QString &text)
{
    if (g_page_token != m_token)
        return;
    switch (type) {
    case IViewImglist::RecordFinished:
        if (!recordVideoFrame)
            recordVideoFrame = new IRecordVideoFrame(m_app, this);
        recordVideoFrame->setFrameVisible(text);
        break;
    case IViewImglist::ContinuousStopped: {
        if (!continuousCameraFrame)
            continuousCameraFrame = new IContinuousCameraFrame(m_app, this);
        // The path is cleared before the dialog, so one found afterwards comes from this showing.
        // It then becomes the pending PDF that slScheduleValue() waits for; if none was chosen,
        // the earlier path is put back.
        const QString before = continuousCameraFrame->pdfPath;
        continuousCameraFrame->pdfPath.clear();
        continuousCameraFrame->setFrameVisible(text);
        // A composite PDF was asked for: its entry and toast wait for its job's end.
        if (!continuousCameraFrame->pdfPath.isEmpty())
            m_pendingPdf = continuousCameraFrame->pdfPath;
        else
            continuousCameraFrame->pdfPath = before;
        break;
    }
    case IViewImglist::ContinuousFinished:
        // A series that ends by itself takes the same path as the stop button.
        slButtonClick(true, 10);
        break;
    default:
        break;
    }
}
