/*
 * Paints the panel's whole area as a dark, partly see-through rounded rectangle whose corner
 * radius scales with IGSQUARERATE.
 */
#include "board/item/ibasewidget.h"

#include "app/iglobals.h"

#include <QPainter>

void IBaseWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 5, 22, 180));
    const int radius = int(10 * IGSQUARERATE);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
}
