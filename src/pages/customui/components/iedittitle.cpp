/*
 * Draws the window's title bar and turns its controls into calls on the main window and the
 * camera. Tabs and window buttons share one map keyed by id, and clicks go to the page host found
 * by mainFrame(), which may be null. The resolution box is refilled by updateResolutions() from
 * the camera's modes, and a choice reaches the device through applyResolution(). Code that fills a
 * box or sets its index from here blocks or disconnects the change signal where the device must
 * not be switched by it. Mouse events on the bar move the window, and the Maximize and Restore
 * buttons are swapped along with its state.
 */
#include "customui/components/iedittitle.h"

#include "app/iapplog.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "app/imachelper.h"
#include "camera/icamera.h"
#include "customui/components/ipagehost.h"
#include "customui/components/isettingframe.h"
#include "kit/framelesswidget.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace {

// The logo, drawn alike when the bar is disabled (while the partial-capture frame is open):
// a disabled label would draw it greyed, as if shaded.
class LogoLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // QLabel's own painting is skipped altogether, so only a pixmap shows here, never text. The
    // size is divided by the pixel ratio because alignment works in logical pixels.
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap logo = pixmap(Qt::ReturnByValue);
        if (logo.isNull())
            return;
        const QRect place = QStyle::alignedRect(
            layoutDirection(), alignment(), logo.size() / logo.devicePixelRatio(), contentsRect());
        QPainter(this).drawPixmap(place, logo);
    }
};

// Page token of each tab id, in tab id order 6-9.
const int kTabTokens[4]
    = { IBaseFrame::SCANNER, IBaseFrame::DOCUMENT, IBaseFrame::VISUALIZER, IBaseFrame::DOCCAMERA };

int tabIdOf(int token)
{
    // The position in the table is the offset from BookScannerTab, so VISUALIZER at index 2 gives
    // id 8. A token without a tab gives -1, for which tabButton() finds no button.
    for (int i = 0; i < 4; ++i) {
        if (kTabTokens[i] == token)
            return IEditTitle::BookScannerTab + i;
    }
    return -1;
}

void addColoredItem(QComboBox *box, const QString &text, const QVariant &data)
{
    box->addItem(text, data);
    box->setItemData(box->count() - 1, QColor(100, 100, 100), Qt::ForegroundRole);
}

} // namespace

