#pragma once

#include "app/iappstate.h"
#include "pipeline/iimagedata.h"

#include <QAtomicInteger>
#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QRect>
#include <QRectF>
#include <QSemaphore>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

class IBarcodeReader;
class IListingReader;
class QFileInfo;
namespace cv {
class Mat;
}

Q_DECLARE_LOGGING_CATEGORY(lcPipeline)

// Image pipeline: processes the capture jobs of the three capture pages, lists folders for the
// Document page and runs its jobs, on its own thread. The object lives on the GUI thread,
// which calls the push… and request operations; everything run() calls runs on the worker
// thread, which never touches widgets or pixmaps and reads only the settings snapshot of
// each job. Results reach the pages as queued sg… signals.
class IImageTansformThread : public QThread
{
    Q_OBJECT
public:
    // A capture job that gave no picture. NotSaved: the picture was made but could not be
    // written; sgSaveError has said why.
    // NoPage: the page to correct was not found (no edge, or corners no page could have).
    enum ErrorCode : int { ScanFailed = 0, NoImage = 1, NotSaved = 3, NoPage = 5 };
    Q_ENUM(ErrorCode)
    // Progress of a capture job, not a failure. FirstSideStored: a certificate's first side is
    // held for the second (no file). PagesFromPhoto: the laser lines gave no pages, or less
    // straight ones, and the book's pages were made from the photo alone (their files follow).
    enum Notice : int { FirstSideStored = 2, PagesFromPhoto = 4 };
    Q_ENUM(Notice)

    explicit IImageTansformThread(QObject *parent = nullptr);
    // finishWork(); a worker that does not end is then waited for without a bound (a running
    // thread can't be destroyed): owners that must not wait call leaveRunning() first.
    ~IImageTansformThread() override;

    // ---- the end (GUI thread) -----------------------------------------------------------------
    // How long the end waits while the worker shows no sign of getting on (no CPU time used, no
    // job or item done), and how long it waits in all.
    static constexpr int kEndStallMs = 15000;
    static constexpr int kEndLimitMs = 30 * 60 * 1000;
    // Ends the work: queued captures are still saved, a running Document job stops after its
    // current item as if cancelled, a listing at its next entry (a read of it that does not
    // return within kListingReadGraceMs is left), and jobs not begun are dropped. Waits for the
    // worker while it gets on; false, with a log line, when it showed no sign of it for stallMs (a
    // read that never returns: a picture on a network share that went away) or is still running
    // after limitMs.
    bool finishWork(int stallMs = kEndStallMs, int limitMs = kEndLimitMs);
    // After finishWork failed: the object leaves its parent and is never destroyed, so that
    // its parent can go and the process can end with the worker still inside its read.
    void leaveRunning();
    // True once a pipeline, or a listing read of one, was left running: the process must then
    // end without static destructors (std::_Exit), which the worker may still be using. Any
    // thread.
    static bool workerLeftRunning();
    // How long a listing read (done on a thread of its own) gets once the end is asked; then it
    // is left running, logged, and the pipeline ends without it.
    static constexpr int kListingReadGraceMs = 2000;

    // ---- submissions (GUI thread) ---------------------------------------------------------
    // Each push stores a copy of the record with a snapshot of the settings it reads.
    void pushVisualizerData(const VisualizerData &data);
    void pushScannerData(const ScannerData &data);
    void pushDoccamera(const DoccameraData &data);
    // The loop ends once every queue is empty (only while the thread runs).
    void stopThread();
    void startThread();
    // Lists the pictures of path for the Document page (sgDocumentImage).
    void loadFolderList(const QString &path);
    void addDocumentImages(const QStringList &files);
    void addDocumentImages(const QStringList &paths, const QList<QImage> &thumbnails);
    void addDocumentImages(const QString &folder);
    // Capture jobs queued or in progress. Any thread.
    int pendingCaptureJobs() const;
    // Readies the no-laser book path for scans like scan (its capture size and book options):
    // once no capture waits, the worker runs the book export once on a drawn spread of that
    // size and drops its pages; nothing is written, shown or signalled. The library then keeps
    // its work pictures of that size and its threads, and the program's picture allocator the
    // memory of a scan, so the first book scan costs no more than later ones. A capture queued
    // meanwhile waits at most for the export under way. At the size the book path last ran at
    // there is no run: nothing is done, or after releaseBookPath and the allocator's
    // releaseIdle, the allocator maps in again the memory the scans had
    // (IPictureAllocator::restoreReleased). After a run or that, the allocator keeps a spare
    // (IPictureAllocator::keepSpare) for the first scan's pictures that neither left a block
    // for. A newer request replaces one not begun, and the end of the loop drops it.
    void readyBookPath(const ScannerData &scan);
    // Frees what the book path keeps between scans (the library's copy of the photo and its
    // work pictures). GUI thread, while the worker is not running (nothing is done when it is).
    void releaseBookPath();

