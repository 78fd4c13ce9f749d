// Opening a 24-megapixel picture (6000 x 4000, a drawn document scene) on the Document canvas
// (1400 x 900, offscreen): from setImage until the item holds its picture, in picture mode
// and in crop mode, for a JPEG and a PNG. BM_FullDecode is the reference: a plain full-size
// QImage decode of the same file in the same run.
// BM_BatchBlackWhite: the batch panel's black-and-white job over 100 twelve-megapixel JPEGs,
// from Apply until every result is written back over its source, with the pipeline's batch
// pool at 1, 2 and 4 threads; the 1-thread run is the reference.
// BM_PrintRun: a print run of 50 generated 12-megapixel JPEGs into a PDF printer (screen
// layout, pictures decoded at up to 300 dpi of their rectangle), against BM_PrintDecode, which
// only decodes the same pictures at the same sizes; peak_MB is the growth of the peak resident
// memory during the run.
// Run: build/bin/bench_documentpage   (the pictures are made once under $BENCH_DIR or /tmp)
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "benchbrief.h"
#include "customui/components/iimglist.h"
#include "customui/document/ibatchframe.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/ifilterwidget.h"
#include "kit/iitoolbutton.h"
#include "opencv/ipreviewops.h"
#include "opencv/ipreviewworker.h"
#include "pipeline/iimagetansformthread.h"
#include "procstatus.h"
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

#include "customui/document/idocumentprint.h"
#include <QImageReader>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

QString picture(bool png)
{
    const QString dir = qEnvironmentVariable("BENCH_DIR", QStringLiteral("/tmp"));
    // 6000 x 4000; 1500 x 1000 in a brief run.
    const int w = briefSide(6000), h = briefSide(4000);
    const QString path = QStringLiteral("%1/pallarix-canvas-%2x%3.%4")
                             .arg(dir)
                             .arg(w)
                             .arg(h)
                             .arg(png ? "png" : "jpg");
    if (QFile::exists(path))
        return path;
    cv::Mat bgr(h, w, CV_8UC3, cv::Scalar(70, 80, 95));
    const std::vector<cv::Point> page = {
        { w / 7, h / 9 }, { w * 6 / 7, h / 11 }, { w * 8 / 9, h * 8 / 9 }, { w / 9, h * 9 / 10 }
    };
    cv::fillConvexPoly(bgr, page, cv::Scalar(225, 232, 238), cv::LINE_AA);
    for (int line = 0; line < 40; ++line) {
        const int y = h / 6 + line * h / 60;
        cv::line(bgr, { w / 5, y }, { w * 4 / 5, y + h / 200 }, cv::Scalar(40, 40, 45),
                 std::max(1, w / 660), cv::LINE_AA);
    }
    cv::Mat shade(h, w, CV_8UC3);
    cv::theRNG().state = 1234;
    cv::randn(shade, cv::Scalar::all(0), cv::Scalar::all(6));
    cv::add(bgr, shade, bgr);
    cv::imwrite(path.toStdString(), bgr, { cv::IMWRITE_JPEG_QUALITY, 90 });
    return path;
}

struct Canvas
{
    IDocumentBoard board { nullptr };
    Canvas()
    {
        board.resize(1400, 900);
        board.show();
        QApplication::processEvents();
    }
};

// Arg 0: 0 JPEG, 1 PNG; arg 1: 0 picture mode, 1 crop mode.
void BM_CanvasOpen(benchmark::State &state)
{
    const QString path = picture(state.range(0) == 1);
    const bool crop = state.range(1) == 1;
    Canvas canvas;
    IDocumentItem *item = canvas.board.item();
    for (auto _ : state) {
        canvas.board.clear();
        QElapsedTimer timer;
        timer.start();
        if (crop)
            canvas.board.setImageCapture({ QRect() }, QRect(), QRect(), path, QString());
        else
            canvas.board.setImage(path, QString());
        const qint64 ns = timer.nsecsElapsed();
        if (item->image.isNull())
            state.SkipWithError("no picture");
        state.SetIterationTime(ns / 1e9);
    }
}
BENCHMARK(BM_CanvasOpen)
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->ArgNames({ "png", "crop" })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(briefTurns(7));