IEditTitle::IEditTitle(IKitApplication *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("IEditTitle"));
    setFixedHeight(scaledPx(40));
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(0x13, 0x17, 0x20));
    setPalette(palette);
    // A plain child widget doesn't paint its palette's window colour unless this is set.
    setAutoFillBackground(true);

    // Our own logo from the resources folder.
    m_logo = new LogoLabel(this);
    const QPixmap logo(resourcesPath() + QStringLiteral("/logo/") + appState().logoName);
    // The logo is stretched to exactly 200 x 40 units whatever its shape. If the file can't be
    // loaded the label stays blank but keeps its width, so the rest of the bar doesn't move.
    if (!logo.isNull())
        m_logo->setPixmap(logo.scaled(scaledPx(200), scaledPx(40), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation));
    m_logo->setFixedSize(scaledPx(200), height());
    m_logo->setAlignment(Qt::AlignCenter);

    // These entries only stand in until updateResolutions() and updateCameraResources() clear the
    // boxes and fill them from the camera.
    m_resolutionCombo
        = CreateCombobox({ QStringLiteral("1920x1080"), QStringLiteral("1600x1200") });
    m_cameraCombo = CreateCombobox({ QStringLiteral("Camera1"), QStringLiteral("Camera2") });
    m_resolutionCombo->hide();
    m_cameraCombo->hide();

    const QStringList titles = { tr("Website"),  tr("Settings"), tr("Minimize"),
                                 tr("Maximize"), tr("Restore"),  tr("Close") };
    const QStringList icons = { "twebsitenormal", "tsettingnormal", "tminnormal",
                                "tfullnormal",    "tmaxnormal",     "tclosenormal" };
    // The ids index both lists, so the enum must run from Website to Close without gaps and in the
    // order of these texts and icons.
    for (int id = Website; id <= Close; ++id)
        CreateButton(id, titles.at(id), QStringLiteral(":/title/title/%1.svg").arg(icons.at(id)));
    // The bar starts out as for a maximized window, with Restore shown. From here on one of the
    // two is shown and the other hidden, and each place that changes the window's state has to
    // swap them.
    m_buttons.value(Maximize)->hide();

    const bool chinese = appSettings().langId == QLatin1String("2052");
    const QColor checkedText = chinese ? QColor(0x33, 0x33, 0x33) : QColor(Qt::white);
    const QColor checkedBack = chinese ? QColor(246, 170, 0) : QColor(255, 52, 56);
    auto makeTab = [&](int id, const QString &text) {
        auto *tab = new IIToolButton(id, text, QSize(150, 32), QColor(0xdd, 0xdd, 0xdd),
                                     QColor(0x2c, 0x30, 0x3d), checkedText, checkedBack, 0, this);
        m_buttons.insert(id, tab);
        return tab;
    };
    const QStringList tabTexts = { tr("Book Scanner"), tr("File Processing"), tr("Document Camera"),
                                   tr("Camera Scanner") };
    auto *tabs = new QButtonGroup(this);
    // Checking one tab unchecks the others, so switchPage() only has to check the new one.
    tabs->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        IIToolButton *tab = makeTab(BookScannerTab + i, tabTexts.at(i));
        tab->setCheckable(true);
        tabs->addButton(tab);
        // tabTexts and kTabTokens are read with the same i, so a tab added or moved has to change
        // in both, and in the enum.
        const int token = kTabTokens[i];
        connect(tab, &IIToolButton::sgButtonClick, this, [this, token] { slTabClick(token); });
    }
    m_buttons.value(FileProcessingTab)->setChecked(true);
    IIToolButton *grid = makeTab(GridSwitch, QStringLiteral("网格开关"));
    grid->setCheckable(true);
    grid->setChecked(true);
    grid->hide();
    connect(grid, &IIToolButton::sgButtonClick, this, [this](bool checked) {
        m_resolutionCombo->show();
        m_cameraCombo->hide();
        if (IPageHost *frame = mainFrame())
            frame->setGridItemVisable(checked);
    });

    // Page 0 is the tab row and pages 1 to 4 are the mode texts. switchMode() uses the enum value
    // as the page index, so the pages must be added in enum order.
    m_modeStack = new QStackedWidget(this);
    m_modeStack->setFixedWidth(scaledPx(650));
    m_modeStack->setContentsMargins(0, 0, 0, 0);
    auto *tabPage = new QWidget(m_modeStack);
    auto *tabRow = new QHBoxLayout(tabPage);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->addStretch();
    // The order on screen, which differs from the id order on purpose of this list alone; the ids
    // and tokens aren't affected by changing it.
    for (int id : { CameraScannerTab, BookScannerTab, DocumentCameraTab, FileProcessingTab })
        tabRow->addWidget(m_buttons.value(id));
    tabRow->addStretch();
    m_modeStack->addWidget(tabPage);
    const QStringList modeTexts = { tr("Screen recording mode"), tr("Continuous shooting mode"),
                                    tr("Timelapse mode"), tr("Automatic scanning mode") };
    const QString store = QStringLiteral(":/document2/document2/Store2.svg");
    for (int mode = RecordMode; mode <= AutoScannerMode; ++mode) {
        auto *page = new QWidget(m_modeStack);
        auto *line = new QHBoxLayout(page);
        line->setContentsMargins(0, 0, 0, 0);
        auto *indicator
            = new ITextIconButton(0, modeTexts.at(mode - 1), store, store, store, QSize(1, 24),
                                  false, Qt::ToolButtonTextBesideIcon, 8, 16, page);
        indicator->setNormalColor(QColor(0xb0, 0xb0, 0xb0));
        indicator->setHoverColor(QColor(0xb0, 0xb0, 0xb0));
        indicator->setCheckedColor(QColor(0xb0, 0xb0, 0xb0));
        m_modeButtons.insert(mode, indicator);
        line->addStretch();
        line->addWidget(indicator);
        line->addStretch();
        m_modeStack->addWidget(page);
        const bool video = mode == RecordMode || mode == TimelapseMode;
        connect(indicator, &IIToolButton::sgButtonClick, this,
                [video] { openUrl(video ? appSettings().videoPath : appSettings().photoPath); });
    }

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(scaledPx(20));
    bar->addWidget(m_logo);
    bar->addStretch();
    bar->addWidget(grid);
    bar->addWidget(m_cameraCombo);
    bar->addWidget(m_resolutionCombo);
    for (int id = Website; id <= Close; ++id)
        bar->addWidget(m_buttons.value(id));
    bar->addSpacing(scaledPx(20));
    auto *grid2 = new QGridLayout(this);
    grid2->setContentsMargins(0, 0, 0, 0);
    grid2->addLayout(bar, 0, 0);
    // The stack shares the grid cell with the bar, which centres it on the whole window width.
    // Placed inside the bar, it would shift with the widths of the logo and the buttons.
    grid2->addWidget(m_modeStack, 0, 0, Qt::AlignCenter);

    // Connected last, so the entries added during construction don't reach the camera.
    connect(m_resolutionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IEditTitle::slCurrentIndexChanged);
}

