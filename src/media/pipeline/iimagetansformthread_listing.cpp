// The Document page's folder listing: today's capture folder, a listed folder in
// sortCallback's order with book pairs joined, added files and handed-over captures, one
// sgDocumentImage per entry. Worker thread, except where a function says otherwise; the
// folders and pictures themselves are read on the listing reader's thread, captures served
// meanwhile.

#include "pipeline/iimagetansformthread.h"

#include "opencv/ipicturefile.h"
#include "pipeline/iimagetansformthread_p.h"
#include "pipeline/ilistingreader.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

bool isPair(const QString &left, const QString &right)
{
    if (right.isEmpty())
        return false;
    const QString twin = pipeline::rightPageName(left);
    return !twin.isEmpty() && twin == right;
}

// The regular files named like pictures; folders, pipes, devices and sockets so named are
// left out (never opened) and logged.
QFileInfoList pictureEntries(const QString &folder)
{
    QFileInfoList entries = QDir(folder).entryInfoList(
        imageNameFilters(), QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    const auto skipped
        = std::stable_partition(entries.begin(), entries.end(), [](const QFileInfo &entry) {
              return IPictureFile::isRegularFile(entry.absoluteFilePath());
          });
    for (auto entry = skipped; entry != entries.end(); ++entry)
        qCWarning(lcPipeline) << "not listed:" << entry->absoluteFilePath()
                              << IPictureFile::reason(IPictureFile::Problem::NotAFile);
    entries.erase(skipped, entries.end());
    return entries;
}

struct PictureRead
{
    IPictureFile::Problem problem = IPictureFile::Problem::Missing;
    QImage thumbnail; // null unless the picture passed the check and could be read
};

// The File list's read of the picture at path: its check, and its thumbnail within size when
// it passes. The read keeps out alive: it may be left and end later.
std::function<void()> listingRead(const std::shared_ptr<PictureRead> &out, const QString &path,
                                  const QSize &size)
{
    return [out, path, size] {
        out->problem = IPictureFile::check(path);
        if (out->problem == IPictureFile::Problem::None)
            out->thumbnail = loadLocalImage(path, size);
    };
}

} // namespace

bool IImageTansformThread::sortCallback(const QFileInfo &a, const QFileInfo &b)
{
    const QStringList pa = a.baseName().split(QLatin1Char('-'));
    const QStringList pb = b.baseName().split(QLatin1Char('-'));
    if (pa.size() < 2 || pb.size() < 2)
        return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
    if (pa.first() != pb.first())
        return pa.first() < pb.first();
    const int na = pa.at(1).toInt(), nb = pb.at(1).toInt(); // not a number: 0
    if (na != nb)
        return na < nb;
    return pa.last() < pb.last();
}

void IImageTansformThread::LoadDocumentImages()
{
    listPhotoRoot();
    listFolderEntries();
    listAddedFiles();
    listHandedOver();
}

void IImageTansformThread::dropListingRequests()
{
    QMutexLocker locker(&mutex);
    photoRoot.clear();
    listFolder.clear();
    addedFiles.clear();
    capturedPaths.clear();
    capturedThumbnails.clear();
}

void IImageTansformThread::serveWaitingCaptures()
{
    bool waiting;
    {
        QMutexLocker locker(&mutex);
        waiting = captureWaiting;
    }
    if (!waiting)
        return;
    ScannerImage();
    DoccameraImage();
    VisualizerImage();
}

bool IImageTansformThread::awaitListingRead(IListingReader &reader, const QString &what)
{
    QElapsedTimer ending;
    while (!reader.wait(10)) {
        if (exitRequested) {
            if (!ending.isValid()) {
                ending.start();
            } else if (ending.elapsed() >= kListingReadGraceMs) {
                qCCritical(lcPipeline).nospace()
                    << "a File list read has not returned " << ending.elapsed()
                    << " ms after the end was asked (a folder or picture on a network share "
                       "that went away?): the read is left running and the pipeline ends "
                       "without it: "
                    << what;
                reader.leave();
                markWorkerLeftRunning();
                return false;
            }
        }
        // The captures never wait behind a read.
        VisualizerImage();
        ScannerImage();
        DoccameraImage();
    }
    return true;
}

bool IImageTansformThread::emitDocumentEntry(const QImage &thumbnail, const QString &path,
                                             const QImage &thumbnail2, const QString &path2)
{
    // A bounded number of entries in flight: a slot comes back once the GUI thread has run
    // the entry's queued slots, so a long walk never floods its event queue.
    while (!listingSlots.tryAcquire(1, 10)) {
        if (exitRequested)
            return false;
        serveWaitingCaptures();
    }
    if (exitRequested) {
        listingSlots.release();
        return false;
    }
    emit sgDocumentImage(thumbnail, path, thumbnail2, path2);
    // Posted after the entry's own queued calls, to this object on the GUI thread.
    QMetaObject::invokeMethod(
        this, [this] { listingSlots.release(); }, Qt::QueuedConnection);
    return true;
}

