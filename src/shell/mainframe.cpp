/*
 * Builds the top-level window, a title bar above a stack of pages, and joins the pages to one
 * image pipeline. The pipeline's signals bring pictures, progress, errors and notices to page
 * slots, while many calls on the window go on to the page that appState().pageToken names. The
 * constructor reads the settings and builds the widgets; InitData() must follow it, since it uses
 * the document page and shows the window. With a softType other than 0 only the document page is
 * built, and the three camera page pointers stay null. Arriving at the document page gives idle
 * picture memory back once the pipeline has stopped.
 */
#include "shell/mainframe.h"
#include "app/iappstate.h"
#include "app/ilogcategories.h"

#include "app/iglobals.h"
#include "app/imachelper.h"
#include "board/iboard.h"
#include "camera/icamera.h"
#include "camera/synthetic/syntheticscene.h"
#include "customui/components/iedittitle.h"
#include "customui/components/iimglist.h"
#include "customui/components/isettingframe.h"
#include "customui/components/ismallcamera.h"
#include "customui/doccamera/idoccamera.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/ipdfframe.h"
#include "customui/scanner/iscanner.h"
#include "customui/visualizer/ivisualizer.h"
#include "ffmpeg/iffmpegapi.h"
#include "kit/framelesswidget.h"
#include "kit/icustomwidget.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "opencv/framebufferpool.h"
#include "pipeline/iimagetansformthread.h"
#include "platform/ipictureallocator.h"
#include "platform/ipicturememory.h"
#include "service/iconfigureservice.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A page as its tab in the title bar names it, for the log.
const char *pageTitle(int token)
{
    switch (token) {
    case IBaseFrame::DOCUMENT:
        return "File Processing";
    case IBaseFrame::SCANNER:
        return "Book Scanner";
    case IBaseFrame::VISUALIZER:
        return "Document Camera";
    case IBaseFrame::DOCCAMERA:
        return "Camera Scanner";
    default:
        return "none";
    }
}

} // namespace

// The settings are read before the first use of appState() here: the window title and the choice
// of pages in CreateUI() both depend on it.
MainFrame::MainFrame(IApplication *app, QWidget *parent)
    : IPageHost(parent)
    , m_app(app)
{
    IConfigureService::instance()->readConfigure();
    setWindowTitle(appState().softwareName);
    CreateUI();
    // The hook is a static method, so it holds no pointer to this window; the destructor still
    // clears it.
    ICustomWidget::setKeyHook(&MainFrame::cameraKey);
}

// The pages are child widgets, which the QWidget base deletes after this body has run. That is why
// the pipeline, whose signals lead to their slots, has to be stopped here.
MainFrame::~MainFrame()
{
    // The pipeline ends before the pages go. One whose worker is stuck in a read is left
    // running, so that quitting never waits forever and the single-instance lock is released.
    if (m_imageThread && !m_imageThread->finishWork())
        m_imageThread->leaveRunning();
    ICustomWidget::setKeyHook({});
    qCDebug(lcFrame) << "main window destroyed";
}

void MainFrame::CreateUI()
{
    setFocusPolicy(Qt::StrongFocus);
    setFramelessWindowHintForMac(this);
    // Made before the pages, because each Create method for a page connects to its signals.
    m_imageThread = new IImageTansformThread(this);
    connect(m_imageThread, &IImageTansformThread::sgSaveError, this, &MainFrame::showSaveError);
    setObjectName("mainframe");
    setStyleSheet("QWidget#mainframe{background-color:#33373e;}");
    m_title = new IEditTitle(m_app, this);
    // A direct connection runs hideFrames() inside the emit, so the frames are gone before the
    // title bar carries on with the move.
    connect(
        m_title, &IEditTitle::sgMove, this, [this] { hideFrames(appState().pageToken); },
        Qt::DirectConnection);
    m_stack = new QStackedLayout;
    // switchPage() hands a token straight to setCurrentIndex(), so a page's position in the stack
    // must equal its token. insertWidget() appends when the index is out of range, so a changed
    // order of these calls could put a page at the wrong position.
    m_stack->insertWidget(IBaseFrame::DOCUMENT, CreateDocument());
    // Any other softType leaves m_scanner, m_visualizer and m_doccamera null. Code that can run
    // without those pages has to test the pointers.
    if (appState().softType == 0) {
        m_stack->insertWidget(IBaseFrame::SCANNER, CreateScanner());
        m_stack->insertWidget(IBaseFrame::VISUALIZER, CreateVisualizer());
        m_stack->insertWidget(IBaseFrame::DOCCAMERA, CreateDoccamera());
    }
    m_stack->setCurrentIndex(IBaseFrame::DOCUMENT);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addLayout(m_stack, 1);
    adjustSize();
}

