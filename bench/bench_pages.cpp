// Capture pages in the real main window (offscreen, 1920x1080, synthetic cameras), driven by
// the page-test fixture. Manual time; each page keeps its functions in its own block.

#include "app/iappstate.h"
#include "benchbrief.h"
#include "customui/pagetest.h"
#include "procstatus.h"

#include "bookscene.h"

#include "widgetbenchmain.h"

#include "platform/ipictureallocator.h"
#include "platform/ipicturememory.h"

#include <benchmark/benchmark.h>

#include "camera/iabstractcamera.h"
#include "camera/icamera.h"
#include "customui/scanner/iscanner.h"
#include "customui/scanner/iscannerbars.h"
#include "kit/iitoolbutton.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"
#include "shell/mainframe.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "camera/synthetic/isyntheticcamera.h"

#include <QtTest>
#include <opencv2/imgcodecs.hpp>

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
    pagetest::setCameras(
        { { QStringLiteral("s"),
            QStringLiteral("name=Scanner\nvid=ffff\npid=0a01\nscanner=true\n"
                           "modes=\"MJPG 1600x1200@30, MJPG 1920x1080@30\"\n") } });
    QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
    pagetest::switchPage(IBaseFrame::SCANNER);
    if (opened.isEmpty() && !opened.wait(5000))
        return false;
    IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(1920, 1080));
    return pagetest::waitForFrames(15);
}

// One capture through Take Pictures; seconds from the still (or the click) to the file.
double oneCapture(bool fromClick)
{
    IScanner *page = pagetest::frame()->scanner();
    IImageTansformThread *pipeline = pagetest::frame()->imageThread();
    static std::atomic<Clock::rep> stillAt { 0 };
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
    pagetest::frame()->imageThread()->setBookFunctions(pagetest::halvedBook());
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

void BM_ScannerStillToFile1080p(benchmark::State &state)
{
    run(state, false);
}
void BM_ScannerClickToFile1080p(benchmark::State &state)
{
    run(state, true);
}

BENCHMARK(BM_ScannerStillToFile1080p)
    ->Arg(8)
    ->Arg(4)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(briefTurns(3))
    ->Repetitions(briefTurns(5));
BENCHMARK(BM_ScannerClickToFile1080p)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(briefTurns(3))
    ->Repetitions(briefTurns(3));

} // namespace scannerbench

