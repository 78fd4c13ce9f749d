/*
 * Runs a second camera beside the main one and either shows its frames in a draggable child window
 * or hands them to the board. startSmallCamera picks a camera and openCamera gives it a capture
 * thread, whose frames reach slPreviewImage; the checked state of the merge button decides there
 * whether a frame goes to the label or to the board. m_thread holds the current capture thread,
 * and closeCamera has to run before another openCamera. closeCamera spins a nested event loop, so
 * other slots of this object can run in the middle of it.
 */
#include "customui/components/ismallcamera.h"

#include "app/iappstate.h"
#include "app/ilogcategories.h"
#include "board/iboard.h"
#include "camera/avfoundation/imacsmallcamerathread.h"
#include "camera/icamera.h"
#include "kit/iglobals_ui.h"
#include "kit/itexticonbutton.h"

#include <QComboBox>
#include <QDebug>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Sizes come in design pixels and are multiplied by IGSQUARERATE here. The list is a separate
// QListView with a style sheet of its own, so the item height is set on the view as well as on the
// box.
QComboBox *darkComboBox(const QStringList &items, const QFont &font, int height, int itemHeight,
                        QWidget *parent)
{
    const double s = IGSQUARERATE;
    auto *box = new QComboBox(parent);
    box->addItems(items);
    auto *view = new QListView(box);
    view->setFont(font);
    view->setStyleSheet(QStringLiteral("QListView::item {   border: none;   color: white;   "
                                       "background: rgb(50,50,50);   height: %1px;   outline: 0px;}"
                                       "QListView::item:hover {   background: rgba(0,0,0,100);}")
                            .arg(itemHeight * s));
    box->setView(view);
    box->setFont(font);
    // An arg() call fills the lowest-numbered marker left, so the nine calls must stay in the
    // order %1 to %9. With a rate of 2, a height of 25 becomes 50px at %4.
    box->setStyleSheet(
        QStringLiteral(
            "QComboBox {   color: white;   background: rgb(50,50,50);   border: %1px solid gray;"
            "   border-radius: %2px;   padding: %1px %3px %1px %3px;   height: %4px;} "
            "QComboBox QAbstractItemView::item {   border: none;   height: %5px;} "
            "QComboBox::drop-down {   subcontrol-origin: padding;   subcontrol-position: top right;"
            "   width: %6px;   background: rgb(75,79,82);   border-top-right-radius: %2px;"
            "   border-bottom-right-radius: %2px;} "
            "QComboBox::down-arrow {   width: %7px;   height: %7px;   image: "
            "url(:/utils/utils/drop1.svg);} "
            "QScrollBar:vertical {   border: none;   background: transparent;   width: %8px;} "
            "QScrollBar::handle:vertical {   background: rgba(0,0,0,50%);   border-radius: %9px;"
            "   min-height: 20px;} "
            "QScrollBar::handle:vertical:hover {   background: rgba(0,0,0,80%);} "
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {   height: 0px;} "
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {   background: "
            "transparent;}")
            .arg(s)
            .arg(3 * s)
            .arg(2 * s)
            .arg(height * s)
            .arg(itemHeight * s)
            .arg(30 * s)
            .arg(20 * s)
            .arg(8 * s)
            .arg(4 * s));
    return box;
}

// Key of a camera model, not of a unit: two cameras of one model give the same string.
QString idsOf(const ICameraInfo &camera)
{
    return camera.pid + camera.vid;
}

} // namespace