// Failures that arrive while the box is open are dropped, not queued. The flag is cleared once
// showMsg() has returned, and the next failure is shown again.
void MainFrame::showSaveError(const QString &path, const QString &reason)
{
    // A full disk fails every following capture too: one box at a time.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    // An export names what could not be made; anything else is a picture.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString headline = tr("The picture could not be saved.");
    if (suffix == QLatin1String("pdf"))
        headline = tr("The PDF could not be made.");
    else if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        headline = tr("The TIFF file could not be made.");
    else if (suffix == QLatin1String("ofd"))
        headline = tr("The OFD file could not be made.");
    // The two-argument arg() fills both places in one pass, so a path such as "scan%2.jpg" is not
    // mistaken for the place of the reason.
    IMsgBox::showMsg(
        headline + QStringLiteral("\n%1\n%2").arg(QDir::toNativeSeparators(path), reason), this);
    showing = false;
}

// Gets pictures and progress from the pipeline. These connections use Qt's default type, so a
// signal emitted on the worker thread is queued and the slot runs on the GUI thread.
IDocument *MainFrame::CreateDocument()
{
    m_document = new IDocument(IBaseFrame::DOCUMENT, m_app, this);
    connect(m_imageThread, &IImageTansformThread::sgDocumentImage, m_document,
            &IDocument::slDocumentImage);
    connect(m_imageThread, &IImageTansformThread::sgScheduleValue, m_document,
            &IDocument::slScheduleValue);
    return m_document;
}

// sgScheduleValue is connected to each page that is built, so a hidden page receives progress too.
// The same holds for sgError among the three camera pages.
IScanner *MainFrame::CreateScanner()
{
    m_scanner = new IScanner(IBaseFrame::SCANNER, m_app, this);
    connect(m_imageThread, &IImageTansformThread::sgScheduleValue, m_scanner,
            &IScanner::slScheduleValue);
    connect(m_imageThread, &IImageTansformThread::sgError, m_scanner, &IScanner::slScannerError);
    connect(m_imageThread, &IImageTansformThread::sgNotice, m_scanner, &IScanner::slScannerNotice);
    connect(m_imageThread, &IImageTansformThread::sgScannerImage, m_scanner,
            &IScanner::slScannerImage);
    return m_scanner;
}

// Unlike the other two camera pages, this one is not connected to sgNotice.
IVisualizer *MainFrame::CreateVisualizer()
{
    m_visualizer = new IVisualizer(IBaseFrame::VISUALIZER, m_app, this);
    connect(m_imageThread, &IImageTansformThread::sgScheduleValue, m_visualizer,
            &IVisualizer::slScheduleValue);
    connect(m_imageThread, &IImageTansformThread::sgError, m_visualizer,
            &IVisualizer::slVisualizerError);
    connect(m_imageThread, &IImageTansformThread::sgVisualizerImage, m_visualizer,
            &IVisualizer::slVisualizerImage);
    return m_visualizer;
}

