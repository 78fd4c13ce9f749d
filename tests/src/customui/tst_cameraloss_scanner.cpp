// The Scanner page's camera gone silent or busy: a laser scan on a silent camera fails and
// says so, and a capture page shown during the busy scanner's retry opens its own camera.

#include "cameralosstest.h"

using namespace cameraloss;

class TestCameraLossScanner : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { cameraloss::cleanup(); }

    // A laser book scan on a camera gone silent: no frame comes after the lamp, so the camera
    // is never armed (its laser stays off) and the scan fails: said, no file. (An armed
    // capture whose frames stop is the camera tests' time-out.) The lamp's time-out races the
    // watchdog: clicked late after the last frame (the second row, or any on a busy machine),
    // the camera's loss ends the scan first and the page says the camera stopped.
    void armedCaptureOnSilentCamera_data()
    {
        QTest::addColumn<int>("clickAfterMs");
        QTest::newRow("click at once") << 0;
        QTest::newRow("click late") << 1800;
    }
    void armedCaptureOnSilentCamera()
    {
        QFETCH(int, clickAfterMs);
        const QString folder = useFolder(QStringLiteral("armed"));
        SyntheticCameras::clearJournal();
        QCOMPARE(openOn(IBaseFrame::SCANNER, kRow + "laser=true\nfail=stall:60\n"), 0);
        IScanner *page = pagetest::frame()->scanner();
        page->leftBar->button(SCANNER_MODE_BOOK)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);
        QTRY_VERIFY_WITH_TIMEOUT(stalled(), testWait(kHangMs)); // silent from here on
        pagetest::clearToast();
        QTest::qWait(clickAfterMs);
        QSignalSpy scans(ICamera::instance(), &ICamera::sgScan);
        page->button(1)->click();
        QTRY_COMPARE_WITH_TIMEOUT(scans.count(), 1, testWait(kHangMs));
        const int outcome = int(scans.first().first().value<ScanCapture>().outcome);
        if (outcome == int(ScanCapture::CameraLost)) {
            QTRY_VERIFY_WITH_TIMEOUT(
                noticeShows(pageOf(IBaseFrame::SCANNER), "stopped sending pictures"),
                testWait(kHangMs));
        } else {
            QCOMPARE(outcome, int(ScanCapture::LampTimedOut));
            QTRY_COMPARE_WITH_TIMEOUT(pagetest::toast(), QString("The scan failed..."),
                                      testWait(kHangMs));
        }
        QVERIFY(settled());
        QCOMPARE(scans.count(), 1);
        QVERIFY(SyntheticCameras::journal().filter(" laser on").isEmpty());
        QCOMPARE(filesIn(folder), QStringList());
        page->leftBar->button(SCANNER_MODE_ORIGINAL)->click();
    }

    // A capture page shown at any point of the Scanner page's retry on a busy scanner, the
    // retry's close included (that close delivers the old camera's last frames first), opens
    // its own camera once the scanner's has gone.
    void pageShownDuringRetryOpensItsCamera_data()
    {
        QTest::addColumn<int>("token");
        QTest::addColumn<QString>("point");
        // clang-format off
        const char *points[] = { "before the retry", "close at 0 ms", "close at 60 ms",
                                 "close at 150 ms", "copy request", "after the reopen",
                                 "after its result" };
        // clang-format on
        for (const auto &page : { std::make_pair("visualizer", int(IBaseFrame::VISUALIZER)),
                                  std::make_pair("doccamera", int(IBaseFrame::DOCCAMERA)) }) {
            for (const char *point : points)
                QTest::newRow(qPrintable(QString("%1 %2").arg(page.first, point)))
                    << page.second << QString(point);
        }
    }
    void pageShownDuringRetryOpensItsCamera()
    {
        QFETCH(int, token);
        QFETCH(QString, point);
        const QString camera = QStringLiteral("name=Camera\nmodes=MJPG 1280x720@15\n");
        const QString busyScanner = QStringLiteral(
            "name=Scanner\npid=0002\nscanner=true\nmodes=MJPG 1280x720@15\nfail=busy\n");
        pagetest::switchPage(IBaseFrame::DOCUMENT);
        pagetest::setCameras(
            { { QStringLiteral("a"), camera }, { QStringLiteral("b"), busyScanner } });
        QSignalSpy results(ICamera::instance(), &ICamera::sgResult);
        pagetest::switchPage(IBaseFrame::SCANNER);
        QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty(), testWait(kHangMs));
        QCOMPARE(results.first().first().value<IResult>().code, 1);
        QCOMPARE(appState().camera.deviceId, QStringLiteral("0002:ffff"));

        IScanner *scanner = pagetest::frame()->scanner();
        bool switched = false;
        const auto show = [&] {
            if (!switched) {
                switched = true;
                pagetest::switchPage(IBaseFrame::ITOKEN(token));
            }
        };
        // The page's retry is its openCamera, called here instead of waiting 3 s for it.
        if (point == QLatin1String("before the retry")) {
            show();
        } else if (point.startsWith(QLatin1String("close at"))) {
            QTimer::singleShot(point.section(' ', 2, 2).toInt(), pagetest::frame(), show);
            scanner->openCamera();
        } else if (point == QLatin1String("copy request")) {
            const QMetaObject::Connection c
                = connect(ICamera::instance(), &ICamera::sgRunCopyImage, pagetest::frame(), show,
                          Qt::DirectConnection);
            scanner->openCamera();
            disconnect(c);
        } else if (point == QLatin1String("after the reopen")) {
            scanner->openCamera();
            show();
        } else {
            results.clear();
            scanner->openCamera();
            QTRY_VERIFY_WITH_TIMEOUT(!results.isEmpty(), testWait(kHangMs));
            QCOMPARE(results.first().first().value<IResult>().code, 1);
            show();
        }
        if (!switched) // a close quicker than the timer
            show();
        QCOMPARE(appState().pageToken.load(), token);

        const Page page = pageOf(token);
        QTRY_VERIFY_WITH_TIMEOUT(appState().camera.deviceId == QLatin1String("0001:ffff")
                                     && page.widget->isEnable(page.take),
                                 testWait(kHangMs));
        QVERIFY(pagetest::waitForFrames(2));
        QVERIFY(!notice(page)->isVisible());
        QVERIFY(page.widget->isEnabled());
    }
};

PAGETEST_MAIN(TestCameraLossScanner)

#include "tst_cameraloss_scanner.moc"