    // ---- file naming (any thread) ------------------------------------------------------------
    // Target file of the next capture: a replace or insert request first (served once: the
    // request in settings is cleared), else folder + prefix + zero-padded counter + suffix +
    // "." + format with the first free "(n)" on a clash. Allocation runs under the naming lock
    // and persists the counter at once.
    static QString savePath(CaptureSettings &settings, const QString &format, const QString &suffix,
                            const bool &isVideo);
    // The same with a snapshot of the settings taken now. GUI thread.
    static QString savePath(const QString &format, const QString &suffix, const bool &isVideo);
    // Whether path is the file a capture serving request was written to (a book pair's left
    // half for a pair).
    static bool servesRequest(const TakePhotoData &request, const QString &path);
    // Writers of the file counter other than savePath go through these (naming lock held).
    static void setFileCounter(int number);
    // Gives back the number of the newest allocation after its capture failed: the counter
    // steps back by the increment only when that allocation was marked failed and nothing was
    // allocated or written to the counter since. Persisted. True when it stepped back.
    static bool giveBackFileNumber();
    // Gives back the number of the newest allocation when it produced path and nothing was
    // allocated or written to the counter since (a scan the user rejected). Persisted.
    static bool giveBackFileNumber(const QString &path);
    // Marks the allocation of number failed (failed captures, before giving it back).
    static void markAllocationFailed(int number);
    // The Document page's request is open again: the next capture serves it (a rescan the
    // user rejected served nothing). GUI thread.
    static void reopenRequest();
    // Where a replaced picture is kept until the user accepts its rescan: a hidden file beside
    // it. Any thread.
    static QString keptOriginalPath(const QString &target);
    // The user's answer to the rescan written over target: accepted, the kept original goes;
    // rejected, it is put back in place of the rescan and the request reopened. False when no
    // original of target is kept (nothing done). GUI thread.
    static bool settleKeptOriginal(const QString &target, bool accepted);

    // ---- writing pictures (any thread) -------------------------------------------------------
    static std::vector<int> matParams(const CaptureSettings &settings);
    static std::vector<int> matParams();
    // Patches the JFIF density of an encoded JPEG; false (buffer unchanged) when it does not
    // start with FF D8 FF E0 "JFIF\0" or a density is outside 1..999.
    static bool patchJpegDensity(std::vector<uchar> &jpeg, int h, int v);
    // Patches the density of a JPEG file, replacing the file atomically.
    static bool setDpiForJpg(const QString &path, const int &h, const int &v);

    enum class WriteMode { NoReplace, Replace };
    struct WriteResult
    {
        bool ok = false;
        QString path; // where the picture is (a "(n)" name when the target was taken)
        QString reason; // why it failed
    };
    // Encodes mat by path's suffix in memory, writes a hidden temporary file in the target
    // folder, fdatasyncs it and renames it into place. NoReplace never overwrites: a taken
    // name takes the next free "(n)". Replace swaps the target atomically. On failure no
    // temporary or partial file remains.
    static WriteResult writePicture(const cv::Mat &mat, const QString &path,
                                    const CaptureSettings &settings, WriteMode mode);
    // The same for bytes already encoded.
    static WriteResult writeBytes(const QByteArray &bytes, const QString &path, WriteMode mode);