// ---- Scanner page: a book scan at 3264x2448, by stages -----------------------------------------
// A scanner camera previewing at 1600x1200 photographs a drawn open book (a folder scene);
// Take Pictures in book mode on the real book path, from the click to the files in place.
// Stages (medians of 5 scans, ms): stream stop (click to the preview stream's stop), mode
// switch (stop to the first frame at 3264x2448, the camera's own switch included), still
// (that frame to sgStillImage: the settling frames and the decode), book path (the book
// function), write (its end to sgScannerImage, both pages in place); and the return to the
// preview size (the still to the first frame at 1600x1200), which runs beside the pipeline.
namespace scannerstages {

using Clock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

QString bookFolder()
{
    bookscene::Options o;
    o.photo = cv::Size(3264, 2448);
    o.seed = 3;
    const bookscene::Scene scene = bookscene::make(o);
    const QString folder = pagetest::scenarioFolder("scanner", "book-bench-scene");
    cv::imwrite((folder + "/book.jpg").toStdString(), scene.photo,
                { cv::IMWRITE_JPEG_QUALITY, 90 });
    return folder;
}

bool openBookScanner()
{
    static const QString folder = bookFolder();
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    pagetest::setCameras({ { QStringLiteral("s"),
                             QStringLiteral("name=Scanner\nvid=ffff\npid=0a01\nscanner=true\n"
                                            "modes=\"MJPG 1600x1200@30, MJPG 3264x2448@15\"\n"
                                            "scene=folder\nfolder=")
                                 + folder + QLatin1Char('\n') } });
    QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
    pagetest::switchPage(IBaseFrame::SCANNER);
    if (opened.isEmpty() && !opened.wait(5000))
        return false;
    IConfigureService::instance()->set(&ISettings::scannerCaptureSize, QSize(3264, 2448));
    return pagetest::waitForFrames(15);
}

// The first stream event of kind at size after from (ns), or 0.
qint64 eventAfter(SyntheticCameras::StreamEvent::Kind kind, const QSize &size, qint64 from)
{
    for (const SyntheticCameras::StreamEvent &e : SyntheticCameras::streamEvents())
        if (e.kind == kind && e.size == size && e.ns >= from)
            return e.ns;
    return 0;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// One book call's cost: wall time, the CPU time of the threads that run it (the calling
// thread and OpenCV's workers) and of the whole process, the process's minor page faults and
// the picture allocator's blocks mapped afresh.
struct BookCall
{
    double wallMs = 0, cpuMs = 0, processMs = 0, faults = 0, fresh = 0;
};

double clockMs(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long minorFaults()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The CPU clocks of OpenCV's worker threads, other than the caller: found by running rounds of
// small pieces of work on them until each has taken one (or 200 rounds have run).
std::vector<clockid_t> workerClocks()
{
    const int workers = cv::getNumThreads() - 1;
    std::mutex m;
    std::vector<pthread_t> seen;
    const pthread_t caller = pthread_self();
    for (int round = 0; round < 200 && int(seen.size()) < workers; ++round)
        cv::parallel_for_(cv::Range(0, 4 * (workers + 1)), [&](const cv::Range &r) {
            volatile double sink = 0;
            for (int i = 0; i < 20000 * (r.end - r.start); ++i)
                sink = sink + std::sqrt(double(i));
            const pthread_t self = pthread_self();
            std::lock_guard<std::mutex> lock(m);
            if (!pthread_equal(self, caller)
                && std::none_of(seen.begin(), seen.end(),
                                [&](pthread_t t) { return pthread_equal(t, self); }))
                seen.push_back(self);
        });
    std::vector<clockid_t> clocks;
    for (const pthread_t t : seen) {
        clockid_t c {};
        if (pthread_getcpuclockid(t, &c) == 0)
            clocks.push_back(c);
    }
    return clocks;
}

double clocksMs(const std::vector<clockid_t> &clocks)
{
    double ms = 0;
    for (const clockid_t c : clocks)
        ms += clockMs(c);
    return ms;
}

// The book scans of one process: five (or the iterations') on the Book Scanner page after the
// readying the page does when the camera first opens in book mode, then the File Processing
// page at rest, then as many again after the return. Prints one line a scan ("book-scan
// <0 before, 1 after the return> <wall ms> <book threads' CPU ms> <process CPU ms> <faults>
// <fresh blocks>"), the stages' medians, "idle-rss <MB>" and "return-readyings <n>";
// "book-error <why>" and the benchmark's error on a failure.
void bookScanSequence(benchmark::State &state)
{
    auto fail = [&state](const std::string &why) {
        static std::string text;
        text = why;
        std::printf("book-error %s\n", why.c_str());
        std::fflush(stdout);
        state.SkipWithError(text.c_str());
    };
    if (!openBookScanner()) {
        fail("no scanner");
        return;
    }
    IScanner *page = pagetest::frame()->scanner();
    IImageTansformThread *pipeline = pagetest::frame()->imageThread();
    page->leftBar->button(SCANNER_MODE_BOOK)->click();
    static std::atomic<qint64> bookStart { 0 }, bookEnd { 0 };
    static std::atomic<int> bookCalls { 0 };
    static std::mutex callMutex;
    static BookCall lastCall;
    static const std::vector<clockid_t> workers = workerClocks();
    IImageTansformThread::BookFunctions book = IImageTansformThread::BookFunctions::library();
    const auto library = book.noLaser;
    book.noLaser = [library](cv::Mat still, cv::Mat &whole, cv::Mat &left, cv::Mat &right,
                             int split, int *info, int trim, int blank, int cot) {
        const IPictureAllocator::Counts counts = IPictureAllocator::instance()->counts();
        const long faults = minorFaults();
        const double process = clockMs(CLOCK_PROCESS_CPUTIME_ID);
        const double cpu = clockMs(CLOCK_THREAD_CPUTIME_ID) + clocksMs(workers);
        bookStart = nowNs();
        const int r = library(still, whole, left, right, split, info, trim, blank, cot);
        bookEnd = nowNs();
        BookCall call;
        call.cpuMs = clockMs(CLOCK_THREAD_CPUTIME_ID) + clocksMs(workers) - cpu;
        call.processMs = clockMs(CLOCK_PROCESS_CPUTIME_ID) - process;
        call.faults = double(minorFaults() - faults);
        call.fresh = double(IPictureAllocator::instance()->counts().mapped - counts.mapped);
        call.wallMs = (bookEnd - bookStart) / 1e6;
        {
            std::lock_guard<std::mutex> lock(callMutex);
            lastCall = call;
        }
        ++bookCalls;
        return r;
    };
    pipeline->setBookFunctions(book);
    pagetest::waitForFrames(10);
    const QSize capture(3264, 2448), preview(1600, 1200);
    std::vector<double> total, stop, sw, still, bookMs, write, back;
    // One click of the scan button to the file; false (the benchmark's error set) without one.
    auto scan = [&](int phase) {
        std::atomic<qint64> stillAt { 0 };
        QMetaObject::Connection c = QObject::connect(
            ICamera::instance()->currentBackend(), &IAbstractCamera::sgStillImage,
            ICamera::instance()->currentBackend(), [&stillAt] { stillAt = nowNs(); },
            Qt::DirectConnection);
        qint64 done = 0;
        QEventLoop loop;
        QObject::connect(pipeline, &IImageTansformThread::sgScannerImage, &loop, [&] {
            done = nowNs();
            loop.quit();
        });
        QObject::connect(pipeline, &IImageTansformThread::sgError, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        pagetest::clearToast();
        const qint64 click = nowNs();
        page->button(1)->click();
        loop.exec();
        QObject::disconnect(c);
        if (done == 0) {
            // What the page said, with the book path's code: a scan without files is an error,
            // never a figure.
            fail("no file: \"" + pagetest::toast().toStdString() + "\"");
            return false;
        }
        // The return to the preview size may still be under way.
        (void)QTest::qWaitFor(
            [&] {
                return eventAfter(SyntheticCameras::StreamEvent::FirstFrame, preview, stillAt) > 0;
            },
            5000);
        const qint64 stopped = eventAfter(SyntheticCameras::StreamEvent::Stop, preview, click);
        const qint64 first = eventAfter(SyntheticCameras::StreamEvent::FirstFrame, capture, click);
        const qint64 returned
            = eventAfter(SyntheticCameras::StreamEvent::FirstFrame, preview, stillAt);
        auto ms = [](qint64 from, qint64 to) { return (to - from) / 1e6; };
        total.push_back(ms(click, done));
        stop.push_back(ms(click, stopped));
        sw.push_back(ms(stopped, first));
        still.push_back(ms(first, stillAt));
        bookMs.push_back(ms(bookStart, bookEnd));
        write.push_back(ms(bookEnd, done));
        back.push_back(ms(stillAt, returned));
        BookCall call;
        {
            std::lock_guard<std::mutex> lock(callMutex);
            call = lastCall;
        }
        std::printf("book-scan %d %.3f %.3f %.3f %.0f %.0f\n", phase, call.wallMs, call.cpuMs,
                    call.processMs, call.faults, call.fresh);
        std::fflush(stdout);
        // Let the page take its result and the preview settle before the next click.
        (void)QTest::qWaitFor([&] { return page->button(1)->isEnabled(); }, 5000);
        pagetest::waitForFrames(10);
        return true;
    };
    for (auto _ : state) {
        if (!scan(0))
            return;
        state.SetIterationTime(total.back() / 1000.0);
    }
    std::printf("stages %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", median(total), median(stop),
                median(sw), median(still), median(bookMs), median(write), median(back));
    // Idle on the File Processing page, the camera closed and the pipeline's loop ended: what
    // the process holds (resident set), as the system sees it.
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    (void)QTest::qWaitFor([&] { return !pipeline->isRunning(); }, 10000);
    // The window gives the memory back on the loop's end, a queued call.
    QCoreApplication::processEvents();
    std::printf("idle-rss %.3f\n", statusMegabytes("VmRSS:"));
    std::fflush(stdout);
    // Back to the Book Scanner: the scans after the visit, and the book path's runs that were
    // no scan (a readying of it) meanwhile.
    const int callsBefore = bookCalls;
    QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
    pagetest::switchPage(IBaseFrame::SCANNER);
    if ((opened.isEmpty() && !opened.wait(5000)) || !pagetest::waitForFrames(15)) {
        fail("no scanner after the File Processing page");
        return;
    }
    const int scans = int(state.iterations());
    for (int i = 0; i < scans; ++i)
        if (!scan(1))
            return;
    std::printf("return-readyings %d\n", bookCalls - callsBefore - scans);
    std::fflush(stdout);
    pipeline->setBookFunctions(IImageTansformThread::BookFunctions::library());
}

// The sequence above in a process of its own (run by BM_ScannerBookScan3264).
const bool gBookScanChild = std::getenv("PALLARIX_BOOK_SCAN_CHILD") != nullptr
    && benchmark::RegisterBenchmark("BookScanChild", bookScanSequence)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(briefTurns(5))
        != nullptr;

// Each iteration runs the scan sequence in a fresh process (the environment's GLIBC_TUNABLES
// removed, so that it runs with the program's allocator settings); the figures are medians
// over the processes. The book path's cost is read as the CPU time of the threads that run it
// (the pipeline's and OpenCV's workers) during the book call, which a busy machine changes far
// less than wall time. Counters:
// - first_book_ratio: the first scans' median over the median of the later scans before the
//   return; return_book_ratio: the first scans after the return over the later ones after it;
//   the *_wall_ratio counters the same in wall time, *_process_ratio in the whole process's
//   CPU time (the camera's and the window's threads too);
// - first_book_faults, later_book_faults, return_book_faults: minor page faults of the process
//   during the book call, and *_fresh: picture blocks the allocator mapped afresh in it;
// - idle_rss_mb: the largest resident set at rest on the File Processing page (limit 250 MB,
//   an error past it); return_readyings: book runs after the return that were no scan;
// - the stages' medians (ms): click_to_file, stream_stop, mode_switch, still, book (wall),
//   book_cpu, write, back_to_preview.
void BM_ScannerBookScan3264(benchmark::State &state)
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        state.SkipWithError("no path to this program");
        return;
    }
    const std::string command = "env -u GLIBC_TUNABLES PALLARIX_BOOK_SCAN_CHILD=1 '"
        + std::string(self, size_t(n)) + "' --benchmark_filter=^BookScanChild";
    // [phase][measure]: per scan, over all processes; first[phase][measure]: each process's
    // first scan of the phase.
    std::vector<double> later[2][5], first[2][5];
    std::vector<double> stages[7];
    double idleMax = 0;
    int readyings = 0;
    for (auto _ : state) {
        std::vector<BookCall> calls[2];
        double idle = -1;
        std::string error;
        if (FILE *child = popen(command.c_str(), "r")) {
            char line[1024];
            while (std::fgets(line, sizeof(line), child) != nullptr) {
                int phase = 0, r = 0;
                double v[7] = {};
                BookCall c;
                if (std::sscanf(line, "book-scan %d %lf %lf %lf %lf %lf", &phase, &c.wallMs,
                                &c.cpuMs, &c.processMs, &c.faults, &c.fresh)
                        == 6
                    && (phase == 0 || phase == 1))
                    calls[phase].push_back(c);
                else if (std::sscanf(line, "stages %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1],
                                     &v[2], &v[3], &v[4], &v[5], &v[6])
                         == 7)
                    for (int i = 0; i < 7; ++i)
                        stages[i].push_back(v[i]);
                else if (std::sscanf(line, "idle-rss %lf", &v[0]) == 1)
                    idle = v[0];
                else if (std::sscanf(line, "return-readyings %d", &r) == 1)
                    readyings = std::max(readyings, r);
                else if (std::strncmp(line, "book-error ", 11) == 0)
                    error = std::string(line + 11, std::strcspn(line + 11, "\n"));
            }
            pclose(child);
        }
        if (error.empty() && (calls[0].empty() || calls[1].size() != calls[0].size() || idle < 0))
            error = "the scan process ended without its figures";
        if (!error.empty()) {
            static std::string why;
            why = error;
            state.SkipWithError(why.c_str());
            return;
        }
        idleMax = std::max(idleMax, idle);
        for (int phase = 0; phase < 2; ++phase)
            for (size_t i = 0; i < calls[phase].size(); ++i) {
                const BookCall &c = calls[phase][i];
                const double v[5] = { c.wallMs, c.cpuMs, c.processMs, c.faults, c.fresh };
                for (int m = 0; m < 5; ++m)
                    (i == 0 ? first : later)[phase][m].push_back(v[m]);
            }
        state.SetIterationTime(calls[0].front().wallMs / 1000.0);
    }
    const char *stageNames[7]
        = { "click_to_file_ms", "stream_stop_ms", "mode_switch_ms",    "still_ms",
            "book_ms",          "write_ms",       "back_to_preview_ms" };
    for (int i = 0; i < 7; ++i)
        state.counters[stageNames[i]] = median(stages[i]);
    // Wall 0, book threads' CPU 1, process CPU 2, faults 3, fresh blocks 4.
    state.counters["book_cpu_ms"] = median(later[0][1]);
    if (!later[0][1].empty()) {
        state.counters["first_book_ratio"] = median(first[0][1]) / median(later[0][1]);
        state.counters["first_book_wall_ratio"] = median(first[0][0]) / median(later[0][0]);
        state.counters["first_book_process_ratio"] = median(first[0][2]) / median(later[0][2]);
        state.counters["later_book_faults"] = median(later[0][3]);
        state.counters["later_book_fresh"] = median(later[0][4]);
    }
    if (!later[1][1].empty()) {
        state.counters["return_book_ratio"] = median(first[1][1]) / median(later[1][1]);
        state.counters["return_book_wall_ratio"] = median(first[1][0]) / median(later[1][0]);
        state.counters["return_book_process_ratio"] = median(first[1][2]) / median(later[1][2]);
    }
    state.counters["first_book_faults"] = median(first[0][3]);
    state.counters["first_book_fresh"] = median(first[0][4]);
    state.counters["return_book_faults"] = median(first[1][3]);
    state.counters["return_book_fresh"] = median(first[1][4]);
    state.counters["idle_rss_mb"] = idleMax;
    state.counters["return_readyings"] = readyings;
    // More at rest than this is an error, never a figure.
    constexpr double kRestLimitMb = 250;
    if (idleMax > kRestLimitMb) {
        static std::string why;
        why = "memory at rest " + std::to_string(int(idleMax)) + " MB, over "
            + std::to_string(int(kRestLimitMb)) + " MB";
        state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_ScannerBookScan3264)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(briefTurns(9));

} // namespace scannerstages
// ---- end of the Scanner page -------------------------------------------------------------------

// ==== Doccamera page ===========================================================================

#include "board/iboard.h"
#include "customui/components/iedittitle.h"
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

// Each iteration: take() once Take Pictures is enabled, timed to the saved picture.
template<typename Take> void takeEachIteration(benchmark::State &state, Take take)
{
    std::vector<double> ms;
    for (auto _ : state) {
        if (!QTest::qWaitFor([] { return doccameratest::page()->button(4)->isEnabled(); }, 10000)) {
            state.SkipWithError("button stays disabled");
            return;
        }
        if (!timeToPicture(state, ms, take))
            return;
    }
    reportSpread(state, ms);
}

// Click on "Take Pictures" to sgDoccameraImage, which the pipeline sends with the file in place.
void BM_DoccameraClickToFile1080p(benchmark::State &state)
{
    using namespace doccameratest;
    if (!doccameraReady(int(state.range(0)))) {
        state.SkipWithError("no camera or no border");
        return;
    }
    takeEachIteration(state, [] { page()->button(4)->click(); });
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

// Take Pictures as a user gives it, in "Original image": arg 0 a mouse click on the button,
// 1 the Space key to the window; from the input event to sgDoccameraImage.
void BM_DoccameraInputToFile1080p(benchmark::State &state)
{
    using namespace doccameratest;
    if (!doccameraReady(0)) {
        state.SkipWithError("no camera");
        return;
    }
    const bool key = state.range(0) == 1;
    QApplication::setActiveWindow(pagetest::frame());
    if (!QTest::qWaitForWindowActive(pagetest::frame())) {
        state.SkipWithError("the window is not active");
        return;
    }
    takeEachIteration(state, [key] {
        if (key)
            QTest::keyClick(pagetest::frame(), Qt::Key_Space);
        else
            QTest::mouseClick(page()->button(4), Qt::LeftButton);
    });
}

// ---- first picture -----------------------------------------------------------------------
// From a click on the page's tab in the title bar (coming from the Document page) to the end
// of the board's first paint that shows a camera picture, on the default synthetic camera,
// which the page opens at its own largest size, 3264x2448 at 15 fps. The first turn is the
// first open of the process (nothing drawn, decoded or shown at that size yet); the others
// open the camera again. Counters, medians over the later turns unless named first_:
// total_ms, camera_ms (the click to the device's first frame: the open, and the synthetic
// device drawing its first frame, where a real camera's sensor starts), page_ms (that frame
// to the painted picture: decoding, the preview's way to the page, the board's copy and
// paint), open_ms (the camera's open result). Manual time: each turn's total.

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct FirstPicture
{
    qint64 click = 0, opened = 0, frame = 0, painted = 0;
};

// Ends of the first board paint with a picture (the filter lets the paint run, then takes
// the time).
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(IBoard *board)
        : m_board(board)
    {
        board->viewport()->installEventFilter(this);
    }
    ~FirstPaint() override { m_board->viewport()->removeEventFilter(this); }
    qint64 at = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside || at || !m_board->hasPicture())
            return false;
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        at = steadyNs();
        return true;
    }

private:
    IBoard *m_board;
    bool m_inside = false;
};

