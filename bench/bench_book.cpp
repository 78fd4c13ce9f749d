// Book paths on drawn book scenes, each beside cv::remap of the same photo into a picture
// that already exists, in the same run (the ratio travels between machines, absolute times
// do not); and the first book call of a process against the later ones.
// Run: build/bin/bench_book --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The no-laser export against its remap at one thread, pinned:
//   taskset -c 2 build/bin/bench_book --benchmark_filter='Turns_NoLaser.*threads:1/'
// BENCH_BOOK_THREADS=n sets OpenCV's thread count for both (default: OpenCV's own).
// The first call against later ones, each in a new process with the program's allocator, with
// and without the book path readied first as the Scanner page has it readied:
//   build/bin/bench_book --benchmark_filter=FirstCall
#include "benchbrief.h"
#include "fingerscene.h"
#include "realtext.h"

#include "fingers/bookdetectfun.h"
#include "ortelio/ortelio.h"

#include "pipeline/drawnspread.h"
#include "platform/ipictureallocator.h"
#include "platform/ipicturememory.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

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

// Reference: a gentle barrel warp of the photo into a picture that already exists.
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
    cv::Mat out(photo.size(), photo.type(), cv::Scalar::all(0));
    for (auto _ : state) {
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

// bookSpreadNoLaser (split pages) and one linear cv::remap of the same photo into a picture
// that already exists, in turns at the same thread count, so that both meet the machine in
// the same state. Counters: each one's median over the turns and the median of the turns'
// ratios. A turn without pages ends the run as an error.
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
    int info[2] = { 0, 0 };
    cv::Mat out(photo.size(), photo.type(), cv::Scalar::all(0));
    for (auto _ : state) {
        cv::Mat whole, left, right;
        const Clock::time_point t0 = Clock::now();
        const int code = bookSpreadNoLaser(photo, whole, left, right, 1, info, 0, 1, 0);
        benchmark::DoNotOptimize(left.data);
        if (code != 0) {
            state.SkipWithError("no pages");
            break;
        }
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
    ->MinTime(briefMinTime(3.0));

} // namespace

// --- the first book call of a process ------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Minor page faults of the process so far (pages mapped in on first touch).
long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// In a process of its own (this program run again with BENCH_BOOK_FIRST_CALL set, where it
// is the only benchmark), with the program's allocator settings (BENCH_BOOK_GLIBC_DEFAULTS:
// glibc's own) and picture allocator (BENCH_BOOK_OPENCV_ALLOCATOR: OpenCV's own): the no-laser
// export on the real-text photo four times, on a thread of its own as the program's pipeline runs
// its scans. With BENCH_BOOK_WARM set that thread first readies the book path as the pipeline does
// when the Scanner page opens its camera: one export on the drawn spread of the photo's size, its
// pages dropped. Prints the readying's time
// ("warm-ms <ms>") and each call's ("book-call-ms <ms>"), -1 for a call without pages, and
// the page faults of each ("book-call-faults <n>").
void firstCallChild(benchmark::State &state)
{
    if (std::getenv("BENCH_BOOK_GLIBC_DEFAULTS") == nullptr)
        keepPictureMemory(); // as the program's main does
    if (std::getenv("BENCH_BOOK_OPENCV_ALLOCATOR") == nullptr)
        installPictureAllocator(); // as the program's main does
    const bool warm = std::getenv("BENCH_BOOK_WARM") != nullptr;
    const cv::Mat &photo = realTextPhoto();
    for (auto _ : state) {
        std::thread pipelineThread([&photo, warm] {
            if (warm) {
                const Clock::time_point t0 = Clock::now();
                cv::Mat whole, left, right;
                int info[2] = { 0, 0 };
                const int code = bookSpreadNoLaser(pipeline::drawnSpread(photo.size()), whole, left,
                                                   right, 1, info, 0, 1, 0);
                std::printf("warm-ms %.1f\n", code == 0 ? msSince(t0) : -1.0);
            }
            for (int call = 0; call < 4; ++call) {
                cv::Mat whole, left, right;
                int info[2] = { 0, 0 };
                const long faults = minorFaults();
                const Clock::time_point t0 = Clock::now();
                const int code = bookSpreadNoLaser(photo, whole, left, right, 1, info, 0, 1, 0);
                const double ms = msSince(t0);
                std::printf("book-call-ms %.1f\n", code == 0 ? ms : -1.0);
                std::printf("book-call-faults %ld\n", minorFaults() - faults);
            }
        });
        pipelineThread.join();
        std::fflush(stdout);
    }
}
const bool gFirstCallChild = std::getenv("BENCH_BOOK_FIRST_CALL") != nullptr
    && benchmark::RegisterBenchmark("FirstCallChild", firstCallChild)->Iterations(1) != nullptr;

// The first call of a process against the median of the three after it, each process
// started afresh with the program's allocator settings (the environment's GLIBC_TUNABLES
// removed); warmed:1 readies the book path first, as the program does when the Scanner page
// opens its camera, warmed:0 does not. Counters: the medians over the processes of the first
// call, the later calls, their ratio and the readying's time (the longest a scan queued
// during it waits).
void BM_FirstCall_NoLaserRealText(benchmark::State &state)
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        state.SkipWithError("no path to this program");
        return;
    }
    const bool warm = state.range(1) != 0;
    const std::string command = "env -u GLIBC_TUNABLES BENCH_BOOK_FIRST_CALL=1 "
        + std::string(warm ? "BENCH_BOOK_WARM=1 " : "")
        + "BENCH_BOOK_THREADS=" + std::to_string(state.range(0)) + " '"
        + std::string(self, static_cast<size_t>(n)) + "' --benchmark_filter=FirstCallChild";
    std::vector<double> first, later, ratios, warmMs, firstFaults, laterFaults;
    for (auto _ : state) {
        std::vector<double> ms, faults;
        double warmed = -1.0;
        if (FILE *child = popen(command.c_str(), "r")) {
            char line[512];
            double v = 0.0;
            while (std::fgets(line, sizeof(line), child) != nullptr) {
                if (std::sscanf(line, "book-call-ms %lf", &v) == 1)
                    ms.push_back(v);
                else if (std::sscanf(line, "book-call-faults %lf", &v) == 1)
                    faults.push_back(v);
                else if (std::sscanf(line, "warm-ms %lf", &v) == 1)
                    warmed = v;
            }
            pclose(child);
        }
        if (ms.size() != 4 || *std::min_element(ms.begin(), ms.end()) < 0.0
            || (warm && warmed < 0.0)) {
            state.SkipWithError("a call without pages (the drawn spread's too), or the process "
                                "failed");
            break;
        }
        first.push_back(ms[0]);
        later.push_back(median({ ms[1], ms[2], ms[3] }));
        if (faults.size() == 4) {
            firstFaults.push_back(faults[0]);
            laterFaults.push_back(median({ faults[1], faults[2], faults[3] }));
        }
        ratios.push_back(first.back() / later.back());
        if (warm)
            warmMs.push_back(warmed);
        state.SetIterationTime(ms[0] / 1000.0);
    }
    state.counters["first_ms"] = median(first);
    state.counters["later_ms"] = median(later);
    state.counters["first_to_later"] = median(ratios);
    // Page faults of the process during the first call and a later one.
    if (!firstFaults.empty()) {
        state.counters["first_faults"] = median(firstFaults);
        state.counters["later_faults"] = median(laterFaults);
    }
    if (warm)
        state.counters["warm_ms"] = median(warmMs);
}
BENCHMARK(BM_FirstCall_NoLaserRealText)
    ->ArgNames({ "threads", "warmed" })
    ->Args({ 1, 0 })
    ->Args({ 1, 1 })
    ->Args({ cv::getNumberOfCPUs(), 0 })
    ->Args({ cv::getNumberOfCPUs(), 1 })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(briefTurns(5));

} // namespace
