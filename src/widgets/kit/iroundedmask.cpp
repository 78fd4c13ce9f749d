/*
 * Clips a top-level window to a rounded shape while no compositing manager runs. An event filter
 * on the window calls apply() on each show and resize, because the bitmap must match the current
 * size; setRadius() does so at once.
 */
#include "iroundedmask.h"

#include "platform/icompositor.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Design pixels the mask's corner radius exceeds the drawn one: its curve then lies about a
// pixel inside the drawn curve, antialiased rim included.
const qreal kInset = 3;

} // namespace

IRoundedMask::IRoundedMask(QWidget *window, qreal radius)
    : QObject(window)
    , m_window(window)
    , m_radius(radius)
{
    window->installEventFilter(this);
}

qreal IRoundedMask::maskRadius() const
{
    // With a radius of 10 this gives 13 while masked.
    return m_masked ? m_radius + kInset : 0;
}

void IRoundedMask::setRadius(qreal radius)
{
    m_radius = radius;
    apply();
}

bool IRoundedMask::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        apply();
    return QObject::eventFilter(watched, event);
}

void IRoundedMask::apply()
{
    // Child widgets, empty sizes and non-positive radii also end up without a mask.
    if (!m_window->isWindow() || m_radius <= 0 || m_window->size().isEmpty()
        || compositingManagerRunning()) {
        m_masked = false;
        if (!m_window->mask().isEmpty())
            m_window->clearMask();
        return;
    }
    QBitmap shape(m_window->size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    // On the corner's diagonal the extra 3 moves the curve inwards by 3 × (√2 − 1), about 1.24
    // pixels.
    const qreal r = m_radius + kInset;
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_window->size())), r, r);
    painter.end();
    m_window->setMask(shape);
    m_masked = true;
}