bool firstPicture(FirstPicture &t)
{
    using namespace doccameratest;
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kDefaultCamera } });
    FirstPaint paint(page()->board);
    QMetaObject::Connection opened
        = QObject::connect(ICamera::instance(), &ICamera::sgResult, &paint, [&](const IResult &r) {
              if (r.code == 0 && !t.opened)
                  t.opened = steadyNs();
          });
    t.click = steadyNs();
    pagetest::frame()->title()->tabButton(IBaseFrame::DOCCAMERA)->click();
    const bool shown = QTest::qWaitFor([&] { return paint.at != 0; }, 30000);
    QObject::disconnect(opened);
    t.painted = paint.at;
    for (const SyntheticCameras::StreamEvent &e : SyntheticCameras::streamEvents()) {
        if (e.ns < t.click)
            continue;
        if (e.kind == SyntheticCameras::StreamEvent::FirstFrame && !t.frame)
            t.frame = e.ns;
    }
    return shown && page()->board->videoImageSize().toSize() == QSize(3264, 2448);
}

void BM_DoccameraFirstPicture3264(benchmark::State &state)
{
    std::vector<FirstPicture> turns;
    for (auto _ : state) {
        FirstPicture t;
        if (!firstPicture(t) || !t.frame) {
            state.SkipWithError("no 3264x2448 picture on the page");
            break;
        }
        state.SetIterationTime((t.painted - t.click) / 1e9);
        turns.push_back(t);
    }
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    if (turns.empty())
        return;
    auto ms = [](qint64 from, qint64 to) { return to && from ? (to - from) / 1e6 : -1.0; };
    auto median = [&](qint64 FirstPicture::*from, qint64 FirstPicture::*to) {
        std::vector<double> v;
        for (size_t i = 1; i < turns.size(); ++i)
            v.push_back(ms(turns[i].*from, turns[i].*to));
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const FirstPicture &first = turns.front();
    state.counters["first_total_ms"] = ms(first.click, first.painted);
    state.counters["first_camera_ms"] = ms(first.click, first.frame);
    state.counters["first_page_ms"] = ms(first.frame, first.painted);
    state.counters["total_ms"] = median(&FirstPicture::click, &FirstPicture::painted);
    state.counters["camera_ms"] = median(&FirstPicture::click, &FirstPicture::frame);
    state.counters["page_ms"] = median(&FirstPicture::frame, &FirstPicture::painted);
    state.counters["open_ms"] = median(&FirstPicture::click, &FirstPicture::opened);
}

} // namespace

