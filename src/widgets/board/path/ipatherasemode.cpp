/*
 * Rubs out path elements along the pointer's track and shows the eraser as a ring cursor or a
 * marker ellipse. A press sets the last point, and each step sweeps a band from there to the new
 * point, looks up the items near it and adds the band to each path element's erase region. The
 * device handlers only guard the erasing flag and pass scene points on; eraseTo does the work, and
 * eraseDown has to come first so that no band starts at an old stroke's end.
 */
#include "board/path/ipatherasemode.h"

#include "app/iglobals.h"
#include "board/iboard.h"
#include "board/iboardlog.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/ipolygonink.h"
#include "board/path/ipathelement.h"

#include <QGraphicsEllipseItem>
#include <QPainter>

IPathEraseMode::IPathEraseMode() = default;

IPathEraseMode::IPathEraseMode(IBoard *board)
    : IMode(board)
{
}

// The marker lives only while on a slide, whose scene owns it.
IPathEraseMode::~IPathEraseMode() = default;

QPointF IPathEraseMode::scenePoint(IDeviceEventArgs *args) const
{
    return m_board->mapToScene(args->point().toPoint());
}

double IPathEraseMode::eraserWidth() const
{
    return m_board->boardState()->pointEraserSize().width();
}

void IPathEraseMode::deviceDown(IDeviceEventArgs *args)
{
    const QPointF p = scenePoint(args);
    // A second press during a stroke is ignored, so the running stroke keeps its last point.
    if (m_erasing)
        return;
    m_erasing = true;
    eraseDown(p, eraserWidth());
}

void IPathEraseMode::deviceMove(IDeviceEventArgs *args)
{
    if (m_erasing)
        eraseTo(scenePoint(args), eraserWidth());
}

void IPathEraseMode::deviceUp(IDeviceEventArgs *)
{
    if (!m_erasing)
        return;
    m_erasing = false;
    eraseUp();
}

void IPathEraseMode::eraseDown(const QPointF &p, double size)
{
    m_touchedItems.clear();
    m_removedItems.clear();
    m_lastPoint = p;
    // Start and end are the same point here, so a tap already goes through one erase step.
    eraseTo(p, size);
}

void IPathEraseMode::eraseTo(const QPointF &p, const double &size)
{
    const QLineF line(m_lastPoint, p);
    // Moved on before the early returns, so a step that erases nothing is not bridged by the next
    // band.
    m_lastPoint = p;
    // A size of 0 or less (the state starts at -1) erases nothing.
    if (!(size > 0))
        return;
    ISlide *slide = currentSlide();
    if (!slide)
        return;
    // The size is in screen pixels: 40 at a zoom of 2 is 20 scene units, which looks equally wide
    // at any zoom.
    const double w = size / m_board->scaleValue();
    const QPolygonF capsule = Q_LINE_TO_POLYGON(line, w);
    const QRegion band(capsule.toPolygon(), Qt::OddEvenFill);
    // A coarse search by bounding rectangles; addEraseRegion then cuts the band to the element and
    // ignores a miss. The list is fetched before the loop, so removals do not alter it.
    const QList<QGraphicsItem *> items = slide->items(
        capsule.boundingRect(), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder, QTransform());
    for (QGraphicsItem *item : items) {
        // This check is what makes the cast below valid. The band needs no mapping, as path
        // elements use scene coordinates.
        if (item->type() == IPathElement::Type) {
            auto *element = static_cast<IPathElement *>(item);
            element->addErasePoint(p);
            if (element->addEraseRegion(band)) {
                slide->remove(element, false);
                // Deleted only once the slide has let go of it.
                if (!slide->contains(element))
                    delete element;
            }
        } else if (item->type() == QGraphicsItem::UserType + 11) {
            qCDebug(lcBoard) << "erase ZK_RichText...";
        }
    }
}

void IPathEraseMode::eraseUp()
{
    m_touchedItems.clear();
    m_removedItems.clear();
    m_elements.clear();
}

void IPathEraseMode::eraseMove(const QPointF &p, double)
{
    // The size passed in is not used; the width comes from the board state at every step.
    eraseTo(p, eraserWidth());
}

void IPathEraseMode::switchOn()
{
    IMode::switchOn();
    m_cursorReplaced = false;
    // Not divided by the zoom, since a cursor is drawn in screen pixels.
    const int n = int(eraserWidth());
    // No picture to draw a cursor from: keep the board's cursor.
    const int inner = n - int(2 * IGSQUARERATE);
    if (n <= 0 || inner <= 0)
        return;
    QPixmap pixmap(n, n);
    pixmap.fill(Qt::transparent);
    {
        // The painter's own block ends it before the pixmap is made into a cursor.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QBrush(Qt::black), int(IGSQUARERATE), Qt::SolidLine));
        const int s = int(IGSQUARERATE);
        // The inset leaves room for the pen, which straddles the outline. With n 40 and a rate of
        // 2, the ring is 36 across and starts at 2.
        painter.drawEllipse(QRect(s, s, inner, inner));
    }
    // The hot spot is the ring's centre, where the band is centred too.
    m_cursor = QCursor(pixmap, n / 2, n / 2);
    m_board->setCursor(m_cursor);
}

void IPathEraseMode::switchOff()
{
    IMode::switchOff();
    if (m_cursorReplaced)
        m_board->setCursor(m_savedCursor);
}

void IPathEraseMode::showEraser(bool show)
{
    ISlide *slide = currentSlide();
    if (show) {
        if (!m_marker) {
            if (!slide)
                return;
            m_marker = new QGraphicsEllipseItem(QRectF());
            m_marker->hide();
            m_marker->setZValue(10001000);
            slide->addItem(m_marker);
        }
        m_marker->show();
    } else if (m_marker) {
        m_marker->hide();
        if (m_marker->scene())
            m_marker->scene()->removeItem(m_marker);
        delete m_marker;
        m_marker = nullptr;
    }
}

void IPathEraseMode::drawEraser(const QPointF &p, bool show, int size)
{
    if (!m_marker)
        return;
    const double side = size / m_board->scaleValue();
    // Centred on p: size 40 at zoom 2 around (100, 100) gives a square from 90 to 110. A false
    // show leaves the marker's visibility as it is.
    m_marker->setRect(QRectF(p.x() - side / 2, p.y() - side / 2, side, side));
    if (show)
        m_marker->show();
}
