/*
 * Draws freehand strokes as chains of polygon segments, with one Stroke record per device id. The
 * press creates the record, and press and moves each call drawLineTo, which puts a segment from
 * the last point to the new one straight into the slide. The release takes the record out of
 * m_strokes, moves its segments into a new IInkElement and adds that to the slide. Several devices
 * can draw at once because they share only the colour, the width and the cursor.
 */
#include "board/model/ipencilmode.h"

#include "board/iboard.h"
#include "board/iboardlog.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/iinkelement.h"
#include "board/item/ipolygonink.h"

IPencilMode::IPencilMode(IBoard *board)
    : IInkBaseMode(board)
{
}

IPencilMode::~IPencilMode()
{
    // Strokes still under way: their segments live in the slide, which deletes them.
    for (Stroke *s : qAsConst(m_strokes))
        delete s;
}

void IPencilMode::recolourCursor(const QColor &color)
{
    // Stored before the picture is loaded, so that after a failed load drawLineTo does not try and
    // log again for each segment of the same colour.
    m_cursorColor = color;
    const QImage pencil(QStringLiteral(":/cursors/cursors/pencil_red.png"));
    if (pencil.isNull()) {
        qCCritical(lcBoard) << "pencil cursor picture missing";
        return;
    }
    const QCursor cursor(QPixmap::fromImage(IImageUtils::adjustHue(pencil, Qt::red, color, 40)), 4,
                         16);
    setCursor(cursor);
    if (m_board)
        m_board->setCursor(cursor);
}

void IPencilMode::switchOn()
{
    IInkBaseMode::switchOn();
    if (state())
        recolourCursor(state()->inkColor());
}

void IPencilMode::switchOff()
{
    IInkBaseMode::switchOff();
}

double IPencilMode::segmentWidth() const
{
    IBoardState *s = m_board ? m_board->boardState() : nullptr;
    const double scale = m_board ? m_board->viewportTransform().m11() : 1.0;
    // Ink thickness is a screen size: 6 at zoom 2 gives 3 scene units, which again show as 6.
    // Without a board state the width is 0.
    return s ? s->inkThickness() / scale : 0;
}

void IPencilMode::deviceDown(IDeviceEventArgs *args)
{
    if (!m_board)
        return;
    IInkBaseMode::deviceDown(args);
    const int id = args->deviceId();
    if (!m_drawing.contains(id))
        m_drawing.append(id);
    if (state())
        state()->setTouchingBoard(true);
    const QPointF p = m_board->convertToScenePointFromSlidePoint(args->point());
    // Drops the record of an earlier press of this device that had no release; take gives null
    // otherwise, which delete accepts.
    delete m_strokes.take(id);
    auto *record = new Stroke;
    record->points.append(p);
    // Must precede the next two calls, since moveTo and drawLineTo look the record up by id and
    // return without it.
    m_strokes.insert(id, record);
    moveTo(p, id);
    // A line from p to p, so a press without a move also gives the stroke a segment.
    drawLineTo(p, segmentWidth(), state() ? state()->inkColor() : QColor(Qt::black), false, id);
    if (record->stroke && record->stroke->polygons().isEmpty()) {
        delete record->stroke;
        record->stroke = nullptr;
    }
    qCDebug(lcBoard) << "pen stroke started";
}

void IPencilMode::deviceMove(IDeviceEventArgs *args)
{
    const int id = args->deviceId();
    // Ignores moves of a device that is not pressed, such as a hovering mouse.
    if (!m_board || !m_drawing.contains(id))
        return;
    IInkBaseMode::deviceMove(args);
    if (state())
        state()->setTouchingBoard(true);
    const QPointF p = m_board->convertToScenePointFromSlidePoint(args->point());
    if (Stroke *record = m_strokes.value(id))
        record->points.append(p);
    drawLineTo(p, segmentWidth(), state() ? state()->inkColor() : QColor(Qt::black), false, id);
}

void IPencilMode::deviceUp(IDeviceEventArgs *args)
{
    IInkBaseMode::deviceUp(args);
    const int id = args->deviceId();
    m_drawing.removeAll(id);
    if (state())
        state()->setTouchingBoard(false);
    Stroke *record = m_strokes.take(id);
    if (record) {
        auto *group = new IInkElement(0);
        group->setInkThickness(segmentWidth());
        // A copy of the list, so changes to the proxy's own list during the loop do not disturb
        // the iteration.
        const QList<IPolygonInkElement *> segments
            = record->stroke ? record->stroke->polygons() : QList<IPolygonInkElement *>();
        for (IPolygonInkElement *segment : segments) {
            record->segments.removeAll(segment);
            // Segments leave the scene one by one, and the group enters the slide only once it
            // holds them all.
            if (segment->scene())
                segment->scene()->removeItem(segment);
            segment->setInkElement(group);
            group->addToGroup(segment);
        }
        record->drawn.clear();
        record->drawn.insert(group);
        if (ISlide *slide = currentSlide())
            slide->add(group, false);
        if (record->stroke && record->stroke->polygons().isEmpty())
            delete record->stroke;
        delete record;
    }
    qCDebug(lcBoard) << "pen stroke ended";
}

void IPencilMode::moveTo(const QPointF &point, int id)
{
    Stroke *record = m_strokes.value(id);
    if (!record)
        return;
    record->lastPoint = point;
    record->lastWidth = -1.0;
    record->segments.clear();
}

void IPencilMode::drawLineTo(const QPointF &point, double width, QColor color, bool replace, int id)
{
    Stroke *record = m_strokes.value(id);
    if (!record)
        return;
    if (record->lastWidth == -1.0)
        record->lastWidth = width;
    IPolygonInkElement *segment
        = lineToPolygonInkElement(QLineF(record->lastPoint, point), width, color);
    // Translucent segments that overlap would show darker joints: at 50 percent opacity two layers
    // cover 75 percent. The new segment is not yet in record->segments, so it is not compared with
    // itself.
    if (!segment->brush().isOpaque())
        subtractEarlierSegments(segment, record->segments);
    ISlide *slide = currentSlide();
    if (replace) {
        for (QGraphicsItem *item : qAsConst(record->drawn)) {
            if (item->scene())
                item->scene()->removeItem(item);
        }
        record->drawn.clear();
    }
    record->drawn.insert(segment);
    if (slide)
        slide->addItem(segment);
    if (!record->stroke)
        record->stroke = new IInkProxy;
    segment->setInkProxy(record->stroke);
    record->segments.append(segment);
    // With replace the start point stays put, so the next call draws from the same origin: from
    // (0,0), a line to (5,0) gives way to one to (9,0).
    if (!replace) {
        record->lastPoint = point;
        record->lastWidth = width;
    }
    // Follows a change of ink colour in the middle of a stroke.
    if (color != m_cursorColor)
        recolourCursor(color);
}
