// Scanner captures: a refused book spread, real spreads through the library, the laser
// sequence.

#include "scannercapturetest.h"

using namespace scannercapturetest;

class TestScannerCaptureBook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { scannercapturetest::initTestCase(); }
    void init() { scannercapturetest::init(); }
    void cleanup() { scannercapturetest::cleanup(); }

    // A book photo the library refuses: no file, and the toast says what the user can change.
    void bookRefused()
    {
        const QString folder = useScenario(QStringLiteral("book-refused"));
        QVERIFY(openScanner(bookRow()));
        page()->leftBar->button(5)->click();
        IImageTansformThread::BookFunctions f;
        f.noLaser = [](cv::Mat, cv::Mat &, cv::Mat &, cv::Mat &, int, int *, int, int, int) {
            return -2;
        };
        pipeline()->setBookFunctions(f);
        const int entries = page()->imgList->count();
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait());
        QCOMPARE(filesIn(folder), QStringList());
        QCOMPARE(page()->imgList->count(), entries);
        QCOMPARE(pagetest::toast(),
                 QString("No book pages were found. Lay the open book on the dark base, "
                         "wholly inside the picture with its spine upright, and scan again."));
        QVERIFY(page()->isEnable(1));
    }

    // A laser scan whose pages the library made from the photo alone (the laser lines gave
    // none, or none better): both pages saved, and the toast says how they were made.
    void laserPagesFromPhoto()
    {
        const QString folder = useScenario(QStringLiteral("laser-from-photo"));
        QVERIFY(openScanner(bookRow(QStringLiteral("laser=true\n"))));
        page()->leftBar->button(5)->click();
        IImageTansformThread::BookFunctions f = canned(0, 0);
        f.withLaser = [pages = f.withLaser](cv::Mat still, cv::Mat plain, cv::Mat lines,
                                            cv::Mat &whole, cv::Mat &left, cv::Mat &right,
                                            int split, int *info, int trim, int blank, int cot) {
            pages(still, plain, lines, whole, left, right, split, info, trim, blank, cot);
            return 1;
        };
        pipeline()->setBookFunctions(f);
        const int number = counter();
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait(kHangMs));
        QVERIFY(watch.errors.isEmpty());
        const QString base = QStringLiteral("img%1").arg(number, 4, 10, QLatin1Char('0'));
        QCOMPARE(filesIn(folder), QStringList({ base + "-l.jpg", base + "-r.jpg" }));
        QCOMPARE(pagetest::toast(),
                 QString("The laser lines gave no better pages, so the pages were made from the "
                         "photo alone. Nothing is lost."));
    }

    // The real library on a drawn spread, with the camera's numbered colour band along the
    // picture's bottom edge beside the book: a left and a right page of one number, each
    // about the size of a page of the spread at the capture size. Without laser lines, and on
    // a laser scanner (machine type 0) whose camera lights the four lines on the real text.
    void bookLibrary_data()
    {
        QTest::addColumn<QSize>("capture");
        QTest::addColumn<bool>("laser");
        QTest::newRow("1600x1200") << QSize(1600, 1200) << false;
        QTest::newRow("3264x2448") << QSize(3264, 2448) << false;
        QTest::newRow("3264x2448 laser") << QSize(3264, 2448) << true;
    }

    void bookLibrary()
    {
        QFETCH(QSize, capture);
        QFETCH(bool, laser);
        const QString folder = useScenario(QStringLiteral("book-library"));
        IConfigureService::instance()->setScannerRemoveWhitePage(false);
        IConfigureService::instance()->setScannerLeftRightPage(true);
        // The laser scanner streams its frames at the machine's working size.
        const QString scene = laser
            ? QStringLiteral("laser=true\ntype=0\nscene=folder\nfolder=%1\n")
                  .arg(laserSpreadFolder())
            : bookRow();
        const QSize preview = laser ? QSize(2304, 1728) : QSize(1600, 1200);
        QVERIFY(openScannerRow(QStringLiteral("name=Scanner\nvid=ffff\npid=0a01\nscanner=true\n"
                                              "modes=\"MJPG %1x%2@10, MJPG %3x%4@15\"\n")
                                   .arg(preview.width())
                                   .arg(preview.height())
                                   .arg(capture.width())
                                   .arg(capture.height())
                               + scene));
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, capture);
        page()->leftBar->button(5)->click();
        const int number = counter();
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait(kHangMs));
        QVERIFY2(watch.errors.isEmpty(), qPrintable(pagetest::toast()));
        const QString base = QStringLiteral("img%1").arg(number, 4, 10, QLatin1Char('0'));
        QCOMPARE(filesIn(folder), QStringList({ base + "-l.jpg", base + "-r.jpg" }));
        // A page of the drawn spread is about 0.38 of the picture's width and 0.7 of its height.
        for (const QString &name : filesIn(folder)) {
            const QSize size = QImageReader(folder + "/" + name).size();
            QVERIFY2(
                size.width() > 0.3 * capture.width() && size.width() < 0.5 * capture.width()
                    && size.height() > 0.6 * capture.height()
                    && size.height() < 0.85 * capture.height(),
                qPrintable(QString("%1: %2x%3").arg(name).arg(size.width()).arg(size.height())));
        }
    }

    // On a laser scanner the book call gets the plain frame and the frame with red lines; the
    // camera switched the lamp on, the lines on, and off again five frames later.
    void bookLaserSequence()
    {
        useScenario(QStringLiteral("book-laser"));
        IConfigureService::instance()->setScannerLeftRightPage(true);
        IConfigureService::instance()->setScannerRemoveWhitePage(false);
        // The synthetic laser lines fall on its own document scene.
        QVERIFY(openScanner(QStringLiteral("laser=true\n")));
        page()->leftBar->button(5)->click();
        QList<cv::Mat> inputs;
        pipeline()->setBookFunctions(canned(0, 0, &inputs));
        SyntheticCameras::clearJournal();
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait());
        QCOMPARE(watch.images.size(), 1);
        QCOMPARE(inputs.size(), 2);
        // The plain frame shows only the page's seal; the laser frame adds three red lines.
        QVERIFY2(redShare(inputs[1]) > 3 * redShare(inputs[0]) + 0.002,
                 qPrintable(QString("%1 %2").arg(redShare(inputs[0])).arg(redShare(inputs[1]))));
        QStringList events;
        QList<int> frames;
        for (const QString &line : SyntheticCameras::journal()) {
            const QStringList parts = line.split(' ');
            if (line.endsWith(" on") || line.endsWith(" off")) {
                events << parts.mid(parts.size() - 2).join(' ');
                frames << parts.value(2).toInt();
            }
        }
        QVERIFY2(events.mid(0, 3) == QStringList({ "lamp on", "laser on", "laser off" }),
                 qPrintable(events.join(", ")));
        QCOMPARE(frames[2] - frames[1], 5);
    }
};

PAGETEST_MAIN(TestScannerCaptureBook)

#include "tst_scannercapture_book.moc"