BENCHMARK(BM_DoccameraFirstPicture3264)
    ->UseManualTime()
    ->Iterations(briefTurns(5))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoccameraClickToFile1080p)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(briefTurns(25))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoccameraInputToFile1080p)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(briefTurns(25))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoccameraPushToFile1080p)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(briefTurns(25))
    ->Unit(benchmark::kMillisecond);

// ==== end of the Doccamera page ================================================================

// ==== Visualizer page =========================================================================
// Live-view latency: from the synthetic device's hand-out of frame N to the end of the first
// board viewport paint after N was set on the board; N is read from the frame's 16-cell code in
// a slot connected after the page's preview slot.

#include "board/iboard.h"
#include "camera/icamera.h"
#include "camera/synthetic/isyntheticcamera.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace pagebench {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Frame number from the synthetic scene's band: 16 cells, most significant first, from 70 %
// of the width to the right edge, across the middle of the band (the bottom 12 %).
std::int64_t frameNumber(const QImage &frame)
{
    const int w = frame.width(), h = frame.height();
    if (w < 64 || h < 64)
        return -1;
    const int top = int(h * 0.88), bh = h - top;
    const int codeLeft = w * 7 / 10, cell = (w - codeLeft) / 16;
    const int y = top + bh / 2;
    std::int64_t n = 0;
    for (int i = 0; i < 16; ++i)
        n = (n << 1) | (qGray(frame.pixel(codeLeft + i * cell + cell / 2, y)) > 128 ? 1 : 0);
    return n;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

// Measures paints of a board's viewport: the frame set last, and the time its paint ended.
class PaintProbe : public QObject
{
public:
    PaintProbe(IBoard *board)
        : m_board(board)
    {
        // After the page's own preview slot: the board holds the frame by then.
        m_connection
            = QObject::connect(ICamera::instance(), &ICamera::sgPreviewImage, this,
                               [this](const QImage &frame) { m_set = frameNumber(frame); });
        board->viewport()->installEventFilter(this);
    }
    ~PaintProbe() override
    {
        QObject::disconnect(m_connection);
        m_board->viewport()->removeEventFilter(this);
    }
    std::vector<double> latencies; // ms
    int painted = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        // Let the paint run, then take the time.
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        const qint64 end = nowNs();
        if (m_set >= 0 && m_set != m_painted) {
            const qint64 handOut = SyntheticCameras::handOutTime(std::uint64_t(m_set));
            if (handOut > 0)
                latencies.push_back((end - handOut) / 1e6);
            m_painted = m_set;
            ++painted;
        }
        return true;
    }

private:
    IBoard *m_board;
    QMetaObject::Connection m_connection;
    std::int64_t m_set = -1;
    std::int64_t m_painted = -1;
    bool m_inside = false;
};

