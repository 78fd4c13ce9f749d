// Document jobs: the job slots, cache folders, the document pass and the batch picture
// operations (colour mode, cropping, rotation, colour balance, unified size, rename, merge).
// The queuing calls run on the GUI thread; the pass and the jobs on the pipeline thread,
// whose picture jobs spread their items over a bounded set of workers.

#include "pipeline/iimagetansformthread.h"

#include "pipeline/batchedits.h"

#include "algorithm/ialgorithmapi.h"
#include "opencv/iopencvapi.h"
#include "opencv/ipicturefile.h"
#include "opencv/ipreviewops.h"
#include "pipeline/tiffpages.h"

#include <QBuffer>
#include <QColor>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPainter>
#include <QStandardPaths>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <deque>
#include <functional>
#include <future>

namespace {

using batchedits::editPicture;
using batchedits::leavesUnchanged;
using batchedits::placeOnPage;

// Tells a picture worth decoding from one to refuse, judging the file before any decoder runs. The
// reason goes only to the log; the caller sees just the refusal.
bool plausiblePicture(const QString &path)
{
    const IPictureFile::Problem problem = IPictureFile::check(path);
    if (problem == IPictureFile::Problem::None)
        return true;
    qCWarning(lcPipeline) << "picture refused:" << path << IPictureFile::reason(problem);
    return false;
}

QImage readImage(const QString &path)
{
    return IImageTansformThread::readPicture(path);
}

// A second path that is present but empty does not make a pair, so such an item gets the square
// thumbnail and, on renaming, a name without a side.
bool isPair(const QStringList &item)
{
    return item.size() == 2 && !item.at(1).isEmpty();
}

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// One result of a picture job, made by a worker.
struct PathResult
{
    QString source;
    QString output; // the written cache file
    QImage thumbnail;
    bool unreadable = false;
    bool unchanged = false; // the job would write the picture as it is: nothing written
    bool cancelled = false; // the job was cancelled while the pages of this file were edited
    QString error; // write failure
};

// The results of one item in path order. Empty paths give no entry, so a position in this list is
// not the side; the side survives only in the file name made by resultPrefix.
struct ItemResult
{
    QList<PathResult> results;
};

// "0001_0": item (from 1) and side of a result in the cache folder.
QString resultPrefix(int item, int index)
{
    // The item number is padded to four digits, so the folder sorts in item order up to 9999
    // items: item 11, index 1 gives "0012_1". The .sources list of runPictureJob is built with the
    // same function, which ties each line of it to its cache file, so both uses must stay alike.
    return QStringLiteral("%1_%2").arg(item + 1, 4, 10, QLatin1Char('0')).arg(index);
}

// A TIFF of several pages: every page edited in file order and the file written whole through
// libtiff (each page keeps its compression where libtiff writes it); a page that can't be
// read leaves the whole file unchanged.
void processPages(BatchKind kind, const DocumentSlots &job, int item, int index,
                  const QSize &thumbSize, const std::function<bool()> &cancelled,
                  PathResult &result)
{
    // Pages are read and written in one forward run, so only the current page and its edited copy
    // are held here. Every way out before commit sets cancelled, unreadable or error in the
    // result, and runPictureJob decides from those whether to skip the file or end the job.
    const int pages = tiffpages::pageCount(result.source);
    tiffpages::Reader reader(result.source);
    tiffpages::Writer writer;
    // A copy, because the job is shared by all workers and the dpi is changed here for unified
    // size: it comes from the third entry of the format, and is 0 if that entry is missing or not
    // a number.
    CaptureSettings settings = job.settings;
    if (kind == BatchKind::Format)
        settings.dpi = job.unifiedFormat.value(2).toInt();
    if (!writer.open(result.output)) {
        result.error = writer.reason();
        return;
    }
    for (int page = 0; page < pages; ++page) {
        // Asked before every page, so a cancellation need not wait for a long file to finish. A
        // single picture has no such check and runs to its end.
        if (cancelled()) {
            result.cancelled = true;
            return;
        }
        QString why;
        const cv::Mat picture = reader.nextPage(IPictureFile::kMaxPixels, &why);
        if (picture.empty()) {
            qCWarning(lcPipeline).noquote() << "cannot read" << result.source << why;
            result.unreadable = true;
            return;
        }
        const cv::Mat edited = editPicture(kind, job, item, index, picture);
        if (edited.empty()) {
            result.error = QStringLiteral("page %1 cannot be processed").arg(page + 1);
            return;
        }
        if (!writer.write(edited, tiffpages::writableCompression(reader.compression()), settings,
                          page, pages)) {
            result.error = writer.reason();
            return;
        }
        // The first page stands for the whole file in the list of thumbnails.
        if (page == 0)
            result.thumbnail = IOpencvApi::cvMat2Image(edited).scaled(
                thumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (!writer.commit())
        result.error = writer.reason();
}

// Reads, processes and writes one path of a picture job; a worker thread.
PathResult processPath(BatchKind kind, const DocumentSlots &job, int item, int index,
                       const QString &jobCache, const QSize &thumbSize,
                       const std::function<bool()> &cancelled)
{
    // Runs on a worker and touches no member of the pipeline: everything comes from the constant
    // job, and everything goes back in the result. The result must end in one of these states:
    // unchanged, unreadable, cancelled, an error, or an output with its thumbnail.
    PathResult result;
    const QString source = job.items(kind).at(item).at(index);
    result.source = source;
    result.output = jobCache + '/' + resultPrefix(item, index) + '_' + fileName(source);
    // Asked before the file is opened, so an edit that changes nothing costs no decoding and no
    // second lossy encoding. The output name set above then names no file.
    if (leavesUnchanged(kind, job, item, index)) {
        result.unchanged = true;
        return result;
    }
    QImage shown;
    IImageTansformThread::WriteResult written;
    try {
        // Only a TIFF with more than one page goes to processPages, since the readers below return
        // a single picture and the other pages would be lost. A TIFF of one page takes the
        // ordinary way.
        if (tiffpages::looksLikeTiff(source) && tiffpages::pageCount(source) > 1) {
            // Each page is judged whole as it is read: a damaged one leaves the file unchanged.
            if (IPictureFile::checkHeader(source) == IPictureFile::Problem::None)
                processPages(kind, job, item, index, thumbSize, cancelled, result);
            else
                result.unreadable = true;
            return result;
        }
        if (kind == BatchKind::Format) {
            const QImage image = readImage(source);
            if (image.isNull()) {
                result.unreadable = true;
                return result;
            }
            shown = placeOnPage(image, job.unifiedFormat);
            // The page is encoded in memory first, so a failed encoding is noticed before any file
            // is written. The suffix of the source picks the encoder, which keeps the type of the
            // result equal to its name.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!shown.save(&buffer, QFileInfo(source).suffix().toLatin1().constData())) {
                written.reason = QStringLiteral("the picture cannot be encoded");
            } else {
                written = IImageTansformThread::writeBytes(
                    bytes, result.output, IImageTansformThread::WriteMode::NoReplace);
            }
        } else {
            // Crop and rotation keep 16 bits; every edit keeps alpha (the colour edits ask
            // before 16 bits become 8).
            cv::Mat picture = kind == BatchKind::Crop || kind == BatchKind::Rotate
                ? IImageTansformThread::readPictureAsStored(source)
                : IImageTansformThread::readPictureKeepingAlpha(source);
            if (picture.empty()) {
                result.unreadable = true;
                return result;
            }
            picture = editPicture(kind, job, item, index, picture);
            written = IImageTansformThread::writePicture(
                picture, result.output, job.settings, IImageTansformThread::WriteMode::NoReplace);
            // The thumbnail is made only after a successful write. A picture that is not 8 bits
            // deep goes through onWhite for display alone; the file was already written from the
            // unreduced picture.
            if (written.ok)
                shown = IOpencvApi::cvMat2Image(
                    picture.depth() == CV_8U ? picture : IImageTansformThread::onWhite(picture));
        }
    } catch (const cv::Exception &e) {
        written.ok = false;
        written.reason = QStringLiteral("the picture cannot be processed: %1").arg(e.what());
    }
    if (!written.ok) {
        result.error = written.reason.isEmpty() ? QStringLiteral("cannot write the picture")
                                                : written.reason;
        return result;
    }
    // With NoReplace the file may have been written under another name than the one asked for, so
    // the path that was really written replaces the planned one.
    result.output = written.path;
    result.thumbnail = shown.scaled(thumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return result;
}

// The thumbnail box depends on the item: with a squareRate of 1.5 the side is 225, so a single
// picture fits in 225x225 and each half of a pair in 112x225, which puts both halves side by side
// in about one square.
ItemResult processItem(BatchKind kind, const DocumentSlots &job, int item, const QString &jobCache,
                       const std::function<bool()> &cancelled)
{
    ItemResult out;
    const QStringList paths = job.items(kind).at(item);
    const int side = int(job.settings.squareRate * 150);
    const QSize thumbSize = isPair(paths) ? QSize(side / 2, side) : QSize(side, side);
    for (int k = 0; k < paths.size(); ++k) {
        if (paths.at(k).isEmpty())
            continue;
        // k is the place in the item, not a count of the paths handled, so the second picture
        // keeps index 1 even when the first path is empty.
        out.results << processPath(kind, job, item, k, jobCache, thumbSize, cancelled);
    }
    return out;
}

} // namespace

// A refused file gives a null image, which callers must test for; processPath reports it as
// unreadable.
QImage IImageTansformThread::readPicture(const QString &path)
{
    if (!plausiblePicture(path))
        return QImage();
    return loadLocalImage(path);
}

// Returns 8 or 16 bits per channel and nothing else, so the edits need to know only these two
// depths. A refused file gives an empty matrix.
cv::Mat IImageTansformThread::readPictureAsStored(const QString &path)
{
    // Read once, judged whole, decoded once; a JPEG has no alpha and is turned by its
    // orientation.
    cv::Mat picture;
    const IPictureFile::Problem problem = IPictureFile::load(path, cv::IMREAD_UNCHANGED, &picture);
    if (problem != IPictureFile::Problem::None) {
        qCWarning(lcPipeline) << "picture refused:" << path << IPictureFile::reason(problem);
        return cv::Mat();
    }
    if (picture.depth() != CV_8U && picture.depth() != CV_16U)
        picture = onWhite(picture);
    return picture;
}

// Dividing by 257 maps the full 16-bit range exactly onto 8 bits: 65535 / 257 = 255, and 0 stays
// 0. An empty matrix counts as 8-bit, so a refused picture passes through still empty.
cv::Mat IImageTansformThread::readPictureKeepingAlpha(const QString &path)
{
    cv::Mat picture = readPictureAsStored(path);
    if (picture.depth() == CV_16U)
        picture.convertTo(picture, CV_8U, 1.0 / 257.0);
    return picture;
}

// For callers that want plain colour: IMREAD_COLOR gives three channels without alpha, unlike the
// two readers above.
cv::Mat IImageTansformThread::readColourPicture(const QString &path)
{
    cv::Mat picture;
    const IPictureFile::Problem problem = IPictureFile::load(path, cv::IMREAD_COLOR, &picture);
    if (problem != IPictureFile::Problem::None)
        qCWarning(lcPipeline) << "picture refused:" << path << IPictureFile::reason(problem);
    return picture;
}

// ---- queuing calls (GUI thread) -------------------------------------------------------------

QString IImageTansformThread::createCacheDir()
{
    // Takes the first free number of the day: with folders 1 and 2 present, the third is made. The
    // folder exists on return, which runPictureJob later relies on. An empty string means failure.
    const QString root
        = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/cache";
    for (int i = 1; i < 100; ++i) {
        const QString path = root + QDate::currentDate().toString(QStringLiteral("/yyyy-MM-dd"))
            + QStringLiteral("-batch%1").arg(i);
        if (QFileInfo::exists(path))
            continue;
        if (QDir().mkpath(path))
            return path;
        qCCritical(lcPipeline) << "cannot create the cache folder" << path;
        return QString();
    }
    // Reusing folder 99 would mix two jobs' results: refused.
    qCCritical(lcPipeline) << "all 99 cache folders of the day are taken in" << root;
    return QString();
}

// The common path of the five picture operations: make a folder, read the settings, then fill the
// slots in one step so that the pass can't see a half-filled job. The lambda holds references to
// locals, so submit must run it before returning. An empty folder is queued all the same;
// runPictureJob then reports the failure through its error signal.
QString IImageTansformThread::queuePictureJob(
    const std::function<void(DocumentSlots &, const QString &)> &store)
{
    // cacheDir changes under the mutex: a cancelled job finishing meanwhile compares it.
    const QString folder = createCacheDir();
    // Read on the calling thread when the job is queued, so a later change of the settings does
    // not reach a job that waits. The settings slot is shared by the kinds of job, and the last
    // one queued before a pass sets it.
    const CaptureSettings settings = CaptureSettings::fromSettings();
    submit([&] {
        cacheDir = folder;
        stopWhenIdle = true;
        documentSlots.settings = settings;
        store(documentSlots, folder);
    });
    return folder;
}

QString IImageTansformThread::addFilterImage(int mode, QList<QStringList> items)
{
    return queuePictureJob([&](DocumentSlots &job, const QString &cache) {
        job.filterMode = mode;
        job.filterItems = items;
        job.filterCache = cache;
    });
}

QString IImageTansformThread::addCaptureImage(int type, QList<QList<QRect>> margins,
                                              QList<QStringList> items)
{
    return queuePictureJob([&](DocumentSlots &job, const QString &cache) {
        job.cropType = type;
        job.cropMargins = margins;
        job.cropItems = items;
        job.cropCache = cache;
    });
}

QString IImageTansformThread::addRotaeImage(int type, QList<QStringList> items, int angle)
{
    return queuePictureJob([&](DocumentSlots &job, const QString &cache) {
        job.rotateType = type;
        job.rotateAngle = angle;
        job.rotateItems = items;
        job.rotateCache = cache;
    });
}

QString IImageTansformThread::addParameterImage(QList<int> values, QList<QStringList> items)
{
    return queuePictureJob([&](DocumentSlots &job, const QString &cache) {
        job.parameterValues = values;
        job.parameterItems = items;
        job.parameterCache = cache;
    });
}

QString IImageTansformThread::addFormatImage(QStringList format, QList<QStringList> items)
{
    return queuePictureJob([&](DocumentSlots &job, const QString &cache) {
        job.unifiedFormat = format;
        job.formatItems = items;
        job.formatCache = cache;
    });
}

QString IImageTansformThread::addRenameImage(QStringList rule, QList<QStringList> items)
{
    // The copies go to the folder named in the rule, not to a cache. With cacheDir empty,
    // stopBatchDocument on an idle pipeline has no folder to delete, and the empty return value
    // tells the caller the same.
    submit([&] {
        cacheDir.clear();
        stopWhenIdle = true;
        documentSlots.namingRule = rule;
        documentSlots.renameItems = items;
    });
    return QString();
}

QString IImageTansformThread::addMergeImage(int type, QStringList files)
{
    submit([&] {
        cacheDir.clear();
        stopWhenIdle = true;
        documentSlots.mergeType = type;
        documentSlots.mergeFiles = files;
    });
    return QString();
}

// An export writes to the path given by the caller and leaves cacheDir alone, so the results of an
// earlier picture job stay published while it is queued.
void IImageTansformThread::saveImageToPdf(QString path, QStringList files, int mode)
{
    const CaptureSettings settings = CaptureSettings::fromSettings();
    submit([&] {
        stopWhenIdle = true;
        documentSlots.settings = settings;
        documentSlots.pdfPath = path;
        documentSlots.pdfFiles = files;
        documentSlots.pdfMode = mode;
    });
}

void IImageTansformThread::saveImageToTif(QString path, QStringList files, int compression)
{
    const CaptureSettings settings = CaptureSettings::fromSettings();
    submit([&] {
        stopWhenIdle = true;
        documentSlots.settings = settings;
        documentSlots.tifPath = path;
        documentSlots.tifFiles = files;
        documentSlots.tifCompression = compression;
    });
}

void IImageTansformThread::saveImageToOfd(QString path, QStringList files)
{
    submit([&] {
        stopWhenIdle = true;
        documentSlots.ofdPath = path;
        documentSlots.ofdFiles = files;
    });
}

// Does one of two things. While a pass runs, it only sets the idle flag, and the pass itself
// notices this between steps and removes its own folder; deleting here would pull the folder from
// under the workers. When no pass runs, it discards the published results together with their
// folder.
void IImageTansformThread::stopBatchDocument()
{
    QMutexLocker locker(&mutex);
    if (!documentIdle.loadAcquire()) {
        documentIdle.storeRelease(true);
        return;
    }
    if (!cacheDir.isEmpty()) {
        // Only the job's own folder goes; the cache root and other folders stay.
        deleteParentDirectory(cacheDir + "/");
        qCInfo(lcPipeline) << "deleteParentDirectory" << cacheDir;
    }
    cacheDir.clear();
    batchThumbnails.clear();
    batchSources.clear();
    batchResults.clear();
    batchUnreadable.clear();
    batchUnchanged.clear();
}

// All lists are copied under one lock. Thumbnails, sources and results are appended together by
// runPictureJob, so in this copy the same index means the same picture in all three.
IImageTansformThread::BatchOutcome IImageTansformThread::batchOutcome() const
{
    QMutexLocker locker(&mutex);
    return BatchOutcome { batchThumbnails, batchSources,   batchResults,
                          batchUnreadable, batchUnchanged, exportCancel };
}

void IImageTansformThread::setCacheDir(const QString &dir)
{
    // The pipeline thread reads it under the mutex (stopBatchDocument, a job's end).
    QMutexLocker locker(&mutex);
    cacheDir = dir;
}

void IImageTansformThread::setBatchThreadCount(int count)
{
    QMutexLocker locker(&mutex);
    batchThreads = qMax(1, count);
}

// Without a count set, the number of cores is used but at most 4: 8 cores give 4 workers, 2 cores
// give 2. Since setBatchThreadCount raises its value to at least 1, a set count is not undone by
// passing 0.
int IImageTansformThread::batchThreadCount() const
{
    QMutexLocker locker(&mutex);
    return batchThreads > 0 ? batchThreads : qMin(QThread::idealThreadCount(), 4);
}

// ---- the document pass (worker thread) ------------------------------------------------------

void IImageTansformThread::DocumentImage()
{
    // The pass works on its own copy of the slots, so the jobs can read their lists without the
    // mutex. Copying, emptying the slots and clearing the idle flag happen under one lock;
    // otherwise a job queued in between could be lost, or a stop could take the pass for idle.
    DocumentSlots job;
    {
        QMutexLocker locker(&mutex);
        if (exitRequested)
            documentSlots.clearLists(); // the pipeline is being destroyed
        if (!documentSlots.pending())
            return;
        job = documentSlots;
        // The same rule as batchThreadCount, written out because the mutex is already held here
        // and that method would lock it again. The value is at least 1, which the window in
        // runPictureJob needs.
        job.threads = batchThreads > 0 ? batchThreads : qMin(QThread::idealThreadCount(), 4);
        documentSlots.clearLists();
        documentIdle.storeRelease(false);
    }
    // Jobs queued from now on wait in the slots for the next pass, so a cancellation of this
    // pass drops only the jobs it took.
    bool going = true;
    if (going && !job.filterItems.isEmpty())
        going = runPictureJob(BatchKind::Filter, job, job.filterCache);
    if (going && !job.cropItems.isEmpty())
        going = runPictureJob(BatchKind::Crop, job, job.cropCache);
    if (going && !job.rotateItems.isEmpty())
        going = runPictureJob(BatchKind::Rotate, job, job.rotateCache);
    if (going && !job.parameterItems.isEmpty())
        going = runPictureJob(BatchKind::Parameter, job, job.parameterCache);
    if (going && !job.formatItems.isEmpty())
        going = runPictureJob(BatchKind::Format, job, job.formatCache);
    if (going && !job.renameItems.isEmpty())
        going = runRenameJob(job);
    if (going && !job.pdfFiles.isEmpty())
        going = runPdfExport(job);
    if (going && !job.tifFiles.isEmpty())
        going = runTifExport(job);
    if (going && !job.ofdFiles.isEmpty())
        going = runOfdExport(job);
    if (going && !job.mergeFiles.isEmpty()) {
        emit sgScheduleValue(100);
        qCInfo(lcPipeline) << "IImageTansformThread: merge images..." << job.mergeFiles;
    }
    QMutexLocker locker(&mutex);
    documentIdle.storeRelease(true);
}

// The error goes out before the progress value 0, so a listener has the reason by the time the
// progress falls back.
void IImageTansformThread::failDocumentJob(const QString &path, const QString &reason)
{
    qCCritical(lcPipeline) << "document job failed:" << path << reason;
    emit sgSaveError(path, reason);
    emit sgScheduleValue(0);
}

// Publishes the list even when it is empty, which replaces that of an earlier job. The target
// serves only the log line.
void IImageTansformThread::reportUnreadable(const QString &target, const QStringList &unreadable)
{
    {
        QMutexLocker locker(&mutex);
        batchUnreadable = unreadable;
    }
    if (!unreadable.isEmpty())
        qCWarning(lcPipeline) << "pictures skipped for" << target
                              << "as they cannot be read:" << unreadable;
}

bool IImageTansformThread::runPictureJob(BatchKind kind, const DocumentSlots &job,
                                         const QString &jobCache)
{
    const BatchKind value = kind;
    const QList<QStringList> &items = job.items(value);
    const int n = items.size();
    emit sgScheduleValue(1);
    {
        QMutexLocker locker(&mutex);
        batchThumbnails.clear();
        batchSources.clear();
        batchResults.clear();
        batchUnreadable.clear();
        batchUnchanged.clear();
    }
    // The job's own folder; the published one may belong to a job queued meanwhile.
    auto dropCache = [this, &jobCache] {
        if (!jobCache.isEmpty())
            deleteParentDirectory(jobCache + "/");
        QMutexLocker locker(&mutex);
        if (cacheDir == jobCache)
            cacheDir.clear();
        batchThumbnails.clear();
        batchSources.clear();
        batchResults.clear();
    };
    if (jobCache.isEmpty() || !QFileInfo(jobCache).isDir()) {
        failDocumentJob(jobCache,
                        QStringLiteral("no cache folder could be made for the job "
                                       "(all 99 of the day taken or unwritable)"));
        return false;
    }

    // Which source each result belongs to, for a run that ends before the write-back: the
    // next start offers to apply the results (IBatchFileOps::interruptedBatches).
    QByteArray sources;
    // One line per path that is not empty: the prefix, a tab and the source path. It is written
    // before any worker starts, so it is there however early the run ends. If it can't be written,
    // the job goes on with a warning.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < items.at(i).size(); ++k)
            if (!items.at(i).at(k).isEmpty())
                sources += resultPrefix(i, k).toUtf8() + '\t' + items.at(i).at(k).toUtf8() + '\n';
    const WriteResult listed
        = writeBytes(sources, jobCache + QStringLiteral("/.sources"), WriteMode::NoReplace);
    if (!listed.ok)
        qCWarning(lcPipeline) << "cannot list the sources of" << jobCache << listed.reason;

    // OpenCV's thread count stays as it is: changing it rebuilds its task pool under any other
    // thread inside a parallel call (the Document preview, the camera), which then never ends.
    // A sliding window of at most job.threads items in flight, collected in item order.
    std::deque<std::future<ItemResult>> flight;
    int next = 0;
    // With 4 threads and 10 items, items 0 to 3 start at once and item 4 starts when item 0 has
    // been collected. The item number is captured by value because next moves on; job and jobCache
    // are captured by reference and must outlive every future in flight.
    auto launch = [&] {
        while (next < n && int(flight.size()) < job.threads) {
            const int item = next++;
            flight.push_back(std::async(std::launch::async, [this, value, &job, item, &jobCache] {
                return processItem(value, job, item, jobCache,
                                   [this] { return documentCancelled(); });
            }));
        }
    };
    auto drain = [&flight] {
        for (auto &pending : flight)
            pending.wait();
        flight.clear();
    };
    QStringList unreadable, unchanged;
    launch();
    for (int i = 0; i < n; ++i) {
        // Waits for the oldest item even if later ones are done, which keeps the published lists
        // in item order. The deque can't be empty here as long as launch ran after the previous
        // item; a cancellation that skips launch must therefore still be seen by the test at the
        // end of the loop.
        ItemResult result = flight.front().get();
        flight.pop_front();
        if (!documentCancelled())
            launch();
        QList<QImage> thumbnails;
        QStringList sources, outputs;
        // An unreadable or unchanged picture only drops out of the results, and the job goes on. A
        // cancelled file or a write error ends the whole job and removes what it has written so
        // far.
        for (const PathResult &path : qAsConst(result.results)) {
            if (path.cancelled) {
                drain();
                dropCache();
                emit sgScheduleValue(0);
                return false;
            }
            if (path.unreadable) {
                unreadable << path.source;
                continue;
            }
            if (path.unchanged) {
                unchanged << path.source;
                continue;
            }
            if (!path.error.isEmpty()) {
                drain();
                dropCache();
                failDocumentJob(path.output, path.error);
                return false;
            }
            thumbnails << path.thumbnail;
            sources << path.source;
            outputs << path.output;
        }
        {
            QMutexLocker locker(&mutex);
            batchThumbnails << thumbnails;
            batchSources << sources;
            batchResults << outputs;
        }
        // 100 only once the last result is in place, which it is here.
        if (i + 1 == n) {
            {
                QMutexLocker locker(&mutex);
                batchUnchanged = unchanged;
            }
            reportUnreadable(jobCache, unreadable);
        }
        // At least 1, so a long job doesn't fall back to the 0 that means failed or cancelled:
        // with 250 items the first gives 100 / 250 = 0, sent as 1.
        emit sgScheduleValue(qMax(1, (i + 1) * 100 / n));
        // A cancellation that comes with the last item is ignored: its results are already
        // published, so the job counts as finished.
        if (documentCancelled() && i + 1 < n) {
            drain();
            dropCache();
            emit sgScheduleValue(0);
            return false;
        }
    }
    return true;
}

bool IImageTansformThread::runRenameJob(const DocumentSlots &job)
{
    // The rule holds, in order, the prefix, the number of digits, the first number, the step and
    // the target folder. A missing number reads as 0.
    const QStringList &rule = job.namingRule;
    const QString prefix = rule.value(0);
    const int length = rule.value(1).toInt();
    const int start = rule.value(2).toInt();
    const int step = rule.value(3).toInt();
    const QString folder = rule.value(4);
    const int n = job.renameItems.size();
    emit sgScheduleValue(1);
    QStringList failed;
    // Copies never overwrite: a taken name (increment 0, or a file already there) takes the
    // next free "(n)", so every picture gets its copy.
    auto copy = [&failed](const QString &from, const QString &to) {
        // The error is asked after the read, so a file that breaks off halfway is treated like one
        // that can't be opened, and no partial copy is written. A failed copy is only noted, and
        // the loop goes on with the rest.
        QFile in(from);
        WriteResult written;
        const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        if (in.error() == QFileDevice::NoError)
            written = writeBytes(bytes, to, WriteMode::NoReplace);
        else
            written.reason = in.errorString();
        if (!written.ok) {
            qCWarning(lcPipeline) << "rename copy error: " << from << to << written.reason;
            failed << from;
        }
    };
    for (int i = 0; i < n; ++i) {
        const QStringList item = job.renameItems.at(i);
        // With prefix "scan", 4 digits, start 10 and step 5, the items become scan0010, scan0015
        // and scan0020. The 64-bit product keeps a large step from overflowing, and the prefix is
        // joined outside arg, so a "%1" typed in it stays as it is.
        const QString base = prefix
            + QStringLiteral("%1").arg(qint64(start) + qint64(step) * i, length, 10,
                                       QLatin1Char('0'));
        const QString name = fileName(item.value(0));
        const QString suffix = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        // Both sides of a pair share one number and differ by "-l" for the first path and "-r" for
        // the second, so a pair uses up a single step.
        if (isPair(item)) {
            copy(item.at(1), folder + "/" + base + "-r." + suffix);
            copy(item.at(0), folder + "/" + base + "-l." + suffix);
        } else if (!item.value(0).isEmpty()) {
            copy(item.at(0), folder + "/" + base + "." + suffix);
        }
        // The final 100 is held back if any copy failed, as failDocumentJob is about to send the
        // error and 0 instead.
        if (i + 1 < n || failed.isEmpty())
            emit sgScheduleValue(qMax(1, (i + 1) * 100 / n));
        // Copies already made stay in the target folder on cancellation; it belongs to the user
        // and may hold other files.
        if (documentCancelled() && i + 1 < n) {
            emit sgScheduleValue(0);
            return false;
        }
    }
    if (!failed.isEmpty()) {
        failDocumentJob(folder,
                        QStringLiteral("not copied (unreadable or not writable): %1")
                            .arg(failed.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

// ---- unified size ---------------------------------------------------------------------------

QImage IImageTansformThread::formatImage(const QString &file)
{
    // The format is copied under the lock and the picture is read after it is released, so a slow
    // file does not hold up the pipeline.
    QStringList format;
    {
        QMutexLocker locker(&mutex);
        format = documentSlots.unifiedFormat;
    }
    return formatImage(file, format);
}

QImage IImageTansformThread::formatImage(const QString &file, const QStringList &fmt)
{
    return placeOnPage(readImage(file), fmt);
}
