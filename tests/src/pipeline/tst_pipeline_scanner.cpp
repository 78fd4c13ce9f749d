// Scanner captures on the real pipeline thread: the scan modes, the book spread through a
// table of canned book functions (and once through the library itself, on a drawn spread),
// blank pages and the shared number of a spread, manual areas at the edges and several cards
// on the glass; the readying of the book path and how it gives way to captures and to the end
// of the loop.

#include "../testtime.h"
#include "app/iappstate.h"
#include "capturescene.h"
#include "gatedbook.h"
#include "platform/ipictureallocator.h"
#include "service/iconfigureservice.h"

#include "bookscene.h"

#include <QRegularExpression>
#include <QScopeGuard>

using namespace pipelinetest;

namespace {

ScannerData scanJob(int mode)
{
    ScannerData job;
    job.scannerMode = mode;
    job.image = cameraFrame(W, H, true, 21);
    job.photoFormat = "png";
    job.captureSize = QSize(W, H);
    return job;
}

// Book functions that hand back canned pages, page flags and a result code, and count calls.
struct CannedBook
{
    int code = 0;
    static constexpr int kAsPhoto = 99;
    int laserCode = kAsPhoto; // the laser call's code; kAsPhoto: code
    cv::Size stillSize; // the picture the path without laser lines got
    int info[2] = { 0, 0 };
    int noLaserCalls = 0, laserCalls = 0;
    cv::Size laserSize;
    cv::Size laserStillSize; // the photo the laser call got
    bool noisyRight = false; // a right page that compresses badly

    int fill(cv::Mat &whole, cv::Mat &left, cv::Mat &right, int split, int *pageInfo)
    {
        whole = cv::Mat(200, 300, CV_8UC3, cv::Scalar(200, 200, 200));
        if (split) {
            left = cv::Mat(200, 140, CV_8UC3, cv::Scalar(0, 0, 255));
            right = cv::Mat(200, 150, CV_8UC3, cv::Scalar(255, 0, 0));
            if (noisyRight)
                cv::randu(right, cv::Scalar::all(0), cv::Scalar::all(256));
        }
        pageInfo[0] = info[0];
        pageInfo[1] = info[1];
        return code;
    }
    IImageTansformThread::BookFunctions functions()
    {
        IImageTansformThread::BookFunctions f;
        f.noLaser = [this](cv::Mat still, cv::Mat &whole, cv::Mat &left, cv::Mat &right, int split,
                           int *pageInfo, int, int, int) {
            ++noLaserCalls;
            stillSize = still.size();
            return fill(whole, left, right, split, pageInfo);
        };
        f.withLaser = [this](cv::Mat still, cv::Mat, cv::Mat laser, cv::Mat &whole, cv::Mat &left,
                             cv::Mat &right, int split, int *pageInfo, int, int, int) {
            ++laserCalls;
            laserStillSize = still.size();
            laserSize = laser.size();
            if (laserCode == kAsPhoto)
                return fill(whole, left, right, split, pageInfo);
            if (laserCode < 0) {
                whole.release();
                left.release();
                right.release();
                return laserCode;
            }
            fill(whole, left, right, split, pageInfo);
            return laserCode;
        };
        return f;
    }
};

// A pipeline on a GatedBook's functions holding its call number hold, and what it signals.
struct GatedPipeline
{
    explicit GatedPipeline(int hold)
    {
        gate->hold = hold;
        pipeline.setBookFunctions(gatedFunctions(gate));
    }
    std::shared_ptr<GatedBook> gate = std::make_shared<GatedBook>();
    IImageTansformThread pipeline { nullptr };
    Recorder recorder { &pipeline };
};

// Waits until the pipeline has nothing left and its thread has ended.
void drain(IImageTansformThread &pipeline)
{
    pipeline.stopThread();
    QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);
    // The worker's last queued signals may still wait in this thread's queue.
    QCoreApplication::sendPostedEvents();
}

} // namespace

