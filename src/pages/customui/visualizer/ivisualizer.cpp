// The Visualizer page object: construction and layout, the camera life cycle, the preview
// path, pop-up housekeeping, plug events, reset and close. GUI thread.

#include "customui/visualizer/ivisualizer.h"

#include "app/iappstate.h"
#include "app/iglobals.h"
#include "board/iboard.h"
#include "board/iboardservice.h"
#include "board/iboardstate.h"
#include "board/item/ielementframe.h"
#include "camera/icamera.h"
#include "customui/capturepage.h"
#include "customui/components/icamerasettingframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ipagehost.h"
#include "customui/components/ismallcamera.h"
#include "customui/components/iviewimglist.h"
#include "customui/visualizer/iboardtoolbar.h"
#include "customui/visualizer/icaptureframe.h"
#include "customui/visualizer/ipenframes.h"
#include "customui/visualizer/ipresentationtools.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "kit/iicolorbutton.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcVisualizer, "pallarix.visualizer")

namespace {
// Counts a spin of the camera's close or of stopRecord for its lifetime.
struct BusyScope
{
    // A counter, not a flag, because the scopes nest: deviceDropped() raises it to 1, stopRecord()
    // inside it to 2 and back to 1, and openCamera() stays barred until the outer scope ends. The
    // scope holds a reference, so the counter must outlive it.
    explicit BusyScope(int &depth)
        : depth(depth)
    {
        ++depth;
    }
    ~BusyScope() { --depth; }
    int &depth;
};
} // namespace

IVisualizer::IVisualizer(IBaseFrame::ITOKEN token, IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_token = token;
    m_app = app;
    // The board must exist before CreateUI(), whose layouts place it, and before connectCamera(),
    // which is given it.
    InitBoard();
    CreateUI();
    setBackgroundColor(QColor(28, 26, 28));
    CapturePage::connectCamera(this, board, m_token, m_retry);
    m_camera = new CapturePage::CameraState(this, { 1, 2, 3, 4 });
}

IVisualizer::~IVisualizer()
{
    // Runs in the destructor body while the members and child widgets still exist. The base class
    // deletes the children, imgList among them, only afterwards.
    stopRecord();
    qCDebug(lcVisualizer) << "Document Camera page destroyed";
}

void IVisualizer::InitBoard()
{
    board = IBoard::createPageBoard(ZK_IBOARD_ENUM::SCENE_VISUALIZER, this);
    // The pair -1, -1 matches no button, so no pop-up is exempt and a click on the board closes
    // them.
    connect(board, &IBoard::sgClickOnBoard, this, [this] { hideFrames(-1, -1); });
    if (auto *frame = qobject_cast<ICameraElementFrame *>(board->elementFrame())) {
        frame->showFrame(false);
        connect(frame, &ICameraElementFrame::sgDelete, this, [this] {
            // smallCamera is looked up when the signal arrives, not when it is connected, because
            // it may still be null here.
            if (smallCamera)
                smallCamera->stopMergephoto();
        });
    }
    IConfigureService *config = IConfigureService::instance();
    IBoardState *pen = board->boardState();
    // The pen and eraser start from the saved configuration, so the board draws with the user's
    // last stored values from the first stroke.
    pen->setInkColor(config->pencilColor());
    pen->setInkThickness(config->pencilThickness());
    // application.ini holds a percentage; the board wants an alpha.
    pen->setInkOpacity(IBoardService::opacityFromPercent(config->pencilTransparent()));
    pen->setInkLineStyle(Qt::PenStyle(config->pencilLinestyle()));
    pen->setPointEraserSize(QSizeF(config->eraseSize(), config->eraseSize()));
}

