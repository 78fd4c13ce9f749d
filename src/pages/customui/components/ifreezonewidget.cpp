/*
 * Turns mouse drags into changes of one rectangle, m_select, kept in widget coordinates, and
 * paints it as a hole in a dimmed surface. A press picks a control number, moves pass their step
 * to the adjust methods that number selects, and a release resets it. Handles are not stored: hit
 * test, cursor and painting compute them from m_select, so changing it moves them too. The work
 * area has to be set through setGeometryx before a selection is placed, because placing measures
 * the widget. Painting and dragging stay off until setPainterState(true).
 */
#include "customui/components/ifreezonewidget.h"

#include "kit/iglobals_ui.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

IFreeZoneWidget::IFreeZoneWidget(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // over a handle beforehand.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // During construction the virtual call reaches this class's initData, even when a derived
    // class overrides it.
    initData();
}

IFreeZoneWidget *IFreeZoneWidget::instance()
{
    // Never deleted: a widget must not outlive the application object in a static.
    static IFreeZoneWidget *widget = new IFreeZoneWidget(nullptr);
    return widget;
}

void IFreeZoneWidget::initData()
{
    m_painterState = false;
    m_dragging = false;
    m_controlType = 9;
    QRect area;
    if (QWidget *parent = parentWidget()) {
        area = QRect(0, 0, parent->width(), parent->height());
    } else {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_MacAlwaysShowToolWindow);
        // Read once here: the overlay does not follow the cursor to another screen later.
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            area = screen->availableGeometry();
    }
    // Must come before setSelectSize, which centres the selection by the widget's new width and
    // height.
    setGeometryx(area);
    setSelectSize(QSize(800, 600));
}

void IFreeZoneWidget::setFrameVisible(const bool &visible)
{
    setVisible(visible);
}

void IFreeZoneWidget::setSelectMaxSize()
{
    setSelectSize(m_workSize);
}

void IFreeZoneWidget::setSelectSize(const QSize &size)
{
    // In a 1920x1040 widget, 800x600 gives left 560 and top 220. QRect corners are inclusive,
    // hence the -1 below: right is 1359 and bottom 819.
    const int left = width() / 2 - size.width() / 2;
    const int top = height() / 2 - size.height() / 2;
    setSelectRect(
        QRect(QPoint(left, top), QPoint(left + size.width() - 1, top + size.height() - 1)));
}

void IFreeZoneWidget::setSelectRect(const QRect &rect)
{
    // The intersection equals rect only when rect lies wholly inside the widget.
    if ((rect & this->rect()) == rect) {
        m_select = rect;
        update();
    } else if (width() >= 800 && height() >= 600) {
        // setSelectSize calls back into this method; the size test ensures that the centred
        // 800x600 fits, so the recursion ends there.
        setSelectSize(QSize(800, 600));
    } else {
        // The fallback does not fit a small work area either: the whole area, once.
        m_select = this->rect();
        update();
    }
}

QRect IFreeZoneWidget::getSelectRect()
{
    return m_select;
}
QRect IFreeZoneWidget::selectRect()
{
    return m_select;
}

QRect IFreeZoneWidget::getGlobalSelectRect()
{
    // Only the corner needs mapping, as the size is the same in screen coordinates.
    return QRect(mapToGlobal(m_select.topLeft()), m_select.size());
}

int IFreeZoneWidget::controlType()
{
    return m_controlType;
}

void IFreeZoneWidget::setPainterState(const bool &on)
{
    // Switches painting and mouse handling together; whether the widget is shown is left to
    // setFrameVisible.
    m_painterState = on;
    update();
}

bool IFreeZoneWidget::painterState()
{
    return m_painterState;
}

void IFreeZoneWidget::setGeometryx(const QRect &rect)
{
    // The drag limits use m_workSize while setSelectRect uses rect(), so both must change
    // together; the fixed size keeps them equal. m_select is not refitted here.
    m_workSize = rect.size();
    setFixedSize(rect.size());
    move(rect.topLeft());
}