    // A hidden temporary file beside a target, for writers that need a path of their own
    // (PDF, TIFF, zip). commit() fdatasyncs it and renames it over the target; without a
    // commit the destructor removes it. One thread at a time.
    class PendingFile
    {
    public:
        PendingFile() = default;
        PendingFile(const PendingFile &) = delete;
        PendingFile &operator=(const PendingFile &) = delete;
        ~PendingFile() { discard(); }
        // An export's temporary file carries the target's name, for the notice after an
        // abrupt end.
        enum class Use { Copy, Export };
        // Creates the temporary file in target's folder; false with reason() set.
        bool open(const QString &target, Use use = Use::Copy);
        QString path() const { return temporary; }
        // Descriptor of the temporary file, open for writing, owned by this object.
        int descriptor() const { return fd; }
        bool commit();
        void discard();
        QString reason() const { return why; }

    private:
        QString target;
        QString temporary;
        QString why;
        int fd = -1;
        bool recorded = false; // in the exports in progress (exportjournal.h)
    };

    // A picture as it leaves the program where the format keeps no alpha: transparency laid
    // on white, 8 bits a channel, grey pictures one channel, others BGR (cv::Mat) or RGB32
    // (QImage). Empty for an empty picture or a depth that is not 8, 16 or 32-bit float.
    static cv::Mat onWhite(const cv::Mat &picture);
    static QImage onWhite(const QImage &image);

    // ---- watermarks (any thread on their own pictures) -----------------------------------
    // The font's size is scaled by picture width / cameraWidth; cameraWidth 0 keeps it.
    static QImage addWatermark(QImage image, WatermarkData watermark, int cameraWidth);
    static cv::Mat addWatermark(cv::Mat mat, WatermarkData watermark, int cameraWidth);
    // Camera width from appState().camera. GUI thread.
    static QImage addWatermark(QImage image, WatermarkData watermark);
    static cv::Mat addWatermark(cv::Mat mat, WatermarkData watermark);

    // ---- geometry (any thread) ---------------------------------------------------------------
    // Rotates about the centre onto a canvas holding the whole picture; corners white.
    // A positive angle (degrees) turns clockwise on screen.
    static cv::Mat rotateImage(cv::Mat src, double angle);
    static QRectF scaleRect(QRectF rect, double sx, double sy);
    // Cuts one card out of src: border corners scaled by (sx, sy) and clamped into size.
    // The crop is clipped to the rotated picture; empty when nothing is left or the border
    // has fewer than four corners.
    static cv::Mat BorderTrim(cv::Mat src, AutoEdgeData border, QSize size, double sx, double sy);
    static QPointF scalePoint(QPointF point, double sx, double sy);
    static QPoint limitMaxMin(QPointF point, int minX, int maxX, int minY, int maxY);

