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

int main(int argc, char **argv)
{
    return pagetest::run(argc, argv, "bench_pages", [&] { return runRegisteredBenchmarks(argc, argv); });
}
