// Board input: pointer dispatch per board kind, wheel zoom and readout, keys, pinch, touch,
// stylus, scanner boxing, and camera frames from a worker thread during pointer moves.
// Pointer moves carry their buttons only on the window-system path (the build defines it).
#ifndef QTEST_QPA_MOUSE_HANDLING
#error                                                                                             \
    "set QTEST_QPA_MOUSE_HANDLING for the program: defined here it comes too late once a test source compiled before this one has read QTest"
#endif
#include "../testtime.h"
#include "boardfixture.h"

#include "app/iglobals.h"
#include "board/item/iscanneritem.h"
#include "kit/itimemsgbox.h"

#include <QGestureEvent>
#include <QPinchGesture>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <private/qgesture_p.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

namespace {

// Sends frames of a camera size at 30 per second from its own thread.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    // The frame is shared by Qt's implicit sharing, so sending it on every tick does not copy the
    // pixels.
    explicit FrameSource(QImage frame)
        : m_frame(std::move(frame))
    {
    }
    // Has to run in the thread the object has been moved to: a QTimer can only be started from its
    // own thread. The timer is therefore made here and not in the constructor, which runs in the
    // GUI thread.
    void start()
    {
        m_timer = new QTimer(this);
        // 33 ms gives 1000 / 33, about 30 frames per second.
        m_timer->setInterval(33);
        connect(m_timer, &QTimer::timeout, this, [this] { emit sgPreviewImage(m_frame); });
        m_timer->start();
    }
signals:
    void sgPreviewImage(QImage frame);

private:
    QImage m_frame;
    QTimer *m_timer = nullptr;
};

// Sends one wheel step straight to the viewport, so the board has handled it when this returns.
// Only the angle delta is filled in; 120 is one notch of an ordinary mouse wheel and the sign
// gives the direction. The position in the event is independent of where QCursor stands, and the
// zoom tests set that separately.
void wheel(IBoard *board, const QPoint &pos, int delta)
{
    QWheelEvent event(QPointF(pos), QPointF(board->viewport()->mapToGlobal(pos)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(board->viewport(), &event);
}

// A Visualizer board showing a frame, in pencil mode with a recorder as its pencil.
void recordingPencil(IBoard *board, QStringList *log)
{
    board->setVideoImage(deskFrame(QSize(1920, 1080)));
    installRecorder(board, ZK_IBOARD_ENUM::MODE_PENCIL, "r", log);
    board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    log->clear();
}

// Mouse actions in view coordinates: "p" press, "m" move, "r" release.
struct Step
{
    // dispatch() tests for 'p' and 'm' and treats every other letter as a release.
    char what;
    QPoint pos;
};

} // namespace

// QTest::addColumn and QFETCH carry the steps through a QVariant, which needs this type
// registered. The macro specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Step>)

class TestBoardInput : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this once before the first test, so the scale factors are set before any board
    // is built.
    void initTestCase() { computeScreenScaleFactors(1920, 1080); }
    void dispatch_data();
    void dispatch();
    void wheelZoom_data();
    void wheelZoom();
    void zoomAboutCursor();
    void arrowKeys();
    void pinch();
    void touch();
    void stylus();
    void scannerBoxing_data();
    void scannerBoxing();
    void framesDuringMoves();
};

