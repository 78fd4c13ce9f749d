/*
 * Paints a frame's background, relays the clicks of its registered buttons as its own signal, and
 * slides the frame into place. The colour and radius setters store a value and call update, so
 * paintEvent picks it up at the next repaint.
 */
#include "ibaseframe.h"

#include "app/iglobals.h"
#include "iitoolbutton.h"

#include <QPainter>
#include <QPropertyAnimation>

IBaseFrame::IBaseFrame(QWidget *parent)
    : QWidget(parent)
{
    m_radius = 10 * IGSQUARERATE;
    m_bgColor = QColor(44, 48, 61);
    m_bgColor2 = QColor(Qt::transparent);
}

void IBaseFrame::setFrameVisible(const bool &visible)
{
    setVisible(visible);
}

void IBaseFrame::setBackgroundColor(const QColor &color)
{
    m_bgColor = color;
    update();
}

void IBaseFrame::setBackgroundColor2(const QColor &color)
{
    m_bgColor2 = color;
    update();
}

void IBaseFrame::setRadiusRounded(const double &radius)
{
    m_radius = radius;
    update();
}

void IBaseFrame::insertButton(QVariant id, IIToolButton *button)
{
    storeButton(id, button);
    connect(button, &IIToolButton::sgButtonClick, this, &IBaseFrame::sgButtonClick);
}

void IBaseFrame::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::transparent);
    // The comparison is with transparent black exactly: another colour with zero alpha still takes
    // the rounded branch, and the first colour is then not painted.
    if (m_bgColor2 == QColor(Qt::transparent)) {
        painter.fillRect(QRect(0, 0, width(), height()), m_bgColor);
    } else {
        painter.setBrush(m_bgColor2);
        painter.drawRoundedRect(QRectF(0.0, 0.0, width(), height()), m_radius, m_radius);
    }
}

void IBaseFrame::runAnimation()
{
    if (!isVisible())
        return;
    auto *animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(800);
    const int x = this->x();
    const int y = this->y();
    const int w = width();
    const int h = height();
    // A frame 400 wide starts at x 800 on the Scanner page and at -400 otherwise; the end is the
    // geometry it has now.
    animation->setStartValue(m_token == SCANNER ? QRect(2 * w, y, w, h) : QRect(-w, y, w, h));
    animation->setEndValue(QRect(x, y, w, h));
    animation->start();
}