void IVisualizer::CreateUI()
{
    compareWidget = new ICompareWidget(m_app, this);
    boardToolBar = new IBoardToolBar(m_app, this);
    leftBar = new IVisualizerLeftbar(m_app, this);
    imgList = new IViewImglist(m_app, this);
    imgList->expandedItemCount = 6;
    boardToolBar->hide();
    // The order of the two calls matters. boardToolBar was created before leftBar and lies below
    // it, so the first call alone would leave compareWidget between the two bars. The second puts
    // it under both.
    compareWidget->stackUnder(leftBar);
    compareWidget->stackUnder(boardToolBar);
    compareWidget->hide();

    figureFrame = new IFigureFrame(m_app, this);
    colorFrame = new IColorFrame(m_app, this);
    thicknessFrame = new IThicknessFrame(m_app, this);
    transparentFrame = new ITransparentFrame(m_app, this);
    eraseFrame = new IEraseFrame(m_app, this);
    magnifierFrame = new IMagnifierFrame(m_app, this);
    for (QWidget *w :
         std::initializer_list<QWidget *> { figureFrame, colorFrame, thicknessFrame,
                                            transparentFrame, eraseFrame, magnifierFrame })
        w->hide();

    spotlightWidget = new ISpotlightWidget(this);
    readAssistFrame = new IReadAssistFrame(m_app, this);
    selectPreviewWidget = new ISelectPreviewWidget(m_app, this);
    for (QWidget *w : std::initializer_list<QWidget *> { spotlightWidget, readAssistFrame,
                                                         selectPreviewWidget }) {
        // Same two steps as for compareWidget. Each overlay lands directly under boardToolBar, so
        // of the three the last, selectPreviewWidget, ends on top, and both bars stay reachable
        // above them.
        w->stackUnder(leftBar);
        w->stackUnder(boardToolBar);
        w->hide();
    }

    // The layouts fetch the buttons by id, so the buttons are made first.
    createPageButtons();
    createLayouts();

    // The closed() signal comes from the spotlight's own close button. Hiding it through
    // setFrameVisible(false) does not send it, so code that does so must see to the reading aid
    // button itself.
    connect(spotlightWidget, &ISpotlightWidget::closed, this,
            [this] { leftBar->setButtonEnable(IVisualizerLeftbar::ReadingAid, true); });
    connect(this, &IBaseFrame::sgButtonClick, this, &IVisualizer::slButtonClick);
    connect(leftBar, &IBaseFrame::sgButtonClick, this, &IVisualizer::slLeftbarButtonClick);
    connect(boardToolBar, &IBaseFrame::sgButtonClick, this, &IVisualizer::slBoardToolBarClick);
    // Keeps the swatch on tool bar button 8 in the colour picked. The cast gives null for another
    // kind of button, and then nothing is done.
    connect(colorFrame, &IColorFrame::sgColor, this, [this](QColor color) {
        if (auto *swatch = qobject_cast<IIColorButton2 *>(boardToolBar->button(8)))
            swatch->setColor(color);
    });
    connect(imgList, &IViewImglist::sgResultInfo, this, &IVisualizer::slResultInfo);
}

