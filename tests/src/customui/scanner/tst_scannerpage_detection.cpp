// Scanner page: the detection flags each mode sets.

#include "scannerpagetest.h"

using namespace scannerpagetest;

// Runs one data-driven test over five scan modes, with certificate mode both split and merged.
// Each row stores a merge setting, clicks a mode button and compares the current camera backend's
// pair of edge flags, then opens the scanner again and expects the same pair.
class TestScannerPageDetection : public QObject
{
    Q_OBJECT
private slots:
    void init() { scannerpagetest::init(); }
    void cleanup() { scannerpagetest::cleanup(); }

    // Live detection only in Document and Certificate mode, several documents only with "Split".
    void detectionFlags_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("merge");
        QTest::addColumn<bool>("edge");
        QTest::addColumn<bool>("multi");
        // A side of -2 means the row leaves certificateSide unchecked; only the two mode 7 rows
        // expect a value, 2 when split (merge 0) and 0 when merged (merge 1).
        QTest::addColumn<int>("side");
        QTest::newRow("document") << 4 << 0 << true << false << -2;
        QTest::newRow("book") << 5 << 0 << false << false << -2;
        QTest::newRow("manual") << 6 << 0 << false << false << -2;
        QTest::newRow("certificate split") << 7 << 0 << true << true << 2;
        QTest::newRow("certificate merged") << 7 << 1 << true << false << 0;
        QTest::newRow("original") << 8 << 0 << false << false << -2;
    }

    void detectionFlags()
    {
        QFETCH(int, mode);
        QFETCH(int, merge);
        QFETCH(bool, edge);
        QFETCH(bool, multi);
        QFETCH(int, side);
        QVERIFY(openScanner());
        // Stored before the click, so the flags checked after it reflect this row's merge value.
        IConfigureService::instance()->setScannerCertificatesMerge(merge);
        page()->leftBar->button(mode)->click();
        QCOMPARE(int(IConfigureService::instance()->scannerMode()), mode);
        IAbstractCamera *camera = ICamera::instance()->currentBackend();
        QVERIFY(camera);
        QCOMPARE(camera->autoEdgeFlags(), std::make_pair(edge, multi));
        if (side != -2)
            QCOMPARE(page()->certificateSide, side);
        // The same mode comes back with the next open.
        QVERIFY(openScanner());
        // The backend is fetched again instead of reusing the pointer taken before the second
        // open.
        QCOMPARE(ICamera::instance()->currentBackend()->autoEdgeFlags(),
                 std::make_pair(edge, multi));
        page()->leftBar->button(5)->click();
    }
};

PAGETEST_MAIN(TestScannerPageDetection)

#include "tst_scannerpage_detection.moc"
