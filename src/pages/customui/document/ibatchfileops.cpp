/*
 * Does the file work around a batch edit: copies originals into a dated backup folder, puts
 * results in place of their sources, and finds or removes what an aborted run left behind.
 * backupFiles() maps each picture with backupTarget() and copies it with copyComplete(), while
 * writeBack() hands each pair to replaceSource(). Copies are written to a pending file and take
 * their final name only once all bytes are there. A failed picture is recorded with its reason and
 * the batch goes on; only a cancelled backup stops early. interruptedBatches() returns sources and
 * results in the list shape that writeBack() takes.
 */
#include "customui/document/ibatchfileops.h"

#include "pipeline/exportjournal.h"
#include "pipeline/iimagetansformthread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IBatchFileOps {

namespace {

// Reads errno, so it has to be called before anything else can change it.
QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// write() may take fewer bytes than offered, so the loop moves on by what was accepted: after 4096
// of 10000 bytes it offers the other 5904. A call interrupted by a signal is repeated from the
// same place. On false, errno still describes the failure for the caller's message.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Copies from's bytes into the open pending file; the pending file stays uncommitted.
bool copyInto(IImageTansformThread::PendingFile &pending, const QString &from,
              const std::atomic<bool> *cancel, qint64 *copied, QString *reason)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("cannot read the file: %1").arg(in.errorString());
        return false;
    }
    *copied = 0;
    // One mebibyte, left uninitialised because only the bytes just read are written out.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Checked once per buffer, so a cancellation waits for at most one read and write. A null
        // pointer means the copy cannot be cancelled.
        if (cancel && cancel->load()) {
            *reason = QStringLiteral("cancelled");
            return false;
        }
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            *reason = QStringLiteral("cannot read the file: %1").arg(in.errorString());
            return false;
        }
        // End of the file. An empty source gets here on the first pass and succeeds with 0 bytes
        // copied.
        if (n == 0)
            return true;
        if (!writeAll(pending.descriptor(), buffer.constData(), n)) {
            *reason = errnoText("cannot write the copy");
            return false;
        }
        *copied += n;
    }
}

} // namespace

QString createBackupFolder(const QString &photoRoot, const QDate &day, QString *reason)
{
    // Drops a trailing slash, so that the stem below holds a single separator.
    const QString root = QDir::cleanPath(photoRoot);
    if (!QDir().mkpath(root)) {
        *reason = QStringLiteral("cannot create the photo folder %1").arg(root);
        return QString();
    }
    const QString stem = root + day.toString(QStringLiteral("/yyyy-MM-dd")) + "-backup";
    QDir dir(root);
    // Counts from 1 on every call, so a number freed by deleting a folder is used again: with
    // backup1 and backup3 present the result is backup2.
    for (int n = 1; n < 1000000; ++n) {
        const QString path = stem + QString::number(n);
        // exists() follows links and is false for a dangling one, although its name is taken;
        // hence the second test.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        // mkdir fails on a name taken meanwhile: the next number is tried.
        if (dir.mkdir(path))
            return path;
        // If the name is still free, mkdir failed for another reason, such as missing write
        // permission, and further numbers would fail too.
        if (!QFileInfo::exists(path)) {
            *reason = QStringLiteral("cannot create the backup folder %1").arg(path);
            return QString();
        }
    }
    *reason = QStringLiteral("no free backup folder name in %1").arg(root);
    return QString();
}

QString backupTarget(const QString &folder, const QString &photoRoot, const QString &source)
{
    const QFileInfo info(source);
    // Links are resolved on both sides, so a photo folder reached through a symbolic link still
    // counts as containing its pictures. The canonical path is empty for something that does not
    // exist; the absolute path stands in then.
    const QString file
        = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    QString root = QFileInfo(photoRoot).canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(QFileInfo(photoRoot).absoluteFilePath());
    const QString relative = QDir(root).relativeFilePath(file);
    // With the root /data/photos, /data/photos/a/b.jpg becomes a/b.jpg inside the folder, while
    // /data/x.jpg gives ../x.jpg and goes to other/data/x.jpg. The absolute path brings its own
    // leading slash. Testing for "../" rather than ".." keeps a picture named "..x.jpg" in the
    // root inside.
    if (relative.startsWith(QLatin1String("../")) || relative == QLatin1String("..")
        || QDir::isAbsolutePath(relative))
        return folder + "/other" + file;
    return folder + '/' + relative;
}

