// Document jobs: the job slots, cache folders, the document pass and the batch picture
// operations (colour mode, cropping, rotation, colour balance, unified size, rename, merge).
// The queuing calls run on the GUI thread; the pass and the jobs on the pipeline thread,
// whose picture jobs spread their items over a bounded set of workers.

#include "pipeline/iimagetansformthread.h"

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

bool plausiblePicture(const QString &path)
{
    const IPictureFile::Problem problem = IPictureFile::check(path);
    if (problem == IPictureFile::Problem::None)
        return true;
    qCWarning(lcPipeline) << "picture refused:" << path << IPictureFile::reason(problem);
    return false;
}

cv::Mat readColour(const QString &path)
{
    return IImageTansformThread::readColourPicture(path);
}

QImage readImage(const QString &path)
{
    return IImageTansformThread::readPicture(path);
}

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

struct ItemResult
{
    QList<PathResult> results;
};

// The picture on a page of the unified format fmt; a null picture gives the bare page.
QImage placeOnPage(const QImage &picture, const QStringList &fmt)
{
    const int width = fmt.value(0).toInt();
    const int height = fmt.value(1).toInt();
    const int dpi = fmt.value(2).toInt();
    // Rounded: A4 at 300 dpi is 2480 x 3508.
    const QSize page(qRound(width * dpi / 25.4), qRound(height * dpi / 25.4));
    if (page.width() < 1 || page.height() < 1)
        return QImage();
    QImage result(page, QImage::Format_RGB888);
    result.fill(QColor(fmt.value(3)));
    result.setDotsPerMeterX(int(dpi / 0.0254));
    result.setDotsPerMeterY(int(dpi / 0.0254));
    if (picture.isNull())
        return result;
    QSize target = picture.size();
    switch (fmt.value(6).toInt()) {
    case 0:
        if (target.width() > page.width() || target.height() > page.height())
            target.scale(page, Qt::KeepAspectRatio);
        break;
    case 1:
        target.scale(page, Qt::KeepAspectRatio);
        break;
    default:
        target = page;
        break;
    }
    const auto place = [](int choice, int room, int size) {
        return choice == 0 ? 0 : choice == 1 ? (room - size) / 2 : room - size;
    };
    const int x = place(fmt.value(5).toInt(), page.width(), target.width());
    const int y = place(fmt.value(4).toInt(), page.height(), target.height());
    QPainter painter(&result);
    painter.drawImage(QRect(QPoint(x, y), target), picture);
    return result;
}

// The previews use the same operations (opencv/ipreviewops.h).
using IPreviewOps::balancePicture;
using IPreviewOps::filterPicture;

QImage cropPicture(int type, QImage image, const QRect &margins)
{
    if (type != 0 && type != 1)
        return image;
    const QRect whole = image.rect();
    const QRect kept(QPoint(margins.x(), margins.y()),
                     QPoint(whole.right() - margins.width(), whole.bottom() - margins.height()));
    if (type == 1) {
        if (kept.width() < 1 || kept.height() < 1) {
            QImage white(100, 100, QImage::Format_RGB32);
            white.fill(Qt::white);
            return white;
        }
        return image.copy(kept);
    }
    image = image.convertToFormat(QImage::Format_RGB888);
    QPainter painter(&image);
    const QRegion outside = QRegion(whole).subtracted(QRegion(kept.intersected(whole)));
    for (const QRect &rect : outside)
        painter.fillRect(rect, Qt::white);
    return image;
}

cv::Mat rotatePicture(int type, int angle, cv::Mat picture)
{
    switch (type) {
    case 0:
        return angle != 0 ? IImageTansformThread::rotateImage(picture, angle) : picture;
    case 1:
        return IImageTansformThread::rotateImage(picture, angle + 90);
    case 2:
        return IImageTansformThread::rotateImage(picture, angle + 270);
    case 3:
        return IImageTansformThread::rotateImage(picture, angle + 180);
    case 4:
    case 5: {
        cv::Mat turned = angle != 0 ? IImageTansformThread::rotateImage(picture, angle) : picture;
        cv::flip(turned, turned, type == 4 ? 0 : 1);
        return turned;
    }
    default:
        return picture;
    }
}

// "0001_0": item (from 1) and side of a result in the cache folder.
QString resultPrefix(int item, int index)
{
    return QStringLiteral("%1_%2").arg(item + 1, 4, 10, QLatin1Char('0')).arg(index);
}

bool zeroMargins(const QRect &m)
{
    return m.x() == 0 && m.y() == 0 && m.width() == 0 && m.height() == 0;
}

