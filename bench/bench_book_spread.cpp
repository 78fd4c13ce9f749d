// Book path without laser lines: spine split and strip flattening of a 3900 x 2700 cut spread,
// against a cv::remap of the same picture through a full-size float map into a new picture,
// both at two OpenCV threads (set for these two only).
// Run: build/bin/bench_book --benchmark_filter='Spread' --benchmark_repetitions=5
#include "bookscene.h"

#include "book/roughdetect.h"

#include <benchmark/benchmark.h>

namespace {

// OpenCV's thread count for one benchmark, the program's own restored after it.
class TwoThreads
{
public:
    TwoThreads() : before_(cv::getNumThreads()) { cv::setNumThreads(2); }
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
    rd.pageBox = cv::RotatedRect(cv::Point2f(spread.cols / 2.0f, spread.rows / 2.0f),
                                 cv::Size2f(static_cast<float>(spread.cols), static_cast<float>(spread.rows)), 0.0f);
    int info[2] = {0, 0};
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

void BM_RemapSpread(benchmark::State &state)
{
    const cv::Mat &spread = cutSpread();
    const TwoThreads threads;
    cv::Mat mapX(spread.size(), CV_32F);
    cv::Mat mapY(spread.size(), CV_32F);
    for (int y = 0; y < spread.rows; ++y) {
        float *mx = mapX.ptr<float>(y);
        float *my = mapY.ptr<float>(y);
        for (int x = 0; x < spread.cols; ++x) {
            mx[x] = x + 0.3f;
            my[x] = y + 2.0f * std::sin(x * 0.002f);
        }
    }
    for (auto _ : state) {
        cv::Mat out;
        cv::remap(spread, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}
// The reference of BM_BookSpread: the same cut spread at the same thread count.
BENCHMARK(BM_RemapSpread)->Name("BM_RemapReference/spread_3900x2700")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
