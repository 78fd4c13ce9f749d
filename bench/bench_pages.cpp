// Capture pages in the real main window (offscreen, 1920x1080, synthetic cameras), driven by
// the page-test fixture. Manual time; each page keeps its functions in its own block.

#include "customui/pagetest.h"

#include "widgetbenchmain.h"

#include <benchmark/benchmark.h>

#include "camera/iabstractcamera.h"
#include "camera/icamera.h"
#include "customui/kit/iitoolbutton.h"
#include "customui/scanner/iscanner.h"
#include "customui/scanner/iscannerbars.h"
#include "iglobals.h"
#include "iimagetansformthread.h"
#include "mainframe.h"
#include "service/iconfigureservice.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <chrono>

// ---- Scanner page ----------------------------------------------------------------------------
// From the still's arrival (the camera back end's sgStillImage) to sgScannerImage, which the
// pipeline sends once the file is in place; the click-to-file figure adds the camera's 1400 ms
// settle at the capture size. Capture 1920x1080; arg: scan mode (8 original, 4 document, 5 book
// with canned pages).
namespace scannerbench {

using Clock = std::chrono::steady_clock;

bool openScanner()
{
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    pagetest::setCameras({{QStringLiteral("s"),
                           QStringLiteral("name=Scanner\nvid=ffff\npid=0a01\nscanner=true\n"
                                          "modes=\"MJPG 1600x1200@30, MJPG 1920x1080@30\"\n")}});
    QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
    pagetest::switchPage(IBaseFrame::SCANNER);
    if (opened.isEmpty() && !opened.wait(5000))
        return false;
    g_scanner_capture_size = QSize(1920, 1080);
    return pagetest::waitForFrames(15);
}

IImageTansformThread::BookFunctions cannedPages()
{
    IImageTansformThread::BookFunctions f = IImageTansformThread::BookFunctions::library();
    f.noLaser = [](cv::Mat still, cv::Mat &whole, cv::Mat &left, cv::Mat &right, int, int *info,
                   int, int, int) {
        whole = still.clone();
        left = still(cv::Rect(0, 0, still.cols / 2, still.rows)).clone();
        right = still(cv::Rect(still.cols / 2, 0, still.cols / 2, still.rows)).clone();
        info[0] = info[1] = 0;
        return 0;
    };
    return f;
}

// One capture through Take Pictures; seconds from the still (or the click) to the file.
double oneCapture(bool fromClick)
{
    IScanner *page = pagetest::frame()->scanner();
    IImageTansformThread *pipeline = pagetest::frame()->imageThread();
    static std::atomic<Clock::rep> stillAt{0};
    QMetaObject::Connection still = QObject::connect(
        ICamera::instance()->currentBackend(), &IAbstractCamera::sgStillImage,
        ICamera::instance()->currentBackend(),
        [] { stillAt = Clock::now().time_since_epoch().count(); }, Qt::DirectConnection);
    Clock::time_point done;
    QEventLoop loop;
    QObject::connect(pipeline, &IImageTansformThread::sgScannerImage, &loop, [&] {
        done = Clock::now();
        loop.quit();
    });
    QObject::connect(pipeline, &IImageTansformThread::sgError, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    const Clock::time_point click = Clock::now();
    page->button(1)->click();
    loop.exec();
    QObject::disconnect(still);
    if (done == Clock::time_point())
        return -1.0;
    const Clock::time_point from
        = fromClick ? click : Clock::time_point(Clock::duration(stillAt.load()));
    return std::chrono::duration<double>(done - from).count();
}

void run(benchmark::State &state, bool fromClick)
{
    if (!openScanner()) {
        state.SkipWithError("no scanner");
        return;
    }
    const int mode = int(state.range(0));
    pagetest::frame()->scanner()->leftBar->button(mode)->click();
    pagetest::frame()->imageThread()->setBookFunctions(cannedPages());
    pagetest::waitForFrames(10);
    for (auto _ : state) {
        const double seconds = oneCapture(fromClick);
        if (seconds < 0) {
            state.SkipWithError("no file");
            break;
        }
        state.SetIterationTime(seconds);
    }
    pagetest::frame()->imageThread()->setBookFunctions(
        IImageTansformThread::BookFunctions::library());
    pagetest::switchPage(IBaseFrame::DOCUMENT);
}

void BM_ScannerStillToFile1080p(benchmark::State &state) { run(state, false); }
void BM_ScannerClickToFile1080p(benchmark::State &state) { run(state, true); }

BENCHMARK(BM_ScannerStillToFile1080p)->Arg(8)->Arg(4)->Arg(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_ScannerClickToFile1080p)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3)->Repetitions(3);

} // namespace scannerbench
// ---- end of the Scanner page -------------------------------------------------------------------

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
    return pagetest::run(argc, argv, "bench_pages", [&] { return runRegisteredBenchmarks(argc, argv); });
}
