// Writing pictures: encoder parameters, the JPEG density patch and the safe writer (encode in
// memory, hidden temporary file in the target folder, fdatasync, rename into place).

#include "pipeline/iimagetansformthread.h"

#include "pipeline/exportjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Goes by the name alone, ignoring case; writePicture uses it to decide whether the encoded bytes
// get the density patch.
bool isJpegPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// Shared by matParams and patchJpegDensity: a value outside 1..999 means that no density is set.
bool validDensity(int dpi)
{
    return dpi >= 1 && dpi <= 999;
}

// Reads errno, so it has to run straight after the failing call, before a close or unlink can
// change the value.
QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// Name with the clash number n: "img0007(3).jpg" for "img0007.jpg" or "img0007(1).jpg".
QString clashName(const QString &path, int n)
{
    const QFileInfo info(path);
    QString base = info.completeBaseName();
    static const QRegularExpression numbered(QStringLiteral("\\(\\d+\\)$"));
    // An existing number is dropped first, so that clashes count up instead of stacking into
    // "img0007(1)(2).jpg".
    base.remove(numbered);
    QString name = base + QStringLiteral("(%1)").arg(n);
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return info.dir().filePath(name);
}

// Number that writeData counts on from: 3 for "img0007(3).jpg", 0 when the base name doesn't end
// in one.
int clashNumber(const QString &path)
{
    static const QRegularExpression numbered(QStringLiteral("\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = numbered.match(QFileInfo(path).completeBaseName());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Hidden temporary file beside the target, created exclusively with the usual permissions.
// An export's carries the target's name (".pallarix-<hex>.export.<name>.part"), so that one
// left by an abrupt end can be named to the user.
int createTemporary(const QString &folder, QByteArray *name, int access = O_WRONLY,
                    const QString &exportName = QString())
{
    // With the longest name allowed the parts come to 10 + 16 + 8 + 200 + 5 = 239 bytes. A longer
    // name only loses the tag; the file is still created.
    QString tag;
    // Within the 255 bytes of a file name.
    if (!exportName.isEmpty() && QFile::encodeName(exportName).size() <= 200)
        tag = QStringLiteral(".export.") + exportName;
    // Only a name already taken is worth another random number; any other error returns at once.
    // Either way errno still holds the cause for the caller's errnoText.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate = folder
            + QStringLiteral("/.pallarix-%1%2.part")
                  .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                  .arg(tag);
        *name = QFile::encodeName(candidate);
        const int fd = ::open(name->constData(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Loops because write may take only part of the data. On false errno is set, which the caller
// turns into the reason.
bool writeAll(int fd, const uchar *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // Interrupted before anything was written, so the same bytes are offered again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A write of zero bytes sets no errno, so one is given here; otherwise the reason
            // would show a stale error.
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Puts bytes at path as described for writePicture.
IImageTansformThread::WriteResult writeData(const uchar *data, size_t size, const QString &path,
                                            IImageTansformThread::WriteMode mode)
{
    IImageTansformThread::WriteResult result;
    result.path = path;
    const QString folder = QFileInfo(path).absolutePath();
    QByteArray temporary;
    const int fd = createTemporary(folder, &temporary);
    if (fd < 0) {
        result.reason = errnoText("cannot create a file in the folder");
        return result;
    }
    bool written = writeAll(fd, data, size);
    if (!written)
        result.reason = errnoText("cannot write the file");
    // The data must be on disk before the rename; otherwise a power cut could leave the final name
    // on an incomplete file.
    if (written && ::fdatasync(fd) != 0) {
        written = false;
        result.reason = errnoText("cannot sync the file");
    }
    // The descriptor is closed even after a failed write, but the first failure keeps its reason.
    if (::close(fd) != 0 && written) {
        written = false;
        result.reason = errnoText("cannot close the file");
    }
    if (!written) {
        ::unlink(temporary.constData());
        return result;
    }

    const QString temporaryName = QFile::decodeName(temporary);
    if (mode == IImageTansformThread::WriteMode::Replace) {
        // The temporary file is in the same folder, so rename swaps it in as one step: a reader
        // finds the old file or the new one, not a mixture.
        if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
            result.reason = errnoText("cannot replace the file");
            ::unlink(temporary.constData());
            return result;
        }
        result.ok = true;
        return result;
    }
    // QFile::rename refuses an existing target (renameat2 with RENAME_NOREPLACE), so a name
    // taken meanwhile is never overwritten: the next "(n)" is tried instead.
    QString target = path;
    // For "img0007(1).jpg" this starts at 1, so the first alternative tried is "img0007(2).jpg".
    int n = clashNumber(path);
    while (!QFile::rename(temporaryName, target)) {
        // Only a clash is worth another name. If the target doesn't exist the rename failed for
        // another reason, and without the temporary file there is nothing to move; going on would
        // loop without end.
        if (!QFileInfo::exists(target) || !QFileInfo::exists(temporaryName)) {
            result.reason = QStringLiteral("cannot rename the file into place");
            ::unlink(temporary.constData());
            return result;
        }
        target = clashName(path, ++n);
    }
    result.ok = true;
    // May differ from the path asked for, so callers have to use this one.
    result.path = target;
    return result;
}

} // namespace

// Builds the key and value pairs for cv::imencode. The JPEG quality is passed whatever the format;
// setting 50 gives 50 * 0.606 + 40 = 70.3, cut to 70.
std::vector<int> IImageTansformThread::matParams(const CaptureSettings &settings)
{
    std::vector<int> params;
    if (validDensity(settings.dpi))
        params = { cv::IMWRITE_TIFF_XDPI, settings.dpi, cv::IMWRITE_TIFF_YDPI, settings.dpi };
    // Setting 1..100 maps to quality 40..100.
    const int quality = qBound(0, int(settings.quality * 0.6060606060606061 + 40), 100);
    params.push_back(cv::IMWRITE_JPEG_QUALITY);
    params.push_back(quality);
    return params;
}

std::vector<int> IImageTansformThread::matParams()
{
    return matParams(CaptureSettings::fromSettings());
}

// Sets the density in the encoded bytes, without encoding again. It relies on the JFIF segment
// coming directly after the start marker: the name at byte 6, the unit at 13, and the two
// densities at 14 to 17, hence at least 18 bytes. Anything else returns false with the bytes
// unchanged.
bool IImageTansformThread::patchJpegDensity(std::vector<uchar> &jpeg, int h, int v)
{
    static const uchar header[] = { 0xFF, 0xD8, 0xFF, 0xE0 };
    if (jpeg.size() < 18 || !validDensity(h) || !validDensity(v)
        || std::memcmp(jpeg.data(), header, 4) != 0 || std::memcmp(jpeg.data() + 6, "JFIF", 5) != 0)
        return false;
    jpeg[13] = 1; // dots per inch
    // High byte first: 300 is stored as 1 and 44.
    jpeg[14] = uchar(h / 256);
    jpeg[15] = uchar(h % 256);
    jpeg[16] = uchar(v / 256);
    jpeg[17] = uchar(v % 256);
    return true;
}

// Works on a copy in memory and replaces the file through writeData, so a failure at any step
// leaves the file at path as it was.
bool IImageTansformThread::setDpiForJpg(const QString &path, const int &h, const int &v)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    std::vector<uchar> jpeg(bytes.begin(), bytes.end());
    if (!patchJpegDensity(jpeg, h, v))
        return false;
    return writeData(jpeg.data(), jpeg.size(), path, WriteMode::Replace).ok;
}

IImageTansformThread::WriteResult
IImageTansformThread::writePicture(const cv::Mat &mat, const QString &path,
                                   const CaptureSettings &settings, WriteMode mode)
{
    WriteResult result;
    result.path = path;
    if (mat.empty()) {
        result.reason = QStringLiteral("no picture to write");
        return result;
    }
    const QString suffix = QFileInfo(path).suffix();
    // Alpha and 16 bits stay where the format holds them; elsewhere alpha is laid on white
    // (an encoder would drop it, leaving black) and the depth becomes 8 bits.
    const QString format = suffix.toLower();
    const bool keepsDepth = format == QLatin1String("png") || format == QLatin1String("tif")
        || format == QLatin1String("tiff");
    const bool keepsAlpha = keepsDepth || format == QLatin1String("webp");
    const bool alpha = mat.channels() == 2 || mat.channels() == 4;
    // Depth and alpha are decided together: a 16-bit WebP picture with alpha goes through onWhite
    // for its depth and so loses its alpha too. Float pictures take this way for every format.
    const cv::Mat out
        = (alpha && !keepsAlpha) || (mat.depth() != CV_8U && !(keepsDepth && mat.depth() == CV_16U))
        ? onWhite(mat)
        : mat;
    std::vector<uchar> encoded;
    try {
        // The suffix picks the encoder, so a name without one is refused. An empty out means that
        // onWhite could not convert the depth or channel count.
        if (suffix.isEmpty() || out.empty()
            || !cv::imencode(("." + suffix).toStdString(), out, encoded, matParams(settings)))
            result.reason = QStringLiteral("the picture cannot be encoded as \"%1\"").arg(suffix);
    } catch (const cv::Exception &e) {
        result.reason = QStringLiteral("the picture cannot be encoded: %1").arg(e.what());
    }
    // Up to here nothing has touched the disk, so a picture that can't be encoded leaves an
    // existing file alone.
    if (!result.reason.isEmpty())
        return result;
    // matParams carries the density for TIFF only, so JPEG gets it here. The result is ignored on
    // purpose: with a dpi out of range the picture is still saved, as encoded.
    if (isJpegPath(path))
        patchJpegDensity(encoded, settings.dpi, settings.dpi);
    return writeData(encoded.data(), encoded.size(), path, mode);
}

IImageTansformThread::WriteResult
IImageTansformThread::writeBytes(const QByteArray &bytes, const QString &path, WriteMode mode)
{
    return writeData(reinterpret_cast<const uchar *>(bytes.constData()), size_t(bytes.size()), path,
                     mode);
}

bool IImageTansformThread::PendingFile::open(const QString &targetPath, Use use)
{
    // An object opened again first drops its earlier temporary file and journal entry.
    discard();
    target = targetPath;
    QByteArray name;
    const QFileInfo info(targetPath);
    // Read access too: libtiff reads back its directory chain while it writes.
    fd = createTemporary(info.absolutePath(), &name, O_RDWR,
                         use == Use::Export ? info.fileName() : QString());
    if (fd < 0) {
        why = errnoText("cannot create a file in the folder");
        return false;
    }
    temporary = QFile::decodeName(name);
    // Remembers that the journal holds an entry, so that commit and discard take out exactly what
    // was added.
    recorded = use == Use::Export;
    if (recorded)
        exportjournal::add(temporary);
    return true;
}

// Ends the pending file either way: on success the temporary file has become the target, on
// failure it is deleted and an existing target stays. Returns false at once when nothing is open.
bool IImageTansformThread::PendingFile::commit()
{
    if (fd < 0)
        return false;
    bool ok = ::fdatasync(fd) == 0;
    if (!ok)
        why = errnoText("cannot sync the file");
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = errnoText("cannot close the file");
    }
    // Marked closed even if close reported an error, so that a later discard doesn't close a
    // number that may by then belong to another file.
    fd = -1;
    if (ok
        && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData())
            != 0) {
        ok = false;
        why = errnoText("cannot replace the file");
    }
    if (!ok)
        ::unlink(QFile::encodeName(temporary).constData());
    // Done after the rename or unlink, so an abrupt end before this point still leaves the entry
    // in the journal.
    if (recorded)
        exportjournal::remove(temporary);
    recorded = false;
    temporary.clear();
    return ok;
}

// Each step is guarded by a field that is then reset, so a second call, or one after commit, does
// nothing. The reason in why is kept.
void IImageTansformThread::PendingFile::discard()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!temporary.isEmpty())
        ::unlink(QFile::encodeName(temporary).constData());
    if (recorded)
        exportjournal::remove(temporary);
    recorded = false;
    temporary.clear();
}

