// Capture pages on the real window (offscreen, 1920x1080, synthetic cameras), one block per
// page. Manual time: the page's own work from the moment it holds its picture to the result.
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_pages --benchmark_filter=Doccamera

#include "customui/pagetest.h"

#include <benchmark/benchmark.h>

// ==== Doccamera page ===========================================================================

#include "customui/doccamera/doccameratest.h"
#include "customui/doccamera/idoccameraleftbar.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

// The page on a camera with MJPG 1920x1080 only, in the area mode of arg (0 "Original image",
// 1 "Auto edging"); false when it cannot capture.
bool doccameraReady(int mode)
{
    using namespace doccameratest;
    static bool open = openOn(cameraKeys());
    if (!open)
        return false;
    page()->leftbar->button(mode + 1)->click();
    return mode == 0 || waitForBorder();
}

// Median and 95th percentile of the iterations' times, in ms.
void reportSpread(benchmark::State &state, std::vector<double> &ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

// Times start() to the pipeline's next saved picture as the iteration's manual time; false
// (and the run marked failed) when none comes within 10 s.
template<typename Start>
bool timeToPicture(benchmark::State &state, std::vector<double> &ms, Start start)
{
    QSignalSpy saved(doccameratest::pipeline(), &IImageTansformThread::sgDoccameraImage);
    QElapsedTimer clock;
    clock.start();
    start();
    if (saved.isEmpty() && !saved.wait(10000)) {
        state.SkipWithError("no picture");
        return false;
    }
    const double s = clock.nsecsElapsed() / 1e9;
    state.SetIterationTime(s);
    ms.push_back(s * 1000);
    QCoreApplication::processEvents(); // the page's own slot re-enables the buttons
    return true;
}

// Click on "Take Pictures" to sgDoccameraImage, which the pipeline sends with the file in place.
void BM_DoccameraClickToFile1080p(benchmark::State &state)
{
    using namespace doccameratest;
    if (!doccameraReady(int(state.range(0)))) {
        state.SkipWithError("no camera or no border");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        if (!QTest::qWaitFor([] { return page()->button(4)->isEnabled(); }, 10000)) {
            state.SkipWithError("button stays disabled");
            return;
        }
        if (!timeToPicture(state, ms, [] { page()->button(4)->click(); }))
            return;
    }
    reportSpread(state, ms);
}

// The same record pushed to the pipeline straight (frame and border taken before the clock).
void BM_DoccameraPushToFile1080p(benchmark::State &state)
{
    using namespace doccameratest;
    const int mode = int(state.range(0));
    if (!doccameraReady(mode)) {
        state.SkipWithError("no camera or no border");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        DoccameraData data;
        data.image = ICamera::instance()->captureImage(false);
        data.mode = mode;
        data.photoFormat = "jpg";
        if (mode == 1)
            data.autoEdge = ICamera::instance()->autoEdgeData().value(0);
        if (!timeToPicture(state, ms, [&] { pipeline()->pushDoccamera(data); }))
            return;
    }
    reportSpread(state, ms);
}

} // namespace

BENCHMARK(BM_DoccameraClickToFile1080p)->Arg(0)->Arg(1)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoccameraPushToFile1080p)->Arg(0)->Arg(1)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

// ==== end of the Doccamera page ================================================================

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return pagetest::run(argc, argv, "bench_pages", [] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