void BM_FullDecode(benchmark::State &state)
{
    const QString path = picture(state.range(0) == 1);
    for (auto _ : state) {
        QImage image(path);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_FullDecode)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(briefTurns(3));

const int kBatchPictures = briefCount(100, 4);

// The pristine 12-megapixel pages (4000 x 3000; 1000 x 750 in a brief run), made once; each
// differs a little.
QStringList batchPictures()
{
    const int w = briefSide(4000), h = briefSide(3000);
    const QString dir = QStringLiteral("%1/pallarix-batch-%2x%3")
                            .arg(qEnvironmentVariable("BENCH_DIR", QStringLiteral("/tmp")))
                            .arg(w)
                            .arg(h);
    QDir().mkpath(dir);
    QStringList paths;
    for (int i = 0; i < kBatchPictures; ++i) {
        const QString path = dir + QStringLiteral("/page%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        paths << path;
        if (QFile::exists(path))
            continue;
        const int d = (i % 7) * 12;
        cv::Mat bgr(h, w, CV_8UC3, cv::Scalar(60 + d, 70, 85));
        const std::vector<cv::Point> page = { { w / 8 + d, h / 10 },
                                              { w * 7 / 8, h / 12 + d },
                                              { w * 9 / 10 - d, h * 9 / 10 },
                                              { w / 10, h * 8 / 9 } };
        cv::fillConvexPoly(bgr, page, cv::Scalar(222, 230, 236), cv::LINE_AA);
        for (int line = 0; line < 30; ++line) {
            const int y = h / 5 + line * h / 45;
            cv::line(bgr, { w / 5, y }, { w * 4 / 5 - d, y + 15 }, cv::Scalar(35, 35, 40), 7,
                     cv::LINE_AA);
        }
        cv::Mat noise(h, w, CV_8UC3);
        cv::theRNG().state = 100 + i;
        cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(5));
        cv::add(bgr, noise, bgr);
        cv::imwrite(path.toStdString(), bgr, { cv::IMWRITE_JPEG_QUALITY, 90 });
    }
    return paths;
}

// Arg: the batch pool's thread count.
void BM_BatchBlackWhite(benchmark::State &state)
{
    const QStringList pristine = batchPictures();
    const QString work
        = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/bench-batch";
    IConfigureService::instance()->set(&ISettings::photoPath, work + '/');
    IConfigureService::instance()->set(&ISettings::backupPhoto, 2);
    appState().pageToken = 0;
    IBatchFrame::showMessage = [](const QString &, QWidget *) {};
    double seconds = 0;
    for (auto _ : state) {
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        IImageTansformThread pipeline(nullptr);
        pipeline.setBatchThreadCount(int(state.range(0)));
        IDocument page(IBaseFrame::DOCUMENT, nullptr);
        page.setImageThread(&pipeline);
        QObject::connect(&pipeline, &IImageTansformThread::sgScheduleValue, &page,
                         &IDocument::slScheduleValue);
        QStringList sources;
        for (const QString &path : pristine) {
            const QString copy = work + '/' + QFileInfo(path).fileName();
            QFile::copy(path, copy);
            sources << copy;
            page.slDocumentImage(QImage(), copy, QImage(), QString());
        }
        page.resize(1400, 900);
        page.show();
        page.slImgListButtonClick(true, 3);
        page.topBar()->button(1)->click();
        page.batchFrame()->filterWidget()->button(1)->click();
        bool done = false;
        QEventLoop loop;
        QObject::connect(page.batchFrame(), &IBatchFrame::sgJobFinished, &loop, [&](bool ok) {
            done = ok;
            loop.quit();
        });
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        page.batchFrame()->applyButton()->click();
        loop.exec();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        seconds += timer.nsecsElapsed() / 1e9;
        if (!done)
            state.SkipWithError("the job did not end with every result written back");
        cv::Mat check = cv::imread(sources.last().toStdString(), cv::IMREAD_UNCHANGED);
        if (check.channels() != 1)
            state.SkipWithError("a source was not replaced by its black-and-white result");
    }
    state.counters["ms/picture"] = 1000 * seconds / (double(kBatchPictures) * state.iterations());
    QDir(work).removeRecursively();
}
BENCHMARK(BM_BatchBlackWhite)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->ArgName("threads")
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// 50 twelve-megapixel scenes (4000 x 3000; 3 of 1000 x 750 in a brief run), made once: five
// noisy bases, each page marked.
QStringList printPictures()
{
    const int w = briefSide(4000), h = briefSide(3000);
    const QString dir = QStringLiteral("%1/pallarix-print-%2x%3")
                            .arg(qEnvironmentVariable("BENCH_DIR", QStringLiteral("/tmp")))
                            .arg(w)
                            .arg(h);
    QDir().mkpath(dir);
    QStringList paths;
    std::vector<cv::Mat> bases;
    for (int i = 0; i < briefCount(50, 3); ++i) {
        const QString path
            = QStringLiteral("%1/page%2.jpg").arg(dir).arg(i, 2, 10, QLatin1Char('0'));
        paths << path;
        if (QFile::exists(path))
            continue;
        if (bases.empty()) {
            cv::theRNG().state = 4321;
            for (int b = 0; b < 5; ++b) {
                cv::Mat bgr(h, w, CV_8UC3, cv::Scalar(60 + b * 5, 70, 85));
                const std::vector<cv::Point> page = { { w / 8, h / 10 },
                                                      { w * 7 / 8, h / 12 },
                                                      { w * 9 / 10, h * 9 / 10 },
                                                      { w / 10, h * 8 / 9 } };
                cv::fillConvexPoly(bgr, page, cv::Scalar(228, 234, 240), cv::LINE_AA);
                for (int line = 0; line < 30; ++line) {
                    const int y = h / 6 + line * h / 45;
                    cv::line(bgr, { w / 5, y }, { w * 4 / 5, y + 12 }, cv::Scalar(45, 45, 50), 7,
                             cv::LINE_AA);
                }
                cv::Mat noise(h, w, CV_8UC3);
                cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(5));
                cv::add(bgr, noise, bgr);
                bases.push_back(bgr);
            }
        }
        cv::Mat page = bases[size_t(i % 5)].clone();
        cv::putText(page, std::to_string(i), { w * 9 / 20, h * 9 / 10 }, cv::FONT_HERSHEY_SIMPLEX,
                    w / 500, cv::Scalar(20, 20, 20), 12);
        cv::imwrite(path.toStdString(), page, { cv::IMWRITE_JPEG_QUALITY, 90 });
    }
    return paths;
}

