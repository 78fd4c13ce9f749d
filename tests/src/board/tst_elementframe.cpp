// The element frame: geometry, hit test, and drags, touches and pinches on a live board.
#include "boardfixture.h"

#include "board/islide.h"
#include "board/item/ielementframe.h"
#include "board/item/ipictureelemnt.h"

#include <QGestureEvent>
#include <QPinchGesture>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// A flat colour will do, as the tests in this file compare boxes and positions, not pixels.
QPixmap filled(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(QColor(90, 120, 160));
    return pm;
}

// A picture that also offers the four middle handles.
// Not selectable, so that Qt's half-pixel selection margin stays out of the measured box.
class WidePicture : public IPictureElemnt
{
public:
    WidePicture() { setFlag(ItemIsSelectable, false); }
    bool hasLeftMidHandle() override { return true; }
    bool hasRightMidHandle() override { return true; }
    bool hasTopMidHandle() override { return true; }
    bool hasBottomMidHandle() override { return true; }
};

} // namespace

// The geometry and transform record tests use a frame on a plain widget with no elements selected.
// The others need a live board, because they check what the frame does to the elements on it.
class TestElementFrame : public QObject
{
    Q_OBJECT
private slots:
    // The frame's sizes depend on this global. Putting it back around each row keeps the scale 2
    // rows of geometry() out of the tests that expect unscaled pixels.
    void init() { IGSQUARERATE = 1; }
    void cleanup() { IGSQUARERATE = 1; }
    void geometry_data();
    void geometry();
    void hitTestRules();
    void drags_data();
    void drags();
    void lockedFrame();
    void moveAndTouch();
    void pinchJump();
    void cameraFrameButtons();
    void transformRecords();
};

// The smallest inner box is 20 times the scale on each side. The 5 x 5 box therefore grows to 20 x
// 20 at scale 1 and 40 x 40 at scale 2, the wide one grows in height only, and 300 x 120 is kept
// as it is.
void TestElementFrame::geometry_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::newRow("tiny s1") << 1.0 << 5.0 << 5.0;
    QTest::newRow("tiny s2") << 2.0 << 5.0 << 5.0;
    QTest::newRow("wide s1") << 1.0 << 100.0 << 5.0;
    QTest::newRow("big s2") << 2.0 << 300.0 << 120.0;
}

// Rebuilds the frame's layout from its parts and compares. For 5 x 5 at scale 1: the inner box is
// 20 x 20 and the frame 30 x 30; the centred box starts at 200 - 7 = 193 and 143; the frame is at
// (188, 138); the widget is at (178, 111) and measures 50 x 67.
void TestElementFrame::geometry()
{
    QFETCH(double, scale);
    QFETCH(double, w);
    QFETCH(double, h);
    IGSQUARERATE = scale;
    QWidget parent;
    IElementFrame frame(&parent);
    // The parts are b, the margin around the frame, pad, the gap between frame and elements, and
    // m, the smallest inner side. All three are cut to whole pixels after scaling.
    const int b = int(10 * scale), pad = int(5 * scale), m = int(20 * scale);
    const int hs = qRound(13 * scale);
    frame.updateFrame(QPointF(200, 150), w, h);
    const double iw = qMax<double>(m, w), ih = qMax<double>(m, h);
    QCOMPARE(frame.innerSize(), QSizeF(iw, ih));
    QCOMPARE(frame.frameSize(), QSizeF(iw + 2 * pad, ih + 2 * pad));
    // An enlarged box stays centred on the elements.
    const QPointF req(200 + (w < m ? int((w - m) * 0.5) : 0),
                      150 + (h < m ? int((h - m) * 0.5) : 0));
    QCOMPARE(frame.framePosition(), req - QPointF(pad, pad));
    // Height of the strip above the frame that makes room for the rotation handle: 13 + 4 = 17 at
    // scale 1. It is added to the widget's height and taken off its y, so the frame itself does
    // not shift.
    const double top = hs + int(4 * scale);
    QCOMPARE(frame.pos(), QPoint(int(req.x() - pad - b), int(req.y() - pad - b - top)));
    QCOMPARE(frame.size(), QSize(int(2 * b + iw + 2 * pad), int(2 * b + ih + 2 * pad + top)));
    // Frame edges in widget coordinates. The right one is the last pixel inside the frame, hence
    // the - 1: 10 + 30 - 1 = 39 for the tiny box at scale 1.
    const int l = b, t = int(b + top), r = l + int(iw + 2 * pad) - 1;
    // The half handle is an integer division, so a 13 pixel handle starts 6 pixels before the
    // corner, not 6.5.
    QCOMPARE(frame.getTopLeftArea(), QRectF(l - hs / 2, t - hs / 2, hs, hs));
    QCOMPARE(frame.getTopRightArea(), QRectF(r - hs / 2, t - hs / 2, hs, hs));
    // The rotation handle is the top middle handle moved up by the strip's height.
    QCOMPARE(frame.getRotationArea().topLeft(), frame.getTopMidArea().topLeft() - QPointF(0, top));
    // The two areas share an edge with no gap. hitTestRules() uses that edge to find out which of
    // them answers.
    QCOMPARE(frame.getUnlockAread().left(), frame.getTopRightArea().right());
}

