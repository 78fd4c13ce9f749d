// Document path timings on realistic desk scenes, one core (OpenCV's own threads off).
// Run: build/bin/bench_document --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "benchbrief.h"
#include "deskgallery.h"
#include "deskscene.h"

#include "ortelio/ortelio.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const bool kOneCore = [] {
    cv::setNumThreads(1);
    return true;
}();

cv::Mat scene(cv::Size size)
{
    cv::RNG rng(20251030);
    const float k = size.width / 1920.0f;
    const deskscene::Quad q = { cv::Point2f(640 * k, 120 * k), cv::Point2f(1290 * k, 160 * k),
                                cv::Point2f(1330 * k, 980 * k), cv::Point2f(600 * k, 950 * k) };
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
                         deskscene::rotatedRect(centre,
                                                cv::Size2f(size.width / 5.0f, size.height / 2.0f),
                                                6.0f * (c - 1)));
    }
    return deskscene::finish(s, rng);
}

void BM_FindDocBorder(benchmark::State &state)
{
    const cv::Mat src
        = scene(cv::Size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    float f[9];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            findDOCBorder(src, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]));
    }
}
BENCHMARK(BM_FindDocBorder)
    ->Args({ 1920, 1080 })
    ->Args({ 4000, 3000 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- findDOCBorder beside its own primitives, in turns --------------------------------------

// The detector and the OpenCV calls of its steps on its half-size work picture (the Otsu and
// the local mean thresholds, the 3x3 median, the erosion and the two dilations, the contour
// trace), each into a buffer that already exists, on the same scene: in turns, so that both
// meet the machine in the same state. The detector takes the local means and joins the two
// thresholds in a pass of its own, and takes the median of its mask of 0 and 255 as a count;
// a second reference holds just the OpenCV calls it still makes (all but the adaptive
// threshold and the median). Counters: each one's median over the turns and the median of
// the turns' ratios (detector / reference).
void BM_Turns_FindDocBorder(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const cv::Mat src
        = scene(cv::Size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    // The work picture as the detector makes it: every other pixel of every other row, grey.
    cv::Mat small, grey;
    cv::resize(src, small,
               cv::Size(static_cast<int>(src.cols * 0.5f), static_cast<int>(src.rows * 0.5f)), 0, 0,
               cv::INTER_NEAREST);
    cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
    cv::Mat global(grey.size(), CV_8UC1), local(grey.size(), CV_8UC1), median(grey.size(), CV_8UC1);
    cv::Mat eroded(grey.size(), CV_8UC1), dilated(grey.size(), CV_8UC1), mask(grey.size(), CV_8UC1);
    const cv::Mat element
        = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(4, 4), cv::Point(2, 2));
    std::vector<std::vector<cv::Point>> contours;
    auto others = [&] {
        cv::threshold(grey, global, 70, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        cv::erode(median, eroded, element);
        cv::dilate(eroded, dilated, element, cv::Point(-1, -1), 2);
        dilated.copyTo(mask); // findContours reads the mask it is given
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    };
    float f[9];
    std::vector<double> detectorMs, primitiveMs, callMs, ratios, callRatios;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(
            findDOCBorder(src, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]));
        const Clock::time_point t1 = Clock::now();
        cv::adaptiveThreshold(grey, local, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 27,
                              0);
        cv::medianBlur(local, median, 3);
        const Clock::time_point t2 = Clock::now();
        others();
        const Clock::time_point t3 = Clock::now();
        detectorMs.push_back(ms(t0, t1));
        primitiveMs.push_back(ms(t1, t3));
        callMs.push_back(ms(t2, t3));
        ratios.push_back(detectorMs.back() / primitiveMs.back());
        callRatios.push_back(detectorMs.back() / callMs.back());
        state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
    }
    auto middle = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["detector_ms"] = middle(detectorMs);
    state.counters["primitives_ms"] = middle(primitiveMs);
    state.counters["ratio"] = middle(ratios);
    state.counters["calls_ms"] = middle(callMs);
    state.counters["ratio_calls"] = middle(callRatios);
}
BENCHMARK(BM_Turns_FindDocBorder)
    ->Args({ 1920, 1080 })
    ->UseManualTime()
    ->MinTime(briefMinTime(3.0))
    ->Unit(benchmark::kMillisecond);

void BM_FindDocMultiBorder(benchmark::State &state)
{
    const cv::Mat src = multiScene(cv::Size(1920, 1080));
    int count = 0;
    float f[9][10];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            findDOCMultiBorder(src, &count, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]));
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

// ---- findQuad by a page's long straight edges, beside its line-segment detection ------------

// A page on a check cloth (the desk gallery's first scene), where the outline of the edges
// breaks up and the page is found by its lines: findQuad in turns with the line-segment
// detection it starts from on its 640-pixel work picture (the grey and the smoothed grey, as
// it runs them). Counters: each one's median over the turns and the median of the turns'
// ratios (findQuad / detection).
void BM_Turns_FindQuadOnCloth(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    cv::RNG rng(8200);
    const cv::Mat src = deskgallery::make(deskgallery::recipes().front(), rng).picture;
    cv::Mat work, grey, smooth;
    cv::resize(src, work, cv::Size(640, src.rows * 640 / src.cols), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
    const cv::Ptr<cv::LineSegmentDetector> detector
        = cv::createLineSegmentDetector(cv::LSD_REFINE_STD);
    std::vector<cv::Vec4f> segments;
    cv::Point quad[4];
    std::vector<double> findMs, lineMs, ratios;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(findQuad(src, quad));
        const Clock::time_point t1 = Clock::now();
        detector->detect(grey, segments);
        cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 1.2);
        detector->detect(smooth, segments);
        const Clock::time_point t2 = Clock::now();
        findMs.push_back(ms(t0, t1));
        lineMs.push_back(ms(t1, t2));
        ratios.push_back(findMs.back() / lineMs.back());
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    auto middle = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["findquad_ms"] = middle(findMs);
    state.counters["lines_ms"] = middle(lineMs);
    state.counters["ratio"] = middle(ratios);
}
BENCHMARK(BM_Turns_FindQuadOnCloth)
    ->UseManualTime()
    ->MinTime(briefMinTime(3.0))
    ->Unit(benchmark::kMillisecond);

void BM_InpainBorder(benchmark::State &state)
{
    cv::RNG rng(21);
    cv::Mat src(3000, 4000, CV_8UC3, cv::Scalar(18, 20, 22));
    const deskscene::Quad q = { cv::Point2f(240, 210), cv::Point2f(3680, 250),
                                cv::Point2f(3760, 2790), cv::Point2f(290, 2820) };
    deskscene::place(src, deskscene::page(cv::Size(850, 1100), rng), q);
    src = deskscene::finish(src, rng);
    for (auto _ : state)
        benchmark::DoNotOptimize(inpainBorder(src));
}
BENCHMARK(BM_InpainBorder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
