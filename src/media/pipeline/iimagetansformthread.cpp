// The pipeline object: queues, submissions, the worker loop and shutdown.

#include "pipeline/iimagetansformthread.h"

#include "pipeline/ibarcodereader.h"
#include "service/iconfigureservice.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <opencv2/core.hpp>

#include <functional>

#include <pthread.h>
#include <time.h>

// Runs the pipeline's worker loop and the hand-over of work to it. GUI-thread calls store jobs or
// requests under the mutex through submit(), which starts the thread when no loop is active. run()
// then makes passes over captures, listings, document jobs and the book readying, until
// stopWhenIdle is set and nothing is queued. loopActive and stopWhenIdle are shared by both sides
// and change only under the mutex. finishWork() asks the loop to end and watches the worker's
// progress marks and CPU time to tell slow work from a stuck read.
Q_LOGGING_CATEGORY(lcPipeline, "pallarix.pipeline")

namespace {

// The Document page's request serves one capture: a request already handed to a job is
// not handed to the next one. GUI thread only.
TakePhotoData g_servedRequest;

bool sameRequest(const TakePhotoData &a, const TakePhotoData &b)
{
    return a.enable == b.enable && a.mode == b.mode && a.isPair == b.isPair
        && a.filePath == b.filePath;
}

// A request is matched against the last one handed out. With request R enabled, the first push
// keeps it and remembers it; a second push with the same R gets takePhoto.enable = false in its
// own copy and is named by the counter. A push made while no request is enabled clears the memory,
// so R can be served again later.
CaptureSettings jobSnapshot()
{
    CaptureSettings settings = CaptureSettings::fromSettings();
    if (!settings.takePhoto.enable)
        g_servedRequest = TakePhotoData();
    else if (sameRequest(settings.takePhoto, g_servedRequest))
        settings.takePhoto.enable = false;
    else
        g_servedRequest = settings.takePhoto;
    return settings;
}

} // namespace

IImageTansformThread::IImageTansformThread(QObject *parent)
    : QThread(parent)
    , certificateFirstSide(std::make_unique<cv::Mat>())
{
    // Both enums travel in signals from the worker to the GUI thread; queued delivery needs their
    // types registered.
    qRegisterMetaType<IImageTansformThread::ErrorCode>("IImageTansformThread::ErrorCode");
    qRegisterMetaType<IImageTansformThread::Notice>("IImageTansformThread::Notice");
    bookFunctions = BookFunctions::library();
    // The counter's setter lives in this service; create it on the GUI thread.
    IConfigureService::instance();
}

IImageTansformThread::~IImageTansformThread()
{
    if (!finishWork()) {
        qCCritical(lcPipeline) << "the pipeline is destroyed while its worker runs: waiting for it";
        wait();
    }
    qCDebug(lcPipeline) << "image pipeline destroyed";
    // The worker has ended by here, so the queues are freed without the mutex. They hold only jobs
    // that no pass took to its end.
    qDeleteAll(visualizerJobs);
    qDeleteAll(scannerJobs);
    qDeleteAll(doccameraJobs);
}

// ---- the end ----------------------------------------------------------------------------------

namespace {
QAtomicInteger<bool> g_workerLeftRunning = false;
} // namespace

IImageTansformThread::ProgressSign IImageTansformThread::progressSign() const
{
    ProgressSign sign;
    sign.marks = progressMarks.loadRelaxed();
    const qint64 clock = workerClock.loadAcquire();
    timespec used {};
    // The clock id is valid only while run() is on its thread, which stores kNoClock before it
    // returns. Without a clock, or when the read fails, cpuNs stays -1 and the marks alone show
    // progress.
    if (clock != kNoClock && ::clock_gettime(clockid_t(clock), &used) == 0)
        sign.cpuNs = qint64(used.tv_sec) * 1000000000 + used.tv_nsec;
    return sign;
}

