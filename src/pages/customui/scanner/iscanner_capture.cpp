// Scanner page captures: the three scan types, the capture sequence with the laser frames of
// book mode, the ScannerData job, and what the pipeline sends back. GUI thread.

#include "customui/scanner/iscanner.h"

#include "app/iappstate.h"
#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/capturepage.h"
#include "customui/components/iautopreviewframe.h"
#include "customui/components/icontinuouscameraframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ipagehost.h"
#include "customui/components/iviewimglist.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QDebug>

Q_DECLARE_LOGGING_CATEGORY(lcScanner)

namespace {

IEditTitle *titleOf(IKitApplication *app)
{
    return IPageHost::of(app) ? IPageHost::of(app)->title() : nullptr;
}

// The scan settings as they stand now: what the user decides for a scan.
ScannerData scanSettings()
{
    IConfigureService *config = IConfigureService::instance();
    ScannerData job;
    job.colorMode = config->scannerColorMode();
    job.scannerMode = config->scannerMode();
    job.removeWhitePage = config->scannerRemoveWhitePage();
    job.trim = config->scannerTrim() ? 2 : 0;
    job.leftRightPage = config->scannerLeftRightPage();
    job.isCot = config->scannerIsCot();
    // The getter only says whether sides are joined; the job needs how.
    job.certificatesMerge = qint8(appSettings().scannerCertificatesMerge);
    job.fillHoles = config->scannerFillHoles();
    job.uprightText = appSettings().scannerTextOrientationCorrection;
    job.removeBlackBorder = config->scannerRemoveBlackBorder();
    job.oldBook = config->scannerOldBook();
    job.autoPreview = config->scannerAutoPreview();
    job.photoPath = config->photoPath();
    job.photoFormat = config->photoFormat();
    job.captureSize = config->scannerCaptureResolution();
    job.watermark = CapturePage::watermark();
    return job;
}

} // namespace

const CapturePage::SeriesButtons &IScanner::seriesButtons()
{
    static const CapturePage::SeriesButtons ids { { 2, 1 }, 5, 3, 4 };
    return ids;
}

void IScanner::setButtonEnable(QVariant id, bool enable)
{
    IBaseFrame::setButtonEnable(id, enable && (!m_camera || m_camera->allows(id)));
}

void IScanner::captureFailed()
{
    m_camera->hideWork();
    toast(tr("The scan failed..."));
    setButtonEnable(1, true);
    const int type = IConfigureService::instance()->scannerType();
    if ((type == SCANNER_TYPE_AUTOMATIC || type == SCANNER_TYPE_CONTINUOUS)
        && (imgList->isTimerTakephoto() || imgList->isAutoScanner()))
        imgList->takephotoFinished(false);
}

void IScanner::readyBookPath()
{
    if (m_camera->state() != CapturePage::CameraState::Running || appState().camera.hasLaser
        || scanMode() != SCANNER_MODE_BOOK)
        return;
    IPageHost *host = IPageHost::of(m_app);
    if (host && host->imageThread())
        host->imageThread()->readyBookPath(scanSettings());
}

void IScanner::scanner(IScannerType type)
{
    if (CapturePage::refuseCapture(*m_camera, nullptr, false))
        return;
    switch (type) {
    case SCANNER_TYPE_MANUAL: {
        // The frames come later (after the lamp and laser frames in book mode): the job gets
        // the settings of this moment, whatever the user changes meanwhile.
        ScannerData scan = scanSettings();
        scan.scannerMode = scanMode();
        const bool laser = appState().camera.hasLaser && scan.scannerMode == SCANNER_MODE_BOOK;
        ICamera *camera = ICamera::instance();
        // The preview stops while the camera takes the still: say the scan is under way, or
        // that it waits for a camera that sends nothing now.
        const bool recent = camera->hasRecentFrame();
        if (!camera->requestScan(laser, scan.captureSize))
            return; // one runs: its end gives Take Pictures back
        m_scan = scan;
        setButtonEnable(1, false);
        m_camera->showWork(recent ? tr("Scanning...")
                                  : tr("Waiting for the camera to send a picture..."));
        break;
    }
    case SCANNER_TYPE_AUTOMATIC:
        CapturePage::showSeriesButtons(this, seriesButtons(), true,
                                       { tr("Stop automatic scanning"),
                                         tr("Pause automatic scanning"),
                                         tr("Resume automatic scanning") });
        imgList->startAutoScanner();
        CapturePage::seriesStarted(true, titleOf(m_app), IEditTitle::AutoScannerMode,
                                   tr("You have entered automatic scanning mode"));
        break;
    case SCANNER_TYPE_CONTINUOUS: {
        const QList<int> numbers = CapturePage::askContinuous(continuousSettingFrame, m_app, this);
        if (numbers.isEmpty())
            return;
        CapturePage::showSeriesButtons(this, seriesButtons(), true,
                                       { tr("Stop continuous shooting"),
                                         tr("Pause continuous shooting"),
                                         tr("Resume continuous shooting") });
        imgList->startContinuousPhoto(numbers.first(), numbers.last());
        CapturePage::seriesStarted(true, titleOf(m_app), IEditTitle::ContinuousMode,
                                   tr("You are in continuous shooting mode"));
        break;
    }
    default:
        break;
    }
}

