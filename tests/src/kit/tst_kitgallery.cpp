// Renders every kit widget in its states to PNG files for a visual review:
// one sheet per family in KIT_GALLERY_DIR.

#include "../../testpath.h"
#include "../testtime.h"
#include "../widgetinspector.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "camera/icamera.h"
#include "customui/components/icamerasettingframe.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ifreezonewidget.h"
#include "customui/components/ihotkeysetting.h"
#include "customui/components/isettingframe.h"
#include "customui/components/islider.h"
#include "customui/components/ismallcamera.h"
#include "customui/components/iswitchbutton.h"
#include "kit/ibaseframe.h"
#include "kit/icolordialog.h"
#include "kit/icustomwidget.h"
#include "kit/iicolorbutton.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"
#include "kit/itexticonbutton.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>

#include <functional>

namespace {

// Every sheet and window is checked as it is written.
WidgetInspector &inspector()
{
    // Built on the first call and shared by writeSheet(), writeWindow() and cleanupTestCase(), so
    // flaws from all the tests gather in one place and are reported at the end.
    static WidgetInspector instance;
    return instance;
}

QString actionIcon(const char *name)
{
    // Read by full path from the installed Breeze dark theme, so the icon theme set on the desktop
    // plays no part.
    return QStringLiteral("/usr/share/icons/breeze-dark/actions/22/%1.svg")
        .arg(QLatin1String(name));
}

enum class State { Normal, Hover, Pressed, Checked, Disabled };
// The order here is the order of the columns: writeSheet() takes both headings and shots from this
// list, and its length sets the width of the sheet.
const QList<QPair<State, QString>> kStates = {
    { State::Normal, "normal" },   { State::Hover, "hover" },       { State::Pressed, "pressed" },
    { State::Checked, "checked" }, { State::Disabled, "disabled" },
};

// The button drawn in a state: style-sheet pseudo-states read these flags.
QPixmap grabIn(IIToolButton *button, State state)
{
    // The flags are set afresh on each call, so a state does not depend on the column drawn before
    // it. They must be in place before the button is polished and grabbed.
    button->setEnabled(state != State::Disabled);
    // A pressed button also counts as hovered, since a real pointer would be over it.
    button->setAttribute(Qt::WA_UnderMouse, state == State::Hover || state == State::Pressed);
    button->setDown(state == State::Pressed);
    // A button that cannot be checked skips this, so its Checked column gets the same flags as
    // Normal. For the others a change here emits toggled(), which two colour buttons below use to
    // show their ring.
    if (button->isCheckable())
        button->setChecked(state == State::Checked);
    if (auto *textIcon = qobject_cast<ITextIconButton *>(button)) {
        // Its looks follow events, not pseudo-states.
        QEvent leave(QEvent::Leave);
        // Sent first for each state, to end a hover left by an earlier column.
        QApplication::sendEvent(textIcon, &leave);
        if (state == State::Hover) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(textIcon, &enter);
        }
        // The shot has to be taken between press and release, which is why this branch grabs and
        // returns on its own instead of falling through to the common code below.
        if (state == State::Pressed && !textIcon->isChecked()) {
            QTest::mousePress(textIcon, Qt::LeftButton);
            textIcon->style()->unpolish(textIcon);
            textIcon->style()->polish(textIcon);
            const QPixmap pixmap
                = textIcon->parentWidget()->grab(textIcon->geometry().adjusted(-6, -6, 6, 6));
            // Released well outside the button, which QAbstractButton does not count as a click.
            // Clearing the check afterwards keeps the press from showing in the next column.
            QTest::mouseRelease(textIcon, Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
            textIcon->setChecked(false);
            return pixmap;
        }
    }
    // Polishing again makes the style work out the button's look for the flags just set, before it
    // is drawn.
    button->style()->unpolish(button);
    button->style()->polish(button);
    // Grabbed on its parent, as it looks on a page.
    QWidget *cell = button->parentWidget();
    // Six pixels are added on each side, so a 36 by 36 button gives a 48 by 48 shot. writeSheet()
    // puts the button at (10, 10), so the shot starts at (4, 4), still inside the parent.
    const QPixmap pixmap = cell->grab(button->geometry().adjusted(-6, -6, 6, 6));
    // Back to neutral for the next caller; the check alone stays until the next call sets it.
    button->setDown(false);
    button->setAttribute(Qt::WA_UnderMouse, false);
    button->setEnabled(true);
    return pixmap;
}

// A button with its caption. Each button needs a parent of its own, because writeSheet() recolours
// and resizes that parent and moves the button to a fixed place in it. The parent owns the button;
// the row only points to it.
struct Row
{
    QString name;
    IIToolButton *button;
};

// One sheet: a row per button, a column per state, on the dark panel colour of the pages.
void writeSheet(const QString &file, const QList<Row> &rows, const QColor &background)
{
    // The buttons get their final sizes in this pass, before the next loop looks for the largest
    // one.
    for (const Row &row : rows) {
        QWidget *cell = row.button->parentWidget();
        cell->setAutoFillBackground(true);
        QPalette palette = cell->palette();
        palette.setColor(QPalette::Window, background);
        cell->setPalette(palette);
        // Leaves room for the button, its offset of 10 and the margin of 6 that grabIn() adds.
        cell->resize(1000, 1000);
        row.button->adjustSize(); // buttons without a fixed size take their natural one
        row.button->move(10, 10);
    }
    const int nameWidth = 220;
    const int cellPad = 12;
    int cellW = 0;
    int cellH = 0;
    for (const Row &row : rows) {
        cellW = qMax(cellW, row.button->width());
        cellH = qMax(cellH, row.button->height());
    }
    // The extra 12 is the margin of 6 on both sides of a shot. With a widest button of 140, a
    // column is 140 + 24 + 12 = 176 pixels wide.
    cellW += 2 * cellPad + 12;
    cellH += 2 * cellPad + 12;
    // The top 24 pixels hold the headings. Five columns of 176 beside the captions make a sheet
    // 220 + 880 = 1100 pixels wide.
    QImage sheet(nameWidth + cellW * kStates.size(), 24 + cellH * rows.size(),
                 QImage::Format_ARGB32);
    sheet.fill(background);
    QPainter p(&sheet);
    p.setPen(QColor(230, 230, 230));
    for (int c = 0; c < kStates.size(); ++c)
        p.drawText(QRect(nameWidth + c * cellW, 0, cellW, 24), Qt::AlignCenter, kStates[c].second);
    // Runs before grabIn() touches the buttons, so each is inspected once, in the state it was
    // built in.
    for (const Row &row : rows)
        inspector().inspect(QFileInfo(file).fileName(), row.button->parentWidget());
    for (int r = 0; r < rows.size(); ++r) {
        const int y = 24 + r * cellH;
        p.setPen(QColor(230, 230, 230));
        p.drawText(QRect(8, y, nameWidth - 8, cellH), Qt::AlignVCenter | Qt::TextWordWrap,
                   rows[r].name);
        for (int c = 0; c < kStates.size(); ++c) {
            const QPixmap shot = grabIn(rows[r].button, kStates[c].first);
            // Centres the shot in its cell: a 48-pixel shot in a 176-pixel column starts (176 -
            // 48) / 2 = 64 pixels in.
            p.drawPixmap(nameWidth + c * cellW + (cellW - shot.width()) / 2,
                         y + (cellH - shot.height()) / 2, shot);
        }
    }
    // The painter must let go of the image before it is saved.
    p.end();
    // A failure here returns from this helper, not from the test slot that called it. The test
    // counts as failed, but its remaining sheets are still written.
    QVERIFY(sheet.save(file));
}

// A window grabbed onto a neutral backdrop so translucent corners show.
void writeWindow(const QString &file, QWidget *window,
                 const QColor &backdrop = QColor(128, 128, 128))
{
    // The window stays shown afterwards, so a test may change it and pass it in again for the next
    // picture. Waiting for exposure gives the layout time to settle before the grab.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    inspector().inspect(QFileInfo(file).fileName(), window);
    const QPixmap shot = window->grab();
    // Twenty pixels of backdrop go on each side: at a device pixel ratio of 1, a 360 by 200 dialog
    // makes a 400 by 240 image.
    QImage image(shot.width() + 40, shot.height() + 40, QImage::Format_ARGB32);
    image.fill(backdrop);
    QPainter p(&image);
    p.drawPixmap(20, 20, shot);
    p.end();
    QVERIFY(image.save(file));
}

} // namespace

