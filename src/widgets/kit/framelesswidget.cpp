/*
 * Turns the hover and mouse events of one watched widget into geometry changes. A press records
 * the widget's geometry and the global cursor position and marks either one border zone or the
 * interior; moves then reach handleMove, which computes the new place or size from that record,
 * and a release clears the marks. The zones come from updateZones, which runs on a resize, so
 * until the first Resize event they are null rectangles and a press counts as interior. The public
 * addMouse slots enter the same path for events passed in directly.
 */
#include "framelesswidget.h"

#include "app/iglobals.h"

#include <QEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// One axis of a resize by d pixels: the low edge moves the start and the length, the high
// edge the length alone; the length stays at least min. Nothing when neither edge is held.
void dragEdge(bool low, bool high, int start0, int length0, int d, int min, int *start, int *length)
{
    if (low) {
        // Clamping d rather than the length keeps the opposite edge still: start 100, length 300,
        // min 200 and d 250 give d 100, so start 200 and length 200, and the far end stays at 400.
        if (length0 - d < min)
            d = length0 - min;
        *start = start0 + d;
        *length = length0 - d;
    } else if (high) {
        if (length0 + d < min)
            d = min - length0;
        *length = length0 + d;
    }
}

} // namespace

FramelessWidget *FramelessWidget::instance()
{
    static FramelessWidget frameless;
    return &frameless;
}

// The default padding is 8 scaled by IGSQUARERATE and truncated; setPadding takes its value
// unscaled. A parent that is not a widget, or none, leaves the object idle until setWidget is
// called.
FramelessWidget::FramelessWidget(QObject *parent)
    : QObject(parent)
    , m_padding(int(8 * IGSQUARERATE))
{
    if (auto *widget = qobject_cast<QWidget *>(parent))
        setWidget(widget, true);
}

void FramelessWidget::setPadding(int padding)
{
    m_padding = padding;
}

void FramelessWidget::setMoveEnable(bool moveEnable)
{
    m_moveEnable = moveEnable;
}

void FramelessWidget::setResizeEnable(bool resizeEnable)
{
    m_resizeEnable = resizeEnable;
}

bool FramelessWidget::hasMoveEnable()
{
    return m_moveEnable;
}

bool FramelessWidget::hasResizeEnable()
{
    return m_resizeEnable;
}

void FramelessWidget::setWidget(QWidget *widget, bool mouseTracking)
{
    // A null widget does not use up the one accepted call, while a widget parent given to the
    // constructor does.
    if (m_widget || !widget)
        return;
    m_widget = widget;
    m_mouseTracking = mouseTracking;
    widget->installEventFilter(this);
    if (mouseTracking) {
        widget->setAttribute(Qt::WA_MouseTracking, true);
        widget->setAttribute(Qt::WA_Hover, true);
    }
}

void FramelessWidget::setWidget(QWidget *widget)
{
    setWidget(widget, true);
}

// The side strips stop p short of each end, where the corner squares begin: at 200 by 100 with p
// 8, Left covers x 0 to 7 and y 8 to 91, and TopLeft x 0 to 7 and y 0 to 7. Needs m_widget set.
void FramelessWidget::updateZones()
{
    const int w = m_widget->width();
    const int h = m_widget->height();
    const int p = m_padding;
    m_zones[Left] = QRect(0, p, p, h - 2 * p);
    m_zones[Right] = QRect(w - p, p, p, h - 2 * p);
    m_zones[Top] = QRect(p, 0, w - 2 * p, p);
    m_zones[Bottom] = QRect(p, h - p, w - 2 * p, p);
    m_zones[TopLeft] = QRect(0, 0, p, p);
    m_zones[TopRight] = QRect(w - p, 0, p, p);
    m_zones[BottomLeft] = QRect(0, h - p, p, p);
    m_zones[BottomRight] = QRect(w - p, h - p, p, p);
}

int FramelessWidget::zoneAt(const QPoint &point) const
{
    for (int z = 0; z < ZoneCount; ++z) {
        if (m_zones[z].contains(point))
            return z;
    }
    return -1;
}

void FramelessWidget::clearPressed()
{
    m_interiorPressed = false;
    for (bool &pressed : m_zonePressed)
        pressed = false;
}

bool FramelessWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_widget || watched != m_widget)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::Resize:
        updateZones();
        emit sgAdjustSize();
        break;
    case QEvent::MouseButtonPress:
        if (m_mouseTracking)
            addMousePress(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        if (m_mouseTracking)
            addMouseRelease(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::HoverMove:
        if (m_mouseTracking)
            handleMove(static_cast<QHoverEvent *>(event)->pos());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FramelessWidget::addMousePress(QMouseEvent *event)
{
    if (!m_widget)
        return;
    m_pressX = m_widget->x();
    m_pressY = m_widget->y();
    m_pressW = m_widget->width();
    m_pressH = m_widget->height();
    const QPoint point = event->localPos().toPoint();
    // Kept in global coordinates because the widget itself moves during a drag, which would shift
    // a local reference point.
    m_pressPos = m_widget->mapToGlobal(point);
    const int zone = zoneAt(point);
    if (zone >= 0)
        m_zonePressed[zone] = true;
    else
        m_interiorPressed = true;
}

void FramelessWidget::addMouseRelease(QMouseEvent *event)
{
    Q_UNUSED(event);
    clearPressed();
    if (m_widget)
        m_widget->setCursor(Qt::ArrowCursor);
}

void FramelessWidget::addMouseMove(QMouseEvent *event)
{
    if (event)
        handleMove(event->localPos().toPoint());
}

void FramelessWidget::handleMove(const QPoint &localPos)
{
    if (!m_widget)
        return;

    if (m_resizeEnable) {
        // Indexed by Zone, so the order must follow the enum.
        static const Qt::CursorShape shapes[ZoneCount] = {
            Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeVerCursor,
            Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
        };
        const int zone = zoneAt(localPos);
        m_widget->setCursor(zone >= 0 ? shapes[zone] : Qt::ArrowCursor);
    }

    const QPoint offset = m_widget->mapToGlobal(localPos) - m_pressPos;
    const int dx = offset.x();
    const int dy = offset.y();

    if (m_moveEnable && m_interiorPressed) {
        m_widget->move(m_pressX + dx, m_pressY + dy);
        return;
    }
    if (!m_resizeEnable)
        return;

    int pressed = -1;
    for (int z = 0; z < ZoneCount && pressed < 0; ++z) {
        if (m_zonePressed[z])
            pressed = z;
    }
    if (pressed < 0)
        return;

    // Working from the geometry at the press, not the current one, keeps the minimum size clamp
    // from adding up over many moves.
    const int x0 = m_pressX, y0 = m_pressY, w0 = m_pressW, h0 = m_pressH;
    const int mw = m_widget->minimumWidth();
    const int mh = m_widget->minimumHeight();
    const bool left = pressed == Left || pressed == TopLeft || pressed == BottomLeft;
    const bool right = pressed == Right || pressed == TopRight || pressed == BottomRight;
    const bool top = pressed == Top || pressed == TopLeft || pressed == TopRight;
    const bool bottom = pressed == Bottom || pressed == BottomLeft || pressed == BottomRight;

    // dragEdge leaves its outputs alone when neither edge of an axis is held, so these start
    // values carry through: dragging Left keeps y and h.
    int x = x0, y = y0, w = w0, h = h0;
    dragEdge(left, right, x0, w0, dx, mw, &x, &w);
    dragEdge(top, bottom, y0, h0, dy, mh, &y, &h);
    m_widget->setGeometry(x, y, w, h);
}
