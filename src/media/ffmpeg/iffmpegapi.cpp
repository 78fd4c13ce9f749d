/*
 * Runs a recording in one of two ways: through the built-in pair inputStream and outputStream, or
 * by passing requests to an external recorder over tcpServer. In the built-in way captured frames
 * go from the input's signals straight into outputStream, in the thread that emits them. A stop or
 * a write error notes the path as pending and returns before the file is closed. The encoder's
 * queued end signal then reaches slEncodeFinished, which matches the path and tells listeners how
 * the recording ended. The time-lapse writer is a separate object that shares just the result and
 * error fields with this.
 */
#include "iffmpegapi.h"

#include "app/iappstate.h"
#include "ffmpeglog.h"
#include "iaudioinputfromqt.h"
#include "ipicturevynthesisvideo.h"
#include "service/iconfigureservice.h"
#include "videooutput.h"
#include "wifirtsp/itcpserver.h"

#include <QAudioDeviceInfo>
#include <QDir>
#include <QGuiApplication>

namespace {
// How long a stop or a new start waits for the previous file to be closed.
constexpr int kFinishWaitMs = 10000;
} // namespace

IFFmpegApi *IFFmpegApi::instance()
{
    static IFFmpegApi api;
    return &api;
}

IFFmpegApi::IFFmpegApi(QObject *parent)
    : QObject(parent)
{
    // Direct, so the slot uses the raw AVFrame pointer while the emitter is still inside its
    // signal; a queued call would leave that pointer waiting in an event queue.
    connect(&inputStream, &ICAVInputStream::sgWriteVideoFrame, this, &IFFmpegApi::slWriteVideoFrame,
            Qt::DirectConnection);
    connect(&inputStream, &ICAVInputStream::sgWriteAudioFrame, this, &IFFmpegApi::slWriteAudioFrame,
            Qt::DirectConnection);
    connect(&inputStream, &ICAVInputStream::sgAVEncode, this, &IFFmpegApi::slAVEncode,
            Qt::DirectConnection);
    // A file that can't be written ends the recording.
    connect(&outputStream, &ICAVOutputStream::sgWriteError, this, &IFFmpegApi::endOnWriteError,
            Qt::QueuedConnection);
    // Queued, so the pending paths are handled in this object's thread and not in the encoder's.
    connect(&outputStream, &ICAVOutputStream::sgEncodeFinished, this, &IFFmpegApi::slEncodeFinished,
            Qt::QueuedConnection);
    // useExternalRecorder is still false here, so construction prepares the built-in input;
    // setUseExternalRecorder calls initData again for the other branch.
    initData();
}

IFFmpegApi::~IFFmpegApi()
{
    if (!inputStream.isStopped()) {
        inputStream.CloseInputStream();
        outputStream.stopEncode(inputStream.stopTime());
    }
    // The encode loop works on outputStream, which is destroyed before inputStream (reverse order
    // of declaration), so the loop gets up to 10 s to end first.
    inputStream.waitEncodeFinished(kFinishWaitMs);
    delete synthesisVideo;
    delete tcpServer;
}

void IFFmpegApi::setUseExternalRecorder(int port)
{
    // Set before initData, which branches on it. A later call with another port keeps the server
    // that already exists.
    useExternalRecorder = true;
    externalPort = port;
    initData();
}

bool IFFmpegApi::initData()
{
    if (useExternalRecorder) {
        // A second server or a second connect would deliver each message twice, so an existing
        // server is kept.
        if (tcpServer)
            return true;
        tcpServer = new ITcpServer(nullptr, externalPort);
        tcpServer->starSocketListen();
        connect(
            tcpServer, &ITcpServer::recordMessage, this,
            [this](int code, const QString &info) {
                // Code 1 means the recording has ended. Codes 2 to 4 pass on unchanged and other
                // codes are dropped.
                if (code == 1) {
                    // The recorder can't choose the file: the end signal carries our path.
                    qCInfo(lcFFmpeg).noquote() << "external recorder wrote" << info;
                    emit sgRecordVideo(filePath);
                } else if (code >= 2 && code <= 4) {
                    emit recordMessage(code);
                }
            },
            Qt::DirectConnection);
        return true;
    }
    // The microphone singleton exists before this one is complete, so it outlives it.
    IAudioInputFromQt::instance();
    inputStream.initData();
    return true;
}