// The name depends on the target alone, so keepOriginal and settleKeptOriginal find the same file
// without storing its path. Being in the same folder also lets link and rename work on it.
QString IImageTansformThread::keptOriginalPath(const QString &target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QStringLiteral(".pallarix-original-") + info.fileName());
}

// True means that a kept original was found, not that it was settled: a failed removal or rename
// is only logged, and the kept file stays.
bool IImageTansformThread::settleKeptOriginal(const QString &target, bool accepted)
{
    const QString kept = keptOriginalPath(target);
    if (target.isEmpty() || !QFileInfo::exists(kept))
        return false;
    if (accepted) {
        if (!QFile::remove(kept))
            qCCritical(lcPipeline) << "replaced original left beside the rescan" << kept;
    } else if (::rename(QFile::encodeName(kept).constData(), QFile::encodeName(target).constData())
               == 0) {
        reopenRequest();
    } else {
        qCCritical(lcPipeline) << "original not put back; it is kept as" << kept;
    }
    return true;
}

// True also when there is nothing to keep aside. False means that the target exists but has no
// second copy.
bool IImageTansformThread::keepOriginal(const QString &target)
{
    const QString kept = keptOriginalPath(target);
    // An original kept earlier and never accepted over stays the one to go back to.
    if (QFileInfo::exists(kept) || !QFileInfo::exists(target))
        return true;
    // A link costs no copying, and it holds the old contents because the writers here rename a new
    // file over the target. Writing into the target in place would change the kept original too.
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) == 0)
        return true;
    // Taken before the copy, which can change errno. The copy serves file systems without hard
    // links.
    const QString why = errnoText("cannot link the original");
    if (QFile::copy(target, kept))
        return true;
    qCCritical(lcPipeline) << "original not kept aside:" << target << why;
    return false;
}

