// Board repaint costs, offscreen, against a plain deep copy of the same frame (the least any
// frame costs) measured in the same run:
// - a camera frame given to the board and painted: 1920x1080 on a 1920x1080 board,
//   3648x2736 on a 1600x1200 board;
// - a 20x20 element moved and its region repainted on 1920x1080 and 3840x2160 boards;
// - a full repaint of a bare view (picture shown, nothing changed) at 4K with the board's
//   pixmap-cache limit and with Qt's default one.
// - one drag step of the camera element frame moving the picture in picture, and one of the
//   Doccamera capture area, each with the repaint it causes, over a live 1920x1080 picture
//   on a 1920x1080 board (a 120 Hz mouse leaves 8 ms per step).
// Run: build/bin/bench_board --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
#include "app/iglobals.h"
#include "benchbrief.h"
#include "board/iboard.h"
#include "board/islide.h"
#include "board/item/idoccameraitem.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"
#include "board/model/imodebase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QRandomGenerator>

#include <memory>

namespace {

// A page on a desk with seeded noise, RGB888 like the camera layer delivers.
QImage frame(const QSize &size, int variant)
{
    QImage img(size, QImage::Format_RGB888);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(50 + variant, 44, 38));
    p.setBrush(QColor(240, 238, 230));
    p.setPen(Qt::NoPen);
    p.drawRect(
        QRectF(size.width() * 0.2, size.height() * 0.1, size.width() * 0.6, size.height() * 0.8));
    p.end();
    QRandomGenerator rng(quint32(variant + 1));
    for (int y = 0; y < img.height(); y += 5) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < img.width() * 3; x += 11)
            line[x] = uchar(rng.bounded(256));
    }
    return img;
}

// Counts the paint events of a widget: the benchmarks report paints per iteration, so a
// measurement that painted nothing shows.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

struct Host
{
    PaintCounter counter;
    QWidget window;
    IBoard *board;
    explicit Host(const QSize &size,
                  ZK_IBOARD_ENUM::SceneDisplayMode kind = ZK_IBOARD_ENUM::SCENE_VISUALIZER)
    {
        window.resize(size);
        board = IBoard::createPageBoard(kind, &window);
        board->setGeometry(QRect(QPoint(0, 0), size));
        board->viewport()->installEventFilter(&counter);
        window.show();
        QApplication::processEvents();
    }
};

void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

void BM_FrameCopy(benchmark::State &state)
{
    const QImage src = frame(QSize(int(state.range(0)), int(state.range(1))), 0);
    for (auto _ : state) {
        QImage copy = src.copy(src.rect());
        benchmark::DoNotOptimize(copy.constBits());
    }
}

void BM_VideoFrame(benchmark::State &state)
{
    const QSize frameSize(int(state.range(0)), int(state.range(1)));
    Host host(QSize(int(state.range(2)), int(state.range(3))));
    const QImage frames[2] = { frame(frameSize, 0), frame(frameSize, 1) };
    host.board->setVideoImage(frames[1]);
    settle();
    host.counter.paints = 0;
    int i = 0;
    for (auto _ : state) {
        host.board->setVideoImage(frames[i++ & 1]);
        host.board->viewport()->repaint();
    }
    state.counters["paints"]
        = benchmark::Counter(host.counter.paints, benchmark::Counter::kAvgIterations);
}

void BM_ElementUpdate(benchmark::State &state)
{
    const QSize boardSize(int(state.range(0)), int(state.range(1)));
    Host host(boardSize);
    host.board->setVideoImage(frame(QSize(1920, 1080), 0));
    auto *element = new IPictureElemnt;
    QPixmap red(20, 20);
    red.fill(Qt::red);
    element->setPixmap(red);
    host.board->currentSlide()->add(element, true);
    host.board->viewport()->repaint();
    settle();
    host.counter.paints = 0;
    int i = 0;
    for (auto _ : state) {
        element->setPos(boardSize.width() / 2 + (i++ % 8) * 7, boardSize.height() / 2);
        settle();
    }
    state.counters["paints"]
        = benchmark::Counter(host.counter.paints, benchmark::Counter::kAvgIterations);
}