ISmallCamera::ISmallCamera(IKitApplication *app, IBoard *board, QWidget *parent)
    : IBaseFrame(parent)
    , m_board(board)
{
    m_app = app;
    setFixedSize(scaledPx(280), scaledPx(210));
    m_picture = new QLabel(this);
    m_picture->setScaledContents(true);
    IIToolButton *merge = CreateButton(
        MergePhotos, tr("Merge photos"), QStringLiteral(":/doccamera/doccamera/checkbox1.svg"),
        QStringLiteral(":/doccamera/doccamera/checkbox2.svg"),
        QStringLiteral(":/doccamera/doccamera/checkbox3.svg"), QSize(1, 24), true,
        Qt::ToolButtonTextBesideIcon, 8, 16, this);
    if (auto *textIcon = qobject_cast<ITextIconButton *>(merge)) {
        textIcon->setNormalColor(QColor(0xdd, 0xdd, 0xdd));
        textIcon->setHoverColor(Qt::white);
        textIcon->setCheckedColor(Qt::white);
    }
    // A dark backing keeps the label legible over any picture.
    const int pad = scaledPx(8);
    merge->setObjectName(QStringLiteral("mergePhotos"));
    merge->setStyleSheet(
        QStringLiteral("QToolButton {   border: none;} #mergePhotos {"
                       "   background-color: rgba(0,0,0,160);   border-radius: %1px;}")
            .arg(merge->height() / 2));
    if (merge->layout())
        merge->layout()->setContentsMargins(pad, 0, pad, 0);
    // Wider by the two side margins just set, so the label keeps the room it had.
    merge->setFixedWidth(merge->width() + 2 * pad);
    IIToolButton *change = CreateButton2(
        SwitchCamera, tr("Switch camera"), QStringLiteral(":/doccamera/doccamera/switchcamera.svg"),
        QSize(30, 30), Qt::ToolButtonIconOnly, QColor(0x33, 0x33, 0x33), this);
    IIToolButton *close
        = CreateButton2(CloseWindow, tr("Close"), QStringLiteral(":/doccamera/doccamera/close.svg"),
                        QSize(30, 30), Qt::ToolButtonIconOnly, QColor(0x33, 0x33, 0x33), this);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(scaledPx(10), scaledPx(10), scaledPx(10), 0);
    buttons->addWidget(merge, 0, Qt::AlignTop);
    buttons->addStretch();
    buttons->addWidget(change, 0, Qt::AlignTop);
    buttons->addWidget(close, 0, Qt::AlignTop);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Picture and button row share cell (0, 0), so the buttons lie over the picture instead of
    // taking height from it.
    grid->addWidget(m_picture, 0, 0);
    grid->addLayout(buttons, 0, 0, Qt::AlignTop);

    const QFont font = uiFont(8, QFont::Normal);
    m_combo = darkComboBox({ QStringLiteral("Temp") }, font, 25, 25, this);
    m_combo->setFixedSize(scaledPx(160), scaledPx(28));
    m_combo->move(width() - m_combo->width(), scaledPx(40));
    m_combo->hide();
    // The placeholder entry is already in: adding it moved the index from -1 to 0, and with
    // m_comboActive starting as true a connection made before that would have run
    // changeCameraIndex during construction.
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ISmallCamera::changeCameraIndex);
    connect(merge, &QToolButton::clicked, this, &ISmallCamera::slMergeClicked);
    connect(change, &QToolButton::clicked, this, &ISmallCamera::slSwitchCamera);
    connect(close, &QToolButton::clicked, this, &ISmallCamera::slClose);
    hide();
}

// Closes the thread directly, not through ISmallCamera::closeCamera, whose event loop would
// deliver events to a half-destroyed window.
ISmallCamera::~ISmallCamera()
{
    if (m_thread) {
        m_thread->closeCamera();
        delete m_thread;
    }
}

QList<ICameraInfo> ISmallCamera::secondaryCameras()
{
    // Device ids are "pid:vid" on Linux, so ids and pid + vid agree: the camera layer's ids
    // read from sysfs decide what counts as the main camera.
    QList<ICameraInfo> cameras;
    const QString main = idsOf(appState().camera);
    for (const ICameraInfo &camera : ICamera::instance()->validCameras(true)) {
        if (idsOf(camera) != main)
            cameras << camera;
    }
    return cameras;
}

bool ISmallCamera::startSmallCamera()
{
    if (isVisible()) {
        closeCamera();
        m_combo->hide();
        hide();
        return true;
    }
    // Two units of one model pass this count yet leave secondaryCameras empty, hence the second
    // check below.
    if (ICamera::instance()->validCameras(true).size() < 2)
        return false;
    const QList<ICameraInfo> cameras = secondaryCameras();
    if (cameras.isEmpty())
        return false;
    openCamera(cameras.first());
    move(scaledPx(90), scaledPx(25));
    show();
    const QSignalBlocker blocker(button(MergePhotos));
    button(MergePhotos)->setChecked(false);
    return true;
}

// Doesn't look at visibility, so it also ends a merge, during which the window is hidden. The
// combo box is hidden separately because a child left shown would reappear with the window.
void ISmallCamera::stopSmallCamera()
{
    closeCamera();
    m_combo->hide();
    hide();
}

// Overwrites m_thread, so closeCamera must have run before, as in changeCameraIndex. The thread
// object gets no parent; closeCamera or the destructor deletes it.
void ISmallCamera::openCamera(ICameraInfo info)
{
    cameraInfo = info;
    m_thread = new IMacSmallCameraThread(nullptr);
    connect(m_thread, &IMacSmallCameraThread::sgResult, this, &ISmallCamera::slResult);
    connect(m_thread, &IMacSmallCameraThread::sgPreviewImage, this, &ISmallCamera::slPreviewImage);
    qCDebug(lcFrame) << "small camera: " << info.name << info.deviceId;
    m_thread->openCamera(QVariant(info.deviceId));
}

void ISmallCamera::closeCamera()
{
    if (!m_thread)
        return;
    // Taken first: a second close from the events let through below finds nothing to do.
    IMacSmallCameraThread *thread = m_thread;
    m_thread = nullptr;
    {
        // Unchecked before the event loop below runs: a frame still queued then lands in the label
        // and can't put a picture back on the board.
        const QSignalBlocker blocker(button(MergePhotos));
        button(MergePhotos)->setChecked(false);
    }
    if (m_board)
        m_board->setSmallCamera(false, QImage());
    thread->setPreviewFlag(false);
    // Leaves 200 ms between dropping the preview flag and closing the thread, with events still
    // handled. This window may itself be destroyed in that time, so self guards the member access
    // after the loop, while the thread lives on in the local pointer.
    QPointer<ISmallCamera> self(this);
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    thread->closeCamera();
    delete thread;
    if (self)
        cameraInfo = ICameraInfo();
}

