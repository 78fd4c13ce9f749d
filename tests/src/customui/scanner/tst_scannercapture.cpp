// Scanner captures end to end: book spreads (canned and real library), the laser sequence,
// document, manual and certificate scans, every mode on the camera's own scene, unplugs during
// a capture, a still that never comes.

#include "../../pipeline/gatedbook.h"
#include "../../testtime.h"
#include "scannertest.h"

#include "bookscene.h"
#include "laserscene.h"

#include "board/iboard.h"
#include "board/item/ipixmapitem.h"
#include "camera/synthetic/isyntheticcamera.h"
#include "customui/components/iautopreviewframe.h"
#include "customui/components/iviewimglist.h"
#include "customui/scanner/iscannerbars.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QImageReader>
#include <QLabel>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

using namespace scannertest;

namespace {

// The spread under the book scanner, drawn once: 1600x1200, a turned book on a dark desk.
QString spreadFolder()
{
    static QString folder;
    if (folder.isEmpty()) {
        folder = pagetest::home() + QStringLiteral("/spread");
        bookscene::Options o;
        o.photo = cv::Size(1600, 1200);
        o.rotation = 1.5;
        o.seed = 7;
        writeScene(folder, bookscene::make(o).photo, QStringLiteral("spread.jpg"));
    }
    return folder;
}

QString bookRow(const QString &extra = QString())
{
    return QStringLiteral("scene=folder\nfolder=%1\n").arg(spreadFolder()) + extra;
}

// A spread of real text under the lasers of machine type 0, drawn once: the photo (lasers
// off, 3264 columns), and beside it the view with the four laser lines lit (the machine's
// working size), which the camera shows while its laser is on ("<name>.laser.jpg").
QString laserSpreadFolder()
{
    static QString folder;
    if (folder.isEmpty()) {
        folder = pagetest::home() + QStringLiteral("/laser-spread");
        laserscene::Options o;
        o.machineType = 0;
        o.seed = 500;
        o.tiltDegrees = 0.0f;
        o.printByArc = true;
        o.realText = true;
        // Lines as wide as a real laser's on the page: the page's 1600x1200 frames keep them.
        o.stripeSigma = 3.2;
        BookDetectFun calibration;
        calibration.setMachineParam(0);
        o.photoScale = 3264.5 / (static_cast<int>(calibration.workHeight) * 4 / 3);
        const laserscene::Scene scene = laserscene::render(o);
        // As the camera sees them before its lamp brightens them by a fifth.
        cv::Mat photo;
        cv::Mat laser;
        scene.photo.convertTo(photo, -1, 1.0 / 1.2);
        scene.laser.convertTo(laser, -1, 1.0 / 1.2);
        writeScene(folder, photo, QStringLiteral("spread.jpg"));
        writeScene(folder, laser, QStringLiteral("spread.laser.jpg"));
    }
    return folder;
}

// Canned book results: both halves of the still (the left one empty when asked), the
// blank-page verdicts given.
IImageTansformThread::BookFunctions
canned(int leftBlank, int rightBlank, QList<cv::Mat> *laserInputs = nullptr, bool emptyLeft = false)
{
    IImageTansformThread::BookFunctions f;
    auto pages = [leftBlank, rightBlank, emptyLeft](cv::Mat still, cv::Mat &whole, cv::Mat &left,
                                                    cv::Mat &right, int *info) {
        whole = still.clone();
        if (!emptyLeft)
            left = still(cv::Rect(0, 0, still.cols / 2, still.rows)).clone();
        right = still(cv::Rect(still.cols / 2, 0, still.cols / 2, still.rows)).clone();
        info[0] = leftBlank;
        info[1] = rightBlank;
        return 0;
    };
    f.noLaser
        = [pages](cv::Mat still, cv::Mat &whole, cv::Mat &left, cv::Mat &right, int, int *info, int,
                  int, int) { return pages(still, whole, left, right, info); };
    f.withLaser
        = [pages, laserInputs](cv::Mat still, cv::Mat plain, cv::Mat laser, cv::Mat &whole,
                               cv::Mat &left, cv::Mat &right, int, int *info, int, int, int) {
              if (laserInputs)
                  *laserInputs = { plain.clone(), laser.clone() };
              return pages(still, whole, left, right, info);
          };
    return f;
}

// Share of strongly red pixels above the synthetic camera's band at the bottom.
double redShare(const cv::Mat &frame)
{
    const cv::Mat bgr = frame(cv::Rect(0, 0, frame.cols, frame.rows * 4 / 5));
    std::vector<cv::Mat> c;
    cv::split(bgr, c);
    cv::Mat red = (c[2] > 150) & (c[1] < 90) & (c[0] < 90);
    return double(cv::countNonZero(red)) / double(bgr.total());
}

void dragBox(QWidget *view, const QRect &r)
{
    auto send
        = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
              QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
              QApplication::sendEvent(view, &event);
          };
    send(QEvent::MouseButtonPress, r.topLeft(), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, r.center(), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, r.bottomRight() + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, r.bottomRight() + QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
}

int counter()
{
    return IConfigureService::instance()->fileCurrentNum();
}

} // namespace

