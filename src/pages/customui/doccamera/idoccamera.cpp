/*
 * Runs the document camera page: it builds the board with the controls laid over it, opens and
 * closes the camera, and turns button clicks into board, camera and capture actions. Showing the
 * page leads to openCamera, and a result with code 0 then enables the capture buttons and clicks
 * the current mode button, which sets up the left bar and the board. The page's own buttons meet
 * in slButtonClick and the left bar's in slLeftbarButtonClick. Camera results and preview pictures
 * are dropped unless appState().pageToken is this page's token. A running series or recording is
 * stopped before the camera is closed for a lost device.
 */
#include "customui/doccamera/idoccamera.h"

#include "app/iappstate.h"
#include "app/iglobals.h"
#include "board/iboard.h"
#include "camera/icamera.h"
#include "customui/capturepage.h"
#include "customui/components/icamerasettingframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ipagehost.h"
#include "customui/components/iviewimglist.h"
#include "customui/doccamera/idoccameraleftbar.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDoccamera, "pallarix.doccamera")

namespace {

QString icon(const QString &name)
{
    return QStringLiteral(":/doccamera/doccamera/") + name;
}

} // namespace

IDoccamera::IDoccamera(IBaseFrame::ITOKEN token, IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_token = token;
    m_app = app;
    // The board must exist before CreateUI, which puts it into the page layout and sets the layout
    // of the controls on it.
    InitBorad();
    CreateUI();
    setBackgroundColor(QColor(28, 26, 28));

    CapturePage::connectCamera(this, board, m_token, m_retry);
    // Made last because it takes the capture buttons that CreateUI creates. Until then m_camera is
    // null, which setButtonEnable allows for.
    m_camera = new CapturePage::CameraState(this, seriesButtons().capture);
}

IDoccamera::~IDoccamera()
{
    // Done here, while the strip and the buttons still exist: as child objects they are deleted
    // only after this body has run.
    stopRecord();
    qCDebug(lcDoccamera) << "Camera Scanner page destroyed";
}

void IDoccamera::InitBorad()
{
    board = IBoard::createPageBoard(ZK_IBOARD_ENUM::SCENE_DOCCAMERA, this);
    connect(board, &IBoard::sgClickOnBoard, this, [this] { hideFrames(-1); });
}

