// The title bar on a real main window (resolution filter and choice, tabs, modes, window
// buttons, dragging) and the selection rectangle.

#include "../../testhome.h"
#include "../../testtime.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "app/iinifile.h"
#include "customui/components/iedittitle.h"
#include "customui/components/ifreezonewidget.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"
#include "shell/mainframe.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

// Checks the title bar on one real main window, then the selection rectangle on widgets of its
// own. The window tests share m_frame, m_title and the global appState(), and Qt Test runs the
// slots in the order they are declared, so a test that changes the page, the enabled state or the
// geometry hands that on to those after it. The URL handlers set at the start turn opened folders
// and web pages into entries of m_opened. Drags are sent as single press, move and release events,
// which have been handled by the time the helper returns.
CameraResolution entry(int w, int h, int realW = 0, int realH = 0)
{
    // A real size left out falls back to the listed one: entry(1280, 960) has 1280x960 for both,
    // while entry(1280, 720, 2560, 1440) keeps the two apart.
    return { QSize(w, h), QSize(realW ? realW : w, realH ? realH : h), 30 };
}

// Reads the entries in index order, whether or not the box is visible, so a test can compare the
// filled list even where the title bar hides it.
QStringList comboTexts(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Takes the local and the global position separately, so a test can hold the local point still
// while the pointer travels on the screen, as happens when a window follows the pointer.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, QPoint global)
{
    // The button state describes the time after the event: a release no longer has the left button
    // down, while a press and a move do.
    QMouseEvent event(type, pos, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestEditTitle : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this by its name through the meta-object, so it has to stay a slot
    // that takes one QUrl, and the name must match the string given to setUrlHandler.
    void opened(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        // The home folder and the environment variable come before the window, so whatever it
        // reads while it is built or in InitData already sees them.
        useTemporaryHome(m_home);
        qputenv("PALLARIX_SYNTHETIC_CAMERA", "1");
        // Set before the window is built; the fixed pixel figures checked below, such as the
        // height of 40, are tested with this value in place.
        IGSQUARERATE = 1.0;
        m_frame = new MainFrame(nullptr);
        m_frame->InitData();
        // If the window is not exposed in time, QVERIFY returns from here with m_title still null.
        // Qt Test then skips the test functions, so none of them uses the pointer.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
        m_title = m_frame->title();
        // From here on, file and https URLs go to opened() instead of a file manager or browser,
        // for the whole process.
        QDesktopServices::setUrlHandler("file", this, "opened");
        QDesktopServices::setUrlHandler("https", this, "opened");
    }
    void cleanupTestCase()
    {
        // The handlers refer to this object, so they are taken back before it goes. The window is
        // deleted here as well, while the temporary home still exists: m_home is destroyed later,
        // with the test object.
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("https");
        delete m_frame;
    }

    void logoLooksTheSameWhileDisabled()
    {
        // The partial-capture frame disables the title bar; its logo stays as it is.
        const QImage enabled = m_title->logo()->grab().toImage();
        m_title->setEnabled(false);
        // Disabling the bar disables its children too, and a QLabel would by default draw its
        // pixmap in the style's greyed form; this picture would then differ from the first.
        const QImage disabled = m_title->logo()->grab().toImage();
        // Switched on again before the comparison, because a failing QCOMPARE returns at once and
        // would leave the shared bar disabled for the later tests.
        m_title->setEnabled(true);
        QCOMPARE(disabled, enabled);
    }

    void construction()
    {
        // These checks describe the bar right after start, so they have to run before the tests
        // that switch pages or restore the window.
        QCOMPARE(m_title->height(), 40);
        QVERIFY(!m_title->logo()
                     ->pixmap(Qt::ReturnByValue)
                     .isNull()); // our own logo from the resources folder
        QCOMPARE(m_title->logo()->size(), QSize(200, 40));
        // Restore on show and Maximize hidden is the pair that belongs to a maximised window;
        // dragging() sees it swap. isHidden() reads the widget's own flag and does not depend on
        // its ancestors being on screen.
        QVERIFY(m_title->button(IEditTitle::Maximize)->isHidden());
        QVERIFY(!m_title->button(IEditTitle::Restore)->isHidden());
        QVERIFY(m_title->button(IEditTitle::GridSwitch)->isHidden());
        // Page numbers and named buttons must lead to the same widgets; the first and the last tab
        // are compared by pointer.
        QCOMPARE(m_title->tabButton(0), m_title->button(IEditTitle::FileProcessingTab));
        QCOMPARE(m_title->tabButton(3), m_title->button(IEditTitle::CameraScannerTab));
        QCOMPARE(m_title->tabButton(3)->size(), QSize(150, 32));
        QVERIFY(m_title->resolutionCombo()->isHidden());
        QVERIFY(m_title->cameraCombo()->isHidden());
    }

    // Every size the camera gives, whatever the page's shape, except an enlarged one that would
    // stretch its mode's pictures; the box shows what streams.
    void resolutionFilter_data()
    {
        QTest::addColumn<int>("token");
        QTest::addColumn<QList<CameraResolution>>("modes");
        // The size being streamed before the update, which need not be among the modes.
        QTest::addColumn<QSize>("current");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QSize>("chosen"); // appState().camera.resolution afterwards
        // The record starts with a real size of 7x7, so any other value here shows that the
        // matching entry was taken over whole, not just its size.
        QTest::addColumn<QSize>("chosenReal");
        QTest::addColumn<bool>("shown"); // the box, on the title bar
        const QList<CameraResolution> mixed
            = { entry(1920, 1080), entry(1280, 960), entry(1280, 720, 2560, 1440) };
        const QList<CameraResolution> only43
            = { entry(2048, 1536), entry(1600, 1200), entry(640, 480) };
        // Shapes compared with the real size: 3648x2736 and 3264x2448 are both 1.333, so that
        // entry stays. 4320x3420 is 1.263 against 1.333 and would stretch the picture, so it is
        // dropped.
        const QList<CameraResolution> enlarged
            = { entry(1920, 1080), entry(3648, 2736, 3264, 2448), entry(4320, 3420, 3264, 2448),
                entry(1366, 768) };
        // clang-format off
        QTest::newRow("16:9 and 4:3 on token 2")
            << 2 << mixed << QSize(1280, 720) << QStringList { "1920x1080", "1280x960", "1280x720" }
            << QSize(1280, 720) << QSize(2560, 1440) << true;
        QTest::newRow("only 4:3 on token 2, streaming 1600x1200")
            << 2 << only43 << QSize(1600, 1200) << QStringList { "2048x1536", "1600x1200", "640x480" }
            << QSize(1600, 1200) << QSize(1600, 1200) << true;
        QTest::newRow("only 4:3 on token 2, streaming 2048x1536")
            << 2 << only43 << QSize(2048, 1536) << QStringList { "2048x1536", "1600x1200", "640x480" }
            << QSize(2048, 1536) << QSize(2048, 1536) << true;
        QTest::newRow("1920x1080 on token 3")
            << 3 << mixed << QSize(1920, 1080) << QStringList { "1920x1080", "1280x960", "1280x720" }
            << QSize(1920, 1080) << QSize(1920, 1080) << true;
        // A size the box lacks: the largest entry with no more pixels, else the smallest.
        QTest::newRow("below 1600x1200")
            << 2 << mixed << QSize(1600, 1200) << QStringList { "1920x1080", "1280x960", "1280x720" }
            << QSize(1280, 960) << QSize(1280, 960) << true;
        // 1024x576 has 589,824 pixels, fewer than each entry offers. The smallest, 1280x720 with
        // 921,600, is taken, and its real size of 2560x1440 comes with it.
        QTest::newRow("below none")
            << 2 << mixed << QSize(1024, 576) << QStringList { "1920x1080", "1280x960", "1280x720" }
            << QSize(1280, 720) << QSize(2560, 1440) << true;
        // The same 1024x576 that ends at the smallest entry on token 2 ends at the largest on
        // token 3: the fallback depends on the page.
        QTest::newRow("the Doccamera's largest")
            << 3 << mixed << QSize(1024, 576) << QStringList { "1920x1080", "1280x960", "1280x720" }
            << QSize(1920, 1080) << QSize(1920, 1080) << true;
        QTest::newRow("stretched entry left out")
            << 3 << enlarged << QSize(3648, 2736) << QStringList { "1920x1080", "3648x2736", "1366x768" }
            << QSize(3648, 2736) << QSize(3264, 2448) << true;
        // Hiding the box does not skip the work: on token 1 the list is still filled and the
        // record still gets the entry's real size.
        QTest::newRow("all on token 1, not shown")
            << 1 << mixed << QSize(1280, 960) << QStringList { "1920x1080", "1280x960", "1280x720" }
            << QSize(1280, 960) << QSize(1280, 960) << false;
        // Nothing to offer: the record keeps its resolution, no 0x0, and no empty box.
        QTest::newRow("a camera that lists none")
            << 3 << QList<CameraResolution>() << QSize(1920, 1080)
            << QStringList() << QSize(1920, 1080) << QSize(7, 7) << false;
        // clang-format on
    }
    void resolutionFilter()
    {
        QFETCH(int, token);
        QFETCH(QList<CameraResolution>, modes);
        QFETCH(QSize, current);
        QFETCH(QStringList, listed);
        QFETCH(QSize, chosen);
        QFETCH(QSize, chosenReal);
        QFETCH(bool, shown);
        appState().pageToken = token;
        appState().camera.resolutions = modes;
        // A real size of 7x7 and a rate of 5 match none of the modes, so a record left alone can
        // be told from one that was updated.
        appState().camera.resolution = { current, QSize(7, 7), 5 };
        // Attached before the update, so a signal sent while the box is cleared and refilled would
        // be counted. The string form names the int signature of the signal.
        QSignalSpy changes(m_title->resolutionCombo(), SIGNAL(currentIndexChanged(int)));
        m_title->updateResolutions();
        QCOMPARE(comboTexts(m_title->resolutionCombo()), listed);
        QCOMPARE(changes.count(), 0); // refilled with signals blocked: nothing applied
        QCOMPARE(appState().camera.resolution.size, chosen);
        QCOMPARE(appState().camera.resolution.realSize, chosenReal);
        QCOMPARE(!m_title->resolutionCombo()->isHidden(), shown);
        // The label is made from the listed size, not the real one: the mode with the real size
        // 2560x1440 reads "1280x720".
        if (shown)
            QCOMPARE(m_title->resolutionCombo()->currentText(),
                     QString("%1x%2").arg(chosen.width()).arg(chosen.height()));
        // The token is global, so it is put back for the tests that follow. A row that fails
        // earlier skips this, but the next row sets its own token first.
        appState().pageToken = 0;
    }

    // setResolution applies a listed size (configuration written), refuses an absent one.
    void setResolution()
    {
        appState().pageToken = 2;
        appState().camera.resolutions = { entry(1920, 1080), entry(1280, 720) };
        appState().camera.resolution = entry(1920, 1080);
        // Fills the box from the two modes; setResolution() accepts just what is listed there.
        m_title->updateResolutions();
        // A refused size must leave both sides as they were, the box and the record, so both are
        // checked.
        QVERIFY(!m_title->setResolution(entry(1280, 960)));
        QCOMPARE(m_title->resolutionCombo()->currentText(), QString("1920x1080"));
        QCOMPARE(appState().camera.resolution.size, QSize(1920, 1080));
        QVERIFY(m_title->setResolution(entry(1280, 720)));
        QCOMPARE(m_title->resolutionCombo()->currentText(), QString("1280x720"));
        QCOMPARE(appState().camera.resolution.size, QSize(1280, 720));
        // Reads the values back by key from the ini file, so the group and key names are part of
        // what this test fixes.
        QSettings ini(iniFilePath(), QSettings::IniFormat);
        QCOMPARE(ini.value("cameraresolution/width").toInt(), 1280);
        QCOMPARE(ini.value("cameraresolution/height").toInt(), 720);
        m_title->setResolutionIndex(7); // out of range: nothing
        QCOMPARE(m_title->resolutionCombo()->currentIndex(), 1);
        appState().pageToken = 0;
    }

    void tabsAndModes()
    {
        // One click has to carry through to the global token, the checked tab and the visibility
        // of the resolution box.
        m_title->button(IEditTitle::DocumentCameraTab)->click();
        QCOMPARE(appState().pageToken.load(), 2);
        QVERIFY(m_title->tabButton(2)->isChecked());
        QVERIFY(!m_title->resolutionCombo()->isHidden());
        m_title->button(IEditTitle::BookScannerTab)->click();
        QCOMPARE(appState().pageToken.load(), 1);
        QVERIFY(m_title->resolutionCombo()->isHidden());
        m_title->switchPage(3);
        QVERIFY(m_title->tabButton(3)->isChecked());
        QVERIFY(!m_title->resolutionCombo()->isHidden());
        m_title->switchPage(7); // nothing
        QVERIFY(m_title->tabButton(3)->isChecked());
        // The switch now starts at the window instead of the bar, and the bar's tab has to follow.
        m_frame->switchPage(IBaseFrame::DOCUMENT, true);
        QVERIFY(m_title->tabButton(0)->isChecked());

        // The log is shared by the tests, and the comparison below is against the whole list, so
        // older entries have to go first.
        m_opened.clear();
        // Two different folders inside the temporary home, so the URLs show which button opened
        // which.
        IConfigureService::instance()->set(&ISettings::videoPath, m_home.filePath("video") + "/");
        IConfigureService::instance()->set(&ISettings::photoPath, m_home.filePath("photo") + "/");
        m_title->switchMode(IEditTitle::TimelapseMode);
        QCOMPARE(m_title->modeStack()->currentIndex(), 3);
        m_title->modeButton(IEditTitle::TimelapseMode)->click();
        // click() works on an enabled button whether or not it is on the page in view, so the
        // stack needs no switch to ContinuousMode first.
        m_title->modeButton(IEditTitle::ContinuousMode)->click();
        // The order matters: the timelapse button opens the video folder and the continuous button
        // the photo folder.
        QCOMPARE(m_opened,
                 QList<QUrl>({ QUrl::fromLocalFile(appSettings().videoPath),
                               QUrl::fromLocalFile(appSettings().photoPath) }));
        m_title->switchMode(IEditTitle::NoneMode);
        QCOMPARE(m_title->modeStack()->currentIndex(), 0);

        m_opened.clear();
        m_title->button(IEditTitle::Website)->click();
        // The address reaches the log only if its scheme has a handler, so appState().website has
        // to be an https or file URL here.
        QCOMPARE(m_opened, QList<QUrl>({ QUrl(appState().website) }));

        // Tab 1 stands for the group; the buttons are enabled again because the later tests use
        // the same bar.
        m_title->setButtonEnable(false);
        QVERIFY(!m_title->tabButton(1)->isEnabled());
        m_title->setButtonEnable(true);
    }

    // Filled without opening anything.
    void cameraResources()
    {
        ICameraInfo a;
        a.name = "Left";
        ICameraInfo b;
        b.name = "Right";
        // Two cameras bring up the box, list the names in the order given and select the first.
        m_title->updateCameraResources({ a, b });
        QVERIFY(!m_title->cameraCombo()->isHidden());
        QCOMPARE(comboTexts(m_title->cameraCombo()), QStringList({ "Left", "Right" }));
        QCOMPARE(m_title->cameraCombo()->currentIndex(), 0);
        // Hides the box by itself, without a new camera list.
        m_title->setVisibleCameraResources(false);
        QVERIFY(m_title->cameraCombo()->isHidden());
    }

    void dragging()
    {
        // The window has to be in its normal state first, since a drag on a maximised one restores
        // it and would upset the positions compared below.
        m_frame->showNormal();
        m_frame->setGeometry(100, 100, 1300, 800);
        QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isMaximized(), kHangMs);
        QSignalSpy moved(m_title, &IEditTitle::sgMove);
        // The reference for the drag further down; it holds there only because the geometry is put
        // back after the edge checks.
        const QPoint start = m_frame->pos();

        // Within 8 px of an edge the bar does not drag (the window's border zones may
        // resize it: the opposite corner stays).
        const QRect before = m_frame->geometry();
        // The flag names the corner that must stay. Left (x = 3) and top (y = 4) may resize
        // towards the pointer, which keeps the bottom right; 5 px from the right edge it is the
        // top left that stays.
        const QList<QPair<QPoint, bool>> edges = { { QPoint(3, 20), true },
                                                   { QPoint(200, 4), true },
                                                   { QPoint(m_title->width() - 5, 20), false } };
        for (const auto &edge : edges) {
            // A resize at one edge would shift the next grab point, so each pass starts from the
            // same rectangle.
            m_frame->setGeometry(before);
            const QPoint p = edge.first;
            sendMouse(m_title, QEvent::MouseButtonPress, p, m_title->mapToGlobal(p));
            sendMouse(m_title, QEvent::MouseMove, p + QPoint(30, 30),
                      m_title->mapToGlobal(p) + QPoint(30, 30));
            sendMouse(m_title, QEvent::MouseButtonRelease, p, m_title->mapToGlobal(p));
            if (edge.second)
                QCOMPARE(m_frame->geometry().bottomRight(), before.bottomRight());
            else
                QCOMPARE(m_frame->geometry().topLeft(), before.topLeft());
        }
        QCOMPARE(moved.count(), 0);
        m_frame->setGeometry(before);

        // A drag moves by the pointer's way, one sgMove per drag.
        const QPoint inside(300, 20);
        // Worked out once, before the window moves; the offsets below are all measured from this
        // press point.
        const QPoint global = m_title->mapToGlobal(inside);
        sendMouse(m_title, QEvent::MouseButtonPress, inside, global);
        sendMouse(m_title, QEvent::MouseMove, inside, global + QPoint(40, 10));
        // The offset is the total way from the press, not a further step: the window ends at start
        // + (60, 25), not at the sum (100, 35).
        sendMouse(m_title, QEvent::MouseMove, inside, global + QPoint(60, 25));
        sendMouse(m_title, QEvent::MouseButtonRelease, inside, global + QPoint(60, 25));
        QCOMPARE(m_frame->pos(), start + QPoint(60, 25));
        QCOMPARE(moved.count(), 1);

        // A maximised window is restored once, with one sgMove for the whole drag.
        m_frame->showMaximized();
        // The change of state may arrive late from the window system, so it is waited for before
        // the press.
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->isMaximized(), kHangMs);
        moved.clear();
        sendMouse(m_title, QEvent::MouseButtonPress, inside, m_title->mapToGlobal(inside));
        // The window has changed place by being maximised, so the global point of the earlier drag
        // cannot be used again.
        const QPoint g = m_title->mapToGlobal(inside);
        // Three moves, up to (30, 15), so that one sgMove per move event would show as a count
        // above 1.
        for (int step = 1; step <= 3; ++step)
            sendMouse(m_title, QEvent::MouseMove, inside, g + QPoint(10 * step, 5 * step));
        sendMouse(m_title, QEvent::MouseButtonRelease, inside, g);
        QVERIFY(!m_frame->isMaximized());
        QCOMPARE(moved.count(), 1);
        // The two buttons have to swap along with the state, though the restore came from a drag
        // and not from a click on them.
        QVERIFY(!m_title->button(IEditTitle::Maximize)->isHidden());
        QVERIFY(m_title->button(IEditTitle::Restore)->isHidden());

        // Double click: maximise, then restore.
        QTest::mouseDClick(m_title, Qt::LeftButton, Qt::NoModifier, inside);
        QTRY_VERIFY_WITH_TIMEOUT(m_frame->isMaximized(), kHangMs);
        QVERIFY(m_title->button(IEditTitle::Maximize)->isHidden());
        QTest::mouseDClick(m_title, Qt::LeftButton, Qt::NoModifier, inside);
        QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isMaximized(), kHangMs);
    }

    // ---- selection rectangle ----------------------------------------------------------------

    void selectionFirst()
    {
        // The area is not shown; its size is enough for the zone to lay itself out.
        QWidget area;
        area.resize(1920, 1080);
        // Declared after its parent, so it is destroyed first. The other way round the parent
        // would try to delete an object on the stack.
        IFreeZoneWidget zone(&area);
        QCOMPARE(zone.size(), QSize(1920, 1080));
        // 800x600 in the middle: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. QRect corners
        // are inclusive, so the far one is 560 + 799 = 1359 and 240 + 599 = 839.
        QCOMPARE(zone.getSelectRect(), QRect(QPoint(560, 240), QPoint(1359, 839)));
        QVERIFY(!zone.painterState());
        // 9 is the value while nothing is being dragged; selectionDrag() expects it again after
        // the release.
        QCOMPARE(zone.controlType(), 9);
        zone.setSelectRect(QRect(1500, 900, 600, 400)); // outside: the centred 800x600
        QCOMPARE(zone.getSelectRect(), QRect(QPoint(560, 240), QPoint(1359, 839)));
        zone.setSelectMaxSize();
        QCOMPARE(zone.getSelectRect(), QRect(0, 0, 1920, 1080));
    }

    // A work area under 800x600: the whole area, no endless fallback.
    void selectionSmallArea()
    {
        QWidget area;
        area.resize(640, 480);
        IFreeZoneWidget zone(&area);
        // 800x600 does not fit into 640x480, so the first rectangle is the area itself.
        QCOMPARE(zone.getSelectRect(), QRect(0, 0, 640, 480));
        // This one would reach x = 699 in a width of 640. The fallback of 800x600 does not fit
        // either, so the zone ends at the whole area again.
        zone.setSelectRect(QRect(600, 400, 100, 100));
        QCOMPARE(zone.getSelectRect(), QRect(0, 0, 640, 480));
    }

    void selectionDrag_data()
    {
        QTest::addColumn<QPoint>("grab");
        QTest::addColumn<QList<QPoint>>("moves"); // pointer positions after the press
        QTest::addColumn<QRect>("expected");
        // What the press takes hold of: 0 the top-left corner, 1 the middle of the top edge, 5 the
        // bottom-right corner, 8 the inside.
        QTest::addColumn<int>("type");
        // The rectangle a new zone has in a 1920x1080 area, the start of each row.
        const QRect first(QPoint(560, 240), QPoint(1359, 839));
        // clang-format off
        QTest::newRow("top-left past bottom-right stops at 200")
            << first.topLeft() << QList<QPoint>{{1300, 800}}
            << QRect(QPoint(560, 240), QPoint(1359, 839)) << 0;
        // The step to (1159, 639) still leaves 201 px each way, counted with both edges, and is
        // taken. (1200, 700) would leave 160x140 and is refused, so the last good corner remains.
        QTest::newRow("top-left in small steps stops at 200")
            << first.topLeft() << QList<QPoint>{{900, 500}, {1159, 639}, {1200, 700}}
            << QRect(QPoint(1159, 639), QPoint(1359, 839)) << 0;
        // The axes are judged apart: x = -20 lies outside and leaves the left edge at 560, while y
        // = 100 moves the top.
        QTest::newRow("top-left left of 0: that axis stays")
            << first.topLeft() << QList<QPoint>{{-20, 100}}
            << QRect(QPoint(560, 100), QPoint(1359, 839)) << 0;
        // The first move reaches the last pixel, (1919, 1079). In the second, x = 1925 is outside
        // and stays at 1919, but y goes back to 1000.
        QTest::newRow("bottom-right past the area")
            << first.bottomRight() << QList<QPoint>{{1919, 1079}, {1925, 1000}}
            << QRect(QPoint(560, 240), QPoint(1919, 1000)) << 5;
        // 959 is the middle between 560 and 1359. The sideways part of the move, down to x = 700,
        // has no effect on this grip.
        QTest::newRow("top-centre moves top only")
            << QPoint(959, 240) << QList<QPoint>{{700, 100}}
            << QRect(QPoint(560, 100), QPoint(1359, 839)) << 1;
        // The first move shifts by 560, which puts the right edge exactly on 1919. The next 10 px
        // to the right are refused, while the 60 px down are taken: top 300, bottom 899.
        QTest::newRow("move into the right border slides vertically")
            << QPoint(900, 500) << QList<QPoint>{{1460, 500}, {1470, 560}}
            << QRect(QPoint(1120, 300), QPoint(1919, 899)) << 8;
        // clang-format on
    }
    void selectionDrag()
    {
        QFETCH(QPoint, grab);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QRect, expected);
        QFETCH(int, type);
        QWidget area;
        area.resize(1920, 1080);
        IFreeZoneWidget zone(&area);
        // Editing off: no reaction.
        QTest::mousePress(&zone, Qt::LeftButton, Qt::NoModifier, grab);
        // Still 9 after a press, so a zone that is not being edited has not taken hold of
        // anything.
        QCOMPARE(zone.controlType(), 9);
        QTest::mouseRelease(&zone, Qt::LeftButton, Qt::NoModifier, grab);

        zone.setPainterState(true);
        sendMouse(&zone, QEvent::MouseButtonPress, grab, grab);
        // The grip is settled by the press alone, before the first move.
        QCOMPARE(zone.controlType(), type);
        for (const QPoint &p : moves)
            sendMouse(&zone, QEvent::MouseMove, p, p);
        sendMouse(&zone, QEvent::MouseButtonRelease, moves.last(), moves.last());
        QCOMPARE(zone.getSelectRect(), expected);
        // The release lets go of the grip and leaves the rectangle as the last move made it.
        QCOMPARE(zone.controlType(), 9);
    }

    void selectionKeysAndPaint()
    {
        QWidget area;
        // In 1000x700 the first rectangle runs from (100, 50) to (899, 649), so the pixel (10, 10)
        // checked below lies outside it and (500, 350) inside.
        area.resize(1000, 700);
        IFreeZoneWidget zone(&area);
        // Escape is swallowed in both states; other keys go on to the parent.
        for (bool editing : { false, true }) {
            zone.setPainterState(editing);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&zone, &escape);
            QVERIFY(escape.isAccepted());
            QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
            QApplication::sendEvent(&zone, &other);
            // The plain QWidget parent ignores the key as well, so the event comes back
            // unaccepted.
            QVERIFY(!other.isAccepted());
        }
        zone.setPainterState(false);
        QImage off(zone.size(), QImage::Format_ARGB32);
        // Starts from alpha 0, so the alpha values read below are those the zone painted.
        off.fill(Qt::transparent);
        // Empty flags on purpose: the default ones would also draw the window background and the
        // children, and the alpha would no longer be that of the zone's own painting.
        zone.render(&off, QPoint(), QRegion(), QWidget::RenderFlags());
        QCOMPARE(off.pixelColor(10, 10).alpha(), 0);
        zone.setPainterState(true);
        QImage on(zone.size(), QImage::Format_ARGB32);
        on.fill(Qt::transparent);
        zone.render(&on, QPoint(), QRegion(), QWidget::RenderFlags());
        QCOMPARE(on.pixelColor(10, 10).alpha(), 100); // outside dimmed
        QCOMPARE(on.pixelColor(500, 350).alpha(), 1); // inside nearly clear
        // The global rectangle may differ in place but not in size.
        QCOMPARE(zone.getGlobalSelectRect().size(), zone.getSelectRect().size());
    }

private:
    QTemporaryDir m_home;
    MainFrame *m_frame = nullptr;
    // Belongs to the window and is valid only until m_frame is deleted.
    IEditTitle *m_title = nullptr;
    // The URLs caught by opened(), in order; a test clears it before the action it checks.
    QList<QUrl> m_opened;
};

QTEST_MAIN(TestEditTitle)
#include "tst_edittitle.moc"