// Qt Test runs the slots in the order they are declared, between initTestCase() and
// cleanupTestCase(). They share process-wide state: the size rate, the settings service and
// appState(). A value changed in one test is still there in the next unless it is put back.
class TestKitGallery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixed before any widget is built, so the pictures do not depend on the screen of the
        // machine.
        IGSQUARERATE = 1.0;
        // Has to be in the environment before the camera code looks for it; the last test needs at
        // least one camera in the list.
        qputenv("PALLARIX_SYNTHETIC_CAMERA", "1");
        // This is the id that settingsDialog() lists as English.
        IConfigureService::instance()->set(&ISettings::langId, QStringLiteral("1033"));
        appState().softwareName = QStringLiteral("Pallarix");
        // Succeeds as well when the folder is already there, so a second run writes over the
        // earlier pictures.
        QVERIFY(QDir().mkpath(m_dir));
    }

    void toolButtons();
    void textIconAndColourButtons();
    void dialogs();
    void colourDialog();
    void toastAndPanel();
    void slidersAndSwitch();
    void settingsDialog();
    void titleBar();
    void selectionAndCameraWindows();

    void cleanupTestCase()
    {
        // The verdict comes last so that one flaw does not keep later pictures from being written.
        // The message puts each flaw on a line of its own.
        QVERIFY2(inspector().flaws().isEmpty(),
                 qPrintable(QLatin1Char('\n') + inspector().flaws().join(QLatin1Char('\n'))));
    }