// Builds the page's own buttons from a table. The ids are the ones button() and slButtonClick()
// work with and the layouts use, so renumbering a row means changing those places as well.
void IVisualizer::createPageButtons()
{
    const QString doc = QStringLiteral(":/doccamera/doccamera/");
    const QString vis = QStringLiteral(":/visualizer2/visaulizer2/");
    struct Spec
    {
        int id;
        const char *tooltip;
        QString folder;
        const char *stem;
        const char *third; // pressed image suffix
        QSize size;
        bool checkable;
    };
    const QSize small(scaledPx(50), scaledPx(50));
    const QSize big(scaledPx(80), scaledPx(80));
    // clang-format off
    const Spec specs[] = {
        {0, QT_TR_NOOP("More settings"), doc, "more", "3", small, false},
        {1, QT_TR_NOOP("Take Pictures"), doc, "camera", "3", big, false},
        {2, QT_TR_NOOP("See more features"), doc, "popup", "3", QSize(scaledPx(50), scaledPx(18)), true},
        {3, QT_TR_NOOP("Timelapse"), vis, "timelapse", "3", small, false},
        {4, QT_TR_NOOP("Screen Recording"), doc, "recordvideo", "3", small, false},
        {5, QT_TR_NOOP("Pause"), doc, "pause", "2", small, false},
        {6, QT_TR_NOOP("Resume"), doc, "resume", "2", small, false},
        {7, QT_TR_NOOP("Stop"), doc, "stop", "3", big, false},
    };
    // clang-format on
    for (const Spec &s : specs) {
        // Image names are put together from folder, stem and suffix: row 0 gives more1.svg,
        // more2.svg and more3.svg. Pause and resume have "2" as third suffix, so their pressed
        // image is the same as the second one.
        const QString stem = s.folder + QLatin1String(s.stem);
        IIToolButton *b = CreateButton(s.id, tr(s.tooltip), stem + QStringLiteral("1.svg"),
                                       stem + QStringLiteral("2.svg"),
                                       stem + QLatin1String(s.third) + QStringLiteral(".svg"),
                                       s.size, s.checkable, true, this);
        // Pause, resume and stop start hidden. They share grid cells with the buttons for taking
        // pictures and recording.
        if (s.id >= 5)
            b->hide();
    }
    // Fixed, whatever the configurable take-photo hotkey is.
    button(1)->setShortcut(QKeySequence(QStringLiteral("Space")));
}

// Stacks two layouts in the page's single grid cell: the board with the compare view, and over it
// the spotlight, reading aid, bars and buttons. What lies on top is decided by the widgets'
// stacking order set in CreateUI(), not by the layouts.
void IVisualizer::createLayouts()
{
    auto *left = new QVBoxLayout;
    left->setContentsMargins(scaledPx(11), scaledPx(15), 0, scaledPx(20));
    left->addWidget(button(0));
    left->addStretch();
    left->addWidget(leftBar);
    left->addWidget(boardToolBar);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, scaledPx(15), scaledPx(10), scaledPx(20));
    right->addStretch();
    right->addWidget(imgList);

    auto *capture = new QGridLayout;
    capture->setContentsMargins(0, 0, 0, scaledPx(20));
    // Column 0 keeps the width of button 3 even when that button is hidden, so the middle column
    // does not shift.
    capture->setColumnMinimumWidth(0, button(3)->sizeHint().width());
    capture->addWidget(button(2), 0, 1, Qt::AlignCenter);
    auto *holder = new QWidget(this);
    auto *holderBox = new QHBoxLayout(holder);
    holderBox->setContentsMargins(0, 0, 0, 0);
    holderBox->addWidget(button(3));
    capture->addWidget(holder, 1, 0);
    capture->addWidget(button(1), 1, 1, Qt::AlignCenter);
    // Buttons 1 and 7 share this cell, and 4, 5 and 6 share the next one. At most one button of a
    // cell should be visible, or they are drawn over each other.
    capture->addWidget(button(7), 1, 1, Qt::AlignCenter);
    for (int id : { 4, 5, 6 })
        capture->addWidget(button(id), 1, 2, Qt::AlignCenter);

    auto *view = new QHBoxLayout;
    view->setSpacing(0);
    view->setContentsMargins(1, 0, 1, 1);
    // Equal stretch gives board and compare view half the width each. While compareWidget is
    // hidden it takes no room, and the board has the full width.
    view->addWidget(board, 1);
    view->addWidget(compareWidget, 1);

    auto *overlay = new QGridLayout;
    overlay->setContentsMargins(0, 0, 0, 0);
    // Added without an alignment, so it fills the whole cell, whereas the bars and buttons below
    // keep their own size at an edge.
    overlay->addWidget(spotlightWidget, 0, 0);
    overlay->addWidget(readAssistFrame, 0, 0);
    overlay->addLayout(left, 0, 0, Qt::AlignLeft);
    overlay->addLayout(capture, 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    overlay->addLayout(right, 0, 0, Qt::AlignBottom | Qt::AlignRight);

    auto *page = new QGridLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addLayout(view, 0, 0);
    page->addLayout(overlay, 0, 0);
    adjustSize();
}

