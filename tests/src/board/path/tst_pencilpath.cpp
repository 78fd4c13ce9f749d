// Pencil (mouse, stylus, finger), live ink layer, flash pen and touch pencil on an offscreen
// Visualizer board over a synthetic picture.
#include "../../../testpath.h"
#include "../../testtime.h"
#include "pathfixture.h"

#include "board/item/itextelement.h"
#include "board/model/imodemanage.h"
#include "board/path/ipathrenderwidget.h"
#include "board/path/ipencilpathelement.h"
#include "board/path/ipencilpathmode.h"
#include "board/path/istylusmode.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <cmath>

namespace {

// t is the place of p's projection along the segment, clamped to its ends. For p (5, 5) and a
// segment from (0, 0) to (3, 0), t is 15 / 9, cut to 1, so the distance is measured to (3, 0),
// about 5.4. When a equals b the division is skipped and the distance to a is returned.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? qBound(0.0, QPointF::dotProduct(p - a, d) / len2, 1.0) : 0.0;
    const QPointF q = a + d * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

double distanceToPolyline(const QPointF &p, const QVector<QPoint> &line)
{
    // A line of fewer than two points has no segment and keeps this huge value, so ink checked
    // against it counts as far off.
    double best = 1e9;
    for (int i = 1; i < line.size(); ++i)
        best = qMin(best, distanceToSegment(p, line[i - 1], line[i]));
    return best;
}

// Counts its strokes' destructions.
class CountingStroke : public IPencilPathElement
{
public:
    // Static because the strokes die inside the slide, where a test has no object left to ask. It
    // is shared by the whole program, so init() and the tests that repeat their run set it back to
    // 0.
    static int destroyed;
    ~CountingStroke() override { ++destroyed; }
};
int CountingStroke::destroyed = 0;

// An ordinary pencil except that its elements are CountingStrokes, which lets the flash tests see
// when a stroke is really deleted and not merely taken off the slide.
class CountingPencil : public IPencilPathMode
{
public:
    using IPencilPathMode::IPencilPathMode;
    IPencilPathElement *createElement() override
    {
        auto *element = new CountingStroke;
        element->setAlpha(board()->boardState()->inkOpacity());
        element->setColor(board()->boardState()->inkColor());
        element->setThickness(int(board()->boardState()->inkThickness()));
        board()->currentSlide()->add(element, false);
        // The flash mode and the delay are read once, when the stroke is created. Changing either
        // later does not affect a stroke whose timer already runs, so setFlashDelay() has to be
        // called before drawing.
        if (IBoardService::instance()->pencilFlashMode())
            element->startFlashTimer(board(), IPencilPathMode::flashDelay());
        return element;
    }
};

// The board draws with a counting pencil in flash mode.
void useFlashPencil(IBoard *board)
{
    auto *pencil = new CountingPencil(board);
    // replaceMode() hands back the pencil that was in use, and this function deletes it. The swap
    // comes before setMode(), so the mode that becomes active is the new one and not the deleted
    // one.
    delete board->modeManage()->replaceMode(
        board->modeManage()->modeOf(ZK_IBOARD_ENUM::MODE_PENCIL), pencil);
    board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    IBoardService::instance()->setPencilFlashMode(true);
}

// Records the viewport's paint regions.
class PaintRecorder : public QObject
{
public:
    QVector<QRect> rects;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent *>(e)->region().boundingRect();
        // False lets the paint event go on to the viewport. Returning true would swallow it and
        // nothing would be drawn.
        return false;
    }
};

// Frames at 30 per second from their own thread.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    explicit FrameSource(QImage frame)
        : m_frame(std::move(frame))
    {
    }
    void start()
    {
        // The timer is created here and not in the constructor, because a QTimer has to be started
        // from the thread it lives in. The test invokes start() through the worker's event loop,
        // so the timer belongs to that thread.
        auto *timer = new QTimer(this);
        timer->setInterval(33);
        connect(timer, &QTimer::timeout, this, [this] { emit sgPreviewImage(m_frame); });
        timer->start();
    }
signals:
    void sgPreviewImage(QImage frame);

private:
    QImage m_frame;
};