private:
    QString path(const char *name) const { return m_dir + QLatin1Char('/') + QLatin1String(name); }
    // Asked for once, when the test object is built, so all the pictures go to one folder.
    const QString m_dir = testPathString("TEST_GALLERY_DIR");
};

void TestKitGallery::toolButtons()
{
    // Owns the cells, and through them the buttons, so nothing has to be deleted by hand. It is
    // never shown: QWidget::grab() also draws hidden widgets.
    QWidget host;
    const QString save = actionIcon("document-save");
    const QString pen = actionIcon("draw-freehand");
    const QString eraser = actionIcon("draw-eraser");
    const QString print = actionIcon("document-print");
    // The same print icon from the light Breeze theme; only the last row uses it, as its second
    // icon. In the rows below, captions that begin with the same number use the same constructor.
    const QString grey = QStringLiteral("/usr/share/icons/breeze/actions/22/document-print.svg");
    // clang-format off
    const QList<Row> rows = {
        {"2 text, radius 7", new IIToolButton(1, "Capture", QSize(120, 36), QColor(67, 83, 100), 7, new QWidget(&host))},
        {"3 images, checkable", new IIToolButton(2, "Save", save, pen, eraser, QSize(36, 36), true, true, new QWidget(&host))},
        {"3 text mode", new IIToolButton(3, "Save", save, save, save, QSize(120, 30), false, false, new QWidget(&host))},
        {"4 tab, left corners", new IIToolButton(4, "Document", QSize(120, 36), IIToolButton::LeftCorners, true, new QWidget(&host))},
        {"5 gradient, checkable", new IIToolButton(5, "Pen", pen, true, QSize(40, 40), 6, new QWidget(&host))},
        {"5 gradient", new IIToolButton(6, "Pen", pen, false, QSize(40, 40), 6, new QWidget(&host))},
        {"6 two icons, checkable", new IIToolButton(7, "Pen", pen, eraser, true, QSize(40, 40), 6, new QWidget(&host))},
        {"6 two icons", new IIToolButton(8, "Pen", pen, eraser, false, QSize(40, 40), 6, new QWidget(&host))},
        {"7 text under icon", new IIToolButton(9, QString("Print"), print, QSize(32, 32), Qt::ToolButtonTextUnderIcon, QColor(221, 221, 221), new QWidget(&host))},
        {"7 text beside icon", new IIToolButton(10, QString("Print"), print, QSize(24, 24), Qt::ToolButtonTextBesideIcon, QColor(221, 221, 221), new QWidget(&host))},
        {"7 icon only", new IIToolButton(11, QString("Print"), print, QSize(32, 32), Qt::ToolButtonIconOnly, QColor(221, 221, 221), new QWidget(&host))},
        {"8 bar at bottom", new IIToolButton(12, QString("Pen"), pen, eraser, QSize(56, 56), true, 0, new QWidget(&host))},
        {"8 bar at left", new IIToolButton(13, QString("Pen"), pen, eraser, QSize(56, 56), true, 1, new QWidget(&host))},
        {"8 not checkable", new IIToolButton(14, QString("Pen"), pen, eraser, QSize(56, 56), false, 0, new QWidget(&host))},
        {"9 primary", new IIToolButton(15, QString("Yes"), QSize(80, 30), Qt::white, QColor(44, 48, 61), Qt::transparent, Qt::transparent, 0, new QWidget(&host))},
        {"9 secondary", new IIToolButton(16, QString("No"), QSize(80, 30), QColor(51, 51, 51), QColor(221, 221, 221), Qt::transparent, Qt::transparent, 0, new QWidget(&host))},
        {"9 checkable, radius 6", new IIToolButton(17, QString("Auto"), QSize(80, 30), Qt::white, QColor(85, 85, 85), Qt::black, QColor(237, 132, 15), 6, new QWidget(&host))},
        {"10 icon and label", new IIToolButton(18, QString("Print"), print, grey, Qt::white, Qt::gray, QSize(140, 32), new QWidget(&host))},
    };
    // clang-format on
    writeSheet(path("kit_toolbuttons.png"), rows, QColor(44, 48, 61));

    // 1024 / 1200 is about 0.853, the figure in the captions. It is changed only after the first
    // sheet is written and before the small buttons are built, so each sheet sees a single rate.
    IGSQUARERATE = 1024.0 / 1200.0;
    QWidget small;
    // clang-format off
    const QList<Row> smallRows = {
        {"2 text @0.853", new IIToolButton(1, "Capture", QSize(120, 36), QColor(67, 83, 100), 7, new QWidget(&small))},
        {"4 tab @0.853", new IIToolButton(4, "Document", QSize(120, 36), IIToolButton::LeftCorners, true, new QWidget(&small))},
        {"5 gradient @0.853", new IIToolButton(5, "Pen", pen, true, QSize(40, 40), 6, new QWidget(&small))},
        {"8 bar at bottom @0.853", new IIToolButton(12, QString("Pen"), pen, eraser, QSize(56, 56), true, 0, new QWidget(&small))},
        {"9 primary @0.853", new IIToolButton(15, QString("Yes"), QSize(80, 30), Qt::white, QColor(44, 48, 61), Qt::transparent, Qt::transparent, 0, new QWidget(&small))},
    };
    // clang-format on
    writeSheet(path("kit_toolbuttons_small_screen.png"), smallRows, QColor(44, 48, 61));
    // The rate is global, so it goes back to 1 for the tests that follow. This line is reached
    // even if saving a sheet failed, because that check returns only from writeSheet().
    IGSQUARERATE = 1.0;
}