QPrinter *pdfPrinter(const QString &file)
{
    auto *printer = new QPrinter(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
}

void BM_PrintRun(benchmark::State &state)
{
    const QStringList paths = printPictures();
    QTemporaryDir out;
    double peak = 0;
    for (auto _ : state) {
        QScopedPointer<QPrinter> printer(pdfPrinter(out.filePath(QStringLiteral("run.pdf"))));
        resetPeakResident();
        const double before = statusMegabytes("VmRSS:");
        paintPrintPages(printer.data(), paths);
        peak = qMax(peak, statusMegabytes("VmHWM:") - before);
    }
    state.counters["peak_mb"] = peak;
    state.counters["pictures"] = paths.size();
}
BENCHMARK(BM_PrintRun)->Unit(benchmark::kMillisecond)->Iterations(briefTurns(2));

// The reference: the same pictures decoded at the sizes the print run decodes them at.
void BM_PrintDecode(benchmark::State &state)
{
    const QStringList paths = printPictures();
    QTemporaryDir out;
    QScopedPointer<QPrinter> printer(pdfPrinter(out.filePath(QStringLiteral("sizes.pdf"))));
    const QSize target = printer->pageRect(QPrinter::DevicePixel).toRect().size();
    QList<QSize> sizes;
    for (const QString &path : paths) {
        const QSize original = QImageReader(path).size();
        sizes << printDecodeSize(original, printRect(original, target), printer->resolution());
    }
    for (auto _ : state)
        for (int i = 0; i < paths.size(); ++i) {
            const QImage image = loadLocalImage(paths.at(i), sizes.at(i));
            benchmark::DoNotOptimize(image.constBits());
        }
    state.counters["pictures"] = paths.size();
}
BENCHMARK(BM_PrintDecode)->Unit(benchmark::kMillisecond)->Iterations(briefTurns(2));

// BM_PreviewStall: a black-and-white preview of the 24-megapixel JPEG on the canvas while a
// 10 ms timer ticks on the GUI thread. Counters: preview_ms (request to result on the canvas),
// max_gap_ms (largest gap between ticks, must stay under 50), reference_ms (decode plus the
// mode alone, in the same run), plain_ms (the entry's plain picture shown, before the timer).
void BM_PreviewStall(benchmark::State &state)
{
    const QString path = picture(false);
    Canvas canvas;
    double previewMs = 0, maxGap = 0, referenceMs = 0, plainMs = 0;
    for (auto _ : state) {
        QElapsedTimer reference;
        reference.start();
        benchmark::DoNotOptimize(IPreviewOps::filterPicture(1, IPreviewOps::readColour(path)));
        // The entry is on the canvas (its plain picture) before the mode is chosen.
        canvas.board.clear();
        QElapsedTimer plain;
        plain.start();
        canvas.board.setImage(path, QString());
        plainMs = plain.nsecsElapsed() / 1e6;
        referenceMs = reference.nsecsElapsed() / 1e6;

        QEventLoop loop;
        QElapsedTimer clock, gap;
        double worst = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = qMax(worst, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        QObject::connect(
            canvas.board.previewWorker(), &IPreviewWorker::sgPreviewReady, &loop,
            [&] { QTimer::singleShot(0, &loop, &QEventLoop::quit); }, Qt::QueuedConnection);
        clock.start();
        gap.start();
        tick.start();
        canvas.board.setImageFilter(1, path, QString());
        worst = qMax(worst, gap.nsecsElapsed() / 1e6);
        gap.restart();
        loop.exec();
        tick.stop();
        previewMs = clock.nsecsElapsed() / 1e6;
        maxGap = worst;
        state.SetIterationTime(previewMs / 1000.0);
    }
    state.counters["preview_ms"] = previewMs;
    state.counters["max_gap_ms"] = maxGap;
    state.counters["reference_ms"] = referenceMs;
    state.counters["plain_ms"] = plainMs;
}
BENCHMARK(BM_PreviewStall)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(briefTurns(3));

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
