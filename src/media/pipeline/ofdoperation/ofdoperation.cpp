// OFD package writer front: temporary folder, pictures, zip and the rename into place.

#include "ofdoperation.h"

#include "ofdxmlcreate.h"
#include "opencv/ipicturefile.h"
#include "pipeline/iimagetansformthread.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <JlCompress.h>

#include <opencv2/imgcodecs.hpp>

namespace {

// Parent of all package folders. Creation, removal and the sweep of leftovers build on this one
// path, which lets removePackageFolder check that a folder belongs here.
QString ofdRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/ofd");
}

} // namespace

OFDOperation *OFDOperation::instance()
{
    // One shared writer, so one package at a time: create drops whatever was still open. The
    // destructor does the same for an unfinished package at program exit.
    static OFDOperation operation;
    return &operation;
}

OFDOperation::~OFDOperation()
{
    discard();
}

bool OFDOperation::create(QString path)
{
    discard();
    target = path;
    if (!target.endsWith(QLatin1String(".ofd")))
        target += QLatin1String(".ofd");
    pageCount = 0;
    error.clear();
    // The hidden file beside the target is made first, so that an abrupt end while the pages
    // are stored leaves it for the next start to name.
    if (!zip.open(target, IImageTansformThread::PendingFile::Use::Export)) {
        error = zip.reason();
        return false;
    }
    package = new Img2ofd;
    const QString root = ofdRoot();
    QDir().mkpath(root);
    const QString base = root + QStringLiteral("/ofd_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    temporaryFolder = base;
    // Two packages within one millisecond get distinct folders.
    for (int n = 1; QFileInfo::exists(temporaryFolder); ++n)
        temporaryFolder = base + QStringLiteral("-%1").arg(n);
    pictureFolder.clear();
    // The error text belongs to package and is copied while that still exists. The failed package
    // and its folder stay until the next discard, which create, save and the destructor call.
    if (!package->init(temporaryFolder.toUtf8().constData(), pictureFolder)) {
        error = package->xml()->lastError().isEmpty()
            ? QStringLiteral("cannot make the package folder %1").arg(temporaryFolder)
            : package->xml()->lastError();
        return false;
    }
    return true;
}

bool OFDOperation::append(QImage image, float unused)
{
    // Encodes without loss as PNG in memory and hands the bytes to addEncoded, which the three
    // ways of adding a page share.
    Q_UNUSED(unused)
    if (!package || pictureFolder.isEmpty()) {
        error = QStringLiteral("no package is open");
        return false;
    }
    if (image.isNull()) {
        error = QStringLiteral("no picture");
        return false;
    }
    // Readers show no transparency in a page: it is laid on white.
    image = IImageTansformThread::onWhite(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        error = QStringLiteral("cannot encode the picture");
        return false;
    }
    return addEncoded(bytes, "png", image.size());
}

OFDOperation::AppendResult OFDOperation::appendFile(const QString &path)
{
    // JPEG data goes into the package byte for byte, so it loses no quality; other formats are
    // decoded and stored as PNG through append. Unreadable means that this picture is at fault,
    // Failed that no package is open or the page could not be added.
    if (!package || pictureFolder.isEmpty()) {
        error = QStringLiteral("no package is open");
        return AppendResult::Failed;
    }
    // Only a regular file with a picture's header within the cap is read whole.
    const IPictureFile::Problem head = IPictureFile::checkHeader(path);
    if (head != IPictureFile::Problem::None) {
        error = QStringLiteral("%1: %2").arg(path, IPictureFile::reason(head));
        return AppendResult::Unreadable;
    }
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    if (IPictureFile::isJpeg(bytes)) {
        // Filled by checkJpegData, so the page gets its size in pixels without the picture being
        // decoded here.
        QSize size;
        const IPictureFile::Problem problem
            = IPictureFile::checkJpegData(bytes, IPictureFile::kMaxPixels, &size);
        if (problem != IPictureFile::Problem::None) {
            error = QStringLiteral("%1: %2").arg(path, IPictureFile::reason(problem));
            return AppendResult::Unreadable;
        }
        return addEncoded(bytes, "jpg", size) ? AppendResult::Ok : AppendResult::Failed;
    }
    const QImage image = IImageTansformThread::readPicture(path);
    if (image.isNull()) {
        error = QStringLiteral("%1: the picture cannot be read").arg(path);
        return AppendResult::Unreadable;
    }
    return append(image, 0) ? AppendResult::Ok : AppendResult::Failed;
}

OFDOperation::AppendResult OFDOperation::appendPicture(const cv::Mat &page)
{
    if (!package || pictureFolder.isEmpty()) {
        error = QStringLiteral("no package is open");
        return AppendResult::Failed;
    }
    std::vector<uchar> png;
    // imencode throws for layouts it cannot encode, such as an unsupported channel count. Caught
    // here, that costs one picture and not the thread. Depths other than 8 bits are refused
    // beforehand.
    try {
        if (page.empty() || page.depth() != CV_8U || !cv::imencode(".png", page, png)) {
            error = QStringLiteral("cannot encode the picture");
            return AppendResult::Unreadable;
        }
    } catch (const cv::Exception &e) {
        error = QStringLiteral("cannot encode the picture: %1").arg(e.what());
        return AppendResult::Unreadable;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(png.data()), int(png.size()));
    return addEncoded(bytes, "png", QSize(page.cols, page.rows)) ? AppendResult::Ok
                                                                 : AppendResult::Failed;
}

bool OFDOperation::addEncoded(const QByteArray &bytes, const char *suffix, const QSize &size)
{
    // Time stamp plus page index: distinct even within one millisecond.
    const QByteArray name
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")).toUtf8() + '_'
        + QByteArray::number(pageCount) + '.' + suffix;
    // QSaveFile puts the picture under its name only on commit, so a short write leaves no partial
    // file to be zipped.
    QSaveFile file(QString::fromUtf8(pictureFolder + '/' + name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("cannot write the picture %1: %2")
                    .arg(file.fileName(), file.errorString());
        return false;
    }
    if (!package->addPage(name.constData(), size.width(), size.height())) {
        error = package->xml()->lastError();
        // The page entry failed, so its file goes too; the zip takes in the whole folder and would
        // carry a picture that no page shows. pageCount rises only after both steps succeeded.
        QFile::remove(QString::fromUtf8(pictureFolder + '/' + name));
        return false;
    }
    ++pageCount;
    return true;
}

bool OFDOperation::save()
{
    // Ends the document, zips the folder with its subfolders into the hidden file and commits that
    // to the target, each step only if the one before worked. Whatever the outcome, the package is
    // closed afterwards and another page needs a new create.
    if (!package || pictureFolder.isEmpty()) {
        error = QStringLiteral("no package is open");
        discard();
        return false;
    }
    if (pageCount == 0) {
        // Readers refuse a document without pages.
        error = QStringLiteral("the package has no page");
        discard();
        return false;
    }
    bool ok = package->end();
    if (!ok)
        error = package->xml()->lastError();
    // The zip is written by name into the hidden file; its descriptor syncs it.
    if (ok && !JlCompress::compressDir(zip.path(), temporaryFolder, true)) {
        ok = false;
        error = QStringLiteral("cannot write the package %1").arg(target);
    }
    if (ok && !zip.commit()) {
        ok = false;
        error = zip.reason();
    }
    discard();
    return ok;
}

void OFDOperation::discard()
{
    // May be called with nothing open or twice in a row: deleting null does nothing and an empty
    // temporaryFolder returns early. error is left alone, so the reason for a failed save can
    // still be read.
    zip.discard();
    delete package;
    package = nullptr;
    pictureFolder.clear();
    removeTemporaryFolder();
}

namespace {

// Removes folder when it is a package folder directly inside the data location's "ofd/".
bool removePackageFolder(const QString &folder)
{
    // Canonical paths resolve links and "..", and are empty for a folder that does not exist. A
    // path such as "ofd/ofd_x/../../y" thus shows its real parent and is refused. The removal
    // stands last in the chain, so it runs only when all the checks hold.
    const QString root = QFileInfo(ofdRoot()).canonicalFilePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !root.isEmpty() && !canonical.isEmpty() && QFileInfo(canonical).path() == root
        && QFileInfo(canonical).fileName().startsWith(QLatin1String("ofd_"))
        && QDir(canonical).removeRecursively();
}

} // namespace

void OFDOperation::removeTemporaryFolder()
{
    if (temporaryFolder.isEmpty())
        return;
    // The name is forgotten even if the removal fails; removeLeftovers can then pick the folder
    // up, as it no longer counts as the open one.
    removePackageFolder(temporaryFolder);
    temporaryFolder.clear();
}

QStringList OFDOperation::removeLeftovers()
{
    QStringList removed;
    const QFileInfoList folders = QDir(ofdRoot()).entryInfoList(
        { QStringLiteral("ofd_*") }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // The folder of the package now open is skipped. Both paths are built from ofdRoot(), so
    // comparing them as text is enough. Only folders really removed are reported.
    for (const QFileInfo &folder : folders)
        if (folder.filePath() != instance()->temporaryFolder
            && removePackageFolder(folder.filePath()))
            removed << folder.filePath();
    return removed;
}