void TestKitGallery::textIconAndColourButtons()
{
    QWidget host;
    const QString camera = actionIcon("media-record");
    auto *beside = new ITextIconButton(1, "Photo", camera, actionIcon("zoom-in"),
                                       actionIcon("view-refresh"), QSize(120, 30), true,
                                       Qt::ToolButtonTextBesideIcon, 8, 0, new QWidget(&host));
    auto *under = new ITextIconButton(2, "Photo", camera, actionIcon("zoom-in"),
                                      actionIcon("view-refresh"), QSize(64, 56), false,
                                      Qt::ToolButtonTextUnderIcon, 4, 0, new QWidget(&host));
    auto *background
        = new ITextIconButton(3, "Rotate", actionIcon("view-refresh"), actionIcon("view-refresh"),
                              actionIcon("view-refresh"), QSize(120, 36), true,
                              Qt::ToolButtonTextBesideIcon, 6, 0, new QWidget(&host));
    // Normal, hover and checked each get a colour of their own, so a mix-up of states shows in the
    // row.
    background->setBGNormalColor(QColor(67, 83, 100));
    background->setBGHoverColor(QColor(85, 100, 118));
    background->setBGCheckedColor(QColor(237, 132, 15));
    background->setCheckedColor(Qt::white);
    // This constructor takes one icon where the buttons above take three.
    auto *indicator
        = new ITextIconButton(4, "Thin", actionIcon("draw-freehand"), QSize(120, 30), true,
                              Qt::ToolButtonTextBesideIcon, 6, 6, new QWidget(&host));
    auto *indicatorUnder
        = new ITextIconButton(5, "A4", actionIcon("document-open"), QSize(80, 80), true,
                              Qt::ToolButtonTextUnderIcon, 4, 0, new QWidget(&host));
    // clang-format off
    const QList<Row> rows = {
        {"text beside icon, checkable", beside},
        {"text under icon", under},
        {"background mode", background},
        {"indicator, beside", indicator},
        {"indicator, under", indicatorUnder},
        {"colour wheel, checkable", new IIColorButton(6, Qt::transparent, true, QSize(30, 30), new QWidget(&host))},
        {"colour wheel", new IIColorButton(7, Qt::transparent, false, QSize(30, 30), new QWidget(&host))},
        {"swatch, checkable", new IIColorButton(8, QColor(255, 52, 56), true, QSize(30, 30), new QWidget(&host))},
        {"swatch", new IIColorButton(9, QColor(0, 160, 80), false, QSize(30, 30), new QWidget(&host))},
        {"gradient swatch 0.7", new IIColorButton2(10, QColor(255, 99, 71), true, QSize(30, 30), 0.7, new QWidget(&host))},
        {"gradient swatch 0.3 (thickness)", new IIColorButton2(11, Qt::white, true, QSize(30, 30), 0.3, new QWidget(&host))},
    };
    // clang-format on
    // Hand-painted swatches show their ring from the selected flag, which follows clicks.
    auto *wheel = qobject_cast<IIColorButton *>(rows[5].button);
    // The indexes are positions in the list above: 5 is the checkable wheel and 7 the checkable
    // swatch. A row put in before them shifts both, and the cast gives null if it meets a button
    // of another class.
    auto *swatch = qobject_cast<IIColorButton *>(rows[7].button);
    // When grabIn() checks the button for the Checked column the ring comes on, and when it
    // unchecks it for Disabled the ring goes off. The connection must exist before writeSheet()
    // runs.
    connect(wheel, &QAbstractButton::toggled, wheel,
            [wheel](bool on) { wheel->setSelectState(on); });
    connect(swatch, &QAbstractButton::toggled, swatch,
            [swatch](bool on) { swatch->setSelectState(on); });
    writeSheet(path("kit_texticon_colour_buttons.png"), rows, QColor(44, 48, 61));
}

