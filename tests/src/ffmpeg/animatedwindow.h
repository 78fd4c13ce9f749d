#pragma once

// A frameless window that changes every frame (moving bars, a counter and a ball), so that a
// recording of its rectangle has a new picture at every grab.

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

class AnimatedWindow : public QWidget
{
public:
    explicit AnimatedWindow(const QRect &geometry)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(geometry);
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        m_timer.start(30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qint64 ms = m_clock.elapsed();
        QPainter p(this);
        p.fillRect(rect(), QColor(30, 40, 60));
        for (int i = 0; i < 8; ++i) {
            const int x = int((ms / 4 + i * width() / 8) % (width() + 40)) - 40;
            p.fillRect(x, 0, 24, height(),
                       QColor::fromHsv((i * 45 + int(ms / 20)) % 360, 200, 230));
        }
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(int(ms / 3 % width()), height() / 2), 30, 30);
        p.setPen(Qt::yellow);
        p.setFont(QFont(QStringLiteral("Arial"), 28, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(ms));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};