// Runs the event loop for ms milliseconds.
void spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace pagebench

#include "board/iboardservice.h"
#include "customui/components/iviewimglist.h"
#include "customui/visualizer/ipresentationtools.h"
#include "customui/visualizer/ivisualizer.h"
#include "customui/visualizer/ivisualizerleftbar.h"
#include "customui/visualizer/toolstest.h"
#include "pipeline/iimagetansformthread.h"
#include "shell/mainframe.h"

namespace visualizerbench {

IVisualizer *openVisualizer()
{
    if (appState().pageToken != IBaseFrame::VISUALIZER)
        pagetest::switchPage(IBaseFrame::VISUALIZER);
    pagetest::waitForFrames(30);
    return pagetest::frame()->visualizer();
}

// A pen stroke fed to the board's viewport: a press, then a move every 8 ms.
class Stroke : public QObject
{
public:
    explicit Stroke(IBoard *board)
        : m_view(board->viewport())
    {
        IBoardService::instance()->switchPencil(QColor(0, 200, 0), 10, 100,
                                                ZK_IBOARD_ENUM::SCENE_NONE);
        m_at = m_view->rect().center() - QPoint(400, 0);
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, m_at);
        m_timer.setInterval(8);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start();
    }
    ~Stroke() override
    {
        m_timer.stop();
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, m_at);
        IBoardService::instance()->clearCurrentSlidePathItems();
        IBoardService::instance()->switchSelect(ZK_IBOARD_ENUM::SCENE_NONE);
    }