void TestBoardInput::dispatch_data()
{
    // The numbers in the first two columns are cast to SceneDisplayMode and ModeType in
    // dispatch(). The log holds what the recorder should receive, in view coordinates. In the
    // first row the move to x 1500 passes the picture's edge at 1400, so the stroke ends at its
    // last inside point, 1300,300, and the later release adds nothing.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("log");
    // The 1200x900 picture stands centred on the 1600x900 board: view x 200 to 1400. A press
    // or release at a new place comes after a move there, as from a real pointer.
    // clang-format off
    QTest::newRow("visualizer stroke leaves") << 3 << 5
        << QList<Step>{{'p', {400, 300}}, {'m', {1300, 300}}, {'m', {1500, 300}}, {'r', {1550, 320}}}
        << QStringList{"down:r 400,300", "move:r 1300,300", "up:r 1300,300"};
    // A stroke must begin on the picture: x 100 is left of 200, so even the later move to 400,
    // which is inside, is not passed on.
    QTest::newRow("visualizer press outside") << 3 << 5
        << QList<Step>{{'p', {100, 300}}, {'m', {400, 300}}, {'r', {1500, 300}}}
        << QStringList{};
    QTest::newRow("scanner press outside") << 2 << 9
        << QList<Step>{{'p', {100, 300}}, {'r', {150, 300}}}
        << QStringList{};
    // Here moves without a button are passed on, but only over the picture. The release at x 1450
    // is past the edge at 1400, and no "up" follows.
    QTest::newRow("scanner hover inside") << 2 << 9
        << QList<Step>{{'m', {100, 300}}, {'m', {700, 300}}, {'p', {700, 300}}, {'r', {1450, 300}}}
        << QStringList{"move:r 700,300", "down:r 700,300"};
    // The press and the release each come at a new place, so each is preceded by a move to it in
    // the log.
    QTest::newRow("doccamera drag") << 4 << 10
        << QList<Step>{{'p', {300, 100}}, {'m', {310, 120}}, {'r', {320, 140}}}
        << QStringList{"move:r 300,100", "down:r 300,100", "move:r 310,120", "move:r 320,140", "up:r 320,140"};
    // On this kind the picture's edge does not matter: 10,10 and 1590,890 both lie beside the
    // picture and are still passed on.
    QTest::newRow("plain board everywhere") << 0 << 5
        << QList<Step>{{'p', {10, 10}}, {'m', {20, 20}}, {'r', {1590, 890}}}
        << QStringList{"down:r 10,10", "move:r 20,20", "move:r 1590,890", "up:r 1590,890"};
    QTest::newRow("select mode, no button") << 3 << 1
        << QList<Step>{{'m', {500, 500}}}
        << QStringList{};
    // clang-format on
}

void TestBoardInput::dispatch()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, log);
    BoardHost host(ZK_IBOARD_ENUM::SceneDisplayMode(kind), QSize(1600, 900));
    IBoard *board = host.board;
    board->setVideoImage(deskFrame(QSize(1200, 900)));
    QStringList got;
    installRecorder(board, ZK_IBOARD_ENUM::ModeType(mode), "r", &got);
    board->setMode(ZK_IBOARD_ENUM::ModeType(mode));
    // Drops entries made while the mode was switched, so the log starts with the first step.
    got.clear();
    QSignalSpy clicks(board, &IBoard::sgClickOnBoard);
    for (const Step &s : steps) {
        if (s.what == 'p')
            QTest::mousePress(board->viewport(), Qt::LeftButton, {}, s.pos);
        else if (s.what == 'm')
            QTest::mouseMove(board->viewport(), s.pos);
        else
            QTest::mouseRelease(board->viewport(), Qt::LeftButton, {}, s.pos);
    }
    QVERIFY2(got == log, qPrintable(got.join(" | ")));
    int presses = 0;
    for (const Step &s : steps)
        presses += s.what == 'p';
    // The click signal is counted for every left press, including those beside the picture that
    // the recorder never sees.
    QCOMPARE(clicks.count(), presses);
    // A right press reaches nothing.
    got.clear();
    // Only "down" entries are looked for, because the press is at a new place and a move there may
    // be logged first.
    QTest::mousePress(board->viewport(), Qt::RightButton, {}, QPoint(800, 450));
    QVERIFY2(got.filter("down").isEmpty(), qPrintable(got.join(" | ")));
}

void TestBoardInput::wheelZoom_data()
{
    // One notch multiplies the scale by 1.1 or 0.9, and the result is held between 0.05 and 10:
    // 9.5 * 1.1 = 10.45 becomes 10, and 0.052 * 0.9 = 0.0468 becomes 0.05. The readout is relative
    // to the frame's own pixels. A 1920 wide frame fitted to 1600 starts at 83.3%, so scale 10
    // reads 833% and 0.05 reads 4%.
    QTest::addColumn<QSize>("boardSize");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("readout");
    // clang-format off
    QTest::newRow("9.5 up")     << QSize(1600, 900)  << 9.5   << 120  << 10.0  << "833%";
    QTest::newRow("10 up")      << QSize(1600, 900)  << 10.0  << 120  << 10.0  << "833%";
    QTest::newRow("0.052 down") << QSize(1600, 900)  << 0.052 << -120 << 0.05  << "4%";
    // A delta of zero counts as a step down, not as no step.
    QTest::newRow("zero delta") << QSize(1920, 1080) << 1.0   << 0    << 0.9   << "90%";
    QTest::newRow("full hd up") << QSize(1920, 1080) << 1.0   << 120  << 1.1   << "110%";
    // clang-format on
}

