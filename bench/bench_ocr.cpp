// Text recognition: a 20-page searchable PDF from 3264x2448 JPEGs in turns with img2pdf
// followed by ocrmypdf on the same pictures, cores and language (counter `ratio`, the median
// of the turns', and the process's peak memory), and the character accuracy on pages set at
// 300 dpi in English and Simplified Chinese.
// Run: build/bin/bench_ocr (pages are set once into a temporary folder; offscreen).

#include "benchbrief.h"
#include "ocr/iocrjob.h"
#include "ocrtest.h"
#include "procstatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// The directory is made on the first call and deleted with its contents when the static is
// destroyed at exit. Both kinds of benchmark write here, so their file names must not clash.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QStringList letterLines(int page)
{
    QStringList lines;
    const QStringList &base = ocrtest::englishLetter();
    for (int i = 0; i < 24; ++i)
        lines << QStringLiteral("%1 (page %2, line %3)")
                     .arg(base.at(i % base.size()))
                     .arg(page + 1)
                     .arg(i + 1);
    return lines;
}

// 20 camera-sized pages (3264x2448, about 300 dpi over 11 inches) of set text, as JPEGs; one
// of half the size at 150 dpi in a brief run.
const QStringList &cameraPages()
{
    // Filled once per process; later calls return the same list without drawing again.
    static QStringList files;
    // Pixels and dpi are halved together, so the sheet keeps its physical width: 3264 / 300 and
    // 1632 / 150 are both 10.88 inches.
    const int half = benchBrief() ? 2 : 1;
    if (files.isEmpty())
        for (int i = 0; i < briefCount(20, 1); ++i) {
            const ocrtest::SetPage page
                = ocrtest::setPage(letterLines(i), QStringLiteral("Liberation Serif"), 11,
                                   QSize(3264 / half, 2448 / half), 300 / half, 150 / half);
            const QString path
                = workDir().filePath(QStringLiteral("page%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            // With a null format Qt takes JPEG from the file suffix; 90 is the quality.
            page.image.save(path, nullptr, 90);
            files << path;
        }
    return files;
}

// Takes a copy because nth_element reorders it. An even count yields the upper middle value: {1,
// 2, 3, 4} gives index 2, so 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // The -1 waits without a time limit. A crash can leave a meaningless exit code, so the exit
    // status is tested before it.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

void BM_SearchablePdfAgainstOcrmypdf(benchmark::State &state)
{
    // Pages are set before the loop, which keeps drawing and JPEG encoding out of both timings.
    const QStringList files = cameraPages();
    const int cores = QThread::idealThreadCount();
    const QString images = workDir().filePath(QStringLiteral("images.pdf"));
    const QString theirs = workDir().filePath(QStringLiteral("ocrmypdf.pdf"));
    const QString ours = workDir().filePath(QStringLiteral("pallarix.pdf"));
    std::vector<double> oursS, theirsS, ratios;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The reference time spans both tools, since ocrmypdf reads the PDF that img2pdf writes.
        // Plain PDF output and -O 0 spare it PDF/A conversion and image optimisation.
        if (!runTool(QStringLiteral("img2pdf"),
                     QStringList(files) << QStringLiteral("-o") << images)
            || !runTool(QStringLiteral("ocrmypdf"),
                        { QStringLiteral("-j"), QString::number(cores), QStringLiteral("-l"),
                          QStringLiteral("eng"), QStringLiteral("--output-type"),
                          QStringLiteral("pdf"), QStringLiteral("-O"), QStringLiteral("0"),
                          QStringLiteral("-q"), images, theirs })) {
            state.SkipWithError("img2pdf or ocrmypdf failed");
            return;
        }
        const double reference = timer.nsecsElapsed() / 1e9;
        // Clears the previous turn's output between the two timed spans, so neither pays for the
        // removal.
        QFile::remove(ours);
        OcrRequest request;
        request.pictures = files;
        request.languages = QStringLiteral("eng");
        request.format = OcrRequest::Pdf;
        request.target = ours;
        request.workers = cores;
        timer.restart();
        const OcrResult result = IOcrJob::run(request);
        const double seconds = timer.nsecsElapsed() / 1e9;
        // A job that reports ok still fails here if its page count differs or withoutText lists
        // anything, so incomplete work never yields a time.
        if (!result.ok || result.pages != files.size() || !result.withoutText.isEmpty()) {
            state.SkipWithError(
                qPrintable(QStringLiteral("the searchable PDF failed: ") + result.reason));
            return;
        }
        // Only the in-process job counts as the iteration's time; the tools' time goes into the
        // counters.
        state.SetIterationTime(seconds);
        oursS.push_back(seconds);
        theirsS.push_back(reference);
        ratios.push_back(seconds / reference);
    }
    state.counters["ocrmypdf_s"] = median(theirsS);
    state.counters["pallarix_s"] = median(oursS);
    // Pairs the times within each turn before taking the median. Ours 10, 20, 30 against 20, 20,
    // 60 gives 0.5, whereas dividing the medians would give 1. Below 1 means the in-process job
    // was faster.
    state.counters["ratio"] = median(ratios);
    // This high-water mark covers the whole process since its start, page drawing included, but
    // not the external tools, which are separate processes.
    state.counters["peak_mb"] = statusMegabytes("VmHWM:");
    state.counters["cores"] = cores;
}
BENCHMARK(BM_SearchablePdfAgainstOcrmypdf)
    ->UseManualTime()
    ->Iterations(briefTurns(3))
    ->Unit(benchmark::kSecond);

// Character accuracy of the text file against the set text: three A4 pages at 300 dpi (one in
// a brief run).
void accuracy(benchmark::State &state, const QStringList &lines, const QString &family,
              const QString &languages, bool cjk)
{
    std::vector<double> scores;
    for (auto _ : state) {
        QStringList files;
        QString expected;
        for (int i = 0; i < briefCount(3, 1); ++i) {
            QStringList text;
            for (int k = 0; k < 6; ++k)
                text << lines.at((i + k) % lines.size());
            const ocrtest::SetPage page = ocrtest::setPage(text, family, 12, QSize(2480, 3508));
            // The bool prints as 0 or 1, which keeps the English and Chinese files apart, as in
            // a4-0-2.png and a4-1-2.png.
            const QString path = workDir().filePath(QStringLiteral("a4-%1-%2.png").arg(cjk).arg(i));
            page.image.save(path);
            files << path;
            expected += page.text() + QLatin1Char('\n');
        }
        OcrRequest request;
        request.pictures = files;
        request.languages = languages;
        request.format = OcrRequest::Text;
        request.target = workDir().filePath(QStringLiteral("a4-%1.txt").arg(cjk));
        const OcrResult result = IOcrJob::run(request);
        QFile out(request.target);
        if (!result.ok || !out.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the text file failed");
            return;
        }
        QString got = QString::fromUtf8(out.readAll());
        // Form feeds become newlines to match the newline that ends each page in the expected
        // text.
        got.replace(QLatin1Char('\f'), QLatin1Char('\n'));
        scores.push_back(ocrtest::characterAccuracy(expected, got, cjk));
    }
    state.counters["accuracy"] = median(scores);
}

void BM_AccuracyEnglish300dpi(benchmark::State &state)
{
    accuracy(state, ocrtest::englishLetter(), QStringLiteral("Liberation Serif"),
             QStringLiteral("eng"), false);
}
BENCHMARK(BM_AccuracyEnglish300dpi)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AccuracyChinese300dpi(benchmark::State &state)
{
    accuracy(state, ocrtest::chineseLetter(), QStringLiteral("WenQuanYi Micro Hei"),
             QStringLiteral("chi_sim+eng"), true);
}
BENCHMARK(BM_AccuracyChinese300dpi)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QGuiApplication, which loads its platform plugin on construction; it
    // replaces any value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
