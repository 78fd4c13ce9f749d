#pragma once

// Plays queued frames at a pace set by the queue length: waits for 10 frames, then emits one
// per tick, 40 ms down to 25 ms as the queue grows. The queue holds at most kMaxFrames, the
// oldest dropped first.

#include <QAtomicInt>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QThread>

class QTimer;

class IPlayControlThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kMaxFrames = 120;
    static constexpr int kPreBuffer = 10;

    explicit IPlayControlThread(QObject *parent = nullptr);
    ~IPlayControlThread() override;

    // Any thread.
    void addFrame(QImage const &frame);
    int queued() const;
    // True once run() has emptied the queue and started its timer.
    bool isReady() const { return ready.loadAcquire() != 0; }
    // Interval in ms of the next tick for the frames still queued.
    static int intervalFor(int queuedFrames);

signals:
    void sgCameraFrame(QImage frame);

protected:
    void run() override;

private:
    void slPlay();

    QTimer *timer = nullptr; // pacing thread
    mutable QMutex mutex; // guards frames
    bool preBuffering = true; // pacing thread only
    QList<QImage> frames;
    QAtomicInt ready;
};