// The only page that also receives identity card data and recognised barcodes from the pipeline.
IDoccamera *MainFrame::CreateDoccamera()
{
    m_doccamera = new IDoccamera(IBaseFrame::DOCCAMERA, m_app, this);
    connect(m_imageThread, &IImageTansformThread::sgScheduleValue, m_doccamera,
            &IDoccamera::slScheduleValue);
    connect(m_imageThread, &IImageTansformThread::sgError, m_doccamera,
            &IDoccamera::slDoccameraError);
    connect(m_imageThread, &IImageTansformThread::sgNotice, m_doccamera,
            &IDoccamera::slDoccameraNotice);
    connect(m_imageThread, &IImageTansformThread::sgDoccameraImage, m_doccamera,
            &IDoccamera::slDoccameraImage);
    connect(m_imageThread, &IImageTansformThread::sgIDCardInfo, m_doccamera,
            &IDoccamera::slIDCardInfo);
    connect(m_imageThread, &IImageTansformThread::sgBarcodeIdentify, m_doccamera,
            &IDoccamera::slBarcodeIdentify);
    return m_doccamera;
}

void MainFrame::InitData()
{
    // The minimum size grows with the scale factor: a rate of 1.5 gives 1800 by 1125.
    setMinimumSize(int(1200 * IGSQUARERATE), int(750 * IGSQUARERATE));
    FramelessWidget::instance()->setWidget(this, true);
    // The board's transform is reset only while the document page is the current one; on the
    // camera pages a size change is ignored here.
    connect(FramelessWidget::instance(), &FramelessWidget::sgAdjustSize, this, [this] {
        if (m_document && m_document->token() == appState().pageToken)
            m_document->documentBoard()->resetTransformx();
    });
    m_usbDevice = std::make_unique<IMacUsbDevice>(nullptr);
    m_usbDevice->setUseAVFoundation(ICamera::instance()->hasUseAVFoundation());
    connect(m_usbDevice.get(), &IMacUsbDevice::connectionChanged, this,
            &MainFrame::slConnectionChanged);
    // Without a window manager nothing maximises a frameless window: fill the screen first.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    // Runs from the event loop after the window has been shown. With this as the context object,
    // Qt drops the call if the window is destroyed within the 200 ms. Leftovers are recovered
    // before the photo folder is listed.
    QTimer::singleShot(200, this, [this] {
        qCInfo(lcFrame) << "window shown on the page" << pageTitle(appState().pageToken);
        m_document->recoverLeftovers();
        loadFolderList(IConfigureService::instance()->photoPath());
        isValidCameraPermission();
        isValidMicrophonePermission();
        applyRecordscreenPermission();
        showSettingsNotices(true);
    });
    // Settings that fail to be saved later in the run are said where the window is.
    connect(IConfigureService::instance(), &IConfigureService::sgNotices, this,
            [this] { showSettingsNotices(false); });
}

void MainFrame::showSettingsNotices(bool atStart)
{
    // Folders that could not be used, a garbled settings file kept aside, settings that
    // cannot be saved.
    // At start in one message box that stays until it is read (a replaced setting changes
    // what the program does); a failure to save later in the run as a passing message.
    const QStringList notices = IConfigureService::instance()->takeNotices();
    if (notices.isEmpty())
        return;
    // Two notices become two paragraphs with a blank line between them in the start box, but just
    // two lines in the passing message.
    if (atStart)
        IMsgBox::showMsg(notices.join(QStringLiteral("\n\n")), this);
    else
        ITimeMsgBox::instance()->showMessageBox(notices.join('\n'), 3000, QPoint(-1000, -1000));
}

// Only the current page hears of a device that came or went. The document page has no case here,
// so a change is merely logged while it is shown.
void MainFrame::slConnectionChanged(bool connected, QString name)
{
    qCDebug(lcFrame) << "usb device change " << (connected ? "true" : "false") << name
                     << appState().camera.deviceId;
    switch (appState().pageToken) {
    case IBaseFrame::SCANNER:
        m_scanner->deviceDropped(connected, name);
        break;
    case IBaseFrame::VISUALIZER:
        m_visualizer->deviceDropped(connected, name);
        break;
    case IBaseFrame::DOCCAMERA:
        m_doccamera->deviceDropped(connected, name);
        break;
    default:
        break;
    }
}