void IFreeZoneWidget::setGeometryx(const int &x, const int &y, const int &w, const int &h)
{
    setGeometryx(QRect(x, y, w, h));
}

QRect IFreeZoneWidget::handleAt(const QPoint &centre) const
{
    // At a rate of 1 the square is 14 wide, so a centre at x 560 covers 553 to 566, reaching to
    // both sides of the selection's edge.
    const int h = int(14 * IGSQUARERATE);
    return QRect(centre.x() - h / 2, centre.y() - h / 2, h, h);
}

int IFreeZoneWidget::minimumExtent() const
{
    return int(200 * IGSQUARERATE);
}

QRect IFreeZoneWidget::topLeftRect()
{
    return handleAt(m_select.topLeft());
}
QRect IFreeZoneWidget::topCenterRect()
{
    return handleAt(QPoint((m_select.left() + m_select.right()) / 2, m_select.top()));
}
QRect IFreeZoneWidget::topRightRect()
{
    return handleAt(m_select.topRight());
}
QRect IFreeZoneWidget::bottomLeftRect()
{
    return handleAt(m_select.bottomLeft());
}
QRect IFreeZoneWidget::bottomCenterRect()
{
    return handleAt(QPoint((m_select.left() + m_select.right()) / 2, m_select.bottom()));
}
QRect IFreeZoneWidget::bottomRightRect()
{
    return handleAt(m_select.bottomRight());
}
QRect IFreeZoneWidget::centerLeftRect()
{
    return handleAt(QPoint(m_select.left(), (m_select.top() + m_select.bottom()) / 2));
}
QRect IFreeZoneWidget::centerRightRect()
{
    return handleAt(QPoint(m_select.right(), (m_select.top() + m_select.bottom()) / 2));
}

void IFreeZoneWidget::adjustTopLeft(const QPoint &d)
{
    const int m = minimumExtent();
    const int left = m_select.left() + d.x();
    // Each axis is tested alone, so a refused x still lets y change. With right at 1359 and a
    // minimum of 200, left may go up to 1159; a step to 1160 is dropped whole, not clamped.
    if (left >= 0 && m_select.right() - left >= m)
        m_select.setLeft(left);
    const int top = m_select.top() + d.y();
    if (top >= 0 && m_select.bottom() - top >= m)
        m_select.setTop(top);
}

void IFreeZoneWidget::adjustBottomRight(const QPoint &d)
{
    const int m = minimumExtent();
    const int right = m_select.right() + d.x();
    // Right is an inclusive pixel, so a work area 1920 wide allows at most 1919.
    if (right < m_workSize.width() && right - m_select.left() >= m)
        m_select.setRight(right);
    const int bottom = m_select.bottom() + d.y();
    if (bottom < m_workSize.height() && bottom - m_select.top() >= m)
        m_select.setBottom(bottom);
}

void IFreeZoneWidget::updateMoveRect(const QPoint &d)
{
    // Testing the axes separately lets the selection slide along a border: with right at 1915 of
    // 1920, a step of (10, 3) moves it only 3 down.
    if (m_select.left() + d.x() >= 0 && m_select.right() + d.x() < m_workSize.width())
        m_select.translate(d.x(), 0);
    if (m_select.top() + d.y() >= 0 && m_select.bottom() + d.y() < m_workSize.height())
        m_select.translate(0, d.y());
}

void IFreeZoneWidget::adjustControlType(const QPoint &p)
{
    // The index becomes the control number, so this order must match the cases in mouseMoveEvent;
    // 8 means the inside and 9 nothing.
    const QRect handles[8]
        = { topLeftRect(),      topCenterRect(),   topRightRect(),   bottomLeftRect(),
            bottomCenterRect(), bottomRightRect(), centerLeftRect(), centerRightRect() };
    for (int type = 0; type < 8; ++type) {
        if (handles[type].contains(p)) {
            m_controlType = type;
            return;
        }
    }
    m_controlType = m_select.contains(p) ? 8 : 9;
}