class TestScannerCapture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1600, 1200));
        IConfigureService::instance()->set(&ISettings::scannerType, SCANNER_TYPE_MANUAL);
        IConfigureService::instance()->setScannerAutoPreview(false);
        IConfigureService::instance()->setScannerColorMode(IColorMode(0));
    }
    void init()
    {
        pagetest::clearToast();
        IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1600, 1200));
    }
    void cleanup()
    {
        pipeline()->setBookFunctions(IImageTansformThread::BookFunctions::library());
        pagetest::switchPage(IBaseFrame::DOCUMENT);
    }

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
        QVERIFY(pagetest::waitForFrames(10)); // the border is found on live frames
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

    // Document mode: the page cut to its own aspect, no desk in the border; the preview stands
    // still from the capture until the result.
    void documentScan()
    {
        const QString folder = useScenario(QStringLiteral("document"));
        IConfigureService::instance()->set(
            &ISettings::scannerCaptureSize,
            QSize(2592, 1944)); // borders found at 1600x1200, cut larger
        QVERIFY(openScanner(documentRow()));
        page()->leftBar->button(4)->click();
        QVERIFY(pagetest::waitForFrames(10)); // the border is found on live frames
        auto *video = dynamic_cast<IPixmapItem *>(page()->board->videoElement());
        QVERIFY(video);
        ScanWatch watch;
        page()->button(1)->click();
        const qint64 frozen = video->image().cacheKey();
        // Frames that reach the page while Take Pictures is off (the capture in flight) leave
        // the board alone; whether any come before the result depends on the pipeline's pace.
        // Connected after the page's own slot, so each check sees what the page made of it.
        int moved = 0;
        const QMetaObject::Connection check
            = connect(ICamera::instance(), &ICamera::sgPreviewImage, this, [&] {
                  if (!page()->isEnable(1) && video->image().cacheKey() != frozen)
                      ++moved;
              });
        const bool answered = watch.wait();
        disconnect(check);
        QVERIFY(answered);
        QCOMPARE(moved, 0);
        QCOMPARE(watch.images.size(), 1);
        QVERIFY(pagetest::waitForFrames(2));
        QVERIFY(video->image().cacheKey() != frozen);

        const QStringList files = filesIn(folder);
        QCOMPARE(files.size(), 1);
        const cv::Mat scan = cv::imread((folder + "/" + files.first()).toStdString());
        QVERIFY(!scan.empty());
        const double drawn = 1000.0 / 1414.0;
        const double cut = double(scan.cols) / scan.rows;
        QVERIFY2(qAbs(cut / drawn - 1.0) < 0.02,
                 qPrintable(QString("%1 vs %2").arg(cut).arg(drawn)));
        // The desk is dark, the paper light: no desk reaches deeper than the outer 1 %, on
        // any side (the border lies on the page's edges).
        cv::Mat grey;
        cv::cvtColor(scan, grey, cv::COLOR_BGR2GRAY);
        const int x1 = scan.cols / 100, y1 = scan.rows / 100;
        const int bx = std::max(1, scan.cols / 100), by = std::max(1, scan.rows / 100);
        for (const cv::Rect &strip :
             { cv::Rect(x1, y1, scan.cols - 2 * x1, by),
               cv::Rect(x1, scan.rows - y1 - by, scan.cols - 2 * x1, by),
               cv::Rect(x1, y1, bx, scan.rows - 2 * y1),
               cv::Rect(scan.cols - x1 - bx, y1, bx, scan.rows - 2 * y1) }) {
            cv::Mat dark = grey(strip) < 80;
            QVERIFY2(cv::countNonZero(dark) < int(strip.area() / 100),
                     qPrintable(QString("%1 dark pixels").arg(cv::countNonZero(dark))));
        }
        page()->leftBar->button(5)->click();
    }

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
        QVERIFY(pagetest::waitForFrames(10)); // borders are found on live frames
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

    // Manual mode: two boxes dragged on the board give two files of their size at capture scale.
    void manualBoxes()
    {
        const QString folder = useScenario(QStringLiteral("manual"));
        QVERIFY(openScanner());
        page()->leftBar->button(6)->click();
        QWidget *view = page()->board->viewport();
        const QRect boxes[] = { QRect(300, 200, 240, 160), QRect(700, 400, 200, 300) };
        for (const QRect &r : boxes)
            dragBox(view, r);
        const QList<QRect> areas = page()->board->scannerAreas();
        QCOMPARE(areas.size(), 2);
        const QSize shown = QSize(1600, 1200).scaled(page()->board->size(), Qt::KeepAspectRatio);
        const double sx = 1600.0 / shown.width(), sy = 1200.0 / shown.height();
        ScanWatch watch;
        page()->button(1)->click();
        QVERIFY(watch.wait());
        // A picture being written is a hidden part file until it is renamed into place.
        const auto finished = [&folder] {
            QStringList names = filesIn(folder);
            names.erase(std::remove_if(names.begin(), names.end(),
                                       [](const QString &n) { return n.startsWith('.'); }),
                        names.end());
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(finished().size(), 2, testWait(kHangMs));
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder).size(), 2, testWait(kHangMs)); // no part left
        QList<QSize> expected, got;
        for (const QRect &a : areas)
            expected << QSize(qRound(a.width() * sx), qRound(a.height() * sy));
        for (const QString &name : finished())
            got << QImageReader(folder + "/" + name).size();
        auto area = [](const QSize &a, const QSize &b) {
            return a.width() * a.height() < b.width() * b.height();
        };
        std::sort(expected.begin(), expected.end(), area);
        std::sort(got.begin(), got.end(), area);
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(qAbs(got[i].width() - expected[i].width()) <= 2
                         && qAbs(got[i].height() - expected[i].height()) <= 2,
                     qPrintable(QString("%1x%2 vs %3x%4")
                                    .arg(got[i].width())
                                    .arg(got[i].height())
                                    .arg(expected[i].width())
                                    .arg(expected[i].height())));
        }
        page()->leftBar->button(5)->click();
    }

    // Merge up and down: the first side gives no file, the second one file of summed height.
    void certificateMerge()
    {
        // One side alone: the document scan of the same page (the same cut).
        QString folder = useScenario(QStringLiteral("certificate-side"));
        QVERIFY(openScanner(documentRow()));
        page()->leftBar->button(4)->click();
        QVERIFY(pagetest::waitForFrames(10));
        ScanWatch single;
        page()->button(1)->click();
        QVERIFY(single.wait());
        QCOMPARE(filesIn(folder).size(), 1);
        const QSize card = QImageReader(folder + "/" + filesIn(folder).first()).size();

        folder = useScenario(QStringLiteral("certificate"));
        IConfigureService::instance()->setScannerCertificatesMerge(1);
        page()->leftBar->button(7)->click();
        QCOMPARE(page()->certificateSide, 0);
        QVERIFY(pagetest::waitForFrames(10));
        ScanWatch first;
        page()->button(1)->click();
        QVERIFY(first.wait());
        QVERIFY(first.errors.isEmpty());
        QCOMPARE(first.notices.size(), 1);
        QCOMPARE(first.notices.first(), IImageTansformThread::FirstSideStored);
        QVERIFY(filesIn(folder).isEmpty());
        QCOMPARE(page()->certificateSide, 1);
        QVERIFY(page()->isEnable(1));
        ScanWatch second;
        page()->button(1)->click();
        QVERIFY(second.wait());
        QCOMPARE(filesIn(folder).size(), 1);
        const QSize joined = QImageReader(folder + "/" + filesIn(folder).first()).size();
        QVERIFY2(qAbs(joined.height() - 2 * card.height()) <= 4
                     && qAbs(joined.width() - card.width()) <= 4,
                 qPrintable(QString("%1x%2 from %3x%4")
                                .arg(joined.width())
                                .arg(joined.height())
                                .arg(card.width())
                                .arg(card.height())));
        IConfigureService::instance()->setScannerCertificatesMerge(0);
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
        QVERIFY(pagetest::waitForFrames(10));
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