// Stores the outcome for lastResult() and lastError() and hands it back, so callers can return it
// directly. Called without a text it clears the previous error. Done and Requested are not logged.
RecordResult IFFmpegApi::result(RecordResult result, const QString &error)
{
    m_lastResult = result;
    m_lastError = error;
    if (result != RecordResult::Done && result != RecordResult::Requested)
        qCCritical(lcFFmpeg).noquote() << "recorder:" << int(result) << error;
    return result;
}

// Arrives queued, so a stop may have come first; then the input is already stopped and the normal
// end stands. Otherwise the path is marked as failed before the streams are stopped, code 4 goes
// out at once, and sgRecordFailed follows when slEncodeFinished sees the closed file.
void IFFmpegApi::endOnWriteError(const QString &error)
{
    if (inputStream.isStopped())
        return;
    result(RecordResult::WriteFailed, error);
    pendingFailedPath = filePath;
    inputStream.CloseInputStream();
    outputStream.stopEncode(inputStream.stopTime());
    emit recordMessage(4);
}

bool IFFmpegApi::ffmpegcmdGetDeviceInfo()
{
    if (useExternalRecorder)
        return true;
    // x11grab takes the display; only the xcb platform has one to grab.
    appState().camera.videoDevice = QGuiApplication::platformName() == QLatin1String("xcb")
        ? QString::fromLocal8Bit(qgetenv("DISPLAY"))
        : QString();
    // deviceDropped later looks for this exact name among Qt's audio inputs.
    appState().camera.audioDevice = appState().camera.name;
    qCDebug(lcFFmpeg) << "record device:" << appState().camera.videoDevice
                      << appState().camera.audioDevice;
    return true;
}

void IFFmpegApi::setVideoCaptureDevice(const QString &device)
{
    if (!useExternalRecorder)
        inputStream.SetVideoCaptureDevice(device);
}

void IFFmpegApi::setAudioCaptureDevice(const QString &device)
{
    if (!useExternalRecorder)
        inputStream.SetAudioCaptureDevice(device);
}

void IFFmpegApi::SetScreenRecordingFrameRate(const int &rate)
{
    if (!useExternalRecorder)
        inputStream.SetScreenRecordingFrameRate(rate);
}

QString IFFmpegApi::recordVideoPath()
{
    return filePath;
}

bool IFFmpegApi::hasUseExternalRecorder()
{
    return useExternalRecorder;
}