private:
    void step()
    {
        ++m_steps;
        m_at = m_view->rect().center()
            + QPoint((m_steps * 3) % 800 - 400,
                     (m_steps % 40 < 20 ? m_steps % 20 : 20 - m_steps % 20) * 6 - 60);
        QMouseEvent move(QEvent::MouseMove, m_at, m_view->mapToGlobal(m_at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view, &move);
    }
    QWidget *m_view;
    QTimer m_timer;
    QPoint m_at;
    int m_steps = 0;
};

// Latency and frame rate of the page as it stands, over 5 s (1 s in a brief run), with an
// optional pen stroke.
void measureLiveView(benchmark::State &state, IVisualizer *page, bool drawing)
{
    const int ms = benchBrief() ? 1000 : 5000;
    for (auto _ : state) {
        pagebench::PaintProbe probe(page->board);
        std::unique_ptr<Stroke> stroke;
        if (drawing)
            stroke = std::make_unique<Stroke>(page->board);
        pagebench::spin(ms);
        stroke.reset();
        state.SetIterationTime(ms / 1000.0);
        state.counters["p95_ms"] = pagebench::percentile(probe.latencies, 0.95);
        state.counters["p50_ms"] = pagebench::percentile(probe.latencies, 0.5);
        state.counters["fps"] = probe.painted * 1000.0 / ms;
    }
}

void liveView(benchmark::State &state, bool drawing)
{
    measureLiveView(state, openVisualizer(), drawing);
}