void TestBoardInput::wheelZoom()
{
    QFETCH(QSize, boardSize);
    QFETCH(double, start);
    QFETCH(int, delta);
    QFETCH(double, scale);
    QFETCH(QString, readout);
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, boardSize);
    IBoard *board = host.board;
    board->setVideoImage(deskFrame(QSize(1920, 1080)));
    board->resetTransformx();
    // With no zoom the readout is the fit of the frame to the board: 1600 / 1920 gives 83%, and
    // 1920 / 1920 gives 100%.
    QCOMPARE(board->zoomReadout(),
             boardSize.width() == 1600 ? QStringLiteral("83%") : QStringLiteral("100%"));
    board->scalex(start, true);
    QVERIFY(qAbs(board->scaleValue() - start) < 1e-9);
    // Away from the picture the zoom is centred; a zoomed-in picture covers every point.
    QCursor::setPos(QPoint(-500, -500));
    // Worked out before the wheel step, since the step changes the picture's rectangle. The cursor
    // is read back because the platform may not have put it where it was asked to. In the full HD
    // rows 10,10 lies on the picture, yet a centred zoom is expected: the real cursor decides, not
    // the event's position.
    const bool centred = !board->videoEleGlobalBoundingRect().contains(QCursor::pos());
    wheel(board, QPoint(10, 10), delta);
    QVERIFY2(qAbs(board->scaleValue() - scale) < 1e-9,
             qPrintable(QString::number(board->scaleValue())));
    QCOMPARE(board->zoomReadout(), readout);
    // The toast shows after every step, also in the "10 up" row where the scale stays the same.
    QVERIFY(board->toastBox()->isVisible());
    if (!centred)
        return;
    // Centred zoom: the picture's centre stays at the view's centre.
    const QPoint centre = board->mapFromScene(board->videoEleBoundingRect().center());
    // Two pixels are allowed because both centres are rounded to whole pixels.
    QVERIFY2((centre - board->viewport()->rect().center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

void TestBoardInput::zoomAboutCursor()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(1600, 900));
    IBoard *board = host.board;
    board->setVideoImage(deskFrame(QSize(1920, 1080)));
    // Well away from the view's centre at 800,450, so a zoom about the centre would shift the
    // scene point under it and fail the last check.
    const QPoint local(400, 250);
    QCursor::setPos(board->viewport()->mapToGlobal(local));
    // Stops here if the platform did not move the cursor; the rest of the test would then mean
    // nothing.
    QCOMPARE(QCursor::pos(), board->viewport()->mapToGlobal(local));
    const QPointF under = board->mapToScene(local);
    wheel(board, local, 120);
    wheel(board, local, 120);
    // Two steps multiply: 1.1 * 1.1 = 1.21.
    QVERIFY(qAbs(board->scaleValue() - 1.21) < 1e-9);
    const QPointF after = board->mapToScene(local);
    QVERIFY2(QLineF(under, after).length() < 1.0,
             qPrintable(QStringLiteral("%1,%2").arg(after.x()).arg(after.y())));
}

void TestBoardInput::arrowKeys()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(800, 450));
    IBoard *board = host.board;
    board->setVideoImage(deskFrame(QSize(1920, 1080)));
    // At scale 3 the picture is larger than the view, so there is room to scroll and a key that
    // scrolled would be noticed.
    board->scalex(3, true);
    const QTransform before = board->transform();
    const QPointF centre = board->mapToScene(board->viewport()->rect().center());
    for (Qt::Key key : { Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageUp,
                         Qt::Key_PageDown }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(board, &press);
        QVERIFY(!press.isAccepted()); // left for the page and the main window
    }
    QCOMPARE(board->transform(), before);
    // Scroll bars can move the view without touching the transform, so the scene point at the
    // centre is compared as well.
    QCOMPARE(board->mapToScene(board->viewport()->rect().center()), centre);
}