void IDoccamera::CreateUI()
{
    const double s = IGSQUARERATE;
    // The checked look depends on the language: Chinese has its own third icon, dark text on
    // yellow and a width of 120, while the others reuse the second icon with white text on red at
    // a width of 140.
    const bool chinese = appSettings().langId == QLatin1String("2052");

    struct ModeButton
    {
        int id;
        QString text;
        QString name;
    };
    const ModeButton modes[] = { { 1, tr("Document"), QStringLiteral("doc") },
                                 { 2, tr("Certificate"), QStringLiteral("idcard") } };
    for (const ModeButton &m : modes) {
        IIToolButton *b = CreateButton(m.id, m.text, icon(m.name + "1.svg"), icon(m.name + "2.svg"),
                                       icon(m.name + (chinese ? "3.svg" : "2.svg")),
                                       QSize(chinese ? 120 : 140, 38), true,
                                       Qt::ToolButtonTextBesideIcon, 10, 16, this);
        if (auto *t = qobject_cast<ITextIconButton *>(b)) {
            t->setNormalColor(QColor(204, 204, 204));
            t->setHoverColor(Qt::white);
            t->setCheckedColor(chinese ? QColor(0x33, 0x33, 0x33) : QColor(Qt::white));
            t->setBGNormalColor(QColor(44, 48, 61));
            t->setBGHoverColor(QColor(48, 52, 65));
            t->setBGCheckedColor(chinese ? QColor(246, 170, 0) : QColor(255, 52, 56));
        }
        modeGroup.addButton(b, m.id);
    }
    modeGroup.setExclusive(true);
    // Only marks the button, since setChecked() emits no clicked signal. The mode takes effect
    // when slResult clicks the button of captureMode once the camera runs.
    button(1)->setChecked(true);

    struct ImageButton
    {
        int id;
        QString tip;
        QString normal, hover, pressed;
        int side;
        bool checkable;
    };
    const ImageButton images[] = {
        { 4, tr("Take Pictures"), "camera1.svg", "camera2.svg", "camera3.svg", 80, false },
        { 5, tr("See more features"), "popup1.svg", "popup2.svg", "popup3.svg", 0, true },
        { 6, tr("Continuous shooting"), "continuouscamera1.svg", "continuouscamera2.svg",
          "continuouscamera3.svg", 50, false },
        { 7, tr("Screen Recording"), "recordvideo1.svg", "recordvideo2.svg", "recordvideo3.svg", 50,
          false },
        { 8, tr("Pause"), "pause1.svg", "pause2.svg", "pause2.svg", 50, false },
        { 9, tr("Resume"), "resume1.svg", "resume2.svg", "resume2.svg", 50, false },
        { 10, tr("Stop"), "stop1.svg", "stop2.svg", "stop3.svg", 80, false },
    };
    for (const ImageButton &i : images) {
        // A side of 0 stands for the flat pop-up button of 50 by 18; the others are square, such
        // as 80 by 80 for Take Pictures.
        const QSize size = i.side ? QSize(i.side, i.side) : QSize(50, 18);
        CreateButton(i.id, i.tip, icon(i.normal), icon(i.hover), icon(i.pressed), size, i.checkable,
                     true, this);
    }
    button(4)->setShortcut(QKeySequence(QStringLiteral("Space")));
    // Pause, Resume and Stop belong to a running series or recording, so they start hidden.
    for (int id : { 8, 9, 10 })
        button(id)->setVisible(false);

    leftbar = new IDoccameraLeftbar(m_app, this);
    viewImglist = new IViewImglist(m_app, this);
    cameraSettingFrame = new ICameraSettingFrame(m_app, IBaseFrame::DOCCAMERA, this);
    cameraSettingFrame->hide();

    auto *pageLayout = new QHBoxLayout(this);
    pageLayout->setContentsMargins(1, 0, 1, 1);
    pageLayout->addWidget(board);

    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, int(70 * s), 0);
    left->addStretch();
    left->addWidget(leftbar);

    auto *sixHolder = new QWidget(this);
    auto *sixLayout = new QHBoxLayout(sixHolder);
    sixLayout->setContentsMargins(0, 0, 0, 0);
    sixLayout->addWidget(button(6));
    auto *controls = new QGridLayout;
    controls->addWidget(button(5), 0, 1, Qt::AlignCenter);
    controls->addWidget(sixHolder, 1, 0, Qt::AlignCenter);
    // Holds the column open when Certificate mode hides the continuous button, so that Take
    // Pictures does not shift sideways.
    controls->setColumnMinimumWidth(0, button(6)->width());
    controls->addWidget(button(4), 1, 1, Qt::AlignCenter);
    // Stop shares the cell of Take Pictures, and Screen Recording, Pause and Resume share the next
    // one. The buttons of a cell cover each other unless all but one are hidden.
    controls->addWidget(button(10), 1, 1, Qt::AlignCenter);
    for (int id : { 7, 8, 9 })
        controls->addWidget(button(id), 1, 2, Qt::AlignCenter);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addLayout(controls);

    auto *right = new QVBoxLayout;
    right->addWidget(button(1));
    right->addWidget(button(2));
    right->addStretch();
    right->addWidget(viewImglist);

    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(int(10 * s), int(10 * s), int(10 * s), int(20 * s));
    columns->addLayout(left);
    columns->addStretch();
    columns->addLayout(middle);
    columns->addStretch();
    columns->addLayout(right);
    // The layout belongs to the board, not to the page, so the controls lie over the live picture
    // instead of beside it.
    auto *over = new QGridLayout(board);
    over->setContentsMargins(0, int(5 * s), 0, 0);
    over->addLayout(columns, 0, 0);

    connect(this, &IBaseFrame::sgButtonClick, this, &IDoccamera::slButtonClick);
    connect(leftbar, &IBaseFrame::sgButtonClick, this, &IDoccamera::slLeftbarButtonClick);
    connect(viewImglist, &IViewImglist::sgResultInfo, this, &IDoccamera::slResultInfo);
}

void IDoccamera::showEvent(QShowEvent *event)
{
    // A show event can reach the page while another one holds the token; the camera is then left
    // alone.
    if (appState().pageToken == m_token)
        openCamera();
    IBaseFrame::showEvent(event);
}

void IDoccamera::toast(const QString &text) const
{
    CapturePage::toast(text, hintArea());
}

// The text's corner goes from board to global to window coordinates. With the board at (100, 50)
// in the window and the text at (20, 10), sized 300 by 40, the result starts at (120, 60) and
// keeps that size.
QRect IDoccamera::hintArea() const
{
    const QWidget *window = ITimeMsgBox::instance()->parentWidget();
    const QRect text = board->overlayTextRect();
    if (!window || text.isEmpty())
        return QRect();
    return QRect(window->mapFromGlobal(board->mapToGlobal(text.topLeft())), text.size());
}