// ---- camera life cycle --------------------------------------------------------------------

void IVisualizer::showEvent(QShowEvent *event)
{
    // A page can be shown while another one is current. Only the page whose token is the current
    // one may take the camera, as the ICamera instance is shared.
    if (appState().pageToken == m_token)
        openCamera();
    IBaseFrame::showEvent(event);
}

void IVisualizer::resizeEvent(QResizeEvent *event)
{
    // The overlays are centred again only while visible; the spotlight reads the page size anew in
    // InitData() before its next showing.
    if (readAssistFrame && readAssistFrame->isVisible())
        readAssistFrame->adjustSizex();
    if (spotlightWidget && spotlightWidget->isVisible())
        spotlightWidget->adjustSizex();
    IBaseFrame::resizeEvent(event);
}

void IVisualizer::openCamera()
{
    // Closing the camera can process events, and a show event or a retry could arrive in the
    // middle of it. Opening then would start the camera inside its own close, so the call is
    // dropped.
    if (m_cameraBusy > 0)
        return;
    if (m_camera->retrying() && ICamera::instance()->isRuning()) {
        // The failed camera closes before the retry opens it again.
        BusyScope busy(m_cameraBusy);
        ICamera::instance()->closeCamera();
    }
    switch (CapturePage::openCamera(
        this, board, m_retry, *m_camera,
        [] { return ICamera::instance()->startVisualizer(QSize(1920, 1080)); },
        [this] { openCamera(); })) {
    case CapturePage::OpenResult::Opened:
        qCDebug(lcVisualizer) << "opening the camera";
        break;
    case CapturePage::OpenResult::Missing:
        qCDebug(lcVisualizer) << "no camera for the page";
        break;
    case CapturePage::OpenResult::NotNow:
        break;
    }
}

void IVisualizer::slResult(const IResult &result)
{
    // The camera is shared between pages, so a result that arrives after the user has moved on is
    // ignored.
    if (appState().pageToken != m_token)
        return;
    // Code 0 means the camera runs. Code 2 at 1920x1080 gets a second try at a smaller size. The
    // other results go to m_camera together with m_retry, and code 3 also ends a running picture
    // series.
    switch (result.code) {
    case 0: {
        m_camera->setState(CapturePage::CameraState::Running);
        setCaptureEnable(true);
        // The shared state is filled before the title bar and the settings frame are told to
        // refresh, so that it already describes the new camera.
        appState().camera.resolutions = ICamera::instance()->resolutions();
        appState().camera.parameter = ICamera::instance()->cameraParameter();
        if (mainFrame() && mainFrame()->title())
            mainFrame()->title()->updateResolutions();
        // A camera of type 5 shows the calibration button in place of auto focus, and its focus
        // and exposure are not switched to automatic.
        const bool calibration = appState().camera.type == 5;
        if (!calibration) {
            ICamera::instance()->setFocusAuto();
            ICamera::instance()->setExposureAuto();
        }
        leftBar->button(IVisualizerLeftbar::AutoFocus)->setVisible(!calibration);
        leftBar->button(IVisualizerLeftbar::Calibration)->setVisible(calibration);
        if (cameraSettingFrame) {
            cameraSettingFrame->initParameter();
            cameraSettingFrame->initResolution();
        }
        // Each successful start puts the view tools back to their defaults, because the selection,
        // freeze and edge settings belonged to the former picture.
        ResetBoard();
        // In this mode the page serves to take a picture for someone else, so time-lapse and
        // recording are barred. closeVisualizer() enables them again.
        if (appState().takePhoto.enable) {
            setButtonEnable(2, true);
            setButtonEnable(3, false);
            setButtonEnable(4, false);
        }
        qCDebug(lcVisualizer) << "camera running";
        break;
    }
    case 2:
        // The fallback applies to 1920x1080 alone. If 1600x1200 is refused as well, the size no
        // longer matches and the failure is handled below, so this cannot loop.
        if (appState().camera.resolution.size == QSize(1920, 1080)) {
            qCDebug(lcVisualizer) << "1920x1080 refused: trying 1600x1200";
            ICamera::instance()->startVisualizer(QSize(1600, 1200));
            break;
        }
        m_camera->result(result, m_retry, lcVisualizer(), QStringLiteral("Document Camera"));
        break;
    case 3:
        m_camera->result(result, m_retry, lcVisualizer(), QStringLiteral("Document Camera"));
        // A series of pictures ends with its camera; a screen recording goes on.
        if (imgList->isTimerTakephoto() || imgList->isTimelapse()) {
            // Stopping the series can process events. The raised counter keeps a retry from
            // opening the camera before the stop is through.
            BusyScope busy(m_cameraBusy);
            slButtonClick(true, 7);
        }
        break;
    default:
        m_camera->result(result, m_retry, lcVisualizer(), QStringLiteral("Document Camera"));
        break;
    }
}

