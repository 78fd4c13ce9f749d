#pragma once

#include <QMutex>
#include <QPair>
#include <QVector>

// Clock of a recording: maps capture times (av_gettime() µs, wall clock) to recording time
// (µs since the start with paused spans taken out), so a pause leaves no gap and a sound block
// captured before a pause but delivered during it keeps its place. start/pause/resume in the
// GUI thread; map and pieces in the capture threads.
class CaptureClock
{
public:
    void start(qint64 now);
    void pause(qint64 now);
    void resume(qint64 now);
    bool isPaused() const;

    // Recording time of capture time t; -1 before the start or inside a pause.
    qint64 map(qint64 t) const;

    struct Piece
    {
        qint64 offset; // from t, µs
        qint64 length; // µs
        qint64 time; // recording time of the piece's start
    };
    // The parts of [t, t + duration) that were recorded (outside pauses, after the start).
    QVector<Piece> pieces(qint64 t, qint64 duration) const;

private:
    mutable QMutex mutex;
    qint64 startTime = 0;
    QVector<QPair<qint64, qint64>> pauses; // [begin, end); an open pause ends at INT64_MAX
};
