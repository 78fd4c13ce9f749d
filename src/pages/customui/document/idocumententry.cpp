/*
 * Works out names for pictures that join or replace those of a document entry, and copies the
 * files there. A source counts as a picture by its content, not by its name. The naming functions
 * return plain strings and reserve nothing; copyPicture does the writing through
 * IImageTansformThread::writeBytes and reports the outcome in a CopyResult. No state is kept
 * between calls.
 */
#include "customui/document/idocumententry.h"

#include "app/iglobals.h"
#include "customui/document/idocumentitem.h"
#include "pipeline/iimagetansformthread.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace documententry {

namespace {

// Folder (with its "/") and the file name's part before its last dot.
void splitEntryName(const QString &path, QString *folder, QString *name)
{
    // Without a slash the index is -1, which gives an empty folder and the whole path as name.
    // "/a.b/p3-l.jpg" splits into "/a.b/" and "p3-l".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    *folder = path.left(slash + 1);
    *name = path.mid(slash + 1);
    const int dot = name->lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name->truncate(dot);
}

bool readablePicture(const QString &path, QByteArray *format)
{
    // canRead below looks at the start of the data without decoding the picture, so a file can
    // pass here and still fail to load later.
    if (!QFileInfo(path).isFile())
        return false;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return false;
    if (format)
        *format = reader.format();
    return true;
}

} // namespace

QString insertionName(const QString &firstPath, const QString &extension, bool scan)
{
    QString folder, name;
    splitEntryName(firstPath, &folder, &name);
    // For a scan, "/s/p3-l.jpg" leads to "/s/p3-i0.jpg"; without scan the "-l" stays and the
    // result is "/s/p3-l-i0.jpg".
    if (scan && name.endsWith(QLatin1String("-l")))
        name.chop(2);
    for (int n = 0; n < kInsertionNumbers; ++n) {
        const QString stem = folder + name + QStringLiteral("-i") + QString::number(n);
        const QString single = stem + QLatin1Char('.') + extension;
        if (QFileInfo::exists(single))
            continue;
        if (scan && QFileInfo::exists(stem + QStringLiteral("-l.") + extension))
            continue;
        // The name is free only at this moment. A copy to it should be made with replace off,
        // which refuses a name taken since.
        return single;
    }
    return QString();
}

QString replacementName(const QString &firstPath, const QString &extension)
{
    QString folder, name;
    splitEntryName(firstPath, &folder, &name);
    // A "-l" in the name is kept, so "/s/p3-l.jpg" with "png" gives "/s/p3-l.png". The extension
    // comes without its dot.
    return folder + name + QLatin1Char('.') + extension;
}

QString pictureExtension(const QString &path)
{
    QByteArray format;
    if (!readablePicture(path, &format))
        return QString();
    // An existing suffix wins over the content and keeps its case: PNG data in "A.JPG" gives
    // "JPG".
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString::fromLatin1(format).toLower() : suffix;
}

CopyResult copyPicture(const QString &source, const QString &target, bool replace)
{
    CopyResult result;
    // The path is filled in on failure too, so callers have to look at ok first.
    result.path = target;
    if (!readablePicture(source, nullptr)) {
        result.reason = QStringLiteral("not a readable picture");
        return result;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        result.reason = QStringLiteral("cannot open the picture: %1").arg(in.errorString());
        return result;
    }
    const QByteArray bytes = in.readAll();
    // The size comparison also catches a read that ended early without an error.
    if (in.error() != QFileDevice::NoError || bytes.size() != in.size()) {
        result.reason = QStringLiteral("cannot read the picture: %1").arg(in.errorString());
        return result;
    }
    // Gives a plain reason before any writing; NoReplace below still covers a file that appears
    // after this test.
    if (!replace && QFileInfo::exists(target)) {
        result.reason = QStringLiteral("the name is taken");
        return result;
    }
    const IImageTansformThread::WriteResult written
        = IImageTansformThread::writeBytes(bytes, target,
                                           replace ? IImageTansformThread::WriteMode::Replace
                                                   : IImageTansformThread::WriteMode::NoReplace);
    result.ok = written.ok;
    result.path = written.path;
    result.reason = written.reason;
    if (!result.ok)
        qCCritical(lcDocument) << "picture not copied:" << source << "->" << target
                               << result.reason;
    return result;
}

QImage entryThumbnail(const QString &path)
{
    // A scale that is not positive counts as 1. A 4000 x 3000 picture is then decoded at 300 x 225
    // and stretched to 150 x 150.
    const double r = IGSQUARERATE > 0 ? IGSQUARERATE : 1.0;
    const QSize side(int(150 * r), int(150 * r));
    // Decoded at twice the thumbnail's size at most, then stretched to it.
    const QImage picture = loadDocumentImage(path, side * 2);
    if (picture.isNull())
        return QImage();
    return picture.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace documententry