void TestBoardInput::pinch()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(1600, 900));
    IBoard *board = host.board;
    board->setVideoImage(deskFrame(QSize(1920, 1080)));
    // Builds a pinch by hand and sends it to the board. QGesture has no public setter for its
    // state, so the state is written through the private class. The event only points to the
    // gesture, which lives on the stack until sendEvent returns.
    auto sendPinch = [board](double factor, Qt::GestureState state) {
        QPinchGesture gesture;
        gesture.setLastScaleFactor(factor);
        static_cast<QGesturePrivate *>(QObjectPrivate::get(&gesture))->state = state;
        QGestureEvent event(QList<QGesture *> { &gesture });
        return QApplication::sendEvent(board, &event);
    };
    // The button stays down through the pinch, so the move that follows would pan if the finished
    // pinch did not block it.
    QTest::mousePress(board->viewport(), Qt::LeftButton, {}, QPoint(800, 450));
    QVERIFY(sendPinch(1.5, Qt::GestureUpdated));
    QVERIFY(qAbs(board->scaleValue() - 1.5) < 1e-9);
    QVERIFY(sendPinch(1.0, Qt::GestureFinished));
    // A finished pinch blocks the pan until the next press.
    const QTransform held = board->transform();
    QTest::mouseMove(board->viewport(), QPoint(900, 500));
    QCOMPARE(board->transform(), held);
    QTest::mouseRelease(board->viewport(), Qt::LeftButton, {}, QPoint(900, 500));
    // This new press lifts the block. The move from x 800 to 900 then shifts the transform by 100.
    QTest::mousePress(board->viewport(), Qt::LeftButton, {}, QPoint(800, 450));
    QTest::mouseMove(board->viewport(), QPoint(900, 500));
    QTest::mouseRelease(board->viewport(), Qt::LeftButton, {}, QPoint(900, 500));
    QVERIFY(board->transform() != held);
    // A pan moves the picture with the pointer.
    QVERIFY(qAbs(board->transform().dx() - held.dx() - 100) < 1e-6);
    // Outside the navigation types a pinch does not zoom.
    board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    sendPinch(2.0, Qt::GestureUpdated);
    // The scale stays at 1.5; a pinch that was taken would have made it 3.
    QVERIFY(qAbs(board->scaleValue() - 1.5) < 1e-9);
}

void TestBoardInput::touch()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(1600, 900));
    IBoard *board = host.board;
    QStringList got;
    recordingPencil(board, &got);
    QTouchDevice *device = QTest::createTouchDevice();
    QWidget *target = board->viewport();
    // Each touchEvent() temporary sends its event when it is destroyed at the end of the
    // statement, so these are three separate events for touch point 0.
    QTest::touchEvent(target, device).press(0, QPoint(300, 300), target);
    QTest::touchEvent(target, device).move(0, QPoint(340, 320), target);
    QTest::touchEvent(target, device).release(0, QPoint(340, 320), target);
    // value(0) gives an empty string while the log is still empty. Once this check has passed
    // there is at least one entry, which last() below depends on. The number of moves between the
    // two is left open.
    QTRY_COMPARE_WITH_TIMEOUT(got.value(0), QStringLiteral("down:r 300,300"), kHangMs);
    QTRY_COMPARE_WITH_TIMEOUT(got.last(), QStringLiteral("up:r 340,320"), kHangMs);
}