// Null without a page host, so callers must test the result as captureWith does.
IImageTansformThread *IDoccamera::pipeline() const
{
    return IPageHost::of(m_app) ? IPageHost::of(m_app)->imageThread() : nullptr;
}

// Hands CapturePage two callbacks: one closes the pop-up and the board's frame before starting the
// camera, the other calls this method again for a retry. Besides showEvent, deviceDropped calls it
// to look for a camera after the current one is gone.
void IDoccamera::openCamera()
{
    qCDebug(lcDoccamera) << "IDoccamera::openCamera";
    const auto opened = CapturePage::openCamera(
        this, board, m_retry, *m_camera,
        [this] {
            hideFrames(-1);
            return ICamera::instance()->startDoccamera(QSize(0, 0));
        },
        [this] { openCamera(); });
    if (opened == CapturePage::OpenResult::Opened)
        qCDebug(lcDoccamera) << "opening the camera";
}

// Code 0 means that the camera runs. The other codes go to m_camera together with the retry timer,
// and code 3 also ends a timed series.
void IDoccamera::slResult(const IResult &result)
{
    if (appState().pageToken != m_token)
        return;
    switch (result.code) {
    case 0: {
        m_camera->setState(CapturePage::CameraState::Running);
        setCaptureButtonsEnabled(true);
        // The camera's values are stored before the mode button is clicked and the title is
        // updated, so both find those of the camera just opened.
        appState().camera.resolutions = ICamera::instance()->resolutions();
        appState().camera.parameter = ICamera::instance()->cameraParameter();
        // Re-applies the capture mode to the left bar, the pop-up and the board.
        button(captureMode)->click();
        if (IEditTitle *title = editTitle())
            title->updateResolutions();
        board->setCameraResolution(QSizeF(appState().camera.resolution.size));
        const bool calibration = appState().camera.type == 5;
        // Left bar buttons 8 (auto focus) and 9 (auto exposure) replace each other: camera type 5
        // gets 9, the other types get 8.
        leftbar->button(8)->setVisible(!calibration);
        leftbar->button(9)->setVisible(calibration);
        // Must follow setCaptureButtonsEnabled(true) above, which would otherwise enable these two
        // buttons again.
        if (appState().takePhoto.enable) {
            setButtonEnable(RecordButton, false);
            setButtonEnable(ContinuousButton, false);
        }
        qCDebug(lcDoccamera) << "camera running";
        break;
    }
    default:
        m_camera->result(result, m_retry, lcDoccamera(), QStringLiteral("Camera Scanner"));
        // A series of pictures ends with its camera; a screen recording goes on.
        if (result.code == 3 && viewImglist->isTimerTakephoto()) {
            clickStop();
            CapturePage::spinEvents();
        }
        break;
    }
}

void IDoccamera::slPreviewImage(const QImage &image)
{
    // Camera signals are queued, so a picture may still arrive after the user has moved to another
    // page.
    if (appState().pageToken == m_token)
        board->setVideoImage(image);
}

// Besides real clicks, the page calls this itself with the Stop id, so that each way of ending a
// series takes the same path.
void IDoccamera::slButtonClick(bool checked, QVariant id)
{
    const int n = id.toInt();
    // Passing the id on spares the pop-up when its own button 5 was clicked; closing it here would
    // undo that click.
    hideFrames(n);
    switch (n) {
    case 1:
        // While a recording runs, the pop-up and continuous buttons keep their current visibility,
        // so a change of mode does not bring them back.
        if (!viewImglist->isVideoRecod()) {
            button(5)->setVisible(true);
            button(6)->setVisible(true);
        }
        leftbar->switchMode(modeGroup.checkedId());
        board->setDoccameraMode(1);
        captureMode = 1;
        break;
    case 2:
        if (!viewImglist->isVideoRecod())
            button(5)->setVisible(true);
        button(6)->setVisible(false);
        leftbar->switchMode(modeGroup.checkedId());
        board->setDoccameraMode(4);
        // Entering the mode starts at the first side. This also happens when the camera is
        // reopened, because slResult clicks the button of the current mode.
        certificateStep = 0;
        board->setCertificateType(0);
        captureMode = 2;
        break;
    case 4:
        doCaptureImage(false);
        break;
    case 5:
        // Made at the first use. Until then popupbar is null, and captureWith keeps the defaults
        // of DoccameraData for the pop-up's options.
        if (!popupbar) {
            popupbar = new IDoccameraPopupbar(m_app, this);
            popupbar->hide();
            connect(popupbar, &IBaseFrame::sgButtonClick, this, &IDoccamera::slPopupbarButtonClick);
        }
        popupbar->setFrameVisible(checked, modeGroup.checkedId());
        break;
    case 6:
        startContinuous();
        break;
    case 7:
        startRecording();
        break;
    case 8:
    case 9:
        CapturePage::pauseSeries(this, seriesButtons(), viewImglist, n == 8);
        break;
    case 10:
        stopTimedMode();
        break;
    default:
        break;
    }
}

