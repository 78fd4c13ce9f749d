// File helpers of the globals header. loadLocalImage, deleteParentDirectory, numberedName and
// imageNameFilters are also called from the image pipeline thread; they keep no state.

#include "app/iglobals.h"
#include "app/ilogcategories.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Prepares a reader with the format taken from the content; false when it can't read.
bool prepareReader(QImageReader &reader, const QString &path, const QSize &size)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoDetectImageFormat(true);
    reader.setFileName(path);
    if (!reader.canRead()) {
        qCDebug(lcShell) << "picture not readable:" << reader.errorString() << path;
        return false;
    }
    if (size.width() != 0 || size.height() != 0)
        reader.setScaledSize(reader.size().scaled(size, Qt::KeepAspectRatio));
    return true;
}

} // namespace

QImage loadLocalImage(const QString &path, const QSize &size)
{
    QImageReader reader;
    if (!prepareReader(reader, path, size))
        return QImage();
    return reader.read();
}

bool deleteParentDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The folder that holds path: everything after the last "/" is cut.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    qCDebug(lcShell) << "delete path: " << folder;
    if (folder == QLatin1String("/") || folder == QLatin1String("./")) {
        qCDebug(lcShell) << "cnnot delete root directory: " << folder;
        return false;
    }
    // Only a batch cache folder, a direct child of the cache root, may go; both are compared
    // after resolving links, so a link out of the cache is refused too.
    const QString cacheRoot = QFileInfo(appDataPath(QStringLiteral("cache/"))).canonicalFilePath();
    const QFileInfo target(folder);
    const QString canonical = target.canonicalFilePath();
    if (folder.isEmpty() || target.isRelative() || canonical.isEmpty() || cacheRoot.isEmpty()
        || QFileInfo(canonical).path() != cacheRoot || canonical == cacheRoot) {
        qCCritical(lcShell) << "refused to delete a folder outside the batch cache: " << folder;
        return false;
    }
    return QDir(canonical).removeRecursively();
}

QString numberedName(const QString &prefix, int number, int width)
{
    return prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

QStringList imageNameFilters()
{
    return { QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
             QStringLiteral("*.png"), QStringLiteral("*.tiff"), QStringLiteral("*.tif") };
}
