// Multi-page TIFF export through libtiff (one directory per page as it is read) and OFD export
// through OFDOperation. Each writes a hidden temporary file beside the target and renames it
// over the target once complete; only then comes 100. A cancel keeps the pages made so far
// where the name was free, and nothing where it holds an older file. Pipeline thread.

#include "pipeline/iimagetansformthread.h"

#include "opencv/ipicturefile.h"
#include "pipeline/exportplan.h"
#include "pipeline/ofdoperation/ofdoperation.h"
#include "pipeline/tiffpages.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <opencv2/core.hpp>

#include <tiffio.h>
#include <unistd.h>

namespace {

// A page for the TIFF: grey pictures stay grey (one channel), others BGR, transparency laid
// on white. Empty when the file is refused or can't be decoded.
cv::Mat readTiffPage(const QString &path)
{
    return IImageTansformThread::onWhite(IImageTansformThread::readPictureKeepingAlpha(path));
}

} // namespace

void IImageTansformThread::endCancelledExport(const QString &keptPath, int kept, int total)
{
    {
        QMutexLocker locker(&mutex);
        exportCancel = ExportCancel { keptPath, kept, total };
    }
    qCInfo(lcPipeline) << "export cancelled:" << kept << "of" << total << "pages kept in"
                       << keptPath;
    emit sgScheduleValue(0);
}

bool IImageTansformThread::runTifExport(const DocumentSlots &job)
{
    tiffpages::installHandlers();
    const QStringList &files = job.tifFiles;
    emit sgScheduleValue(1);
    {
        QMutexLocker locker(&mutex);
        exportCancel = ExportCancel {};
    }
    const bool hadFile = QFileInfo::exists(job.tifPath);
    PendingFile out;
    if (!out.open(job.tifPath, PendingFile::Use::Export)) {
        failDocumentJob(job.tifPath, out.reason());
        return false;
    }
    // libtiff closes the descriptor it is given; the pending file keeps its own for the sync.
    const int fd = ::dup(out.descriptor());
    TIFF *tif = fd >= 0 ? TIFFFdOpen(fd, QFile::encodeName(out.path()).constData(), "w") : nullptr;
    if (!tif) {
        if (fd >= 0)
            ::close(fd);
        failDocumentJob(job.tifPath, QStringLiteral("cannot start the TIFF file"));
        return false;
    }
    const ExportPlan plan(files);
    // Each page carries the number of pages written: the files refused by the header check
    // are left out of the count before the first page.
    int pages = 0;
    for (int i = 0; i < files.size(); ++i)
        if (IPictureFile::check(files.at(i)) == IPictureFile::Problem::None)
            pages += plan.pages.at(i);
    const int d = plan.total <= 9 ? plan.total + 1 : int(plan.total * 1.1);
    QStringList unreadable;
    int written = 0, done = 0;
    // The file as it stands (an empty one is dropped) moved into place; false with the job
    // ended when it can't be.
    auto close = [&] {
        const bool flushed = written > 0 && TIFFFlush(tif) != 0;
        TIFFClose(tif);
        if (!flushed) {
            out.discard();
            failDocumentJob(job.tifPath,
                            written == 0 ? noPictureReadable(unreadable)
                                         : QStringLiteral("cannot write the TIFF file"));
            return false;
        }
        if (!out.commit()) {
            failDocumentJob(job.tifPath, out.reason());
            return false;
        }
        return true;
    };
    // Each page written or skipped; true when the export goes on.
    auto pageDone = [&](const cv::Mat &page, const QString &picture) {
        if (page.empty() || page.depth() != CV_8U) {
            if (!page.empty())
                unreadable << picture;
        } else if (tiffpages::writePage(tif, page, job.tifCompression, job.settings, written,
                                        pages)) {
            ++written;
        } else {
            TIFFClose(tif);
            out.discard(); // the partial file goes before the end is reported
            failDocumentJob(job.tifPath, QStringLiteral("cannot write the TIFF file (disk full?)"));
            return false;
        }
        ++done;
        emit sgScheduleValue(qMax(1, done * 100 / d));
        if (documentCancelled() && done < plan.total) {
            if (hadFile || written == 0) {
                TIFFClose(tif);
                out.discard(); // an older file of the name stays
                endCancelledExport(QString(), 0, plan.total);
            } else if (close()) {
                endCancelledExport(job.tifPath, written, plan.total);
            }
            return false;
        }
        return true;
    };
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        if (plan.pages.at(i) == 1) {
            const cv::Mat page = readTiffPage(file);
            if (page.empty())
                unreadable << file;
            if (!pageDone(page, file))
                return false;
            continue;
        }
        ExportPlan::Pages reader(file, plan.pages.at(i));
        for (int p = 0; p < plan.pages.at(i); ++p)
            if (!pageDone(reader.next(&unreadable), file))
                return false;
    }
    emit sgScheduleValue(95);
    if (!close())
        return false;
    reportUnreadable(job.tifPath, unreadable);
    emit sgScheduleValue(100);
    return true;
}

