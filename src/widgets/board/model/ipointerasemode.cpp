/*
 * Rubs out parts of ink strokes under a round eraser. Press and moves run eraseTo, which cuts a
 * band from the last point to the new one out of the ink segments it meets and puts the remaining
 * pieces into the same ink element. The slide changes at each step, while the touched groups
 * collect in m_changedGroups and go to the slide together in eraseUp. One gesture serves all
 * devices, and the eraser circle exists from press to release.
 */
#include "board/model/ipointerasemode.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/iinkelement.h"
#include "board/item/ipolygonink.h"

#include <QGraphicsEllipseItem>
#include <QPainterPath>

IPointEraseMode::IPointEraseMode() = default;

IPointEraseMode::IPointEraseMode(IBoard *board)
    : IMode(board)
{
}

IPointEraseMode::~IPointEraseMode()
{
    // A circle still in a scene is left to it, since a QGraphicsScene deletes its items.
    if (m_eraser && !m_eraser->scene())
        delete m_eraser;
}

void IPointEraseMode::switchOn()
{
    IMode::switchOn();
    m_restoreCursor = false;
    if (m_board)
        m_board->setCursor(QStringLiteral(":/cursors/cursors/eraser.png"));
}

void IPointEraseMode::switchOff()
{
    IMode::switchOff();
}

double IPointEraseMode::viewScale() const
{
    return m_board ? m_board->viewportTransform().m11() : 1.0;
}

double IPointEraseMode::diameter() const
{
    IBoardState *s = m_board ? m_board->boardState() : nullptr;
    // A screen size; users of it divide by viewScale() to get scene units.
    return s ? s->pointEraserSize().width() : 0;
}

QPointF IPointEraseMode::scenePoint(IDeviceEventArgs *args) const
{
    // Needs a board; deviceDown and deviceMove check for one before they call this.
    return m_board->convertToScenePointFromSlidePoint(args->point());
}

void IPointEraseMode::showEraser(bool show)
{
    ISlide *slide = currentSlide();
    if (show) {
        if (!m_eraser && slide) {
            m_eraser = new QGraphicsEllipseItem;
            m_eraser->hide();
            m_eraser->setZValue(10001000);
            slide->addItem(m_eraser);
        }
        if (m_eraser)
            m_eraser->show();
        return;
    }
    if (!m_eraser)
        return;
    m_eraser->hide();
    if (m_eraser->scene())
        m_eraser->scene()->removeItem(m_eraser);
    delete m_eraser;
    m_eraser = nullptr;
}

void IPointEraseMode::drawEraser(const QPointF &centre, bool show, int diameter)
{
    if (!m_eraser)
        return;
    // The circle keeps its screen size at any zoom: diameter 30 at scale 1.5 gives 20 scene units,
    // centred on the point.
    const double d = diameter / viewScale();
    m_eraser->setRect(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d));
    if (show)
        m_eraser->show();
}

void IPointEraseMode::deviceDown(IDeviceEventArgs *args)
{
    if (!m_board)
        return;
    // Comes before eraseDown, because drawEraser does nothing until the circle exists.
    showEraser(true);
    if (state())
        state()->setTouchingBoard(true);
    // A further device pressed during the gesture must not run eraseDown again, which would reset
    // the step's start point and the counts.
    if (!m_pressed) {
        m_pressed = true;
        eraseDown(scenePoint(args));
    }
}

void IPointEraseMode::deviceMove(IDeviceEventArgs *args)
{
    if (!m_pressed || !m_board)
        return;
    if (state())
        state()->setTouchingBoard(true);
    const QPointF p = scenePoint(args);
    eraseTo(p, diameter());
    drawEraser(p, true, int(diameter()));
}

void IPointEraseMode::deviceUp(IDeviceEventArgs *)
{
    if (m_pressed) {
        m_pressed = false;
        eraseUp();
    }
    if (state())
        state()->setTouchingBoard(false);
}

void IPointEraseMode::eraseDown(const QPointF &point, double)
{
    m_added.clear();
    m_removedCount = 0;
    // Start and end of the first step coincide, so no band is cut from where the previous gesture
    // ended.
    m_lastPoint = point;
    // The width comes from the board state; the double argument of eraseDown and eraseMove is
    // ignored.
    eraseTo(point, diameter());
    drawEraser(point, true, int(diameter()));
}