void BM_LiveView1080p(benchmark::State &state)
{
    liveView(state, false);
}
BENCHMARK(BM_LiveView1080p)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LiveViewDrawing1080p(benchmark::State &state)
{
    liveView(state, true);
}
BENCHMARK(BM_LiveViewDrawing1080p)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 50 captures (3 in a brief run), each after a fresh stroke: the GUI thread's share
// (doCaptureImage) and the time until the thumbnail is in the strip.
void BM_VisualizerCapture1080p(benchmark::State &state)
{
    IVisualizer *page = openVisualizer();
    IImageTansformThread *pipeline = pagetest::frame()->imageThread();
    for (auto _ : state) {
        std::vector<double> gui, strip;
        qint64 started = 0;
        bool arrived = false;
        // After the page's slot: the thumbnail is in the strip by then.
        const auto connection
            = QObject::connect(pipeline, &IImageTansformThread::sgVisualizerImage, page, [&] {
                  strip.push_back((pagebench::nowNs() - started) / 1e6);
                  arrived = true;
              });
        const int captures = briefCount(50, 3);
        for (int i = 0; i < captures; ++i) {
            {
                Stroke stroke(page->board);
                pagebench::spin(80);
                QTest::mouseRelease(page->board->viewport(), Qt::LeftButton);
            }
            arrived = false;
            started = pagebench::nowNs();
            page->doCaptureImage(true);
            gui.push_back((pagebench::nowNs() - started) / 1e6);
            QElapsedTimer wait;
            wait.start();
            while (!arrived && wait.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (page->imgList->count() > 20)
                page->imgList->clearItem(false);
        }
        QObject::disconnect(connection);
        const double guiMedian = pagebench::percentile(gui, 0.5);
        state.SetIterationTime(guiMedian / 1000.0);
        state.counters["gui_ms"] = guiMedian;
        state.counters["strip_ms"] = pagebench::percentile(strip, 0.5);
        state.counters["captures"] = double(strip.size());
        if (int(strip.size()) < captures)
            state.SkipWithError("a capture gave no picture in the strip");
    }
}
BENCHMARK(BM_VisualizerCapture1080p)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Take Pictures as a user gives it: arg 0 a mouse click on the button, 1 the Space key to the
// window; from the input event to sgVisualizerImage after the page's slot (the file in place,
// the thumbnail in the strip).
void BM_VisualizerInputToFile1080p(benchmark::State &state)
{
    IVisualizer *page = openVisualizer();
    IImageTansformThread *pipeline = pagetest::frame()->imageThread();
    const bool key = state.range(0) == 1;
    QApplication::setActiveWindow(pagetest::frame());
    if (!QTest::qWaitForWindowActive(pagetest::frame())) {
        state.SkipWithError("the window is not active");
        return;
    }
    pagetest::frame()->setFocus();
    std::vector<double> ms;
    for (auto _ : state) {
        if (!QTest::qWaitFor([&] { return page->isEnable(1); }, 10000)) {
            state.SkipWithError("button stays disabled");
            return;
        }
        QSignalSpy saved(pipeline, &IImageTansformThread::sgVisualizerImage);
        const qint64 started = pagebench::nowNs();
        if (key)
            QTest::keyClick(pagetest::frame(), Qt::Key_Space);
        else
            QTest::mouseClick(page->button(1), Qt::LeftButton);
        if (saved.isEmpty() && !saved.wait(10000)) {
            state.SkipWithError("no picture");
            return;
        }
        const double s = (pagebench::nowNs() - started) / 1e9;
        state.SetIterationTime(s);
        ms.push_back(s * 1000);
        QCoreApplication::processEvents(); // the page re-enables its buttons
        if (page->imgList->count() > 20)
            page->imgList->clearItem(false);
    }
    reportSpread(state, ms);
}
BENCHMARK(BM_VisualizerInputToFile1080p)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(briefTurns(25))
    ->Unit(benchmark::kMillisecond);

// ---- Visualizer tools: comparison pane ----
// One drag step on the pane holding a 4208x3120 picture: the move event and the viewport's
// repaint (the picture is scaled at every paint), the page's live view running beside it.

} // namespace visualizerbench

#include "customui/visualizer/icomparewidget.h"
#include "customui/visualizer/ivisualizerleftbar.h"

#include <QCursor>
#include <QLinearGradient>
#include <QPainter>

