/*
 * Emits one signal over and over from its own thread until the running flag is cleared; the flag
 * is looked at between rounds, so a stop takes effect after the receiver returns.
 */
#include "istreamthread.h"

#include "ffmpeglog.h"

IStreamThread::IStreamThread(QObject *parent)
    : QThread(parent)
{
}

IStreamThread::~IStreamThread()
{
    destroyThread();
}

void IStreamThread::startLoop(Priority priority)
{
    running = true;
    start(priority);
}

void IStreamThread::run()
{
    do {
        emit sgReadStream();
        if (running && sleepTime > 0)
            msleep(static_cast<unsigned long>(sleepTime.load()));
    } while (running);
    qCDebug(lcFFmpeg) << "stop" << objectName() << "thread";
}

void IStreamThread::setSleepTime(const int &ms)
{
    sleepTime = ms;
}

void IStreamThread::destroyThread()
{
    running = false;
    quit();
    // A thread can't wait for itself, so a call from inside the loop just clears the flag.
    if (isRunning() && QThread::currentThread() != this) {
        wait();
        qCDebug(lcFFmpeg) << "thread exit:" << objectName();
    }
}

void IStreamThread::stopThread()
{
    running = false;
}
