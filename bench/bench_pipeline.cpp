// The pipeline's safe write of a 1920x1080 capture (encode in memory, density patch, hidden
// temporary file, fdatasync, rename without replacing) beside a plain cv::imwrite of the same
// picture into the same folder, and the in-memory encode both share.
// Then captures pushed to the real pipeline thread, timed until the file is in place and the
// result signal has reached the GUI thread, and the Document listing of a 1000-picture folder.
// OpenCV runs on one thread: the figures are for one core.
// Run: build/bin/bench_pipeline --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The folder is $BENCH_DIR or a new folder under the system's temporary folder.
#include "app/iappstate.h"
#include "benchbrief.h"
#include "opencv/iopencvapi.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <opencv2/core/utility.hpp>

#include <memory>
#include <unistd.h>

namespace {

// A page with text lines on a desk, shading and sensor noise (seeded).
cv::Mat capture()
{
    constexpr int w = 1920, h = 1080;
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        m.row(y).setTo(cv::Scalar(40 + 30 * y / h, 45 + 30 * y / h, 50 + 30 * y / h));
    const std::vector<cv::Point> page
        = { { 300, 80 }, { 1600, 60 }, { 1680, 1010 }, { 240, 1040 } };
    cv::fillConvexPoly(m, page, cv::Scalar(230, 235, 240), cv::LINE_AA);
    for (int line = 0; line < 30; ++line)
        cv::line(m, { 420, 150 + line * 28 }, { 1480, 150 + line * 28 }, cv::Scalar(50, 50, 50), 3);
    cv::Mat noise(h, w, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(4));
    cv::add(m, noise, m);
    return m;
}

QString benchFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    const QByteArray chosen = qgetenv("BENCH_DIR");
    if (!chosen.isEmpty())
        return QString::fromLocal8Bit(chosen);
    if (!dir)
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/bench_pipeline-XXXXXX");
    return dir->path();
}

CaptureSettings settings()
{
    CaptureSettings s;
    s.dpi = 300;
    s.quality = 100;
    return s;
}