void IVisualizer::slPreviewImage(const QImage &frame)
{
    if (appState().pageToken != m_token)
        return;
    // The board gets the cropped frame during a select preview, while the reading aid below is
    // given the whole frame in either case.
    if (selectPreviewWidget && selectPreviewWidget->isVisible())
        board->setVideoImage(selectPreviewWidget->doSelectPreview(frame));
    else
        board->setVideoImage(frame);
    if (readAssistFrame && readAssistFrame->isNeedZoom())
        readAssistFrame->setZoomPicture(frame);
}

IPageHost *IVisualizer::mainFrame() const
{
    // The host registered for the application comes first, then the parent if it is a host. The
    // result can be null, so callers test it.
    if (IPageHost *host = IPageHost::of(m_app))
        return host;
    return qobject_cast<IPageHost *>(parentWidget());
}

void IVisualizer::toast(const QString &text)
{
    CapturePage::toast(text);
}

// ---- pop-ups ------------------------------------------------------------------------------

void IVisualizer::hideFrames(int id, int source)
{
    // Null until CreateUI() has built the pop-ups, while the board is connected to this method
    // earlier.
    if (!colorFrame)
        return;
    // Finds the pop-up that belongs to the button just clicked. For example, id 8 from the tool
    // bar belongs to colorFrame.
    QWidget *exempt = nullptr;
    if (source == FromPage && id == 2)
        exempt = popupBar;
    else if (source == FromLeftbar && id == IVisualizerLeftbar::Magnifier)
        exempt = magnifierFrame;
    else if (source == FromToolBar) {
        switch (id) {
        case 4:
            exempt = figureFrame;
            break;
        case 6:
            exempt = eraseFrame;
            break;
        case 8:
            exempt = colorFrame;
            break;
        case 9:
            exempt = thicknessFrame;
            break;
        case 10:
            exempt = transparentFrame;
            break;
        default:
            break;
        }
    }
    // If the button's own pop-up is open, nothing is closed here, so that the button's handler can
    // still see it open and toggle it. Closing it first would make the handler open it again.
    if (exempt && exempt->isVisible())
        return;
    // Closed by clicking its button, not by hiding it, because button 2 is checkable and its
    // checked state must stay in step with the bar.
    if (popupBar && popupBar->isVisible())
        button(2)->click();
    for (IBaseFrame *f : std::initializer_list<IBaseFrame *> { eraseFrame, colorFrame, figureFrame,
                                                               thicknessFrame, transparentFrame })
        f->setFrameVisible(false);
}

void IVisualizer::hideCaptureFrame()
{
    if (captureFrame && captureFrame->isVisible())
        captureFrame->setFrameVisible(false);
}

