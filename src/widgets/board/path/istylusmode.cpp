/*
 * Gathers touch points by touch id and turns them into pencil strokes when a refresh is due. The
 * touch slots fill the lists, and onbeforerefreshSlot makes one element per list and empties the
 * map. The device events only run the base handling and switch the board's touching state, which
 * the refresh also clears.
 */
#include "board/path/istylusmode.h"

#include "board/iboard.h"
#include "board/iboardlog.h"
#include "board/iboardstate.h"
#include "board/path/ipencilpathelement.h"
#include "board/path/ipencilpathmode.h"

QPoint toRoundPoint(const QPointF &p)
{
    // The float 1.9 is slightly below the double 1.9, so 10.1 gives 11 and not 12; 10.2 gives 12.
    // The cast cuts toward zero, also for negative sums.
    const double bias = double(1.9f);
    return QPoint(int(p.x() + bias), int(p.y() + bias));
}

IStylusMode::IStylusMode(IBoard *board)
    : IInkBaseMode(board)
{
}

QPointF IStylusMode::scenePoint(const QPointF &pt) const
{
    return m_board->mapToScene(toRoundPoint(pt));
}

void IStylusMode::onTouchPress(int id, QPointF pt, QSize)
{
    if (!m_touchPoints.contains(id))
        m_touchPoints.insert(id, { scenePoint(pt) });
}

void IStylusMode::onTouchMove(int id, QPointF pt, QSize)
{
    auto it = m_touchPoints.find(id);
    if (it != m_touchPoints.end())
        it->append(scenePoint(pt));
}

// Only appends the last point; the list waits for the refresh. A tap thus holds two points and
// becomes a disc.
void IStylusMode::onTouchRelease(int id, QPointF pt, QSize szPoint)
{
    onTouchMove(id, pt, szPoint);
}

// Touches still down are taken too: their later moves find no list and are dropped until a new
// press.
void IStylusMode::onbeforerefreshSlot()
{
    m_board->boardState()->setTouchingBoard(false);
    m_board->setUpdatesEnabled(false);
    QRect repaint;
    for (auto it = m_touchPoints.cbegin(); it != m_touchPoints.cend(); ++it) {
        IPencilPathElement *element = createElement();
        element->addDrawPoints(it.value());
        repaint = m_board->mapFromScene(element->sceneBoundingRect()).boundingRect();
    }
    m_touchPoints.clear();
    m_board->setUpdatesEnabled(true);
    if (repaint.isValid())
        m_board->viewport()->update(repaint);
}

IPencilPathElement *IStylusMode::createElement()
{
    IPencilPathElement *element = createPencilElement(m_board);
    qCDebug(lcBoard) << "pen element added";
    return element;
}

void IStylusMode::deviceDown(IDeviceEventArgs *args)
{
    IMode::deviceDown(args);
    m_board->boardState()->setTouchingBoard(true);
}

// Left empty because the points come from the touch slots.
void IStylusMode::deviceMove(IDeviceEventArgs *) { }

void IStylusMode::deviceUp(IDeviceEventArgs *args)
{
    IMode::deviceUp(args);
    m_board->boardState()->setTouchingBoard(false);
}

void IStylusMode::switchOn()
{
    IInkBaseMode::switchOn();
    m_cursor = pencilCursor(m_board->boardState()->inkColor());
    m_board->setCursor(m_cursor);
}

void IStylusMode::switchOff()
{
    IInkBaseMode::switchOff();
}
