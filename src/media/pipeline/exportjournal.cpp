/*
 * Keeps a list of paths in one small file. Adding and removing each read the whole list, change it
 * and write it back under one mutex, which orders the threads of this process only. takeRecorded
 * empties the list, so a call after an export has begun would drop that export's record.
 */
#include "pipeline/exportjournal.h"

#include "pipeline/iimagetansformthread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

namespace exportjournal {

namespace {

// Not recursive: the public functions hold it around read() and write(), which must not lock it
// themselves.
QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

// Paths separated by NUL, the one byte no path holds.
QStringList read()
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray &entry : file.readAll().split('\0'))
        if (!entry.isEmpty())
            paths << QFile::decodeName(entry);
    return paths;
}

void write(const QStringList &paths)
{
    if (paths.isEmpty()) {
        QFile::remove(journalPath());
        return;
    }
    QDir().mkpath(QFileInfo(journalPath()).path());
    QByteArray bytes;
    for (const QString &path : paths)
        bytes += QFile::encodeName(path) + '\0';
    // QSaveFile replaces the old list only at commit(), so a failed write leaves the earlier
    // records whole. The failure is logged and the caller isn't told.
    QSaveFile file(journalPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qCWarning(lcPipeline) << "cannot record the exports in progress in" << journalPath()
                              << file.errorString();
}

} // namespace

QString journalPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/exports-in-progress");
}

void add(const QString &temporary)
{
    QMutexLocker locker(&lock());
    QStringList paths = read();
    paths << QFileInfo(temporary).absoluteFilePath();
    write(paths);
}

// Matches the absolute path that add() stored, so a relative path must resolve against the same
// current directory in both calls. A path recorded twice goes entirely.
void remove(const QString &temporary)
{
    QMutexLocker locker(&lock());
    QStringList kept = read();
    kept.removeAll(QFileInfo(temporary).absoluteFilePath());
    write(kept);
}

QStringList takeRecorded()
{
    QMutexLocker locker(&lock());
    QStringList there;
    for (const QString &path : read())
        if (QFileInfo(path).isFile())
            there << path;
    write({});
    return there;
}

} // namespace exportjournal
