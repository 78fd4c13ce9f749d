// The comparison pane's mouse, wheel, gesture, key and resize handling. GUI thread.

#include "customui/visualizer/icomparewidget.h"

#include "app/iappstate.h"

#include <QCursor>
#include <QGestureEvent>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QWheelEvent>

bool ICompareWidget::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture)))
            scalex(pinch->lastScaleFactor());
        // Reports every gesture event as handled, including those without a pinch.
        return true;
    }
    return QGraphicsView::event(event);
}

void ICompareWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A drag starts only from a left press on the picture; a press beside it leaves m_dragging
        // false, and moves then do nothing to the view.
        m_dragging = itemContains(QCursor::pos());
        m_lastPos = event->localPos().toPoint();
    }
    QGraphicsView::mousePressEvent(event);
}

void ICompareWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        const QPoint at = event->localPos().toPoint();
        if (!m_item->image().isNull()) {
            // Both points are mapped to the scene because translate() expects unscaled units: a
            // move of 30 pixels at zoom 2 is 15 units, which keeps the picture under the pointer.
            const QPointF d = mapToScene(at) - mapToScene(m_lastPos);
            setTransform(transform().translate(d.x(), d.y()));
        }
        m_lastPos = at;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void ICompareWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // On an empty pane the release of any button opens the import dialog. systemModalDialog is
    // true exactly while chooseFile() runs, and an empty path leaves the pane as it was.
    if (m_item->image().isNull()) {
        appState().systemModalDialog = true;
        const QString path = chooseFile();
        appState().systemModalDialog = false;
        if (!path.isEmpty()) {
            m_item->setImage(path);
            resetView();
        }
    }
    m_dragging = false;
    m_lastPos = QPoint(0, 0);
    QGraphicsView::mouseReleaseEvent(event);
}

// The second press of a double click arrives here and not in mousePressEvent, so it starts no
// drag.
void ICompareWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    resetView();
    QGraphicsView::mouseDoubleClickEvent(event);
}

// Each event is one step whatever its delta: 120 and 240 both give 1.1. One step up and one down
// give 0.99, not exactly the old zoom.
void ICompareWidget::wheelEvent(QWheelEvent *event)
{
    // No vertical delta (a sideways wheel) zooms out too.
    scalex(event->angleDelta().y() > 0 ? 1.1 : 0.9);
    event->accept();
}

void ICompareWidget::keyPressEvent(QKeyEvent *event)
{
    // Every key stays here: no scrolling, no page or window hotkey while the pane has focus.
    event->accept();
}

// Refits the picture to the new pane size but leaves the view transform alone, so the user's zoom
// factor survives a resize.
void ICompareWidget::resizeEvent(QResizeEvent *event)
{
    scene()->setSceneRect(0, 0, width(), height());
    m_item->setItemSize(size());
    QGraphicsView::resizeEvent(event);
}