    // ---- document jobs (GUI thread) -------------------------------------------------------
    // The five picture jobs make a new cache folder, store the job with a settings snapshot
    // and return the folder; rename and merge clear cacheDir and return "". The exports
    // store the job only. Each starts the thread when it is not running.
    QString addFilterImage(int mode, QList<QStringList> items);
    QString addCaptureImage(int type, QList<QList<QRect>> margins, QList<QStringList> items);
    QString addRotaeImage(int type, QList<QStringList> items, int angle);
    QString addParameterImage(QList<int> values, QList<QStringList> items);
    QString addFormatImage(QStringList format, QList<QStringList> items);
    QString addRenameImage(QStringList rule, QList<QStringList> items);
    QString addMergeImage(int type, QStringList files);
    void saveImageToPdf(QString path, QStringList files, int mode);
    void saveImageToTif(QString path, QStringList files, int compression);
    void saveImageToOfd(QString path, QStringList files);
    // During a pass: asks the running job to stop after its current item. Otherwise removes
    // the current cache folder and clears cacheDir and the published results.
    void stopBatchDocument();
    void setCacheDir(const QString &dir);
    // data location + "/cache/yyyy-MM-dd-batchN", N the first free number 1..99, created;
    // "" when all 99 are taken or the folder cannot be made.
    static QString createCacheDir();
    // Workers of a batch job (at least 1); default min(idealThreadCount, 4). GUI thread,
    // between jobs.
    void setBatchThreadCount(int count);
    int batchThreadCount() const;
    // The picture of file placed on a page of the unified format fmt (seven strings).
    static QImage formatImage(const QString &file, const QStringList &fmt);
    // Reads a picture for a document job: null/empty when it can't be read or its header
    // claims more than 256 megapixels. Any thread.
    static QImage readPicture(const QString &path);
    // The picture of path with its alpha, grey ones one channel, 8 bits a channel; empty
    // when it is refused or can't be decoded.
    static cv::Mat readPictureKeepingAlpha(const QString &path);
    // The same with 16 bits a channel kept.
    static cv::Mat readPictureAsStored(const QString &path);
    static cv::Mat readColourPicture(const QString &path);
    QImage formatImage(const QString &file);

    // Results of the last picture job, published under the lock before its 100. Per item, in
    // item order: the thumbnails of its results, the source each result belongs to and the
    // cache file holding it (parallel lists). Unreadable sources have no result and are
    // listed in batchUnreadable (also by the exports), sources the job leaves as they are in
    // batchUnchanged.
    QString cacheDir;
    QList<QList<QImage>> batchThumbnails;
    QList<QStringList> batchSources;
    QList<QStringList> batchResults;
    QStringList batchUnreadable;
    QStringList batchUnchanged;
    // How the last export that was cancelled ended: kept of the total pages it was to make, in
    // keptPath ("" and 0 when nothing was saved).
    struct ExportCancel
    {
        QString keptPath;
        int kept = 0;
        int total = 0;
    };
    ExportCancel exportCancel;
    struct BatchOutcome
    {
        QList<QList<QImage>> thumbnails;
        QList<QStringList> sources;
        QList<QStringList> results;
        QStringList unreadable;
        QStringList unchanged;
        ExportCancel cancelled;
    };
    // A copy of the published results taken under the lock. GUI thread.
    BatchOutcome batchOutcome() const;

    // ---- capture processing and listing ------------------------------------------------------
    // Ortelio's two book functions as the Scanner step calls them; IAlgorithmApi's by default.
    // Tests put canned pages in their place.
    struct BookFunctions
    {
        std::function<int(cv::Mat, cv::Mat &, cv::Mat &, cv::Mat &, int, int *, int, int, int)>
            noLaser;
        std::function<int(cv::Mat, cv::Mat, cv::Mat, cv::Mat &, cv::Mat &, cv::Mat &, int, int *,
                          int, int, int)>
            withLaser;
        static BookFunctions library();
    };
    // Any thread; the next Scanner job uses them.
    void setBookFunctions(const BookFunctions &functions);
    // Order of a listed folder: true when a is listed before b.
    static bool sortCallback(const QFileInfo &a, const QFileInfo &b);
    // Document entries emitted and not yet handled by the GUI thread, at most this many.
    static constexpr int kListingInFlight = 8;

signals:
    void sgError(IImageTansformThread::ErrorCode code);
    void sgNotice(IImageTansformThread::Notice notice);
    void sgVisualizerImage(QImage thumbnail, QString path);
    void sgDoccameraImage(QImage thumbnail, QString path);
    void sgDocumentImage(QImage thumbnail, QString path, QImage img = QImage(),
                         QString path2 = QString());
    void sgScannerImage(QImage thumbnail, QString path, QImage img = QImage(),
                        QString path2 = QString());
    void sgScheduleValue(int value);
    void sgBarcodeIdentify(QString path, QString text);
    void sgIDCardInfo(QStringList texts);
    // A picture could not be written: target path and reason. Shown by the main window.
    void sgSaveError(QString path, QString reason);

protected:
    void run() override;

