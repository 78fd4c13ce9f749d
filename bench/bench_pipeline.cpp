// The pipeline's safe write of a 1920x1080 capture (encode in memory, density patch, hidden
// temporary file, fdatasync, rename without replacing) beside a plain cv::imwrite of the same
// picture into the same folder, and the in-memory encode both share.
// Run: build/bin/bench_pipeline --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The folder is $BENCH_DIR or a new folder under the system's temporary folder.
#include "iimagetansformthread.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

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

} // namespace