void BM_BareViewRepaint(benchmark::State &state)
{
    const bool boardLimit = state.range(0) != 0;
    Host host(QSize(3840, 2160));
    if (!boardLimit)
        QPixmapCache::setCacheLimit(10240); // Qt's default
    QPixmapCache::clear();
    host.board->setVideoImage(frame(QSize(3840, 2160), 0));
    host.board->viewport()->repaint();
    host.counter.paints = 0;
    for (auto _ : state)
        host.board->viewport()->repaint(QRect(1900, 1060, 40, 40));
    state.counters["paints"]
        = benchmark::Counter(host.counter.paints, benchmark::Counter::kAvgIterations);
    QPixmapCache::setCacheLimit(512000);
}

void mouse(QWidget *w, QEvent::Type type, const QPoint &p)
{
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons bs = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, w->mapToGlobal(p), b, bs, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void BM_PipDragStep(benchmark::State &state)
{
    Host host(QSize(1920, 1080));
    IBoard *board = host.board;
    board->setVideoImage(frame(QSize(1920, 1080), 0));
    auto *elementFrame = new ICameraElementFrame(board);
    board->setElementFrame(elementFrame);
    board->setSmallCamera(true, frame(QSize(480, 270), 1));
    elementFrame->setSelect({ board->smallCamera() }, true);
    elementFrame->showFrame(true);
    settle();
    const QPoint at = elementFrame->rect().center();
    mouse(elementFrame, QEvent::MouseButtonPress, at);
    host.counter.paints = 0;
    int i = 0;
    for (auto _ : state) {
        // The frame follows the pointer, so the press point stays under it: each event is a step.
        mouse(elementFrame, QEvent::MouseMove, at + QPoint((i++ & 1) ? -7 : 7, 3));
        settle();
    }
    mouse(elementFrame, QEvent::MouseButtonRelease, at);
    state.counters["paints"]
        = benchmark::Counter(host.counter.paints, benchmark::Counter::kAvgIterations);
}

void BM_CaptureAreaDragStep(benchmark::State &state)
{
    Host host(QSize(1920, 1080), ZK_IBOARD_ENUM::SCENE_DOCCAMERA);
    IBoard *board = host.board;
    board->setVideoImage(frame(QSize(1920, 1080), 0));
    board->setDoccameraMode(2);
    board->setDoccameraArea(QRect(400, 300, 800, 500));
    settle();
    auto step = [&](QEvent::Type type, const QPoint &scenePoint) {
        const QPoint view = board->mapFromScene(scenePoint);
        QMouseEvent e(type, view, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        IDeviceEventArgs args(ISlidePoint(view), &e, 175);
        if (type == QEvent::MouseButtonPress)
            board->mode()->deviceDown(&args);
        else
            board->mode()->deviceMove(&args);
    };
    step(QEvent::MouseButtonPress, QPoint(800, 550));
    host.counter.paints = 0;
    int i = 0;
    for (auto _ : state) {
        step(QEvent::MouseMove, QPoint(800 + (i % 20) * 5, 550 + (i % 7)));
        ++i;
        settle();
    }
    state.counters["paints"]
        = benchmark::Counter(host.counter.paints, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_PipDragStep)->Unit(benchmark::kMillisecond)->Apply(briefOnce);
BENCHMARK(BM_CaptureAreaDragStep)->Unit(benchmark::kMillisecond)->Apply(briefOnce);
BENCHMARK(BM_FrameCopy)
    ->Args({ 1920, 1080 })
    ->Args({ 3648, 2736 })
    ->Unit(benchmark::kMillisecond)
    ->Apply(briefOnce);
BENCHMARK(BM_VideoFrame)
    ->Args({ 1920, 1080, 1920, 1080 })
    ->Args({ 3648, 2736, 1600, 1200 })
    ->Unit(benchmark::kMillisecond)
    ->Apply(briefOnce);
BENCHMARK(BM_ElementUpdate)
    ->Args({ 1920, 1080 })
    ->Args({ 3840, 2160 })
    ->Unit(benchmark::kMillisecond)
    ->Apply(briefOnce);
BENCHMARK(BM_BareViewRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Apply(briefOnce);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    computeScreenScaleFactors(1920, 1080);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