void IScanner::stopAction()
{
    CapturePage::showSeriesButtons(this, seriesButtons(), false);
    CapturePage::endSeries(imgList, titleOf(m_app));
}

void IScanner::stopRecord()
{
    if (!imgList->isTimerTakephoto() && !imgList->isAutoScanner())
        return;
    stopAction();
    CapturePage::spinEvents();
}

void IScanner::doCaptureImage(bool timed)
{
    qCDebug(lcScanner) << "IScanner::doCaptureImage" << timed;
    if (!timed) {
        slButtonClick(false, 1);
        return;
    }
    // A timed capture that cannot be made reports its end, or the series would stall.
    if (!ICamera::instance()->currentBackend() || !m_camera->canCapture()) {
        imgList->takephotoFinished(false);
        return;
    }
    scanner(SCANNER_TYPE_MANUAL);
}

void IScanner::slScan(const ScanCapture &scan)
{
    if (!isCurrent())
        return;
    switch (scan.outcome) {
    case ScanCapture::Done:
        break;
    case ScanCapture::CameraLost:
    case ScanCapture::Closed:
        // The camera's notice, or the close, has given the page back already.
        m_camera->hideWork();
        return;
    default:
        qCCritical(lcScanner) << "no pictures for the scan" << int(scan.outcome);
        captureFailed();
        return;
    }
    ScannerData job = m_scan;
    job.image = scan.still;

    const QSize capture = job.captureSize;
    const QSize requested = appState().camera.resolution.size;
    switch (job.scannerMode) {
    case SCANNER_MODE_DOCUMENT:
    case SCANNER_MODE_CERTIFICATE:
        job.areas = ICamera::instance()->autoEdgeData();
        if (requested.width() > 0 && requested.height() > 0) {
            job.scaleX = double(capture.width()) / requested.width();
            job.scaleY = double(capture.height()) / requested.height();
        }
        break;
    case SCANNER_MODE_BOOK:
        if (scan.laser) {
            job.laserImage = scan.laserFrame;
            job.noLaserImage = scan.lamp;
        }
        break;
    case SCANNER_MODE_MANUAL: {
        for (const QRect &r : board->scannerAreas()) {
            AutoEdgeData area;
            area.angle = -1.0;
            area.points = { QPointF(r.left(), r.top()), QPointF(r.left() + r.width(), r.top()),
                            QPointF(r.left() + r.width(), r.top() + r.height()),
                            QPointF(r.left(), r.top() + r.height()) };
            job.areas << area;
        }
        const QSize shown = capture.scaled(board->size(), Qt::KeepAspectRatio);
        if (shown.width() > 0 && shown.height() > 0) {
            job.scaleX = double(capture.width()) / shown.width();
            job.scaleY = double(capture.height()) / shown.height();
        }
        break;
    }
    default:
        break;
    }

    // The side turns when the pipeline has answered (setCertificateSide).
    if (job.scannerMode == SCANNER_MODE_CERTIFICATE)
        job.certificateSide = certificateSide;

    IPageHost *host = IPageHost::of(m_app);
    if (host && host->imageThread())
        host->imageThread()->pushScannerData(job);
    else
        captureFailed(); // no image pipeline
}

// ---- results -------------------------------------------------------------------------------

void IScanner::setCertificateSide(int side)
{
    // Only while two sides are joined (0 or 1); without joining every capture is side 2.
    if (scanMode() != SCANNER_MODE_CERTIFICATE || (certificateSide != 0 && certificateSide != 1))
        return;
    certificateSide = side;
    board->setCertificateType(side);
}