QComboBox *IEditTitle::CreateCombobox(const QStringList &items)
{
    auto *box = new QComboBox(this);
    box->addItems(items);
    box->setMaxVisibleItems(20);
    const double s = IGSQUARERATE;
    // A view of its own lets the item rules of the style sheet, such as height and padding, take
    // effect in the open list. The box becomes its owner in setView().
    auto *view = new QListView(box);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFont(uiFont(10, QFont::Normal));
    // The open list is dark like the bar it drops from.
    view->setStyleSheet(
        QStringLiteral("QListView {   outline: none;   border: %1px solid rgb(75,79,82);"
                       "   background: rgb(50,50,50);} "
                       "QListView::item {   border: none;   color: white;"
                       "   background: rgb(50,50,50);   height: %2px;"
                       "   padding: 0px %3px;} "
                       "QListView::item:hover {   background: rgb(75,79,82);} "
                       "QListView::item:selected {   background: rgb(44,48,61);}")
            .arg(qMax(1, int(s)))
            .arg(int(30 * s))
            .arg(int(8 * s)));
    box->setView(view);
    box->setFont(uiFont(12, QFont::Normal));
    box->setStyleSheet(
        QStringLiteral(
            "QComboBox {   border: none;   padding: %1px %2px %1px %2px;   height: %3px;   "
            "color: white;   background: transparent;} "
            "QComboBox::drop-down {   subcontrol-origin: padding;   subcontrol-position: top right;"
            "   width: %4px;   border-top-right-radius: %5px;   border-bottom-right-radius: %5px;"
            "   border-left: none;} "
            "QComboBox::down-arrow {   width: %6px;   height: %6px;   image: "
            "url(:/ui/ui/downArrowWhite.svg);}")
            .arg(1 * s)
            .arg(2 * s)
            .arg(25 * s)
            .arg(20 * s)
            .arg(3 * s)
            .arg(14 * s));
    return box;
}

IIToolButton *IEditTitle::CreateButton(QVariant id, const QString &text, const QString &icon)
{
    auto *button = new IIToolButton(id, text, icon, QSize(20, 20), Qt::ToolButtonIconOnly,
                                    QColor(0x33, 0x33, 0x33), this);
    // The map entry makes the button reachable by id, and slWindowButton() receives the same id
    // with the click.
    m_buttons.insert(id.toInt(), button);
    connect(button, &IIToolButton::sgButtonClick, this, &IEditTitle::slWindowButton);
    return button;
}

IPageHost *IEditTitle::mainFrame() const
{
    // Without an application object, the parent widget serves as host if it is one. Otherwise the
    // result is null, which callers have to expect.
    if (m_app)
        return IPageHost::of(m_app);
    return qobject_cast<IPageHost *>(parentWidget());
}

void IEditTitle::focusMainFrame()
{
    // Called after a choice in one of the boxes, which would otherwise keep the keyboard focus and
    // take the next keys as input.
    if (IPageHost *frame = mainFrame())
        frame->setFocus(Qt::OtherFocusReason);
}

IIToolButton *IEditTitle::tabButton(int token) const
{
    return m_buttons.value(tabIdOf(token));
}

void IEditTitle::setButtonEnable(const bool &enable)
{
    // Covers the four page tabs only; the window buttons stay usable while page changes are
    // locked.
    for (int id = BookScannerTab; id <= CameraScannerTab; ++id)
        m_buttons.value(id)->setEnabled(enable);
}

