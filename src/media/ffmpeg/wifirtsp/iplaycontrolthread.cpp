/*
 * Evens out frames that arrive in bursts. Callers append under the mutex, and a timer in the
 * thread's own event loop takes one frame per tick and emits it. The frames left after each take
 * set the next interval, so a long queue drains faster.
 */
#include "iplaycontrolthread.h"

#include "ffmpeg/ffmpeglog.h"

#include <QMutexLocker>
#include <QTimer>

IPlayControlThread::IPlayControlThread(QObject *parent)
    : QThread(parent)
{
}

IPlayControlThread::~IPlayControlThread()
{
    requestInterruption();
    quit();
    wait();
}

void IPlayControlThread::addFrame(QImage const &frame)
{
    QMutexLocker lock(&mutex);
    frames.append(frame);
    while (frames.size() > kMaxFrames)
        frames.removeFirst();
}

int IPlayControlThread::queued() const
{
    QMutexLocker lock(&mutex);
    return frames.size();
}

int IPlayControlThread::intervalFor(int queuedFrames)
{
    if (queuedFrames < 10)
        return 40;
    if (queuedFrames < 20)
        return 33;
    if (queuedFrames < 30)
        return 28;
    return 25;
}

void IPlayControlThread::run()
{
    {
        QMutexLocker lock(&mutex);
        frames.clear();
    }
    QTimer pacing;
    timer = &pacing;
    pacing.setInterval(10);
    connect(&pacing, &QTimer::timeout, &pacing, [this] { slPlay(); });
    pacing.start();
    // Set after the clear, so frames added once isReady() is true are not wiped by it.
    ready.storeRelease(1);
    if (!isInterruptionRequested())
        exec();
    pacing.stop();
    timer = nullptr;
    qCDebug(lcFFmpeg) << "exit PlayControlThread.";
}

void IPlayControlThread::slPlay()
{
    QImage frame;
    int left;
    {
        QMutexLocker lock(&mutex);
        // Holds only until the first playback; a queue that runs empty later doesn't bring the
        // wait back.
        if (preBuffering && frames.size() < kPreBuffer)
            return;
        preBuffering = false;
        if (!frames.isEmpty())
            frame = frames.takeFirst();
        left = frames.size();
    }
    if (!frame.isNull())
        emit sgCameraFrame(frame);
    // With 12 frames queued, one take leaves 11 and the next tick comes in 33 ms.
    timer->start(intervalFor(left));
}