void MainFrame::switchPage(IBaseFrame::ITOKEN token, bool notifyTitle)
{
    // Choosing the current page again does nothing: the page is not closed and the title bar is
    // not told.
    if (token == appState().pageToken)
        return;
    // No second switch may start while the old page closes.
    m_title->setButtonEnable(false);
    // pageToken still names the old page during the whole close, so code called from here sees
    // that page as current. The camera pointers are used untested: the token of a page that was
    // not built must never become current.
    switch (appState().pageToken) {
    case IBaseFrame::DOCUMENT:
        // A batch view is set back to frame 0 before the page is left. The top bar may have no
        // button for 0, hence the test before the click.
        if (m_document && m_document->isBatchFiles()) {
            m_document->switchBatchFrame(0);
            if (IIToolButton *button = m_document->topBar()->button(QVariant(0)))
                button->click();
        }
        break;
    case IBaseFrame::SCANNER:
        m_scanner->closeScanner();
        break;
    case IBaseFrame::VISUALIZER:
        m_visualizer->closeVisualizer();
        break;
    case IBaseFrame::DOCCAMERA:
        m_doccamera->closeDoccamera();
        break;
    default:
        break;
    }
    // With notifyTitle false the title bar is not told of the new page. When it is told, pageToken
    // has not changed yet.
    if (notifyTitle)
        m_title->switchPage(token);
    // Stored before the stack changes, so show and hide events raised by setCurrentIndex() already
    // find the new page in appState().
    appState().pageToken = token;
    qCDebug(lcFrame) << "page switched to" << pageTitle(token);
    m_stack->setCurrentIndex(token);
    m_title->setButtonEnable(true);
    // The camera pages would soon need their buffers again, so only the document page triggers the
    // release.
    if (token == IBaseFrame::DOCUMENT)
        giveMemoryBackWhenIdle();
}

