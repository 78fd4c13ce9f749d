// The worker thread: queue order, starting and stopping (including a push while the loop is
// ending), shutdown with queued jobs, the Scanner colour modes and the certificate join.

#include "../testtime.h"
#include "pipelinetest.h"
#include "service/iconfigureservice.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace pipelinetest;

Q_DECLARE_METATYPE(cv::Vec3b)

namespace {

// Holds the worker once, after its loop has decided to end and before the thread finishes.
class HoldingPipeline : public IImageTansformThread
{
public:
    using IImageTansformThread::IImageTansformThread;
    std::atomic<bool> hold { false };
    QSemaphore ended, resume;

protected:
    void run() override
    {
        IImageTansformThread::run();
        if (hold.exchange(false)) {
            ended.release();
            resume.acquire();
        }
    }
};

VisualizerData visualizerJob(Qt::GlobalColor colour)
{
    VisualizerData job;
    job.image = solid(64, 48, colour);
    job.photoFormat = "png";
    return job;
}

ScannerData scannerJob(const QImage &image, int colorMode, int side)
{
    ScannerData job;
    job.colorMode = colorMode;
    job.scannerMode = SCANNER_MODE_ORIGINAL;
    job.certificateSide = side;
    job.image = image;
    job.photoFormat = "png";
    return job;
}

// A Doccamera capture in mode 0 holding or joining certificate sides.
DoccameraData certificateJob(const QImage &image, int colorMode, int side, int merge)
{
    DoccameraData job;
    job.colorMode = colorMode;
    job.certificateSide = side;
    job.certificatesMerge = merge;
    job.image = image;
    job.photoFormat = "png";
    return job;
}

cv::Vec3b bgrAt(const cv::Mat &mat, int x, int y)
{
    return mat.channels() == 1 ? cv::Vec3b::all(mat.at<uchar>(y, x)) : mat.at<cv::Vec3b>(y, x);
}

} // namespace

class TestPipelineThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { startPipelineTests(m_home); }
    void init() { newPhotoRoot(m_root); }
    void cleanup() { verifyNoThreadWarnings(); }

    // Jobs of one kind are saved in push order; each result arrives with its file in place.
    void queueOrder()
    {
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        pipeline.pushVisualizerData(visualizerJob(Qt::red));
        pipeline.pushVisualizerData(visualizerJob(Qt::green));
        pipeline.pushScannerData(scannerJob(solid(64, 48, Qt::white), COLOR_MODE_COLOR, -1));
        pipeline.pushVisualizerData(visualizerJob(Qt::blue));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 3, kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("scanner").size(), 1, kHangMs);
        const QStringList paths = recorder.paths("visualizer");
        const cv::Vec3b expected[] = { { 0, 0, 255 }, { 0, 255, 0 }, { 255, 0, 0 } };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(cv::imread(paths[i].toStdString()).at<cv::Vec3b>(0, 0), expected[i]);
        QVERIFY(paths[0] < paths[1] && paths[1] < paths[2]);
        QCOMPARE(recorder.missingOnArrival, QStringList());
        QVERIFY(pipeline.isRunning()); // an open capture page keeps it polling
    }

    void startAndStop()
    {
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        QSignalSpy finished(&pipeline, &QThread::finished);
        pipeline.stopThread(); // not running: nothing changes
        QVERIFY(!pipeline.isRunning());

        // Jobs queued before stopThread are still processed, then the thread ends.
        pipeline.pushVisualizerData(visualizerJob(Qt::red));
        pipeline.pushVisualizerData(visualizerJob(Qt::green));
        pipeline.stopThread();
        // Emitted on the pipeline's thread, perhaps before a wait() would start.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 2, kHangMs);

        // The next push starts it again; a push after stopThread keeps it running.
        pipeline.pushVisualizerData(visualizerJob(Qt::blue));
        pipeline.stopThread();
        pipeline.pushVisualizerData(visualizerJob(Qt::red));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 4, kHangMs);
        QVERIFY(pipeline.isRunning());
        pipeline.stopThread();
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);

        // A Document request ends the thread once served.
        pipeline.loadFolderList(appSettings().photoPath);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("document").size(), 4, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!pipeline.isRunning(), kHangMs);
        QVERIFY(recorder.errors.isEmpty());
    }

    // A push that lands after the loop decided to end, while the thread is still finishing,
    // is processed: the thread starts again.
    void pushWhileLoopEnds()
    {
        HoldingPipeline pipeline(nullptr);
        Recorder recorder(&pipeline);
        pipeline.hold = true;
        pipeline.pushVisualizerData(visualizerJob(Qt::red));
        pipeline.stopThread();
        QVERIFY(pipeline.ended.tryAcquire(1, kHangMs));
        QVERIFY(pipeline.isRunning());

        std::thread pusher([&] { pipeline.pushVisualizerData(visualizerJob(Qt::green)); });
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.pendingCaptureJobs(), 1, kHangMs);
        pipeline.resume.release();
        pusher.join();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer").size(), 2, kHangMs);
    }

    // A job is named with the settings of its push, whatever the GUI changes meanwhile.
    void snapshotAtPush()
    {
        HoldingPipeline pipeline(nullptr);
        Recorder recorder(&pipeline);
        pipeline.hold = true;
        pipeline.startThread();
        pipeline.stopThread();
        QVERIFY(pipeline.ended.tryAcquire(1, kHangMs));
        // The loop has ended: this job waits until the thread is started again.
        std::thread pusher([&] { pipeline.pushVisualizerData(visualizerJob(Qt::red)); });
        QTRY_COMPARE_WITH_TIMEOUT(pipeline.pendingCaptureJobs(), 1, kHangMs);
        const QString folder = appSettings().photoPath;
        IConfigureService::instance()->set(&ISettings::photoPath, m_root->filePath("elsewhere/"));
        IConfigureService::instance()->set(&ISettings::fileName, "changed");
        IConfigureService::instance()->set(&ISettings::dpi, 72);
        pipeline.resume.release();
        pusher.join();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("visualizer"),
                                  QStringList { folder + "img0001.png" }, kHangMs);
    }

    // Destroying the object processes what is still queued.
    void destroyWithQueuedJobs()
    {
        auto *pipeline = new IImageTansformThread(nullptr);
        for (Qt::GlobalColor colour : { Qt::red, Qt::green, Qt::blue })
            pipeline->pushVisualizerData(visualizerJob(colour));
        delete pipeline;
        QCOMPARE(folderEntries(appSettings().photoPath),
                 QStringList({ "img0001.png", "img0002.png", "img0003.png" }));
    }

    // The end waits for a worker that gets on, and gives up on one stuck in a read that does
    // not return (here a book step reading a pipe nobody writes to, as a read from a network
    // share that went away would hang): finishWork says so in a log line, the object is left
    // running, and once the read returns the worker ends by itself.
    void endGivesUpOnStuckWorker_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("stuck in a read") << true;
        QTest::newRow("getting on") << false;
    }

    void endGivesUpOnStuckWorker()
    {
        QFETCH(bool, stuck);
        // A worker that gets on must be seen using the CPU within the bound even when a loaded
        // machine leaves it without a core for a while.
        const int stallMs = stuck ? 500 : 1500;
        int pipe[2];
        QVERIFY(::pipe(pipe) == 0);
        QSemaphore entered;
        auto *pipeline = new IImageTansformThread(nullptr);
        IImageTansformThread::BookFunctions book;
        book.noLaser = [&](cv::Mat, cv::Mat &, cv::Mat &, cv::Mat &, int, int *, int, int, int) {
            entered.release();
            if (stuck) {
                char byte;
                return ::read(pipe[0], &byte, 1) == 1 ? -1 : -2;
            }
            // Work on this thread for several times the bound.
            QElapsedTimer working;
            working.start();
            do {
                volatile double sum = 0;
                for (int i = 0; i < 100000; ++i)
                    sum = sum + i;
            } while (working.elapsed() < 3 * stallMs);
            return -1;
        };
        pipeline->setBookFunctions(book);
        Recorder recorder(pipeline);
        ScannerData job;
        job.scannerMode = SCANNER_MODE_BOOK;
        job.image = solid(320, 240, Qt::white);
        job.photoFormat = "png";
        pipeline->pushScannerData(job);
        QVERIFY(entered.tryAcquire(1, kHangMs));
        if (stuck)
            QTest::ignoreMessage(QtCriticalMsg,
                                 QRegularExpression("^the pipeline did not end: its worker has not "
                                                    "got on for \\d+ ms \\(a read that does not"));
        QCOMPARE(pipeline->finishWork(stallMs, kHangMs), !stuck);
        QCOMPARE(pipeline->isRunning(), stuck);
        QVERIFY(::write(pipe[1], "x", 1) == 1);
        QVERIFY(pipeline->wait(kHangMs));
        QTRY_COMPARE_WITH_TIMEOUT(
            recorder.errors,
            QList<IImageTansformThread::ErrorCode> { IImageTansformThread::ScanFailed }, kHangMs);
        delete pipeline;
        ::close(pipe[0]);
        ::close(pipe[1]);
    }

    // A null frame ends as NoImage; the next job is still served.
    void failedJob()
    {
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        pipeline.pushDoccamera(DoccameraData());
        DoccameraData job;
        job.image = solid(32, 32, Qt::gray);
        job.photoFormat = "png";
        pipeline.pushDoccamera(job);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("doccamera").size(), 1, kHangMs);
        QCOMPARE(recorder.errors,
                 QList<IImageTansformThread::ErrorCode> { IImageTansformThread::NoImage });
    }

    // Grey uses the true luminance weights: red comes out lighter than blue.
    void greyWeights()
    {
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        pipeline.pushScannerData(scannerJob(solid(16, 16, Qt::red), COLOR_MODE_GREY, -1));
        pipeline.pushScannerData(scannerJob(solid(16, 16, Qt::blue), COLOR_MODE_GREY, -1));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.paths("scanner").size(), 2, kHangMs);
        const QStringList paths = recorder.paths("scanner");
        const cv::Mat red = cv::imread(paths[0].toStdString(), cv::IMREAD_UNCHANGED);
        const cv::Mat blue = cv::imread(paths[1].toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(red.channels(), 1);
        QVERIFY(red.at<uchar>(0, 0) > blue.at<uchar>(0, 0));
        QCOMPARE(int(red.at<uchar>(0, 0)), 76);
    }

    // Two-sided certificates: steps are (colour mode, side) per capture.
    void certificateJoin_data()
    {
        QTest::addColumn<int>("merge");
        QTest::addColumn<QList<int>>("sides");
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<int>("held"); // FirstSideStored signals
        QTest::addColumn<QStringList>(
            "files"); // files written; a held side gives its number to the card
        QTest::addColumn<QSize>("size"); // of the last file
        QTest::addColumn<QList<QPoint>>("probes"); // pixels of the last file
        QTest::addColumn<QList<cv::Vec3b>>("colours"); // expected there
        const cv::Vec3b red(0, 0, 255), green(0, 255, 0), blue(255, 0, 0), black(0, 0, 0);
        const cv::Vec3b grey(76, 76, 76); // red in grey
        // Captures: first 200x100, second 300x150; the colours follow the list red, green, blue.
        // clang-format off
        QTest::newRow("top and bottom") << 1 << QList<int>{0, 1} << QList<int>{0, 0} << 1
            << QStringList{"img0001.png"} << QSize(300, 250)
            << QList<QPoint>{{10, 10}, {10, 200}, {250, 50}} << QList<cv::Vec3b>{red, green, black};
        QTest::newRow("left and right") << 2 << QList<int>{0, 1} << QList<int>{0, 0} << 1
            << QStringList{"img0001.png"} << QSize(500, 150)
            << QList<QPoint>{{10, 10}, {300, 100}, {10, 120}} << QList<cv::Vec3b>{red, green, black};
        QTest::newRow("two first sides") << 1 << QList<int>{0, 0, 1} << QList<int>{0, 0, 0} << 2
            << QStringList{"img0001.png"} << QSize(300, 300)
            << QList<QPoint>{{10, 10}, {10, 200}} << QList<cv::Vec3b>{green, blue};
        QTest::newRow("no first side") << 1 << QList<int>{1} << QList<int>{0} << 0
            << QStringList{"img0001.png"} << QSize(200, 100)
            << QList<QPoint>{{10, 10}} << QList<cv::Vec3b>{red};
        QTest::newRow("grey first side") << 1 << QList<int>{0, 1} << QList<int>{3, 0} << 1
            << QStringList{"img0001.png"} << QSize(300, 250)
            << QList<QPoint>{{10, 10}, {10, 200}} << QList<cv::Vec3b>{grey, green};
        QTest::newRow("merge off: each stored") << 0 << QList<int>{0, 1} << QList<int>{0, 0} << 0
            << QStringList{"img0001.png", "img0002.png"} << QSize(300, 150)
            << QList<QPoint>{{10, 10}} << QList<cv::Vec3b>{green};
        // clang-format on
    }
    void certificateJoin()
    {
        QFETCH(int, merge);
        QFETCH(QList<int>, sides);
        QFETCH(QList<int>, modes);
        QFETCH(int, held);
        QFETCH(QStringList, files);
        QFETCH(QSize, size);
        QFETCH(QList<QPoint>, probes);
        QFETCH(QList<cv::Vec3b>, colours);
        IImageTansformThread pipeline(nullptr);
        Recorder recorder(&pipeline);
        const Qt::GlobalColor palette[] = { Qt::red, Qt::green, Qt::blue };
        for (int i = 0; i < sides.size(); ++i) {
            const QImage image = i == 0 ? solid(200, 100, palette[0]) : solid(300, 150, palette[i]);
            pipeline.pushDoccamera(certificateJob(image, modes[i], sides[i], merge));
        }
        QTRY_COMPARE_WITH_TIMEOUT(recorder.notices.size() + recorder.paths("doccamera").size(),
                                  sides.size(), kHangMs);
        QVERIFY(recorder.errors.isEmpty());
        QCOMPARE(recorder.notices.count(IImageTansformThread::FirstSideStored), held);
        QCOMPARE(folderEntries(appSettings().photoPath), files);
        const cv::Mat last = cv::imread((appSettings().photoPath + files.last()).toStdString(),
                                        cv::IMREAD_UNCHANGED);
        QCOMPARE(QSize(last.cols, last.rows), size);
        for (int i = 0; i < probes.size(); ++i)
            QCOMPARE(bgrAt(last, probes[i].x(), probes[i].y()), colours[i]);
    }

private:
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_root;
};

QTEST_MAIN(TestPipelineThread)
#include "tst_pipeline_thread.moc"
