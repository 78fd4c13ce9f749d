// Spotlight: mouse, cursor and pinch input. GUI thread.

#include "customui/visualizer/ispotlightwidget.h"

#include "app/iglobals.h"
#include "customui/visualizer/ivisualizer.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPinchGesture>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

double distance(const QPoint &a, const QPoint &b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

// Uses the inclusive edges in whole pixels: a rectangle from 300 to 699 has its centre at 499.
QPoint centreOf(const QRect &r)
{
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

} // namespace

bool ISpotlightWidget::event(QEvent *event)
{
    // Only a gesture event that carries a pinch is taken here. A pan on its own goes on to QWidget
    // like other events.
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (gestures->gesture(Qt::PinchGesture)) {
            pinch(gestures);
            return true;
        }
    }
    return QWidget::event(event);
}

// Scales the hole about its centre while two fingers move. m_gesture is set from the start of the
// pinch to its end, and meanwhile the mouse press and move handlers return early, so mouse events
// cannot move or resize the hole as well.
void ISpotlightWidget::pinch(QGestureEvent *event)
{
    auto *g = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    const char *text = nullptr;
    switch (g->state()) {
    case Qt::GestureStarted:
        text = "GestureStarted - scaleFactor:  ";
        break;
    case Qt::GestureUpdated:
        text = "GestureUpdated - scaleFactor:  ";
        break;
    case Qt::GestureFinished:
        text = "GestureFinished - scaleFactor:  ";
        break;
    default:
        break;
    }
    if (text)
        qCDebug(lcVisualizer) << text << g->scaleFactor()
                              << "  lastScaleFactor:" << g->lastScaleFactor();
    event->accept(g);
    switch (g->state()) {
    case Qt::GestureStarted:
        m_gesture = true;
        // Stops a move that a mouse press had already begun.
        m_moving = false;
        break;
    case Qt::GestureUpdated: {
        const int w = m_size.width();
        // The growth is taken from the present width and added to both axes: a factor of 1.25 on a
        // width of 400 gives 100, so the size grows by 100 and the position shifts by 50 to hold
        // the centre.
        const int grow = int((g->scaleFactor() - 1) * w);
        // Shrinking is tested against the minimum alone, so a hole left larger than m_maxSize by a
        // smaller page can still be reduced. A growth of 0 changes nothing.
        const bool take = grow < 0 ? w + grow >= minimumHole()
                                   : grow > 0 && w + grow >= minimumHole() && w + grow <= m_maxSize;
        if (take) {
            m_pos -= QPoint(grow / 2, grow / 2);
            m_size += QSize(grow, grow);
            refresh();
        }
        break;
    }
    // Finished and cancelled gestures both end here. If m_gesture stayed set, the mouse would be
    // ignored from then on.
    default:
        m_gesture = false;
        break;
    }
}

void ISpotlightWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_gesture)
        return;
    const QPoint p = event->localPos().toPoint();
    switch (m_shape) {
    case Ellipse:
    case Rectangle:
        // A press on the dimmed area or the frame starts either a resize or a move, never both.
        // m_last and m_stepSize are the starting values for the following moves.
        m_pressing = true;
        m_last = p;
        m_stepSize = m_size;
        if (m_shape == Ellipse) {
            const double d = distance(p, centreOf(m_frameRect));
            // The ring is tested by distance from the centre: with a 400 hole and a 430 frame, a
            // press 200 to 215 away resizes, and any other press moves the hole.
            m_resizing = m_frameRect.width() / 2.0 >= d && d >= m_holeRect.width() / 2.0;
        } else {
            m_resizing = m_frameRect.contains(p) && !m_holeRect.contains(p);
            m_handle = handleAt(p);
        }
        m_moving = !m_resizing;
        break;
    case LeftRight:
    case TopBottom:
        // A curtain is dragged by its grey bar alone. A press elsewhere on it leaves m_pressing
        // false, and later moves only update the cursor.
        m_pressing = curtainBar().contains(p);
        break;
    }
    // Must follow the change of m_pressing, which decides whether the mask has a hole.
    applyMask();
}

void ISpotlightWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_gesture)
        return;
    const QPoint p = event->localPos().toPoint();
    // With no drag under way a move just sets the cursor.
    if (!m_pressing) {
        updateCursor(p);
        return;
    }
    if (m_shape == LeftRight || m_shape == TopBottom)
        dragCurtain(p);
    else if (m_moving)
        moveHole(p);
    else if (m_resizing && m_shape == Ellipse)
        resizeEllipse(p);
    else if (m_resizing)
        resizeRectangle(p);
}

void ISpotlightWidget::mouseReleaseEvent(QMouseEvent *)
{
    // The flags are cleared before applyMask(), which then cuts the hole again and lets clicks
    // through.
    m_pressing = m_moving = m_resizing = false;
    m_toolBar->setFocus(Qt::OtherFocusReason);
    applyMask();
}

void ISpotlightWidget::dragCurtain(const QPoint &p)
{
    const double least = 80 * IGSQUARERATE;
    // The page size is applied last, so it wins over the minimum of 80 scaled pixels when the page
    // is smaller than that.
    if (m_shape == LeftRight)
        m_lrEdge = std::min(width(), int(std::max(least, double(p.x()))));
    else
        m_tbEdge = std::min(height(), int(std::max(least, double(p.y()))));
    refresh();
}

