// Scanner captures: every mode on the camera's own scene.

#include "scannercapturetest.h"

using namespace scannercapturetest;

class TestScannerCaptureModes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannercapturetest::initTestCase(); }
    void init() { scannercapturetest::init(); }
    void cleanup() { scannercapturetest::cleanup(); }

    // Each scan mode on the synthetic camera's own picture, through the real library: a page
    // on a desk is cut, boxed, kept whole; a book scan of a loose sheet or of an empty desk is
    // refused on screen and saves nothing.
    void modesOnTheCamerasScene_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("scene");
        // page: one file of the page's aspect; box: one of the box dragged; whole: the still;
        // refused: no file, the refusal on screen
        QTest::addColumn<QString>("expect");
        // clang-format off
        QTest::newRow("document")          << int(SCANNER_MODE_DOCUMENT)    << "document" << "page";
        QTest::newRow("certificate")       << int(SCANNER_MODE_CERTIFICATE) << "document" << "page";
        QTest::newRow("manual")            << int(SCANNER_MODE_MANUAL)      << "document" << "box";
        QTest::newRow("original")          << int(SCANNER_MODE_ORIGINAL)    << "document" << "whole";
        QTest::newRow("book, loose sheet") << int(SCANNER_MODE_BOOK)        << "document" << "refused";
        QTest::newRow("book, empty desk")  << int(SCANNER_MODE_BOOK)        << "desk"     << "refused";
        // clang-format on
    }

    void modesOnTheCamerasScene()
    {
        QFETCH(int, mode);
        QFETCH(QString, scene);
        QFETCH(QString, expect);
        const QString folder = useScenario(QStringLiteral("camera-scene"));
        IConfigureService::instance()->setScannerCertificatesMerge(0);
        IConfigureService::instance()->setScannerRemoveWhitePage(false);
        IConfigureService::instance()->setScannerLeftRightPage(true);
        QVERIFY(openScanner(QStringLiteral("scene=%1\n").arg(scene)));
        page()->leftBar->button(mode)->click();
        QCOMPARE(IConfigureService::instance()->scannerMode(), IScannerMode(mode));
        QVERIFY(pagetest::waitForFrames(10));
        if (mode == SCANNER_MODE_DOCUMENT || mode == SCANNER_MODE_CERTIFICATE)
            QVERIFY(waitForOutlines()); // as a user does: scan once the outline shows
        QSize box;
        if (mode == SCANNER_MODE_MANUAL) {
            const QRect r(400, 250, 260, 180);
            dragBox(page()->board->viewport(), r);
            QCOMPARE(page()->board->scannerAreas().size(), 1);
            const QSize shown
                = QSize(1600, 1200).scaled(page()->board->size(), Qt::KeepAspectRatio);
            const QRect a = page()->board->scannerAreas().first();
            box = QSize(qRound(a.width() * 1600.0 / shown.width()),
                        qRound(a.height() * 1200.0 / shown.height()));
        }
        const int entries = page()->imgList->count();
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait(kHangMs));
        if (expect == "refused") {
            QVERIFY(watch.images.isEmpty());
            QCOMPARE(pagetest::toast(),
                     QString("No book pages were found. Lay the open book on the dark base, "
                             "wholly inside the picture with its spine upright, and scan "
                             "again."));
            QCOMPARE(filesIn(folder), QStringList());
            QCOMPARE(page()->imgList->count(), entries);
            QVERIFY(page()->isEnable(1));
            page()->leftBar->button(SCANNER_MODE_BOOK)->click();
            return;
        }
        QVERIFY2(watch.errors.isEmpty(), qPrintable(pagetest::toast()));
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder).size(), 1, testWait(kHangMs));
        QTRY_COMPARE_WITH_TIMEOUT(page()->imgList->count(), entries + 1, testWait(kHangMs));
        const QSize got = QImageReader(folder + "/" + filesIn(folder).first()).size();
        if (expect == "box") {
            QVERIFY2(qAbs(got.width() - box.width()) <= 2 && qAbs(got.height() - box.height()) <= 2,
                     qPrintable(QString("%1x%2 vs %3x%4")
                                    .arg(got.width())
                                    .arg(got.height())
                                    .arg(box.width())
                                    .arg(box.height())));
        } else if (expect == "page") {
            // The page cut to its own aspect, and most of the picture's height.
            const double aspect = double(got.height()) / got.width();
            QVERIFY2(qAbs(aspect / 1.414 - 1.0) < 0.05 && got.height() > 0.4 * 1200,
                     qPrintable(QString("%1x%2").arg(got.width()).arg(got.height())));
        } else {
            QCOMPARE(got, QSize(1600, 1200));
        }
        page()->leftBar->button(SCANNER_MODE_BOOK)->click();
    }
};

PAGETEST_MAIN(TestScannerCaptureModes)

#include "tst_scannercapture_modes.moc"