// Takes each probe point from the frame's own area getters, so the test checks which handles
// answer and in what order, not where they lie.
void TestElementFrame::hitTestRules()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(800, 600));
    IBoard *board = host.board;
    auto *a = new WidePicture;
    a->setPixmap(filled(100, 50));
    auto *b2 = new IPictureElemnt;
    b2->setPixmap(filled(40, 40));
    b2->setPos(150, 80);
    board->currentSlide()->add(a, false);
    board->currentSlide()->add(b2, false);
    // The plain frame's rules: its unlock area sits beside the top-right handle.
    auto *frame = new IElementFrame(board);
    board->setElementFrame(frame);
    // Centre of an area as a whole pixel, the form in which hitTest() takes its point.
    auto mid = [&](QRectF r) { return r.center().toPoint(); };
    // One element with middle handles: every handle answers.
    frame->setSelect({ a }, true);
    QCOMPARE(frame->hitTest(mid(frame->getRightMidArea())), int(IElementFrame::HitRightMid));
    QCOMPARE(frame->hitTest(mid(frame->getTopMidArea())), int(IElementFrame::HitTopMid));
    // Two elements: no middle handles, corners and rotation still.
    frame->setSelect({ a, b2 }, true);
    // The middle areas still have a rectangle when two elements are selected; hitTest() itself has
    // to refuse them, though one of the two elements offers these handles.
    QCOMPARE(frame->hitTest(mid(frame->getRightMidArea())), int(IElementFrame::HitNone));
    QCOMPARE(frame->hitTest(mid(frame->getLeftMidArea())), int(IElementFrame::HitNone));
    QCOMPARE(frame->hitTest(mid(frame->getBottomRightArea())), int(IElementFrame::HitBottomRight));
    QCOMPARE(frame->hitTest(mid(frame->getRotationArea())), int(IElementFrame::HitRotation));
    // The unlock area wins over the top-right handle it touches.
    const QRectF unlock = frame->getUnlockAread();
    // The unlock area's left edge is the handle's right edge, and QRectF::contains() counts edges
    // as inside, so the point belongs to both.
    const QPoint edge(int(unlock.left()), int(unlock.center().y()));
    QVERIFY(frame->getTopRightArea().contains(edge));
    QCOMPARE(frame->hitTest(edge), int(IElementFrame::HitUnlock));
    QCOMPARE(frame->getCursor(mid(frame->getBottomLeftArea())).shape(), Qt::SizeBDiagCursor);
    // An empty selection leaves the frame as it was.
    frame->setSelect({}, false);
    // Still the two elements from the last real selection: an empty list neither clears nor hides
    // the frame.
    QCOMPARE(frame->eventSource().size(), 2);
    QVERIFY(frame->isVisible());
}

