// Scanner captures: a book scan while the page is still readying.

#include "scannercapturetest.h"

using namespace scannercapturetest;

class TestScannerCaptureReadying : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannercapturetest::initTestCase(); }
    void init() { scannercapturetest::init(); }
    void cleanup() { scannercapturetest::cleanup(); }

    // A book scan clicked while the page readies the book path (its camera just opened in book
    // mode) waits for the readying and writes its two pages; the readying writes nothing and
    // takes no number, and is not made again for the size scanned.
    void bookScanDuringReadying()
    {
        const QString folder = useScenario(QStringLiteral("book-readying"));
        IConfigureService::instance()->setScannerMode(IScannerMode(SCANNER_MODE_BOOK));
        IConfigureService::instance()->setScannerRemoveWhitePage(false);
        IConfigureService::instance()->setScannerLeftRightPage(true);
        // A still size no other test scans at: the pipeline readies a size once.
        const QSize capture(2592, 1944);
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, capture);
        auto gate = std::make_shared<GatedBook>(); // holds the readying
        pipeline()->setBookFunctions(gatedFunctions(gate));
        QVERIFY(openScanner(bookRow()));
        QCOMPARE(appSettings().scannerCaptureSize, capture);
        // Checked without taking it: the wait looks more than once.
        QTRY_VERIFY_WITH_TIMEOUT(gate->entered.available() > 0, testWait(kHangMs));
        const int number = counter();
        ScanWatch watch;
        page()->button(1)->click();
        QTRY_COMPARE_WITH_TIMEOUT(pipeline()->pendingCaptureJobs(), 1, testWait(kHangMs));
        gate->release.release();
        QVERIFY(watch.wait(kHangMs));
        QVERIFY2(watch.errors.isEmpty(), qPrintable(pagetest::toast()));
        const QString base = QStringLiteral("img%1").arg(number, 4, 10, QLatin1Char('0'));
        QCOMPARE(filesIn(folder), QStringList({ base + "-l.jpg", base + "-r.jpg" }));
        QCOMPARE(gate->sizes(), QList<QSize>({ capture, capture }));
        QCOMPARE(gate->results(), QList<int>({ 0, 0 }));
        // Book mode picked again asks for the size the scan ran at: no readying before the
        // next scan.
        page()->leftBar->button(SCANNER_MODE_BOOK)->click();
        ScanWatch next;
        page()->button(1)->click();
        QVERIFY(next.wait(kHangMs));
        QVERIFY2(next.errors.isEmpty(), qPrintable(pagetest::toast()));
        QCOMPARE(gate->sizes(), QList<QSize>({ capture, capture, capture }));
        QCOMPARE(filesIn(folder).size(), 4);
    }
};

PAGETEST_MAIN(TestScannerCaptureReadying)

#include "tst_scannercapture_readying.moc"
