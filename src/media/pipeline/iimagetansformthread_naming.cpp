// File naming of captures: the settings snapshot, the numbered target path and the naming
// lock that every writer of the file counter takes.

#include "pipeline/iimagetansformthread.h"

#include "app/iappstate.h"
#include "app/iinifile.h"
#include "service/iconfigureservice.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// Guards the allocation of a file number (folder check and reset, number, persisting the
// counter, clash search) and every other write of IConfigureService::instance()->fileCurrentNum().
// Separate from the pipeline's queue mutex; never held while a picture is processed.
QMutex &namingLock()
{
    static QMutex lock;
    return lock;
}

// Newest allocation, for the give-back. Guarded by namingLock().
struct Allocation
{
    int number = -1;
    int step = 0;
    bool failed = false;
    QString path; // the name savePath returned
};
Allocation g_lastAllocation;

// The number after number by step. The numbering stays within 1..kMaxFileNumber: past
// either end it restarts at start (a taken name then gets its "(n)").
int nextFileNumber(int number, int step, int start)
{
    const qint64 next = qint64(number) + step;
    return next < 1 || next > kMaxFileNumber ? start : int(next);
}

void writeCounter(int number)
{
    IConfigureService::instance()->setFileCurrentNum(number);
}

// "<folder>/<name>-l.<ext>" -> "<folder>/<name>-r.<ext>"; "" when the name holds no "-l".
QString rightTwin(const QString &leftPath)
{
    const QFileInfo info(leftPath);
    const QString base = info.completeBaseName();
    if (!base.endsWith(QLatin1String("-l")))
        return QString();
    QString name = base.left(base.size() - 2) + QStringLiteral("-r");
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return info.dir().filePath(name);
}

// An insert request's name for a capture with suffix ("-l", "-r" or none): the target split
// at its last dot.
QString insertionPath(const QString &target, const QString &suffix)
{
    const int dot = target.lastIndexOf(QLatin1Char('.'));
    if (dot <= target.lastIndexOf(QLatin1Char('/')))
        return target + suffix;
    return target.left(dot) + suffix + target.mid(dot);
}

} // namespace

CaptureSettings CaptureSettings::fromSettings()
{
    CaptureSettings s;
    s.photoSavePath = appSettings().photoPath;
    s.videoSavePath = appSettings().videoPath;
    s.createFolderByDate = appSettings().createFolderByDate;
    s.fileName = appSettings().fileName;
    s.fileNum = appSettings().fileNum;
    s.fileNumLength = appSettings().fileNumLength;
    s.fileNumOffset = appSettings().fileNumOffset;
    s.dpi = appSettings().dpi;
    s.quality = appSettings().jpegQuality;
    s.save3photo = appSettings().save3Photo;
    s.takePhoto = appState().takePhoto;
    s.pageToken = appState().pageToken;
    s.cameraWidth = appState().camera.resolution.size.width();
    s.squareRate = IGSQUARERATE > 0 ? IGSQUARERATE : 1.0;
    s.cameraSize = appState().camera.resolution.size;
    s.cameraRealSize = appState().camera.resolution.realSize;
    s.cameraHasLaser = appState().camera.hasLaser;
    return s;
}

QString IImageTansformThread::savePath(CaptureSettings &settings, const QString &format,
                                       const QString &suffix, const bool &isVideo)
{
    settings.allocatedNumber = -1;
    TakePhotoData &request = settings.takePhoto;
    if (request.enable && request.mode == 1) {
        // Replace: this capture (and the "-r" half of a spread) writes over the target.
        request.enable = false;
        settings.replaceTargets = QStringList { request.filePath };
        const QString twin = rightTwin(request.filePath);
        if (!twin.isEmpty())
            settings.replaceTargets << twin;
        return request.filePath;
    }
    if (request.enable && request.mode == 2) {
        // Insert: a new name beside the target; a taken name gets "(n)" when written.
        request.enable = false;
        return insertionPath(request.filePath, suffix);
    }

    QString folder = isVideo ? settings.videoSavePath : settings.photoSavePath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (settings.createFolderByDate)
        folder += QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/');

    QMutexLocker locker(&namingLock());
    int number = IConfigureService::instance()->fileCurrentNum();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder))
            qCCritical(lcPipeline) << "cannot create the capture folder" << folder;
        number = settings.fileNum;
    }
    if (number < 1 || number > kMaxFileNumber)
        number = settings.fileNum;
    writeCounter(nextFileNumber(number, settings.fileNumOffset, settings.fileNum));
    g_lastAllocation = { number, settings.fileNumOffset, false, QString() };
    settings.allocatedNumber = number;

    // A name and a suffix, never a path: the capture stays in its folder.
    const QString name = IConfigureService::isPlainFileName(settings.fileName)
        ? settings.fileName
        : QStringLiteral("img");
    const QString suffixName = IConfigureService::isPlainFileName(format)
        ? format
        : (isVideo ? QStringLiteral("mp4") : QStringLiteral("jpg"));
    const QString base = numberedName(name, number, settings.fileNumLength) + suffix;
    QString path = folder + base + QLatin1Char('.') + suffixName;
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = folder + base + QStringLiteral("(%1).").arg(n) + suffixName;
    g_lastAllocation.path = path;
    return path;
}

bool IImageTansformThread::servesRequest(const TakePhotoData &request, const QString &path)
{
    if (!request.enable || path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (request.mode == 1)
        return info.absoluteFilePath() == QFileInfo(request.filePath).absoluteFilePath();
    if (request.mode != 2)
        return false;
    // A name taken meanwhile got "(n)" when it was written.
    static const QRegularExpression clash(QStringLiteral("\\(\\d+\\)$"));
    QString name = info.completeBaseName().remove(clash);
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    const QString written = info.absoluteDir().absoluteFilePath(name);
    for (const QString &suffix : { QString(), QStringLiteral("-l") }) {
        if (QFileInfo(insertionPath(request.filePath, suffix)).absoluteFilePath() == written)
            return true;
    }
    return false;
}

QString IImageTansformThread::savePath(const QString &format, const QString &suffix,
                                       const bool &isVideo)
{
    CaptureSettings settings = CaptureSettings::fromSettings();
    return savePath(settings, format, suffix, isVideo);
}

void IImageTansformThread::setFileCounter(int number)
{
    QMutexLocker locker(&namingLock());
    writeCounter(number);
    g_lastAllocation = Allocation();
}

void IImageTansformThread::markAllocationFailed(int number)
{
    if (number < 0)
        return;
    QMutexLocker locker(&namingLock());
    if (g_lastAllocation.number == number)
        g_lastAllocation.failed = true;
}

namespace {

// Steps the counter back over the newest allocation. namingLock() held.
bool stepBack(bool allowed)
{
    const Allocation last = g_lastAllocation;
    if (!allowed || last.number < 0
        || IConfigureService::instance()->fileCurrentNum() != last.number + last.step)
        return false;
    writeCounter(last.number);
    g_lastAllocation = Allocation();
    return true;
}

} // namespace

bool IImageTansformThread::giveBackFileNumber()
{
    QMutexLocker locker(&namingLock());
    return stepBack(g_lastAllocation.failed);
}

bool IImageTansformThread::giveBackFileNumber(const QString &path)
{
    QMutexLocker locker(&namingLock());
    return stepBack(!path.isEmpty() && g_lastAllocation.path == path);
}
