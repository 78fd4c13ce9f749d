// Document exports: PDF of 100 A4 JPEG pages and of 10 scanned PNG pages against img2pdf on
// the same files (img2pdf run as a child process, in turns with the export: the median ratio
// is the figure), TIFF and OFD
// time per page, and the TIFF export's peak memory at 10 and 100 pages; the completeness
// check of a passed-through JPEG in turns with TurboJPEG's cheapest full read of the same
// page (a decode at the smallest scale).
// Run: build/bin/bench_exports (A4 pages are drawn once into a temporary folder).

#include "benchbrief.h"
#include "opencv/ipicturefile.h"
#include "pipeline/iimagetansformthread.h"
#include "procstatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// 100 A4 pages at 300 dpi (4 at 75 dpi in a brief run): a text-like page with shading and
// seeded noise, JPEG quality 90.
const QStringList &a4Pages()
{
    static QStringList pages;
    if (!pages.isEmpty())
        return pages;
    cv::RNG rng(42);
    for (int i = 0; i < briefCount(100, 4); ++i) {
        const int w = briefSide(2480), h = briefSide(3508);
        cv::Mat page(h, w, CV_8UC3, cv::Scalar(235, 238, 240));
        for (int line = 0; line < 60; ++line) {
            const int y = (200 + line * 52) * h / 3508;
            cv::rectangle(
                page, { 200 * w / 2480, y, (1600 + rng.uniform(0, 480)) * w / 2480, 18 * h / 3508 },
                cv::Scalar(40, 40, 40), cv::FILLED);
        }
        cv::Mat noise(page.size(), CV_8UC3);
        rng.fill(noise, cv::RNG::UNIFORM, 0, 10);
        page += noise;
        const QString path
            = workDir().path() + QStringLiteral("/page%1.jpg").arg(i, 3, 10, QChar('0'));
        cv::imwrite(path.toStdString(), page, { cv::IMWRITE_JPEG_QUALITY, 90 });
        pages << path;
    }
    return pages;
}

double runExport(const std::function<void(IImageTansformThread &)> &start)
{
    IImageTansformThread pipeline(nullptr);
    QElapsedTimer timer;
    timer.start();
    start(pipeline);
    pipeline.wait();
    return timer.nsecsElapsed() / 1e9;
}

// img2pdf and the export (mode) in turns on the same files, so that both meet the machine in
// the same state. Counters: each one's median over the turns and the median of the turns'
// ratios (export / img2pdf), the figure to read. A failed run is an error, not a figure.
void pdfTurnsWithImg2pdf(benchmark::State &state, const QStringList &files, int mode,
                         const QString &name)
{
    const QString ours = workDir().path() + "/ours-" + name + ".pdf";
    const QString theirs = workDir().path() + "/img2pdf-" + name + ".pdf";
    std::vector<double> oursS, theirsS, ratios;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess img2pdf;
        img2pdf.start(QStringLiteral("img2pdf"), QStringList(files) << "-o" << theirs);
        if (!img2pdf.waitForFinished(-1) || img2pdf.exitCode() != 0) {
            state.SkipWithError("img2pdf failed");
            return;
        }
        const double reference = timer.nsecsElapsed() / 1e9;
        QFile::remove(ours);
        const double seconds
            = runExport([&](IImageTansformThread &p) { p.saveImageToPdf(ours, files, mode); });
        if (!QFile::exists(ours)) {
            state.SkipWithError("the PDF export wrote no file");
            return;
        }
        state.SetIterationTime(seconds);
        oursS.push_back(seconds);
        theirsS.push_back(reference);
        ratios.push_back(seconds / reference);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["img2pdf_s"] = median(theirsS);
    state.counters["pallarix_s"] = median(oursS);
    state.counters["ratio"] = median(ratios);
}

void BM_PdfAgainstImg2pdf(benchmark::State &state)
{
    pdfTurnsWithImg2pdf(state, a4Pages().mid(0, int(state.range(0))), 1, "jpeg");
}
BENCHMARK(BM_PdfAgainstImg2pdf)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(briefTurns(5))
    ->Unit(benchmark::kMillisecond);