// Corners scale both sides by the mean of the two factors. A drag by (10, 20) gives 110 / 100 =
// 1.1 and 70 / 50 = 1.4, mean 1.25, so 125 x 62.5. From the top left the corner (300, 200) stays,
// which puts the origin at 300 - 125 = 175 and 200 - 62.5 = 137.5. Middle handles ignore the other
// axis. The last row would give a width of -200 and stops at 20.
void TestElementFrame::drags_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QRectF>("expected");
    // A 100 x 50 picture at (200, 150) on an unzoomed board.
    QTest::newRow("bottom-right corner, mean factor")
        << int(IElementFrame::HitBottomRight) << QPoint(10, 20) << QRectF(200, 150, 125, 62.5);
    QTest::newRow("top-left corner, bottom-right pinned")
        << int(IElementFrame::HitTopLeft) << QPoint(-10, -20) << QRectF(175, 137.5, 125, 62.5);
    QTest::newRow("right middle, one axis")
        << int(IElementFrame::HitRightMid) << QPoint(30, 40) << QRectF(200, 150, 130, 50);
    QTest::newRow("bottom middle, one axis")
        << int(IElementFrame::HitBottomMid) << QPoint(40, 25) << QRectF(200, 150, 100, 75);
    QTest::newRow("never below the minimum")
        << int(IElementFrame::HitRightMid) << QPoint(-300, 0) << QRectF(200, 150, 20, 50);
}

// Drags one handle with real widget events, then checks the element's box, the signals and the
// frame's state after the release.
void TestElementFrame::drags()
{
    QFETCH(int, handle);
    QFETCH(QPoint, by);
    QFETCH(QRectF, expected);
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(900, 700));
    IBoard *board = host.board;
    board->resetTransform();
    auto *pic = new WidePicture;
    pic->setPixmap(filled(100, 50));
    board->currentSlide()->add(pic, false);
    // Puts the picture at view point (200, 150), wherever that is in the scene. The origin kept
    // below is the offset between the two, and it is taken off the result so that the table can
    // use view numbers.
    pic->setPos(board->mapToScene(QPoint(200, 150)));
    const QPointF origin = pic->scenePos() - QPointF(200, 150);
    IElementFrame *frame = board->elementFrame();
    frame->setSelect({ pic }, true);
    // A check on the set-up: the handle areas and the scale factors start from this 100 x 50 box.
    QCOMPARE(frame->innerSize(), QSizeF(100, 50));
    // The spies are created after the selection, so they count what the drag emits and nothing
    // from setting up.
    QSignalSpy before(frame, &IElementFrame::transformBeforeChanged);
    QSignalSpy after(frame, &IElementFrame::transformAfterChanged);
    // Indexed by the HitTest value in the handle column, so the order must match the enumeration.
    // The three empty entries fill the values before the top-left handle; with a different order
    // the test would drag the wrong handle.
    const QRectF areas[] = { {},
                             {},
                             {},
                             frame->getTopLeftArea(),
                             frame->getTopMidArea(),
                             frame->getTopRightArea(),
                             frame->getRightMidArea(),
                             frame->getBottomRightArea(),
                             frame->getBottomMidArea(),
                             frame->getBottomLeftArea(),
                             frame->getLeftMidArea() };
    dragWidget(frame, areas[handle].center().toPoint(), by);
    // Taken back to view numbers. The comparison allows 0.01, as the box comes out of
    // floating-point scaling.
    const QRectF got = getRealBoundingRect(pic).translated(-origin);
    QVERIFY2(qAbs(got.left() - expected.left()) < 0.01 && qAbs(got.top() - expected.top()) < 0.01
                 && qAbs(got.width() - expected.width()) < 0.01
                 && qAbs(got.height() - expected.height()) < 0.01,
             qPrintable(QStringLiteral("got %1,%2 %3x%4")
                            .arg(got.left())
                            .arg(got.top())
                            .arg(got.width())
                            .arg(got.height())));
    // One signal before and one after for a whole drag, however many moves it contains.
    QCOMPARE(before.count(), 1);
    QCOMPARE(after.count(), 1);
    QVERIFY(frame->innerSize().width() >= 20);
    // The release must end the scaling state, or the frame would take itself to be in the middle
    // of a drag.
    QVERIFY(!frame->isScaling());
}