// Waits for a timer of ms to fire (a signal, not a sleep).
void waitFor(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    // spy.wait() runs the event loop, so the strokes' own timers can fire in the meantime, which a
    // sleep would prevent. The extra 5000 ms only bounds the wait on a slow machine.
    QSignalSpy spy(&timer, &QTimer::timeout);
    timer.start(ms);
    QVERIFY(spy.wait(ms + 5000));
}

} // namespace

// init() and cleanup() run around every test and every data row. They matter because the flash
// mode and the flash delay are shared by the whole program, unlike the PathBoard, which each test
// builds for itself. Tests of flash strokes rely on the short delay set in init(), and some
// lengthen it for their own run.
class TestPencilPath : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickGivesDisc_data();
    void clickGivesDisc();
    void strokeFollowsPath_data();
    void strokeFollowsPath();
    void opacity_data();
    void opacity();
    void liveRepaintsOnlySegments();
    void liveLayerFollowsBoardSize();
    void workerFramesLoseNoPoint();
    void stylusAndFinger();
    void flashPen();
    void flashStrokeClearedBeforeTimer();
    void flashStrokeLockedStays();
    void touchPencil();
    void gallery();
};

void TestPencilPath::init()
{
    IPencilPathMode::setFlashDelay(120);
    CountingStroke::destroyed = 0;
}

void TestPencilPath::cleanup()
{
    // The service outlives each board, so a flash mode left on would make the strokes of the next
    // test vanish.
    IBoardService::instance()->setPencilFlashMode(false);
    IPencilPathMode::setFlashDelay(3000);
}

void TestPencilPath::clickGivesDisc_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("5") << 5;
    QTest::newRow("20") << 20;
    QTest::newRow("41") << 41;
}

void TestPencilPath::clickGivesDisc()
{
    QFETCH(int, width);
    PathBoard b;
    b.state()->setInkThickness(width);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.click(QPoint(400, 300));
    QCOMPARE(b.paths().size(), 1);
    auto *stroke = dynamic_cast<IPencilPathElement *>(b.paths().first());
    QVERIFY(stroke && stroke->isDot());
    const QImage img = b.render();
    int left = 400, right = 400;
    // The run is measured at half alpha, so the soft edge adds about as much as it loses and the
    // count comes close to the pen width, within 2.
    while (qAlpha(img.pixel(left - 1, 300)) > 127)
        --left;
    while (qAlpha(img.pixel(right + 1, 300)) > 127)
        ++right;
    QVERIFY2(qAbs((right - left + 1) - width) <= 2, qPrintable(QString::number(right - left + 1)));
    // The row below the disc must be empty as well. For width 20 the probe covers rows 312 to 314,
    // while the radius ends at 310.
    QCOMPARE(alphaNear(img, QPoint(400, 300 + width / 2 + 3), 1), 0);
}

void TestPencilPath::strokeFollowsPath_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("width");
    QTest::newRow("blue 6") << QColor(0, 0, 255) << 6;
    QTest::newRow("green 15") << QColor(0, 160, 0) << 15;
}

