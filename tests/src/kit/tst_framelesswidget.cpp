/*
 * Drives a frameless window with hand-made input and checks that its edges and corners resize it,
 * that the cursor matches the zone under the pointer, and that the interior moves it only when
 * told to. init() builds a new window at a known place with a FramelessWidget on it; the tests
 * then send events with press(), hover() and release() and compare geometry or cursor. A drag
 * needs that order, since the press fixes the starting geometry and the release ends the drag.
 * Positions are local to the window, which matters once a drag has moved its origin.
 */
#include "app/iglobals.h"
#include "kit/framelesswidget.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Mouse input as the window system delivers it to the watched widget: presses and releases
// as mouse events, movement as hover moves.
void press(QWidget *w, QPoint local)
{
    QMouseEvent e(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void hover(QWidget *w, QPoint local)
{
    // No global position is passed, so a caller must allow for a window that has moved since the
    // press: the same local point then lies elsewhere on the screen.
    QHoverEvent e(QEvent::HoverMove, local, local);
    QApplication::sendEvent(w, &e);
}

void release(QWidget *w, QPoint local)
{
    QMouseEvent e(QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class TestFramelessWidget : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row, because a drag leaves the window with a geometry
    // the next row does not expect.
    void init()
    {
        IGSQUARERATE = 1.0;
        m_window.reset(new QWidget);
        m_window->setWindowFlags(Qt::FramelessWindowHint);
        m_window->setMinimumSize(300, 200);
        m_window->setGeometry(100, 100, 600, 400);
        m_frameless.reset(new FramelessWidget(m_window.get()));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Set again after exposure: a window manager may place or size a window itself while
        // mapping it, and the tests compare exact rectangles.
        m_window->setGeometry(100, 100, 600, 400);
    }
    void cleanup()
    {
        // The helper was built on the window, so it goes first, while the window still exists.
        m_frameless.reset();
        m_window.reset();
    }

    void dragGeometry_data();
    void dragGeometry();
    void cursorsFollowZones_data();
    void cursorsFollowZones();
    void interiorMovesOnlyWhenEnabled();
    void resizeSwitchActsAtOnce();
    void paddingWaitsForResize();
    void secondWidgetIgnored();

private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<FramelessWidget> m_frameless;
};

void TestFramelessWidget::dragGeometry_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("by");
    QTest::addColumn<QRect>("geometry");
    // Window at (100,100) 600x400, minimum 300x200, padding 8.
    // clang-format off
    QTest::newRow("right +100")            << QPoint(596, 200) << QPoint(100, 0)    << QRect(100, 100, 700, 400);
    // The width would come to 100, so it is held at 300 while the left edge stays put.
    QTest::newRow("right below minimum")   << QPoint(596, 200) << QPoint(-500, 0)   << QRect(100, 100, 300, 400);
    QTest::newRow("left -50")              << QPoint(2, 200)   << QPoint(-50, 0)    << QRect(50, 100, 650, 400);
    // The right edge stays at 700 in a left drag. Moving by 450 would give x 550 and width 150, so
    // the minimum width puts x at 700 - 300 = 400.
    QTest::newRow("left stops at minimum") << QPoint(2, 200)   << QPoint(450, 0)    << QRect(400, 100, 300, 400);
    QTest::newRow("top +30")               << QPoint(300, 3)   << QPoint(0, 30)     << QRect(100, 130, 600, 370);
    QTest::newRow("top stops at minimum")  << QPoint(300, 3)   << QPoint(0, 500)    << QRect(100, 300, 600, 200);
    // The sideways 5 has no effect, because the bottom zone changes only the height.
    QTest::newRow("bottom +60")            << QPoint(300, 397) << QPoint(5, 60)     << QRect(100, 100, 600, 460);
    QTest::newRow("top-left")              << QPoint(1, 1)     << QPoint(-20, -10)  << QRect(80, 90, 620, 410);
    QTest::newRow("top-right")             << QPoint(598, 1)   << QPoint(20, 10)    << QRect(100, 110, 620, 390);
    QTest::newRow("bottom-left")           << QPoint(1, 398)   << QPoint(20, 10)    << QRect(120, 100, 580, 410);
    QTest::newRow("bottom-right minimum")  << QPoint(598, 398) << QPoint(-900, -900) << QRect(100, 100, 300, 200);
    // 592 is 600 - 8, the first column of the right zone. The next row starts one pixel further
    // in, where a drag does nothing by default.
    QTest::newRow("inner edge of zone")    << QPoint(592, 200) << QPoint(10, 0)     << QRect(100, 100, 610, 400);
    QTest::newRow("just inside: interior") << QPoint(591, 200) << QPoint(10, 0)     << QRect(100, 100, 600, 400);
    // clang-format on
}

void TestFramelessWidget::dragGeometry()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, by);
    QFETCH(QRect, geometry);
    QWidget *w = m_window.get();
    press(w, from);
    // Two steps: each one starts again from the press geometry, so nothing drifts.
    hover(w, from + by / 2);
    // Left and top drags move the window's origin, so its shift is taken off to keep the pointer
    // at the intended screen point. For "left -50" the first step puts x at 75; the second hover
    // is then at 2 - 50 + 25 = -23, which is 52 on the screen, 50 left of the press at 102.
    hover(w, from + by - (w->pos() - QPoint(100, 100)));
    QCOMPARE(w->geometry(), geometry);
    release(w, from + by);
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    // This point is interior even in the smallest result, 300x200, so no row starts a zone cursor
    // here.
    hover(w, QPoint(250, 150));
    QCOMPARE(w->geometry(), geometry); // released: moves no longer resize
}

