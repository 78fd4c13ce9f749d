// Book path without laser lines, at two OpenCV threads (set for these benchmarks only), each
// against a cv::remap of the same picture through a full-size float map into a picture that
// already exists:
// spine split and strip flattening of a 3900 x 2700 cut spread, and the whole export on a
// 4000 x 3000 photo held by bare hands or finger cots, with the time of each step.
// Run: build/bin/bench_book --benchmark_filter='Spread|NoLaser|Reference/'
// --benchmark_repetitions=5
#include "bookscene.h"

#include "book/roughdetect.h"
#include "ortelio/ortelio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

namespace {

// OpenCV's thread count for one benchmark, the program's own restored after it.
class TwoThreads
{
public:
    TwoThreads()
        : before_(cv::getNumThreads())
    {
        cv::setNumThreads(2);
    }
    ~TwoThreads() { cv::setNumThreads(before_); }

private:
    int before_;
};

const cv::Mat &cutSpread()
{
    static const cv::Mat spread = [] {
        bookscene::Options o;
        o.photo = cv::Size(3900, 2700);
        o.curl = 0.25;
        o.crest = 0.3;
        o.seed = 26;
        o.withPhoto = false;
        cv::Mat s;
        cv::resize(bookscene::make(o).spread, s, cv::Size(3900, 2700), 0, 0, cv::INTER_LINEAR);
        return s;
    }();
    return spread;
}

void BM_BookSpread(benchmark::State &state)
{
    const cv::Mat &spread = cutSpread();
    const TwoThreads threads;
    RoughDetect rd;
    rd.sourceImage = spread;
    rd.pageBox = cv::RotatedRect(
        cv::Point2f(spread.cols / 2.0f, spread.rows / 2.0f),
        cv::Size2f(static_cast<float>(spread.cols), static_cast<float>(spread.rows)), 0.0f);
    int info[2] = { 0, 0 };
    for (auto _ : state) {
        cv::Mat whole;
        cv::Mat left;
        cv::Mat right;
        rd.bookSpread(spread, whole, left, right, static_cast<int>(state.range(0)), info, 0, 1);
        benchmark::DoNotOptimize(left.data);
        benchmark::DoNotOptimize(whole.data);
    }
}
BENCHMARK(BM_BookSpread)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// cv::remap of picture through a gentle full-size float map into a picture that already
// exists.
void remapReference(benchmark::State &state, const cv::Mat &picture)
{
    const TwoThreads threads;
    cv::Mat mapX(picture.size(), CV_32F);
    cv::Mat mapY(picture.size(), CV_32F);
    for (int y = 0; y < picture.rows; ++y) {
        float *mx = mapX.ptr<float>(y);
        float *my = mapY.ptr<float>(y);
        for (int x = 0; x < picture.cols; ++x) {
            mx[x] = x + 0.3f;
            my[x] = y + 2.0f * std::sin(x * 0.002f);
        }
    }
    cv::Mat out(picture.size(), picture.type(), cv::Scalar::all(0));
    for (auto _ : state) {
        cv::remap(picture, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_RemapSpread(benchmark::State &state)
{
    remapReference(state, cutSpread());
}
// The reference of BM_BookSpread: the same cut spread at the same thread count.
BENCHMARK(BM_RemapSpread)
    ->Name("BM_RemapReference/spread_3900x2700")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 4000 x 3000 photo of a curled spread turned by 3 degrees, held by bare hands (1) or
// finger cots (2).
const cv::Mat &heldPhoto(int hands)
{
    static std::map<int, cv::Mat> photos;
    auto it = photos.find(hands);
    if (it == photos.end()) {
        bookscene::Options o;
        o.photo = cv::Size(4000, 3000);
        o.curl = 0.18;
        o.crest = 0.25;
        o.rotation = 3.0;
        o.hands = hands;
        o.seed = 28;
        o.finishSpread = false;
        it = photos.emplace(hands, bookscene::make(o).photo).first;
    }
    return it->second;
}

// The export, split pages; argument: 1 bare hands (the path without cots), 2 finger cots.
void BM_NoLaserPath(benchmark::State &state)
{
    const int hands = static_cast<int>(state.range(0));
    const cv::Mat &photo = heldPhoto(hands);
    const TwoThreads threads;
    int info[2] = { 0, 0 };
    int code = 0;
    for (auto _ : state) {
        cv::Mat whole;
        cv::Mat left;
        cv::Mat right;
        code = bookSpreadNoLaser(photo, whole, left, right, 1, info, 0, 1, hands == 2 ? 1 : 0);
        benchmark::DoNotOptimize(left.data);
    }
    if (code != 0)
        state.SkipWithError("no pages");
}
BENCHMARK(BM_NoLaserPath)
    ->ArgName("cot")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The export's steps one by one, in ms per call: the photo copy, the front end (working
// picture, fingers, both cuts) and the spread (split, flattening, blank check, outputs).
void BM_NoLaserSteps(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const int hands = static_cast<int>(state.range(0));
    const cv::Mat &photo = heldPhoto(hands);
    const TwoThreads threads;
    RoughDetect rd;
    double copyMs = 0.0;
    double frontMs = 0.0;
    double spreadMs = 0.0;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        cv::Mat own = photo.clone();
        const Clock::time_point t1 = Clock::now();
        const PageCut cut = rd.detectPageCut(own, 1, hands == 2);
        const Clock::time_point t2 = Clock::now();
        cv::Mat whole;
        cv::Mat left;
        cv::Mat right;
        int info[2] = { 0, 0 };
        rd.bookSpread(cut.fullCut, whole, left, right, 1, info, 0, 1);
        const Clock::time_point t3 = Clock::now();
        copyMs += ms(t0, t1);
        frontMs += ms(t1, t2);
        spreadMs += ms(t2, t3);
        benchmark::DoNotOptimize(left.data);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copyMs / n;
    state.counters["frontend_ms"] = frontMs / n;
    state.counters["spread_ms"] = spreadMs / n;
}
BENCHMARK(BM_NoLaserSteps)
    ->ArgName("cot")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RemapPhoto(benchmark::State &state)
{
    remapReference(state, heldPhoto(1));
}
// The reference of BM_NoLaserPath: the same photo at the same thread count.
BENCHMARK(BM_RemapPhoto)
    ->Name("BM_RemapReference/photo_4000x3000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
