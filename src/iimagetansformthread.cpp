// The pipeline object: queues, submissions, the worker loop and shutdown.

#include "iimagetansformthread.h"

#include "service/iconfigureservice.h"

#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcPipeline, "pallarix.pipeline")

namespace {

// The Document page's request serves one capture: a request already handed to a job is
// not handed to the next one. GUI thread only.
TakePhotoData g_servedRequest;

// Compares only the fields that identify a request; two requests equal in these count as the same
// one.
bool sameRequest(const TakePhotoData &a, const TakePhotoData &b)
{
    return a.enable == b.enable && a.mode == b.mode && a.isPair == b.isPair
           && a.filePath == b.filePath;
}

// Freezes the global settings for one job, so later changes in the GUI don't reach a job already
// queued. If two pushes see the same enabled request, the first job keeps it and the second gets
// enable = false. Once a push sees the request disabled, the memory is cleared and an equal
// request can be served again.
CaptureSettings jobSnapshot()
{
    CaptureSettings settings = CaptureSettings::fromGlobals();
    if (!settings.takePhoto.enable)
        g_servedRequest = TakePhotoData();
    else if (sameRequest(settings.takePhoto, g_servedRequest))
        settings.takePhoto.enable = false;
    else
        g_servedRequest = settings.takePhoto;
    return settings;
}

}  // namespace

IImageTansformThread::IImageTansformThread(IApplication *app, QObject *parent)
    : QThread(parent), application(app)
{
    // Queued signals need the type registered under the name used in the signal's signature.
    qRegisterMetaType<IImageTansformThread::ErrorCode>("IImageTansformThread::ErrorCode");
    // The counter's setter lives in this service; create it on the GUI thread.
    IConfigureService::instance();
}

IImageTansformThread::~IImageTansformThread()
{
    {
        // The loop ends only when no work is left, so the wait below lasts until the queued jobs
        // have been taken off.
        QMutexLocker locker(&mutex);
        if (loopActive)
            stopWhenIdle = true;
    }
    exitRequested = true;
    requestInterruption();
    quit();
    wait();
    qDebug() << "delete IImageTansformThread--->";
    // Needs no lock, because the worker has ended by now.
    qDeleteAll(visualizerJobs);
    qDeleteAll(scannerJobs);
    qDeleteAll(doccameraJobs);
}

// ---- submissions ----------------------------------------------------------------------------

void IImageTansformThread::startIfIdle(bool needStart)
{
    // Only the caller that switched loopActive from false to true passes true here, so one loop is
    // started at a time.
    if (!needStart)
        return;
    // The loop may have decided to end and still be returning: let it finish first.
    wait();
    start(QThread::InheritPriority);
}

// Queues a copy of data together with its settings snapshot; the queue owns the copy until
// takeCaptureJob deletes it. The other two capture pushes work the same way.
void IImageTansformThread::pushVisualizerData(const VisualizerData &data)
{
    auto *job = new VisualizerData(data);
    job->settings = jobSnapshot();
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        // Cancels an earlier request to end, so the loop stays alive for further captures.
        stopWhenIdle = false;
        visualizerJobs.append(job);
        // Set only when a folder listing is running at this moment; a push at any other time
        // clears it.
        captureWaiting = listingRunning;
        needStart = !loopActive;
        // Set here and not in run(), so a second push before the thread is up doesn't start it
        // again.
        loopActive = true;
    }
    startIfIdle(needStart);
}

void IImageTansformThread::pushScannerData(const ScannerData &data)
{
    auto *job = new ScannerData(data);
    job->settings = jobSnapshot();
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        stopWhenIdle = false;
        scannerJobs.append(job);
        captureWaiting = listingRunning;
        needStart = !loopActive;
        loopActive = true;
    }
    startIfIdle(needStart);
}

void IImageTansformThread::pushDoccamera(const DoccameraData &data)
{
    auto *job = new DoccameraData(data);
    job->settings = jobSnapshot();
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        stopWhenIdle = false;
        doccameraJobs.append(job);
        captureWaiting = listingRunning;
        needStart = !loopActive;
        loopActive = true;
    }
    startIfIdle(needStart);
}

// Only asks for the end and returns at once; captures already queued are still processed.
// Forgetting the served request lets an equal one be served afterwards.
void IImageTansformThread::stopThread()
{
    g_servedRequest = TakePhotoData();
    QMutexLocker locker(&mutex);
    if (loopActive)
        stopWhenIdle = true;
}

void IImageTansformThread::startThread()
{
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        needStart = !loopActive;
        loopActive = true;
    }
    startIfIdle(needStart);
}