void TestKitGallery::dialogs()
{
    const QList<QPair<IMsgBox::_ButtonsType, const char *>> boxes = {
        { IMsgBox::MSG_YES_NO, "msgbox_yes_no.png" },
        { IMsgBox::MSG_YES_NO_CANCEL, "msgbox_yes_no_cancel.png" },
        { IMsgBox::MSG_OK_CANCEL, "msgbox_ok_cancel.png" },
        { IMsgBox::MSG_CANCEL, "msgbox_cancel.png" },
        { IMsgBox::MSG_OK, "msgbox_ok.png" },
        { IMsgBox::MSG_YES_NO_SAVE, "msgbox_yes_no_save.png" },
    };
    for (const auto &box : boxes) {
        // Each box is a new window without a parent, gone at the end of its turn. writeWindow()
        // uses show() and not exec(), so the loop does not wait for an answer.
        IMsgBox msg(QStringLiteral("The picture has been changed. Do you want to save it before "
                                   "closing the Document page?"),
                    box.first, appState().softwareName, nullptr);
        writeWindow(path(box.second), &msg);
    }

    ICustomWidget titled(QStringLiteral("Settings"), true, nullptr);
    titled.resize(360, 200);
    titled.setTitlePos(ICustomWidget::CENTER);
    writeWindow(path("dialog_titled_centre.png"), &titled);
    // The same dialog is kept and changed step by step, so this picture also has the centred title
    // set above.
    titled.setBorder(2, QColor(237, 132, 15));
    titled.setTitleTxt(QStringLiteral("Settings with border"));
    writeWindow(path("dialog_titled_border.png"), &titled);
    // Close button while pressed: drawn shifted.
    const QPoint onClose(360 - 16 - 20 + 10, 20);
    // The point works out to (334, 20), which is 26 pixels from the right edge. It is tied to the
    // width of 360 set above, so both must change together. The button stays down while the
    // picture is taken.
    QTest::mousePress(&titled, Qt::LeftButton, Qt::NoModifier, onClose);
    writeWindow(path("dialog_close_pressed.png"), &titled);
    // Let go far from the close button, so the press does not end as a click on it.
    QTest::mouseRelease(&titled, Qt::LeftButton, Qt::NoModifier, QPoint(10, 150));

    ICustomWidget untitled(nullptr);
    untitled.resize(240, 120);
    writeWindow(path("dialog_untitled.png"), &untitled, QColor(220, 220, 220));
}

