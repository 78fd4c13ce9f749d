// Scanner page: construction, camera life cycle, page buttons, mode column and hand-over to
// the Document page. The captures are in iscanner_capture.cpp. GUI thread.

#include "customui/scanner/iscanner.h"

#include "algorithm/ialgorithmapi.h"
#include "app/iappstate.h"
#include "board/iboard.h"
#include "board/item/ielementframe.h"
#include "camera/icamera.h"
#include "customui/capturepage.h"
#include "customui/components/ipagehost.h"
#include "customui/components/itimerwidget.h"
#include "customui/components/iviewimglist.h"
#include "customui/scanner/iscannerbars.h"
#include "customui/scanner/iscannersettingframe.h"
#include "kit/iitoolbutton.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QShowEvent>

Q_LOGGING_CATEGORY(lcScanner, "pallarix.scanner")

IScanner::IScanner(IBaseFrame::ITOKEN token, IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_token = token;
    m_app = app;
    // Has to precede CreateUI, which lays the board out and makes it the parent of the overlay
    // layout.
    InitBorad();
    CreateUI();
    setBackgroundColor(QColor(28, 26, 28));

    CapturePage::connectCamera(this, board, m_token, m_retry);
    ICamera *camera = ICamera::instance();
    connect(camera, &ICamera::sgScan, this, &IScanner::slScan);
    m_camera = new CapturePage::CameraState(this, { 1 });
    // The connection's context is the camera, so it isn't cut when the page is destroyed; the
    // QPointer turns null then and the lambda does nothing. Being direct, the lambda runs inside
    // the camera's emit.
    QPointer<IScanner> self(this);
    connect(
        camera, &ICamera::sgAutoScanner, camera,
        [self] {
            // A trigger queued before Stop or Pause starts nothing.
            if (self && self->imgList->isAutoScanner() && self->imgList->timerWidget()->isActive())
                self->scanner(SCANNER_TYPE_MANUAL);
        },
        Qt::DirectConnection);
}

IScanner::~IScanner()
{
    qCInfo(lcScanner) << "Book Scanner page destroyed";
}

void IScanner::InitBorad()
{
    board = IBoard::createPageBoard(ZK_IBOARD_ENUM::SCENE_SCANNER, this);
    // A board may come without an element frame.
    if (IElementFrame *frame = board->elementFrame())
        frame->showFrame(false);
    // A first value from the application state; slResult sets it again once the camera runs.
    board->setCameraResolution(QSizeF(appState().camera.resolution.size));
    // A click on the picture closes the scan mode popup, as most other actions on the page do.
    connect(board, &IBoard::sgClickOnBoard, this, [this] { closePopup(); });
}