// The frame takes its lock from the element, so the picture is locked before it is selected. Drags
// on a corner and in the middle would otherwise scale and move it; here neither its position nor
// its size may change.
void TestElementFrame::lockedFrame()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(800, 600));
    IBoard *board = host.board;
    auto *pic = new IPictureElemnt;
    pic->setPixmap(filled(80, 60));
    pic->setLocked(true);
    board->currentSlide()->add(pic, false);
    IElementFrame *frame = board->elementFrame();
    frame->setSelect({ pic }, true);
    QVERIFY(frame->isLocked());
    const QPointF at = pic->scenePos();
    // Presses off the padlock do nothing.
    dragWidget(frame, frame->getBottomRightArea().center().toPoint(), QPoint(30, 30));
    dragWidget(frame, QPoint(frame->width() / 2, frame->height() / 2), QPoint(30, 30));
    QCOMPARE(pic->scenePos(), at);
    QCOMPARE(getRealBoundingRect(pic).size(), QSizeF(80, 60));
    QVERIFY(pic->isLocked());
    // The padlock unlocks frame and element.
    sendMouse(frame, QEvent::MouseButtonPress, frame->getUnlockAread().center().toPoint());
    sendMouse(frame, QEvent::MouseButtonRelease, frame->getUnlockAread().center().toPoint());
    QVERIFY(!frame->isLocked());
    QVERIFY(!pic->isLocked());
}

// A drag inside the frame moves picture and frame by the same amount. The second half repeats the
// drag with two fingers down and expects no further movement.
void TestElementFrame::moveAndTouch()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(800, 600));
    IBoard *board = host.board;
    // Without zoom the 30 x 12 pixels dragged on the widget are also 30 x 12 in the scene, so both
    // can be compared with the same step.
    board->resetTransform();
    auto *pic = new IPictureElemnt;
    pic->setPixmap(filled(80, 60));
    board->currentSlide()->add(pic, false);
    IElementFrame *frame = board->elementFrame();
    frame->setSelect({ pic }, true);
    const QPoint framePos = frame->pos();
    const QPointF at = getRealBoundingRect(pic).topLeft();
    const QPoint inside(frame->width() / 2, frame->height() / 2);
    dragWidget(frame, inside, QPoint(30, 12));
    QCOMPARE(getRealBoundingRect(pic).topLeft(), at + QPointF(30, 12));
    QCOMPARE(frame->pos(), framePos + QPoint(30, 12));
    // Two fingers together: the mouse synthesised from them does nothing.
    QTouchDevice *device = QTest::createTouchDevice();
    // The touch sequence sends its event when the temporary is destroyed at the end of the
    // statement, so both presses arrive in one event.
    QTest::touchEvent(frame, device)
        .press(0, inside, frame)
        .press(1, inside + QPoint(20, 0), frame);
    QVERIFY(frame->isMultiTouch());
    dragWidget(frame, inside, QPoint(40, 40));
    // Still the offset from the first drag; had the 40 x 40 drag counted, it would be (70, 52).
    QCOMPARE(getRealBoundingRect(pic).topLeft(), at + QPointF(30, 12));
    // Both fingers have to be lifted to leave the multi-touch state, in which mouse input is
    // ignored.
    QTest::touchEvent(frame, device)
        .release(0, inside, frame)
        .release(1, inside + QPoint(20, 0), frame);
    QVERIFY(!frame->isMultiTouch());
}

// Turns by too large a step in one event are dropped, smaller ones applied. From 0 to 25 degrees
// nothing may change; from 0 to -10 the group turns by exactly -10. The limit lies somewhere
// between these two, and the test does not fix it.
void TestElementFrame::pinchJump()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_SCANNER, QSize(800, 600));
    IBoard *board = host.board;
    auto *pic = new IPictureElemnt;
    pic->setPixmap(filled(80, 60));
    board->currentSlide()->add(pic, false);
    IElementFrame *frame = board->elementFrame();
    frame->setSelect({ pic }, true);
    const QRectF was = getRealBoundingRect(pic);
    // Filled by hand and passed straight to the frame, so no gesture recogniser is involved. The
    // events hold a pointer to it, and it outlives them both.
    QPinchGesture pinch;
    pinch.setChangeFlags(QPinchGesture::RotationAngleChanged);
    pinch.setLastRotationAngle(0);
    pinch.setRotationAngle(25);
    QGestureEvent jump({ &pinch });
    frame->inputGestureEvent(&jump);
    QCOMPARE(getRealBoundingRect(pic), was);
    QCOMPARE(frame->getItemGroup()->rotation(), 0.0);
    // The last angle is still 0, since nothing has changed it, so this event is a step of -10 and
    // not one of -35.
    pinch.setRotationAngle(-10);
    QGestureEvent step({ &pinch });
    frame->inputGestureEvent(&step);
    QCOMPARE(frame->getItemGroup()->rotation(), -10.0);
    QVERIFY(getRealBoundingRect(pic) != was);
}