QString IImageTansformThread::saveCapture(const cv::Mat &mat, const QString &path)
{
    // Taking the path off the list makes the permission to overwrite count once; a later save to
    // the same path gets a clash number instead.
    const bool replace = current.replaceTargets.removeOne(path);
    const WriteResult result
        = writePicture(mat, path, current, replace ? WriteMode::Replace : WriteMode::NoReplace);
    if (result.ok) {
        // A file carries the number now: a later failure of the job keeps it.
        current.allocatedNumber = -1;
        return result.path;
    }
    qCCritical(lcPipeline) << "picture not saved:" << path << result.reason;
    emit sgSaveError(path, result.reason);
    failCapture(NotSaved);
    return QString();
}

// Gives an 8-bit picture of one or three channels, or an empty one for other depths or more than
// four channels. An 8-bit picture without alpha comes back sharing its pixels with the input, so
// writing to the result would change both.
cv::Mat IImageTansformThread::onWhite(const cv::Mat &picture)
{
    if (picture.empty() || picture.channels() > 4)
        return cv::Mat();
    // 16-bit values are divided by 257, since 65535 / 257 = 255. Float values are taken as 0 to 1,
    // and those beyond are clamped.
    cv::Mat eight;
    if (picture.depth() == CV_8U)
        eight = picture;
    else if (picture.depth() == CV_16U)
        picture.convertTo(eight, CV_8U, 1.0 / 257.0);
    else if (picture.depth() == CV_32F)
        picture.convertTo(eight, CV_8U, 255.0);
    else
        return cv::Mat();
    const int channels = eight.channels();
    if (channels == 1 || channels == 3)
        return eight;
    // Grey or colour with alpha: each value weighed against white by its alpha.
    const int colours = channels - 1;
    cv::Mat flat(eight.size(), CV_MAKETYPE(CV_8U, colours));
    for (int y = 0; y < eight.rows; ++y) {
        const uchar *in = eight.ptr(y);
        uchar *out = flat.ptr(y);
        for (int x = 0; x < eight.cols; ++x, in += channels, out += colours) {
            const int alpha = in[colours];
            // The 127 rounds to nearest. Value 100 with alpha 128 gives (12800 + 32385 + 127) /
            // 255 = 177; alpha 0 gives 255 and alpha 255 the value itself.
            for (int c = 0; c < colours; ++c)
                out[c] = uchar((in[c] * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return flat;
}

QImage IImageTansformThread::onWhite(const QImage &image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage doesn't take over the resolution of the source, so it is copied by hand.
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    // White has to be laid down first: a new QImage holds undefined pixels, and drawImage blends
    // the picture over what is there.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}