void IPointEraseMode::eraseMove(const QPointF &point, double)
{
    // Continues from m_lastPoint, so eraseDown must have run before.
    eraseTo(point, diameter());
    drawEraser(point, true, int(diameter()));
}

void IPointEraseMode::eraseTo(const QPointF &point, const double &diameter)
{
    ISlide *slide = currentSlide();
    const QLineF step(m_lastPoint, point);
    // Moves on even without a slide, so a later step starts at the latest point.
    m_lastPoint = point;
    if (!slide)
        return;
    const QPolygonF outline = Q_LINE_TO_POLYGON(step, diameter / viewScale());
    QPainterPath cutter;
    cutter.addPolygon(outline);
    cutter.closeSubpath();
    // A coarse search by bounding rectangles; the exact test against the cutter follows for each
    // segment.
    const QList<QGraphicsItem *> candidates
        = slide->items(outline.boundingRect(), Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);

    struct Marked
    {
        IPolygonInkElement *segment;
        QList<QPolygonF> pieces;
    };
    // Hits are collected first and changed afterwards, so the new pieces are not cut again within
    // the same step.
    QList<Marked> marked;
    for (QGraphicsItem *item : candidates) {
        auto *segment = qgraphicsitem_cast<IPolygonInkElement *>(item);
        // The cast drops everything but ink segments. IPencilMode sets the ink element only at
        // release, and the code below needs one to put the pieces into.
        if (!segment || !segment->inkElement() || segment->inkElement()->isLocked())
            continue;
        QPainterPath own;
        own.addPolygon(segment->polygon());
        own.closeSubpath();
        const QPainterPath inScene = segment->sceneTransform().map(own);
        if (cutter.contains(inScene)) {
            // A segment wholly under the eraser gets no pieces and just disappears in the second
            // loop.
            marked.append(Marked { segment, {} });
        } else if (cutter.intersects(inScene)) {
            const QPainterPath rest = inScene.subtracted(cutter).simplified();
            // The cut is made in scene coordinates, but a piece is built under the old segment's
            // parent with its parameters, so the polygons are mapped back into the segment's own
            // coordinates. An empty rest gives no pieces.
            marked.append(
                Marked { segment, rest.toFillPolygons(segment->sceneTransform().inverted()) });
        }
    }
    for (const Marked &m : marked) {
        IPolygonInkElement *old = m.segment;
        IInkElement *group = old->inkElement();
        for (const QPolygonF &piece : m.pieces) {
            auto *part = new IPolygonInkElement(piece, old->parentItem());
            old->copyItemParameters(part);
            // A colour piece would otherwise keep the empty texture brush and not show.
            if (old->getImagePath().isEmpty())
                part->setColor(old->color());
            part->setInkElement(group);
            group->addToGroup(part);
            group->setAside(part);
            if (!m_changedGroups.contains(group))
                m_changedGroups.append(group);
            // Read only through isEmpty(). A later step may cut this piece again and delete it
            // while its pointer stays in the set, so the entries must not be dereferenced.
            m_added.insert(part);
        }
        ++m_removedCount;
        // Also lists groups that lost a segment without gaining a piece; the check keeps each
        // group in the list once.
        if (!m_changedGroups.contains(group))
            m_changedGroups.append(group);
        const QTransform keep = old->sceneTransform();
        group->removeFromGroup(old);
        if (group->parentItem())
            old->setTransform(keep);
        slide->removeItem(old);
        // A cut segment belongs to nobody once it left the scene: destroyed here, once.
        delete old;
    }
}

void IPointEraseMode::eraseUp()
{
    ISlide *slide = currentSlide();
    // Reports the gesture once with all its groups, not step by step, and only if something was
    // cut. The list must be cleared afterwards, as eraseDown does not do it.
    if ((!m_added.isEmpty() || m_removedCount > 0) && !m_changedGroups.isEmpty() && slide)
        slide->eraserInkElements(m_changedGroups);
    m_added.clear();
    m_removedCount = 0;
    m_changedGroups.clear();
    if (slide)
        showEraser(false);
}