// Walks the camera frame through lock, unlock and delete in one go; each stage starts from the
// state the one before it left.
void TestElementFrame::cameraFrameButtons()
{
    BoardHost host(ZK_IBOARD_ENUM::SCENE_VISUALIZER, QSize(800, 600));
    IBoard *board = host.board;
    auto *frame = new ICameraElementFrame(board);
    board->setElementFrame(frame);
    auto *pic = new IPictureElemnt;
    pic->setPixmap(filled(160, 90));
    board->currentSlide()->add(pic, false);
    frame->setSelect({ pic }, true);
    frame->showFrame(true);
    QVERIFY(frame->menuWidget()->isVisible());
    // Lock hides the menu; the padlock brings it back.
    QTest::mouseClick(frame->menuWidget()->findChild<QToolButton *>("lockButton"), Qt::LeftButton);
    QVERIFY(frame->isLocked());
    QVERIFY(pic->isLocked());
    QVERIFY(!frame->menuWidget()->isVisible());
    // The press alone must unlock; no release is sent before the checks.
    sendMouse(frame, QEvent::MouseButtonPress, frame->getUnlockAread().center().toPoint());
    QVERIFY(!frame->isLocked());
    QVERIFY(frame->menuWidget()->isVisible());
    // Delete hides frame and menu, says so once and leaves the element on the board.
    QSignalSpy deleted(frame, &ICameraElementFrame::sgDelete);
    QTest::mouseClick(frame->menuWidget()->findChild<QToolButton *>("deleteButton"),
                      Qt::LeftButton);
    QCOMPARE(deleted.count(), 1);
    QVERIFY(!frame->isVisible());
    QVERIFY(!frame->menuWidget()->isVisible());
    // The picture still has a scene: the frame reports the wish to delete, and removing the
    // element is left to whoever handles the signal.
    QVERIFY(pic->scene());
}

// Calls the frame's gesture slots directly with null arguments and sets the vectors by hand, so
// the numbers in the records can be worked out without touch input.
void TestElementFrame::transformRecords()
{
    QWidget parent;
    IElementFrame frame(&parent);
    QList<int> started;
    QList<QPointF> centres;
    QList<QRectF> afters;
    double totalRotation = 0;
    QVector2D totalScale;
    // The slots copy the values out of the parameters, so the checks at the end do not depend on
    // how long those objects live.
    connect(&frame, &IElementFrame::transformStarted, this,
            [&](TransformStartedParamter *p) { started << p->type; });
    connect(&frame, &IElementFrame::transformDelta, this, [&](TransformDeltaParamter *p) {
        centres << p->delta->center();
        afters << p->boundsAfter;
    });
    connect(&frame, &IElementFrame::transformCompleted, this, [&](TransformCompletedParamter *p) {
        totalRotation = p->delta->rotation();
        totalScale = p->delta->scale();
    });
    frame.onScaleStarted(nullptr);
    // Set after the start and before the deltas, which work from these values. The right side
    // moves in by 10 and the bottom by 20, so 100 x 50 becomes 90 x 30, and the direction (0, 1)
    // stands at 90 degrees.
    frame.setTransformVectors(QRectF(0, 0, 100, 50), QVector2D(5, 5), QVector2D(10, 20),
                              QVector2D(0, 1));
    frame.onScaleDelta(nullptr);
    frame.onRotationDelta(nullptr);
    frame.onScaleCompleted(nullptr);
    // One start for the whole gesture, although a rotation step follows the scale step.
    QCOMPARE(started, QList<int>({ TransformDelta::Scale }));
    // Right and bottom moved in by 10 and 20: the top-left corner stays.
    QCOMPARE(afters.first(), QRectF(0, 0, 90, 30));
    QCOMPARE(centres.first(), QPointF(0, 0));
    QCOMPARE(totalRotation, 90.0);
    // 90 / 100 = 0.9 and 30 / 50 = 0.6. QVector2D stores floats, hence the float constants and the
    // tolerance. The total has to keep the scale although the rotation came after it.
    QVERIFY(qAbs(totalScale.x() - 0.9f) < 1e-6f && qAbs(totalScale.y() - 0.6f) < 1e-6f);
}

QTEST_MAIN(TestElementFrame)
#include "tst_elementframe.moc"
