// Book paths on drawn book scenes, each beside cv::remap of the same photo into a new
// picture in the same run (page faults on fresh camera-sized pictures cost as much as the
// work; the ratio travels between machines, absolute times do not).
// Run: build/bin/bench_book --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// BENCH_BOOK_THREADS=n sets OpenCV's thread count for both (default: OpenCV's own).
#include "fingerscene.h"

#include "fingers/bookdetectfun.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

const bool gThreadsSet = [] {
    if (const char *n = std::getenv("BENCH_BOOK_THREADS"))
        cv::setNumThreads(std::atoi(n));
    return true;
}();

// An open book held by two hands wearing finger cots, 4000 x 3000.
const cv::Mat &cotPhoto()
{
    static const cv::Mat photo = [] {
        fingerscene::Options o;
        o.size = cv::Size(4000, 3000);
        o.cots = true;
        o.seed = 7;
        return fingerscene::render(o).photo;
    }();
    return photo;
}

// Reference: a gentle barrel warp of the photo into a new picture.
void BM_RemapReference(benchmark::State &state)
{
    const cv::Mat &photo = cotPhoto();
    cv::Mat mapX(photo.size(), CV_32FC1);
    cv::Mat mapY(photo.size(), CV_32FC1);
    const float cx = photo.cols / 2.0f;
    const float cy = photo.rows / 2.0f;
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x) {
            const float dx = (x - cx) / cx;
            const float dy = (y - cy) / cy;
            const float k = 1.0f + 0.01f * (dx * dx + dy * dy);
            mapX.at<float>(y, x) = cx + (x - cx) * k;
            mapY.at<float>(y, x) = cy + (y - cy) * k;
        }
    for (auto _ : state) {
        cv::Mat out;
        cv::remap(photo, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_RemapReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// detectFingerCot with the fill, 800-column mask: the no-laser path's call. The photo is
// restored outside the timing, as the fill paints into it.
void BM_FingerCot(benchmark::State &state)
{
    const cv::Mat &photo = cotPhoto();
    cv::Mat src = photo.clone();
    cv::Mat small;
    const cv::Size maskSize(800, 600);
    cv::Mat mask;
    auto fun = std::make_unique<BookDetectFun>();
    for (auto _ : state) {
        state.PauseTiming();
        photo.copyTo(src);
        cv::resize(photo, small, maskSize, 0, 0, cv::INTER_LINEAR);
        mask = cv::Mat::zeros(maskSize, CV_8UC1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fun->detectFingerCot(src, small, mask, 800.0f / photo.cols, 1));
    }
    // Proof of work: finger pixels found and photo pixels painted in the last round.
    state.counters["maskPixels"] = cv::countNonZero(mask);
    cv::Mat changed;
    cv::cvtColor(cv::abs(src - photo) + cv::abs(photo - src), changed, cv::COLOR_BGR2GRAY);
    state.counters["painted"] = cv::countNonZero(changed);
}
BENCHMARK(BM_FingerCot)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
