// The camera settings dialog (percent conversions, the slider handlers, "Restore default",
// the Visualizer variant's lists) and the secondary camera window on synthetic cameras.

#include "../../testhome.h"
#include "../../testtime.h"
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "board/iboard.h"
#include "board/item/ipictureelemnt.h"
#include "camera/icamera.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "customui/components/icamerasettingframe.h"
#include "customui/components/islider.h"
#include "customui/components/ismallcamera.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QComboBox>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the camera settings dialog and the secondary camera window with real widgets, no main
// window, and cameras described by a small ini file. The dialog reads its ranges, sizes and camera
// ids from appState().camera, so each test fills in what it needs before it builds or refreshes
// the dialog. The ini path goes into an environment variable once, in initTestCase; a test changes
// the set of plugged cameras by rewriting that file. The log below collects what the camera
// prints, so a test can see which control values reached it.
QMutex g_logLock;
QStringList g_cameraLog; // the synthetic camera's control lines, any thread

// Stands in as Qt's message handler while sendsToCamera runs. The handler is called on the thread
// that logs, hence the lock; messages with another prefix are dropped.
void recordCamera(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith("synthetic camera")) {
        QMutexLocker locker(&g_logLock);
        g_cameraLog << message;
    }
}

// Looks for text anywhere in the lines kept so far. It takes the same lock as the handler, so a
// test can poll it while the camera is still logging.
bool cameraLogged(const QString &text)
{
    QMutexLocker locker(&g_logLock);
    return !g_cameraLog.filter(text).isEmpty();
}

// The default comes before the current value, as in the record: range(0, 100, 30, 80) stands at 80
// and goes back to 30.
ParameterData range(int minimum, int maximum, int defaultValue, int current)
{
    ParameterData data;
    data.minimum = minimum;
    data.maximum = maximum;
    data.defaultValue = defaultValue;
    data.current = current;
    return data;
}