void TestPencilPath::strokeFollowsPath()
{
    QFETCH(QColor, colour);
    QFETCH(int, width);
    PathBoard b;
    b.state()->setInkColor(colour);
    b.state()->setInkThickness(width);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    // Bends in different directions and segments of unequal length, so a stroke that cut corners
    // or overshot would leave ink away from the line.
    const QVector<QPoint> line {
        { 200, 200 }, { 420, 260 }, { 600, 520 }, { 900, 480 }, { 1300, 700 }
    };
    b.drag(line);
    QCOMPARE(b.paths().size(), 1);
    const QImage img = b.render();
    int inked = 0;
    for (int y = 0; y < img.height(); y += 2) {
        for (int x = 0; x < img.width(); x += 2) {
            const QRgb px = img.pixel(x, y);
            if (!qAlpha(px))
                continue;
            ++inked;
            // Half the pen width plus 1.5 for the soft edge: at width 6, ink may lie up to 4.5
            // from the line.
            QVERIFY2(distanceToPolyline(QPointF(x, y), line) <= width / 2.0 + 1.5,
                     qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
            // Only fully opaque pixels are held to the exact colour. Pixels on the soft edge just
            // have to be near enough to the line.
            if (qAlpha(px) == 255)
                QCOMPARE(QColor(px).rgb(), colour.rgb());
        }
    }
    // Without this, an empty render would pass the loop above, which only judges pixels that have
    // ink.
    QVERIFY(inked > 0);
    for (int i = 1; i < line.size(); ++i) {
        // The middle of each segment lies far from the pointer positions, for example (310, 230)
        // on the first one, so this shows that the points are joined and not just dotted.
        const QPoint mid = (line[i - 1] + line[i]) / 2;
        QCOMPARE(QColor(img.pixel(mid)).rgb(), colour.rgb());
        QCOMPARE(qAlpha(img.pixel(mid)), 255);
    }
}

void TestPencilPath::opacity_data()
{
    QTest::addColumn<int>("alpha");
    QTest::newRow("0") << 0;
    QTest::newRow("127") << 127;
    QTest::newRow("254") << 254;
}

void TestPencilPath::opacity()
{
    QFETCH(int, alpha);
    PathBoard b;
    b.state()->setInkOpacity(alpha);
    b.state()->setInkThickness(12);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    // A stroke that crosses itself: the transparency is applied once, overlaps don't darken.
    b.drag({ { 300, 300 }, { 700, 300 }, { 500, 150 }, { 500, 450 } });
    const QImage img = b.render();
    QCOMPARE(qAlpha(img.pixel(400, 300)), alpha);
    // The last segment crosses the first one here. Blended twice at alpha 127, the point would
    // reach about 191 and not stay at 127.
    QCOMPARE(qAlpha(img.pixel(500, 300)), alpha);
    // Fully transparent ink must leave nothing anywhere, soft edges included, so the whole picture
    // is sampled at every third pixel.
    if (alpha == 0) {
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3)
                QCOMPARE(qAlpha(img.pixel(x, y)), 0);
    }
}

void TestPencilPath::liveRepaintsOnlySegments()
{
    PathBoard b;
    b.state()->setInkThickness(10);
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    PaintRecorder paints;
    // The gesture is written out and not done with drag(), so the recorder can be installed
    // between the press and the first move. The events processed in between let the press finish
    // its own painting first.
    QTest::mousePress(b.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QApplication::processEvents();
    b.viewport()->installEventFilter(&paints);
    QPoint last(300, 300);
    for (int i = 1; i <= 20; ++i) {
        const QPoint p(300 + 25 * i, 300 + int(40 * std::sin(i / 3.0)));
        // Emptied before each move, so the rectangles checked below belong to this one segment.
        paints.rects.clear();
        QTest::mouseMove(b.viewport(), p);
        QTRY_VERIFY_WITH_TIMEOUT(!paints.rects.isEmpty(), kHangMs);
        // The box of the new segment, widened by half the pen width of 10. The first move goes to
        // (325, 313), so the box is 295 to 330 by 295 to 318, and the check allows 4 more on each
        // side for soft edges and rounding.
        const QRect outline = QRect(last, p).normalized().adjusted(-5, -5, 5, 5);
        for (const QRect &r : qAsConst(paints.rects)) {
            QVERIFY2(outline.adjusted(-4, -4, 4, 4).contains(r),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(r.x())
                                    .arg(r.y())
                                    .arg(r.width())
                                    .arg(r.height())));
        }
        last = p;
    }
    // The recorder is removed before the release, because finishing the stroke may repaint more
    // than one segment.
    b.viewport()->removeEventFilter(&paints);
    QTest::mouseRelease(b.viewport(), Qt::LeftButton, Qt::NoModifier, last);
    QCOMPARE(b.paths().size(), 1);
}