// The pop-up is closed by clicking its button, so that the button's checked state and the pop-up
// change together. That click comes back here through slButtonClick with id 5, which skips this
// branch and ends the recursion.
void IDoccamera::hideFrames(int id)
{
    if (id != 5 && popupbar && popupbar->isVisible())
        button(5)->click();
    board->hideFrame();
}

void IDoccamera::ResetBoard()
{
    qCDebug(lcDoccamera) << "IDoccamera::ResetBoard";
    board->setDoccameraArea(QRect());
}

void IDoccamera::closeDoccamera()
{
    qCDebug(lcDoccamera) << "IDoccamera::closeDoccamera";
    if (!IPageHost::of(m_app))
        return;
    // Stopped first, so that a pending retry cannot open the camera again after the page has
    // closed it.
    m_retry.stop();
    m_camera->setState(CapturePage::CameraState::Closed);
    // The next successful opening clicks the button of this mode, so the page comes back in
    // Document mode.
    captureMode = 1;
    hideFrames(-1);
    CapturePage::handOver(viewImglist, IPageHost::of(m_app));
    ICamera::instance()->closeCamera();
    viewImglist->stop();
    if (appState().takePhoto.enable) {
        appState().takePhoto = TakePhotoData();
        setButtonEnable(7, true);
        setButtonEnable(6, true);
    }
}

// Only the loss of the device in use matters. Ids are compared without regard to case, so
// "1a2b:3c4d" matches "1A2B:3C4D"; a device plugged in is ignored here.
void IDoccamera::deviceDropped(const bool &connected, const QString &deviceId)
{
    qCDebug(lcDoccamera) << "IDoccamera::deviceDropped" << connected << deviceId;
    if (connected || deviceId.compare(appState().camera.deviceId, Qt::CaseInsensitive) != 0)
        return;
    // The order counts: open dialogs are accepted, then the series or recording is stopped, then
    // the camera is closed. openCamera comes last and looks for another one.
    CapturePage::acceptDialogs(this);
    stopRecord();
    ICamera::instance()->closeCamera();
    openCamera();
}

// Disabling always goes through, but enabling only takes effect if the camera state allows this
// id. A call with true can therefore leave the button disabled.
void IDoccamera::setButtonEnable(QVariant id, bool enable)
{
    IBaseFrame::setButtonEnable(id, enable && (!m_camera || m_camera->allows(id)));
}

// Does nothing unless a timed series or a recording runs. viewImglist is tested because it is null
// until CreateUI has made it.
void IDoccamera::stopRecord()
{
    if (!viewImglist || !(viewImglist->isTimerTakephoto() || viewImglist->isVideoRecod()))
        return;
    clickStop();
    CapturePage::spinEvents();
}

// Buttons 1 and 2 share board mode 1 and differ only in the automatic edge flag; button 3 clears
// the flag and uses board mode 2. Each of the three sets both values, so nothing is left over from
// the previous choice.
void IDoccamera::slLeftbarButtonClick(bool checked, QVariant id)
{
    Q_UNUSED(checked);
    hideFrames(-1);
    ICamera *camera = ICamera::instance();
    switch (id.toInt()) {
    case 1:
        camera->setAutoEdgeFlag(false, false);
        board->setDoccameraMode(1);
        break;
    case 2:
        camera->setAutoEdgeFlag(true, false);
        board->setDoccameraMode(1);
        break;
    case 3:
        camera->setAutoEdgeFlag(false, false);
        board->setDoccameraMode(2);
        break;
    case 4:
        // Clockwise: the saved pictures turn with the preview.
        board->rotateVideo(90);
        break;
    case 5:
        board->scalex(1.1, true);
        break;
    case 6:
        board->scalex(0.9, true);
        break;
    case 7:
        board->resetTransformx();
        break;
    case 8:
        cameraSettingFrame->setAutoFocus(true);
        break;
    case 9:
        camera->setExposureAuto();
        break;
    case 10:
        recogniseText();
        break;
    default:
        break;
    }
}

void IDoccamera::slPopupbarButtonClick(bool checked, QVariant id)
{
    // The choices are read when a picture is taken.
    Q_UNUSED(checked);
    Q_UNUSED(id);
}