void IScanner::slScannerImage(const QImage &thumb, const QString &path, const QImage &thumb2,
                              const QString &path2)
{
    if (!isCurrent())
        return;
    m_camera->hideWork();
    // A joined card is saved: the next capture starts a new one.
    setCertificateSide(0);
    CapturePage::playShutter();
    // Shown for approval when the scan was made so: the pipeline sized its picture for that.
    if (!thumb.isNull() && m_scan.autoPreview && m_scan.scannerMode == SCANNER_MODE_DOCUMENT) {
        if (!autoPreviewFrame) {
            const QRect start = board->mapFromScene(board->videoEleBoundingRect())
                                    .boundingRect()
                                    .translated(board->pos());
            autoPreviewFrame = new IAutoPreviewFrame(m_app, start, this);
            connect(
                autoPreviewFrame, &IAutoPreviewFrame::sgSaveImage, autoPreviewFrame,
                [this](QImage thumbnail, QString file, QImage, QString) {
                    insertItem(thumbnail, file, QImage(), QString());
                },
                Qt::DirectConnection);
        }
        autoPreviewFrame->setPreviewImage(thumb, path, QImage(), QString());
        return;
    }
    insertItem(thumb, path, thumb2, path2);
}

void IScanner::insertItem(const QImage &thumb, const QString &path, const QImage &thumb2,
                          const QString &path2)
{
    const int type = IConfigureService::instance()->scannerType();
    const bool series = type == SCANNER_TYPE_AUTOMATIC || type == SCANNER_TYPE_CONTINUOUS;
    if (thumb.isNull() || path.isEmpty()) {
        if (series)
            imgList->takephotoFinished(false);
        return;
    }
    imgList->insertItemx(thumb, path, thumb2, path2);
    setButtonEnable(1, true);
    if ((type == SCANNER_TYPE_CONTINUOUS && imgList->isTimerTakephoto())
        || (type == SCANNER_TYPE_AUTOMATIC && imgList->isAutoScanner()))
        imgList->takephotoFinished(true);
}

void IScanner::slScannerNotice(const IImageTansformThread::Notice &notice)
{
    if (!isCurrent())
        return;
    if (notice == IImageTansformThread::PagesFromPhoto) {
        // The pages' files follow: only a word on how they were made.
        // Also when the laser lines' pages were flat but no better than the photo's.
        toast(tr("The laser lines gave no better pages, so the pages were made from the photo "
                 "alone. Nothing is lost."));
        return;
    }
    // A held side asks for the second.
    m_camera->hideWork();
    setCertificateSide(1);
    const int type = IConfigureService::instance()->scannerType();
    if (type == SCANNER_TYPE_AUTOMATIC || type == SCANNER_TYPE_CONTINUOUS)
        imgList->takephotoFinished(true);
    setButtonEnable(1, true);
}

void IScanner::slScannerError(const IImageTansformThread::ErrorCode &code)
{
    if (!isCurrent())
        return;
    const int type = IConfigureService::instance()->scannerType();
    m_camera->hideWork();
    // The failure dropped any held side in the pipeline.
    setCertificateSide(0);
    // A picture that could not be written (NotSaved) has its own message box.
    if (code == IImageTansformThread::NoImage)
        toast(tr("No image is generated after processing..."));
    else if (code == IImageTansformThread::NoPage)
        CapturePage::toastNoPage();
    else if (code == IImageTansformThread::ScanFailed)
        toast(tr("No book pages were found. Lay the open book on the dark base, "
                 "wholly inside the picture with its spine upright, and scan again."));
    if (type == SCANNER_TYPE_AUTOMATIC || type == SCANNER_TYPE_CONTINUOUS)
        imgList->takephotoFinished(false);
    setButtonEnable(1, true);
}

void IScanner::slResultInfo(int type, QString text)
{
    if (!isCurrent())
        return;
    if (type == IViewImglist::ContinuousFinished) {
        stopAction();
    } else if (type == IViewImglist::ContinuousStopped) {
        CapturePage::showSeriesEnd(continuousCameraFrame, m_app, this, text, m_pendingPdf);
    }
}

void IScanner::slScheduleValue(const int &value)
{
    if (!isCurrent())
        return;
    IPageHost *window = IPageHost::of(m_app);
    // The Document page's export dialog reports its own progress: ours is still to come.
    if (value == 100 && CapturePage::exportDialogShown(window))
        return;
    const QString pdf = CapturePage::finishedPdf(m_pendingPdf, value);
    if (!pdf.isEmpty())
        CapturePage::announcePdf(imgList, window, pdf);
}
