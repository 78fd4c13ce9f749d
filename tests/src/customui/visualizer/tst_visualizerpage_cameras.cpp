// The Visualizer page on the real window: camera results and retries, pop-up housekeeping,
// Escape, plug events and switching between two cameras.

#include "visualizerpagetest.h"

namespace {
const char *kNoDevice = "No device found, please verify the connection of the device...";
}

class TestVisualizerPageCameras : public QObject
{
    Q_OBJECT
private slots:
    void init() { vpagetest::init(); }
    void cleanup() { vpagetest::cleanup(); }

    // No camera: disabled, told, retried every 3000 ms while shown, not once hidden.
    void noCameraRetries()
    {
        pagetest::setCameras({});
        pagetest::switchPage(IBaseFrame::VISUALIZER);
        IVisualizer *page = vtest::page();
        QVERIFY(!page->isEnabled());
        QCOMPARE(pagetest::toast(), QString(kNoDevice));
        vtest::leavePage();
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        QSignalSpy results(ICamera::instance(), &ICamera::sgResult);
        QVERIFY(!results.wait(3500)); // the hidden page's retry opened nothing
        QVERIFY(!ICamera::instance()->isRuning());
        QVERIFY(vtest::openPage());
        QVERIFY(page->isEnabled());
    }

    // Toasts for the codes the page tells in passing; a failed open and a lost camera get the
    // lasting notice instead.
    void resultCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("notice");
        QTest::newRow("1") << 1 << QSize(1920, 1080) << ""
                           << "could not be opened";
        QTest::newRow("2 at 1280x720")
            << 2 << QSize(1280, 720)
            << "Failed to set the parameter of the device, please verify the device..."
            << "";
        QTest::newRow("3") << 3 << QSize(1920, 1080) << ""
                           << "stopped sending pictures";
        QTest::newRow("7") << 7 << QSize(1920, 1080) << ""
                           << "";
    }
    void resultCodes()
    {
        QFETCH(int, code);
        QFETCH(QSize, requested);
        QFETCH(QString, toast);
        QFETCH(QString, notice);
        QVERIFY(vtest::openPage());
        appState().camera.resolution.size = requested;
        pagetest::clearToast();
        emit ICamera::instance()->sgResult(IResult { code });
        QCOMPARE(pagetest::toast(), toast);
        const QLabel *label = vtest::page()->findChild<QLabel *>("cameraNotice");
        QVERIFY(label);
        QCOMPARE(label->isVisible(), !notice.isEmpty());
        QVERIFY(label->text().contains(notice));
        QCOMPARE(vtest::page()->isEnable(1), notice.isEmpty());
        // Another page's results are not this page's.
        vtest::leavePage();
        QVERIFY(!label->isVisible());
        pagetest::clearToast();
        emit ICamera::instance()->sgResult(IResult { code });
        QVERIFY(pagetest::toast().isEmpty());
    }

    // Type 5 shows "Image calibration" in place of "Auto focus".
    void cameraType5()
    {
        QVERIFY(vtest::openPage());
        IVisualizerLeftbar *bar = vtest::page()->leftBar;
        appState().camera.type = 5;
        emit ICamera::instance()->sgResult(IResult { 0 });
        QVERIFY(!bar->button(IVisualizerLeftbar::AutoFocus)->isVisibleTo(bar));
        QVERIFY(bar->button(IVisualizerLeftbar::Calibration)->isVisibleTo(bar));
        appState().camera.type = 0;
        emit ICamera::instance()->sgResult(IResult { 0 });
        QVERIFY(bar->button(IVisualizerLeftbar::AutoFocus)->isVisibleTo(bar));
        QVERIFY(!bar->button(IVisualizerLeftbar::Calibration)->isVisibleTo(bar));
    }

    void hideFrames()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        page->button(2)->click();
        QVERIFY(page->popupBar->isVisible());
        QVERIFY(page->button(2)->isChecked());
        page->colorFrame->show();
        page->thicknessFrame->show();
        // The colour button's own pop-up is exempt: its handler toggles it.
        page->hideFrames(8, IVisualizer::FromToolBar);
        QVERIFY(page->colorFrame->isVisible());
        QVERIFY(page->popupBar->isVisible());
        page->hideFrames(-1, -1);
        QVERIFY(!page->popupBar->isVisible());
        QVERIFY(!page->button(2)->isChecked());
        QVERIFY(!page->colorFrame->isVisible());
        QVERIFY(!page->thicknessFrame->isVisible());
    }

    // Escape puts the page's tools back: tool column shown, the picture live again, no
    // correction, comparison closed.
    void escape()
    {
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        IVisualizerLeftbar *bar = page->leftBar;
        bar->button(IVisualizerLeftbar::AutoEdging)->click();
        bar->button(IVisualizerLeftbar::Comparison)->click();
        bar->button(IVisualizerLeftbar::Freeze)->click();
        bar->button(IVisualizerLeftbar::Annotations)->click();
        QVERIFY(page->boardToolBar->isVisible());
        QSignalSpy frames(ICamera::instance(), &ICamera::sgPreviewImage);
        for (int i = 0; i < 20 && frames.wait(500); ++i) { }
        QApplication::setActiveWindow(pagetest::frame());
        QVERIFY(QTest::qWaitForWindowActive(pagetest::frame()));
        pagetest::frame()->setFocus();
        QTest::keyClick(pagetest::frame(), Qt::Key_Escape);
        QVERIFY(!page->boardToolBar->isVisible());
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->isChecked(IVisualizerLeftbar::Freeze));
        QVERIFY(!bar->isChecked(IVisualizerLeftbar::AutoEdging));
        QVERIFY(!page->compareWidget->isVisible());
        QVERIFY(bar->isEnable(IVisualizerLeftbar::AutoEdging));
        QVERIFY(frames.wait(kHangMs));
    }

    // Plug events: the own camera's removal reopens; another device's only refreshes, and
    // closes the secondary camera's window when it was that one.
    void plugTable()
    {
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera },
                               { "b", "name=Other\npid=0002\n" } });
        QVERIFY(vtest::openPage());
        IVisualizer *page = vtest::page();
        QCOMPARE(appState().camera.deviceId, QString("0001:ffff"));
        const IAbstractCamera *before = ICamera::instance()->currentBackend();
        page->leftBar->button(IVisualizerLeftbar::SecondaryCamera)->click();
        QVERIFY(page->smallCamera && page->smallCamera->isActive());
        QCOMPARE(page->smallCamera->cameraInfo.pid, QString("0002"));
        pagetest::unplug("b");
        QVERIFY(!page->smallCamera->isActive());
        QCOMPARE(ICamera::instance()->currentBackend(), before);
        QVERIFY(page->isEnabled());
        // Upper case is the same device: closed, and reopened at once (it is still listed).
        QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
        page->deviceDropped(false, "0001:FFFF");
        QVERIFY(opened.wait(kHangMs));
        QCOMPARE(opened.first().first().value<IResult>().code, 0);
        pagetest::plug("b", "name=Other\npid=0002\n");
        QVERIFY(ICamera::instance()->isRuning());
    }

    void switchCameraBetweenTwo()
    {
        pagetest::setCameras(
            { { pagetest::kDefaultGroup, pagetest::kSlowCamera },
              { "b", "name=Other\npid=0002\nmodes=MJPG 1280x720@30, MJPG 1920x1080@30\n" } });
        QVERIFY(vtest::openPage());
        ICameraInfo other;
        for (const ICameraInfo &c : ICamera::instance()->validCompanyCameras())
            if (c.pid == "0002")
                other = c;
        QVERIFY(!other.deviceId.isEmpty());
        vtest::page()->switchCamera(other);
        QTRY_COMPARE_WITH_TIMEOUT(appState().camera.deviceId, QString("0002:ffff"), kHangMs);
        QCOMPARE(appState().camera.resolution.size, QSize(1920, 1080));
        QVERIFY(pagetest::waitForFrames(2));
        QVERIFY(pagetest::frame()->isEnabled());
    }
};

PAGETEST_MAIN(TestVisualizerPageCameras)

#include "tst_visualizerpage_cameras.moc"
