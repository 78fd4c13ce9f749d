#pragma once

#include <QMutex>
#include <QPair>
#include <QVector>

#include <limits>

// Clock of a recording: maps capture times (av_gettime() µs, wall clock) to recording time
// (µs since the start with paused spans taken out), so a pause leaves no gap and a sound block
// captured before a pause but delivered during it keeps its place. Nothing captured at or
// after the stop maps, however late it is delivered. start/pause/resume/stop in the GUI
// thread; map and pieces in the capture threads.
class CaptureClock
{
public:
    void start(qint64 now);
    void pause(qint64 now);
    void resume(qint64 now);
    // The recording ends at now; a later call keeps the first end.
    void stop(qint64 now);
    bool isPaused() const;
    // Recording time at capture time t, t held within the start and the stop (inside a pause:
    // where the pause began).
    qint64 recordedAt(qint64 t) const;

    // Recording time of capture time t; -1 before the start, inside a pause or from the stop on.
    qint64 map(qint64 t) const;

    struct Piece
    {
        qint64 offset; // from t, µs
        qint64 length; // µs
        qint64 time; // recording time of the piece's start
    };
    // The parts of [t, t + duration) that were recorded (outside pauses, from the start until
    // the stop).
    QVector<Piece> pieces(qint64 t, qint64 duration) const;

private:
    mutable QMutex mutex;
    qint64 startTime = 0;
    qint64 stopTime = std::numeric_limits<qint64>::max(); // the largest while recording
    QVector<QPair<qint64, qint64>> pauses; // [begin, end); an open pause ends at INT64_MAX
};
