// Path tool costs through the board's own mouse events, offscreen:
// - one point of a 1000-point pencil stroke (event, live ink layer, repaint) on 1920x1080 and
//   3840x2160 boards, over the whole stroke and over its first and last 100 points;
// - the release that turns a 1000-point stroke into its element;
// - a live 1080p camera frame painted over 200 finished strokes (with the strokes' item
//   coordinate caching and without), and over a bare scene;
// - one path-eraser step across 200 strokes.
// Run: build/bin/bench_board --benchmark_filter=Path --benchmark_repetitions=7
//      --benchmark_report_aggregates_only=true
#include "benchbrief.h"
#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/path/ipencilpathelement.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

struct PathHost
{
    QWidget window;
    IBoard *board;
    explicit PathHost(const QSize &size)
    {
        window.resize(size);
        board = IBoard::createPageBoard(ZK_IBOARD_ENUM::SCENE_VISUALIZER, &window);
        board->setGeometry(QRect(QPoint(0, 0), size));
        window.show();
        QImage picture(size, QImage::Format_RGB888);
        picture.fill(QColor(230, 226, 216));
        board->setVideoImage(picture);
        flush();
    }
    static void flush()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void mouse(QEvent::Type type, const QPoint &p) const
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(p), QPointF(board->viewport()->mapToGlobal(p)), button,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(board->viewport(), &event);
    }
    void clear() const
    {
        board->currentSlide()->clearAllItems();
        board->currentSlide()->clearAllItems();
    }
};

// Point i of the same 1000-point stroke on every board (laid out on 1920x1080), so that a
// bigger board only changes the board.
QPoint strokePoint(const QSize &, int i)
{
    const QSize size(1920, 1080);
    const double t = i / 999.0;
    return QPoint(int(size.width() * (0.05 + 0.9 * t)),
                  int(size.height() * (0.5 + 0.3 * std::sin(t * 12.0))));
}

// range: board width, height, first point, last point (exclusive) of the timed window.
void BM_PathStrokePoint(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const int from = int(state.range(2)), to = int(state.range(3));
    PathHost host(size);
    host.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    int i = to;
    for (auto _ : state) {
        if (i == to) {
            state.PauseTiming();
            if (i != 0)
                host.mouse(QEvent::MouseButtonRelease, strokePoint(size, 999));
            host.clear();
            host.mouse(QEvent::MouseButtonPress, strokePoint(size, 0));
            for (i = 1; i < from; ++i)
                host.mouse(QEvent::MouseMove, strokePoint(size, i));
            host.flush();
            state.ResumeTiming();
        }
        host.mouse(QEvent::MouseMove, strokePoint(size, i++));
        host.flush();
    }
}

void BM_PathStrokeRelease(benchmark::State &state)
{
    const QSize size(1920, 1080);
    PathHost host(size);
    host.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    for (auto _ : state) {
        state.PauseTiming();
        host.clear();
        host.mouse(QEvent::MouseButtonPress, strokePoint(size, 0));
        for (int i = 1; i < 999; ++i)
            host.mouse(QEvent::MouseMove, strokePoint(size, i));
        host.flush();
        state.ResumeTiming();
        host.mouse(QEvent::MouseButtonRelease, strokePoint(size, 999));
        host.flush();
    }
}

// Finished handwriting-like strokes of 100 points, each about 450 units long, in rows over
// the board; with across, each spans the board's width instead.
void addStrokes(IBoard *board, int count, bool cached, bool across = false)
{
    const QSize size = board->size();
    const int perRow = across ? 1 : 4;
    const int rows = qMax(1, (count + perRow - 1) / perRow);
    for (int s = 0; s < count; ++s) {
        QVector<QPointF> points;
        const double y0 = 60 + (size.height() - 120) * (s / perRow) / double(rows);
        const double x0 = across ? 60 : 60 + (s % perRow) * (size.width() - 120) / 4.0;
        const double len = across ? size.width() - 120 : (size.width() - 120) / 4.0 - 20;
        for (int i = 0; i < 100; ++i)
            points << QPointF(x0 + len * i / 99.0, y0 + 12 * std::sin(i / 4.0 + s));
        auto *stroke = new IPencilPathElement;
        stroke->setColor(QColor::fromHsv((s * 37) % 360, 220, 200));
        stroke->setAlpha(254);
        stroke->setThickness(5);
        stroke->addDrawPoints(points);
        if (!cached)
            stroke->setPictureCacheEnabled(false);
        board->currentSlide()->add(stroke, true);
    }
}

// range: strokes, item-coordinate caching on.
void BM_PathLiveFrame(benchmark::State &state)
{
    PathHost host(QSize(1920, 1080));
    addStrokes(host.board, int(state.range(0)), state.range(1) != 0);
    QImage frames[2]
        = { QImage(1920, 1080, QImage::Format_RGB888), QImage(1920, 1080, QImage::Format_RGB888) };
    frames[0].fill(QColor(200, 190, 180));
    frames[1].fill(QColor(190, 200, 180));
    host.board->setVideoImage(frames[1]);
    host.board->viewport()->repaint();
    int i = 0;
    for (auto _ : state) {
        host.board->setVideoImage(frames[i++ & 1]);
        host.board->viewport()->repaint();
    }
}

void BM_PathEraseStep(benchmark::State &state)
{
    const QSize size(1920, 1080);
    PathHost host(size);
    host.board->boardState()->setPointEraserSize(QSizeF(40, 40));
    host.board->setMode(ZK_IBOARD_ENUM::MODE_ERASER);
    int x = size.width();
    bool down = false;
    for (auto _ : state) {
        if (x > size.width() - 100) {
            state.PauseTiming();
            if (down)
                host.mouse(QEvent::MouseButtonRelease, QPoint(x, 1020));
            host.clear();
            addStrokes(host.board, 200, true, true);
            x = 80;
            host.mouse(QEvent::MouseButtonPress, QPoint(x, 30));
            down = true;
            host.flush();
            state.ResumeTiming();
        }
        // One step from the top to the bottom of the board: across every stroke.
        host.mouse(QEvent::MouseMove, QPoint(x, 1050));
        host.flush();
        state.PauseTiming();
        x += 45;
        host.mouse(QEvent::MouseButtonRelease, QPoint(x - 45, 1050));
        host.mouse(QEvent::MouseButtonPress, QPoint(x, 30));
        host.flush();
        state.ResumeTiming();
    }
    if (host.board->currentSlide()->elements().size() < 200)
        state.SkipWithError("a stroke was erased away");
}

} // namespace

BENCHMARK(BM_PathStrokePoint)
    ->Args({ 1920, 1080, 0, 1000 })
    ->Args({ 3840, 2160, 0, 1000 })
    ->Args({ 1920, 1080, 0, 100 })
    ->Args({ 1920, 1080, 900, 1000 })
    ->Unit(benchmark::kMillisecond)
    ->Apply(briefOnce);
BENCHMARK(BM_PathStrokeRelease)->Unit(benchmark::kMillisecond)->Apply(briefOnce);
BENCHMARK(BM_PathLiveFrame)
    ->Args({ 200, 1 })
    ->Args({ 200, 0 })
    ->Args({ 0, 1 })
    ->Unit(benchmark::kMillisecond)
    ->Apply(briefOnce);
BENCHMARK(BM_PathEraseStep)->Unit(benchmark::kMillisecond)->Apply(briefOnce);