// 10 scanned pages of 4000 x 3000 as PNG (8-bit RGB, as a scanner or screenshot tool writes
// them; one of 1000 x 750 in a brief run): a light page with shading, text-like lines and a
// little noise.
const QStringList &pngPages()
{
    static QStringList pages;
    if (!pages.isEmpty())
        return pages;
    cv::RNG rng(7);
    for (int i = 0; i < briefCount(10, 1); ++i) {
        const int w = briefSide(4000), h = briefSide(3000);
        cv::Mat page(h, w, CV_8UC3);
        for (int y = 0; y < page.rows; ++y)
            page.row(y).setTo(cv::Scalar(225 + y * 20 / page.rows, 230, 236));
        for (int line = 0; line < 50; ++line) {
            const int y = (250 + line * 52) * h / 3000;
            cv::rectangle(
                page, { 300 * w / 4000, y, (2600 + rng.uniform(0, 800)) * w / 4000, 18 * h / 3000 },
                cv::Scalar(40, 40, 40), cv::FILLED);
        }
        cv::Mat noise(page.size(), CV_8UC3);
        rng.fill(noise, cv::RNG::UNIFORM, 0, 3);
        page += noise;
        const QString path
            = workDir().path() + QStringLiteral("/scan%1.png").arg(i, 3, 10, QChar('0'));
        cv::imwrite(path.toStdString(), page);
        pages << path;
    }
    return pages;
}

// The PDF of the PNG pages against img2pdf on the same files, in turns as for JPEG.
void BM_PdfOfPngsAgainstImg2pdf(benchmark::State &state)
{
    pdfTurnsWithImg2pdf(state, pngPages(), 2, "png");
}
BENCHMARK(BM_PdfOfPngsAgainstImg2pdf)
    ->UseManualTime()
    ->Iterations(briefTurns(3))
    ->Unit(benchmark::kMillisecond);

// The PDF export's check of one A4 page (IPictureFile::checkJpegData: libjpeg-turbo reads the
// header and tables, then every Huffman code of the scan is walked) and TurboJPEG's decode of
// the same bytes at its smallest scale to grey, in turns. Counters: each one's median and the
// median of the turns' ratios (check / decode).
void BM_Turns_JpegCheck(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    QFile file(a4Pages().first());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    tjhandle tj = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    tjDecompressHeader3(tj, data, static_cast<unsigned long>(bytes.size()), &width, &height,
                        &subsampling, &colourspace);
    const tjscalingfactor eighth = { 1, 8 };
    const int w = TJSCALED(width, eighth), h = TJSCALED(height, eighth);
    std::vector<unsigned char> grey(size_t(w) * size_t(h));
    std::vector<double> checkMs, decodeMs, ratios;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(IPictureFile::checkJpegData(bytes));
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(tjDecompress2(tj, data, static_cast<unsigned long>(bytes.size()),
                                               grey.data(), w, 0, h, TJPF_GRAY, TJFLAG_FASTDCT));
        const Clock::time_point t2 = Clock::now();
        checkMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        decodeMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        ratios.push_back(checkMs.back() / decodeMs.back());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    tjDestroy(tj);
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["check_ms"] = median(checkMs);
    state.counters["decode_ms"] = median(decodeMs);
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_Turns_JpegCheck)
    ->UseManualTime()
    ->MinTime(briefMinTime(2.0))
    ->Unit(benchmark::kMillisecond);

void BM_TiffExport(benchmark::State &state)
{
    const QStringList files = a4Pages().mid(0, int(state.range(0)));
    double total = 0, peak = 0;
    for (auto _ : state) {
        resetPeakResident();
        const double seconds = runExport([&](IImageTansformThread &p) {
            p.saveImageToTif(workDir().path() + "/out.tif", files, 5);
        });
        peak = std::max(peak, statusMegabytes("VmHWM:"));
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["ms_per_page"] = total * 1000 / state.iterations() / files.size();
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_TiffExport)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_OfdExport(benchmark::State &state)
{
    const QStringList files = a4Pages().mid(0, int(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        const double seconds = runExport([&](IImageTansformThread &p) {
            p.saveImageToOfd(workDir().path() + "/out.ofd", files);
        });
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["ms_per_page"] = total * 1000 / state.iterations() / files.size();
}
BENCHMARK(BM_OfdExport)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Never the real home: the OFD writer's temporary folders go to a test location.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
