/*
 * Turns pointer presses, moves and releases into a capture rectangle and paints it together with
 * the hints of the other modes. While the button is up, deviceMove looks up the grip under the
 * pointer; deviceDown fixes the start point, further moves apply that grip to m_area, and deviceUp
 * puts the result in order and releases the grip. All three act on the area in mode 2 only. The
 * setters change one field each and ask for a repaint where the picture depends on it.
 */
#include "board/item/idoccameraitem.h"

#include "board/iboard.h"
#include "board/model/imodebase.h"
#include "kit/iglobals_ui.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace {

// A new area smaller than this in either direction is dropped: a click must not leave a
// one-pixel area that a capture would save.
constexpr int kMinNewArea = 5;

// Both corners are inclusive and are not normalised, so right may lie left of left; a drag up or
// to the left relies on that until deviceUp.
QRect edgeRect(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

IDoccameraItem::IDoccameraItem(IBoard *board, const QSize &size, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_size(size)
    , m_board(board)
{
}

void IDoccameraItem::setSize(const QSize &size)
{
    // Has to come before m_size changes, because boundingRect() is computed from m_size and the
    // scene must still see the old extent.
    prepareGeometryChange();
    m_size = size;
    update();
}

void IDoccameraItem::setDoccameraArea(const QRect &area)
{
    m_area = area;
    update();
}

void IDoccameraItem::setDoccameraMode(int mode)
{
    m_mode = mode;
    if (mode == 1 || mode == 3 || mode == 4) {
        setCursor(Qt::ArrowCursor);
    } else if (mode == 2) {
        // Entering manual mode, even from manual mode itself, discards the previous area.
        m_area = QRect();
        update();
        setCursor(Qt::CrossCursor);
    }
}

void IDoccameraItem::setCertificateType(int step)
{
    m_certificateStep = step;
    update();
}

// The first zone that contains the point wins, so the order matters: corners overlap edges, and
// edges overlap the inside. With d = 2 and a left top corner at (100, 100), the corner zone covers
// 96 to 103 in both directions, while the top edge covers y 98 to 102. Point (102, 101) therefore
// gives the corner, not the edge or the inside.
int IDoccameraItem::gripAt(const QPoint &p) const
{
    if (m_area.isNull())
        return GripNone;
    const int d = int(2 * IGSQUARERATE);
    const int x1 = m_area.left(), y1 = m_area.top(), x2 = m_area.right(), y2 = m_area.bottom();
    // clang-format off
    const struct { QRect zone; int grip; } zones[] = {
        { edgeRect(x1 - 2 * d, y1 - 2 * d, x1 + 2 * d - 1, y1 + 2 * d - 1), GripTopLeft },
        { edgeRect(x2 - 2 * d, y1 - 2 * d, x2 + 2 * d - 1, y1 + 2 * d - 1), GripTopRight },
        { edgeRect(x1 - 2 * d, y2 - 2 * d, x1 + 2 * d - 1, y2 + 2 * d - 1), GripBottomLeft },
        { edgeRect(x2 - 2 * d, y2 - 2 * d, x2 + 2 * d - 1, y2 + 2 * d - 1), GripBottomRight },
        { edgeRect(x1, y1 - d, x2, y1 + d), GripTop },
        { edgeRect(x1, y2 - d, x2, y2 + d), GripBottom },
        { edgeRect(x1 - d, y1, x1 + d, y2), GripLeft },
        { edgeRect(x2 - d, y1, x2 + d, y2), GripRight },
        { edgeRect(x1, y1, x2, y2), GripInside },
    };
    // clang-format on
    for (const auto &z : zones)
        if (z.zone.contains(p))
            return z.grip;
    return GripNone;
}

void IDoccameraItem::updateCursor(const QPoint &p)
{
    // The grip found while hovering is kept, and deviceDown starts the drag with it.
    m_grip = gripAt(p);
    // Indexed by Grip, so the entries must stay in the order of the enum, and a new grip needs an
    // entry here.
    static const Qt::CursorShape shapes[] = {
        Qt::CrossCursor,     Qt::CrossCursor,     Qt::ClosedHandCursor, Qt::SizeVerCursor,
        Qt::SizeVerCursor,   Qt::SizeHorCursor,   Qt::SizeHorCursor,    Qt::SizeFDiagCursor,
        Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
    };
    setCursor(shapes[m_grip]);
}

QRect IDoccameraItem::adjustRect(QRect r) const
{
    // The limits come from the board's picture when there is a board, otherwise from the item's
    // own size.
    const QRectF v
        = m_board ? m_board->videoEleBoundingRect() : QRectF(QPointF(0, 0), QSizeF(m_size));
    // The whole rectangle is shifted, not trimmed: x from -10 to 89 becomes 0 to 99.
    if (r.left() < 0)
        r.moveLeft(0);
    else if (r.right() > v.width())
        r.moveRight(int(v.width()));
    if (r.top() < 0)
        r.moveTop(0);
    else if (r.bottom() > v.height())
        r.moveBottom(int(v.height()));
    return r;
}

QRect IDoccameraItem::adjustRectDirection(const QRect &r)
{
    // QRect edges are inclusive, hence the + 1. A drag from x = 100 back to x = 40 has w = -59;
    // the centre is 70 and half the width 29, which gives 41 to 99, again 59 wide.
    const int w = r.right() - r.left() + 1, h = r.bottom() - r.top() + 1;
    if (w >= 0 && h >= 0)
        return r;
    const int left = (r.left() + r.right()) / 2 - std::abs(w) / 2;
    const int top = (r.top() + r.bottom()) / 2 - std::abs(h) / 2;
    return edgeRect(left, top, left + std::abs(w) - 1, top + std::abs(h) - 1);
}

QPoint IDoccameraItem::scenePoint(IDeviceEventArgs *args) const
{
    return sceneDevicePoint(m_board, args);
}

void IDoccameraItem::deviceDown(IDeviceEventArgs *args)
{
    if (m_mode != 2)
        return;
    m_pressed = true;
    m_pressPoint = m_lastPoint = scenePoint(args);
    // Nothing under the pointer means that the press starts a new area.
    if (m_grip == GripNone)
        m_grip = GripNew;
}

void IDoccameraItem::deviceMove(IDeviceEventArgs *args)
{
    if (m_mode != 2) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    const QPoint p = scenePoint(args);
    if (!m_pressed) {
        updateCursor(p);
        return;
    }
    // The offset is taken from the previous move, not from the press, because m_area already
    // contains the earlier steps.
    const int dx = p.x() - m_lastPoint.x(), dy = p.y() - m_lastPoint.y();
    QRect r = m_area;
    switch (m_grip) {
    case GripNew:
        // Spanned from the press point each time, so the edges may be inverted while the user
        // drags up or left.
        r = edgeRect(m_pressPoint.x(), m_pressPoint.y(), p.x(), p.y());
        break;
    case GripInside:
        r.translate(dx, dy);
        break;
    case GripTop:
        r.setTop(r.top() + dy);
        break;
    case GripBottom:
        r.setBottom(r.bottom() + dy);
        break;
    case GripLeft:
        r.setLeft(r.left() + dx);
        break;
    case GripRight:
        r.setRight(r.right() + dx);
        break;
    case GripTopLeft:
        r.setTopLeft(r.topLeft() + QPoint(dx, dy));
        break;
    case GripTopRight:
        r.setTopRight(r.topRight() + QPoint(dx, dy));
        break;
    case GripBottomLeft:
        r.setBottomLeft(r.bottomLeft() + QPoint(dx, dy));
        break;
    case GripBottomRight:
        r.setBottomRight(r.bottomRight() + QPoint(dx, dy));
        break;
    default:
        break;
    }
    // A newly drawn area is not shifted, as that would pull its fixed corner away from the press
    // point.
    if (m_grip >= GripInside)
        r = adjustRect(r);
    m_area = r;
    update();
    m_lastPoint = p;
}

void IDoccameraItem::deviceUp(IDeviceEventArgs *)
{
    if (m_mode != 2)
        return;
    m_pressed = false;
    if (m_grip == GripNone)
        return;
    // Remembered before the grip is cleared; the minimum size applies to new areas only, not to
    // moved or resized ones.
    const bool fresh = m_grip == GripNew;
    m_grip = GripNone;
    // Must precede the size check, since an inverted rectangle has a negative width or height and
    // would be dropped as too small.
    m_area = adjustRectDirection(m_area);
    if (fresh && (m_area.width() < kMinNewArea || m_area.height() < kMinNewArea))
        m_area = QRect();
    update();
}

QString IDoccameraItem::hintText() const
{
    // Indexed by m_certificateStep. QT_TRANSLATE_NOOP only marks the strings for extraction; the
    // translation happens at each call, so it follows the current language.
    static const char *const steps[] = {
        QT_TRANSLATE_NOOP("QObject",
                          "Please place your identification card face up and continue scanning"),
        QT_TRANSLATE_NOOP("QObject",
                          "Please place your identification card face down and continue scanning"),
        QT_TRANSLATE_NOOP("QObject", "Please put the ID card into the card reader slot"),
    };
    if (m_mode == 2)
        return QCoreApplication::translate("QObject", "Please manually select the scanning area");
    if (m_mode == 4 && m_certificateStep >= 0 && m_certificateStep <= 2)
        return QCoreApplication::translate("QObject", steps[m_certificateStep]);
    return QString();
}

QRectF IDoccameraItem::hintBand() const
{
    return m_mode == 2 ? QRectF(0, 0, m_size.width(), 120) : boundingRect();
}

QRectF IDoccameraItem::hintRect() const
{
    const QString text = hintText();
    if (text.isEmpty())
        return QRectF();
    // Uses the font, band and alignment of paint(), so all three must change together for the
    // result to match the drawn text.
    return QFontMetricsF(uiFont(18, 75)).boundingRect(hintBand(), Qt::AlignCenter, text);
}

void IDoccameraItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(
        QPen(QBrush(Qt::red), int(2 * IGSQUARERATE), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setFont(uiFont(18, 75));
    const QRectF bounds = boundingRect();
    switch (m_mode) {
    case 2:
        if (!m_area.isNull()) {
            // Width and height are built from inclusive edges, so the frame and the hole cover the
            // last column and row too.
            const QRectF area(m_area.left(), m_area.top(), m_area.right() - m_area.left() + 1,
                              m_area.bottom() - m_area.top() + 1);
            QPainterPath shade;
            shade.addRect(bounds);
            QPainterPath hole;
            hole.addRect(area);
            // Only the bounds minus the area are filled, which leaves the picture inside the area
            // undimmed.
            painter->fillPath(shade.subtracted(hole), QColor(0, 0, 0, 150));
            painter->drawRect(area);
        }
        break;
    case 3: {
        const int w = int(815 * IGSQUARERATE), h = int(870 * IGSQUARERATE);
        QSvgRenderer renderer(QStringLiteral(":/itemframe/portraitSignal.svg"));
        // Centred horizontally and aligned with the bottom edge of the item.
        renderer.render(painter, QRectF((m_size.width() - w) / 2, m_size.height() - h, w, h));
        break;
    }
    default:
        break;
    }
    // Drawn last so that the text lies above the shade and the outline.
    const QString hint = hintText();
    if (!hint.isEmpty())
        painter->drawText(hintBand(), Qt::AlignCenter, hint);
}