// True when the job's settings leave the picture at index of item as it is.
bool leavesUnchanged(BatchKind kind, const DocumentSlots &job, int item, int index)
{
    switch (kind) {
    case BatchKind::Filter:
        return job.filterMode == 0;
    case BatchKind::Crop:
        return zeroMargins(job.cropMargins.value(item).value(index));
    case BatchKind::Rotate:
        return job.rotateType == 0 && job.rotateAngle == 0;
    case BatchKind::Parameter:
        for (int value : job.parameterValues)
            if (value != 0)
                return false;
        return true;
    default:
        return false;
    }
}

// The job's edit of one BGR picture at index of item.
cv::Mat editPicture(BatchKind kind, const DocumentSlots &job, int item, int index,
                    const cv::Mat &picture)
{
    switch (kind) {
    case BatchKind::Filter:
        return filterPicture(job.filterMode, picture);
    case BatchKind::Rotate:
        return rotatePicture(job.rotateType, job.rotateAngle, picture);
    case BatchKind::Parameter:
        return balancePicture(job.parameterValues, picture);
    case BatchKind::Crop:
        return IOpencvApi::cvImage2Mat(cropPicture(job.cropType, IOpencvApi::cvMat2Image(picture),
                                                   job.cropMargins.value(item).value(index))
                                           .convertToFormat(QImage::Format_RGB888));
    case BatchKind::Format:
        return IOpencvApi::cvImage2Mat(
            placeOnPage(IOpencvApi::cvMat2Image(picture), job.unifiedFormat)
                .convertToFormat(QImage::Format_RGB888));
    default:
        return picture;
    }
}