void IScanner::CreateUI()
{
    const double s = IGSQUARERATE;
    imgList = new IViewImglist(m_app, this);
    imgList->expandedItemCount = 6;
    leftBar = new IScannerLeftBar(m_app, this);

    // The kit scales the buttons' design sizes itself.
    auto sized = [](int w, int h) { return QSize(w, h); };
    const QString base = QStringLiteral(":/doccamera/doccamera/");
    // Joins the icon paths from the name and three endings: "camera" with "1.svg" gives
    // ":/doccamera/doccamera/camera1.svg".
    auto pageButton = [&](int id, const QString &tip, const QString &name, const char *n1,
                          const char *n2, const char *n3, QSize size, bool checkable) {
        return CreateButton(id, tip, base + name + QLatin1String(n1),
                            base + name + QLatin1String(n2), base + name + QLatin1String(n3), size,
                            checkable, true, this);
    };
    IIToolButton *settings = pageButton(0, tr("Scan Settings"), "more", "1.svg", "2.svg", "3.svg",
                                        sized(50, 50), false);
    IIToolButton *take = pageButton(1, tr("Take Pictures"), "camera", "1.svg", "2.svg", "3.svg",
                                    sized(80, 80), false);
    IIToolButton *mode
        = pageButton(2, tr("Scan Mode"), "popup", "1.svg", "2.svg", "3.svg", sized(50, 18), true);
    IIToolButton *pause
        = pageButton(3, tr("Pause"), "pause", "1.svg", "2.svg", "2.svg", sized(50, 50), false);
    IIToolButton *resume
        = pageButton(4, tr("Resume"), "resume", "1.svg", "2.svg", "2.svg", sized(50, 50), false);
    IIToolButton *stop
        = pageButton(5, tr("Stop"), "stop", "1.svg", "2.svg", "3.svg", sized(80, 80), false);
    pause->hide();
    resume->hide();
    stop->hide();
    take->setShortcut(QKeySequence(QStringLiteral("Space")));

    auto *cluster = new QWidget(this);
    auto *grid = new QGridLayout(cluster);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, pause->width());
    grid->addWidget(mode, 0, 1, Qt::AlignCenter);
    // Two empty widgets of equal size hold the side columns open, so Take Pictures stays in the
    // middle while Pause and Resume are hidden.
    auto *left = new QWidget(cluster);
    left->setFixedSize(int(50 * s), int(50 * s));
    grid->addWidget(left, 1, 0);
    // Take Pictures and Stop share this cell, as Pause and Resume share the one to the right. One
    // of each pair at most should be visible, or they cover each other.
    grid->addWidget(take, 1, 1, Qt::AlignCenter);
    grid->addWidget(stop, 1, 1, Qt::AlignCenter);
    auto *right = new QWidget(cluster);
    right->setFixedSize(int(50 * s), int(50 * s));
    grid->addWidget(right, 1, 2);
    grid->addWidget(pause, 1, 2, Qt::AlignCenter);
    grid->addWidget(resume, 1, 2, Qt::AlignCenter);

    auto *page = new QHBoxLayout(this);
    const int m = int(s);
    page->setContentsMargins(m, 0, m, m);
    page->addWidget(board);

    // The layout sits on the board and its four widgets share one cell, told apart by alignment
    // alone, so they float over the picture and keep to their corners when the page is resized.
    auto *over = new QGridLayout(board);
    over->setContentsMargins(int(10 * s), int(15 * s), int(10 * s), int(20 * s));
    over->addWidget(settings, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    over->addWidget(leftBar, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    over->addWidget(cluster, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    over->addWidget(imgList, 0, 0, Qt::AlignBottom | Qt::AlignRight);

    connect(this, &IBaseFrame::sgButtonClick, this, &IScanner::slButtonClick);
    connect(leftBar, &IBaseFrame::sgButtonClick, this, &IScanner::slLeftbarButtonClick);
    connect(imgList, &IViewImglist::sgResultInfo, this, &IScanner::slResultInfo);
}

void IScanner::toast(const QString &text)
{
    CapturePage::toast(text);
}

void IScanner::closePopup()
{
    // Clicks the button instead of hiding the bar, so that the checkable button's state follows.
    // The click returns to slButtonClick with id 2, which hides the bar.
    if (popupBar && popupBar->isVisible())
        button(2)->click();
}

// ---- camera life cycle ---------------------------------------------------------------------

void IScanner::showEvent(QShowEvent *event)
{
    // A page shown without being the current one leaves the camera alone.
    if (isCurrent())
        openCamera();
    IBaseFrame::showEvent(event);
}

void IScanner::openCamera()
{
    qCDebug(lcScanner) << "IScanner::openCamera";
    // The last argument lets the helper come back to this method for another attempt; closeScanner
    // stops m_retry so that none follows once the page is left.
    const auto opened = CapturePage::openCamera(
        this, board, m_retry, *m_camera,
        [] { return ICamera::instance()->startScannering(QSize(1600, 1200)); },
        [this] { openCamera(); });
    if (opened == CapturePage::OpenResult::Opened)
        qCInfo(lcScanner) << "opening the camera";
}

void IScanner::slResult(const IResult &result)
{
    // The report belongs to whichever page is current; acting on it here would change this page's
    // buttons and the settings for nothing.
    if (!isCurrent())
        return;
    // Any report of the camera ends a capture in flight: a failed or lost camera sends no still,
    // so Take Pictures comes back here rather than never.
    dropCaptureInFlight();
    m_camera->result(result, m_retry, lcScanner(), QStringLiteral("Book Scanner"));
    // Codes 1 to 3 give Take Pictures back at once; for code 0 that waits until the board is set
    // up below.
    if (result.code >= 1 && result.code <= 3)
        setButtonEnable(1, true);
    if (result.code == 3)
        stopRecord(); // a series of scans ends with its camera
    if (result.code != 0)
        return;

    if (appState().camera.vid.compare(QLatin1String(kScannerStyleVid), Qt::CaseInsensitive) == 0
        && appState().camera.pid.compare(QLatin1String(kScannerStylePid), Qt::CaseInsensitive) == 0)
        appState().uiStyle = 1;
    IAlgorithmApi::setDeviceType(appState().camera.type);
    appState().camera.resolutions = ICamera::instance()->resolutions();
    const QList<CameraResolution> &list = appState().camera.resolutions;
    // A stored capture size this camera doesn't offer is replaced by the last one in its list:
    // 4000x3000 against 1600x1200 and 3264x2448 becomes 3264x2448. An empty list leaves the
    // setting as it is.
    if (!list.isEmpty()) {
        const bool offered = std::any_of(list.begin(), list.end(), [](const CameraResolution &r) {
            return r.size == appSettings().scannerCaptureSize;
        });
        if (!offered)
            IConfigureService::instance()->set(&ISettings::scannerCaptureSize, list.last().size);
    }
    // The settings frame exists only after its button was first clicked.
    if (settingFrame)
        settingFrame->updateResolutions();
    IConfigureService *config = IConfigureService::instance();
    board->setScannerMode(scanMode());
    board->setCameraResolution(QSizeF(appState().camera.resolution.size));
    setButtonEnable(1, true);

    if (appState().takePhoto.enable && appState().takePhoto.mode == 1) {
        // A picture request fixes the scan type to manual and locks the button that could change
        // it. With the popup built, its button is clicked so that bar and setting agree; otherwise
        // the setting is written directly.
        setButtonEnable(2, false);
        if (popupBar)
            popupBar->button(SCANNER_TYPE_MANUAL)->click();
        else
            IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);
        // The user's mode comes back when the request ends (closeScanner).
        if (m_modeBeforeRequest == 0)
            m_modeBeforeRequest = config->scannerMode();
        // The user's mode has to be saved before this point, because the Book click leads to
        // applyScanMode, which overwrites the stored mode. The test for 0 keeps a second camera
        // start within the same request from saving Book as the user's choice.
        if (appState().takePhoto.isPair) {
            // The click comes before the lock, since a disabled button ignores click().
            leftBar->button(SCANNER_MODE_BOOK)->click();
            for (int id = SCANNER_MODE_DOCUMENT; id <= SCANNER_MODE_ORIGINAL; ++id)
                leftBar->setButtonEnable(id, false);
        } else {
            // A spread gives two pictures, a held certificate side none: those two modes
            // are scanned as Original (scanMode); any other mode of the user's serves the
            // request.
            leftBar->setButtonEnable(SCANNER_MODE_BOOK, false);
            leftBar->setButtonEnable(SCANNER_MODE_CERTIFICATE, false);
        }
    }

    // Read only now, as the Book click above may have changed the mode.
    const int mode = scanMode();
    if (mode == SCANNER_MODE_DOCUMENT) {
        ICamera::instance()->setAutoEdgeFlag(true, false);
    } else if (mode == SCANNER_MODE_CERTIFICATE) {
        // Merged certificates start at side 0 with the second edge flag off; unmerged ones use
        // side 2 with it on. applyScanMode and applyCertificateMerge set the same values, so the
        // three places must change together.
        const bool merge = config->scannerCertificatesMerge();
        certificateSide = merge ? 0 : 2;
        ICamera::instance()->setAutoEdgeFlag(true, !merge);
        board->setCertificateType(certificateSide);
    }
    readyBookPath();
    qCInfo(lcScanner) << "camera running";
}

void IScanner::slPreviewImage(const QImage &frame)
{
    if (!isCurrent())
        return;
    const int mode = scanMode();
    // A disabled Take Pictures button marks a capture in flight. In the other modes the live
    // picture goes on during a capture.
    if (!isEnable(1) && (mode == SCANNER_MODE_DOCUMENT || mode == SCANNER_MODE_CERTIFICATE))
        return; // the picture of the capture moment stays until the result
    // The board's video element keeps a copy or a shared reference of its own.
    board->setVideoImage(frame);
}

void IScanner::deviceDropped(const bool &connected, const QString &deviceId)
{
    qCDebug(lcScanner) << "IScanner::deviceDropped" << connected << deviceId;
    // Only the loss of the camera in use matters; a newly connected device or the removal of
    // another one changes nothing here.
    if (connected || deviceId.compare(appState().camera.deviceId, Qt::CaseInsensitive) != 0)
        return;
    // Open dialogs and a running series end first, then the capture, then the lost device is
    // closed, so that openCamera starts from a closed camera.
    CapturePage::acceptDialogs(this);
    stopRecord();
    dropCaptureInFlight();
    ICamera::instance()->closeCamera();
    openCamera();
}

void IScanner::dropCaptureInFlight()
{
    // Decides about the log line alone; hideWork runs with or without a scan under way.
    if (ICamera::instance()->isScanning())
        qCInfo(lcScanner) << "camera gone during a scan";
    m_camera->hideWork();
}

void IScanner::closeScanner()
{
    qCDebug(lcScanner) << "IScanner::closeScanner";
    // Without a page host the method returns at once and leaves the camera as it is.
    if (!IPageHost::of(m_app))
        return;
    closePopup();
    CapturePage::handOver(imgList, IPageHost::of(m_app));
    dropCaptureInFlight();
    ICamera::instance()->closeCamera();
    // A retry still pending would open the camera again behind a page that has been left.
    m_retry.stop();
    m_camera->setState(CapturePage::CameraState::Closed);
    setButtonEnable(1, true);
    imgList->stop();
    if (appState().takePhoto.enable) {
        // Cleared before the mode is restored, because scanMode turns Book and Certificate into
        // Original as long as a single-picture request is on.
        appState().takePhoto.enable = false;
        setButtonEnable(2, true);
        for (int id = SCANNER_MODE_DOCUMENT; id <= SCANNER_MODE_ORIGINAL; ++id)
            leftBar->setButtonEnable(id, true);
    }
    if (m_modeBeforeRequest != 0) {
        // The mode buttons are enabled again by now, which the click needs to work. A user in
        // Document mode who was switched to Book for a pair gets Document back: the two modes
        // differ, and the click stores and applies it through applyScanMode. If they are equal,
        // nothing is clicked. Zero means no mode is held.
        const int mode = m_modeBeforeRequest;
        m_modeBeforeRequest = 0;
        if (IConfigureService::instance()->scannerMode() != mode)
            leftBar->button(mode)->click();
    }
}

void IScanner::hideFrames(int keepId)
{
    // Id 2 is the popup's own button, whose click must be left to show or hide the bar itself.
    if (keepId != 2)
        closePopup();
}

// ---- buttons -------------------------------------------------------------------------------

void IScanner::slButtonClick(bool, QVariant id)
{
    const int which = id.toInt();
    // Button 2 is left out because closePopup clicks it: calling it here would start another click
    // from within its own handler while the bar is still visible.
    if (which != 2)
        closePopup();
    switch (which) {
    case 0:
        // Built on first use and kept, so the connection below is made once. It is direct: a
        // change of the merge option has been applied by the time the emit returns.
        if (!settingFrame) {
            settingFrame = new IScannerSettingFrame(m_app, tr("Scan Settings"), this);
            connect(
                settingFrame, &IScannerSettingFrame::sgScannerCertificatesMerge, settingFrame,
                [this](bool merge) { applyCertificateMerge(merge); }, Qt::DirectConnection);
        }
        settingFrame->setFrameVisible(true);
        readyBookPath(); // at the capture size and options chosen
        break;
    case 1:
        scanner(IScannerType(appSettings().scannerType));
        break;
    case 2:
        if (!popupBar)
            popupBar = new IScannerPopupbar(m_app, this);
        // A bar just created isn't visible yet, so the first click shows it and the next one hides
        // it.
        popupBar->setFrameVisible(!popupBar->isVisible());
        break;
    case 3:
    case 4:
        // Both buttons share this call: id 3 passes true to pause, id 4 false to resume.
        CapturePage::pauseSeries(this, seriesButtons(), imgList, which == 3);
        break;
    case 5:
        stopAction();
        break;
    default:
        break;
    }
}

void IScanner::slLeftbarButtonClick(bool, QVariant id)
{
    closePopup();
    const int which = id.toInt();
    // The left bar sends two kinds of id through one signal: 0..3 are colour modes, tested first,
    // and the range from Document to Original holds the scan modes. The ranges must stay apart,
    // and a new scan mode has to lie between those two ends to be accepted.
    if (which >= 0 && which <= 3)
        IConfigureService::instance()->setScannerColorMode(IColorMode(which));
    else if (which >= SCANNER_MODE_DOCUMENT && which <= SCANNER_MODE_ORIGINAL)
        applyScanMode(which);
}

int IScanner::scanMode() const
{
    // Gives the mode in effect without touching the stored one: with Book stored, a single-picture
    // request scans as Original, a paired one as Book, and Book is in force again once the request
    // is over.
    const int mode = IConfigureService::instance()->scannerMode();
    const bool single = appState().takePhoto.enable && appState().takePhoto.mode == 1
        && !appState().takePhoto.isPair;
    if (single && (mode == SCANNER_MODE_BOOK || mode == SCANNER_MODE_CERTIFICATE))
        return SCANNER_MODE_ORIGINAL;
    return mode;
}

void IScanner::applyScanMode(int mode)
{
    // Stored first, so that scanMode already answers with the new mode for whatever follows.
    IConfigureService::instance()->setScannerMode(IScannerMode(mode));
    board->setScannerMode(mode);
    if (mode != SCANNER_MODE_CERTIFICATE) {
        // Edge detection is on for Document and off for the rest handled here; certificateSide
        // keeps its old value, as it is set anew on entering Certificate mode.
        ICamera::instance()->setAutoEdgeFlag(mode == SCANNER_MODE_DOCUMENT, false);
        readyBookPath();
        return;
    }
    const bool merge = IConfigureService::instance()->scannerCertificatesMerge();
    // Choosing Certificate again also starts over at the first side: 0 when merging, 2 when not.
    certificateSide = merge ? 0 : 2;
    ICamera::instance()->setAutoEdgeFlag(true, !merge);
    board->setCertificateType(certificateSide);
}

void IScanner::applyCertificateMerge(bool merge)
{
    // In another mode the change has no effect yet; applyScanMode and slResult read the stored
    // option when Certificate mode is next applied.
    if (scanMode() != SCANNER_MODE_CERTIFICATE)
        return;
    // Uses the value passed in, so the result doesn't depend on whether the setting has been
    // stored by now. A merge half done begins again at side 0.
    certificateSide = merge ? 0 : 2;
    ICamera::instance()->setAutoEdgeFlag(true, !merge);
    board->setCertificateType(certificateSide);
}
