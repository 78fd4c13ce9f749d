// Document path timings on realistic desk scenes, one core (OpenCV's own threads off).
// Run: build/bin/bench_document --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "deskscene.h"

#include <ortelio.h>

#include <benchmark/benchmark.h>

namespace {

const bool kOneCore = [] {
    cv::setNumThreads(1);
    return true;
}();

cv::Mat scene(cv::Size size)
{
    cv::RNG rng(20251030);
    const float k = size.width / 1920.0f;
    const deskscene::Quad q = {cv::Point2f(640 * k, 120 * k), cv::Point2f(1290 * k, 160 * k),
                               cv::Point2f(1330 * k, 980 * k), cv::Point2f(600 * k, 950 * k)};
    return deskscene::singlePage(size, q, rng);
}

// Three pages on a grey desk mat.
cv::Mat multiScene(cv::Size size)
{
    cv::RNG rng(11);
    cv::Mat s = deskscene::desk(size, rng, cv::Scalar(52, 54, 55), 0.2);
    for (int c = 0; c < 3; ++c) {
        const cv::Point2f centre((c + 0.5f) * size.width / 3, size.height / 2.0f);
        deskscene::place(s, deskscene::page(cv::Size(425, 550), rng),
                         deskscene::rotatedRect(centre, cv::Size2f(size.width / 5.0f, size.height / 2.0f), 6.0f * (c - 1)));
    }
    return deskscene::finish(s, rng);
}

void BM_FindDocBorder(benchmark::State &state)
{
    const cv::Mat src = scene(cv::Size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    float f[9];
    for (auto _ : state) {
        benchmark::DoNotOptimize(findDOCBorder(src, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]));
    }
}
BENCHMARK(BM_FindDocBorder)->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindDocMultiBorder(benchmark::State &state)
{
    const cv::Mat src = multiScene(cv::Size(1920, 1080));
    int count = 0;
    float f[9][10];
    for (auto _ : state) {
        benchmark::DoNotOptimize(findDOCMultiBorder(src, &count, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]));
    }
}
BENCHMARK(BM_FindDocMultiBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindQuadAndCorrect(benchmark::State &state)
{
    const cv::Mat src = scene(cv::Size(4000, 3000));
    cv::Point quad[4];
    cv::Mat out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(findQuad(src, quad));
        benchmark::DoNotOptimize(CorrectQuad(src, out, quad));
    }
}
BENCHMARK(BM_FindQuadAndCorrect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InpainBorder(benchmark::State &state)
{
    cv::RNG rng(21);
    cv::Mat src(3000, 4000, CV_8UC3, cv::Scalar(18, 20, 22));
    const deskscene::Quad q = {cv::Point2f(240, 210), cv::Point2f(3680, 250), cv::Point2f(3760, 2790),
                               cv::Point2f(290, 2820)};
    deskscene::place(src, deskscene::page(cv::Size(850, 1100), rng), q);
    src = deskscene::finish(src, rng);
    for (auto _ : state)
        benchmark::DoNotOptimize(inpainBorder(src));
}
BENCHMARK(BM_InpainBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