void ISmallCamera::stopMergephoto()
{
    // setChecked doesn't emit clicked, so the slot is called by hand to show the window again and
    // clear the board.
    button(MergePhotos)->setChecked(false);
    slMergeClicked(false);
}

bool ISmallCamera::isMergephoto()
{
    return button(MergePhotos)->isChecked();
}

// Merging hides the window while capture goes on, so visibility alone would miss that state.
bool ISmallCamera::isActive()
{
    return isVisible() || isMergephoto();
}

void ISmallCamera::slResult(int code)
{
    static const char *const texts[]
        = { "secondary camera running", "secondary camera failed to open",
            "secondary camera refused a parameter", "secondary camera lost, no preview" };
    // The code is an index into texts, so values outside 0 to 3 are dropped.
    if (code >= 0 && code <= 3)
        qCDebug(lcFrame) << texts[code];
}

void ISmallCamera::slPreviewImage(QImage image)
{
    if (image.isNull())
        return;
    // Fits the frame into a square of scaledPx(300): where that is 300, a 640x480 frame gives
    // 300x225. The size already carries the frame's ratio, so scaling with IgnoreAspectRatio below
    // hits it exactly.
    const QSize display = image.size().scaled(scaledPx(300), scaledPx(300), Qt::KeepAspectRatio);
    if (size() != display)
        setFixedSize(display);
    const QImage shown = image.scaled(display, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (isMergephoto()) {
        if (m_board)
            m_board->setSmallCamera(true, shown);
    } else {
        m_picture->setPixmap(QPixmap::fromImage(shown));
    }
}

// The merge button sits in the window it hides, so a merge is ended from code, by stopMergephoto
// or closeCamera.
void ISmallCamera::slMergeClicked(bool checked)
{
    setVisible(!checked);
    if (!checked && m_board)
        m_board->setSmallCamera(false, QImage());
}

void ISmallCamera::slSwitchCamera()
{
    if (m_combo->isVisible()) {
        m_combo->hide();
        return;
    }
    m_combo->show();
    m_combo->raise();
    // clear(), the first addItem and setCurrentIndex can each emit currentIndexChanged. With the
    // flag down changeCameraIndex ignores them; otherwise filling the list would close and reopen
    // the camera.
    m_comboActive = false;
    m_combo->clear();
    for (const ICameraInfo &camera : secondaryCameras()) {
        m_combo->addItem(camera.name, QVariant::fromValue(camera));
        // Compares device ids rather than models, so of two equal secondary cameras the open one
        // is preselected.
        if (camera.deviceId == cameraInfo.deviceId)
            m_combo->setCurrentIndex(m_combo->count() - 1);
    }
    m_comboActive = true;
}

void ISmallCamera::slClose()
{
    // closeCamera handles events for 200 ms, so the button is disabled to keep a second click from
    // starting another close.
    button(CloseWindow)->setEnabled(false);
    closeCamera();
    m_combo->hide();
    hide();
    button(CloseWindow)->setEnabled(true);
}

void ISmallCamera::changeCameraIndex(int)
{
    if (!m_comboActive)
        return;
    // Copied out before closeCamera, whose event loop could let slSwitchCamera refill the list.
    const ICameraInfo chosen = m_combo->currentData().value<ICameraInfo>();
    closeCamera();
    openCamera(chosen);
}

void ISmallCamera::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Mixes screen and parent coordinates on purpose: the difference stays constant while the
        // parent stands still. Pressed at (500, 400) with the window at (90, 25), the offset is
        // (410, 375); a cursor at (520, 410) then gives (110, 35).
        m_dragOffset = event->globalPos() - pos();
        if (m_combo->isVisible())
            m_combo->hide();
    }
    IBaseFrame::mousePressEvent(event);
}

void ISmallCamera::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        QPoint target = event->globalPos() - m_dragOffset;
        if (QWidget *page = parentWidget()) {
            // Keeps the window inside the page: 300 wide in a page of 1000, x runs from 0 to 700.
            // The inner qMax stops the upper bound going negative when the window is larger than
            // the page, which pins it to 0.
            target.setX(qBound(0, target.x(), qMax(0, page->width() - width())));
            target.setY(qBound(0, target.y(), qMax(0, page->height() - height())));
        }
        move(target);
    }
    IBaseFrame::mouseMoveEvent(event);
}

void ISmallCamera::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    IBaseFrame::mouseReleaseEvent(event);
}

void ISmallCamera::leaveEvent(QEvent *event)
{
    // A leave event can arrive with the cursor still inside, for instance when a popup opens over
    // the window, so the position is checked too.
    if (!rect().contains(mapFromGlobal(QCursor::pos())) && m_combo->isVisible())
        m_combo->hide();
    IBaseFrame::leaveEvent(event);
}