bool copyComplete(const QString &from, const QString &to, const std::atomic<bool> &cancel,
                  QString *reason)
{
    // Refuses a dangling link too, which exists() alone would miss. An earlier backup is therefore
    // not overwritten.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        *reason = QStringLiteral("%1 exists already").arg(to);
        return false;
    }
    const QFileInfo source(from);
    if (!source.isFile()) {
        *reason = source.exists() ? QStringLiteral("not a file") : QStringLiteral("missing");
        return false;
    }
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) {
        *reason = QStringLiteral("cannot create the folder %1").arg(QFileInfo(to).absolutePath());
        return false;
    }
    IImageTansformThread::PendingFile pending;
    if (!pending.open(to)) {
        *reason = pending.reason();
        return false;
    }
    qint64 copied = 0;
    // commit() has not run at this point, so a failed or cancelled copy has not appeared under the
    // final name.
    if (!copyInto(pending, from, &cancel, &copied, reason))
        return false;
    // Set before commit(), so the copy appears with its permissions in place. This is best effort:
    // a failure here does not fail the backup.
    struct stat fromStat;
    if (::stat(QFile::encodeName(from).constData(), &fromStat) == 0)
        ::fchmod(pending.descriptor(), fromStat.st_mode & 0777);
    if (!pending.commit()) {
        *reason = pending.reason();
        return false;
    }
    // The size on disk is compared with the bytes counted and with the source as it is now, which
    // catches a picture that grew or shrank while being read. If 5000 bytes were copied and the
    // source now has 5200, the copy is removed and the call fails.
    const qint64 size = QFileInfo(to).size();
    if (size != copied || size != QFileInfo(from).size()) {
        QFile::remove(to);
        *reason = QStringLiteral("incomplete copy (%1 of %2 bytes)").arg(size).arg(copied);
        return false;
    }
    return true;
}

std::function<void(int)> afterBackupCopy;

// A picture listed twice fails the second time, because its target exists by then.
QList<Failure> backupFiles(const QStringList &files, const QString &folder,
                           const QString &photoRoot, const std::atomic<bool> &cancel,
                           const std::function<void(int, int)> &progress)
{
    QList<Failure> failures;
    for (int i = 0; i < files.size(); ++i) {
        if (cancel.load()) {
            // The empty path sets this entry apart from a picture's failure. Failures from before
            // the cancellation stay in the list ahead of it.
            failures << Failure { QString(), QStringLiteral("the backup was cancelled") };
            return failures;
        }
        QString reason;
        const QString target = backupTarget(folder, photoRoot, files.at(i));
        if (!copyComplete(files.at(i), target, cancel, &reason)) {
            // copyComplete() reports a cancellation as an ordinary failure; without this second
            // look it would be blamed on the picture.
            if (cancel.load()) {
                failures << Failure { QString(), QStringLiteral("the backup was cancelled") };
                return failures;
            }
            qCCritical(lcDocument) << "backup of" << files.at(i) << "failed:" << reason;
            failures << Failure { files.at(i), reason };
        }
        // Failed pictures count as well, so the number done reaches the total whenever the backup
        // is not cancelled.
        if (progress)
            progress(i + 1, files.size());
        if (afterBackupCopy)
            afterBackupCopy(i + 1);
    }
    return failures;
}

std::function<void(const QString &)> beforeSwap;

namespace {

// Failed comes with a reason and ends the attempt. Unsupported and OtherFilesystem leave the
// reason untouched and tell replaceSource() which other way to try.
enum class Swap { Done, Failed, Unsupported, OtherFilesystem };

// Swaps from with source in one step (renameat2 RENAME_EXCHANGE), then checks that what was
// swapped out is still a regular file: a source removed or turned into something else since
// the first check is never replaced, and the swap is undone. After Done, from holds the old
// picture.
Swap exchangeWithSource(const QByteArray &from, const QByteArray &source, QString *reason)
{
    // The exchange needs both names to exist, so a source deleted meanwhile gives ENOENT instead
    // of being created anew, as a plain rename would do.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, source.constData(), RENAME_EXCHANGE)
        != 0) {
        const int error = errno;
        if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
            return Swap::Unsupported;
        if (error == EXDEV)
            return Swap::OtherFilesystem;
        *reason = error == ENOENT ? errnoText("the picture is gone")
                                  : errnoText("cannot replace the picture");
        return Swap::Failed;
    }
    struct stat swapped;
    // The name from now refers to what stood at source. lstat() does not follow links, so a
    // picture replaced by a symbolic link is noticed and swapped back.
    if (::lstat(from.constData(), &swapped) == 0 && S_ISREG(swapped.st_mode))
        return Swap::Done;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, source.constData(), RENAME_EXCHANGE) != 0)
        qCCritical(lcDocument) << "cannot swap back" << QFile::decodeName(source)
                               << strerror(errno);
    *reason = QStringLiteral("the picture is no longer a file");
    return Swap::Failed;
}

} // namespace

