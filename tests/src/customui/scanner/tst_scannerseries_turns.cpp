// Scanner series: automatic scanning on page turns.

#include "scannerseriestest.h"

using namespace scannerseriestest;

class TestScannerSeriesTurns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannerseriestest::initTestCase(); }
    void cleanup() { scannerseriestest::cleanup(); }

    // Two page turns give exactly two scans, each on the camera's own trigger (the border's
    // angle moved, then held still); Pause, Resume and Stop set buttons and title.
    void autoScanOnTurns()
    {
        const QString folder = useScenario(QStringLiteral("auto"));
        QVERIFY(openScanner(kTurningPage, 30));
        page()->leftBar->button(8)->click();
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_AUTOMATIC);
        page()->button(1)->click();
        QCOMPARE(shownButtons(), QList<bool>({ false, false, true, false, true }));
        QCOMPARE(titleMode(), int(IEditTitle::AutoScannerMode));
        QCOMPARE(pagetest::toast(), QString("You have entered automatic scanning mode"));
        QVERIFY(page()->imgList->isAutoScanner());

        QSignalSpy turns(ICamera::instance(), &ICamera::sgAutoScanner);
        for (int turn = 0; turn < 2; ++turn) {
            // A turn comes every 90 frames (about 3 s, far longer on a loaded machine); the
            // page re-arms after each scan.
            ScanWatch watch;
            QVERIFY(watch.wait(kHangMs));
            QCOMPARE(watch.images.size(), 1);
            QCOMPARE(turns.size(), turn + 1);
        }
        page()->button(3)->click();
        QCOMPARE(shownButtons(), QList<bool>({ false, false, false, true, true }));
        page()->button(4)->click();
        QCOMPARE(shownButtons(), QList<bool>({ false, false, true, false, true }));
        page()->button(5)->click();
        QCOMPARE(shownButtons(), QList<bool>({ true, true, false, false, false }));
        QCOMPARE(titleMode(), int(IEditTitle::NoneMode));
        QVERIFY(!page()->imgList->isAutoScanner());
        QCOMPARE(filesIn(folder).size(), 2);
        QCOMPARE(page()->imgList->count(), 2);
    }
};

PAGETEST_MAIN(TestScannerSeriesTurns)

#include "tst_scannerseries_turns.moc"
