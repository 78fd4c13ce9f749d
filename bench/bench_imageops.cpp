// Conversions QImage <-> cv::Mat on a 4000x3000 photo against a plain memcpy of the same
// bytes, and the hue/saturation/lightness adjustment on a 1920x1080 preview.
// Run: build/bin/bench_imageops --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "benchbrief.h"
#include "opencv/iopencvapi.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <QImage>

#include <cstring>
#include <vector>

namespace {

// 4000 x 3000; a quarter of each side in a brief run.
const int kPhotoW = briefSide(4000), kPhotoH = briefSide(3000);
// Unlike the photo, the preview keeps its full size in a brief run: briefSide isn't applied to it.
constexpr int kPreviewW = 1920, kPreviewH = 1080;

// A photo-like picture: smooth shading, a few shapes and sensor noise (seeded).
cv::Mat scene(int w, int h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        auto *row = m.ptr<cv::Vec3b>(y);
        // Integer shading across and down the page. At w = 4000 the first channel runs from 60 at
        // x = 0 through 120 at x = 2000 to 179 at x = 3999, and the third falls from 200 to 111,
        // so no value leaves the uchar range.
        for (int x = 0; x < w; ++x)
            row[x] = cv::Vec3b(uchar(60 + 120 * x / w), uchar(80 + 100 * y / h),
                               uchar(200 - 90 * x / w));
    }
    cv::rectangle(m, cv::Rect(w / 5, h / 5, w / 2, h / 2), cv::Scalar(235, 240, 245), cv::FILLED);
    // At 4000 x 3000 the centre is (3000, 2250) and the radius 375, so the circle covers the
    // rectangle's lower right corner; the drawing order decides which colour shows there.
    cv::circle(m, cv::Point(w * 3 / 4, h * 3 / 4), h / 8, cv::Scalar(30, 40, 200), cv::FILLED);
    cv::Mat noise(h, w, CV_8UC3);
    // The fixed seed gives the same picture for the same size on each call, which keeps runs
    // comparable.
    cv::RNG rng(1);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(4));
    // cv::add saturates: 245 plus a noise value of 12 stays at 255 instead of wrapping round to 1.
    cv::add(m, noise, m);
    return m;
}

QImage photo(QImage::Format format)
{
    // Drawn on the first call only. The copy gives the static image pixels of its own, since the
    // matrix from scene() is gone after this statement.
    static const QImage rgb = IOpencvApi::cvMat2Image(scene(kPhotoW, kPhotoH)).copy();
    return rgb.convertToFormat(format);
}

void memcpyBench(benchmark::State &state, size_t bytes)
{
    // Filling both buffers touches their memory before the loop, so first-use page faults stay out
    // of the timing.
    std::vector<uchar> src(bytes, 1), dst(bytes, 0);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        // Makes the copied bytes count as read, so the compiler can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Memcpy_Photo3(benchmark::State &state)
{
    // The cast comes first so that the whole product is computed in size_t: 4000 x 3000 x 3 =
    // 36,000,000 bytes.
    memcpyBench(state, size_t(kPhotoW) * kPhotoH * 3);
}
BENCHMARK(BM_Memcpy_Photo3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy_Photo4(benchmark::State &state)
{
    memcpyBench(state, size_t(kPhotoW) * kPhotoH * 4);
}
BENCHMARK(BM_Memcpy_Photo4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Memcpy_Photo1(benchmark::State &state)
{
    memcpyBench(state, size_t(kPhotoW) * kPhotoH);
}
BENCHMARK(BM_Memcpy_Photo1)->Unit(benchmark::kMillisecond)->UseRealTime();

// QImage -> cv::Mat -> QImage; the result is touched so that lazy work can't hide.
void roundTrip(benchmark::State &state, QImage::Format format, int bytesPerPixel)
{
    // The format conversion happens here, outside the timed loop.
    const QImage src = photo(format);
    for (auto _ : state) {
        const cv::Mat mat = IOpencvApi::cvImage2Mat(src);
        const QImage back = IOpencvApi::cvMat2Image(mat);
        benchmark::DoNotOptimize(back.constBits());
        benchmark::ClobberMemory();
    }
    // Counts the picture once per iteration although it is converted twice, so the rate is that of
    // the whole round trip.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPhotoW * kPhotoH * bytesPerPixel);
}

void BM_RoundTrip_RGB888(benchmark::State &state)
{
    roundTrip(state, QImage::Format_RGB888, 3);
}
BENCHMARK(BM_RoundTrip_RGB888)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoundTrip_RGB32(benchmark::State &state)
{
    roundTrip(state, QImage::Format_RGB32, 4);
}
BENCHMARK(BM_RoundTrip_RGB32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoundTrip_Grayscale8(benchmark::State &state)
{
    roundTrip(state, QImage::Format_Grayscale8, 1);
}
BENCHMARK(BM_RoundTrip_Grayscale8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each direction of the three-channel conversion on its own.
void BM_ImageToMat_RGB888(benchmark::State &state)
{
    const QImage src = photo(QImage::Format_RGB888);
    for (auto _ : state) {
        const cv::Mat mat = IOpencvApi::cvImage2Mat(src);
        benchmark::DoNotOptimize(mat.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPhotoW * kPhotoH * 3);
}
BENCHMARK(BM_ImageToMat_RGB888)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatToImage_RGB888(benchmark::State &state)
{
    const cv::Mat src = scene(kPhotoW, kPhotoH);
    for (auto _ : state) {
        const QImage img = IOpencvApi::cvMat2Image(src);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPhotoW * kPhotoH * 3);
}
BENCHMARK(BM_MatToImage_RGB888)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Document page's colour-balance preview.
void BM_HSL_Preview(benchmark::State &state)
{
    const cv::Mat preview = scene(kPreviewW, kPreviewH);
    for (auto _ : state) {
        cv::Mat out = IOpencvApi::cvHSLImage(preview, 3, 2, -1);
        benchmark::DoNotOptimize(out.data);
    }
    // Items are pixels, 1920 x 1080 = 2,073,600 per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPreviewW * kPreviewH);
}
BENCHMARK(BM_HSL_Preview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread: the work the parallel loop divides.
void BM_HSL_Preview_OneThread(benchmark::State &state)
{
    // OpenCV's thread count is process-wide, so it is saved here and put back after the run;
    // otherwise later benchmarks would run on one thread too.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    BM_HSL_Preview(state);
    cv::setNumThreads(threads);
}
BENCHMARK(BM_HSL_Preview_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
