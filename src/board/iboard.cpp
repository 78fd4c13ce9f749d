/*
 * Gives the view a scene that it owns as a child and zooms it, while a running total keeps the
 * overall scale within bounds.
 */
#include "board/iboard.h"

#include <QtGlobal>

IBoard::IBoard(QWidget *parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
}

void IBoard::scalex(double factor, bool centred)
{
    Q_UNUSED(centred);
    const double target = qBound(0.05, m_scale * factor, 10.0);
    // With m_scale at 8, a factor of 2 is cut to a target of 10, so the view is scaled by 1.25.
    const double applied = target / m_scale;
    m_scale = target;
    scale(applied, applied);
}

void IBoard::setGridItemVisable(const bool &visible)
{
    Q_UNUSED(visible);
}

void IBoard::setCameraResolution(const QSizeF &size)
{
    m_cameraResolution = size;
}