// The built-in way opens the input first, because its real size, rate and sound format configure
// the output, and starts the capture last. Each failing step closes what was opened before it.
RecordResult IFFmpegApi::startRecordVideo(const QString &dir, const QRect &rect)
{
    if (useExternalRecorder) {
        // The recorder reports its start with code 2.
        QDir().mkpath(dir);
        // Kept now because the recorder's end message is answered with this path.
        filePath = videoout::uniqueVideoPath(dir, appSettings().videoFormat);
        tcpServer->startRecordVideo(filePath, rect, appSettings().screenFrameRate);
        m_recordsSound = true;
        return result(RecordResult::Requested);
    }
    ffmpegcmdGetDeviceInfo();
    setVideoCaptureDevice(appState().camera.videoDevice);
    setAudioCaptureDevice(appState().camera.audioDevice);
    SetScreenRecordingFrameRate(appSettings().screenFrameRate);
    if (!inputStream.isStopped())
        return result(RecordResult::Busy, QStringLiteral("a recording runs"));
    // May block for up to 10 s. It also sends the previous recording's end signal and saves its
    // counters before outputStream is opened again.
    if (!waitForPreviousRecording())
        return result(RecordResult::Busy,
                      QStringLiteral("the previous recording is still being written"));

    QDir().mkpath(dir);
    const QString path = videoout::uniqueVideoPath(dir, appSettings().videoFormat);
    if (!inputStream.OpenInputStream(rect)) {
        inputStream.CloseInputStream();
        return result(RecordResult::InputFailed,
                      QStringLiteral("cannot open the screen area %1,%2 %3x%4")
                          .arg(rect.x())
                          .arg(rect.y())
                          .arg(rect.width())
                          .arg(rect.height()));
    }
    int width = 0;
    int height = 0;
    int rate = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    if (inputStream.GetVideoInputInfo(width, height, rate, format)) {
        // One bit per pixel, or two for avi: 1920x1080 gives 2073600, and 4147200 for avi.
        const int bits
            = width * height * (appSettings().videoFormat == QLatin1String("avi") ? 2 : 1);
        outputStream.setVideoCodecProp(AV_CODEC_ID_H264, rate, bits, 100, width, height,
                                       AV_PIX_FMT_YUV420P);
    }
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int sampleRate = 0;
    int channels = 0;
    // Without usable sound input the codec is set to NONE explicitly, since the same outputStream
    // serves one recording after another.
    if (inputStream.GetAudioInputInfo(sampleFormat, sampleRate, channels))
        outputStream.setAudioCodecProp(AV_CODEC_ID_AAC, sampleRate, channels, 64000);
    else
        outputStream.setAudioCodecProp(AV_CODEC_ID_NONE, 0, 0, 0);
    // Has to be open before StartCapture, because captured frames are written to it directly.
    if (!outputStream.openOutputStream(path)) {
        inputStream.CloseInputStream();
        return result(RecordResult::OutputFailed, outputStream.lastError());
    }
    if (!inputStream.StartCapture()) {
        inputStream.CloseInputStream();
        outputStream.closeOutputStream();
        return result(RecordResult::InputFailed, QStringLiteral("the capture does not start"));
    }
    // Reached only once the capture runs, so after a failed start recordVideoPath() still names
    // the earlier recording.
    filePath = path;
    pendingFailedPath.clear();
    m_recordsSound = outputStream.hasAudioStream();
    qCInfo(lcFFmpeg).noquote() << "recording" << path << "sound" << m_recordsSound;
    return result(RecordResult::Done);
}

// Returns before the file is closed; sgRecordVideo announces that later. With nothing running the
// built-in way does nothing and still returns true.
bool IFFmpegApi::stopRecordVideo()
{
    if (useExternalRecorder)
        return tcpServer->stopRecordVideo();
    if (!inputStream.isStopped()) {
        // Noted before the stop, so that slEncodeFinished can tell a requested end from a failed
        // one.
        pendingStopPath = filePath;
        // The recording ends now: both tracks end where this call came, however long the
        // capture threads then take to stop. The microphone's sound of the time before it,
        // which a sound server may hand over only later, is still taken (until the file ends).
        const bool soundFollows = inputStream.CloseInputStream(true);
        outputStream.stopEncode(inputStream.stopTime(), soundFollows);
    }
    return true;
}

bool IFFmpegApi::pauseRecordVideo(const bool &pause)
{
    if (useExternalRecorder)
        return tcpServer->pauseRecordVideo(pause);
    inputStream.PauseInputStream(pause);
    return true;
}

// The order matters: the recording is stopped and its file awaited before the input is destroyed.
// A wait that times out is logged and the teardown goes on.
void IFFmpegApi::destoryRecord()
{
    qCDebug(lcFFmpeg) << "IFFmpegApi::destoryRecord";
    if (useExternalRecorder) {
        tcpServer->destoryRecord(); // our own child only
        return;
    }
    if (!inputStream.isStopped())
        stopRecordVideo();
    if (!waitForPreviousRecording())
        qCCritical(lcFFmpeg) << "recording not finished within" << kFinishWaitMs << "ms";
    // The writer is stopped but not deleted, so synthesisVideoPath() still answers; the next
    // time-lapse start or the destructor deletes it.
    if (synthesisVideo) {
        int seconds = 0;
        synthesisVideo->stop(seconds);
        if (!synthesisVideo->wait(kFinishWaitMs))
            qCCritical(lcFFmpeg) << "time-lapse not finished within" << kFinishWaitMs << "ms";
    }
    inputStream.DestroyInputStream();
}