void TestKitGallery::colourDialog()
{
    IColorDialog dialog(nullptr);
    dialog.setColor(QColor("#FF6347"));
    writeWindow(path("colordialog_presets.png"), &dialog);
    // Page 0 is in the first picture and page 1 in this one. The layout is found by its type, so a
    // second stacked layout in the dialog could make this lookup pick the wrong one.
    dialog.findChild<QStackedLayout *>()->setCurrentIndex(1);
    writeWindow(path("colordialog_more.png"), &dialog);
}

void TestKitGallery::toastAndPanel()
{
    IBaseFrame frame;
    frame.resize(640, 360);
    // Children on the stack must be declared after their parent. They are then destroyed first and
    // leave its child list; the other way round the parent would try to delete a stack object.
    IBaseFrame panel(&frame);
    panel.setGeometry(20, 20, 200, 120);
    panel.setBackgroundColor2(QColor(0, 0, 0, 160));
    ITimeMsgBox toast(&frame);
    // Shown and grabbed here and not through writeWindow(), so this picture has no backdrop and is
    // not inspected.
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    toast.showMessageBox(QStringLiteral("Camera opened failed"), 1000, QPoint(-1000, -1000));
    // Grabbed straight after the message is shown, with no wait between the two lines that would
    // give the toast time to run out.
    QVERIFY(frame.grab().save(path("toast_on_page.png")));
    toast.hide();
}

// Shared widgets: sliders in their looks and states, the switch off, on and disabled.
void TestKitGallery::slidersAndSwitch()
{
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, QColor(242, 242, 242));
    sheet.setPalette(palette);
    auto *layout = new QVBoxLayout(&sheet);
    // Adds a caption and a widget as one line. The widgets are made without a parent; adding the
    // row to the sheet's layout hands them to the sheet, which deletes them. The fixed label width
    // lines the widgets up, and the stretch keeps them from being pulled across the sheet.
    auto addRow = [&](const QString &name, QWidget *widget) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(name);
        label->setFixedWidth(260);
        row->addWidget(label);
        row->addWidget(widget);
        row->addStretch();
        layout->addLayout(row);
    };
    auto *plain = new ICustomSlider(Qt::Horizontal, 1);
    plain->setValue(30, false, false);
    addRow("slider, default look, 30", plain);
    auto *camera = new ICustomSlider(Qt::Horizontal, 1);
    camera->setCustomStyle(2, 12, 5, QColor(102, 102, 102), QColor(221, 221, 221), false);
    camera->setValue(75, false, false);
    addRow("slider, camera look, 75", camera);
    auto *swapped = new ICustomSlider(Qt::Horizontal, 1);
    swapped->setCustomStyle(QColor(102, 102, 102), QColor(221, 221, 221), true);
    swapped->setValue(60, false, false);
    addRow("slider, pages swapped", swapped);
    auto *autoOn = new ICustomSlider(true, Qt::Horizontal, 1);
    autoOn->setValue(40, true, false);
    addRow("with Auto, checked (disabled)", autoOn);
    // Built like the row above and given the same value; only the second argument of setValue()
    // differs, so the two rows show what that flag does.
    auto *autoOff = new ICustomSlider(true, Qt::Horizontal, 1);
    autoOff->setValue(40, false, false);
    addRow("with Auto, unchecked", autoOff);
    auto *vertical = new ICustomSlider(Qt::Vertical, 1);
    vertical->setValue(50, false, false);
    addRow("vertical", vertical);
    auto *off = new ISwitchButton;
    addRow("switch off", off);
    auto *on = new ISwitchButton;
    // Turned off before the status is set, so the switch is not caught halfway through its slide.
    on->setAnimation(false);
    on->setSwitchStatus(true);
    addRow("switch on", on);
    auto *disabled = new ISwitchButton;
    disabled->setAnimation(false);
    disabled->setSwitchStatus(true);
    // The only difference from the row above, so a change in looks between the two comes from the
    // disabled state.
    disabled->setEnabled(false);
    addRow("switch on, disabled", disabled);
    writeWindow(path("sliders_switch.png"), &sheet);
}