void TestFramelessWidget::cursorsFollowZones_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("shape");
    // clang-format off
    QTest::newRow("left")         << QPoint(0, 200)   << int(Qt::SizeHorCursor);
    QTest::newRow("right")        << QPoint(599, 200) << int(Qt::SizeHorCursor);
    QTest::newRow("top")          << QPoint(300, 0)   << int(Qt::SizeVerCursor);
    QTest::newRow("bottom")       << QPoint(300, 399) << int(Qt::SizeVerCursor);
    QTest::newRow("top-left")     << QPoint(0, 0)     << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right")    << QPoint(599, 0)   << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left")  << QPoint(0, 399)   << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-right") << QPoint(599, 399) << int(Qt::SizeFDiagCursor);
    QTest::newRow("interior")     << QPoint(300, 200) << int(Qt::ArrowCursor);
    // clang-format on
}

void TestFramelessWidget::cursorsFollowZones()
{
    QFETCH(QPoint, at);
    QFETCH(int, shape);
    hover(m_window.get(), at);
    QCOMPARE(int(m_window->cursor().shape()), shape);
}

void TestFramelessWidget::interiorMovesOnlyWhenEnabled()
{
    QWidget *w = m_window.get();
    press(w, QPoint(300, 200));
    hover(w, QPoint(340, 230));
    QCOMPARE(w->geometry(), QRect(100, 100, 600, 400));
    release(w, QPoint(340, 230));

    m_frameless->setMoveEnable(true);
    press(w, QPoint(300, 200));
    hover(w, QPoint(340, 230));
    QCOMPARE(w->geometry(), QRect(140, 130, 600, 400));
    // The window has followed the pointer by (40, 30), so the pointer is over the same local point
    // as at the press.
    release(w, QPoint(300, 200));
}

void TestFramelessWidget::resizeSwitchActsAtOnce()
{
    QWidget *w = m_window.get();
    press(w, QPoint(596, 200));
    // Switched off in the middle of a drag: the next hover must neither resize nor touch the
    // cursor, yet the drag itself is not forgotten.
    m_frameless->setResizeEnable(false);
    w->setCursor(Qt::WaitCursor);
    hover(w, QPoint(650, 200));
    QCOMPARE(w->geometry(), QRect(100, 100, 600, 400));
    QCOMPARE(w->cursor().shape(), Qt::WaitCursor); // no cursor changes either
    m_frameless->setResizeEnable(true);
    hover(w, QPoint(646, 200)); // the zone flag stayed set until the release
    QCOMPARE(w->geometry(), QRect(100, 100, 650, 400));
    release(w, QPoint(646, 200));
}

void TestFramelessWidget::paddingWaitsForResize()
{
    QWidget *w = m_window.get();
    QSignalSpy spy(m_frameless.get(), &FramelessWidget::sgAdjustSize);
    m_frameless->setPadding(20);
    // In a window 600 wide, a zone of 20 would start at 580 and one of 8 starts at 592, so 585
    // tells the two paddings apart.
    hover(w, QPoint(585, 200));
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor); // zones still 8 wide
    // One pixel is enough to bring the new padding in; the right zone now starts at 601 - 20 =
    // 581.
    w->resize(601, 400);
    QCOMPARE(spy.count(), 1);
    hover(w, QPoint(585, 200));
    QCOMPARE(w->cursor().shape(), Qt::SizeHorCursor);

    // A resize made by the object itself is reported too.
    press(w, QPoint(595, 200));
    hover(w, QPoint(605, 200));
    release(w, QPoint(605, 200));
    QCOMPARE(spy.count(), 2);
}

void TestFramelessWidget::secondWidgetIgnored()
{
    QWidget other;
    other.resize(100, 100);
    // The object already has a window, so this call must change nothing. (1, 50) would lie in the
    // left zone if the widget were taken on.
    m_frameless->setWidget(&other);
    hover(&other, QPoint(1, 50));
    QCOMPARE(other.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!other.testAttribute(Qt::WA_Hover));
}

QTEST_MAIN(TestFramelessWidget)
#include "tst_framelesswidget.moc"
