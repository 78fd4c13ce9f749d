// The Document page's folder listing: today's capture folder, a listed folder in
// sortCallback's order with book pairs joined, added files and handed-over captures, one
// sgDocumentImage per entry. Worker thread, except where a function says otherwise; the
// pictures themselves are read on the listing reader's thread, captures served meanwhile.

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

bool IImageTansformThread::readForListing(IListingReader &reader, const QString &path,
                                          const QSize &size, IListingReader::Result *result)
{
    reader.start(path, size);
    QElapsedTimer ending;
    while (!reader.wait(10, result)) {
        if (exitRequested) {
            if (!ending.isValid()) {
                ending.start();
            } else if (ending.elapsed() >= kListingReadGraceMs) {
                qCCritical(lcPipeline).nospace()
                    << "a listed picture's read has not returned " << ending.elapsed()
                    << " ms after the end was asked (a picture on a network share that went "
                       "away?): the read is left running and the pipeline ends without it: "
                    << path;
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
    if (root.isEmpty() || !QDir(root).exists())
        return;
    if (exitRequested) {
        dropListingRequests();
        return;
    }
    QString folder;
    if (settings.createFolderByDate) {
        // Only today's folder counts, and only when it holds something to list.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString candidate = QDir(root).filePath(today);
        if (QFileInfo(candidate).isDir() && !pictureEntries(candidate).isEmpty())
            folder = candidate;
    } else {
        folder = root;
    }
    if (folder.isEmpty())
        return;
    QMutexLocker locker(&mutex);
    listFolder = folder;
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
    if (!QDir(folder).exists()) {
        qCCritical(lcPipeline) << "folder to list does not exist:" << folder;
        return;
    }
    QFileInfoList entries = pictureEntries(folder);
    // A merge sort: the order need not be a strict weak one for it to stay in bounds.
    std::stable_sort(entries.begin(), entries.end(), &IImageTansformThread::sortCallback);
    {
        QMutexLocker locker(&mutex);
        folderRequested = false;
        listingRunning = true;
    }

    const int t = int(150 * settings.squareRate);
    IListingReader reader;
    bool readLeft = false; // the end came during a read that did not return
    auto load = [&](const QString &path, const QSize &size) {
        IListingReader::Result read;
        if (readLeft || !readForListing(reader, path, size, &read)) {
            readLeft = true;
            return QImage();
        }
        if (read.thumbnail.isNull())
            qCCritical(lcPipeline) << "unreadable picture listed without a thumbnail:" << path;
        return read.thumbnail;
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
        IListingReader::Result read;
        if (exitRequested || !readForListing(reader, file, QSize(t, t), &read)) {
            dropListingRequests();
            return;
        }
        if (read.problem == IPictureFile::Problem::NotAFile) {
            qCWarning(lcPipeline) << "not listed:" << file << IPictureFile::reason(read.problem);
            continue;
        }
        if (read.thumbnail.isNull())
            qCCritical(lcPipeline) << "unreadable picture listed without a thumbnail:" << file;
        if (!emitDocumentEntry(read.thumbnail, file, QImage(), QString())) {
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
