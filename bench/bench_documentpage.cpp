// Opening a 24-megapixel picture (6000 x 4000, a drawn document scene) on the Document canvas
// (1400 x 900, offscreen): from setImage until the item holds its picture, in picture mode
// and in crop mode, for a JPEG and a PNG. BM_FullDecode is the reference: a plain full-size
// QImage decode of the same file in the same run.
// Run: build/bin/bench_documentpage   (the pictures are made once under $BENCH_DIR or /tmp)
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "iglobals.h"
#include "widgetbenchmain.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

namespace {

QString picture(bool png)
{
    const QString dir = qEnvironmentVariable("BENCH_DIR", QStringLiteral("/tmp"));
    const QString path = dir + (png ? "/pallarix-canvas-24mp.png" : "/pallarix-canvas-24mp.jpg");
    if (QFile::exists(path))
        return path;
    const int w = 6000, h = 4000;
    cv::Mat bgr(h, w, CV_8UC3, cv::Scalar(70, 80, 95));
    const std::vector<cv::Point> page = {{w / 7, h / 9}, {w * 6 / 7, h / 11},
                                         {w * 8 / 9, h * 8 / 9}, {w / 9, h * 9 / 10}};
    cv::fillConvexPoly(bgr, page, cv::Scalar(225, 232, 238), cv::LINE_AA);
    for (int line = 0; line < 40; ++line) {
        const int y = h / 6 + line * h / 60;
        cv::line(bgr, {w / 5, y}, {w * 4 / 5, y + 20}, cv::Scalar(40, 40, 45), 9, cv::LINE_AA);
    }
    cv::Mat shade(h, w, CV_8UC3);
    cv::theRNG().state = 1234;
    cv::randn(shade, cv::Scalar::all(0), cv::Scalar::all(6));
    cv::add(bgr, shade, bgr);
    cv::imwrite(path.toStdString(), bgr, {cv::IMWRITE_JPEG_QUALITY, 90});
    return path;
}

struct Canvas {
    IDocumentBoard board{nullptr};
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
            canvas.board.setImageCapture({QRect()}, QRect(), QRect(), path, QString());
        else
            canvas.board.setImage(path, QString());
        const qint64 ns = timer.nsecsElapsed();
        if (item->image.isNull())
            state.SkipWithError("no picture");
        state.SetIterationTime(ns / 1e9);
    }
}
BENCHMARK(BM_CanvasOpen)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"png", "crop"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

void BM_FullDecode(benchmark::State &state)
{
    const QString path = picture(state.range(0) == 1);
    for (auto _ : state) {
        QImage image(path);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_FullDecode)->Arg(0)->Arg(1)->ArgName("png")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
