// Scanner captures: the settings and approval of the click, three cards split, unplugs during
// a capture, a still that never comes.

#include "scannercapturetest.h"

using namespace scannercapturetest;

class TestScannerCapture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannercapturetest::initTestCase(); }
    void init() { scannercapturetest::init(); }
    void cleanup() { scannercapturetest::cleanup(); }

    // A scan is made with the settings of its click: changed while the lamp and laser frames
    // are taken, they serve the next scan only.
    void settingsOfTheClick()
    {
        const QString folder = useScenario(QStringLiteral("book-click"));
        IConfigureService *config = IConfigureService::instance();
        const bool paging = config->scannerLeftRightPage();
        const auto restore = qScopeGuard([config, paging] {
            config->setScannerLeftRightPage(paging);
            config->setScannerColorMode(COLOR_MODE_COLOR);
        });
        config->setScannerLeftRightPage(true);
        config->setScannerRemoveWhitePage(false);
        QVERIFY(openScanner(QStringLiteral("laser=true\n")));
        page()->leftBar->button(5)->click();
        pipeline()->setBookFunctions(canned(0, 0));
        const int number = counter();
        auto change = std::make_unique<QObject>();
        connect(ICamera::instance(), &ICamera::sgLampImage, change.get(), [config] {
            config->setScannerLeftRightPage(false);
            config->setScannerColorMode(COLOR_MODE_GREY);
        });
        auto channelsOf = [&folder](const QString &name) {
            return cv::imread((folder + "/" + name).toStdString(), cv::IMREAD_UNCHANGED).channels();
        };

        ScanWatch clicked;
        page()->button(1)->click();
        QVERIFY(clicked.wait());
        QVERIFY(clicked.errors.isEmpty());
        QCOMPARE(config->scannerColorMode(), COLOR_MODE_GREY); // changed in flight
        const QString spread = QStringLiteral("img%1").arg(number, 4, 10, QLatin1Char('0'));
        QCOMPARE(filesIn(folder), QStringList({ spread + "-l.jpg", spread + "-r.jpg" }));
        for (const QString &name : filesIn(folder))
            QCOMPARE(channelsOf(name), 3);

        change.reset();
        ScanWatch next;
        QTRY_VERIFY(page()->isEnable(1));
        page()->button(1)->click();
        QVERIFY(next.wait());
        QVERIFY(next.errors.isEmpty());
        const QString whole = QStringLiteral("img%1.jpg").arg(number + 1, 4, 10, QLatin1Char('0'));
        QCOMPARE(filesIn(folder), QStringList({ spread + "-l.jpg", spread + "-r.jpg", whole }));
        QCOMPARE(channelsOf(whole), 1);
    }

    // A document scan made for approval is shown for approval when the setting is turned off
    // before its picture comes back: the pipeline made its picture for the preview.
    void approvalOfTheClick()
    {
        useScenario(QStringLiteral("document-approval"));
        IConfigureService *config = IConfigureService::instance();
        const auto restore = qScopeGuard([config] { config->setScannerAutoPreview(false); });
        config->setScannerAutoPreview(true);
        QVERIFY(openScanner(documentRow()));
        page()->leftBar->button(4)->click();
        QVERIFY(waitForOutlines()); // as a user does: scan once the outline shows
        const int entries = page()->imgList->count();
        ScanWatch watch;
        page()->button(1)->click();
        config->setScannerAutoPreview(false);
        QVERIFY(watch.wait());
        QCOMPARE(watch.images.size(), 1);
        // Shown for approval, or put on the strip.
        const auto shown = [entries] {
            return page()->imgList->count() > entries
                || (page()->autoPreviewFrame && page()->autoPreviewFrame->isVisible());
        };
        QVERIFY(QTest::qWaitFor(shown, testWait(kHangMs)));
        QCOMPARE(page()->imgList->count(), entries);
        QVERIFY(page()->autoPreviewFrame->isVisible());
        page()->autoPreviewFrame->slSave();
        QCOMPARE(page()->imgList->count(), entries + 1);
        page()->leftBar->button(5)->click();
    }

    // "Split" with three cards on the glass: three files.
    void certificateSplitThreeCards()
    {
        cv::RNG rng(11);
        cv::Mat desk(1200, 1600, CV_8UC3, cv::Scalar(30, 28, 26));
        const cv::Rect cards[]
            = { { 120, 150, 430, 270 }, { 650, 180, 430, 270 }, { 300, 700, 430, 270 } };
        for (const cv::Rect &r : cards) {
            desk(r).setTo(cv::Scalar(225, 230, 235));
            cv::rectangle(desk, cv::Rect(r.x + 20, r.y + 30, 110, 140), cv::Scalar(120, 110, 100),
                          cv::FILLED);
            for (int line = 0; line < 5; ++line)
                cv::line(desk, { r.x + 160, r.y + 50 + 35 * line },
                         { r.x + 400, r.y + 50 + 35 * line }, cv::Scalar(40, 40, 40), 4);
        }
        cv::Mat noise(desk.size(), CV_8UC3);
        rng.fill(noise, cv::RNG::NORMAL, 0, 3);
        desk += noise;
        const QString scene = pagetest::home() + QStringLiteral("/cards");
        writeScene(scene, desk, QStringLiteral("cards.jpg"));
        const QString folder = useScenario(QStringLiteral("certificate-cards"));
        IConfigureService::instance()->setScannerCertificatesMerge(0);
        QVERIFY(openScanner(QStringLiteral("scene=folder\nfolder=%1\n").arg(scene)));
        page()->leftBar->button(7)->click();
        QCOMPARE(page()->certificateSide, 2);
        QVERIFY(waitForOutlines(3)); // as a user does: scan once the three outlines show
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait());
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder).size(), 3, testWait(kHangMs));
        page()->leftBar->button(5)->click();
    }

    // An unplug while the still is pending or during the lamp wait: the toast, the page
    // disabled, no file, no number used; after the replug the next scan takes that number.
    void unplugDuringCapture_data()
    {
        QTest::addColumn<bool>("laser");
        QTest::newRow("still pending") << false;
        QTest::newRow("lamp wait") << true;
    }

    void unplugDuringCapture()
    {
        QFETCH(bool, laser);
        const QString folder = useScenario(QStringLiteral("unplug"));
        const QString row = bookRow(laser ? QStringLiteral("laser=true\n") : QString());
        QVERIFY(openScanner(row));
        page()->leftBar->button(laser ? 5 : 8)->click();
        pipeline()->setBookFunctions(canned(0, 0));
        const int number = counter();
        QSignalSpy scans(ICamera::instance(), &ICamera::sgScan);
        if (laser) {
            // At the lamp wait's first round of events, however slow the build: a later one
            // may already be past the wait.
            QTimer::singleShot(0, [] { pagetest::unplug("s"); });
        }
        page()->button(1)->click();
        if (!laser)
            pagetest::unplug("s");
        // The scan ends with the camera's close, without frames.
        QTRY_COMPARE_WITH_TIMEOUT(scans.count(), 1, testWait(kHangMs));
        const ScanCapture scan = scans.first().first().value<ScanCapture>();
        QCOMPARE(int(scan.outcome), int(ScanCapture::Closed));
        QVERIFY(scan.still.isNull() && scan.lamp.isNull());
        QTRY_COMPARE_WITH_TIMEOUT(
            pagetest::toast(),
            QString("No device found, please verify the connection of the device..."), kHangMs);
        QVERIFY(!page()->isEnabled());
        ScanWatch nothing;
        QVERIFY(!nothing.wait(2500));
        QVERIFY(filesIn(folder).isEmpty());
        QCOMPARE(counter(), number);

        QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
        pagetest::plug("s", scannerRow(row));
        QTRY_VERIFY_WITH_TIMEOUT(page()->isEnabled(), testWait(kHangMs));
        QVERIFY(!opened.isEmpty()
                || opened.wait(testWait(kHangMs))); // it often came during the wait above
        QTRY_VERIFY_WITH_TIMEOUT(page()->isEnable(1), testWait(kHangMs));
        QVERIFY(pagetest::waitForFrames(2));
        ScanWatch next;
        page()->button(1)->click();
        QVERIFY(next.wait());
        const QString base = QStringLiteral("img%1").arg(number, 4, 10, QLatin1Char('0'));
        QCOMPARE(filesIn(folder),
                 laser ? QStringList({ base + "-l.jpg", base + "-r.jpg" })
                       : QStringList({ base + ".jpg" }));
        page()->leftBar->button(5)->click();
    }

    // A still that never comes from a camera that went silent: no file; the camera is then
    // lost, and Take Pictures stays off under the notice until the camera opens again.
    void stalledStill()
    {
        const QString folder = useScenario(QStringLiteral("stall"));
        SyntheticCameras::clearJournal();
        QVERIFY(openScanner(QStringLiteral("fail=stall:6\n")));
        page()->leftBar->button(8)->click();
        // Silent before the click (its first frames come as previews from the first one).
        QTRY_VERIFY_WITH_TIMEOUT(!SyntheticCameras::journal().filter(" stalled").isEmpty(),
                                 testWait(kHangMs));
        QTRY_VERIFY_WITH_TIMEOUT(!ICamera::instance()->hasRecentFrame(), testWait(kHangMs));
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(!page()->isEnable(1));
        // Said at once: the scan waits for a camera that sends nothing now.
        const QLabel *progress = page()->findChild<QLabel *>("captureProgress");
        QVERIFY(progress && progress->isVisible());
        QCOMPARE(progress->text(), QString("Waiting for the camera to send a picture..."));
        QTRY_VERIFY_WITH_TIMEOUT(page()->findChild<QLabel *>("cameraNotice")->isVisible(),
                                 testWait(kHangMs));
        QVERIFY(!progress->isVisible());
        QVERIFY(!page()->isEnable(1));
        QTest::qWait(1000);
        QVERIFY(filesIn(folder).isEmpty());
        QVERIFY(watch.images.isEmpty());
        QVERIFY(openScanner());
        QTRY_VERIFY_WITH_TIMEOUT(page()->isEnable(1), testWait(kHangMs));
        page()->leftBar->button(5)->click();
    }
};

PAGETEST_MAIN(TestScannerCapture)

#include "tst_scannercapture.moc"