// Tries the exchange first, then a plain rename where the exchange is not supported, and last a
// copy beside the source when the two names lie on different filesystems. On success the result no
// longer exists under its own name.
bool replaceSource(const QString &result, const QString &source, QString *reason)
{
    struct stat sourceStat;
    const QByteArray sourceName = QFile::encodeName(source);
    // lstat() looks at the name itself, so a symbolic link is refused below rather than followed.
    if (::lstat(sourceName.constData(), &sourceStat) != 0) {
        *reason = errnoText("the picture is gone");
        return false;
    }
    if (!S_ISREG(sourceStat.st_mode)) {
        *reason = QStringLiteral("the picture is no longer a file");
        return false;
    }
    const QByteArray resultName = QFile::encodeName(result);
    const mode_t mode = sourceStat.st_mode & 07777;
    // Done before the swap, so the source name never shows the result's own permissions: a source
    // with 0640 is replaced by a file that already has 0640.
    if (::chmod(resultName.constData(), mode) != 0) {
        *reason = errnoText("cannot set the permissions of the result");
        return false;
    }
    if (beforeSwap)
        beforeSwap(source);
    Swap swap = exchangeWithSource(resultName, sourceName, reason);
    if (swap == Swap::Done) {
        ::unlink(resultName.constData()); // the old picture
        return true;
    }
    if (swap == Swap::Failed)
        return false;
    if (swap == Swap::Unsupported) {
        // No exchange on this filesystem: a plain rename, which still refuses a folder.
        if (::rename(resultName.constData(), sourceName.constData()) == 0)
            return true;
        // An unsupported exchange does not tell whether both names share a filesystem. EXDEV from
        // the rename settles that and leads on to the copy; any other error is final.
        if (errno != EXDEV) {
            *reason = errnoText("cannot replace the picture");
            return false;
        }
    }
    // Another filesystem: a complete copy beside the source, then the same swap.
    IImageTansformThread::PendingFile pending;
    if (!pending.open(source)) {
        *reason = pending.reason();
        return false;
    }
    qint64 copied = 0;
    // No cancel flag is passed: once begun, this copy runs to its end or fails.
    if (!copyInto(pending, result, nullptr, &copied, reason))
        return false;
    if (::fchmod(pending.descriptor(), mode) != 0) {
        *reason = errnoText("cannot set the permissions of the result");
        return false;
    }
    // The exchange below does not go through commit(), so the data must reach the disk first.
    // Otherwise a power failure could leave the source's name on a file with missing contents.
    if (::fdatasync(pending.descriptor()) != 0) {
        *reason = errnoText("cannot sync the copy");
        return false;
    }
    // The copy lies in the source's folder, so the exchange no longer crosses filesystems.
    swap = exchangeWithSource(QFile::encodeName(pending.path()), sourceName, reason);
    if (swap == Swap::Failed)
        return false;
    if (swap == Swap::Done)
        pending.discard(); // closes and removes the old picture, now at the copy's name
    else if (!pending.commit()) {
        *reason = pending.reason();
        return false;
    }
    // Comes last, once the source's name holds the new contents. The failure returns of this copy
    // path leave the result where it is.
    QFile::remove(result);
    return true;
}