// The local position is worked out at the time of the call, so a drag keeps its global course
// although the window moves under it. sendEvent delivers at once, and the caller can check the
// outcome on the next line.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint global)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase first; a slot ending in _data
// feeds the one of the same name.
class TestCameraSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The temporary home comes first, because the next line already reads the settings.
        useTemporaryHome(m_home);
        initAppState(appSettings().langId);
        // Later tests compare positions and sizes with fixed pixel numbers, so the scale must not
        // vary.
        IGSQUARERATE = 1.0;
        m_ini = m_home.filePath("cameras.ini");
        // The pids tell the two cameras apart when appState().camera names the main one. The mode
        // of the second one fixes the frame shape that secondaryWindow expects.
        writeIni("[main]\nname=Main\npid=0001\n"
                 "[second]\nname=Second\npid=0002\nmodes=MJPG 1920x1080@30\n");
        // Only the path is stored here, so later rewrites of the file need no second call.
        qputenv(SyntheticCameras::kVariable, m_ini.toUtf8());
    }

    // Each row checks both directions separately: value becomes percent, percentToSend becomes
    // sent. In the first row 512 of 1023 is 50.05 %, shown as 50, and 25 % of 1023 is 255.75, sent
    // as 256.
    void percents_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("percentToSend");
        QTest::addColumn<int>("sent");
        // clang-format off
        QTest::newRow("0-1023: 512 is 50 %, 25 % is 256") << 0 << 1023 << 512 << 50 << 25 << 256;
        // The minimum is taken off before the division: 0 lies 64 steps into a span of 128, which
        // is half.
        QTest::newRow("-64..64: 0 is 50 %")                << -64 << 64 << 0 << 50 << 100 << 64;
        QTest::newRow("-64..64: low end")                  << -64 << 64 << -64 << 0 << 0 << -64;
        // Both directions round to the nearest: 2499 of 4999 is 49.99 %, shown as 50, and 1 plus 1
        // % of 4999 is 50.99, sent as 51.
        QTest::newRow("1-5000 exposure")                   << 1 << 5000 << 2500 << 50 << 1 << 51;
        // clang-format on
    }
    void percents()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(int, percent);
        QFETCH(int, percentToSend);
        QFETCH(int, sent);
        // Starting from an empty record leaves focus as the one usable range; index 0 in the
        // conversions below is focus.
        appState().camera.parameter = CameraParameterData();
        appState().camera.parameter.focus = range(minimum, maximum, minimum, value);
        ICameraSettingFrame dialog(nullptr, IBaseFrame::DOCCAMERA);
        ICustomSlider *focus = dialog.slider(ICameraSettingFrame::Focus);
        // Auto must be off before initParameter, since a slider on Auto is disabled and this test
        // needs to move it.
        focus->setChecked(false);
        dialog.initParameter();
        QCOMPARE(dialog.ValueConverPercent(0, value).toInt(), percent);
        QCOMPARE(focus->value(), percent);
        QVERIFY(focus->isEnabled());
        // Moving the inner slider runs the dialog's handler as a user's drag would. In the low-end
        // row it already stands at 0, so the stored value simply stays at -64.
        focus->slider()->setValue(percentToSend);
        QCOMPARE(dialog.PercentConverValue(0, percentToSend).toInt(), sent);
        // The record holds device units, not percent.
        QCOMPARE(dialog.parameter().focus.current.toInt(), sent);
    }

    // An empty range (the null record before a camera reports, or max <= min): 0 %, nothing
    // sent, slider disabled.
    void emptyRange()
    {
        appState().camera.parameter = CameraParameterData();
        ICameraSettingFrame dialog(nullptr, IBaseFrame::DOCCAMERA);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!dialog.slider(i)->isEnabled());
        // Maximum equals minimum, so the span a percentage is divided by would be 0. Contrast gets
        // a valid range to show that one empty range does not disable its neighbour.
        appState().camera.parameter.brightness = range(10, 10, 10, 10);
        appState().camera.parameter.contrast = range(0, 255, 128, 64);
        dialog.initParameter();
        ICustomSlider *brightness = dialog.slider(ICameraSettingFrame::Brightness);
        QCOMPARE(dialog.ValueConverPercent(ICameraSettingFrame::Brightness, 10).toInt(), 0);
        QCOMPARE(brightness->value(), 0);
        QVERIFY(!brightness->isEnabled());
        // setValue also works on a disabled slider, so this reaches the handler and checks that it
        // refuses an empty range by itself.
        brightness->slider()->setValue(80);
        QCOMPARE(dialog.parameter().brightness.current.toInt(), 10); // nothing sent
        QVERIFY(dialog.slider(ICameraSettingFrame::Contrast)->isEnabled());
        // 64 of 255 is 25.1 %, shown as 25.
        QCOMPARE(dialog.slider(ICameraSettingFrame::Contrast)->value(), 25);
    }

    // "Restore default" leaves an Auto slider alone and sets the others to their defaults.
    void restoreDefault()
    {
        // Every current value differs from its default, so a value that was reset can be told from
        // one left alone.
        appState().camera.parameter = CameraParameterData();
        appState().camera.parameter.focus = range(0, 100, 30, 80);
        appState().camera.parameter.exposure = range(0, 100, 40, 90);
        appState().camera.parameter.brightness = range(-64, 64, 0, 32);
        appState().camera.parameter.saturation = range(0, 200, 100, 20);
        ICameraSettingFrame dialog(nullptr, IBaseFrame::DOCCAMERA);
        // Exposure becomes manual while focus keeps the Auto state a new dialog starts with; the
        // two then show both sides of the rule.
        dialog.slider(ICameraSettingFrame::Exposure)->setChecked(false);
        dialog.initParameter();
        ICustomSlider *focus = dialog.slider(ICameraSettingFrame::Focus);
        ICustomSlider *exposure = dialog.slider(ICameraSettingFrame::Exposure);
        QVERIFY(focus->isChecked());
        const int focusBefore = focus->value();
        QCOMPARE(exposure->value(), 90);
        // 32 lies 96 steps above -64 in a span of 128, which is 75 %. Its default 0 gives the 50 %
        // checked after the reset.
        QCOMPARE(dialog.slider(ICameraSettingFrame::Brightness)->value(), 75);
        // click() runs the handler before it returns, so the results can be compared without
        // waiting.
        dialog.button(12)->click();
        QCOMPARE(focus->value(), focusBefore);
        QVERIFY(focus->isChecked());
        // Still the current value 80, not the default 30.
        QCOMPARE(dialog.parameter().focus.current.toInt(), 80);
        QCOMPARE(exposure->value(), 40);
        QCOMPARE(dialog.parameter().exposure.current.toInt(), 40);
        QCOMPARE(dialog.slider(ICameraSettingFrame::Brightness)->value(), 50);
        QCOMPARE(dialog.parameter().brightness.current.toInt(), 0);
        QCOMPARE(dialog.parameter().saturation.current.toInt(), 100);
        QVERIFY(dialog.isChecked(ICameraSettingFrame::Focus));
        QVERIFY(!dialog.isChecked(ICameraSettingFrame::Exposure));
        QVERIFY(!dialog.isChecked(ICameraSettingFrame::Brightness));

        // Switching Auto on from code has to tick the box and lock the slider too.
        dialog.setAutoExposure(true);
        QVERIFY(exposure->isChecked());
        QVERIFY(!exposure->slider()->isEnabled());
    }

    // The open camera receives the device values: manual focus, then automatic focus.
    void sendsToCamera()
    {
        ICamera *camera = ICamera::instance();
        QList<ICameraInfo> cameras = camera->validCameras(false);
        QVERIFY(!cameras.isEmpty());
        cameras[0].resolution.size = QSize(640, 480);
        // The spy exists before openCamera, so a result that comes early is not missed.
        QSignalSpy result(camera, &ICamera::sgResult);
        QVERIFY(camera->openCamera(cameras[0], false, false));
        QVERIFY(result.wait(kHangMs));
        // Read only after the open has reported, because the dialog takes its ranges from this
        // copy.
        appState().camera.parameter = camera->cameraParameter();
        qInstallMessageHandler(recordCamera);
        ICameraSettingFrame dialog(nullptr, IBaseFrame::DOCCAMERA);
        ICustomSlider *focus = dialog.slider(ICameraSettingFrame::Focus);
        focus->setChecked(false);
        dialog.initParameter();
        QVERIFY(focus->isEnabled());
        // The expected number comes from the dialog's own conversion, as the focus range is the
        // camera's and not set by this test.
        const int sent = dialog.PercentConverValue(ICameraSettingFrame::Focus, 25).toInt();
        focus->slider()->setValue(25);
        // The control line may come from another thread some time after the slider moved, so the
        // log is polled.
        QTRY_VERIFY_WITH_TIMEOUT(cameraLogged(QString("focus_absolute %1").arg(sent)), kHangMs);
        focus->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(cameraLogged("focus_auto 1"), kHangMs);
        // A null handler brings back Qt's default one, so closing the camera is no longer
        // recorded.
        qInstallMessageHandler(nullptr);
        camera->closeCamera();
    }

    // Token 2: cameras from the camera layer; every size of appState().camera, 16:9 and 4:3, as
    // the title bar offers them, and the one that streams.
    void visualizerLists()
    {
        ICameraSettingFrame dialog(nullptr, IBaseFrame::VISUALIZER);
        QVERIFY(dialog.slider(0)->isHidden());
        QCOMPARE(dialog.colorMode(), 0);
        dialog.button(10)->click();
        QCOMPARE(dialog.colorMode(), 2);
        // The pair pid and vid picks the entry to select. The ini names no vid; ffff is what its
        // cameras match.
        appState().camera.pid = "0002";
        appState().camera.vid = "ffff";
        dialog.initCamera();
        QCOMPARE(dialog.cameraCombo()->count(), 2);
        QCOMPARE(dialog.cameraCombo()->currentText(), QString("Second"));
        // No camera has this pid, so nothing may be selected, rather than the first entry by
        // default.
        appState().camera.pid = "0009";
        dialog.initCamera();
        QCOMPARE(dialog.cameraCombo()->currentIndex(), -1);
        appState().camera.resolutions = { { QSize(1280, 720), QSize(1280, 720), 30 },
                                          { QSize(1920, 1080), QSize(1920, 1080), 30 },
                                          { QSize(1280, 960), QSize(1280, 960), 30 } };
        appState().camera.resolution = { QSize(1920, 1080), QSize(1920, 1080), 30 };
        dialog.initResolution();
        QCOMPARE(dialog.resolutionCombo()->count(), 3);
        QCOMPARE(dialog.resolutionCombo()->itemText(0), QString("1280x720"));
        QCOMPARE(dialog.resolutionCombo()->currentText(), QString("1920x1080"));
        appState().camera.resolution = { QSize(1280, 960), QSize(1280, 960), 30 };
        dialog.initResolution();
        QCOMPARE(dialog.resolutionCombo()->count(), 3);
        QCOMPARE(dialog.resolutionCombo()->currentText(), QString("1280x960"));
        // A size the camera streams but does not list is shown all the same.
        appState().camera.resolution = { QSize(1024, 576), QSize(1024, 576), 30 };
        dialog.initResolution();
        QCOMPARE(dialog.resolutionCombo()->count(), 4);
        QCOMPARE(dialog.resolutionCombo()->currentText(), QString("1024x576"));
    }

    // ---- secondary camera -------------------------------------------------------------------

    void secondaryWindow()
    {
        QWidget page;
        page.resize(800, 600);
        IBoard *board = IBoard::createPageBoard(ZK_IBOARD_ENUM::SCENE_VISUALIZER, &page);
        board->resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        appState().camera.pid = "0001";
        appState().camera.vid = "ffff";
        // Declared after page and therefore destroyed before it, as a child widget on the stack
        // must be.
        ISmallCamera window(nullptr, board, &page);
        QVERIFY(!window.isActive());
        QVERIFY(window.startSmallCamera());
        QCOMPARE(window.cameraInfo.name, QString("Second"));
        QVERIFY(window.isVisible());
        // Position is relative to the page; the height of the next check is 300 * 1080 / 1920 =
        // 168.75, cut to 168.
        QCOMPARE(window.pos(), QPoint(90, 25));
        // 1920x1080 frames size it 300x168.
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(300, 168), kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window.picture()->pixmap(Qt::ReturnByValue).isNull(), kHangMs);

        // Merge: the window hides and the frames go into the board.
        window.button(ISmallCamera::MergePhotos)->click();
        QVERIFY(window.isMergephoto());
        QVERIFY(!window.isVisible());
        // Hidden while merging, the window still counts as active because its camera keeps
        // running.
        QVERIFY(window.isActive());
        // The element appears only when the next frame arrives, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(board->smallCamera() != nullptr, kHangMs);
        // The picture element is selectable, so its bounding box has Qt's half-pixel margin.
        QCOMPARE(board->smallCamera()->pixmap().size(), QSize(300, 168));
        // Takes the element off the board and shows the window again before it returns.
        window.stopMergephoto();
        QVERIFY(board->smallCamera() == nullptr);
        QVERIFY(window.isVisible());

        // Switch camera lists only cameras that are not the main one.
        window.button(ISmallCamera::SwitchCamera)->click();
        QVERIFY(window.cameraCombo()->isVisible());
        QCOMPARE(window.cameraCombo()->count(), 1);
        QCOMPARE(window.cameraCombo()->itemText(0), QString("Second"));
        // A press on the window closes the combo; a drag stays inside the page.
        const QPoint start = window.mapToGlobal(QPoint(150, 100));
        // The press also gives the drag its starting point, so it must come before the moves.
        sendMouse(&window, QEvent::MouseButtonPress, start);
        QVERIFY(!window.cameraCombo()->isVisible());
        sendMouse(&window, QEvent::MouseMove, start + QPoint(2000, 2000));
        // A QRect's bottom right is its last pixel, so 799, 599 touches the edge of the 800 x 600
        // page.
        QCOMPARE(window.geometry().bottomRight(), QPoint(799, 599));
        sendMouse(&window, QEvent::MouseMove, start - QPoint(2000, 2000));
        QCOMPARE(window.pos(), QPoint(0, 0));
        sendMouse(&window, QEvent::MouseButtonRelease, start);

        // The toggle closes it.
        QVERIFY(window.startSmallCamera());
        // The second call returned true as well, although it closed the window: the result does
        // not say whether the window is open.
        QVERIFY(!window.isVisible());
        QVERIFY(window.cameraInfo.deviceId.isEmpty());
        QVERIFY(!window.isActive());
    }

    // A camera with the main camera's pid:vid is not offered; nor is anything with one camera.
    void sameModelNotOffered()
    {
        writeIni("[main]\nname=Main\npid=0001\n[twin]\nname=Twin\npid=0001\n");
        QWidget page;
        page.resize(800, 600);
        appState().camera.pid = "0001";
        appState().camera.vid = "ffff";
        // No board is needed, since the window never gets as far as merging.
        ISmallCamera window(nullptr, nullptr, &page);
        QVERIFY(!window.startSmallCamera());
        QVERIFY(!window.isVisible());
        writeIni("[main]\nname=Main\npid=0001\n");
        QVERIFY(!window.startSmallCamera());
        // Puts back the two cameras of initTestCase, which writes them just once for the whole
        // run.
        writeIni("[main]\nname=Main\npid=0001\n[second]\nname=Second\npid=0002\nmodes=MJPG "
                 "1920x1080@30\n");
    }

private:
    // Replaces the whole file. The local QFile closes on return, so the text is on disk before a
    // camera lookup reads it. Being no slot, it is not run as a test.
    void writeIni(const QString &text)
    {
        QFile file(m_ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QTemporaryDir m_home;
    QString m_ini;
};

QTEST_MAIN(TestCameraSettings)
#include "tst_camerasettings.moc"