// Each write makes a new file; files are removed with the clock stopped.
template<typename Write> void writeBench(benchmark::State &state, const char *prefix, Write write)
{
    const cv::Mat mat = capture();
    const QString folder = benchFolder();
    int n = 0;
    for (auto _ : state) {
        const QString path = QStringLiteral("%1/%2%3.jpg").arg(folder).arg(prefix).arg(n++);
        if (!write(mat, path)) {
            state.SkipWithError("write failed");
            break;
        }
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

void BM_ImwriteJpeg1080p(benchmark::State &state)
{
    const std::vector<int> params = IImageTansformThread::matParams(settings());
    writeBench(state, "plain", [&](const cv::Mat &mat, const QString &path) {
        return cv::imwrite(path.toStdString(), mat, params);
    });
}
BENCHMARK(BM_ImwriteJpeg1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SafeWriteJpeg1080p(benchmark::State &state)
{
    const CaptureSettings s = settings();
    writeBench(state, "safe", [&](const cv::Mat &mat, const QString &path) {
        return IImageTansformThread::writePicture(mat, path, s,
                                                  IImageTansformThread::WriteMode::NoReplace)
            .ok;
    });
}
BENCHMARK(BM_SafeWriteJpeg1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeJpeg1080p(benchmark::State &state)
{
    const cv::Mat mat = capture();
    const std::vector<int> params = IImageTansformThread::matParams(settings());
    std::vector<uchar> buffer;
    for (auto _ : state) {
        cv::imencode(".jpg", mat, buffer, params);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_EncodeJpeg1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- captures through the pipeline thread -----------------------------------------------

QImage frame1080p()
{
    return IOpencvApi::cvMat2Image(capture()).convertToFormat(QImage::Format_RGB888);
}

// The page's corners in frame pixels, in the order of AutoEdgeData.
AutoEdgeData pageBorder()
{
    AutoEdgeData border;
    border.angle = 0;
    border.points = { { 300, 80 }, { 1600, 60 }, { 240, 1040 }, { 1680, 1010 } };
    return border;
}

// Settings of the jobs: a photo folder of this run, numbering from 1, JPEG.
void captureSettings(const QString &folder)
{
    IConfigureService::instance()->set(&ISettings::photoPath, folder + QLatin1Char('/'));
    IConfigureService::instance()->set(&ISettings::createFolderByDate, false);
    IConfigureService::instance()->set(&ISettings::fileName, QStringLiteral("cap"));
    IConfigureService::instance()->set(&ISettings::dpi, 300);
    IConfigureService::instance()->set(&ISettings::jpegQuality, 100);
    appState().camera.resolution.size = QSize(1920, 1080);
    appState().camera.resolution.realSize = QSize(1920, 1080);
    IImageTansformThread::setFileCounter(1);
}

// Pushes one job per iteration and waits on the GUI thread for its result signal.
template<typename Signal, typename Push>
void captureBench(benchmark::State &state, Signal signal, Push push)
{
    QTemporaryDir folder(benchFolder() + QStringLiteral("/captures-XXXXXX"));
    captureSettings(folder.path());
    IImageTansformThread pipeline(nullptr);
    QEventLoop loop;
    QString saved;
    QObject::connect(&pipeline, signal, &loop, [&](const QImage &, const QString &path) {
        saved = path;
        loop.quit();
    });
    QObject::connect(&pipeline, &IImageTansformThread::sgError, &loop, [&] { loop.quit(); });
    // One untimed capture: first-use costs (codecs, fonts, settings file) are not measured.
    push(pipeline);
    loop.exec();
    QFile::remove(saved);
    for (auto _ : state) {
        saved.clear();
        push(pipeline);
        loop.exec();
        if (saved.isEmpty() || !QFile::exists(saved)) {
            state.SkipWithError("no picture saved");
            break;
        }
        state.PauseTiming();
        QFile::remove(saved);
        state.ResumeTiming();
    }
    pipeline.stopThread();
}

void BM_VisualizerColour1080p(benchmark::State &state)
{
    VisualizerData job;
    job.image = frame1080p();
    job.photoFormat = QStringLiteral("jpg");
    captureBench(state, &IImageTansformThread::sgVisualizerImage,
                 [&](IImageTansformThread &p) { p.pushVisualizerData(job); });
}
BENCHMARK(BM_VisualizerColour1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VisualizerBorderBlackWhite1080p(benchmark::State &state)
{
    VisualizerData job;
    job.image = frame1080p();
    job.photoFormat = QStringLiteral("jpg");
    job.autoEdge = pageBorder();
    job.scaleX = job.scaleY = 1.0;
    job.colorMode = 2;
    captureBench(state, &IImageTansformThread::sgVisualizerImage,
                 [&](IImageTansformThread &p) { p.pushVisualizerData(job); });
}
BENCHMARK(BM_VisualizerBorderBlackWhite1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DoccameraAutoEdgeBlackWhite1080p(benchmark::State &state)
{
    DoccameraData job;
    job.image = frame1080p();
    job.photoFormat = QStringLiteral("jpg");
    job.mode = 1;
    job.colorMode = 2;
    job.autoEdge = pageBorder();
    captureBench(state, &IImageTansformThread::sgDoccameraImage,
                 [&](IImageTansformThread &p) { p.pushDoccamera(job); });
}
BENCHMARK(BM_DoccameraAutoEdgeBlackWhite1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// For information: a 4208x3120 Scanner document capture.
void BM_ScannerDocument4208(benchmark::State &state)
{
    cv::Mat big;
    cv::resize(capture(), big, cv::Size(4208, 3120));
    ScannerData job;
    job.scannerMode = 4;
    job.image = IOpencvApi::cvMat2Image(big);
    job.captureSize = QSize(4208, 3120);
    job.photoFormat = QStringLiteral("jpg");
    AutoEdgeData border = pageBorder();
    job.areas = { border };
    job.scaleX = 4208.0 / 1920;
    job.scaleY = 3120.0 / 1080;
    captureBench(state, &IImageTansformThread::sgScannerImage,
                 [&](IImageTansformThread &p) { p.pushScannerData(job); });
}
BENCHMARK(BM_ScannerDocument4208)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the Document listing -------------------------------------------------------------------

// 1000 names of one 1920x1080 JPEG (hard links: one file's worth of disk); 24 in a brief run.
const int kListed = briefCount(1000, 24);

QString listingFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (dir)
        return dir->path();
    dir = std::make_unique<QTemporaryDir>(benchFolder() + QStringLiteral("/listing-XXXXXX"));
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", capture(), jpeg, { cv::IMWRITE_JPEG_QUALITY, 90 });
    const QString first = dir->filePath(QStringLiteral("img0001.jpg"));
    QFile file(first);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char *>(jpeg.data()), qint64(jpeg.size()));
    file.close();
    for (int n = 2; n <= kListed; ++n) {
        const QString name
            = dir->filePath(QStringLiteral("img%1.jpg").arg(n, 4, 10, QLatin1Char('0')));
        if (::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()) != 0)
            QFile::copy(first, name);
    }
    return dir->path();
}

// Time from loadFolderList until `entries` entries have reached the GUI thread.
void listingBench(benchmark::State &state, int entries)
{
    const QString folder = listingFolder() + QLatin1Char('/');
    IConfigureService::instance()->set(&ISettings::createFolderByDate, false);
    for (auto _ : state) {
        auto pipeline = std::make_unique<IImageTansformThread>(nullptr);
        QEventLoop loop;
        int received = 0;
        QObject::connect(pipeline.get(), &IImageTansformThread::sgDocumentImage, &loop, [&] {
            if (++received == entries)
                loop.quit();
        });
        pipeline->loadFolderList(folder);
        loop.exec();
        state.PauseTiming(); // the rest of the walk and the shutdown are not measured
        pipeline.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
}

void BM_ListingFirst8of1000(benchmark::State &state)
{
    listingBench(state, 8);
}
BENCHMARK(BM_ListingFirst8of1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(briefTurns(5));

void BM_ListingAll1000(benchmark::State &state)
{
    listingBench(state, kListed);
}
BENCHMARK(BM_ListingAll1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(briefTurns(2));

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true); // the counter's settings stay out of the home
    QGuiApplication app(argc, argv);
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
