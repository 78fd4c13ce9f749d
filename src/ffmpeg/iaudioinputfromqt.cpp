/*
 * Captures the default microphone as 8 kHz mono PCM and emits it in time-stamped blocks.
 * initializeAudioCapture picks the device and must succeed before startCapture, which moves this
 * object to a worker thread and opens the input there. The public controls go through inWorker, so
 * the audio input is created, read and deleted on the thread the object lives on. slDestroy
 * releases the input and moves the object back to the main thread, which lets a later start set up
 * a new worker.
 */
#include "iaudioinputfromqt.h"

#include "ffmpeglog.h"

#include <QAudioInput>
#include <QCoreApplication>
#include <QThread>

extern "C" {
#include <libavutil/time.h>
}

namespace {
// 4096 bytes hold 2048 mono 16-bit samples, which is 256 ms of sound at 8000 Hz.
constexpr int kBlockBytes = 4096;
}

// Runs fn on the object's thread and returns its result. The caller blocks until fn is done, so fn
// may capture locals by reference.
template <typename Fn> auto IAudioInputFromQt::inWorker(Fn fn)
{
    using Result = decltype(fn());
    // A blocking queued call to the caller's own thread would deadlock, and one to a thread that
    // isn't running would never return; in both cases fn runs directly.
    if (!workerThread || QThread::currentThread() == thread() || !workerThread->isRunning()) {
        if constexpr (std::is_void_v<Result>)
            fn();
        else
            return fn();
    } else if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection, &result);
        return result;
    }
}

IAudioInputFromQt *IAudioInputFromQt::instance()
{
    static IAudioInputFromQt capture;
    return &capture;
}

IAudioInputFromQt::IAudioInputFromQt(QObject *parent)
    : QObject(parent), buffer(kBlockBytes, '\0')
{
    connect(this, &IAudioInputFromQt::sgDestroy, this, &IAudioInputFromQt::slDestroy);
}

IAudioInputFromQt::~IAudioInputFromQt()
{
    if (workerThread && workerThread->isRunning()) {
        // slDestroy moves the object off the worker, so the rest of the destructor runs with no
        // worker using it.
        inWorker([this] { slDestroy(); });
        workerThread->quit();
        workerThread->wait();
    }
    delete workerThread;
}

bool IAudioInputFromQt::initializeAudioCapture(const QString &name)
{
    channels = 1;
    sampleRate = 8000;
    sampleSize = 16;
    sampleFormat = 1;
    audioFormat.setSampleRate(sampleRate);
    audioFormat.setChannelCount(channels);
    audioFormat.setSampleSize(sampleSize);
    audioFormat.setSampleType(QAudioFormat::SignedInt);
    audioFormat.setByteOrder(QAudioFormat::LittleEndian);
    audioFormat.setCodec(QStringLiteral("audio/pcm"));

    // Only the default input counts: without a sound server the ALSA fallback lists plugin
    // names (one of them empty) that are no microphone.
    deviceInfo = QAudioDeviceInfo::defaultInputDevice();
    if (deviceInfo.isNull()) {
        qCInfo(lcFFmpeg) << "No Audio Input Device Available.";
        return false;
    }
    qCInfo(lcFFmpeg).noquote() << "Qt Audio Capture Input Device Name:" << deviceInfo.deviceName()
                               << " Camera Name:" << name;
    initialized = true;
    return true;
}

bool IAudioInputFromQt::startCapture()
{
    if (deviceInfo.isNull())
        return false;
    if (!workerThread) {
        // The thread must be running before the inWorker call below, or doStart would run on the
        // caller's thread.
        workerThread = new QThread;
        workerThread->setObjectName(QStringLiteral("microphone"));
        workerThread->start(QThread::InheritPriority);
        // Qt allows this move only from the object's current thread and only for an object without
        // a parent.
        moveToThread(workerThread);
    }
    return inWorker([this] { return doStart(); });
}

