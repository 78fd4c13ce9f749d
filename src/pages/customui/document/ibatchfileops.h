#pragma once

// File work of the Document page's batch editing: backups of the originals before an edit and
// the write-back of a job's results over their sources. Every function here runs on a worker
// thread (any thread) and touches no widget.

#include <QDate>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcDocument)

namespace IBatchFileOps {

struct Failure
{
    QString path;
    QString reason;
};

// Creates photoRoot/"yyyy-MM-dd-backupN" with N the first free number from 1 (no upper
// limit) and returns it; "" (reason set) when it cannot be made.
QString createBackupFolder(const QString &photoRoot, const QDate &day, QString *reason);

// Where source goes inside a backup folder: its path relative to the photo folder, or
// "other/" and its absolute path when it lies outside it. Copying the folder's contents back
// into the photo folder restores the originals.
QString backupTarget(const QString &folder, const QString &photoRoot, const QString &source);

// Copies from into to (which must not exist) completely: a hidden temporary file beside it,
// fdatasync, rename, size check. false with reason when it failed or cancel was set; nothing
// is left at to then.
bool copyComplete(const QString &from, const QString &to, const std::atomic<bool> &cancel,
                  QString *reason);

// Test seam: called on the backup's worker after each file, with the number done.
extern std::function<void(int done)> afterBackupCopy;

// Backs files up into folder; progress(done, total) after each. Returns the failures; a
// cancellation gives one failure naming it.
QList<Failure> backupFiles(const QStringList &files, const QString &folder,
                           const QString &photoRoot, const std::atomic<bool> &cancel,
                           const std::function<void(int, int)> &progress);

// Puts result in place of source, keeping source's permissions: a rename on one filesystem,
// else a hidden temporary copy in source's folder, fdatasync and rename. source must still be
// a regular file. false with reason otherwise; source is then unchanged.
// The check and the swap are one step: a source turned into a folder or removed meanwhile is
// never replaced (and no file appears in its place).
bool replaceSource(const QString &result, const QString &source, QString *reason);
// Test seam: called with the source between replaceSource's first check and the swap.
extern std::function<void(const QString &source)> beforeSwap;

// Writes each result over its source (parallel lists per item); the failures, each naming
// the source left unchanged.
QList<Failure> writeBack(const QList<QStringList> &sources, const QList<QStringList> &results);

// ---- leftovers of a run that ended abruptly -------------------------------------------------

// The list of a batch job's sources in its cache folder, written by the pipeline before the
// first result: one line per picture, the result's name prefix ("0001_0"), a tab, the source.
constexpr char kSourcesFile[] = ".sources";

// Removes the partial files our writers leave beside their targets while writing
// (".pallarix-" + 16 hexadecimal digits + ".part", an export's with ".export.<target name>"
// before ".part") from each folder; returns those removed.
QStringList removePartialFiles(const QStringList &folders);
// Removes the temporary files of the exports an earlier run recorded as in progress, in any
// folder; returns them.
QStringList removeRecordedExports();

// The target's file name of an export's partial file; "" for other files.
QString unfinishedExport(const QString &partialPath);

struct Interrupted
{
    QString cache;
    QList<QStringList> sources; // one result per item, parallel to results
    QList<QStringList> results;
};

// The batch cache folders ("yyyy-MM-dd-batchN") directly under cacheRoot that still hold
// results, each result paired with its source by the job's list. Folders without results
// (or without a list to pair them) are left out.
QList<Interrupted> interruptedBatches(const QString &cacheRoot);

} // namespace IBatchFileOps