void TestPencilPath::liveLayerFollowsBoardSize()
{
    PathBoard b(QSize(800, 600));
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    b.drag({ { 100, 100 }, { 200, 100 } });
    // The same mode object is used before and after the resize, so the test sees its existing
    // layer grow.
    auto *pencil = dynamic_cast<IPencilPathMode *>(b.board->mode());
    QVERIFY(pencil);
    QCOMPARE(pencil->inkLayer()->image().size(), QSize(800, 600));
    b.host.resize(1400, 1000);
    b.board->setGeometry(0, 0, 1400, 1000);
    b.board->setVideoImage(deskFrame(QSize(1400, 1000)));
    QApplication::processEvents();
    // While the stroke is drawn, the grown area shows its live ink.
    QTest::mousePress(b.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1200, 900));
    QTest::mouseMove(b.viewport(), QPoint(1300, 900));
    QCOMPARE(pencil->inkLayer()->image().size(), QSize(1400, 1000));
    // (1250, 900) lies on the new stroke and outside the old 800x600, so a layer still of the old
    // size could not show it.
    QVERIFY(qAlpha(pencil->inkLayer()->image().pixel(1250, 900)) > 0);
    QTest::mouseRelease(b.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1300, 900));
    // After the release the stroke is drawn by the slide. Ink left on the live layer would be
    // blended over it a second time.
    QVERIFY(pencil->inkLayer()->image().pixel(1250, 900) == 0);
}