// Runs when the document page is entered and again when the pipeline's thread finishes, if it was
// still busy the first time.
void MainFrame::giveMemoryBackWhenIdle()
{
    IImageTansformThread *pipeline = imageThread();
    // While the pipeline runs, nothing is freed. The unique connection keeps repeated page
    // switches from adding further calls, and the queued one brings the call back to the GUI
    // thread.
    if (pipeline && pipeline->isRunning()) {
        // Once, when the scans still under way are written.
        connect(pipeline, &QThread::finished, this, &MainFrame::giveMemoryBackWhenIdle,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    // Without this the end of every later run would call the method again.
    if (pipeline)
        disconnect(pipeline, &QThread::finished, this, &MainFrame::giveMemoryBackWhenIdle);
    // Tested again because the user may have opened a camera page while the pipeline was
    // finishing; its buffers are then in use and nothing is released.
    if (appState().pageToken == IBaseFrame::DOCUMENT) {
        // The cameras are closed: what was kept for their next frames and book scans goes too.
        if (pipeline)
            pipeline->releaseBookPath();
        // The pools let go of their idle buffers first, and givePictureMemoryBack() comes last so
        // that it can count in what they freed.
        FrameBufferPool::releaseIdle();
        SyntheticScene::dropSharedLayers();
        IPictureAllocator::instance()->releaseIdle();
        givePictureMemoryBack();
    }
}

// A token that names no page hides the frames of all pages that exist. The named cases use their
// page untested, so it must have been built.
void MainFrame::hideFrames(int token)
{
    switch (token) {
    case IBaseFrame::DOCUMENT:
        m_document->hideFrames();
        break;
    case IBaseFrame::SCANNER:
        m_scanner->hideFrames(-1);
        break;
    case IBaseFrame::VISUALIZER:
        m_visualizer->hideFrames(-1, -1);
        break;
    case IBaseFrame::DOCCAMERA:
        m_doccamera->hideFrames(-1);
        break;
    default:
        if (m_document)
            m_document->hideFrames();
        if (m_scanner)
            m_scanner->hideFrames(-1);
        if (m_visualizer)
            m_visualizer->hideFrames(-1, -1);
        if (m_doccamera)
            m_doccamera->hideFrames(-1);
        break;
    }
}

// Made on first use and kept. As a child of the window it is deleted with it.
ISettingFrame *MainFrame::settingFrame()
{
    if (!m_settingFrame)
        m_settingFrame = new ISettingFrame(m_app, this);
    return m_settingFrame;
}

// Board and list are emptied before the pipeline gets the path; clearing afterwards could wipe
// pictures of the new folder.
void MainFrame::loadFolderList(const QString &path)
{
    m_document->documentBoard()->clear();
    m_document->imgList()->clearItem(false);
    m_imageThread->loadFolderList(path);
}

// Only the camera page shown now is changed; the boards of the others keep their setting, and the
// document page ignores the call.
void MainFrame::setGridItemVisable(const bool &visible)
{
    switch (appState().pageToken) {
    case IBaseFrame::SCANNER:
        m_scanner->board->setGridItemVisable(visible);
        break;
    case IBaseFrame::VISUALIZER:
        m_visualizer->board->setGridItemVisable(visible);
        break;
    case IBaseFrame::DOCCAMERA:
        m_doccamera->board->setGridItemVisable(visible);
        break;
    default:
        break;
    }
}

void MainFrame::showEvent(QShowEvent *event)
{
    // Set by hand on each show, before the base class handles the event, so that Qt treats the
    // window as being on the screen.
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

// Virtual, so a subclass can answer with another language. keyPressEvent() asks on each key press
// instead of keeping the answer.
QLocale::Language MainFrame::systemLanguage() const
{
    return QLocale::system().language();
}

// The open camera page is closed before the settings are written, so a setting changed by closing
// still reaches the file.
void MainFrame::closeEvent(QCloseEvent *event)
{
    switch (appState().pageToken) {
    case IBaseFrame::DOCCAMERA:
        m_doccamera->closeDoccamera();
        break;
    case IBaseFrame::VISUALIZER:
        m_visualizer->closeVisualizer();
        break;
    case IBaseFrame::SCANNER:
        m_scanner->closeScanner();
        break;
    default:
        break;
    }
    IConfigureService::instance()->writeConfigure();
    if (ITimeMsgBox::instance()->isVisible())
        ITimeMsgBox::instance()->hide();
    IFFmpegApi::instance()->destoryRecord();
    qCDebug(lcFrame) << "main window closing";
    QWidget::closeEvent(event);
}

// Gives null for an unknown token and for a page that was not built, so callers have to test the
// result.
IBaseFrame *MainFrame::page(int token) const
{
    switch (token) {
    case IBaseFrame::DOCUMENT:
        return m_document;
    case IBaseFrame::SCANNER:
        return m_scanner;
    case IBaseFrame::VISUALIZER:
        return m_visualizer;
    case IBaseFrame::DOCCAMERA:
        return m_doccamera;
    default:
        return nullptr;
    }
}

// The token comes from the caller and need not be the current page. A page that does not exist is
// skipped without a message.
void MainFrame::captureOnPage(int token)
{
    if (token == IBaseFrame::SCANNER && m_scanner)
        m_scanner->doCaptureImage(true);
    else if (token == IBaseFrame::VISUALIZER && m_visualizer)
        m_visualizer->doCaptureImage(true);
    else if (token == IBaseFrame::DOCCAMERA && m_doccamera)
        m_doccamera->doCaptureImage(true);
}

// Without the page or its board the answer is 0, which a caller cannot tell from a board that is
// not turned.
int MainFrame::boardRotation() const
{
    return m_visualizer && m_visualizer->board ? m_visualizer->board->rotateValue() : 0;
}

// The two ids are joined without a separator, pid first: "1234" and "abcd" give "1234abcd".
// Without a small camera the string is empty.
QString MainFrame::smallCameraIds() const
{
    if (!m_visualizer || !m_visualizer->smallCamera)
        return QString();
    return m_visualizer->smallCamera->cameraInfo.pid + m_visualizer->smallCamera->cameraInfo.vid;
}

void MainFrame::switchCamera(const ICameraInfo &info)
{
    if (m_visualizer)
        m_visualizer->switchCamera(info);
}

// The same test by which switchPage() decides whether a batch view has to be set back.
bool MainFrame::documentBatchRunning() const
{
    return m_document && m_document->isBatchFiles();
}

void MainFrame::printView(const QStringList &paths)
{
    if (m_document)
        m_document->doPrintView(paths);
}

void MainFrame::exportPdf(const QStringList &paths)
{
    if (m_document)
        m_document->pdfFrame()->setImages(paths, 0);
}