void IImageTansformThread::loadFolderList(const QString &path)
{
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        // The thread ends by itself after the listing, unless a capture push clears the flag
        // first. Captures already waiting are still finished, since noWorkLocked checks their
        // queues too.
        stopWhenIdle = true;
        photoRoot = path;
        needStart = !loopActive;
        loopActive = true;
    }
    startIfIdle(needStart);
}

void IImageTansformThread::addDocumentImages(const QStringList &files)
{
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        stopWhenIdle = true;
        // Replaces the list: files from an earlier call that the worker hasn't taken yet are
        // dropped.
        addedFiles = files;
        needStart = !loopActive;
        loopActive = true;
    }
    startIfIdle(needStart);
}

void IImageTansformThread::addDocumentImages(const QStringList &paths,
                                             const QList<QImage> &thumbnails)
{
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        stopWhenIdle = true;
        // Paths and thumbnails change under one lock, so the worker can't see a new list beside an
        // old one.
        capturedPaths = paths;
        capturedThumbnails = thumbnails;
        needStart = !loopActive;
        loopActive = true;
    }
    startIfIdle(needStart);
}

void IImageTansformThread::addDocumentImages(const QString &folder)
{
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        stopWhenIdle = true;
        listFolder = folder;
        folderRequested = true;
        needStart = !loopActive;
        loopActive = true;
    }
    startIfIdle(needStart);
}

// Includes the job being processed, because takeCaptureJob removes it from the queue only
// afterwards.
int IImageTansformThread::pendingCaptureJobs() const
{
    QMutexLocker locker(&mutex);
    return visualizerJobs.size() + scannerJobs.size() + doccameraJobs.size();
}

// ---- worker loop ----------------------------------------------------------------------------

bool IImageTansformThread::noWorkLocked() const
{
    return visualizerJobs.isEmpty() && scannerJobs.isEmpty() && doccameraJobs.isEmpty()
           && addedFiles.isEmpty() && listFolder.isEmpty() && photoRoot.isEmpty()
           && capturedPaths.isEmpty() && capturedThumbnails.isEmpty();
}

void IImageTansformThread::run()
{
    for (;;) {
        {
            // Deciding to end and clearing loopActive happen under the mutex, so a push
            // either lands before the decision (and is served) or sees the loop gone and
            // starts it again.
            QMutexLocker locker(&mutex);
            if (stopWhenIdle && noWorkLocked()) {
                loopActive = false;
                break;
            }
        }
        // With three visualizer jobs and one scanner job queued, the first pass handles one of
        // each and the next two passes handle the remaining visualizer jobs. Captures come before
        // the listing work in each pass.
        VisualizerImage();
        ScannerImage();
        DoccameraImage();
        LoadDocumentImages();
        DocumentImage();
        // Keeps an idle loop from using a full core; new work is noticed by polling, not by a
        // wake-up.
        msleep(10);
    }
    qDebug() << "ImageTansformThread eixt!";
}

template<typename Job, typename Process>
void IImageTansformThread::takeCaptureJob(QList<Job *> &queue, Process process)
{
    // Works on a copy, so the mutex is free during the slow processing and the GUI thread can go
    // on queueing.
    Job job;
    {
        QMutexLocker locker(&mutex);
        if (queue.isEmpty())
            return;
        job = *queue.first();
    }
    // Must be set before process runs: failCapture and thumbnail read the running job's settings
    // from here.
    current = job.settings;
    // An exception that left run() would end the whole program, so each failure is turned into an
    // error signal.
    try {
        process(job);
    } catch (const cv::Exception &e) {
        qCCritical(lcPipeline) << "capture job failed:" << e.what();
        failCapture();
    } catch (const std::exception &e) {
        qCCritical(lcPipeline) << "capture job failed:" << e.what();
        failCapture();
    } catch (...) {
        qCCritical(lcPipeline) << "capture job failed with an unknown exception";
        failCapture();
    }
    QMutexLocker locker(&mutex);
    // The first entry is still this job, since pushes only append and only the worker removes.
    // Failed jobs are removed too, so they aren't tried again.
    delete queue.takeFirst();
}

// Marks the number allocated to the current job as failed and tells the pages that no picture
// came.
void IImageTansformThread::failCapture()
{
    markAllocationFailed(current.allocatedNumber);
    emit sgError(NoImage);
}

// One job of each capture kind per pass, oldest first.
void IImageTansformThread::VisualizerImage()
{
    takeCaptureJob(visualizerJobs, [this](const VisualizerData &job) { processVisualizer(job); });
}

void IImageTansformThread::ScannerImage()
{
    takeCaptureJob(scannerJobs, [this](const ScannerData &job) { processScanner(job); });
}

void IImageTansformThread::DoccameraImage()
{
    takeCaptureJob(doccameraJobs, [this](const DoccameraData &job) { processDoccamera(job); });
}

void IImageTansformThread::DocumentImage() {}