void TestPencilPath::workerFramesLoseNoPoint()
{
    PathBoard b;
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    QThread thread;
    FrameSource source(deskFrame(QSize(1920, 1080), false, 3));
    source.moveToThread(&thread);
    // Queued, so setVideoImage() runs in the thread of the board and not in the thread that emits
    // the frame; widgets may only be touched from the GUI thread.
    connect(&source, &FrameSource::sgPreviewImage, b.board, &IBoard::setVideoImage,
            Qt::QueuedConnection);
    QSignalSpy frames(&source, &FrameSource::sgPreviewImage);
    thread.start();
    // Queued to the worker, because start() has to create its timer there.
    QMetaObject::invokeMethod(&source, &FrameSource::start, Qt::QueuedConnection);
    QVector<QPoint> line { { 100, 500 } };
    QTest::mousePress(b.viewport(), Qt::LeftButton, Qt::NoModifier, line.first());
    for (int i = 1; i <= 12; ++i) {
        const int before = frames.count();
        // Each move waits for at least one new frame, so frames and pointer moves really
        // alternate. processEvents() then lets the board take the frame before the pointer moves
        // on.
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > before, kHangMs);
        QApplication::processEvents();
        line << QPoint(100 + 60 * i, 500 + (i % 2) * 40);
        QTest::mouseMove(b.viewport(), line.last());
    }
    QTest::mouseRelease(b.viewport(), Qt::LeftButton, Qt::NoModifier, line.last());
    // Run in the worker and waited for, so no frame is on its way out once the call returns. It
    // has to come before quit(), because a blocking call needs the worker's event loop to be
    // running.
    QMetaObject::invokeMethod(
        &source, [&source] { source.disconnect(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    // The thread must have ended before source and thread, both on the stack, are destroyed.
    thread.wait();
    QCOMPARE(b.paths().size(), 1);
    auto *stroke = static_cast<IPencilPathElement *>(b.paths().first());
    // The line has 13 points: the press and 12 moves. The release repeats the last position and
    // adds one more, so 14 are expected, and a smaller number means that a move was lost.
    QCOMPARE(stroke->drawPoints().size(), line.size() + 1);
    const QImage img = b.render();
    for (const QPoint &p : qAsConst(line))
        QVERIFY(alphaNear(img, p) > 0);
}

void TestPencilPath::stylusAndFinger()
{
    PathBoard b;
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    QWindow *window = b.host.windowHandle();
    QVERIFY(window);
    // A finger (within the offscreen screen's 800x600, where touch points are kept).
    QTouchDevice *device = QTest::createTouchDevice();
    // Each QTest::touchEvent() sequence is sent when its temporary object dies at the end of the
    // statement, so these three lines are three separate events: down, move and up.
    QTest::touchEvent(b.viewport(), device).press(0, QPoint(300, 200), b.viewport());
    QTest::touchEvent(b.viewport(), device).move(0, QPoint(400, 220), b.viewport());
    QTest::touchEvent(b.viewport(), device).release(0, QPoint(500, 200), b.viewport());
    QTRY_COMPARE_WITH_TIMEOUT(b.paths().size(), 1, kHangMs);
    // A stylus, with Qt making the mouse events as on X11.
    QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
    auto pen = [&](const QPoint &p, Qt::MouseButtons buttons) {
        // Tablet events are addressed to the window, not to a widget, so the viewport position is
        // mapped to the host window and from there to the screen.
        const QPoint inWindow = b.viewport()->mapTo(&b.host, p);
        QWindowSystemInterface::handleTabletEvent(window, QPointF(inWindow),
                                                  QPointF(window->mapToGlobal(inWindow)),
                                                  int(QTabletEvent::Stylus), int(QTabletEvent::Pen),
                                                  buttons, 0.5, 0, 0, 0, 0, 0, 1, Qt::NoModifier);
        // Delivers the event now, so the three pen steps arrive one by one and in order.
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    pen(QPoint(500, 400), Qt::LeftButton);
    pen(QPoint(600, 450), Qt::LeftButton);
    // No button pressed any more means the pen is lifted, which ends the stroke.
    pen(QPoint(700, 400), Qt::NoButton);
    // The setting is global to the process, so it is put back for the tests that follow.
    QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(true);
    QTRY_COMPARE_WITH_TIMEOUT(b.paths().size(), 2, kHangMs);
    const QImage img = b.render();
    // Both probes lie halfway along the first segment of a stroke, (500, 400) to (600, 450) for
    // the pen and (300, 200) to (400, 220) for the finger, so they show joined lines and not just
    // end points.
    QVERIFY(alphaNear(img, QPoint(550, 425), 2) > 0);
    QVERIFY(alphaNear(img, QPoint(350, 210), 2) > 0);
}

void TestPencilPath::flashPen()
{
    PathBoard b;
    b.board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    // Drawn before the flash mode is on, so this stroke must outlive all the flash strokes.
    b.drag({ { 100, 100 }, { 300, 100 } });
    IBoardService::instance()->setPencilFlashMode(true);
    // Counted by removals, not by paths seen between the strokes: a loaded machine may let the
    // short delay pass before the next check.
    QSignalSpy removed(b.slide(), &ISlide::sgElementsRemovedEvent);
    b.drag({ { 100, 200 }, { 300, 200 } });
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, kHangMs);
    QCOMPARE(b.paths().size(), 1);
    QVERIFY(alphaNear(b.render(), QPoint(200, 100)) > 0);
    QCOMPARE(alphaNear(b.render(), QPoint(200, 200)), 0);
    // Turning the flash pen off saves none of its strokes.
    b.drag({ { 100, 300 }, { 300, 300 } });
    // Switched off while the stroke at y = 300 still waits for its timer. The second removal must
    // be that stroke, and the one drawn next, at y = 400, must stay.
    IBoardService::instance()->setPencilFlashMode(false);
    b.drag({ { 100, 400 }, { 300, 400 } });
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 2, kHangMs);
    QCOMPARE(b.paths().size(), 2);
    QCOMPARE(alphaNear(b.render(), QPoint(200, 300)), 0);
    QVERIFY(alphaNear(b.render(), QPoint(200, 400)) > 0);
}

// Runs `draw(delay, again)` with the flash delay doubled each time it sets `again`: on a loaded
// machine two strokes may take longer to draw than the delay, and such a run proves nothing.
template<typename Draw> void withGrowingFlashDelay(Draw draw)
{
    // Read once before the loop, which overwrites the delay itself. From 120 ms the tries go 120,
    // 240 and so on up to 15360, eight at most.
    const int shortest = IPencilPathMode::flashDelay();
    for (int delay = shortest; delay <= 128 * shortest; delay *= 2) {
        IPencilPathMode::setFlashDelay(delay);
        bool again = false;
        draw(delay, again);
        // A failed check inside draw leaves only draw, not this loop, so the failure has to be
        // asked for here. Otherwise a real failure would be followed by more runs.
        if (!again || QTest::currentTestFailed())
            return;
    }
    QFAIL("two strokes never drawn within the flash delay");
}

void TestPencilPath::flashStrokeClearedBeforeTimer()
{
    // The strokes must be cleared before their timers fire.
    withGrowingFlashDelay([](int delay, bool &again) {
        {
            // The board lives in an inner block, so the last check runs after its destruction and
            // would notice strokes deleted a second time.
            PathBoard b;
            useFlashPencil(b.board);
            CountingStroke::destroyed = 0;
            QElapsedTimer drawing;
            drawing.start();
            b.drag({ { 100, 100 }, { 300, 100 } });
            b.drag({ { 100, 200 }, { 300, 200 } });
            // Counted before the clear but compared only after the timing check, since in a slow
            // run a stroke may already have gone by itself.
            const int drawn = b.paths().size();
            IBoardService::instance()->clearCurrentSlidePathItems();
            // Coarse timers may fire up to 5 % early.
            if (drawing.elapsed() * 10 >= delay * 9) {
                again = true;
                return;
            }
            QCOMPARE(drawn, 2);
            QCOMPARE(b.paths().size(), 0);
            // Three full delays, so a timer that survived the clear would certainly have fired and
            // deleted its stroke by now.
            waitFor(delay * 3);
            QCOMPARE(CountingStroke::destroyed, 0); // the slide's cleared set owns them
            // A second clear drops the set kept by the first one, and only then are the two
            // strokes destroyed.
            IBoardService::instance()->clearCurrentSlidePathItems();
            QCOMPARE(CountingStroke::destroyed, 2);
        }
        QCOMPARE(CountingStroke::destroyed, 2);
    });
}

void TestPencilPath::flashStrokeLockedStays()
{
    // The first stroke must be locked before its timer fires.
    withGrowingFlashDelay([](int delay, bool &again) {
        PathBoard b;
        useFlashPencil(b.board);
        CountingStroke::destroyed = 0;
        b.drag({ { 100, 100 }, { 300, 100 } });
        b.drag({ { 100, 200 }, { 300, 200 } });
        // Both strokes must still be there and none deleted, or the lock below would come too late
        // for the first one and the run has to be repeated with a longer delay.
        if (b.paths().size() != 2 || CountingStroke::destroyed != 0) {
            again = true;
            return;
        }
        b.paths().first()->setLocked(true);
        QTRY_COMPARE_WITH_TIMEOUT(CountingStroke::destroyed, 1, kHangMs);
        // The first stroke's timer started before the second one's, so it is already due when the
        // second stroke goes. One more delay shows that the lock keeps the stroke and does not
        // merely postpone its end.
        waitFor(delay);
        QCOMPARE(b.paths().size(), 1);
        QVERIFY(b.paths().first()->isLocked());
    });
}

void TestPencilPath::touchPencil()
{
    PathBoard b;
    b.board->scalex(2, true);
    IStylusMode stylus(b.board);
    QSignalSpy added(b.slide(), &ISlide::sgElementsAddedEvent);
    // A refresh without any collected touches must not add an empty stroke.
    stylus.onbeforerefreshSlot();
    QCOMPARE(added.count(), 0);
    stylus.onTouchPress(1, QPointF(10.2, 20.9), QSize());
    stylus.onTouchPress(1, QPointF(50, 50), QSize()); // same id before a refresh: nothing
    stylus.onTouchMove(1, QPointF(30.5, 40.5), QSize());
    stylus.onTouchRelease(1, QPointF(60, 40), QSize());
    stylus.onTouchPress(2, QPointF(100, 100), QSize());
    // Press, move and release make 3 points. The second press with the same id would have made 4,
    // or started the list again at (50, 50).
    QCOMPARE(stylus.touchPoints().value(1).size(), 3);
    // The touch position is cut to whole pixels and shifted by 2 both ways: (10.2, 20.9) becomes
    // (12, 22), where rounding would have given 23. Only then is it mapped to the scene, which at
    // zoom 2 differs from the viewport.
    QCOMPARE(stylus.touchPoints().value(1).first(), b.board->mapToScene(QPoint(12, 22)));
    stylus.onbeforerefreshSlot();
    // The refresh turns each collected touch into a stroke, including touch 2, which was never
    // released, and then empties the collection.
    QCOMPARE(added.count(), 2);
    QVERIFY(stylus.touchPoints().isEmpty());
    auto *first = dynamic_cast<IPencilPathElement *>(b.paths().first());
    QVERIFY(first);
    QCOMPARE(first->drawPoints().first(), b.board->mapToScene(QPoint(12, 22)));
    QCOMPARE(first->drawPoints().at(1), b.board->mapToScene(QPoint(32, 42)));
    QCOMPARE(first->color(), b.state()->inkColor());
    // In flash mode its strokes go too.
    IBoardService::instance()->setPencilFlashMode(true);
    stylus.onTouchPress(3, QPointF(200, 200), QSize());
    stylus.onTouchMove(3, QPointF(220, 200), QSize());
    stylus.onbeforerefreshSlot();
    // The two strokes from before the flash mode and the new one. Only the new one has a timer, so
    // the count must fall back to 2.
    QCOMPARE(b.paths().size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(b.paths().size(), 2, kHangMs);
}

void TestPencilPath::gallery()
{
    const QString dir = testPathString("TEST_GALLERY_DIR");
    QVERIFY(QDir().mkpath(dir));
    // Long enough for the flash stroke to be on the board still when the pictures are saved at the
    // end.
    IPencilPathMode::setFlashDelay(60000);
    PathBoard b;
    IBoardService *s = IBoardService::instance();
    const auto mode = ZK_IBOARD_ENUM::SceneDisplayMode(0);
    // Strokes, one with an erased gap.
    s->switchPencil(QColor(220, 30, 30), 8, 100, mode);
    QVector<QPoint> wave;
    for (int x = 150; x <= 850; x += 25)
        wave << QPoint(x, 180 + int(60 * std::sin(x / 70.0)));
    b.drag(wave);
    s->switchPencil(QColor(20, 90, 220), 14, 60, mode);
    b.drag({ { 150, 360 }, { 500, 330 }, { 850, 380 } });
    b.click(QPoint(950, 360));
    s->switchEraserPoint(50, mode);
    // Crosses only the second stroke, at x = 500. The wave stays above y = 250, out of the
    // eraser's reach.
    b.drag({ { 500, 280 }, { 500, 420 } });
    // A flash stroke, still there.
    s->switchPencil(QColor(250, 180, 0), 10, 100, mode);
    s->setPencilFlashMode(true);
    b.drag({ { 150, 480 }, { 500, 520 }, { 850, 470 } });
    s->setPencilFlashMode(false);
    // The six shapes.
    b.state()->setInkColor(QColor(30, 140, 60));
    b.state()->setInkThickness(5);
    s->switchFigureLine(mode);
    b.drag({ { 1100, 150 }, { 1400, 250 } });
    s->switchFigureEndArrow(mode);
    b.drag({ { 1500, 150 }, { 1800, 250 } });
    s->switchFigureCircle(mode);
    b.drag({ { 1100, 350 }, { 1250, 480 } });
    s->switchFigureEllipse(mode);
    b.drag({ { 1350, 350 }, { 1550, 480 } });
    s->modifyPencilLinestyle(int(Qt::DashLine));
    s->switchFigureRectangle(mode);
    b.drag({ { 1600, 350 }, { 1800, 480 } });
    // Back to solid, so that of the six shapes only the rectangle is dashed.
    s->modifyPencilLinestyle(int(Qt::SolidLine));
    s->switchFigureTriangle(mode);
    b.drag({ { 1100, 600 }, { 1301, 760 } });
    // A framed text.
    auto *text = new ITextElement(QStringLiteral("Framed text"));
    text->setFontSize(36);
    text->setDefaultTextColor(QColor(20, 20, 20));
    text->setPos(300, 700);
    b.slide()->add(text, false);
    s->switchSelect(mode);
    // A click with the select tool picks the text, which gives it its frame. The text's centre is
    // a scene point and has to be mapped to the viewport.
    b.click(b.board->mapFromScene(text->sceneBoundingRect().center()));
    // Three pencil items, the flash stroke and six shapes make 10. The text is not a path and is
    // not counted, and the erased stroke still is, since only part of it was covered.
    QCOMPARE(b.paths().size(), 10);
    QApplication::processEvents();
    // The grab shows the board with the camera picture, while render() below gives the annotations
    // alone.
    QVERIFY(b.viewport()->grab().save(dir + "/board-paths-board.png"));
    QVERIFY(b.render().save(dir + "/board-paths-annotations.png"));
}

QTEST_MAIN(TestPencilPath)
#include "tst_pencilpath.moc"