void IEditTitle::setEnableResolutions(const bool &enable)
{
    m_resolutionCombo->setEnabled(enable);
}

void IEditTitle::setVisibleCameraResources(const bool &visible)
{
    m_cameraCombo->setVisible(visible);
}

void IEditTitle::switchPage(int token)
{
    // Brings the bar into line with a page and doesn't ask the host to change it; slTabClick() is
    // the opposite direction. An unknown token leaves the bar as it is.
    IIToolButton *tab = tabButton(token);
    if (!tab)
        return;
    tab->setChecked(true);
    showResolutions(token);
}

void IEditTitle::switchMode(IEditTitle::TextMode mode)
{
    m_modeStack->setCurrentIndex(mode);
}

void IEditTitle::slTabClick(int token)
{
    IPageHost *frame = mainFrame();
    if (!frame)
        return;
    showResolutions(token);
    m_cameraCombo->hide();
    frame->switchPage(IBaseFrame::ITOKEN(token), false);
}

void IEditTitle::slWindowButton(bool, QVariant id)
{
    IPageHost *frame = mainFrame();
    if (!frame)
        return;
    switch (id.toInt()) {
    case Website:
        QDesktopServices::openUrl(QUrl(appState().website));
        break;
    case Settings:
        // Open frames are hidden before the settings appear.
        frame->hideFrames(-1);
        frame->settingFrame()->setFrameVisible(true);
        break;
    case Minimize:
        frame->showMinimized();
        break;
    case Maximize:
        setFramelessWindowHintForMac(frame);
        frame->showMaximized();
        m_buttons.value(Restore)->show();
        m_buttons.value(Maximize)->hide();
        break;
    case Restore:
        frame->showNormal();
        m_buttons.value(Restore)->hide();
        m_buttons.value(Maximize)->show();
        break;
    case Close:
        frame->close();
        break;
    default:
        break;
    }
}

// ---- resolutions and cameras --------------------------------------------------------------

void IEditTitle::updateResolutions()
{
    // Without the blocker, the first entry added to the emptied box would become current, and
    // slCurrentIndexChanged() would switch the camera to it.
    const QSignalBlocker blocker(m_resolutionCombo);
    m_resolutionCombo->clear();
    const int token = appState().pageToken;
    // A copy, because the loop below overwrites the record it comes from.
    const QSize running = appState().camera.resolution.size;
    bool matched = false;
    for (const CameraResolution &entry : offeredResolutions(appState().camera.resolutions)) {
        const QString text
            = QStringLiteral("%1x%2").arg(entry.size.width()).arg(entry.size.height());
        addColoredItem(m_resolutionCombo, text, QVariant::fromValue(entry));
        if (entry.size == running) {
            // The whole entry is stored, not just its size, so the record also takes over the mode
            // the size derives from.
            appState().camera.resolution = entry;
            m_resolutionCombo->setCurrentText(text);
            matched = true;
        }
    }
    // The camera runs a size the box doesn't hold (one it lacks, scaled down from a mode of its
    // shape). It is switched to the box's size nearest below, so its frames, the box and the
    // record (to which the Doccamera pipeline fits each capture) agree; the Doccamera page
    // takes the largest. With an empty box a size of the camera's own is kept.
    const QList<CameraResolution> &own = appState().camera.resolutions;
    const bool runsOwn = std::any_of(own.cbegin(), own.cend(),
                                     [&](const CameraResolution &r) { return r.size == running; });
    // A filled box without the running size leads to a switch. With an empty box, a size from the
    // camera's own list stays, and a size not in that list is replaced from the full list.
    // setResolutionBelow() sets a second blocker on the box, which is fine since each restores the
    // state it found.
    if (!matched && (m_resolutionCombo->count() > 0 || !runsOwn))
        setResolutionBelow(token == IBaseFrame::DOCCAMERA ? QSize() : running);
    showResolutions(token);
}

