/*
 * Turns capture times into recording times by subtracting the start and the pauses that came
 * before. The control calls edit the start, the stop and the list of pauses, and the queries read
 * them, under one mutex. The queries walk the pauses front to back and rely on their being in time
 * order.
 */
#include "captureclock.h"

#include <limits>

namespace {
constexpr qint64 kOpen = std::numeric_limits<qint64>::max();
}

void CaptureClock::start(qint64 now)
{
    QMutexLocker lock(&mutex);
    startTime = now;
    stopTime = kOpen;
    pauses.clear();
}

void CaptureClock::pause(qint64 now)
{
    QMutexLocker lock(&mutex);
    // A second pause() while one is open is ignored, so only the last span can be open.
    if (pauses.isEmpty() || pauses.last().second != kOpen)
        pauses.append({ now, kOpen });
}

void CaptureClock::resume(qint64 now)
{
    QMutexLocker lock(&mutex);
    if (!pauses.isEmpty() && pauses.last().second == kOpen)
        pauses.last().second = qMax(now, pauses.last().first);
}

void CaptureClock::stop(qint64 now)
{
    QMutexLocker lock(&mutex);
    if (stopTime == kOpen)
        stopTime = qMax(now, startTime);
}

bool CaptureClock::isPaused() const
{
    QMutexLocker lock(&mutex);
    return !pauses.isEmpty() && pauses.last().second == kOpen;
}

qint64 CaptureClock::recordedAt(qint64 t) const
{
    QMutexLocker lock(&mutex);
    // With start 100 and a pause from 200 to 300, t = 250 gives 250 - 100 - 50 = 100.
    const qint64 at = qBound(startTime, t, qMax(startTime, stopTime));
    qint64 paused = 0;
    for (const auto &span : pauses) {
        if (span.first >= at)
            break;
        paused += qMin(at, span.second) - span.first;
    }
    return at - startTime - paused;
}

qint64 CaptureClock::map(qint64 t) const
{
    const QVector<Piece> p = pieces(t, 1);
    return p.isEmpty() ? -1 : p.first().time;
}

// With start 1000 and a pause from 1400 to 1600, t = 1300 and duration 500 give {0, 100, 300} and
// {300, 200, 400}: recording time runs on without a gap.
QVector<CaptureClock::Piece> CaptureClock::pieces(qint64 t, qint64 duration) const
{
    QMutexLocker lock(&mutex);
    QVector<Piece> result;
    qint64 from = qMax(t, startTime);
    const qint64 to = qMin(t + duration, stopTime);
    qint64 pausedBefore = 0; // paused time before `from`
    for (const auto &span : pauses) {
        if (from >= to)
            break;
        if (span.second <= from) {
            pausedBefore += span.second - span.first;
            continue;
        }
        if (span.first > from) {
            const qint64 end = qMin(to, span.first);
            result.append({ from - t, end - from, from - startTime - pausedBefore });
        }
        if (span.second == kOpen)
            return result;
        pausedBefore += span.second - span.first;
        from = qMax(from, span.second);
    }
    if (from < to)
        result.append({ from - t, to - from, from - startTime - pausedBefore });
    return result;
}