// A TIFF of several pages: every page edited in file order and the file written whole through
// libtiff (each page keeps its compression where libtiff writes it); a page that can't be
// read leaves the whole file unchanged.
void processPages(BatchKind kind, const DocumentSlots &job, int item, int index,
                  const QSize &thumbSize, const std::function<bool()> &cancelled,
                  PathResult &result)
{
    const int pages = tiffpages::pageCount(result.source);
    tiffpages::Reader reader(result.source);
    tiffpages::Writer writer;
    CaptureSettings settings = job.settings;
    if (kind == BatchKind::Format)
        settings.dpi = job.unifiedFormat.value(2).toInt();
    if (!writer.open(result.output)) {
        result.error = writer.reason();
        return;
    }
    for (int page = 0; page < pages; ++page) {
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
    PathResult result;
    const QString source = job.items(kind).at(item).at(index);
    result.source = source;
    result.output = jobCache + '/' + resultPrefix(item, index) + '_' + fileName(source);
    if (leavesUnchanged(kind, job, item, index)) {
        result.unchanged = true;
        return result;
    }
    QImage shown;
    IImageTansformThread::WriteResult written;
    try {
        if (tiffpages::looksLikeTiff(source) && tiffpages::pageCount(source) > 1) {
            if (plausiblePicture(source))
                processPages(kind, job, item, index, thumbSize, cancelled, result);
            else
                result.unreadable = true;
            return result;
        }
        if (kind == BatchKind::Crop || kind == BatchKind::Format) {
            const QImage image = readImage(source);
            if (image.isNull()) {
                result.unreadable = true;
                return result;
            }
            if (kind == BatchKind::Crop) {
                const QList<QRect> margins = job.cropMargins.value(item);
                shown = cropPicture(job.cropType, image, margins.value(index));
                written = IImageTansformThread::writePicture(
                    IOpencvApi::cvImage2Mat(shown.convertToFormat(QImage::Format_RGB888)),
                    result.output, job.settings, IImageTansformThread::WriteMode::NoReplace);
            } else {
                shown = placeOnPage(image, job.unifiedFormat);
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                if (!shown.save(&buffer, QFileInfo(source).suffix().toLatin1().constData())) {
                    written.reason = QStringLiteral("the picture cannot be encoded");
                } else {
                    written = IImageTansformThread::writeBytes(
                        bytes, result.output, IImageTansformThread::WriteMode::NoReplace);
                }
            }
        } else {
            cv::Mat picture = kind == BatchKind::Parameter
                ? IImageTansformThread::readPictureKeepingAlpha(source)
                : readColour(source);
            if (picture.empty()) {
                result.unreadable = true;
                return result;
            }
            picture = editPicture(kind, job, item, index, picture);
            written = IImageTansformThread::writePicture(
                picture, result.output, job.settings, IImageTansformThread::WriteMode::NoReplace);
            if (written.ok)
                shown = IOpencvApi::cvMat2Image(picture);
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
    result.output = written.path;
    result.thumbnail = shown.scaled(thumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return result;
}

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
        out.results << processPath(kind, job, item, k, jobCache, thumbSize, cancelled);
    }
    return out;
}

} // namespace

QImage IImageTansformThread::readPicture(const QString &path)
{
    if (!plausiblePicture(path))
        return QImage();
    return loadLocalImage(path);
}

cv::Mat IImageTansformThread::readPictureKeepingAlpha(const QString &path)
{
    if (!plausiblePicture(path))
        return cv::Mat();
    // A JPEG has no alpha and is turned by its orientation.
    QFile file(path);
    const bool jpeg = file.open(QIODevice::ReadOnly) && IPictureFile::isJpeg(file.read(4));
    file.close();
    QString why;
    cv::Mat picture
        = IPictureFile::decode(path, jpeg ? cv::IMREAD_ANYCOLOR : cv::IMREAD_UNCHANGED, &why);
    if (picture.empty() && !why.isEmpty())
        qCWarning(lcPipeline).noquote() << "cannot read" << path << why;
    if (picture.depth() == CV_16U)
        picture.convertTo(picture, CV_8U, 1.0 / 257.0);
    else if (!picture.empty() && picture.depth() != CV_8U)
        picture = onWhite(picture);
    return picture;
}

cv::Mat IImageTansformThread::readColourPicture(const QString &path)
{
    if (!plausiblePicture(path))
        return cv::Mat();
    QString why;
    const cv::Mat picture = IPictureFile::decode(path, cv::IMREAD_COLOR, &why);
    if (picture.empty() && !why.isEmpty())
        qCWarning(lcPipeline).noquote() << "cannot read" << path << why;
    return picture;
}

// ---- queuing calls (GUI thread) -------------------------------------------------------------

QString IImageTansformThread::createCacheDir()
{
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

QString IImageTansformThread::queuePictureJob(
    const std::function<void(DocumentSlots &, const QString &)> &store)
{
    // cacheDir changes under the mutex: a cancelled job finishing meanwhile compares it.
    const QString folder = createCacheDir();
    const CaptureSettings settings = CaptureSettings::fromGlobals();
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

void IImageTansformThread::saveImageToPdf(QString path, QStringList files, int mode)
{
    const CaptureSettings settings = CaptureSettings::fromGlobals();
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
    const CaptureSettings settings = CaptureSettings::fromGlobals();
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

IImageTansformThread::BatchOutcome IImageTansformThread::batchOutcome() const
{
    QMutexLocker locker(&mutex);
    return BatchOutcome { batchThumbnails, batchSources, batchResults, batchUnreadable,
                          batchUnchanged };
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

int IImageTansformThread::batchThreadCount() const
{
    QMutexLocker locker(&mutex);
    return batchThreads > 0 ? batchThreads : qMin(QThread::idealThreadCount(), 4);
}

// ---- the document pass (worker thread) ------------------------------------------------------

void IImageTansformThread::DocumentImage()
{
    DocumentSlots job;
    {
        QMutexLocker locker(&mutex);
        if (exitRequested)
            documentSlots.clearLists(); // the pipeline is being destroyed
        if (!documentSlots.pending())
            return;
        job = documentSlots;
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

void IImageTansformThread::failDocumentJob(const QString &path, const QString &reason)
{
    qCCritical(lcPipeline) << "document job failed:" << path << reason;
    emit sgSaveError(path, reason);
    emit sgScheduleValue(0);
}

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
        ItemResult result = flight.front().get();
        flight.pop_front();
        if (!documentCancelled())
            launch();
        QList<QImage> thumbnails;
        QStringList sources, outputs;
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
        emit sgScheduleValue(qMax(1, (i + 1) * 100 / n));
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
        const QString base = prefix
            + QStringLiteral("%1").arg(qint64(start) + qint64(step) * i, length, 10,
                                       QLatin1Char('0'));
        const QString name = fileName(item.value(0));
        const QString suffix = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        if (isPair(item)) {
            copy(item.at(1), folder + "/" + base + "-r." + suffix);
            copy(item.at(0), folder + "/" + base + "-l." + suffix);
        } else if (!item.value(0).isEmpty()) {
            copy(item.at(0), folder + "/" + base + "." + suffix);
        }
        if (i + 1 < n || failed.isEmpty())
            emit sgScheduleValue(qMax(1, (i + 1) * 100 / n));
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
