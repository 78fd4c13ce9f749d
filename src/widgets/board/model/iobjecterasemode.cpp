/*
 * Erases whole elements by one press, move and release gesture. The press creates a dotted lasso
 * item and its path, moves extend both, and the release asks the slide for the items at the point
 * or under the closed lasso. Those hits are reduced to a set of elements, the unlocked ones are
 * destroyed, and the lasso is freed. Path and item exist only from press to release, and m_pressed
 * keeps stray moves and releases away from them.
 */
#include "board/model/iobjecterasemode.h"

#include "board/iboard.h"
#include "board/iboardstate.h"
#include "board/islide.h"
#include "board/item/ielement.h"
#include "board/model/iremoveelement.h"

#include <QGraphicsPathItem>
#include <QPen>
#include <QSet>

IObjectEraseMode::IObjectEraseMode(IBoard *board)
    : IMode(board)
{
}

IObjectEraseMode::~IObjectEraseMode()
{
    // Only the path is deleted here; a lasso item that was added to a slide belongs to that scene.
    delete m_lassoPath;
}

void IObjectEraseMode::switchOn()
{
    IMode::switchOn();
    if (m_board)
        m_board->setCursor(QStringLiteral(":/cursors/cursors/eraser.png"));
}

void IObjectEraseMode::switchOff()
{
    IMode::switchOff();
}

void IObjectEraseMode::_create()
{
    m_lassoPath = new QPainterPath;
    m_lassoItem = new QGraphicsPathItem;
    const double scale = m_board ? m_board->viewportTransform().m11() : 1.0;
    m_lassoItem->setPen(QPen(QBrush(QColor(255, 0, 0, 255)), 3.5 / scale, Qt::DotLine,
                             Qt::SquareCap, Qt::BevelJoin));
    m_lassoItem->setZValue(11111111);
    m_lassoItem->hide();
    if (ISlide *slide = currentSlide())
        slide->addItem(m_lassoItem);
}

void IObjectEraseMode::_free()
{
    if (m_lassoItem) {
        m_lassoItem->hide();
        if (m_lassoItem->scene())
            m_lassoItem->scene()->removeItem(m_lassoItem);
        delete m_lassoItem;
    }
    delete m_lassoPath;
    // Both pointers must be reset: deviceDown creates a new lasso only when m_lassoItem is null,
    // and the destructor deletes m_lassoPath.
    m_lassoItem = nullptr;
    m_lassoPath = nullptr;
}

void IObjectEraseMode::_initialize()
{
    m_pressPoint = m_lastPoint = QPointF();
    m_pressed = false;
    m_lassoItem = nullptr;
    m_lassoPath = nullptr;
}

void IObjectEraseMode::_moveTo(QPointF point)
{
    m_lassoPath->moveTo(point);
    m_lassoPath->lineTo(point);
}

void IObjectEraseMode::_lineTo(QPointF point)
{
    m_lassoPath->lineTo(point);
}

void IObjectEraseMode::_lineToAndClose(QPointF point)
{
    m_lassoPath->lineTo(point);
    m_lassoPath->closeSubpath();
}

void IObjectEraseMode::deviceDown(IDeviceEventArgs *args)
{
    if (!m_board)
        return;
    if (state())
        state()->setTouchingBoard(true);
    m_pressed = true;
    // A second device pressed during the gesture finds the lasso in place, and _moveTo then starts
    // another subpath in the same path.
    if (!m_lassoItem)
        _create();
    m_lassoItem->show();
    // The view point serves the tap test at release; the path needs scene points, because the
    // slide is searched in scene coordinates.
    m_pressPoint = m_lastPoint = m_board->convertToViewPointFromSlidePoint(args->point());
    _moveTo(m_board->convertToScenePointFromSlidePoint(args->point()));
    m_lassoItem->setPath(*m_lassoPath);
}

void IObjectEraseMode::deviceMove(IDeviceEventArgs *args)
{
    if (!m_pressed || !m_board)
        return;
    if (state())
        state()->setTouchingBoard(true);
    _lineTo(m_board->convertToScenePointFromSlidePoint(args->point()));
    m_lassoItem->setPath(*m_lassoPath);
    m_lastPoint = m_board->convertToViewPointFromSlidePoint(args->point());
}

void IObjectEraseMode::deviceUp(IDeviceEventArgs *args)
{
    // The first release ends the gesture for every device; the releases after it stop here.
    if (!m_pressed || !m_board)
        return;
    m_pressed = false;
    if (state())
        state()->setTouchingBoard(false);
    m_lastPoint = m_board->convertToViewPointFromSlidePoint(args->point());
    const QPointF scene = m_board->convertToScenePointFromSlidePoint(args->point());
    ISlide *slide = currentSlide();
    // Stays empty without a slide, so the loops below do nothing and removeAndDestroy is not
    // reached with a null slide.
    QList<QGraphicsItem *> found;
    if (slide) {
        if (m_pressPoint == m_lastPoint) {
            found = slide->items(scene, Qt::IntersectsItemShape, Qt::DescendingOrder);
        } else {
            // Closing the path turns the open line into an area, so elements inside the loop are
            // hit as well as those under the line.
            _lineToAndClose(scene);
            found = slide->items(*m_lassoPath, Qt::IntersectsItemShape, Qt::DescendingOrder);
        }
    }
    QSet<QGraphicsItem *> candidates;
    for (QGraphicsItem *item : found) {
        // The lasso lies in the slide itself, so the search can return it.
        if (item == m_lassoItem)
            continue;
        // A hit on an item of type 65537 that fails this test counts for its parent. The set
        // merges repeated hits: three such children of one parent give one candidate.
        if (IBoard::isValidElement(item) && item->type() != 65548) {
            if (!m_board->isBackground(item))
                candidates.insert(item);
        } else if (item->type() == 65537 && item->parentItem()) {
            candidates.insert(item->parentItem());
        }
    }
    // Each erased element is destroyed once, after it left the slide.
    for (QGraphicsItem *item : candidates) {
        bool nested = false;
        for (QGraphicsItem *up = item->parentItem(); up && !nested; up = up->parentItem())
            nested = candidates.contains(up);
        if (nested)
            continue;
        IElement *element = IElement::fromItem(item);
        if (element && !element->isLocked())
            removeAndDestroy(slide, element);
    }
    _free();
}