QList<CameraResolution> IEditTitle::offeredResolutions(const QList<CameraResolution> &all)
{
    QList<CameraResolution> kept;
    for (const CameraResolution &entry : all) {
        const QSize s = entry.size;
        // An entry without a mode of its own to derive from is compared with itself and always
        // passes.
        const QSize r = entry.realSize.isEmpty() ? s : entry.realSize;
        if (s.isEmpty())
            continue;
        // s.w/s.h against r.w/r.h, in integers.
        const qint64 a = qint64(s.width()) * r.height();
        const qint64 b = qint64(r.width()) * s.height();
        // Keeps sizes whose shape is within 1% of the mode's. 1366x768 from 1920x1080 gives a =
        // 1475280 and b = 1474560; the difference of 720 times 100 is below b, so rounding in
        // common sizes is tolerated. 1920x1080 from 1600x1200 gives 2304000 against 1728000 and is
        // dropped, as the picture would be distorted or cropped.
        if (std::abs(a - b) * 100 <= b)
            kept << entry;
    }
    return kept;
}

bool IEditTitle::setResolutionBelow(const QSize &ceiling)
{
    QList<CameraResolution> sizes;
    for (int i = 0; i < m_resolutionCombo->count(); ++i)
        sizes << m_resolutionCombo->itemData(i).value<CameraResolution>();
    const bool boxed = !sizes.isEmpty();
    // With nothing in the box the camera's full list is searched instead. The index then doesn't
    // refer to the box, which is why the box is set to -1 below.
    if (!boxed)
        sizes = appState().camera.resolutions;
    const int index = nearestBelow(sizes, ceiling);
    if (index < 0)
        return false;
    {
        // The blocker ends with this block. It keeps the index change from applying the size
        // through the slot, since applyResolution() is called directly below.
        const QSignalBlocker blocker(m_resolutionCombo);
        m_resolutionCombo->setCurrentIndex(boxed ? index : -1);
    }
    // The record is set here because the direct path bypasses the box's signal; false is returned
    // only when neither list has a size.
    appState().camera.resolution = sizes.at(index);
    applyResolution(sizes.at(index));
    return true;
}

int IEditTitle::nearestBelow(const QList<CameraResolution> &sizes, const QSize &ceiling)
{
    // The largest size of at most the ceiling's pixels, else the smallest; without a ceiling
    // the largest.
    const auto pixels = [](const QSize &s) { return qint64(s.width()) * s.height(); };
    int best = -1, smallest = -1;
    for (int i = 0; i < sizes.size(); ++i) {
        const qint64 p = pixels(sizes.at(i).size);
        // For 3264x2448, 1600x1200 and 640x480 with a ceiling of 1920x1080 (2073600 pixels), the
        // second fits with 1920000 and wins. A ceiling of 320x240 fits none, so 640x480 is taken.
        // Equal pixel counts keep the earlier entry, and an empty list gives -1.
        const bool fits = !ceiling.isValid() || p <= pixels(ceiling);
        if (fits && (best < 0 || p > pixels(sizes.at(best).size)))
            best = i;
        if (smallest < 0 || p < pixels(sizes.at(smallest).size))
            smallest = i;
    }
    return best >= 0 ? best : smallest;
}

void IEditTitle::showResolutions(int token)
{
    // An empty box offers nothing: a camera without a size of the page's shape shows none.
    const bool sized = token == IBaseFrame::VISUALIZER || token == IBaseFrame::DOCCAMERA;
    m_resolutionCombo->setVisible(sized && m_resolutionCombo->count() > 0);
}

void IEditTitle::setResolutionIndex(int index)
{
    // The signal isn't blocked here: a new index goes on to slCurrentIndexChanged() and switches
    // the camera, while the index already set changes nothing.
    if (index >= 0 && index < m_resolutionCombo->count())
        m_resolutionCombo->setCurrentIndex(index);
}