void IVisualizer::slCameraSettingsButtonClick(bool, QVariant id)
{
    ICamera *camera = ICamera::instance();
    // Read once before the switch: cases 3 and 4 work out the new flip from the present one.
    const int flip = camera->flipType();
    switch (id.toInt()) {
    case 0:
        board->rotatex(-90);
        break;
    case 1:
        board->rotatex(90);
        break;
    case 2:
        board->resetRotatex();
        break;
    case 3: {
        // Swaps 1 with 3 and 2 with 4, so a second click restores the first state. Values outside
        // 1 to 4 are passed on unchanged.
        static const int map[] = { 0, 3, 4, 1, 2 };
        camera->flip(FlipType(flip >= 1 && flip <= 4 ? map[flip] : flip));
        break;
    }
    case 4: {
        // Swaps 1 with 2 and 3 with 4. The two maps combine in either order: from 1, case 3 gives
        // 3 and case 4 then gives 4, and the other way round 1 goes to 2 and then to 4.
        static const int map[] = { 0, 2, 1, 4, 3 };
        camera->flip(FlipType(flip >= 1 && flip <= 4 ? map[flip] : flip));
        break;
    }
    case 5:
        camera->flip(FlipType(1));
        break;
    case 6:
        board->scalex(1.1, true);
        break;
    case 7:
        board->scalex(0.9, true);
        break;
    case 8:
        board->resetScalex();
        break;
    default:
        break;
    }
}

void IVisualizer::ResetBoard()
{
    // Without a visible title bar the whole reset is skipped, including the resolution given to
    // the board.
    if (!mainFrame() || !mainFrame()->title() || !mainFrame()->title()->isVisible())
        return;
    boardToolBar->hide();
    leftBar->show();
    // A click rather than a direct call, so the button's checked state and the board's tool change
    // along the usual path.
    if (IIToolButton *move = boardToolBar->button(1))
        move->click();
    IBoardService::instance()->clearCurrentSlidePathItems();
    board->setCameraResolution(QSizeF(appState().camera.resolution.size));
    if (popupBar)
        popupBar->setCaptureMode(IVisualizerPopupbar::Default);
    if (smallCamera && smallCamera->isActive())
        smallCamera->stopSmallCamera();
    // Hiding a tool does not release its button on the left bar, so each block below does both.
    // Otherwise the button would stay pressed for a tool that is gone.
    if (readAssistFrame->isVisible()) {
        readAssistFrame->setFrameVisible(false);
        leftBar->setButtonChecked(IVisualizerLeftbar::ReadingAid, false);
        // The open reading aid had disabled the spotlight.
        leftBar->setButtonEnable(IVisualizerLeftbar::Spotlight, true);
    }
    if (selectPreviewWidget->isVisible()) {
        selectPreviewWidget->setFrameVisible(false);
        leftBar->setButtonChecked(IVisualizerLeftbar::SelectPreview, false);
    }
    if (spotlightWidget->isVisible())
        spotlightWidget->setFrameVisible(false);
    if (magnifierFrame->isVisible())
        magnifierFrame->setFrameVisible(false);
    if (compareWidget->isVisible()) {
        compareWidget->setFrameVisible(false);
        leftBar->setButtonChecked(IVisualizerLeftbar::Comparison, false);
    }
    // Freeze is a state of the camera, not of a widget. The preview flag is turned on again
    // together with the button, or the new picture would stand still.
    if (leftBar->isChecked(IVisualizerLeftbar::Freeze)) {
        ICamera::instance()->setPreviewFlag(true);
        leftBar->setButtonChecked(IVisualizerLeftbar::Freeze, false);
    }
    if (leftBar->isChecked(IVisualizerLeftbar::AutoEdging)) {
        ICamera::instance()->setAutoEdgeFlag(false, false);
        leftBar->setButtonChecked(IVisualizerLeftbar::AutoEdging, false);
    }
    // Done last, so that whatever the tools had disabled among these buttons ends up enabled.
    for (int id : { 5, 6, 7, 8 })
        leftBar->setButtonEnable(id, true);
}

// ---- plug events and camera switching ------------------------------------------------------