bool IImageTansformThread::finishWork(int stallMs, int limitMs)
{
    {
        QMutexLocker locker(&mutex);
        if (loopActive)
            stopWhenIdle = true;
        exitRequested = true;
        // documentCancelled() reads this flag, so a running document job sees it between two items
        // and stops there.
        documentIdle.storeRelease(true);
    }
    requestInterruption();
    quit();
    constexpr int lookEveryMs = 200;
    QElapsedTimer all, quiet;
    all.start();
    quiet.start();
    ProgressSign seen = progressSign();
    // Each round waits up to 200 ms for the thread, then compares signs. CPU time counts as
    // progress, so a long computation that sets no mark still restarts the quiet timer; a worker
    // blocked in a read uses none and reaches stallMs. With 15000 ms that takes about 75 unchanged
    // looks in a row.
    while (!wait(QDeadlineTimer(lookEveryMs))) {
        const ProgressSign now = progressSign();
        if (now != seen) {
            seen = now;
            quiet.restart();
        }
        if (quiet.elapsed() >= stallMs || all.elapsed() >= limitMs) {
            qCCritical(lcPipeline).nospace()
                << "the pipeline did not end: its worker "
                << (quiet.elapsed() >= stallMs ? "has not got on for " : "still runs after ")
                << (quiet.elapsed() >= stallMs ? quiet.elapsed() : all.elapsed())
                << " ms (a read that does not return, such as a picture on a network share "
                   "that went away?)";
            return false;
        }
    }
    return true;
}

void IImageTansformThread::leaveRunning()
{
    if (!isRunning())
        return;
    qCCritical(lcPipeline) << "the pipeline's worker is left running; the program ends without it";
    g_workerLeftRunning.storeRelease(true);
    // Without a parent the object is not deleted along with it, which would run the destructor and
    // its unbounded wait().
    setParent(nullptr);
}

void IImageTansformThread::markWorkerLeftRunning()
{
    g_workerLeftRunning.storeRelease(true);
}

bool IImageTansformThread::workerLeftRunning()
{
    return g_workerLeftRunning.loadAcquire();
}

// ---- submissions ----------------------------------------------------------------------------

void IImageTansformThread::startIfIdle(bool needStart)
{
    if (!needStart)
        return;
    // The loop may have decided to end and still be returning: let it finish first.
    wait();
    start(QThread::InheritPriority);
}

void IImageTansformThread::submit(const std::function<void()> &store)
{
    bool needStart;
    {
        QMutexLocker locker(&mutex);
        store();
        // loopActive is raised here, not in run(), so a second submission made before the thread
        // has begun does not start it again.
        needStart = !loopActive;
        loopActive = true;
    }
    startIfIdle(needStart);
}

template<typename Job> void IImageTansformThread::pushCapture(QList<Job *> &queue, const Job &data)
{
    // The job is copied and its settings read before the mutex is taken, which keeps the locked
    // part short. From the append on, the queue owns the job.
    auto *job = new Job(data);
    job->settings = jobSnapshot();
    submit([&] {
        stopWhenIdle = false;
        queue.append(job);
        // Raised only when a listing is under way, as that can hold up the pass for long;
        // otherwise the next pass of run() finds the job by itself.
        captureWaiting = listingRunning;
    });
}

void IImageTansformThread::pushVisualizerData(const VisualizerData &data)
{
    pushCapture(visualizerJobs, data);
}

void IImageTansformThread::pushScannerData(const ScannerData &data)
{
    pushCapture(scannerJobs, data);
}

void IImageTansformThread::pushDoccamera(const DoccameraData &data)
{
    pushCapture(doccameraJobs, data);
}

void IImageTansformThread::reopenRequest()
{
    g_servedRequest = TakePhotoData();
}

void IImageTansformThread::stopThread()
{
    g_servedRequest = TakePhotoData();
    QMutexLocker locker(&mutex);
    if (loopActive)
        stopWhenIdle = true;
}

void IImageTansformThread::startThread()
{
    // Stores nothing: it only gets the loop running and leaves stopWhenIdle as it was.
    submit([] {});
}

// Document-side requests: the thread ends once they are served, unless a capture push
// clears the flag meanwhile.
void IImageTansformThread::loadFolderList(const QString &path)
{
    // Read before submit() because fromSettings() belongs to the GUI thread and needs no lock;
    // only the copy into listingSettings is made under the mutex.
    const CaptureSettings settings = CaptureSettings::fromSettings();
    submit([&] {
        stopWhenIdle = true;
        listingSettings = settings;
        photoRoot = path;
    });
}