void TestBoardInput::stylus()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(1600, 900));
    IBoard *board = host.board;
    QStringList got;
    recordingPencil(board, &got);
    QWindow *window = host.host.windowHandle();
    QVERIFY(window);
    // As the X11 platform does: Qt makes the mouse events from unaccepted stylus events.
    QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
    // Feeds a stylus event in at the window-system level, with the position mapped from the
    // viewport to the top-level window. The buttons are the state after the event, so Left, Left,
    // none reads as press, move and release. The last call also changes the position, hence a move
    // to 540,420 before the "up". Flushing delivers the event before the lambda returns.
    auto pen = [&](const QPoint &p, Qt::MouseButtons buttons) {
        const QPoint inWindow = board->viewport()->mapTo(&host.host, p);
        QWindowSystemInterface::handleTabletEvent(window, QPointF(inWindow),
                                                  QPointF(window->mapToGlobal(inWindow)),
                                                  int(QTabletEvent::Stylus), int(QTabletEvent::Pen),
                                                  buttons, 0.5, 0, 0, 0, 0, 0, 1, Qt::NoModifier);
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    pen(QPoint(500, 400), Qt::LeftButton);
    pen(QPoint(520, 410), Qt::LeftButton);
    pen(QPoint(540, 420), Qt::NoButton);
    QTRY_VERIFY2_WITH_TIMEOUT(got
                                  == (QStringList { "down:r 500,400", "move:r 520,410",
                                                    "move:r 540,420", "up:r 540,420" }),
                              qPrintable(got.join(" | ")), kHangMs);
    QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(true);
}

void TestBoardInput::scannerBoxing_data()
{
    // The rate scales the close boxes: their side is 20 at rate 1 and 40 at rate 2.
    QTest::addColumn<double>("rate");
    QTest::newRow("rate 1") << 1.0;
    QTest::newRow("rate 2") << 2.0;
}

void TestBoardInput::scannerBoxing()
{
    QFETCH(double, rate);
    const double saved = IGSQUARERATE;
    IGSQUARERATE = rate;
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(1600, 900));
    IBoard *board = host.board;
    board->setVideoImage(deskFrame(QSize(1200, 900)));
    board->setScannerMode(6);
    QWidget *vp = board->viewport();
    // The areas are given in scene coordinates and the mouse needs view coordinates, so every
    // point goes through this mapping.
    auto view = [board](int x, int y) { return board->mapFromScene(QPointF(x, y)); };
    // One move goes to the midpoint and one to the end, so the board sees a real drag before the
    // release.
    auto drag = [&](QPoint a, QPoint b) {
        QTest::mousePress(vp, Qt::LeftButton, {}, view(a.x(), a.y()));
        QTest::mouseMove(vp, view((a.x() + b.x()) / 2, (a.y() + b.y()) / 2));
        QTest::mouseMove(vp, view(b.x(), b.y()));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, view(b.x(), b.y()));
    };
    const int g = int(20 * rate);
    // Drawn right to left, bottom up: read back by right edge, then top edge.
    drag({ 700, 500 }, { 900, 700 });
    drag({ 100, 400 }, { 300, 600 });
    drag({ 120, 100 }, { 300, 250 });
    // The right edges are 300, 300 and 900, and the tie at 300 is settled by the tops, 100 before
    // 400. Sizes are plain differences: 120 to 300 is 180 wide and 100 to 250 is 150 high.
    QCOMPARE(board->scannerAreas(),
             (QList<QRect> { QRect(120, 100, 180, 150), QRect(100, 400, 200, 200),
                             QRect(700, 500, 200, 200) }));
    // The rubber band follows the pointer while pressed.
    QTest::mousePress(vp, Qt::LeftButton, {}, view(50, 50));
    QTest::mouseMove(vp, view(80, 90));
    QCOMPARE(board->scannerArea(), QPolygonF(QRectF(50, 50, 30, 40)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view(50, 50)); // a click on no close box
    QCOMPARE(board->scannerAreas().size(), 3);
    QVERIFY(board->scannerArea().isEmpty() || board->scannerArea().boundingRect().width() <= 0);
    // A drag of 4 by 40 adds nothing; ending in a close box it closes that area.
    const QRect box(899 - g, 500 - g, g, g);
    // The close box sits just above the area's top right corner. For the area from 700,500 to
    // 900,700 at rate 1 it covers x 879 to 898 and y 480 to 499, so the drag runs from 884,449 to
    // 888,489.
    drag({ box.center().x() - 4, box.center().y() - 40 }, box.center());
    QCOMPARE(board->scannerAreas().size(), 2);
    // A click in a close box closes its area.
    const QPoint close(299 - g + g / 2, 100 - g + g / 2);
    // At rate 1 this clicks 289,90, in the box above the area that ends at x 300 and starts at y
    // 100. At rate 2 it is 279,80.
    QTest::mouseClick(vp, Qt::LeftButton, {}, view(close.x(), close.y()));
    QCOMPARE(board->scannerAreas(), QList<QRect> { QRect(100, 400, 200, 200) });
    // Same top right corner: the second replaces the first.
    drag({ 150, 400 }, { 300, 550 });
    // Both areas have their top right corner at 300,400. The new one is 150 wide and high, and the
    // 200 by 200 one is gone.
    QCOMPARE(board->scannerAreas(), QList<QRect> { QRect(150, 400, 150, 150) });
    // A press outside the picture starts nothing; scan mode 6 again clears every area.
    drag({ -30, 300 }, { 500, 700 });
    QCOMPARE(board->scannerAreas().size(), 1);
    board->setScannerMode(6);
    QVERIFY(board->scannerAreas().isEmpty());
    IGSQUARERATE = saved;
}

