// Scanner page: the camera's life cycle (retries until a scanner comes, a failed open), the
// preview and capture sizes, the scan-type pop-up.

#include "scannerpagetest.h"

using namespace scannerpagetest;

class TestScannerPageCamera : public QObject
{
    Q_OBJECT
private slots:
    void init() { scannerpagetest::init(); }
    void cleanup() { scannerpagetest::cleanup(); }

    // No scanner: disabled, the toast with every retry; a scanner plugged in opens at the next.
    void openRetriesUntilAScannerComes()
    {
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        appState().uiStyle = 0;
        pagetest::switchPage(IBaseFrame::SCANNER);
        const QString none("No device found, please verify the connection of the device...");
        QVERIFY(!page()->isEnabled());
        QCOMPARE(pagetest::toast(), none);
        pagetest::clearToast();
        QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(), none, kHangMs);
        QVERIFY(!page()->isEnabled());

        QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
        pagetest::plug("s", scannerRow());
        QTRY_VERIFY_WITH_TIMEOUT(page()->isEnabled(), kHangMs);
        QVERIFY(!opened.isEmpty() || opened.wait(5000)); // it often came during the wait above
        QCOMPARE(appState().uiStyle, 1); // the style model
        QCOMPARE(appState().camera.resolution.size, QSize(1600, 1200));
    }

    void openFailureToast()
    {
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        pagetest::setCameras({ { "s", scannerRow("fail=open\n") } });
        pagetest::switchPage(IBaseFrame::SCANNER);
        // The page stays usable; Take Pictures waits, with the notice, for the retry to open it.
        QTRY_VERIFY_WITH_TIMEOUT(page()->findChild<QLabel *>("cameraNotice")
                                     && page()->findChild<QLabel *>("cameraNotice")->isVisible(),
                                 kHangMs);
        QVERIFY(page()
                    ->findChild<QLabel *>("cameraNotice")
                    ->text()
                    .startsWith("The camera could not be opened"));
        QVERIFY(page()->isEnabled());
        QVERIFY(!page()->isEnable(1));
    }

    // Previews at 1600x1200; the capture size is kept when offered, else the last entry.
    void previewAndCaptureSize_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("offered");
        QTest::newRow("offered") << QSize(2592, 1944) << true;
        QTest::newRow("absent") << QSize(1024, 768) << false;
    }

    void previewAndCaptureSize()
    {
        QFETCH(QSize, stored);
        QFETCH(bool, offered);
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, stored);
        QSignalSpy frames(ICamera::instance(), &ICamera::sgPreviewImage);
        QVERIFY(openScanner());
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.last().first().value<QImage>().size(), QSize(1600, 1200));
        const QList<CameraResolution> list = appState().camera.resolutions;
        QVERIFY(!list.isEmpty());
        QCOMPARE(appSettings().scannerCaptureSize, offered ? stored : list.last().size);
    }

    // The pop-up opens centred over Scan Mode, its lower edge on the button's upper edge.
    void popupCentred_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
    }

    void popupCentred()
    {
        QFETCH(double, scale);
        const double keep = IGSQUARERATE;
        IGSQUARERATE = scale;
        auto restore = qScopeGuard([keep] { IGSQUARERATE = keep; });
        QWidget window;
        window.resize(1920 * int(scale), 1080 * int(scale));
        auto *scanner = new IScanner(IBaseFrame::SCANNER, nullptr, &window);
        scanner->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        scanner->slButtonClick(true, 2);
        QVERIFY(scanner->popupBar && scanner->popupBar->isVisible());
        IIToolButton *mode = scanner->button(2);
        const QRect button(mode->mapTo(scanner, QPoint(0, 0)), mode->size());
        const QRect popup = scanner->popupBar->geometry();
        QVERIFY2(qAbs(popup.center().x() - button.center().x()) <= 1,
                 qPrintable(QString("%1 vs %2").arg(popup.center().x()).arg(button.center().x())));
        QCOMPARE(popup.bottom() + 1, button.top());
        QCOMPARE(button.width(), int(50 * scale));
        // A click on the board closes it; hideFrames(2) keeps it.
        scanner->hideFrames(2);
        QVERIFY(scanner->popupBar->isVisible());
        emit scanner->board->sgClickOnBoard();
        QVERIFY(!scanner->popupBar->isVisible());
        // Choosing a type only sets the global.
        const int type = appSettings().scannerType;
        scanner->slButtonClick(true, 2);
        scanner->popupBar->button(10)->click();
        QCOMPARE(appSettings().scannerType, 10);
        IConfigureService::instance()->set(&ISettings::scannerType, type);
    }
};

PAGETEST_MAIN(TestScannerPageCamera)

#include "tst_scannerpage_camera.moc"
