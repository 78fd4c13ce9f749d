/*
 * Builds, paints, copies and times out the pencil strokes of the board. Recorded points become a
 * painter path: exactly two points make a filled disc, any other number an open polyline. Painting
 * picks pen and brush from that choice, tries the cache for polylines, then strokes just the
 * nearby segments when a small part is exposed. A disc is sized when its points arrive, so the
 * thickness has to be set before them. A flash stroke owns its timer, and the timeout takes the
 * stroke off the current slide and may delete it.
 */
#include "board/path/ipencilpathelement.h"

#include "board/iboard.h"
#include "board/islide.h"

#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

IPencilPathElement::IPencilPathElement(QGraphicsItem *parent)
    : IPathElement(parent)
{
    init();
}

IPencilPathElement::IPencilPathElement(QVector<QPointF> points, QGraphicsItem *parent)
    : IPathElement(parent)
{
    init();
    addDrawPoints(points);
}

IPencilPathElement::~IPencilPathElement() = default;

void IPencilPathElement::init()
{
    initialiseMade(0);
}

void IPencilPathElement::addDrawPoints(const QVector<QPointF> &points)
{
    m_drawPoints = points;
    QPainterPath path;
    // Two points mean a press and a release with no move between. The disc is centred on the first
    // and the second is ignored: with thickness 6 and a press at (50, 50) it covers 47 to 53 both
    // ways.
    if (points.size() == 2) {
        m_dot = true;
        const int t = thickness();
        path.addEllipse(QRectF(points[0].x() - t / 2, points[0].y() - t / 2, t, t));
    } else {
        m_dot = false;
        path.addPolygon(QPolygonF(points));
    }
    setPath(path);
}

// Rebuilds the whole path from all the points at each call. It also drops the dot state, so two
// points added this way draw as a line, not as a disc.
void IPencilPathElement::addDrawPoint(const QPointF &p)
{
    m_drawPoints.append(p);
    m_dot = false;
    QPainterPath path;
    path.addPolygon(QPolygonF(m_drawPoints));
    setPath(path);
}

void IPencilPathElement::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                               QWidget *widget)
{
    const QColor colour = paintColor();
    if (m_dot) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(colour, Qt::SolidPattern));
        setElementPen(QPen(Qt::NoPen));
        setElementBrush(QBrush(colour, Qt::SolidPattern));
    } else {
        const QPen pen(QBrush(colour, Qt::SolidPattern), thickness(), Qt::SolidLine, Qt::RoundCap,
                       Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        setElementPen(pen);
        if (drawFromCache(painter, option ? option->exposedRect : QRectF()))
            return;
        if (option && m_drawPoints.size() > 8) {
            // Only the runs of segments that can reach the exposed part: the same pixels
            // there, without stroking the whole polyline for a small repaint (an erase step).
            const double margin = thickness() + 2;
            // Widened by more than half the pen width, since ink spreads beyond the centre line:
            // at thickness 4 it reaches 2 units out and the margin is 6.
            const QRectF exposed = option->exposedRect.adjusted(-margin, -margin, margin, margin);
            if (!exposed.contains(path().boundingRect())) {
                drawClipped(painter, segmentsNear(exposed), option->exposedRect);
                return;
            }
        }
    }
    IPathElement::paint(painter, option, widget);
}

QPainterPath IPencilPathElement::segmentsNear(const QRectF &area) const
{
    QPainterPath part;
    bool open = false;
    for (int i = 1; i < m_drawPoints.size(); ++i) {
        const QPointF &a = m_drawPoints[i - 1];
        const QPointF &b = m_drawPoints[i];
        // A horizontal or vertical segment has a rectangle with no height or width, and
        // QRectF::intersects is false for an empty one. Half a unit on each side prevents that:
        // (0, 5) to (10, 5) is tested with height 1.
        if (!QRectF(a, b).normalized().adjusted(-0.5, -0.5, 0.5, 0.5).intersects(area)) {
            open = false;
            continue;
        }
        // A skipped segment closes the run, so the next near one starts a new subpath.
        // Neighbouring near segments share one and keep their round join.
        if (!open)
            part.moveTo(a);
        part.lineTo(b);
        open = true;
    }
    return part;
}

IElement *IPencilPathElement::deepCopy() const
{
    auto *copy = new IPencilPathElement;
    // Parameters go first, because addDrawPoints reads the thickness for a disc. The copy starts
    // without a flash timer.
    copyItemParameters(copy);
    copy->addDrawPoints(m_drawPoints);
    return copy;
}

void IPencilPathElement::copyItemParameters(IElement *other) const
{
    if (dynamic_cast<IPencilPathElement *>(other))
        IPathElement::copyItemParameters(other);
}

void removeFlashStroke(IBoard *board, IPathElement *element)
{
    ISlide *slide = board ? board->currentSlide() : nullptr;
    // A cleared stroke sits in the slide's cleared set, which destroys it later.
    if (!slide || !slide->contains(element))
        return;
    slide->remove(element, false);
    // Deleted only if the slide really let it go; otherwise the slide would keep a dangling
    // pointer.
    if (!slide->contains(element))
        delete element;
}

void IPencilPathElement::startFlashTimer(IBoard *board, int delayMs)
{
    // A second call replaces the timer, so the delay starts afresh.
    m_flashTimer = std::make_unique<QTimer>();
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setTimerType(Qt::CoarseTimer);
    // The board may be destroyed before the timeout; the guard then yields null and
    // removeFlashStroke returns at once.
    QPointer<IBoard> guard(board);
    QObject::connect(m_flashTimer.get(), &QTimer::timeout, [this, guard] {
        // The timer is running its own signal: let it go before the stroke may be destroyed.
        m_flashTimer.release()->deleteLater();
        // Must stay the last statement, as it may delete this stroke.
        removeFlashStroke(guard.data(), this);
    });
    m_flashTimer->start(delayMs);
}
