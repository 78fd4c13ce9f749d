/*
 * Draws the overlay of the scan page and turns pointer drags into a set of scan areas. In mode 6 a
 * press, moves and a release build a rectangle in m_currentArea; the release either stores it
 * through addScannerArea or, when it counts as a click, deletes the areas whose close box was hit.
 * Areas and their painted outlines sit in two maps under the same close-box key, so both must
 * change together. In other modes the device handlers return at once.
 */
#include "board/item/iscanneritem.h"

#include "board/iboard.h"
#include "board/model/imodebase.h"
#include "kit/iglobals_ui.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

IScannerItem::IScannerItem(IBoard *board, const QSize &size, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_size(size)
    , m_board(board)
{
}

int IScannerItem::closeBoxSide() const
{
    // Truncated to whole units: a rate of 1.5 gives 30.
    return int(IGSQUARERATE * 20);
}

void IScannerItem::setSize(const QSize &size)
{
    // Must run before m_size changes, because boundingRect is built from it.
    prepareGeometryChange();
    m_size = size;
    update();
}

void IScannerItem::setScannerMode(int mode)
{
    m_mode = mode;
    // Setting mode 6 drops all areas, even when 6 was already the mode. Numbers outside 4 to 8 are
    // stored but touch neither cursor nor areas.
    if (mode == 4 || mode == 5 || mode == 7 || mode == 8) {
        setCursor(Qt::ArrowCursor);
    } else if (mode == 6) {
        m_areas.clear();
        m_outlines.clear();
        m_currentArea = QRect();
    }
    update();
}

void IScannerItem::setCertificateType(int step)
{
    m_certificateStep = step;
    update();
}

void IScannerItem::addScannerArea(const QRect &area)
{
    const int g = closeBoxSide();
    const int q = g / 4;
    // QRect::right() is left + width - 1. With g = 20, an area at (100, 100) sized 200x100 has
    // right() 299, so its box is (279, 80, 20, 20), standing on the top edge. Areas with the same
    // right and top edges share a key, and the later one replaces the earlier in both maps.
    const IScannerAreaKey key { area.right() - g, area.top() - g, g, g };
    QPainterPath path;
    path.addRect(area.left(), area.top(), area.right() - area.left() + 1,
                 area.bottom() - area.top() + 1);
    path.addRect(key.left, key.top, g, g);
    path.moveTo(key.left + q, key.top + q);
    path.lineTo(key.left + g - q - 1, key.top + g - q - 1);
    path.moveTo(key.left + g - q - 1, key.top + q);
    path.lineTo(key.left + q, key.top + g - q - 1);
    path.closeSubpath();
    m_outlines.insert(key, path);
    m_areas.insert(key, area);
}

void IScannerItem::setScannerArea(const QRect &area)
{
    m_currentArea = area;
    update();
}

void IScannerItem::clearScannerArea()
{
    m_areas.clear();
    m_outlines.clear();
    m_currentArea = QRect();
    update();
}

QRect IScannerItem::standardRect(const QPoint &a, const QPoint &b)
{
    // The corners may come in any order: (30, 50) and (10, 20) give x 10, y 20, width 20, height
    // 30.
    return QRect(qMin(a.x(), b.x()), qMin(a.y(), b.y()), std::abs(b.x() - a.x()),
                 std::abs(b.y() - a.y()));
}

QPoint IScannerItem::scenePoint(IDeviceEventArgs *args) const
{
    return sceneDevicePoint(m_board, args);
}

void IScannerItem::deviceDown(IDeviceEventArgs *args)
{
    if (m_mode != 6)
        return;
    m_pressed = true;
    m_pressPoint = scenePoint(args);
}

void IScannerItem::deviceMove(IDeviceEventArgs *args)
{
    if (m_mode != 6 || !m_pressed)
        return;
    m_moved = true;
    m_currentArea = standardRect(m_pressPoint, scenePoint(args));
    update();
}

void IScannerItem::deviceUp(IDeviceEventArgs *args)
{
    if (m_mode != 6)
        return;
    const QPoint release = scenePoint(args);
    const QRect area = standardRect(m_pressPoint, release);
    // Both sides must exceed 4, so 5x5 is the smallest area kept; a smaller drag is handled as a
    // click.
    if (m_pressed && m_moved && area.width() > 4 && area.height() > 4) {
        addScannerArea(area);
    } else {
        // A click: close every area whose close box holds the release point.
        const QList<IScannerAreaKey> keys = m_areas.keys();
        // keys is a separate list, so removing from the maps inside the loop does not disturb it.
        for (const IScannerAreaKey &key : keys) {
            if (key.rect().contains(release)) {
                m_areas.remove(key);
                m_outlines.remove(key);
            }
        }
    }
    m_currentArea = QRect();
    m_pressed = false;
    m_moved = false;
    update();
}

void IScannerItem::updateCursor(QPoint point)
{
    // Zones: 0 outside, 1 inside the current area.
    m_cursorZone = m_currentArea.contains(point) ? 1 : 0;
    setCursor(m_cursorZone ? Qt::SizeAllCursor : Qt::CrossCursor);
}

QRect IScannerItem::adjustRect(QRect rect)
{
    // A rectangle wholly outside the item comes back empty.
    return rect.intersected(QRect(QPoint(0, 0), m_size));
}

QRect IScannerItem::adjustRectDirection(QRect rect)
{
    return rect.normalized();
}

QRectF IScannerItem::boundingRect() const
{
    return QRectF(0, 0, m_size.width(), m_size.height());
}

void IScannerItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(
        QPen(QBrush(Qt::red), int(IGSQUARERATE * 2), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setFont(uiFont(18, 75));
    const QRectF whole = boundingRect();
    switch (m_mode) {
    case 5: {
        QSvgRenderer renderer(QStringLiteral(":/itemframe/scannerSignal.svg"));
        renderer.render(painter, whole);
        break;
    }
    case 6:
        painter->drawText(QRectF(0, 0, m_size.width(), 120), Qt::AlignCenter,
                          QCoreApplication::translate("QObject", "Please manually box the area"));
        // isNull needs zero width and zero height together, so a perfectly level drag still shows
        // as a line.
        if (!m_currentArea.isNull())
            painter->drawRect(m_currentArea);
        for (const QPainterPath &path : qAsConst(m_outlines))
            painter->drawPath(path);
        break;
    case 7: {
        const char *texts[] = {
            QT_TRANSLATE_NOOP(
                "QObject", "Please place your identification card face up and continue scanning"),
            QT_TRANSLATE_NOOP(
                "QObject", "Please place your identification card face down and continue scanning"),
            QT_TRANSLATE_NOOP("QObject", "Documents within the area will be split")
        };
        // The strings above are only marked for translation; the lookup happens here at each
        // paint. Other steps draw no hint.
        if (m_certificateStep >= 0 && m_certificateStep <= 2)
            painter->drawText(whole, Qt::AlignCenter,
                              QCoreApplication::translate("QObject", texts[m_certificateStep]));
        break;
    }
    default:
        break;
    }
}