void ISpotlightWidget::moveHole(const QPoint &p)
{
    const QPoint c = centreOf(m_holeRect);
    const int W = pageWidth(), H = pageHeight();
    // Differences run from the new point to the old one: positive means left or up, which is why
    // they are subtracted from m_pos.
    int dx = m_last.x() - p.x(), dy = m_last.y() - p.y();
    // The hole's centre never leaves the page.
    if (dx > c.x())
        dx = c.x();
    else if (c.x() - dx > W)
        dx = c.x() - W;
    if (dy > c.y())
        dy = c.y();
    else if (c.y() - dy > H)
        dy = c.y() - H;
    m_pos -= QPoint(dx, dy);
    // Takes the pointer's place even when the step was cut, so the hole moves back as soon as the
    // pointer turns round.
    m_last = p;
    refresh();
}

void ISpotlightWidget::resizeEllipse(const QPoint &p)
{
    // d is how far the pointer is outside the current circle, negative when inside. With a width
    // of 400 and the pointer 210 from the centre, d is 10: the width becomes 420 and the position
    // shifts by 10.
    const double d = distance(p, centreOf(m_holeRect)) - m_stepSize.width() / 2.0;
    const double next = m_size.width() + 2 * d;
    if (next < minimumHole() || next > m_maxSize)
        return;
    m_pos -= QPoint(int(d), int(d));
    m_size += QSize(int(2 * d), int(2 * d));
    // The next distance is measured from the new radius. With the old one the same offset would be
    // added again on each move.
    m_stepSize = m_size;
    refresh();
}

bool ISpotlightWidget::growHole(int g, int tested, bool testMin, bool testMax)
{
    // A refused step changes nothing and returns false. The callers' g is an even number, so g / 2
    // is exact and the centre holds.
    if ((testMin && tested < minimumHole()) || (testMax && tested > m_maxSize))
        return false;
    m_pos -= QPoint(g / 2, g / 2);
    m_size += QSize(g, g);
    return true;
}

// Every handle grows or shrinks both axes by the same amount about the centre: a one-edge
// resize keeps the width-minus-height difference, not the proportions.
void ISpotlightWidget::resizeRectangle(const QPoint &p)
{
    const int dx = m_last.x() - p.x(), dy = m_last.y() - p.y();
    const int w = m_size.width(), h = m_size.height();
    int g = 0, tested = 0;
    bool testMin = true, testMax = true;
    QPoint last = p;
    switch (m_handle) {
    // Dragging the left edge 10 to the left gives g 20: the left edge follows the pointer and the
    // right edge moves out by 10 too.
    case 1:
        g = 2 * dx;
        tested = w + g;
        break;
    case 2:
        g = 2 * dy;
        tested = h + g;
        break;
    case 3:
        g = -2 * dx;
        tested = w + g;
        break;
    case 4:
        g = -2 * dy;
        tested = h + g;
        break;
    case 5:
    // The two corners on this diagonal take the larger signed difference. Handle 5 moved by dx 6,
    // dy 4 grows by 12; handle 8 with dx -6, dy -4 takes -4 and grows by 8.
    case 8: {
        const int a = std::max(dx, dy);
        g = m_handle == 5 ? 2 * a : -2 * a;
        tested = w + g;
        // Advances by the step used on both axes, not to the pointer, so the unused part of the
        // movement counts in the next event.
        last = m_last - QPoint(a, a);
        break;
    }
    case 6:
    case 7: {
        if (dx == 0)
            return;
        // On the other diagonal the horizontal direction decides between growing and shrinking,
        // and the smaller distance sets the amount. Handle 6 moved by dx -5, dy 3 grows by 6, and
        // m_last goes on by (3, -3).
        const int a = std::min(std::abs(dx), std::abs(dy));
        const bool shrink = (m_handle == 6) == (dx > 0);
        g = shrink ? -2 * a : 2 * a;
        tested = w + g;
        if (m_handle == 6) {
            testMax = !shrink;
            testMin = shrink;
        }
        last = dx > 0 ? m_last + QPoint(-a, a) : m_last + QPoint(a, -a);
        break;
    }
    default:
        return;
    }
    // On refusal m_last stays, so the movement adds up and the edge does not jump when the pointer
    // comes back into range.
    if (!growHole(g, tested, testMin, testMax))
        return;
    m_last = last;
    refresh();
}

void ISpotlightWidget::updateCursor(const QPoint &p)
{
    const int t = int(20 * IGSQUARERATE);
    // The margin around the tool bar reaches 20 scaled pixels to the left, bridging the gap that
    // placeToolBar() leaves between frame and bar.
    const QRect bar = m_toolBar->geometry().adjusted(-t, -5, 5, 5);
    const QCursor page = parentWidget() ? parentWidget()->cursor() : QCursor(Qt::ArrowCursor);
    // The tests run in order of priority: resize area, tool bar, hole, then the dimmed rest. Over
    // the hole the parent's cursor is used, as that area belongs to the board.
    switch (m_shape) {
    case Ellipse: {
        const double d = distance(p, centreOf(m_frameRect));
        if (m_frameRect.width() / 2.0 >= d && d >= m_holeRect.width() / 2.0)
            setCursor(Qt::ArrowCursor);
        else if (bar.contains(p))
            setCursor(Qt::ArrowCursor);
        else if (QRegion(m_holeRect, QRegion::Ellipse).contains(p))
            setCursor(page);
        else
            setCursor(Qt::SizeAllCursor);
        break;
    }
    case Rectangle: {
        static const Qt::CursorShape handles[] = {
            Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,
            Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
        };
        const int handle = handleAt(p);
        if (handle > 0)
            setCursor(handles[handle - 1]);
        else if (bar.contains(p))
            setCursor(Qt::ArrowCursor);
        else if (m_holeRect.contains(p))
            setCursor(page);
        else
            setCursor(Qt::SizeAllCursor);
        break;
    }
    case LeftRight:
    case TopBottom:
        if (curtainBar().contains(p))
            setCursor(m_shape == LeftRight ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        else if (curtainRect().contains(p))
            setCursor(Qt::ArrowCursor);
        else
            setCursor(page);
        break;
    }
}