Q_DECLARE_METATYPE(QList<QRectF>)

class TestPipelineScanner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { startPipelineTests(m_home); }
    void init()
    {
        newPhotoRoot(m_root);
        appState().camera.hasLaser = false;
    }
    void cleanup() { verifyNoThreadWarnings(); }

    // Modes 4, 7 (one card) and 8, with the still brought to the capture size first.
    void singlePicture_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("captureSize");
        QTest::addColumn<QSize>("size"); // invalid: a corrected page
        // clang-format off
        QTest::newRow("8 original")                << 8 << QSize(W, H) << QSize(W, H);
        QTest::newRow("8 resized")                 << 8 << QSize(W * 2, H * 2) << QSize(W * 2, H * 2);
        QTest::newRow("8 empty capture size kept") << 8 << QSize(0, 0) << QSize(W, H);
        QTest::newRow("8 negative size kept")      << 8 << QSize(-1, -1) << QSize(W, H);
        QTest::newRow("4 document")                << 4 << QSize(W, H) << QSize();
        QTest::newRow("7 one card")                << 7 << QSize(W, H) << QSize();
        QTest::newRow("9 unknown mode")            << 9 << QSize(W, H) << QSize(-2, -2);
        // clang-format on
    }
    void singlePicture()
    {
        QFETCH(int, mode);
        QFETCH(QSize, captureSize);
        QFETCH(QSize, size);
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        ScannerData job = scanJob(mode);
        job.removeBlackBorder = true;
        job.fillHoles = true; // both on: only the hole filling (no change) runs
        job.captureSize = captureSize;
        job.areas = { pageBorder(W, H) };
        pipeline.pushScannerData(job);
        drain(pipeline);
        QVERIFY(recorder.errors.isEmpty());
        if (size == QSize(-2, -2)) {
            QCOMPARE(recorder.events, QStringList());
            return;
        }
        QCOMPARE(recorder.paths("scanner").size(), 1);
        const cv::Mat saved = readBack(recorder.paths("scanner").first());
        if (size.isValid()) {
            QCOMPARE(QSize(saved.cols, saved.rows), size);
        } else {
            QVERIFY(saved.cols < W && saved.cols > W / 2);
            QVERIFY(meanIn(saved, cv::Rect(0, 0, saved.cols, saved.rows)) > 150);
        }
    }

    // The book table: blank pages, one number per spread, result codes, laser frames.
    void book_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("dropBlank");
        QTest::addColumn<int>("leftBlank");
        QTest::addColumn<int>("rightBlank");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("folder"); // photo folder under the root
        QTest::addColumn<QStringList>("events");
        // clang-format off
        QTest::newRow("spread") << true << true << 0 << 0 << 0 << "photo"
            << QStringList{"scanner img0001-l.png img0001-r.png"};
        QTest::newRow("spread, folder holds -l") << true << false << 0 << 0 << 0 << "book-lpages"
            << QStringList{"scanner img0001-l.png img0001-r.png"};
        QTest::newRow("both blank") << true << true << 1 << 1 << 0 << "photo"
            << QStringList{"error 1"};
        QTest::newRow("left blank") << true << true << 1 << 0 << 0 << "photo"
            << QStringList{"scanner img0001-r.png"};
        QTest::newRow("right blank") << true << true << 0 << 1 << 0 << "photo"
            << QStringList{"scanner img0001-l.png"};
        QTest::newRow("blank kept when not dropped") << true << false << 1 << 1 << 0 << "photo"
            << QStringList{"scanner img0001-l.png img0001-r.png"};
        QTest::newRow("whole") << false << true << 0 << 0 << 0 << "photo"
            << QStringList{"scanner img0001.png"};
        QTest::newRow("whole blank") << false << true << 1 << 0 << 0 << "photo"
            << QStringList{"error 1"};
        QTest::newRow("library fails") << true << true << 0 << 0 << -2 << "photo"
            << QStringList{"error 0"};
        // clang-format on
    }
    void book()
    {
        QFETCH(bool, split);
        QFETCH(bool, dropBlank);
        QFETCH(int, leftBlank);
        QFETCH(int, rightBlank);
        QFETCH(int, code);
        QFETCH(QString, folder);
        QFETCH(QStringList, events);
        IConfigureService::instance()->set(&ISettings::photoPath, m_root->filePath(folder) + '/');
        for (bool laser : { false, true }) {
            IImageTansformThread::setFileCounter(1);
            QDir(appSettings().photoPath).removeRecursively();
            appState().camera.hasLaser = laser;
            CannedBook canned;
            canned.code = code;
            canned.info[0] = leftBlank;
            canned.info[1] = rightBlank;
            IImageTansformThread pipeline(nullptr);
            pipeline.setBookFunctions(canned.functions());
            Recorder recorder(&pipeline);
            ScannerData job = scanJob(SCANNER_MODE_BOOK);
            job.leftRightPage = split;
            job.removeWhitePage = dropBlank;
            job.laserImage = solid(W / 2, H / 2, Qt::white);
            job.noLaserImage = solid(W / 2, H / 2, Qt::gray);
            // A failure is logged under the mode that ran.
            if (code < 0)
                QTest::ignoreMessage(
                    QtCriticalMsg,
                    QRegularExpression(laser ? "^laser book scan failed: code -2$"
                                             : "^no-laser book scan failed: code -2$"));
            pipeline.pushScannerData(job);
            drain(pipeline);
            QStringList got = recorder.events;
            got.replaceInStrings(appSettings().photoPath, QString());
            QCOMPARE(got, events);
            // The laser call has tried the photo alone already: it is not tried again.
            QCOMPARE(canned.laserCalls, laser ? 1 : 0);
            QCOMPARE(canned.noLaserCalls, laser ? 0 : 1);
            if (laser) // the frames keep their own size
                QCOMPARE(canned.laserSize, cv::Size(W / 2, H / 2));
            if (events.first().startsWith("scanner")) {
                const QString last = events.first().split(' ').last();
                const cv::Mat page = readBack(appSettings().photoPath + last);
                QCOMPARE(page.cols, last.contains("-r") ? 150 : last.contains("-l") ? 140 : 300);
            }
        }
    }

    // A spread whose right page the full disk refuses: the left page is kept and shown, and
    // its number is not given back, so the next scan does not take it again.
    void refusedRightPageKeepsTheNumber()
    {
        IImageTansformThread::setFileCounter(1);
        CannedBook canned;
        canned.noisyRight = true;
        IImageTansformThread pipeline(nullptr);
        pipeline.setBookFunctions(canned.functions());
        Recorder recorder(&pipeline);
        ScannerData job = scanJob(SCANNER_MODE_BOOK);
        job.leftRightPage = true;
        {
            // Above the plain left page and the settings file, below the noisy right page.
            FileSizeLimit limit(32 * 1024);
            QVERIFY(limit.ok);
            pipeline.pushScannerData(job);
            drain(pipeline);
        }
        const QString folder = appSettings().photoPath;
        QCOMPARE(recorder.events,
                 QStringList({ "saveError " + folder + "img0001-r.png", "error 3",
                               "scanner " + folder + "img0001-l.png" }));
        QCOMPARE(IConfigureService::instance()->fileCurrentNum(), 2);

        job.leftRightPage = false;
        recorder.events.clear();
        pipeline.pushScannerData(job);
        drain(pipeline);
        QCOMPARE(recorder.events, QStringList { "scanner " + folder + "img0002.png" });
        QCOMPARE(folderEntries(folder), QStringList({ "img0001-l.png", "img0002.png" }));
    }

    // The laser call gives the straighter of the laser lines' pages and the photo alone's:
    // pages from the photo are told so before their files come; where neither is straight the
    // scan failed, and the photo is not tried again (its pages could only be worse).
    void laserPagesFromPhoto_data()
    {
        QTest::addColumn<int>("laserCode");
        QTest::addColumn<QStringList>("events");
        // clang-format off
        QTest::newRow("laser lines' pages") << 0
            << QStringList{"scanner img0001-l.png img0001-r.png"};
        QTest::newRow("pages from the photo") << 1
            << QStringList{"notice 4", "scanner img0001-l.png img0001-r.png"};
        QTest::newRow("neither straight") << -2 << QStringList{"error 0"};
        // clang-format on
    }
    void laserPagesFromPhoto()
    {
        QFETCH(int, laserCode);
        QFETCH(QStringList, events);
        IImageTansformThread::setFileCounter(1);
        appState().camera.hasLaser = true;
        CannedBook canned;
        canned.laserCode = laserCode;
        IImageTansformThread pipeline(nullptr);
        pipeline.setBookFunctions(canned.functions());
        Recorder recorder(&pipeline);
        ScannerData job = scanJob(SCANNER_MODE_BOOK);
        job.leftRightPage = true;
        job.laserImage = solid(W / 2, H / 2, Qt::white);
        job.noLaserImage = solid(W / 2, H / 2, Qt::gray);
        if (laserCode < 0)
            QTest::ignoreMessage(QtCriticalMsg,
                                 QRegularExpression("^laser book scan failed: code -2$"));
        pipeline.pushScannerData(job);
        drain(pipeline);
        QStringList got = recorder.events;
        got.replaceInStrings(appSettings().photoPath, QString());
        QCOMPARE(got, events);
        QCOMPARE(canned.laserCalls, 1);
        QCOMPARE(canned.noLaserCalls, 0);
        // The photo at the capture size, not the small plain frame.
        QCOMPARE(canned.laserStillSize, cv::Size(W, H));
    }

    // With laser lines but a frame missing: NoImage without calling the library.
    void bookLaserFrameMissing()
    {
        appState().camera.hasLaser = true;
        CannedBook canned;
        IImageTansformThread pipeline(nullptr);
        pipeline.setBookFunctions(canned.functions());
        Recorder recorder(&pipeline);
        ScannerData job = scanJob(SCANNER_MODE_BOOK);
        job.laserImage = solid(W, H, Qt::white);
        pipeline.pushScannerData(job);
        drain(pipeline);
        QCOMPARE(recorder.events, QStringList { "error 1" });
        QCOMPARE(canned.laserCalls, 0);
    }

    // The library's own book call on a drawn spread (a turned book on a dark desk, through
    // JPEG): both pages under one number, each about a page of the spread in size.
    void bookThroughLibrary()
    {
        bookscene::Options o;
        o.photo = cv::Size(1600, 1200);
        o.rotation = 1.5;
        o.seed = 7;
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        ScannerData job = scanJob(SCANNER_MODE_BOOK);
        job.image = throughJpeg(bookscene::make(o).photo);
        job.captureSize = job.image.size();
        job.leftRightPage = true;
        pipeline.pushScannerData(job);
        drain(pipeline);
        QVERIFY(recorder.errors.isEmpty());
        const QString left = appSettings().photoPath + "img0001-l.png";
        const QString right = appSettings().photoPath + "img0001-r.png";
        QCOMPARE(recorder.events, QStringList { "scanner " + left + " " + right });
        // A page of the drawn spread is about 0.38 of the picture's width and 0.7 of its height.
        for (const QString &path : { left, right }) {
            const cv::Mat page = readBack(path);
            QVERIFY2(page.cols > 0.3 * o.photo.width && page.cols < 0.5 * o.photo.width
                         && page.rows > 0.6 * o.photo.height && page.rows < 0.85 * o.photo.height,
                     qPrintable(QString("%1: %2x%3").arg(path).arg(page.cols).arg(page.rows)));
        }
    }

    // Manual areas in capture pixels (scale 2 from board pixels): sizes of the cut pictures.
    void manualAreas_data()
    {
        QTest::addColumn<QList<QRectF>>("areas"); // board pixels
        QTest::addColumn<QList<QSize>>("sizes");
        // clang-format off
        QTest::newRow("inside") << QList<QRectF>{{10, 10, 50, 40}} << QList<QSize>{{100, 80}};
        QTest::newRow("past the right edge: one pixel short")
            << QList<QRectF>{{200, 10, 100, 40}} << QList<QSize>{{W - 400 - 1, 80}};
        QTest::newRow("past the bottom edge")
            << QList<QRectF>{{10, 150, 40, 100}} << QList<QSize>{{80, H - 300 - 1}};
        QTest::newRow("negative start keeps its size")
            << QList<QRectF>{{-20, -10, 50, 40}} << QList<QSize>{{100, 80}};
        QTest::newRow("beyond the edge skipped, next kept")
            << QList<QRectF>{{W / 2, 10, 20, 20}, {5, 5, 10, 10}} << QList<QSize>{{20, 20}};
        QTest::newRow("none") << QList<QRectF>{} << QList<QSize>{};
        QTest::newRow("only beyond") << QList<QRectF>{{10, H / 2 + 1, 20, 20}} << QList<QSize>{};
        // clang-format on
    }
    void manualAreas()
    {
        QFETCH(QList<QRectF>, areas);
        QFETCH(QList<QSize>, sizes);
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        ScannerData job = scanJob(SCANNER_MODE_MANUAL);
        job.scaleX = job.scaleY = 2.0;
        for (const QRectF &r : areas) {
            AutoEdgeData area;
            area.points = { r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight() };
            job.areas << area;
        }
        pipeline.pushScannerData(job);
        drain(pipeline);
        const QStringList paths = recorder.paths("scanner");
        QCOMPARE(paths.size(), sizes.size());
        for (int i = 0; i < sizes.size(); ++i) {
            const cv::Mat saved = readBack(paths[i]);
            QCOMPARE(QSize(saved.cols, saved.rows), sizes[i]);
        }
        QCOMPARE(recorder.errors.size(), sizes.isEmpty() ? 1 : 0);
    }

    // Two cards with side 0: the last one stays held and is joined with the next side 1.
    void twoCardsHoldTheLast()
    {
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        cv::Mat glass(H, W, CV_8UC3, cv::Scalar(30, 30, 30));
        glass(cv::Rect(20, 20, 160, 100)).setTo(cv::Scalar(0, 0, 255)); // red card
        glass(cv::Rect(250, 150, 120, 80)).setTo(cv::Scalar(0, 255, 0)); // green card
        auto card = [](const cv::Rect &r) { // bottom left, top left, bottom right, top right
            AutoEdgeData border;
            border.angle = 0;
            border.points = { QPointF(r.x, r.y + r.height), QPointF(r.x, r.y),
                              QPointF(r.x + r.width, r.y + r.height), QPointF(r.x + r.width, r.y) };
            return border;
        };
        ScannerData first = scanJob(SCANNER_MODE_CERTIFICATE);
        first.image = IOpencvApi::cvMat2Image(glass);
        first.certificateSide = 0;
        first.certificatesMerge = 2; // left and right
        first.areas = { card({ 20, 20, 160, 100 }), card({ 250, 150, 120, 80 }) };
        pipeline.pushScannerData(first);
        ScannerData second = scanJob(SCANNER_MODE_ORIGINAL);
        second.image = solid(100, 50, Qt::blue);
        second.captureSize = QSize(100, 50);
        second.scannerMode = SCANNER_MODE_CERTIFICATE;
        second.certificateSide = 1;
        second.certificatesMerge = 2;
        AutoEdgeData whole;
        whole.angle = 0;
        whole.points = { { 0, 0 }, { 99, 0 }, { 0, 49 }, { 99, 49 } };
        second.areas = { whole };
        pipeline.pushScannerData(second);
        drain(pipeline);
        QVERIFY(recorder.errors.isEmpty());
        QCOMPARE(recorder.notices,
                 QList<IImageTansformThread::Notice>({ IImageTansformThread::FirstSideStored,
                                                       IImageTansformThread::FirstSideStored }));
        QCOMPARE(recorder.paths("scanner").size(), 1);
        const cv::Mat joined = readBack(recorder.paths("scanner").first());
        QVERIFY2(std::abs(joined.cols - (120 + 100)) <= 4,
                 qPrintable(QString::number(joined.cols)));
        const cv::Vec3b left = joined.at<cv::Vec3b>(joined.rows / 3, 40);
        QVERIFY(left[1] > 200 && left[2] < 60); // the green card, not the red one
    }

    // The book path readied at the scanner's still sizes, with and without finger cots: the
    // real library finds the drawn spread's pages (the whole path ran), and nothing is written
    // or signalled.
    void readyBookPath_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cots");
        QTest::newRow("1600x1200") << QSize(1600, 1200) << false;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
        QTest::newRow("2592x1944") << QSize(2592, 1944) << false;
        QTest::newRow("2592x1944 cots") << QSize(2592, 1944) << true;
        QTest::newRow("3264x2448") << QSize(3264, 2448) << false;
        QTest::newRow("3264x2448 cots") << QSize(3264, 2448) << true;
    }
    void readyBookPath()
    {
        QFETCH(QSize, size);
        QFETCH(bool, cots);
        GatedPipeline p(-1);
        auto &[gate, pipeline, recorder] = p;
        ScannerData scan = scanJob(SCANNER_MODE_BOOK);
        scan.captureSize = size;
        scan.leftRightPage = true;
        scan.removeWhitePage = true;
        scan.isCot = cots;
        // Leaving the page (drain) drops a readying not begun: wait for it first.
        pipeline.readyBookPath(scan);
        QTRY_COMPARE_WITH_TIMEOUT(gate->results().size(), 1, testWait(kHangMs));
        drain(pipeline);
        QCOMPARE(gate->sizes(), QList<QSize> { size });
        QCOMPARE(gate->results(), QList<int> { 0 });
        QCOMPARE(recorder.events, QStringList());
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList());
    }

    // The book path readied, then freed while the worker rests (the library called with no
    // photo) and the picture memory given back as the window does at rest: at the same size
    // the book path is not run again, the program's allocator maps in again the memory freed
    // instead; a new size is readied by a run. After each, a spare is kept for what the first
    // scan needs beyond the blocks kept.
    void releasedBookPathIsNotRunAgain()
    {
        IPictureAllocator *allocator = IPictureAllocator::instance();
        cv::MatAllocator *before = cv::Mat::getDefaultAllocator();
        installPictureAllocator();
        auto restore = qScopeGuard([before] { cv::Mat::setDefaultAllocator(before); });
        allocator->releaseIdle();
        IImageTansformThread::setFileCounter(1);
        const QSize size(1600, 1200);
        GatedPipeline p(-1);
        auto &[gate, pipeline, recorder] = p;
        ScannerData ready = scanJob(SCANNER_MODE_BOOK);
        ready.captureSize = size;
        ready.leftRightPage = true;
        pipeline.readyBookPath(ready);
        QTRY_COMPARE_WITH_TIMEOUT(gate->results().size(), 1, testWait(kHangMs));
        drain(pipeline);
        // A spare for the first scan's pictures the run did not make: the camera's first
        // frames at the size and a frame's worth of pages.
        const size_t pixels = size_t(size.width()) * size_t(size.height());
        QVERIFY(allocator->counts().spareBytes >= 13 * pixels);
        QVERIFY(allocator->counts().spareBytes < 13 * pixels + IPictureAllocator::kLargeBytes);
        // Readied already: nothing to do at this size.
        pipeline.readyBookPath(ready);
        drain(pipeline);
        QCOMPARE(gate->sizes(), QList<QSize> { size });
        // What a scan leaves kept, freed and given back at rest.
        allocator->releaseIdle();
        cv::Mat(2448, 3264, CV_8UC3).release();
        QCOMPARE(allocator->counts().idleBlocks, size_t(1));
        pipeline.releaseBookPath();
        const size_t released = allocator->counts().idleBlocks;
        QVERIFY(released >= 1);
        allocator->releaseIdle();
        QCOMPARE(allocator->counts().idleBlocks, size_t(0));
        QCOMPARE(gate->sizes(), QList<QSize>({ size, QSize(0, 0) }));
        QCOMPARE(gate->results(), QList<int>({ 0, -1 }));
        QCOMPARE(allocator->counts().spareBytes, size_t(0));
        pipeline.readyBookPath(ready);
        QTRY_COMPARE_WITH_TIMEOUT(allocator->counts().idleBlocks, released, testWait(kHangMs));
        drain(pipeline);
        // With a colour frame's worth of spare for what no longer fits.
        QVERIFY(allocator->counts().spareBytes >= 3 * pixels);
        QVERIFY(allocator->counts().spareBytes < 3 * pixels + IPictureAllocator::kLargeBytes);
        QCOMPARE(gate->sizes(), QList<QSize>({ size, QSize(0, 0) }));
        // Once: asked again, nothing is mapped or run.
        pipeline.readyBookPath(ready);
        ready.captureSize = QSize(800, 600);
        pipeline.readyBookPath(ready);
        QTRY_COMPARE_WITH_TIMEOUT(gate->results().size(), 3, testWait(kHangMs));
        drain(pipeline);
        QCOMPARE(gate->sizes(), QList<QSize>({ size, QSize(0, 0), QSize(800, 600) }));
        QCOMPARE(gate->results(), QList<int>({ 0, -1, 0 }));
        allocator->releaseIdle();
        QCOMPARE(recorder.events, QStringList());
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList());
    }

    // A capture queued while the book path is readied waits for it, then writes its pages; a
    // readying asked for while captures wait comes after them.
    void readyingGivesWayToCaptures()
    {
        IImageTansformThread::setFileCounter(1);
        const QSize readied(1600, 1200);
        ScannerData scan = scanJob(SCANNER_MODE_BOOK);
        scan.leftRightPage = true;
        ScannerData ready = scan;
        ready.captureSize = readied;
        {
            GatedPipeline p(0); // holds the readying
            auto &[gate, pipeline, recorder] = p;
            pipeline.readyBookPath(ready);
            QVERIFY(gate->entered.tryAcquire(1, testWait(kHangMs)));
            pipeline.pushScannerData(scan);
            QCOMPARE(pipeline.pendingCaptureJobs(), 1);
            gate->release.release();
            drain(pipeline);
            QCOMPARE(gate->sizes(), QList<QSize>({ readied, QSize(W, H) }));
            QCOMPARE(recorder.events,
                     QStringList { "scanner " + appSettings().photoPath + "img0001-l.png "
                                   + appSettings().photoPath + "img0001-r.png" });
            QCOMPARE(folderEntries(appSettings().photoPath),
                     QStringList({ "img0001-l.png", "img0001-r.png" }));
        }
        {
            GatedPipeline p(0); // holds the first scan
            auto &[gate, pipeline, recorder] = p;
            pipeline.pushScannerData(scan);
            QVERIFY(gate->entered.tryAcquire(1, testWait(kHangMs)));
            pipeline.readyBookPath(ready);
            pipeline.pushScannerData(scan);
            gate->release.release();
            QTRY_COMPARE_WITH_TIMEOUT(gate->results().size(), 3, testWait(kHangMs));
            drain(pipeline);
            QCOMPARE(gate->sizes(), QList<QSize>({ QSize(W, H), QSize(W, H), readied }));
            QCOMPARE(recorder.paths("scanner").size(), 2);
        }
    }

    // Each job keeps the settings it was queued with: the user changes the folder, the name
    // or the number's length while one spread is worked on and another waits; the waiting one
    // still goes where the settings said when it was queued, the one queued after the change
    // where they say now.
    void snapshotAtPush_data()
    {
        QTest::addColumn<bool>("newFolder");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<int>("newLength");
        QTest::addColumn<QString>("lastName"); // the third spread's left page
        // clang-format off
        QTest::newRow("folder") << true  << "img"   << 4 << "img0001-l.png";
        QTest::newRow("name")   << false << "scan"  << 4 << "scan0003-l.png";
        QTest::newRow("length") << false << "img"   << 2 << "img03-l.png";
        QTest::newRow("all")    << true  << "shelf" << 6 << "shelf000001-l.png";
        // clang-format on
    }
    void snapshotAtPush()
    {
        QFETCH(bool, newFolder);
        QFETCH(QString, newName);
        QFETCH(int, newLength);
        QFETCH(QString, lastName);
        const QString oldFolder = appSettings().photoPath;
        const QString otherFolder = m_root->filePath(QStringLiteral("shelf/"));
        ScannerData scan = scanJob(SCANNER_MODE_BOOK);
        scan.leftRightPage = true;
        GatedPipeline p(0); // holds the first spread
        auto &[gate, pipeline, recorder] = p;
        pipeline.pushScannerData(scan);
        QVERIFY(gate->entered.tryAcquire(1, testWait(kHangMs)));
        pipeline.pushScannerData(scan); // waits, with the settings of now

        ISettings changed = appSettings();
        if (newFolder)
            changed.photoPath = otherFolder;
        changed.fileName = newName;
        changed.fileNumLength = newLength;
        QVERIFY(IConfigureService::instance()->setSettings(changed));
        pipeline.pushScannerData(scan);
        gate->release.release();
        QTRY_COMPARE_WITH_TIMEOUT(gate->results().size(), 3, testWait(kHangMs));
        drain(pipeline);

        const QString lastFolder = newFolder ? otherFolder : oldFolder;
        const QString lastRight = QString(lastName).replace("-l.", "-r.");
        QCOMPARE(recorder.errors, QList<IImageTansformThread::ErrorCode>());
        QCOMPARE(recorder.paths("scanner"),
                 QStringList({ oldFolder + "img0001-l.png " + oldFolder + "img0001-r.png",
                               oldFolder + "img0002-l.png " + oldFolder + "img0002-r.png",
                               lastFolder + lastName + ' ' + lastFolder + lastRight }));
        for (const QString &path : recorder.paths("scanner").join(' ').split(' '))
            QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
    }

    // Leaving the page or quitting while the book path is readied: the worker ends after the
    // export under way, a readying not begun is dropped and nothing is written.
    void readyingEnds_data()
    {
        QTest::addColumn<bool>("quit"); // else the page is left
        QTest::newRow("page left") << false;
        QTest::newRow("quit") << true;
    }
    void readyingEnds()
    {
        QFETCH(bool, quit);
        GatedPipeline p(0); // holds the first readying
        auto &[gate, pipeline, recorder] = p;
        ScannerData ready = scanJob(SCANNER_MODE_BOOK);
        ready.captureSize = QSize(1600, 1200);
        pipeline.readyBookPath(ready);
        QVERIFY(gate->entered.tryAcquire(1, testWait(kHangMs)));
        ready.captureSize = QSize(2592, 1944);
        pipeline.readyBookPath(ready);
        if (quit) {
            // The held call lets go when the end is asked for.
            QVERIFY(pipeline.finishWork());
        } else {
            pipeline.stopThread();
            gate->release.release();
            QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), testWait(kHangMs));
        }
        QVERIFY(pipeline.isFinished());
        QCOMPARE(gate->sizes(), QList<QSize> { QSize(1600, 1200) });
        QCOMPARE(gate->results().size(), 1);
        QCOMPARE(recorder.events, QStringList());
        QCOMPARE(folderEntries(appSettings().photoPath), QStringList());
    }

private:
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_root;
};

QTEST_MAIN(TestPipelineScanner)
#include "tst_pipeline_scanner.moc"
