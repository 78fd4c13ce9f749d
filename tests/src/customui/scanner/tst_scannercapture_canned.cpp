// Scanner captures: canned book spreads, where blank-page verdicts and the options decide the
// files.

#include "scannercapturetest.h"

using namespace scannercapturetest;

class TestScannerCaptureCanned : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannercapturetest::initTestCase(); }
    void init() { scannercapturetest::init(); }
    void cleanup() { scannercapturetest::cleanup(); }

    // One capture of a spread: blank-page verdicts and the two options decide the files.
    void bookCanned_data()
    {
        QTest::addColumn<bool>("removeBlank");
        QTest::addColumn<bool>("paging");
        QTest::addColumn<int>("leftBlank");
        QTest::addColumn<int>("rightBlank");
        QTest::addColumn<QStringList>("suffixes"); // of the files, by number offset
        QTest::addColumn<bool>("emptyLeft"); // the library gives the left page back empty
        // clang-format off
        QTest::newRow("pair")            << true  << true  << 0 << 0 << QStringList{"0-l", "0-r"} << false;
        QTest::newRow("right blank")     << true  << true  << 0 << 1 << QStringList{"0-l"}        << false;
        QTest::newRow("left blank")      << true  << true  << 1 << 0 << QStringList{"0-r"}        << false;
        QTest::newRow("both blank")      << true  << true  << 1 << 1 << QStringList{}             << false;
        QTest::newRow("blank kept")      << false << true  << 1 << 1 << QStringList{"0-l", "0-r"} << false;
        QTest::newRow("no paging")       << true  << false << 0 << 0 << QStringList{"0"}          << false;
        QTest::newRow("left page empty") << false << true  << 0 << 0 << QStringList{"0-r"}        << true;
        QTest::newRow("empty, no paging")<< false << false << 0 << 0 << QStringList{"0"}          << true;
        // clang-format on
    }

    void bookCanned()
    {
        QFETCH(bool, removeBlank);
        QFETCH(bool, paging);
        QFETCH(int, leftBlank);
        QFETCH(int, rightBlank);
        QFETCH(QStringList, suffixes);
        QFETCH(bool, emptyLeft);
        const QString folder = useScenario(QStringLiteral("book"));
        IConfigureService::instance()->setScannerRemoveWhitePage(removeBlank);
        IConfigureService::instance()->setScannerLeftRightPage(paging);
        QVERIFY(openScanner(bookRow()));
        page()->leftBar->button(5)->click();
        pipeline()->setBookFunctions(canned(leftBlank, rightBlank, nullptr, emptyLeft));
        const int number = counter();
        const int entries = page()->imgList->count();
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(!page()->isEnable(1));
        // The preview stops for the still: the page says the scan is under way until its end.
        const QLabel *progress = page()->findChild<QLabel *>("captureProgress");
        QVERIFY(progress && progress->isVisible());
        QCOMPARE(progress->text(), QString("Scanning..."));
        QVERIFY(watch.wait());
        QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), testWait(kHangMs));
        QStringList expected;
        for (const QString &s : suffixes)
            expected
                << QStringLiteral("img%1%2.jpg").arg(number, 4, 10, QLatin1Char('0')).arg(s.mid(1));
        QCOMPARE(filesIn(folder), expected);
        QVERIFY(page()->isEnable(1));
        if (suffixes.isEmpty()) {
            QCOMPARE(pagetest::toast(), QString("No image is generated after processing..."));
            QCOMPARE(page()->imgList->count(), entries);
        } else {
            QCOMPARE(page()->imgList->count(), entries + 1); // a pair is one entry
            QCOMPARE(pagetest::toast(), QString()); // a scan that wrote its files is no failure
        }
    }
};

PAGETEST_MAIN(TestScannerCaptureCanned)

#include "tst_scannercapture_canned.moc"
