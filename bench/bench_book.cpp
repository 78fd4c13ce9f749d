// Book paths on drawn book scenes, each beside cv::remap of the same photo into a new
// picture in the same run (page faults on fresh camera-sized pictures cost as much as the
// work; the ratio travels between machines, absolute times do not).
// Run: build/bin/bench_book --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The no-laser export against its remap at one thread, pinned:
//   taskset -c 2 build/bin/bench_book --benchmark_filter='Turns_NoLaser.*threads:1/'
// BENCH_BOOK_THREADS=n sets OpenCV's thread count for both (default: OpenCV's own).
#include "fingerscene.h"
#include "realtext.h"

#include "fingers/bookdetectfun.h"
#include "ortelio.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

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

// --- the no-laser export on real text, in turns with one remap -------------------------------

namespace {

// A 4000 x 3000 photo of a curled spread of real text on the dark base, turned by 2 degrees,
// one finger on each outer edge.
const cv::Mat &realTextPhoto()
{
    static const cv::Mat photo = [] {
        realtext::Options o;
        o.photo = cv::Size(4000, 3000);
        o.rotation = 2.0;
        o.seed = 40;
        o.fingers = { { 0, 0.1, 0.05, 1.0, 1 }, { 1, -0.15, 0.05, 1.0, 1 } };
        return realtext::make(o).photo;
    }();
    return photo;
}

// bookSpreadNoLaser (split pages) and one linear cv::remap of the same photo into a new
// picture, in turns at the same thread count, so that both meet the machine in the same
// state. Counters: each one's median over the turns and the median of the turns' ratios.
void BM_Turns_NoLaserRealText(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const int before = cv::getNumThreads();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    const cv::Mat &photo = realTextPhoto();
    cv::Mat mapX(photo.size(), CV_32F);
    cv::Mat mapY(photo.size(), CV_32F);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x) {
            mapX.at<float>(y, x) = x + 0.3f;
            mapY.at<float>(y, x) = y + 2.0f * std::sin(x * 0.002f);
        }
    std::vector<double> pathMs, remapMs, ratios;
    int code = 0;
    int info[2] = { 0, 0 };
    for (auto _ : state) {
        cv::Mat whole, left, right, out;
        const Clock::time_point t0 = Clock::now();
        code = bookSpreadNoLaser(photo, whole, left, right, 1, info, 0, 1, 0);
        benchmark::DoNotOptimize(left.data);
        const Clock::time_point t1 = Clock::now();
        cv::remap(photo, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
        const Clock::time_point t2 = Clock::now();
        pathMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        remapMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        ratios.push_back(pathMs.back() / remapMs.back());
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    cv::setNumThreads(before);
    if (code != 0)
        state.SkipWithError("no pages");
    const auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["path_ms"] = median(pathMs);
    state.counters["remap_ms"] = median(remapMs);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_Turns_NoLaserRealText)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(cv::getNumberOfCPUs())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

} // namespace
