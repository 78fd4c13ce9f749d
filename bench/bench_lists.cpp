// The Document listing of a real folder of 1000 pictures (1920x1080 JPEGs) into an IImgList
// shown in an offscreen window: time until the first 8 entries are in the list, and the
// largest gap of a 10 ms GUI timer while the rest arrive (a GUI-thread stall), in wall-clock
// time and in the GUI thread's own CPU time.
// Run: build/bin/bench_lists   (the folder is made once under $BENCH_DIR or /tmp)
#include "benchbrief.h"
#include "customui/components/iimglist.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"
#include "widgetbenchmain.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The folder's pictures.
const int kPictures = briefCount(1000, 24);

// kPictures distinct pages on a desk with seeded noise: each file decodes on its own.
QString folder()
{
    const int count = kPictures;
    QString base = qEnvironmentVariable("BENCH_DIR", QDir::tempPath());
    const QString dir = base + QStringLiteral("/pallarix-bench-lists-%1").arg(count);
    if (QFile::exists(dir + QStringLiteral("/img%1.jpg").arg(count, 4, 10, QLatin1Char('0'))))
        return dir;
    QDir().mkpath(dir);
    cv::RNG rng(24);
    cv::Mat noise(1080, 1920, CV_8UC3);
    for (int n = 1; n <= count; ++n) {
        cv::Mat m(1080, 1920, CV_8UC3, cv::Scalar(45, 48, 55));
        const int dx = rng.uniform(-40, 40);
        const std::vector<cv::Point> page
            = { { 300 + dx, 80 }, { 1600, 60 + dx }, { 1680, 1010 }, { 240, 1040 - dx } };
        cv::fillConvexPoly(m, page, cv::Scalar(230, 235, 240), cv::LINE_AA);
        for (int line = 0; line < 30; ++line)
            cv::line(m, { 420, 150 + line * 28 }, { 1480 - rng.uniform(0, 300), 150 + line * 28 },
                     cv::Scalar(50, 50, 50), 3);
        rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(4));
        cv::add(m, noise, m);
        cv::imwrite(
            QStringLiteral("%1/img%2.jpg").arg(dir).arg(n, 4, 10, QLatin1Char('0')).toStdString(),
            m, { cv::IMWRITE_JPEG_QUALITY, 90 });
    }
    return dir;
}

void BM_ListingIntoImgList(benchmark::State &state)
{
    const QString dir = folder() + QLatin1Char('/');
    IConfigureService::instance()->set(&ISettings::createFolderByDate, false);
    double first8 = 0, all = 0, worstGap = 0, worstCpuGap = 0;
    for (auto _ : state) {
        QWidget window;
        window.resize(400, 1000);
        IImgList list(IImgList::IMODE(0), &window);
        list.resize(list.width(), 1000);
        window.show();
        IImageTansformThread pipeline(nullptr);
        qint64 slowestInsert = 0;
        QObject::connect(&pipeline, &IImageTansformThread::sgDocumentImage, &list,
                         [&](QImage a, QString p, QImage b, QString p2) {
                             QElapsedTimer t;
                             t.start();
                             list.insertItemx(a, p, b, p2);
                             slowestInsert = std::max(slowestInsert, t.elapsed());
                         });

        QElapsedTimer clock;
        QEventLoop loop;
        qint64 last = 0, gap = 0, eight = -1;
        double lastCpu = 0, cpuGap = 0;
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (eight >= 0 && now - last > 50 && getenv("LISTS_TRACE"))
                fprintf(stderr, "gap %lld at %lld, count %d\n", now - last, now, list.count());
            const double cpu = threadCpuMs();
            if (eight >= 0) {
                gap = std::max(gap, now - last);
                cpuGap = std::max(cpuGap, cpu - lastCpu);
            }
            last = now;
            lastCpu = cpu;
        });
        QObject::connect(&list, &IImgList::sgCountChange, [&](int, int count) {
            if (count == 8 && eight < 0) {
                eight = clock.elapsed();
                last = eight;
                lastCpu = threadCpuMs();
            }
            if (count == kPictures)
                loop.quit();
        });
        clock.start();
        probe.start();
        pipeline.loadFolderList(dir);
        loop.exec();
        const qint64 total = clock.elapsed();
        state.SetIterationTime(double(total) / 1000.0);
        first8 = std::max(first8, double(eight));
        all = std::max(all, double(total));
        worstGap = std::max(worstGap, double(gap));
        worstCpuGap = std::max(worstCpuGap, cpuGap);
        state.counters["slowest_insert_ms"] = double(slowestInsert);
    }
    state.counters["first8_ms"] = first8;
    state.counters["all1000_ms"] = all;
    state.counters["max_gui_gap_ms"] = worstGap;
    // The GUI thread's own CPU time in the largest stall: the gap less the time the scheduler
    // gave other threads (on a loaded machine the wall-clock gap includes waits for a core).
    state.counters["max_gui_gap_cpu_ms"] = worstCpuGap;
}
BENCHMARK(BM_ListingIntoImgList)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(briefTurns(3));

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