void IImageTansformThread::addDocumentImages(const QStringList &files)
{
    const CaptureSettings settings = CaptureSettings::fromSettings();
    submit([&] {
        stopWhenIdle = true;
        listingSettings = settings;
        addedFiles = files;
    });
}

void IImageTansformThread::addDocumentImages(const QStringList &paths,
                                             const QList<QImage> &thumbnails)
{
    const CaptureSettings settings = CaptureSettings::fromSettings();
    submit([&] {
        stopWhenIdle = true;
        listingSettings = settings;
        capturedPaths = paths;
        capturedThumbnails = thumbnails;
    });
}

void IImageTansformThread::addDocumentImages(const QString &folder)
{
    const CaptureSettings settings = CaptureSettings::fromSettings();
    submit([&] {
        stopWhenIdle = true;
        listingSettings = settings;
        listFolder = folder;
        folderRequested = true;
    });
}

int IImageTansformThread::pendingCaptureJobs() const
{
    QMutexLocker locker(&mutex);
    // A job stays in its queue until it has been processed, so the one in progress is counted too.
    return visualizerJobs.size() + scannerJobs.size() + doccameraJobs.size();
}

// ---- worker loop ----------------------------------------------------------------------------

bool IImageTansformThread::noWorkLocked() const
{
    // The caller holds the mutex. bookReadying is left out on purpose of this test: a readying
    // alone does not keep the loop alive, and run() drops it when it ends.
    return visualizerJobs.isEmpty() && scannerJobs.isEmpty() && doccameraJobs.isEmpty()
        && addedFiles.isEmpty() && listFolder.isEmpty() && photoRoot.isEmpty()
        && capturedPaths.isEmpty() && capturedThumbnails.isEmpty() && !documentSlots.pending();
}

void IImageTansformThread::run()
{
    clockid_t clock;
    workerClock.storeRelease(::pthread_getcpuclockid(::pthread_self(), &clock) == 0 ? qint64(clock)
                                                                                    : kNoClock);
    for (;;) {
        markProgress();
        {
            // Deciding to end and clearing loopActive happen under the mutex, so a push
            // either lands before the decision (and is served) or sees the loop gone and
            // starts it again.
            QMutexLocker locker(&mutex);
            if (stopWhenIdle && noWorkLocked()) {
                loopActive = false;
                bookReadying.reset();
                break;
            }
        }
        VisualizerImage();
        ScannerImage();
        DoccameraImage();
        LoadDocumentImages();
        DocumentImage();
        ReadyBookPath();
        // The loop polls rather than waiting on a condition, so new work is noticed after about 10
        // ms when the worker is idle.
        msleep(10);
    }
    barcodeReader.reset(); // made on this thread, deleted on it
    workerClock.storeRelease(kNoClock);
    qCDebug(lcPipeline) << "image pipeline thread ended";
}

template<typename Job, typename Process>
void IImageTansformThread::takeCaptureJob(QList<Job *> &queue, Process process)
{
    Job job;
    {
        QMutexLocker locker(&mutex);
        if (queue.isEmpty())
            return;
        // The record is copied under the mutex and processed without it, so pushes are not blocked
        // during a long capture. The original stays at the head of the queue.
        job = *queue.first();
    }
    // The saving steps and failCapture() work on this member, not on job.settings; savePath
    // changes it as it allocates numbers.
    current = job.settings;
    // An exception leaving run() would end the program, so each failure is turned into a failed
    // capture and the loop goes on with the next job.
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
    markProgress();
    QMutexLocker locker(&mutex);
    // Pushes append at the tail, so the head is still the job just processed. It goes only now,
    // after success or failure alike, which keeps pendingCaptureJobs() above zero until the
    // results have been emitted.
    delete queue.takeFirst();
}

void IImageTansformThread::failCapture(ErrorCode code)
{
    // The number the failed capture took comes back before the page hears of the failure,
    // unless another was taken since.
    if (current.allocatedNumber >= 0) {
        // The mark has to come first: giveBackFileNumber() steps the counter back only for an
        // allocation marked failed. Resetting allocatedNumber to -1 then keeps a second failure of
        // the same job from giving the number back twice.
        markAllocationFailed(current.allocatedNumber);
        giveBackFileNumber();
        current.allocatedNumber = -1;
    }
    certificateFirstSide->release();
    emit sgError(code);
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