// Worker thread.
bool IAudioInputFromQt::doStart()
{
    if (!audioInput)
        audioInput = new QAudioInput(deviceInfo, audioFormat, this);
    // A repeated start would otherwise leave the old connection in place and could deliver
    // readyRead twice.
    if (audioIODevice)
        disconnect(audioIODevice, nullptr, this, nullptr);
    audioIODevice = audioInput->start();
    // A returned device alone doesn't prove success, so the error and the state are checked as
    // well.
    const bool ok = audioIODevice && audioInput->error() == QAudio::NoError
        && audioInput->state() != QAudio::StoppedState;
    qCInfo(lcFFmpeg).noquote() << "open audio device" << deviceInfo.deviceName()
                               << (ok ? "true" : "false") << "error" << audioInput->error();
    if (!ok) {
        audioInput->stop();
        audioIODevice = nullptr;
        return false;
    }
    capturing = true;
    connect(audioIODevice, &QIODevice::readyRead, this, &IAudioInputFromQt::readData);
    return true;
}

// Worker thread.
void IAudioInputFromQt::doStop()
{
    // Cleared first, so that a readData call arriving during the stop returns at once.
    capturing = false;
    if (!audioInput)
        return;
    if (audioIODevice)
        disconnect(audioIODevice, nullptr, this, nullptr);
    audioInput->stop();
    audioIODevice = nullptr;
}

void IAudioInputFromQt::stopCapture()
{
    inWorker([this] { doStop(); });
}

void IAudioInputFromQt::pauseCapture()
{
    // The input stays open while suspended, so resumeCapture continues without another doStart,
    // and isStop still reports false.
    inWorker([this] {
        if (audioInput)
            audioInput->suspend();
    });
}

void IAudioInputFromQt::resumeCapture()
{
    inWorker([this] {
        if (audioInput)
            audioInput->resume();
    });
}

bool IAudioInputFromQt::isStop()
{
    return inWorker([this] { return !audioInput || audioInput->state() == QAudio::StoppedState; });
}

void IAudioInputFromQt::audioInputInfo(int &format, int &rate, int &count)
{
    format = sampleFormat;
    rate = sampleRate;
    count = channels;
}

// Worker thread: everything the device holds, in blocks, each stamped with the time its first
// sample was taken (what is still waiting in the device was captured most recently).
void IAudioInputFromQt::readData()
{
    if (!audioInput || !audioIODevice || !capturing)
        return;
    // 8000 samples of one channel at 2 bytes each give 16000 bytes per second.
    const qint64 bytesPerSecond = qint64(sampleRate) * channels * (sampleSize / 8);
    for (bool first = true;; first = false) {
        const qint64 ready = audioInput->bytesReady();
        // The first pass reads even when nothing is reported ready, because readyRead has
        // announced data; later passes end the loop.
        if (ready <= 0 && !first)
            break;
        // With 10000 bytes ready and no more arriving, full reads take 4096, 4096 and 1808 bytes.
        const qint64 wanted = ready > 0 ? qMin<qint64>(ready, kBlockBytes) : kBlockBytes;
        char *data = buffer.data(); // detaches when a receiver kept a copy
        const qint64 read = audioIODevice->read(data, wanted);
        if (read <= 0)
            break;
        const qint64 pending = qMax<qint64>(ready - read, 0);
        // In microseconds. With 10000 bytes ready and 4096 read, 5904 are pending, so the block
        // began 10000 / 16000 s = 0.625 s ago.
        const qint64 captureTime = av_gettime() - (pending + read) * 1000000 / bytesPerSecond;
        // The buffer keeps its full 4096 bytes; only the first read bytes belong to this block.
        emit sgReadAudioData(buffer, int(read), channels, sampleFormat, sampleRate, captureTime);
    }
}

// Worker thread once started.
void IAudioInputFromQt::slDestroy()
{
    doStop();
    delete audioInput; // also deletes the device it returned
    audioInput = nullptr;
    audioIODevice = nullptr;
    if (workerThread && QThread::currentThread() == workerThread) {
        // Back to the main thread, so that a later start can move it out again.
        QCoreApplication *app = QCoreApplication::instance();
        // An object can only be pushed away from its current thread, so this has to run on the
        // worker.
        moveToThread(app ? app->thread() : nullptr);
        workerThread->quit();
    }
    qCInfo(lcFFmpeg) << "IAudioInputFromQt destroy.";
}

void IAudioInputFromQt::destroyAudioCapture()
{
    if (!initialized)
        return;
    inWorker([this] { slDestroy(); });
    // A thread can't wait for itself. Clearing the pointer makes the next startCapture create a
    // new worker.
    if (workerThread && QThread::currentThread() != workerThread) {
        workerThread->wait();
        delete workerThread;
        workerThread = nullptr;
    }
}