void TestKitGallery::settingsDialog()
{
    // The settings and the application state are filled in before the dialog is built, because
    // nothing below hands them to it later.
    IConfigureService::instance()->set(&ISettings::watermarkEnable, true);
    IConfigureService::instance()->set(&ISettings::watermarkContent, QStringLiteral("Pallarix"));
    IConfigureService::instance()->set(&ISettings::photoFormat, QStringLiteral("jpg"));
    IConfigureService::instance()->set(&ISettings::fileName, QStringLiteral("img"));
    IConfigureService::instance()->set(&ISettings::fileNum, 1);
    IConfigureService::instance()->set(&ISettings::fileNumLength, 4);
    IConfigureService::instance()->set(&ISettings::fileNumOffset, 1);
    IConfigureService::instance()->set(&ISettings::photoPath,
                                       QStringLiteral("/home/user/Pictures/Pallarix/"));
    IConfigureService::instance()->set(&ISettings::videoPath,
                                       QStringLiteral("/home/user/Videos/Pallarix/"));
    IConfigureService::instance()->set(&ISettings::documentPath,
                                       QStringLiteral("/home/user/Documents/Pallarix/"));
    appState().softwareVersion = QStringLiteral("1.0.0");
    // The list has to contain 1033, the language chosen in initTestCase().
    appState().languages = { { QStringLiteral("1033"), QStringLiteral("English") },
                             { QStringLiteral("2052"), QStringLiteral("简体中文") } };
    IConfigureService::instance()->set(&ISettings::takePhotoHotkey, QStringLiteral("Space"));
    IConfigureService::instance()->set(&ISettings::watermarkTransparent, 80);
    ISettingFrame dialog(nullptr, nullptr);
    // Runs the event loop until the switch has reached its end position. Without this wait the
    // watermark page could be drawn in mid-slide. On a timeout the test stops here and writes no
    // pictures.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.watermarkSwitch()->startX(), dialog.watermarkSwitch()->endX(),
                              kHangMs);
    // The names follow the order of the tabs: files[0] goes with tab(0), and files[4] with tab(4).
    // The loop's limit of 5 must match this list.
    const char *files[] = { "settings_general.png", "settings_format.png", "settings_storage.png",
                            "settings_watermark.png", "settings_hotkey.png" };
    for (int page = 0; page < 5; ++page) {
        dialog.tab(page)->click();
        writeWindow(path(files[page]), &dialog);
    }
    // The loop above left the hotkey page open, so the click is sent straight to the switch, and
    // tab(3) then brings the watermark page back for the picture. Without animation the switch
    // changes at once.
    dialog.watermarkSwitch()->setAnimation(false);
    QTest::mouseClick(dialog.watermarkSwitch(), Qt::LeftButton);
    dialog.tab(3)->click();
    writeWindow(path("settings_watermark_off.png"), &dialog);
    dialog.hide();
    // The settings service outlives this test, so the watermark is turned off again for the tests
    // after it.
    IConfigureService::instance()->set(&ISettings::watermarkEnable, false);

    IHotkeySetting hotkey(nullptr);
    // The text is set directly; no key presses are sent.
    hotkey.setHotkeyText(QStringLiteral("Ctrl+Shift+F5"));
    writeWindow(path("settings_hotkey_capture.png"), &hotkey);
}

void TestKitGallery::titleBar()
{
    appState().logoName = QStringLiteral("logo1.png");
    QWidget window;
    window.resize(1600, 40);
    // The title bar has the same size as its window, so the picture shows the bar alone on its
    // backdrop.
    IEditTitle title(nullptr, &window);
    title.resize(1600, 40);
    writeWindow(path("titlebar_tabs.png"), &window);
    // The page number and the camera's resolutions go into the shared state first, because
    // updateResolutions() takes no arguments and gets nothing from this test directly.
    appState().pageToken = 2;
    appState().camera.resolutions = { { QSize(1920, 1080), QSize(1920, 1080), 30 },
                                      { QSize(1280, 720), QSize(1280, 720), 30 } };
    // Equal to the first entry of the list, so the current choice is one that is on offer.
    appState().camera.resolution = { QSize(1920, 1080), QSize(1920, 1080), 30 };
    title.updateResolutions();
    title.switchPage(2);
    ICameraInfo camera;
    camera.name = QStringLiteral("Document camera");
    title.updateCameraResources({ camera });
    writeWindow(path("titlebar_visualizer.png"), &window);
    title.setButtonEnable(false);
    writeWindow(path("titlebar_tabs_disabled.png"), &window);
    // Walks the enum by number, so a mode added between the two ends gets its picture without a
    // change here. The number also goes into the file name, so giving the modes new values renames
    // the files.
    for (int mode = IEditTitle::RecordMode; mode <= IEditTitle::AutoScannerMode; ++mode) {
        title.switchMode(IEditTitle::TextMode(mode));
        writeWindow(path(qPrintable(QStringLiteral("titlebar_mode%1.png").arg(mode))), &window);
    }
    // Page 2 was set for this test only; the next one starts from page 0 again.
    appState().pageToken = 0;
}

