// The spotlight on the real Visualizer page: its zones at scale 1 and 2, moves and resizes
// with their limits, the curtains, the shape cycle, clicks routed by its mask, page resizes
// and pinches.

#include "../../testtime.h"
#include "app/iappstate.h"
#include "toolstest.h"

#include "customui/visualizer/ipresentationtools.h"

#include <QGestureEvent>
#include <QPinchGesture>
#include <QToolButton>
#include <private/qgesture_p.h>

namespace {

// The page's own spotlight, looked up afresh on each call and shared by the tests below; zones()
// alone builds a separate one.
ISpotlightWidget *spot()
{
    return vtest::page()->spotlightWidget;
}

// Rounds down to whole pixels: a hole at 760 and 400 wide has its right column at 1159, so the
// centre is (760 + 1159) / 2 = 959. Tests that compare centres therefore allow a difference of 1.
QPoint centre(const QRect &r)
{
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

// Changes shape as a user does, through the button, so each step also emits the widget's signals.
// It relies on the button cycling through every shape: from the ellipse, TopBottom takes three
// clicks. A shape outside the cycle would keep the loop running for ever.
void setShape(ISpotlightWidget *s, ISpotlightWidget::MASK_TYPE shape)
{
    while (s->shape() != shape)
        s->shapeButton()->click();
}

bool sendPinch(ISpotlightWidget *s, double factor, Qt::GestureState state)
{
    // The gesture can live on the stack because sendEvent() delivers before it returns.
    QPinchGesture gesture;
    gesture.setScaleFactor(factor);
    // QPinchGesture has no public setter for its state, so it is written through Qt's private
    // class, which is what the private header is included for.
    static_cast<QGesturePrivate *>(QObjectPrivate::get(&gesture))->state = state;
    QGestureEvent event(QList<QGesture *> { &gesture });
    return QApplication::sendEvent(s, &event);
}

// A point on the dimmed part, clear of the hole, the tool bar and the page's controls.
QPoint dimPoint(ISpotlightWidget *s)
{
    // Measured from the frame, not the hole, because the handle zones fill the margin between the
    // two and a press there would resize instead of move. The left side is used because the tool
    // bar stands to the right of the frame.
    const QRect f = s->frameRect();
    return QPoint(f.left() - 150, f.top() + 40);
}

} // namespace

// Runs all tests on one page, opened once: init() shows the spotlight through the left bar and
// cleanup() closes it. Tests leave shapes, curtain edges and hole positions changed and count on
// closing and showing to restore the defaults; shapeCycle(), for one, expects the initial curtain
// edges although curtainLimits() has dragged them to the far side.
class TestSpotlight : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QSignalSpy can store the argument of changeShape() only if its type is registered;
        // shapeCycle() reads it back.
        qRegisterMetaType<ISpotlightWidget::MASK_TYPE>();
        // A third of the default rates: the tools only wait for frames.
        pagetest::setCameras({ { pagetest::kDefaultGroup, pagetest::kSlowCamera } });
        appState().camera.resolution.size = QSize(1920, 1080);
        QVERIFY(vtest::openPage());
    }
    void init()
    {
        if (!spot()->isVisible())
            vtest::page()->leftBar->button(IVisualizerLeftbar::Spotlight)->click();
        QVERIFY(spot()->isVisible());
        // Holds whatever shape the previous test ended on, so every test may start from the
        // ellipse without setting it.
        QCOMPARE(spot()->shape(), ISpotlightWidget::Ellipse);
    }
    void cleanup()
    {
        if (spot()->isVisible())
            spot()->closeButton()->click();
        // Checked after every test, also when the spotlight was already hidden and the close
        // button was not clicked, as after resetHides().
        QVERIFY(vtest::page()->leftBar->isEnable(IVisualizerLeftbar::ReadingAid));
    }
    void cleanupTestCase() { vtest::leavePage(); }

    // The handle zones, the defaults and the tool bar's place at scale 1 and 2.
    void zones_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("scale 1") << 1.0;
        QTest::newRow("scale 2") << 2.0;
    }
    // Builds a spotlight on a bare host of known size, so the expected pixels don't depend on the
    // page's layout. Handles are numbered 1 left, 2 top, 3 right, 4 bottom, then 5 to 8 for the
    // corners top-left, top-right, bottom-left and bottom-right; 0 is no handle. Each zone is
    // probed at two opposite corners, and 0 in the hole and just outside. The frame's last column
    // and row belong to no zone: at scale 1 the right zone ends at 1173, and 1174 gives 0.
    void zones()
    {
        QFETCH(double, scale);
        // The scale is a global, changed only while the widget is built and initialised. It is put
        // back before the first check because a failing QCOMPARE returns at once and would leave
        // the wrong scale to later tests. The checks thus also need the widget to keep the sizes
        // it was initialised with.
        const double saved = IGSQUARERATE;
        IGSQUARERATE = scale;
        QWidget host;
        host.resize(1920, 1080);
        auto *s = new ISpotlightWidget(&host);
        s->InitData();
        IGSQUARERATE = saved;

        // At scale 1 the hole is 400 wide with a margin of 15, so it starts at (760, 340) and the
        // frame at (745, 325), 430 wide. At scale 2 it is 800 with a margin of 30, starting at
        // (560, 140).
        const int w = int(400 * scale), m = int(15 * scale);
        const int x = (1920 - w) / 2, y = (1080 - w) / 2, h = w;
        QCOMPARE(s->holeRect(), QRect(x, y, w, h));
        QCOMPARE(s->frameRect(), QRect(x - m, y - m, w + 2 * m, h + 2 * m));
        QCOMPARE(s->topBottomEdge(), int(80 * scale));
        QCOMPARE(s->leftRightEdge(), int(130 * scale));
        // The limit is the host's smaller side and doesn't grow with the scale.
        QCOMPARE(s->maximumHole(), 1080);
        QCOMPARE(s->toolBar()->x(), int(s->frameRect().right() + 20 * scale));
        QVERIFY(s->toolBar()->height() > s->toolBar()->width()); // vertical
        // clang-format off
        const QList<QPair<QPoint, int>> cases = {
            {{x - m, y}, 1},             {{x - 1, y + h - 1}, 1},
            {{x, y - m}, 2},             {{x + w - 1, y - 1}, 2},
            {{x + w - 1, y}, 3},         {{x + w + m - 2, y + h - 1}, 3},  // right starts on the last column
            {{x, y + h - 1}, 4},         {{x + w - 2, y + h + m - 2}, 4},
            {{x - m, y - m}, 5},         {{x - 1, y - 1}, 5},
            {{x + w, y - m}, 6},         {{x + w + m - 2, y - 1}, 6},
            {{x - m, y + h}, 7},         {{x - 1, y + h + m - 2}, 7},
            {{x + w, y + h}, 8},         {{x + w + m - 2, y + h + m - 2}, 8},
            {{x + w / 2, y + h / 2}, 0}, {{x - m - 1, y}, 0},
            {{x + w + m - 1, y}, 0},     {{x, y + h + m - 1}, 0},
        };
        // clang-format on
        for (const auto &c : cases)
            QVERIFY2(s->handleAt(c.first) == c.second,
                     qPrintable(QString("(%1,%2) gave %3, not %4")
                                    .arg(c.first.x())
                                    .arg(c.first.y())
                                    .arg(s->handleAt(c.first))
                                    .arg(c.second)));
    }

    // Dragging the dimmed part moves the hole; its centre stops on each page edge.
    void moveStops_data()
    {
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<QPoint>("expected"); // -1: the page's width or height
        QTest::newRow("left") << QPoint(-4000, 0) << QPoint(0, -2);
        QTest::newRow("right") << QPoint(4000, 0) << QPoint(-1, -2);
        QTest::newRow("up") << QPoint(0, -4000) << QPoint(-2, 0);
        QTest::newRow("down") << QPoint(0, 4000) << QPoint(-2, -1);
    }
    void moveStops()
    {
        QFETCH(QPoint, by);
        QFETCH(QPoint, expected);
        ISpotlightWidget *s = spot();
        const QPoint before = centre(s->holeRect());
        const QSize size = s->holeRect().size();
        const QPoint from = dimPoint(s);
        ttest::drag(s, from, from + by, 4);
        const QPoint after = centre(s->holeRect());
        const int W = vtest::page()->width(), H = vtest::page()->height();
        // In the expected values -2 means the coordinate stays as it was, -1 the page's far edge
        // and 0 the near one. For "left", (0, -2) gives x = 0 and the old y.
        const int ex = expected.x() == -2 ? before.x() : expected.x() == -1 ? W : 0;
        const int ey = expected.y() == -2 ? before.y() : expected.y() == -1 ? H : 0;
        QVERIFY2(qAbs(after.x() - ex) <= 1 && qAbs(after.y() - ey) <= 1,
                 qPrintable(QString("centre %1,%2").arg(after.x()).arg(after.y())));
        // The hole may hang half outside the page; it is neither cut nor shrunk there.
        QCOMPARE(s->holeRect().size(), size);
    }

    // The ellipse's rim follows the pointer between the minimum and the page's smaller side.
    void ellipseResizeLimits()
    {
        ISpotlightWidget *s = spot();
        const QPoint c = centre(s->holeRect());
        // Seven pixels past the hole's right side, about the middle of the handle margin at scale
        // 1.
        const QPoint rim = c + QPoint(s->holeRect().width() / 2 + 7, 0);
        ttest::press(s, rim);
        // The steps are small on purpose. The centre stays, so 4 pixels of pointer travel change
        // the diameter by about 8; stopping at the last step within the limit leaves the hole no
        // further than that from it, which the tolerance of 12 covers.
        for (int x = rim.x(); x <= rim.x() + 600; x += 4)
            ttest::move(s, QPoint(x, c.y()));
        ttest::release(s, QPoint(rim.x() + 600, c.y()));
        const int max = s->maximumHole();
        QCOMPARE(max, qMin(vtest::page()->width(), vtest::page()->height()));
        QVERIFY2(s->holeRect().width() <= max && s->holeRect().width() >= max - 12,
                 qPrintable(QString::number(s->holeRect().width())));
        QCOMPARE(s->holeRect().height(), s->holeRect().width());

        // Centre and rim are read again because the hole has grown and the old rim point now lies
        // inside it. The pointer then goes right to the centre, where the diameter would be near
        // 0, so only the minimum can stop the shrinking.
        const QPoint c2 = centre(s->holeRect());
        const QPoint rim2 = c2 + QPoint(s->holeRect().width() / 2 + 7, 0);
        ttest::press(s, rim2);
        for (int x = rim2.x(); x >= c2.x(); x -= 4)
            ttest::move(s, QPoint(x, c2.y()));
        ttest::release(s, c2);
        QVERIFY2(s->holeRect().width() >= s->minimumHole()
                     && s->holeRect().width() <= s->minimumHole() + 12,
                 qPrintable(QString::number(s->holeRect().width())));
    }

    // A rectangle resized by one edge or corner grows both axes by the same amount about its
    // centre: the width-minus-height difference stays.
    void rectangleResize_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPoint>("by");
        // The change in width and height, twice the travel that counts because the centre stays:
        // 30 outwards on the right edge gives 60. For the top-left corner the larger outward
        // travel counts, (-10, -30) giving 60; for the bottom-right the smaller, (30, 10) giving
        // 20.
        QTest::addColumn<int>("grow");
        QTest::newRow("right out") << 3 << QPoint(30, 0) << 60;
        QTest::newRow("left in") << 1 << QPoint(25, 0) << -50;
        QTest::newRow("top out") << 2 << QPoint(0, -20) << 40;
        QTest::newRow("bottom in") << 4 << QPoint(0, -40) << -80;
        QTest::newRow("top-left out") << 5 << QPoint(-10, -30) << 60;
        QTest::newRow("bottom-right out") << 8 << QPoint(30, 10) << 20; // a = max(dx, dy)
        // On these two corners the result matches the horizontal travel of 20, not the vertical
        // 30: inwards gives -40, outwards 40.
        QTest::newRow("top-right in") << 6 << QPoint(-20, 30) << -40;
        QTest::newRow("top-right out") << 6 << QPoint(20, -30) << 40;
        QTest::newRow("bottom-left out") << 7 << QPoint(-20, 30) << 40;
        QTest::newRow("bottom-left in") << 7 << QPoint(20, -30) << -40;
    }
    void rectangleResize()
    {
        QFETCH(int, handle);
        QFETCH(QPoint, by);
        QFETCH(int, grow);
        ISpotlightWidget *s = spot();
        setShape(s, ISpotlightWidget::Rectangle);
        // A first resize by the right edge alone grows both axes.
        const QRect start = s->holeRect();
        const int m = int(15 * IGSQUARERATE);
        const QPoint right(start.right() + m / 2, start.center().y());
        ttest::drag(s, right, right + QPoint(40, 0), 1);
        QCOMPARE(s->holeRect().size(), start.size() + QSize(80, 80));
        // The zone's middle point for the handle.
        const QRect r = s->holeRect();
        // The points stand in handle order, so handle n is at index n - 1. Right and bottom use w
        // - 1 and h - 1 because the hole's last column is x + w - 1.
        const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        const QPoint points[] = {
            { x - m / 2, y + h / 2 },         { x + w / 2, y - m / 2 },
            { x + w - 1 + m / 2, y + h / 2 }, { x + w / 2, y + h - 1 + m / 2 },
            { x - m / 2, y - m / 2 },         { x + w - 1 + m / 2, y - m / 2 },
            { x - m / 2, y + h - 1 + m / 2 }, { x + w - 1 + m / 2, y + h - 1 + m / 2 },
        };
        const QPoint from = points[handle - 1];
        // Makes sure the press will hit the intended handle, so that a misplaced zone isn't
        // mistaken for a wrong resize.
        QCOMPARE(s->handleAt(from), handle);
        const QPoint c = centre(r);
        ttest::drag(s, from, from + by, 1);
        QCOMPARE(s->holeRect().size(), r.size() + QSize(grow, grow));
        QCOMPARE(s->holeRect().width() - s->holeRect().height(), w - h);
        QVERIFY(qAbs(centre(s->holeRect()).x() - c.x()) <= 1);
        QVERIFY(qAbs(centre(s->holeRect()).y() - c.y()) <= 1);
    }

    // Curtain edges stop 80 from the page's left or top edge and at its width or height.
    void curtainLimits_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("left-right") << int(ISpotlightWidget::LeftRight);
        QTest::newRow("top-bottom") << int(ISpotlightWidget::TopBottom);
    }
    void curtainLimits()
    {
        QFETCH(int, shape);
        ISpotlightWidget *s = spot();
        setShape(s, ISpotlightWidget::MASK_TYPE(shape));
        const bool lr = shape == ISpotlightWidget::LeftRight;
        auto edge = [&] { return lr ? s->leftRightEdge() : s->topBottomEdge(); };
        // A point on the curtain's bar, which lies just inside the edge. Both lambdas read the
        // widget anew, so bar2 has to be computed after the first drag has moved the edge.
        auto on = [&](int e) {
            return lr ? QPoint(e - 7, s->height() / 4) : QPoint(s->width() / 4 * 3, e - 7);
        };
        const QPoint bar = on(edge());
        ttest::drag(s, bar, lr ? QPoint(-300, bar.y()) : QPoint(bar.x(), -300));
        QCOMPARE(edge(), int(80 * IGSQUARERATE));
        const QPoint bar2 = on(edge());
        ttest::drag(s, bar2, bar2 + (lr ? QPoint(3000, 0) : QPoint(0, 3000)));
        QCOMPARE(edge(), lr ? s->width() : s->height());
        // A press beside the bar drags nothing.
        const QPoint beside = on(edge() / 2);
        // Half-way into the curtain, far from its bar; the edge must stay at the full width or
        // height reached above.
        ttest::drag(s, beside, beside + QPoint(-100, -100));
        QCOMPARE(edge(), lr ? s->width() : s->height());
    }

    // Four clicks return to the ellipse; the bar lies flat only for the top curtain; the hole
    // and the curtain edges stay across the changes.
    void shapeCycle()
    {
        ISpotlightWidget *s = spot();
        QSignalSpy shapes(s, &ISpotlightWidget::changeShape);
        QSignalSpy updates(s, &ISpotlightWidget::updated);
        const QPoint from = dimPoint(s);
        // The hole is moved off its default place first, otherwise a shape change that centred it
        // again would go unnoticed.
        ttest::drag(s, from, from + QPoint(-100, 50), 2);
        const QRect hole = s->holeRect();
        const QList<int> expected = { 1, 2, 3, 0 };
        for (int shape : expected) {
            s->shapeButton()->click();
            QCOMPARE(int(s->shape()), shape);
            QCOMPARE(s->toolBar()->width() > s->toolBar()->height(), shape == 3);
            QCOMPARE(s->holeRect(), hole);
        }
        QCOMPARE(shapes.size(), 4);
        QCOMPARE(updates.size(), 4);
        // The third click goes from shape 2 to 3, so the signal carries the new shape, not the one
        // being left.
        QCOMPARE(shapes.at(2).at(0).value<ISpotlightWidget::MASK_TYPE>(),
                 ISpotlightWidget::TopBottom);
        QCOMPARE(s->leftRightEdge(), int(50 * IGSQUARERATE + 80 * IGSQUARERATE));
        QCOMPARE(s->topBottomEdge(), int(80 * IGSQUARERATE));
    }

    // Clicks in the hole or beside a curtain reach the board; on the dimmed part they don't.
    void clicksThrough_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("ellipse hole") << 0 << "hole" << true;
        QTest::newRow("ellipse dim") << 0 << "dim" << false;
        QTest::newRow("ellipse hole corner") << 0 << "corner" << false;
        QTest::newRow("rectangle corner") << 1 << "corner" << true;
        QTest::newRow("rectangle dim") << 1 << "dim" << false;
        QTest::newRow("left curtain beside") << 2 << "beside" << true;
        QTest::newRow("left curtain on") << 2 << "on" << false;
        QTest::newRow("top curtain beside") << 3 << "beside" << true;
        QTest::newRow("top curtain on") << 3 << "on" << false;
    }
    void clicksThrough()
    {
        QFETCH(int, shape);
        QFETCH(QString, where);
        QFETCH(bool, reaches);
        ISpotlightWidget *s = spot();
        setShape(s, ISpotlightWidget::MASK_TYPE(shape));
        // The corner point, 4 pixels in from the hole's top left, tells the two masks apart. In a
        // 400 pixel circle it is about 277 from the centre, beyond the radius of 200, hence
        // dimmed; in the rectangle it is open.
        const QRect hole = s->holeRect();
        QPoint p;
        if (where == "hole")
            p = centre(hole);
        else if (where == "corner")
            p = hole.topLeft() + QPoint(4, 4);
        else if (where == "dim")
            p = dimPoint(s);
        else if (shape == 2)
            p = where == "beside" ? QPoint(s->leftRightEdge() + 200, s->height() / 4)
                                  : QPoint(s->leftRightEdge() - 30, s->height() / 4);
        else
            p = where == "beside" ? QPoint(s->width() * 3 / 4, s->topBottomEdge() + 200)
                                  : QPoint(s->width() * 3 / 4, s->topBottomEdge() - 40);
        QSignalSpy board(vtest::page()->board, &IBoard::sgClickOnBoard);
        ttest::click(s, p);
        // Exactly one signal is expected, so a click delivered twice would fail as well.
        QCOMPARE(board.size(), reaches ? 1 : 0);
    }

    // Resizing the page while shown centres the hole again and keeps its size.
    void pageResizeRecentres()
    {
        ISpotlightWidget *s = spot();
        const QPoint from = dimPoint(s);
        // Off centre first, so that the centring after the resize can be seen.
        ttest::drag(s, from, from + QPoint(-200, -100), 2);
        const QSize size = s->holeRect().size();
        QWidget *window = pagetest::frame();
        window->resize(1600, 900);
        QTRY_COMPARE_WITH_TIMEOUT(s->width(), vtest::page()->width(), kHangMs);
        QCOMPARE(s->holeRect(),
                 QRect(QPoint((s->width() - size.width()) / 2, (s->height() - size.height()) / 2),
                       size));
        QCOMPARE(s->maximumHole(), qMin(vtest::page()->width(), vtest::page()->height()));
        // Later tests share this window, so its size is restored and waited for before the test
        // ends.
        window->resize(1920, 1080);
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), 1920, kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(s->width(), vtest::page()->width(), kHangMs);
    }

    // A pinch resizes the hole about its centre and blocks mouse drags until it ends.
    void pinch()
    {
        ISpotlightWidget *s = spot();
        const QRect start = s->holeRect();
        QVERIFY(sendPinch(s, 1.0, Qt::GestureStarted));
        QVERIFY(s->isGestureActive());
        // With a 400 pixel hole g is 100: it grows to 500 and its top left moves by 50 each way.
        const int g = int(0.25 * start.width());
        QVERIFY(sendPinch(s, 1.25, Qt::GestureUpdated));
        QCOMPARE(s->holeRect().size(), start.size() + QSize(g, g));
        QCOMPARE(s->holeRect().topLeft(), start.topLeft() - QPoint(g / 2, g / 2));
        // Beyond the page's smaller side nothing changes; shrinking below the minimum neither.
        const int w = s->holeRect().width();
        // A step outside the limits is dropped whole, not clamped: from 500, a factor of 10 would
        // give 5000 and 0.05 would give 25, and both leave 500.
        QVERIFY(sendPinch(s, 10.0, Qt::GestureUpdated));
        QCOMPARE(s->holeRect().width(), w);
        QVERIFY(sendPinch(s, 0.05, Qt::GestureUpdated));
        QCOMPARE(s->holeRect().width(), w);
        QVERIFY(sendPinch(s, 0.9, Qt::GestureUpdated));
        // Each factor applies to the current width, not to the one at the start: 500 goes to 450,
        // where 0.9 of the original 400 would be 360.
        QCOMPARE(s->holeRect().width(), w + int(-0.1 * w));
        const QRect pinched = s->holeRect();
        // Taken after the pinch, so it is clear of the resized frame. The same drag is sent twice
        // from here: ignored during the gesture, moving the hole by 100 after it.
        const QPoint from = dimPoint(s);
        ttest::drag(s, from, from + QPoint(-100, 0), 2);
        QCOMPARE(s->holeRect(), pinched);
        QVERIFY(sendPinch(s, 1.0, Qt::GestureFinished));
        QVERIFY(!s->isGestureActive());
        ttest::drag(s, from, from + QPoint(-100, 0), 2);
        QCOMPARE(s->holeRect(), pinched.translated(-100, 0));
        // A cancelled pinch ends the block too.
        QVERIFY(sendPinch(s, 1.0, Qt::GestureStarted));
        QVERIFY(sendPinch(s, 1.0, Qt::GestureCanceled));
        QVERIFY(!s->isGestureActive());
    }

    // Hidden by the page's reset: no closed(), Reading Aid enabled by the reset itself.
    void resetHides()
    {
        QSignalSpy closed(spot(), &ISpotlightWidget::closed);
        vtest::page()->ResetBoard();
        QVERIFY(!spot()->isVisible());
        QCOMPARE(closed.size(), 0);
    }

    void gallery()
    {
        ISpotlightWidget *s = spot();
        // Indexed by the shape's number, so the order must follow MASK_TYPE. Going upwards from
        // the ellipse, each further shape is one click away.
        const char *names[] = { "ellipse", "rectangle", "leftright", "topbottom" };
        for (int shape = 0; shape < 4; ++shape) {
            setShape(s, ISpotlightWidget::MASK_TYPE(shape));
            QVERIFY(ttest::saveGallery(QString("spotlight-") + names[shape]));
        }
    }
};

PAGETEST_MAIN(TestSpotlight)

#include "tst_spotlight.moc"
