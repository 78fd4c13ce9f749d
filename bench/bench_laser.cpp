// Laser book path on seeded 4000 x 3000 spreads of each machine type, one OpenCV thread:
// the mesh warp (grids to canvas) and the whole bookSpreadWithLaser against one cv::remap of
// the same photo through a dense float map into a new picture, measured in the same run.
// Counters: warp_x_remap, total_x_remap, and per-stage milliseconds (thread CPU time).
// Run: build/bin/bench_laser --benchmark_repetitions=3 (BENCH_LASER_WIDTH=2000: 2000 x 1500)
#include "benchbrief.h"
#include "laserscene.h"

#include "laser/redlinedell.h"
#include "ortelio/ortelio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

namespace {

// Thread CPU time (user and system, page faults included): with one OpenCV thread all the
// work runs on this thread, and the figure holds on a busy machine where wall time doesn't.
struct Clock
{
    using time_point = double;
    static double now()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
};

double msSince(double t0)
{
    return Clock::now() - t0;
}

// The photos' width: 4000 (4000 x 3000), or BENCH_LASER_WIDTH.
int photoWidth()
{
    const char *asked = std::getenv("BENCH_LASER_WIDTH");
    const int width = asked != nullptr ? std::atoi(asked) : 0;
    return width >= 640 ? width : 4000;
}

const laserscene::Scene &spread(int type)
{
    static std::map<int, laserscene::Scene> cache;
    auto it = cache.find(type);
    if (it == cache.end()) {
        laserscene::Options o;
        o.machineType = type;
        o.seed = 500 + static_cast<unsigned>(type);
        o.photoScale = laserscene::photoScaleFor(type, photoWidth());
        laserscene::Scene s = laserscene::render(o);
        it = cache.emplace(type, std::move(s)).first;
    }
    return it->second;
}

// Milliseconds of one cv::remap of the type's photo through a dense float map, best of five
// (of one in a brief run); measured once a type.
double remapReference(int type)
{
    static std::map<int, double> measured;
    if (measured.count(type))
        return measured[type];
    const cv::Mat &photo = spread(type).photo;
    cv::Mat map(photo.size(), CV_32FC2);
    for (int y = 0; y < map.rows; ++y)
        for (int x = 0; x < map.cols; ++x)
            map.at<cv::Vec2f>(y, x) = cv::Vec2f(x * 0.98f + 3.3f, y * 0.99f + 2.7f);
    double best = 1e9;
    for (int i = 0; i < briefTurns(5); ++i) {
        const auto t0 = Clock::now();
        cv::Mat out;
        cv::remap(photo, out, map, cv::noArray(), cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
        best = std::min(best, msSince(t0));
    }
    return measured[type] = best;
}

// The curve record of one run, made once: curves, mapping, then the photo the warp samples.
struct Prepared
{
    RedLineDell path;
    CurveLinePostion record;
    cv::Mat photo;
    double curvesMs = 0.0;
    double mappingMs = 0.0;
    bool ok = false;
};

Prepared &prepared(int type)
{
    static std::map<int, std::unique_ptr<Prepared>> cache;
    auto &p = cache[type];
    if (!p) {
        p = std::make_unique<Prepared>();
        const laserscene::Scene &s = spread(type);
        p->path.setMachineParam(type);
        p->photo = s.photo.clone();
        cv::Mat work, mask2;
        cv::RotatedRect box;
        int flags[2] = { -1, -1 };
        BookHorizionLineInfo borders[4];
        auto t0 = Clock::now();
        const auto curves
            = p->path.detectLaserCurves(s.plain.clone(), s.laser.clone(), p->photo, 0, false, 1,
                                        &work, &mask2, &box, flags, borders);
        p->curvesMs = msSince(t0);
        CenterLineInfo spine;
        float slopes[2];
        t0 = Clock::now();
        p->ok = curves.size() == 4
            && p->path.mapCurves(work, mask2, curves, box, borders, 0, flags, &p->record, &spine,
                                 slopes)
                == 0;
        p->mappingMs = msSince(t0);
    }
    return *p;
}

void BM_LaserWarp(benchmark::State &state)
{
    cv::setNumThreads(1);
    const int type = static_cast<int>(state.range(0));
    Prepared &p = prepared(type);
    if (!p.ok) {
        state.SkipWithError("no curve record");
        return;
    }
    const double ref = remapReference(type);
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        cv::Mat canvas;
        float splitX = 0.0f;
        p.path.spreadCanvas(p.photo, p.record, &canvas, &splitX);
        benchmark::DoNotOptimize(canvas.data);
        const double ms = msSince(t0);
        state.SetIterationTime(ms / 1e3);
        total += ms;
    }
    const double per = total / static_cast<double>(state.iterations());
    state.counters["warp_ms"] = per;
    state.counters["remap_ms"] = ref;
    state.counters["warp_x_remap"] = per / ref;
    state.counters["curves_ms"] = p.curvesMs;
    state.counters["mapping_ms"] = p.mappingMs;
}
BENCHMARK(BM_LaserWarp)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LaserTotal(benchmark::State &state)
{
    cv::setNumThreads(1);
    const int type = static_cast<int>(state.range(0));
    const laserscene::Scene &s = spread(type);
    const double ref = remapReference(type);
    setMachineType(type);
    double total = 0.0;
    int code = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        cv::Mat whole, left, right;
        int info[2];
        code = bookSpreadWithLaser(s.photo, s.plain, s.laser, whole, left, right, 1, info, 0, 0, 0);
        benchmark::DoNotOptimize(left.data);
        const double ms = msSince(t0);
        state.SetIterationTime(ms / 1e3);
        total += ms;
    }
    // A call that gives no pages is no figure (1: the photo alone's pages).
    if (code < 0)
        state.SkipWithError("the laser call gave no pages");
    const double per = total / static_cast<double>(state.iterations());
    state.counters["total_ms"] = per;
    state.counters["remap_ms"] = ref;
    state.counters["total_x_remap"] = per / ref;
    state.counters["code"] = code;
}
BENCHMARK(BM_LaserTotal)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