bool IImageTansformThread::runOfdExport(const DocumentSlots &job)
{
    const QStringList &files = job.ofdFiles;
    emit sgScheduleValue(1);
    {
        QMutexLocker locker(&mutex);
        exportCancel = ExportCancel {};
    }
    OFDOperation *ofd = OFDOperation::instance();
    const bool hadFile
        = QFileInfo::exists(job.ofdPath) || QFileInfo::exists(job.ofdPath + QLatin1String(".ofd"));
    if (!ofd->create(job.ofdPath)) {
        const QString reason = ofd->lastError();
        ofd->discard();
        failDocumentJob(job.ofdPath, reason);
        return false;
    }
    const ExportPlan plan(files);
    QStringList unreadable;
    int done = 0;
    // Each page stored or skipped; true when the export goes on.
    auto pageDone = [&](OFDOperation::AppendResult appended) {
        if (appended == OFDOperation::AppendResult::Failed) {
            const QString reason = ofd->lastError();
            ofd->discard();
            failDocumentJob(job.ofdPath, reason);
            return false;
        }
        ++done;
        if (done < plan.total)
            emit sgScheduleValue(qMax(1, done * 100 / plan.total));
        if (documentCancelled() && done < plan.total) {
            if (hadFile || ofd->pages() == 0) {
                ofd->discard(); // an older file of the name stays
                endCancelledExport(QString(), 0, plan.total);
            } else {
                const int kept = ofd->pages();
                if (ofd->save())
                    endCancelledExport(ofd->targetPath(), kept, plan.total);
                else
                    failDocumentJob(ofd->targetPath(), ofd->lastError());
            }
            return false;
        }
        return true;
    };
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        if (plan.pages.at(i) == 1) {
            const OFDOperation::AppendResult appended = ofd->appendFile(file);
            if (appended == OFDOperation::AppendResult::Unreadable) {
                qCWarning(lcPipeline) << "picture refused:" << ofd->lastError();
                unreadable << file;
            }
            if (!pageDone(appended))
                return false;
            continue;
        }
        ExportPlan::Pages reader(file, plan.pages.at(i));
        for (int p = 0; p < plan.pages.at(i); ++p) {
            const cv::Mat page = reader.next(&unreadable);
            if (!pageDone(page.empty() ? OFDOperation::AppendResult::Unreadable
                                       : ofd->appendPicture(page)))
                return false;
        }
    }
    if (ofd->pages() == 0) {
        ofd->discard();
        failDocumentJob(job.ofdPath, noPictureReadable(unreadable));
        return false;
    }
    if (!ofd->save()) {
        failDocumentJob(ofd->targetPath(), ofd->lastError());
        return false;
    }
    reportUnreadable(ofd->targetPath(), unreadable);
    emit sgScheduleValue(100);
    return true;
}