QList<Failure> writeBack(const QList<QStringList> &sources, const QList<QStringList> &results)
{
    QList<Failure> failures;
    for (int i = 0; i < sources.size(); ++i) {
        // value() gives an empty list when there are fewer items in results than in sources, so
        // those sources are reported below instead of being read out of range.
        const QStringList &from = results.value(i);
        const QStringList &to = sources.at(i);
        for (int k = 0; k < to.size(); ++k) {
            QString reason;
            // A missing or empty entry means the job produced nothing for this picture. Sources a,
            // b with the single result r write r over a and report b.
            if (k >= from.size() || from.at(k).isEmpty()) {
                failures << Failure { to.at(k), QStringLiteral("no result") };
                continue;
            }
            if (!replaceSource(from.at(k), to.at(k), &reason)) {
                qCCritical(lcDocument) << "write-back of" << to.at(k) << "failed:" << reason;
                failures << Failure { to.at(k), reason };
            }
        }
    }
    return failures;
}

namespace {
// The hexadecimal part must have exactly 16 digits. The second group holds an export's target
// name, so a file ending in ".export.scan.pdf.part" yields "scan.pdf"; for a plain partial file it
// stays empty.
const QRegularExpression &partialName()
{
    static const QRegularExpression partial(
        QStringLiteral("^\\.pallarix-[0-9a-f]{16}(\\.export\\.(.+))?\\.part$"));
    return partial;
}
} // namespace

QString unfinishedExport(const QString &partialPath)
{
    // Both a name that does not match and a partial file without the export part give an empty
    // string.
    return partialName().match(QFileInfo(partialPath).fileName()).captured(2);
}

QStringList removePartialFiles(const QStringList &folders)
{
    const QRegularExpression &partial = partialName();
    QStringList removed;
    for (const QString &folder : folders) {
        // An empty path would make QDir look in the current directory.
        if (folder.isEmpty())
            continue;
        // The names begin with a dot, so Hidden is needed to list them. The wildcard is only a
        // first sieve, and the full pattern decides before anything is removed. Subfolders are not
        // searched.
        const QFileInfoList files = QDir(folder).entryInfoList(
            { QStringLiteral(".pallarix-*.part") }, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &file : files)
            if (partial.match(file.fileName()).hasMatch() && QFile::remove(file.filePath()))
                removed << file.filePath();
    }
    return removed;
}

QStringList removeRecordedExports()
{
    QStringList removed;
    // Only files named as our writers name them go, wherever the record says they are.
    for (const QString &path : exportjournal::takeRecorded()) {
        // A recorded file that is already gone, or cannot be removed, is simply missing from the
        // returned list.
        const QFileInfo file(path);
        if (!file.isSymLink() && partialName().match(file.fileName()).hasMatch()
            && QFile::remove(path))
            removed << path;
    }
    return removed;
}

QList<Interrupted> interruptedBatches(const QString &cacheRoot)
{
    static const QRegularExpression batchFolder(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-batch\\d+$"));
    QList<Interrupted> found;
    const QFileInfoList folders = QDir(cacheRoot).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &folder : folders) {
        if (!batchFolder.match(folder.fileName()).hasMatch())
            continue;
        QFile list(folder.filePath() + '/' + QLatin1String(kSourcesFile));
        // Stays empty when the list cannot be opened; no result finds a source then, and the
        // folder is left out.
        QHash<QString, QString> sourceOf;
        if (list.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QString &line : QString::fromUtf8(list.readAll()).split('\n')) {
                // Splits at the first tab only, so a source path containing a tab survives. Blank
                // lines and lines without a prefix are skipped.
                const int tab = line.indexOf('\t');
                if (tab > 0)
                    sourceOf.insert(line.left(tab), line.mid(tab + 1));
            }
        Interrupted batch;
        batch.cache = folder.filePath();
        // The list of sources starts with a dot and is not returned here, since Hidden is not
        // requested.
        const QFileInfoList results = QDir(batch.cache).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &result : results) {
            // "0001_0_name.jpg": item and side before the second "_".
            const QString name = result.fileName();
            // The search starts at 5, just past the first "_" at index 4. For "0001_0_name.jpg" it
            // finds index 6, and the first six characters "0001_0" are the key.
            const QString source = sourceOf.value(name.left(name.indexOf('_', 5)));
            if (source.isEmpty())
                continue;
            // Each picture becomes an item of its own, even if the job had grouped several, which
            // keeps both lists parallel for writeBack().
            batch.sources << QStringList { source };
            batch.results << QStringList { result.filePath() };
        }
        if (!batch.results.isEmpty())
            found << batch;
    }
    return found;
}

} // namespace IBatchFileOps