// On a timeout the pending paths stay as they are and the queued end signal deals with them later.
// On success the end signal is sent from here, without waiting for the event loop.
bool IFFmpegApi::waitForPreviousRecording()
{
    if (!inputStream.waitEncodeFinished(kFinishWaitMs))
        return false;
    if (!pendingStopPath.isEmpty())
        slEncodeFinished(pendingStopPath); // the queued call then finds nothing due
    if (!pendingFailedPath.isEmpty())
        slEncodeFinished(pendingFailedPath);
    return true;
}

void IFFmpegApi::slEncodeFinished(QString path)
{
    // The queued call can arrive when outputStream already serves the next file; its counters
    // would then belong to another recording.
    if (path == outputStream.filePath() && !outputStream.isOpen())
        m_lastStats = outputStream.stats();
    if (!pendingStopPath.isEmpty() && path == pendingStopPath) {
        // Cleared before the signal goes out: a receiver that starts the next recording from it
        // passes through waitForPreviousRecording, which would otherwise announce this path again.
        pendingStopPath.clear();
        inputStream.finishSound(); // the microphone kept for the sound before the stop
        emit sgRecordVideo(path);
    } else if (!pendingFailedPath.isEmpty() && path == pendingFailedPath) {
        pendingFailedPath.clear();
        emit sgRecordFailed(path);
    }
}

// Names must match exactly, and an empty device list counts as dropped. Without a running
// recording nothing can have dropped.
bool IFFmpegApi::deviceDropped()
{
    if (inputStream.isStopped())
        return false;
    const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
    for (const QAudioDeviceInfo &device : devices) {
        qCDebug(lcFFmpeg) << "audio input" << device.deviceName() << appState().camera.audioDevice;
        if (device.deviceName() == appState().camera.audioDevice)
            return false;
    }
    return true;
}

RecordResult IFFmpegApi::startPictureSynthesisVideo(const QString &dir, const QSize &size,
                                                    const int &fps)
{
    // Blocks until the old writer has encoded its queued pictures. The pointer is then cleared, so
    // if the new file can't be opened, addPicture ignores its pictures and the path is empty.
    delete synthesisVideo; // asks the old writer to finish and joins it
    synthesisVideo = nullptr;
    QDir().mkpath(dir);
    const QString path = videoout::uniqueVideoPath(dir, appSettings().videoFormat);
    auto *writer = new IPictureVynthesisVideo;
    // Must come before openOutputStream, which builds the encoder from the size and rate, and
    // start() must come after it, because run() gives up without a container.
    writer->setConfigures(path, size.width(), size.height(), fps);
    if (!writer->openOutputStream(path)) {
        delete writer;
        return result(RecordResult::OutputFailed, QStringLiteral("cannot open %1").arg(path));
    }
    writer->start(QThread::InheritPriority);
    synthesisVideo = writer;
    return result(RecordResult::Done);
}

// Does not wait for the file, which may still be growing on return. Without a writer, seconds is
// left untouched.
QString IFFmpegApi::stopPictureSynthesisVideo(int &seconds)
{
    return synthesisVideo ? synthesisVideo->stop(seconds) : QString();
}

void IFFmpegApi::addPicture(QImage image)
{
    if (synthesisVideo)
        synthesisVideo->addPicture(image);
}

QString IFFmpegApi::synthesisVideoPath()
{
    return synthesisVideo ? synthesisVideo->videoPath() : QString();
}

void IFFmpegApi::slWriteVideoFrame(AVFrame *frame, qlonglong timeStamp)
{
    outputStream.write_video_frame(frame, timeStamp);
}

void IFFmpegApi::slWriteAudioFrame(AVFrame *frame, qlonglong timeStamp)
{
    outputStream.write_audio_frame(frame, timeStamp);
}

// Runs in whichever thread emits sgAVEncode, while stopEncode is called from the stopping side.
void IFFmpegApi::slAVEncode()
{
    outputStream.startEncode();
}