    // ---- worker steps (worker thread) --------------------------------------------------------
    void VisualizerImage();
    void ScannerImage();
    void DoccameraImage();
    void LoadDocumentImages();
    void DocumentImage();
    // The readying of the book path asked for, unless a capture waits or the loop is ending.
    void ReadyBookPath();

    // Document jobs (worker thread). Each returns false when it ended cancelled or failed
    // (0 emitted), true otherwise.
    bool runPictureJob(BatchKind kind, const DocumentSlots &job, const QString &jobCache);
    bool runRenameJob(const DocumentSlots &job);
    bool runPdfExport(const DocumentSlots &job);
    bool runTifExport(const DocumentSlots &job);
    bool runOfdExport(const DocumentSlots &job);
    // The end of a job that could not complete its output: sgSaveError, then 0.
    void failDocumentJob(const QString &path, const QString &reason);
    // The end of a cancelled export that kept pages of total in keptPath ("" and 0: nothing
    // kept): published for the dialog, then 0.
    void endCancelledExport(const QString &keptPath, int kept, int total);
    // Publishes the unreadable pictures of a job for its own end message, and logs them.
    void reportUnreadable(const QString &target, const QStringList &unreadable);
    // Asked between items, so each call is also a sign that the worker gets on.
    bool documentCancelled() const
    {
        markProgress();
        return documentIdle.loadAcquire();
    }
    // A sign for finishWork that the worker gets on. Any thread of the worker.
    void markProgress() const { progressMarks.fetchAndAddRelaxed(1); }
    // A picture job: new cache folder, settings snapshot, store fills the slot (under mutex).
    QString queuePictureJob(const std::function<void(DocumentSlots &, const QString &)> &store);

    // Scanner saving: colour mode, certificate sides, then SaveMat.
    void SaveScannerImage(int colorMode, WatermarkData watermark, const QString &path,
                          cv::Mat image, int side);
    cv::Mat TrapezoidalTrim(cv::Mat src, AutoEdgeData border, qreal sx, qreal sy);
    void SaveMat(cv::Mat page, const QString &path, WatermarkData watermark);
    // Writes a capture through writePicture with the job's settings and returns where it is;
    // on failure emits sgSaveError, fails the capture (NotSaved) and returns "".
    QString saveCapture(const cv::Mat &mat, const QString &path);
    // Keeps target under keptOriginalPath (a hard link, else a copy) unless one is kept
    // already; false when it cannot.
    static bool keepOriginal(const QString &target);
    // Doccamera saving: rotation, cleaning, colour mode, certificate sides, watermark, write,
    // thumbnail and barcode.
    void SaveDoccameraImage(DoccameraData data, const QString &path, cv::Mat image);
    // Joins the held first side of a certificate with second by the join setting merge
    // (1 top and bottom, 2 left and right) on a black canvas; second alone without a held side.
    cv::Mat joinCertificateSides(const cv::Mat &second, int merge) const;

private:
    void startIfIdle(bool needStart);
    // Runs store under the mutex, then starts the thread unless its loop is active.
    void submit(const std::function<void()> &store);
    template<typename Job> void pushCapture(QList<Job *> &queue, const Job &data);
    bool noWorkLocked() const;
    template<typename Job, typename Process>
    void takeCaptureJob(QList<Job *> &queue, Process process);
    // A capture job that produced nothing: its number is given back (unless another was taken
    // since), a held certificate side is dropped (the next capture starts a new card), then
    // sgError(code).
    void failCapture(ErrorCode code = NoImage);
    // Holds side as a certificate's first side (sgNotice(FirstSideStored)); it gets no file, so
    // path's number is given back. An empty side is a failed capture.
    void holdFirstSide(const cv::Mat &side, const QString &path);
    // The held first side joined with second, after which no side is held.
    cv::Mat joinHeldSide(const cv::Mat &second, int merge);
    void processVisualizer(const VisualizerData &job);
    void processScanner(const ScannerData &job);
    void processDoccamera(const DoccameraData &job);
    QImage thumbnail(const QImage &image) const;
    // Scanner paths by scan mode.
    void scanDocument(const ScannerData &job, const cv::Mat &still);
    void scanBook(const ScannerData &job, cv::Mat still);
    void scanManualAreas(const ScannerData &job, const cv::Mat &still);
    void scanCertificates(const ScannerData &job, const cv::Mat &still);
    void writeDiagnostic(const cv::Mat &mat, const char *name);
    // Listing steps; false when the walk must stop.
    void listPhotoRoot();
    void listFolderEntries();
    void listAddedFiles();
    void listHandedOver();
    // Waits for the read reader runs (of what: a folder or picture), serving the captures
    // meanwhile; false when the end came and the read did not return within
    // kListingReadGraceMs (then it is left and logged).
    bool awaitListingRead(IListingReader &reader, const QString &what);
    static void markWorkerLeftRunning();
    // Emits one Document entry once one of the in-flight slots is free, serving waiting
    // captures meanwhile. False (nothing emitted) when the pipeline is being destroyed.
    bool emitDocumentEntry(const QImage &thumbnail, const QString &path, const QImage &thumbnail2,
                           const QString &path2);
    void serveWaitingCaptures();
    void dropListingRequests();