void IImageTansformThread::listPhotoRoot()
{
    QString root;
    CaptureSettings settings;
    {
        QMutexLocker locker(&mutex);
        root.swap(photoRoot);
        settings = listingSettings;
    }
    if (root.isEmpty())
        return;
    if (exitRequested) {
        dropListingRequests();
        return;
    }
    // Looking into the folders is reading too.
    IListingReader reader;
    auto folder = std::make_shared<QString>();
    const bool byDate = settings.createFolderByDate;
    reader.start([folder, root, byDate] {
        if (!QDir(root).exists())
            return;
        if (!byDate) {
            *folder = root;
            return;
        }
        // Only today's folder counts, and only when it holds something to list.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString candidate = QDir(root).filePath(today);
        if (QFileInfo(candidate).isDir() && !pictureEntries(candidate).isEmpty())
            *folder = candidate;
    });
    if (!awaitListingRead(reader, root)) {
        dropListingRequests();
        return;
    }
    if (folder->isEmpty())
        return;
    QMutexLocker locker(&mutex);
    listFolder = *folder;
}

void IImageTansformThread::listFolderEntries()
{
    QString folder;
    CaptureSettings settings;
    {
        QMutexLocker locker(&mutex);
        folder.swap(listFolder);
        settings = listingSettings;
    }
    if (folder.isEmpty())
        return;
    IListingReader reader;
    auto found = std::make_shared<std::pair<bool, QFileInfoList>>();
    reader.start([found, folder] {
        found->first = QDir(folder).exists();
        if (!found->first)
            return;
        found->second = pictureEntries(folder);
        // A merge sort: the order need not be a strict weak one for it to stay in bounds.
        std::stable_sort(found->second.begin(), found->second.end(),
                         &IImageTansformThread::sortCallback);
    });
    if (!awaitListingRead(reader, folder)) {
        dropListingRequests();
        return;
    }
    if (!found->first) {
        qCCritical(lcPipeline) << "folder to list does not exist:" << folder;
        return;
    }
    const QFileInfoList entries = found->second;
    {
        QMutexLocker locker(&mutex);
        folderRequested = false;
        listingRunning = true;
    }

    const int t = int(150 * settings.squareRate);
    bool readLeft = false; // the end came during a read that did not return
    auto load = [&](const QString &path, const QSize &size) {
        if (readLeft)
            return QImage();
        auto read = std::make_shared<PictureRead>();
        reader.start(listingRead(read, path, size));
        if (!awaitListingRead(reader, path)) {
            readLeft = true;
            return QImage();
        }
        if (read->thumbnail.isNull())
            qCCritical(lcPipeline) << "unreadable picture listed without a thumbnail:" << path;
        return read->thumbnail;
    };
    for (int i = 0; i < entries.size(); ++i) {
        if (exitRequested) {
            dropListingRequests();
            break;
        }
        serveWaitingCaptures();
        const QString path = entries.at(i).absoluteFilePath();
        const QString next
            = i + 1 < entries.size() ? entries.at(i + 1).absoluteFilePath() : QString();
        const bool pair = isPair(path, next);
        const QSize size = pair ? QSize(t / 2, t) : QSize(t, t);
        const QImage thumbnail = load(path, size);
        const QImage thumbnail2 = pair ? load(next, size) : QImage();
        if (readLeft || !emitDocumentEntry(thumbnail, path, thumbnail2, pair ? next : QString())) {
            dropListingRequests();
            break;
        }
        if (pair)
            ++i;
        QMutexLocker locker(&mutex);
        if (folderRequested)
            break; // the new folder is listed on a later pass
    }
    QMutexLocker locker(&mutex);
    listingRunning = false;
}

void IImageTansformThread::listAddedFiles()
{
    QStringList files;
    CaptureSettings settings;
    {
        QMutexLocker locker(&mutex);
        files.swap(addedFiles);
        settings = listingSettings;
    }
    const int t = int(150 * settings.squareRate);
    IListingReader reader;
    // Never paired. Only regular files are listed: the Document page names the others.
    for (const QString &file : qAsConst(files)) {
        if (exitRequested) {
            dropListingRequests();
            return;
        }
        auto read = std::make_shared<PictureRead>();
        reader.start(listingRead(read, file, QSize(t, t)));
        if (!awaitListingRead(reader, file)) {
            dropListingRequests();
            return;
        }
        if (read->problem == IPictureFile::Problem::NotAFile) {
            qCWarning(lcPipeline) << "not listed:" << file << IPictureFile::reason(read->problem);
            continue;
        }
        if (read->thumbnail.isNull())
            qCCritical(lcPipeline) << "unreadable picture listed without a thumbnail:" << file;
        if (!emitDocumentEntry(read->thumbnail, file, QImage(), QString())) {
            dropListingRequests();
            return;
        }
    }
}

void IImageTansformThread::listHandedOver()
{
    QStringList paths;
    QList<QImage> thumbnails;
    {
        QMutexLocker locker(&mutex);
        paths.swap(capturedPaths);
        thumbnails.swap(capturedThumbnails);
    }
    for (int i = 0; i < paths.size(); ++i) {
        if (exitRequested) {
            dropListingRequests();
            return;
        }
        const QString next = paths.value(i + 1);
        bool emitted;
        if (isPair(paths.at(i), next)) {
            emitted = emitDocumentEntry(thumbnails.value(i), paths.at(i), thumbnails.value(i + 1),
                                        next);
            ++i;
        } else {
            emitted = emitDocumentEntry(thumbnails.value(i), paths.at(i), QImage(), QString());
        }
        if (!emitted) {
            dropListingRequests();
            return;
        }
    }
}