void TestKitGallery::selectionAndCameraWindows()
{
    QWidget page;
    page.resize(960, 640);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(90, 110, 130));
    page.setPalette(palette);
    IFreeZoneWidget zone(&page);
    zone.setPainterState(true);
    // Lies wholly inside the 960 by 640 page: it runs from x 200 to 620 and from y 120 to 420.
    zone.setSelectRect(QRect(200, 120, 420, 300));
    writeWindow(path("selection_rectangle.png"), &page);
    // The next picture uses the same page, and the selection would otherwise still be on it.
    zone.hide();

    // The secondary window with a drawn frame (no camera needed).
    ISmallCamera small(nullptr, nullptr, &page);
    // A new QImage holds undefined pixels, so the gradient is painted over the whole frame before
    // anything else.
    QImage frame(1920, 1080, QImage::Format_RGB888);
    QPainter painter(&frame);
    QLinearGradient desk(0, 0, 1920, 1080);
    desk.setColorAt(0, QColor(60, 50, 40));
    desk.setColorAt(1, QColor(120, 100, 80));
    painter.fillRect(frame.rect(), desk);
    // A square in the exact centre, with 560 pixels free at left and right and 140 above and
    // below. If the frame were stretched or shifted on its way to the window, it would show at
    // once.
    painter.fillRect(QRect(560, 140, 800, 800), QColor(245, 245, 240));
    painter.end();
    // The frame is handed in directly, in place of one from a camera. The painter has already
    // ended, so the image is complete.
    small.slPreviewImage(frame);
    small.move(90, 25);
    small.show();
    writeWindow(path("secondary_camera.png"), &page);

    // The dialog as it stands with the synthetic camera open at 1920x1080.
    const QList<ICameraInfo> cameras = ICamera::instance()->validCameras(false);
    // first() must not be called on an empty list, so the test stops here if no camera was found.
    QVERIFY(!cameras.isEmpty());
    // Stored by value in the shared state; the sizes added below change this entry and not the
    // list.
    appState().camera = cameras.first();
    for (const QSize size : { QSize(1280, 720), QSize(1920, 1080), QSize(3264, 2448) })
        appState().camera.resolutions.append({ size, size, 30 });
    // Index 1 is the 1920 by 1080 size just added, provided the camera brought no sizes of its
    // own. Own sizes would come first and move it.
    appState().camera.resolution = appState().camera.resolutions[1];
    ICameraSettingFrame visualizer(nullptr, IBaseFrame::VISUALIZER);
    visualizer.initCamera(); // as the page does before it shows the dialog
    visualizer.initResolution();
    writeWindow(path("camera_settings_visualizer.png"), &visualizer);
    // Starts from a fresh set, so nothing reported by the camera gets into the picture. The four
    // parameters below are then given fixed numbers, and the rest keep their defaults.
    appState().camera.parameter = CameraParameterData();
    appState().camera.parameter.focus = { 0, 1023, 512, 512, false };
    appState().camera.parameter.exposure = { 1, 5000, 300, 1200, false };
    appState().camera.parameter.brightness = { -64, 64, 0, 16, false };
    appState().camera.parameter.contrast = { 0, 100, 50, 70, false };
    ICameraSettingFrame doccamera(nullptr, IBaseFrame::DOCCAMERA);
    // Unchecked before initParameter() runs, so the exposure row is filled in with the box already
    // off.
    doccamera.slider(ICameraSettingFrame::Exposure)->setChecked(false);
    doccamera.initParameter();
    writeWindow(path("camera_settings_doccamera.png"), &doccamera);
}

QTEST_MAIN(TestKitGallery)
#include "tst_kitgallery.moc"