    // What finishWork watches: the marks, and the CPU time of the worker thread (its clock id
    // while run() runs).
    struct ProgressSign
    {
        quint32 marks = 0;
        qint64 cpuNs = -1;
        bool operator!=(const ProgressSign &other) const
        {
            return marks != other.marks || cpuNs != other.cpuNs;
        }
    };
    ProgressSign progressSign() const;
    mutable QAtomicInteger<quint32> progressMarks = 0;
    QAtomicInteger<qint64> workerClock = kNoClock;
    static constexpr qint64 kNoClock = std::numeric_limits<qint64>::min();

    QAtomicInteger<bool> exitRequested = false;
    bool stopWhenIdle = false;
    bool loopActive = false; // the loop runs or is about to; guarded by mutex
    mutable QMutex mutex;
    QList<VisualizerData *> visualizerJobs;
    QList<DoccameraData *> doccameraJobs;
    // Behind a pointer so that this header needs no OpenCV header.
    std::unique_ptr<cv::Mat> certificateFirstSide;
    QList<ScannerData *> scannerJobs;
    bool folderRequested = false;
    QString listFolder;
    QStringList addedFiles;
    QString photoRoot;
    QStringList capturedPaths;
    QList<QImage> capturedThumbnails;
    bool listingRunning = false;
    bool captureWaiting = false;
    // Document job slots (guarded by mutex); a pass takes them all at its start.
    DocumentSlots documentSlots;
    QAtomicInteger<bool> documentIdle = true;
    int batchThreads = 0; // 0: the default

    // Settings of the listing requests, taken when they are made (GUI thread, under mutex).
    CaptureSettings listingSettings;
    BookFunctions bookFunctions; // guarded by mutex
    // The book path's readying asked for and not begun (guarded by mutex), and the size the
    // no-laser book path last ran at (worker only, but for releaseBookPath).
    std::unique_ptr<ScannerData> bookReadying;
    QSize bookPathSize;
    bool bookPathReleased = false; // its pictures freed since (set while the worker rests)
    // Free in-flight slots of Document entries: taken by the worker per entry, given back on
    // the GUI thread after the entry's queued slots have run.
    QSemaphore listingSlots { kListingInFlight };
    // Made on first use on the worker thread and deleted there when the loop ends.
    std::unique_ptr<IBarcodeReader> barcodeReader;

protected:
    // Worker only: book pages of the current spread still to be saved, the held left page,
    // the settings snapshot of the job being processed, and what the running Scanner job
    // decided that its saving steps read (its certificate joining; whether its pictures go
    // to the approval preview).
    bool expectLeftPage = false;
    bool expectRightPage = false;
    QImage heldPageImage;
    QString heldPagePath;
    CaptureSettings current;
    int scanMerge = 0;
    bool scanPreview = false;
};