void TestBoardInput::framesDuringMoves()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(1600, 900));
    IBoard *board = host.board;
    QStringList got;
    installRecorder(board, ZK_IBOARD_ENUM::MODE_PENCIL, "r", &got);
    board->setMode(ZK_IBOARD_ENUM::MODE_PENCIL);
    got.clear();
    QThread thread;
    thread.setObjectName("camera");
    // Made without a parent, because Qt does not move an object that has one to another thread. It
    // is deleted through the thread's finished signal instead.
    auto *source = new FrameSource(deskFrame(QSize(1920, 1080)));
    source->moveToThread(&thread);
    int frames = 0;
    // With the board as context and the sender in another thread, the call is queued and runs in
    // the board's thread. The frame counter is thus touched by one thread only and needs no lock.
    connect(source, &FrameSource::sgPreviewImage, board, [&](QImage frame) {
        QVERIFY(QThread::currentThread() == board->thread());
        board->setVideoImage(frame);
        ++frames;
    });
    // Connected before the thread starts, or the signal could be missed. The source already lives
    // in the worker, so start() runs there.
    connect(&thread, &QThread::started, source, &FrameSource::start);
    connect(&thread, &QThread::finished, source, &QObject::deleteLater);
    thread.start();
    QSignalSpy delivered(source, &FrameSource::sgPreviewImage);
    QVERIFY(delivered.wait(kHangMs));
    // A frame must be on the board before the press, since a visualizer stroke has to begin on the
    // picture.
    QTRY_VERIFY_WITH_TIMEOUT(frames > 0, kHangMs);
    QTest::mousePress(board->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QStringList expected { "down:r 100,100" };
    for (int i = 1; i <= 30; ++i) {
        const QPoint p(100 + i * 20, 100 + i * 10);
        QTest::mouseMove(board->viewport(), p);
        expected << QStringLiteral("move:r %1,%2").arg(p.x()).arg(p.y());
        // After moves 10, 20 and 30 the event loop runs until at least one more frame has been
        // set, so the picture is replaced in mid-stroke.
        if (i % 10 == 0) {
            const int seen = frames;
            QTRY_VERIFY_WITH_TIMEOUT(frames > seen,
                                     kHangMs); // frames keep arriving between the moves
        }
    }
    // The last move, 100 + 30 * 20 and 100 + 30 * 10, already ended at 700,400, so no extra move
    // comes before the "up".
    QTest::mouseRelease(board->viewport(), Qt::LeftButton, {}, QPoint(700, 400));
    expected << "up:r 700,400";
    thread.quit();
    // The thread must have ended before the locals go: destroying a running QThread aborts the
    // program.
    QVERIFY(thread.wait(kHangMs));
    // The whole log is compared, so a stroke that a new frame broke off, restarted or thinned out
    // would fail here.
    QCOMPARE(got, expected);
    QCOMPARE(board->videoImageSize(), QSizeF(1920, 1080));
}

// Supplies main() with a QApplication. The moc output is included after it because both Q_OBJECT
// classes are declared in this source and not in a header.
QTEST_MAIN(TestBoardInput)
#include "tst_iboard_input.moc"