namespace visualizerbench {

QString writeComparePicture()
{
    QImage image(4208, 3120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient desk(0, 0, image.width(), image.height());
    desk.setColorAt(0, QColor(90, 80, 70));
    desk.setColorAt(1, QColor(30, 28, 25));
    p.fillRect(image.rect(), desk);
    p.setBrush(QColor(236, 233, 226));
    p.drawPolygon(
        QPolygon({ QPoint(500, 300), QPoint(3700, 380), QPoint(3600, 2850), QPoint(600, 2800) }));
    p.setPen(QPen(QColor(40, 40, 40), 18));
    for (int y = 600; y < 2600; y += 90)
        p.drawLine(800, y, 3300 - (y * 7) % 900, y + 10);
    p.end();
    const QString path = pagetest::scenarioFolder("visualizer", "compare-bench") + "/compare.jpg";
    image.save(path, "JPG", 90);
    return path;
}

void BM_CompareDrag(benchmark::State &state)
{
    IVisualizer *page = openVisualizer();
    const QString path = writeComparePicture();
    page->imgList->clearItem(false);
    page->imgList->insertItemx(QImage(path).scaled(160, 120), path, QImage(), QString());
    page->imgList->setSelectAll(true);
    page->leftBar->button(IVisualizerLeftbar::Comparison)->click();
    ICompareWidget *pane = page->compareWidget;
    QWidget *view = pane->viewport();
    pagebench::spin(200);
    for (auto _ : state) {
        std::vector<double> steps;
        QPoint at = view->rect().center();
        QCursor::setPos(view->mapToGlobal(at));
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 0; i < briefCount(200, 20); ++i) {
            // Back and forth across 100 pixels, three pixels a step.
            at += QPoint((i / 33) % 2 ? -3 : 3, (i / 33) % 2 ? -1 : 1);
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            const qint64 start = pagebench::nowNs();
            QApplication::sendEvent(view, &move);
            view->repaint();
            steps.push_back((pagebench::nowNs() - start) / 1e6);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
        const double median = pagebench::percentile(steps, 0.5);
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["p95_ms"] = pagebench::percentile(steps, 0.95);
    }
    page->leftBar->button(IVisualizerLeftbar::Comparison)->click();
    page->imgList->clearItem(false);
}
BENCHMARK(BM_CompareDrag)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Visualizer tools: spotlight, reading aid, select preview ----
// Live-view latency with a tool over the picture: the spotlight (ellipse), the reading window,
// and select preview on a board turned by 90 degrees with a quarter of the picture selected.

void liveViewTool(benchmark::State &state, const QString &tool)
{
    IVisualizer *page = openVisualizer();
    IVisualizerLeftbar *bar = page->leftBar;
    if (tool == "spotlight") {
        bar->button(IVisualizerLeftbar::Spotlight)->click();
    } else if (tool == "readingwindow") {
        bar->button(IVisualizerLeftbar::ReadingAid)->click();
        bar->button(IVisualizerLeftbar::ReadingAid)->click();
    } else {
        page->board->rotatex(90);
        bar->button(IVisualizerLeftbar::SelectPreview)->click();
        QWidget *overlay = page->selectPreviewWidget;
        const QRect onPage = overlay->geometry().intersected(page->rect());
        const QPoint from = overlay->mapFromParent(
            onPage.center() - QPoint(onPage.width() / 4, onPage.height() / 4));
        ttest::drag(overlay, from, from + QPoint(onPage.width() / 2, onPage.height() / 2));
        if (!page->selectPreviewWidget->isPreviewing()) {
            state.SkipWithError("no selection");
            return;
        }
    }
    pagebench::spin(500);
    measureLiveView(state, page, false);
    page->ResetBoard();
    page->board->resetRotatex();
}
BENCHMARK_CAPTURE(liveViewTool, spotlight, QStringLiteral("spotlight"))
    ->Name("BM_LiveViewTool1080p/spotlight")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(liveViewTool, readingwindow, QStringLiteral("readingwindow"))
    ->Name("BM_LiveViewTool1080p/readingwindow")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(liveViewTool, selectpreview90, QStringLiteral("selectpreview90"))
    ->Name("BM_LiveViewTool1080p/selectpreview90")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Select preview's crop of a quarter of a 3264 x 2448 frame at rotation 90, against the three
// steps (turn the frame, copy, turn back) measured in the same run. Medians of 40 runs each.
void BM_SelectPreviewCrop(benchmark::State &state)
{
    QImage frame(3264, 2448, QImage::Format_RGB32);
    QRandomGenerator random(36);
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    // A quarter of the turned frame (2448 x 3264), in its middle.
    const QRect quarter(612, 816, 1224, 1632);
    auto timeMs = [](const std::function<QImage()> &crop) {
        const qint64 start = pagebench::nowNs();
        benchmark::DoNotOptimize(crop().constBits());
        return (pagebench::nowNs() - start) / 1e6;
    };
    for (auto _ : state) {
        std::vector<double> mapped, steps;
        for (int i = 0; i < briefCount(40, 2); ++i) {
            mapped.push_back(
                timeMs([&] { return ISelectPreviewWidget::cropRotated(frame, quarter, 90); }));
            steps.push_back(timeMs([&] {
                return frame.transformed(QTransform().rotate(90), Qt::FastTransformation)
                    .copy(quarter)
                    .transformed(QTransform().rotate(-90), Qt::FastTransformation);
            }));
        }
        const double median = pagebench::percentile(mapped, 0.5);
        const double reference = pagebench::percentile(steps, 0.5);
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["three_steps_ms"] = reference;
        state.counters["ratio"] = median / reference;
    }
}
BENCHMARK(BM_SelectPreviewCrop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace visualizerbench

// ==== end of the Visualizer page ==============================================================

int main(int argc, char **argv)
{
    keepPictureMemory(); // as the program's main does
    installPictureAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return pagetest::run(argc, argv, "bench_pages",
                         [&] { return runRegisteredBenchmarks(argc, argv); });
}