void IVisualizer::deviceDropped(const bool &plugged, const QString &deviceId)
{
    qCDebug(lcVisualizer) << "IVisualizer::deviceDropped" << plugged << deviceId;
    if (plugged) {
        if (cameraSettingFrame && cameraSettingFrame->isVisible())
            cameraSettingFrame->initCamera();
        return;
    }
    // The small camera is a separate device and is checked first. Device ids are compared without
    // regard to case.
    if (smallCamera && smallCamera->isActive()
        && smallCamera->cameraInfo.deviceId.compare(deviceId, Qt::CaseInsensitive) == 0)
        smallCamera->stopSmallCamera();
    // Another camera than the page's own was removed: the open settings frame refreshes its camera
    // list and the page's picture goes on.
    if (deviceId.compare(appState().camera.deviceId, Qt::CaseInsensitive) != 0) {
        if (cameraSettingFrame && cameraSettingFrame->isVisible())
            cameraSettingFrame->initCamera();
        return;
    }
    // A second removal while the first one still closes: that close covers it.
    if (m_cameraBusy > 0)
        return;
    {
        // The inner block matters: the counter has to be back down before openCamera() below,
        // which would otherwise return at once.
        BusyScope busy(m_cameraBusy);
        if (cameraSettingFrame && cameraSettingFrame->isVisible())
            cameraSettingFrame->setFrameVisible(false);
        if (smallCamera && smallCamera->isActive())
            smallCamera->stopSmallCamera();
        // The partial-capture frame blocks the window; with the page disabled it could not be
        // closed any more.
        hideCaptureFrame();
        CapturePage::acceptDialogs(this);
        // The recording ends while its camera is still open, and the camera is closed after that.
        stopRecord();
        ICamera::instance()->closeCamera();
    }
    // Tries again straight away. With no camera left, the attempt ends in the Missing case.
    openCamera();
}

void IVisualizer::switchCamera(ICameraInfo info)
{
    hideFrames(-1, -1);
    QWidget *window = parentWidget();
    // The close can process events, so the window is disabled to keep clicks from reaching the
    // page halfway through the switch.
    if (window)
        window->setEnabled(false);
    {
        BusyScope busy(m_cameraBusy);
        ICamera::instance()->closeCamera();
    }
    // The caller's info is a copy. Its size is replaced by the current one, so the new camera
    // starts at the resolution in use.
    info.resolution.size = appState().camera.resolution.size;
    ICamera::instance()->startVisualizer(info);
    if (window)
        window->setEnabled(true);
}

void IVisualizer::stopRecord()
{
    // Returns when no timer series, recording or time-lapse is running, so it can be called
    // without checking first, as the destructor does.
    if (!imgList
        || !(imgList->isTimerTakephoto() || imgList->isVideoRecod() || imgList->isTimelapse()))
        return;
    BusyScope busy(m_cameraBusy);
    // Takes the path of the Stop button, id 7, so a stop from here does the same as one by the
    // user. The events are then processed before the caller goes on to close the camera.
    slButtonClick(true, 7);
    CapturePage::spinEvents();
}

// ---- leaving the page ---------------------------------------------------------------------

void IVisualizer::closeVisualizer()
{
    hideFrames(-1, -1);
    if (magnifierFrame && magnifierFrame->isVisible())
        magnifierFrame->setFrameVisible(false);
    hideCaptureFrame();
    IPageHost *window = mainFrame();
    // Without a host the method ends here: the pop-ups are closed, but camera, retry and picture
    // list are left untouched.
    if (!window)
        return;
    // The retry is stopped before the camera closes. A pending one could otherwise open the camera
    // again for a page that is being left.
    m_retry.stop();
    m_camera->setState(CapturePage::CameraState::Closed);
    // The list is handed over before imgList->stop() further down.
    CapturePage::handOver(imgList, window);
    {
        BusyScope busy(m_cameraBusy);
        ICamera::instance()->closeCamera();
    }
    if (smallCamera && smallCamera->isActive())
        smallCamera->stopSmallCamera();
    imgList->stop();
    // Undoes what slResult() disabled for this mode, so the page opens with all its capture
    // buttons the next time.
    if (appState().takePhoto.enable) {
        appState().takePhoto.enable = false;
        for (int id : { 2, 3, 4 })
            setButtonEnable(id, true);
    }
}