bool IEditTitle::setResolution(CameraResolution resolution)
{
    for (int i = 0; i < m_resolutionCombo->count(); ++i) {
        // Only the offered size is compared, not the mode behind it. The result is true as well
        // when the entry was already current, and then no signal fires and the camera isn't
        // touched.
        if (m_resolutionCombo->itemData(i).value<CameraResolution>().size == resolution.size) {
            m_resolutionCombo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void IEditTitle::slCurrentIndexChanged(int index)
{
    // An emptied or deselected box reports -1, which must not reach itemData(); only the focus
    // goes back then.
    if (index >= 0 && index < m_resolutionCombo->count())
        applyResolution(m_resolutionCombo->itemData(index).value<CameraResolution>());
    focusMainFrame();
}

void IEditTitle::applyResolution(const CameraResolution &entry)
{
    // The device switches to the mode the entry derives from.
    ICamera::instance()->setResolution({ entry.realSize, entry.realSize, 0 });
    // The device gets the mode while the configuration gets the whole entry. For 1600x1200 derived
    // from 3264x2448, the camera runs at 3264x2448 and the entry still says 1600x1200.
    IConfigureService::instance()->setCameraResolution(entry);
}

void IEditTitle::updateCameraResources(QList<ICameraInfo> cameras)
{
    m_cameraCombo->show();
    m_cameraCombo->clear();
    // The first entry added becomes current and would open that camera, so the slot is detached
    // while the box is filled. This also keeps repeated calls from connecting it twice. No camera
    // is opened by the refill itself.
    disconnect(m_cameraCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &IEditTitle::slCurrentCameraResourcesCombox);
    for (const ICameraInfo &camera : cameras)
        addColoredItem(m_cameraCombo, camera.name, QVariant::fromValue(camera));
    connect(m_cameraCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &IEditTitle::slCurrentCameraResourcesCombox);
}

void IEditTitle::slCurrentCameraResourcesCombox(int index)
{
    if (index >= 0 && index < m_cameraCombo->count()) {
        ICameraInfo info = m_cameraCombo->itemData(index).value<ICameraInfo>();
        // The copy taken from the box is given this size to start with; the entry in the box keeps
        // its own.
        info.resolution = { QSize(1600, 1200), QSize(1600, 1200), 0 };
        const int page = appState().pageToken;
        ICamera::instance()->openCamera(
            info, false, page == IBaseFrame::SCANNER || page == IBaseFrame::DOCCAMERA);
    }
    focusMainFrame();
}

// ---- dragging -----------------------------------------------------------------------------

void IEditTitle::mousePressEvent(QMouseEvent *event)
{
    // Leaves out 8 pixels at the left, top and right, but none at the bottom. For a bar of 1000 x
    // 40, a drag can start at x 8 to 991 and y 8 to 39.
    const QRect area(QPoint(8, 8), QPoint(width() - 1 - 8, height() - 1));
    IPageHost *frame = mainFrame();
    if (frame && event->button() == Qt::LeftButton && area.contains(event->pos())) {
        m_dragging = true;
        m_firstMove = true;
        // The distance from the window's corner to the pointer, kept for the drag. With the window
        // at (100, 50) and a press at (300, 60) it is (200, 10); a move to (350, 80) then puts the
        // window at (150, 70).
        m_dragOffset = event->globalPos() - frame->pos();
    }
    QWidget::mousePressEvent(event);
}

void IEditTitle::mouseMoveEvent(QMouseEvent *event)
{
    IPageHost *frame = mainFrame();
    if (m_dragging && frame) {
        // Dragging a maximized window first returns it to normal size. After that isMaximized() is
        // false, so later moves of the drag skip this part.
        if (frame->isMaximized() && FramelessWidget::instance()->hasResizeEnable()) {
            m_buttons.value(Restore)->hide();
            m_buttons.value(Maximize)->show();
            frame->showNormal();
            // Lets the layout settle at the new width; otherwise the button position read next
            // would still be that of the wide bar.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            // Keep the pointer over the bar of the narrower window.
            const int website = m_buttons.value(Website)->x();
            if (event->pos().x() >= website)
                m_dragOffset.rx() -= int(10 * IGSQUARERATE + (event->pos().x() - website));
        }
        frame->move(event->globalPos() - m_dragOffset);
        // sgMove is sent once per drag, after the window has moved for the first time, so a plain
        // click on the bar sends none.
        if (m_firstMove) {
            m_firstMove = false;
            emit sgMove();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void IEditTitle::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void IEditTitle::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (IPageHost *frame = mainFrame()) {
        // Does the same as the Maximize and Restore buttons, so the pair has to be swapped here
        // too, or the bar would offer the state the window is already in.
        if (frame->isMaximized()) {
            frame->showNormal();
            m_buttons.value(Restore)->hide();
            m_buttons.value(Maximize)->show();
        } else {
            frame->showMaximized();
            m_buttons.value(Maximize)->hide();
            m_buttons.value(Restore)->show();
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}