void IFreeZoneWidget::updateMouseCursor(const QPoint &p)
{
    // The selection has to stay last: handles overlap it, and the first match wins.
    const QPair<QRect, Qt::CursorShape> order[9] = {
        { topLeftRect(), Qt::SizeFDiagCursor },  { bottomRightRect(), Qt::SizeFDiagCursor },
        { topRightRect(), Qt::SizeBDiagCursor }, { bottomLeftRect(), Qt::SizeBDiagCursor },
        { topCenterRect(), Qt::SizeVerCursor },  { bottomCenterRect(), Qt::SizeVerCursor },
        { centerLeftRect(), Qt::SizeHorCursor }, { centerRightRect(), Qt::SizeHorCursor },
        { m_select, Qt::SizeAllCursor },
    };
    for (const auto &entry : order) {
        if (entry.first.contains(p)) {
            setCursor(entry.second);
            return;
        }
    }
    setCursor(Qt::ArrowCursor);
}

void IFreeZoneWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_painterState && event->button() == Qt::LeftButton) {
        m_lastPoint = event->localPos().toPoint();
        m_dragging = true;
        adjustControlType(m_lastPoint);
    }
    QWidget::mousePressEvent(event);
}

void IFreeZoneWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_painterState) {
        const QPoint position = event->pos();
        if (m_dragging) {
            const QPoint d = position - m_lastPoint;
            switch (m_controlType) {
            case 0:
                adjustTopLeft(d);
                break;
            case 1:
                adjustTopLeft(QPoint(0, d.y()));
                break;
            // A corner shared by the two methods is split between them; the zero component leaves
            // each method's other edge where it was.
            case 2:
                adjustTopLeft(QPoint(0, d.y()));
                adjustBottomRight(QPoint(d.x(), 0));
                break;
            case 3:
                adjustTopLeft(QPoint(d.x(), 0));
                adjustBottomRight(QPoint(0, d.y()));
                break;
            case 4:
                adjustBottomRight(QPoint(0, d.y()));
                break;
            case 5:
                adjustBottomRight(d);
                break;
            case 6:
                adjustTopLeft(QPoint(d.x(), 0));
                break;
            case 7:
                adjustBottomRight(QPoint(d.x(), 0));
                break;
            case 8:
                updateMoveRect(d);
                break;
            default:
                break;
            }
            // A refused step is lost, not accumulated.
            m_lastPoint = position;
            update();
        } else {
            updateMouseCursor(position);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void IFreeZoneWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_painterState && event->button() == Qt::LeftButton) {
        m_dragging = false;
        // The next press chooses again, so no control stays selected between drags.
        m_controlType = 9;
        setCursor(Qt::ArrowCursor);
    }
    QWidget::mouseReleaseEvent(event);
}

void IFreeZoneWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // QWidget's default handler calls mousePressEvent, so the second press of a double click can
    // start a drag too.
    QWidget::mouseDoubleClickEvent(event);
}

void IFreeZoneWidget::keyPressEvent(QKeyEvent *event)
{
    // Key events arrive accepted, so returning without the base call keeps Escape from reaching a
    // parent.
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

void IFreeZoneWidget::paintEvent(QPaintEvent *)
{
    if (!m_painterState)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    QPainterPath outside;
    outside.addRect(rect());
    QPainterPath inside;
    inside.addRect(m_select);
    // Subtracting the selection leaves its inside undimmed.
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 100));
    painter.setPen(QPen(accentColor(), IGSQUARERATE, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // An alpha of 1 is practically invisible but not fully transparent; Windows lets clicks fall
    // through fully transparent pixels of a layered window, which would stop the inside from being
    // dragged.
    painter.setBrush(QColor(0, 0, 0, 1));
    painter.drawRect(m_select);
    drawControlRect(&painter);
}

void IFreeZoneWidget::drawControlRect(QPainter *painter)
{
    painter->setPen(Qt::NoPen);
    painter->setBrush(accentColor());
    for (const QRect &handle :
         { topLeftRect(), topCenterRect(), topRightRect(), bottomLeftRect(), bottomCenterRect(),
           bottomRightRect(), centerLeftRect(), centerRightRect() })
        painter->drawEllipse(handle);
}
