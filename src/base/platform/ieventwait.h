#pragma once

// Waits that keep the calling thread's events running.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

// Runs this thread's events for ms milliseconds, asleep while none come. (A loop of
// processEvents() with a time limit spins instead: that call never waits for events.)
inline void processEventsFor(int ms)
{
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    QTimer wake; // ends the wait at the deadline when nothing else comes
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    for (qint64 left = deadline.remainingTime(); left > 0; left = deadline.remainingTime()) {
        wake.start(int(left));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
