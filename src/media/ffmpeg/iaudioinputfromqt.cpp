#include "iaudioinputfromqt.h"

#include "avhandles.h"
#include "ffmpeglog.h"

#include <QAudioInput>
#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QVector>

#include <memory>
#include <type_traits>

namespace {
constexpr int kBlockBytes = 4096;
// Longest wait of the GUI thread for the microphone thread.
constexpr int kWorkerWaitMs = 5000;
} // namespace

template<typename Fn> auto IAudioInputFromQt::inWorker(Fn fn)
{
    using Result = decltype(fn());
    if (!workerThread || QThread::currentThread() == thread() || !workerThread->isRunning())
        return fn();
    // A sound server that stops answering must not hang the GUI thread: wait a bounded time.
    struct Call
    {
        QSemaphore done;
        std::conditional_t<std::is_void_v<Result>, int, Result> result {};
    };
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        this,
        [fn, call] {
            if constexpr (std::is_void_v<Result>)
                fn();
            else
                call->result = fn();
            call->done.release();
        },
        Qt::QueuedConnection);
    if (!call->done.tryAcquire(1, kWorkerWaitMs))
        qCCritical(lcFFmpeg) << "microphone thread did not answer within" << kWorkerWaitMs << "ms";
    if constexpr (!std::is_void_v<Result>)
        return call->result;
}

IAudioInputFromQt *IAudioInputFromQt::instance()
{
    static IAudioInputFromQt capture;
    return &capture;
}

IAudioInputFromQt::IAudioInputFromQt(QObject *parent)
    : QObject(parent)
    , buffer(kBlockBytes, '\0')
{
    connect(this, &IAudioInputFromQt::sgDestroy, this, &IAudioInputFromQt::slDestroy);
}

IAudioInputFromQt::~IAudioInputFromQt()
{
    if (workerThread && workerThread->isRunning()) {
        inWorker([this] { slDestroy(); });
        workerThread->quit();
        if (!workerThread->wait(kWorkerWaitMs))
            return; // never destroy a running thread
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
        workerThread = new QThread;
        workerThread->setObjectName(QStringLiteral("microphone"));
        workerThread->start(QThread::InheritPriority);
        moveToThread(workerThread);
    }
    return inWorker([this] { return doStart(); });
}

// Worker thread.
bool IAudioInputFromQt::doStart()
{
    if (!audioInput)
        audioInput = new QAudioInput(deviceInfo, audioFormat, this);
    if (audioIODevice)
        disconnect(audioIODevice, nullptr, this, nullptr);
    audioIODevice = audioInput->start();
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
    readData(); // what the device still holds belongs to the recording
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

// Worker thread: everything the device holds, read in 4096-byte blocks until it is empty.
// The burst ends now; each block is stamped with the capture time of its first sample
// (sound servers hand sound over in bursts, PulseAudio's first one late).
void IAudioInputFromQt::readData()
{
    if (!audioInput || !audioIODevice || !capturing)
        return;
    QVector<QByteArray> blocks;
    qint64 total = 0;
    for (;;) {
        QByteArray block(kBlockBytes, Qt::Uninitialized);
        const qint64 read = audioIODevice->read(block.data(), kBlockBytes);
        if (read <= 0)
            break; // bytesReady() lags behind; an empty read is the real end
        block.truncate(int(read));
        blocks.append(block);
        total += read;
    }
    if (blocks.isEmpty())
        return;
    const qint64 bytesPerSecond = qint64(sampleRate) * channels * (sampleSize / 8);
    const qint64 end = av_gettime();
    qint64 before = total; // bytes from a block's start to the end of the burst
    for (const QByteArray &block : blocks) {
        const qint64 captureTime = end - before * 1000000 / bytesPerSecond;
        before -= block.size();
        buffer = block;
        emit sgReadAudioData(buffer, buffer.size(), channels, sampleFormat, sampleRate,
                             captureTime);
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
    if (workerThread && QThread::currentThread() != workerThread) {
        if (!workerThread->wait(kWorkerWaitMs)) {
            qCCritical(lcFFmpeg) << "microphone thread still running";
            return; // left as it is rather than destroyed while it runs
        }
        delete workerThread;
        workerThread = nullptr;
    }
}
