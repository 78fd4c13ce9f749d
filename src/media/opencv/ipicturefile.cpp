#include "opencv/ipicturefile.h"
#include "opencv/jpegwalk.h"

#include "core/codecs.h"

#include <QFile>
#include <QImageReader>

#include <opencv2/core.hpp>

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace IPictureFile {

namespace {

// The data ends at its end-of-image marker, zero padding after it allowed.
bool endsWithEoi(QByteArray tail)
{
    while (!tail.isEmpty() && tail.endsWith('\0'))
        tail.chop(1);
    return tail.endsWith("\xFF\xD9");
}

bool tooLarge(const QSize &size, qint64 maxPixels)
{
    return qint64(size.width()) * size.height() > maxPixels;
}

using Decompressor = std::unique_ptr<void, int (*)(tjhandle)>;

} // namespace

bool isJpeg(const QByteArray &head)
{
    return head.size() > 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8
        && uchar(head[2]) == 0xFF;
}

Problem check(const QString &path, qint64 maxPixels, QSize *size)
{
    if (size)
        *size = QSize();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return Problem::Missing;
    const QByteArray head = file.peek(4);
    if (isJpeg(head)) {
        const qint64 length = file.size();
        const qint64 tail = qMin<qint64>(length, 4096);
        if (!file.seek(length - tail) || !endsWithEoi(file.read(tail)))
            return Problem::Truncated;
        file.seek(0);
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return Problem::Unreadable;
    const QSize claimed = reader.size();
    if (size)
        *size = claimed;
    if (claimed.isValid() && tooLarge(claimed, maxPixels))
        return Problem::TooLarge;
    return Problem::None;
}

Problem checkJpegData(const QByteArray &bytes, qint64 maxPixels, QSize *size)
{
    if (size)
        *size = QSize();
    if (!isJpeg(bytes))
        return Problem::Unreadable;
    if (!endsWithEoi(bytes.right(4096)))
        return Problem::Truncated;
    Decompressor tj(tjInitDecompress(), tjDestroy);
    if (!tj)
        return Problem::Unreadable;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto length = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.get(), data, length, &width, &height, &subsampling, &colourspace)
        != 0)
        return Problem::Unreadable;
    if (size)
        *size = QSize(width, height);
    if (width < 1 || height < 1)
        return Problem::Unreadable;
    if (tooLarge(QSize(width, height), maxPixels))
        return Problem::TooLarge;
    // Every block's codes read without decoding a picture; what the walk does not take
    // (progressive, arithmetic-coded and the like) is decoded at the smallest scale, where
    // every scan is still entropy-decoded and a premature end or corrupt data warns.
    switch (JpegWalk::walk(data, length)) {
    case JpegWalk::Result::Complete:
        return Problem::None;
    case JpegWalk::Result::Incomplete:
        return Problem::Truncated;
    case JpegWalk::Result::Corrupt:
        return Problem::Unreadable;
    case JpegWalk::Result::Unsupported:
        break;
    }
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    tjscalingfactor smallest = { 1, 1 };
    for (int i = 0; i < count; ++i)
        if (factors[i].num * smallest.denom < smallest.num * factors[i].denom)
            smallest = factors[i];
    const int w = TJSCALED(width, smallest), h = TJSCALED(height, smallest);
    std::vector<unsigned char> grey(size_t(w) * size_t(h));
    if (tjDecompress2(tj.get(), data, length, grey.data(), w, 0, h, TJPF_GRAY, TJFLAG_FASTDCT) != 0)
        return tjGetErrorCode(tj.get()) == TJERR_WARNING ? Problem::Truncated : Problem::Unreadable;
    return Problem::None;
}

QString reason(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::Missing:
        return QStringLiteral("the file is missing or cannot be opened");
    case Problem::Unreadable:
        return QStringLiteral("the picture cannot be read");
    case Problem::TooLarge:
        return QStringLiteral("the picture is too large");
    case Problem::Truncated:
        return QStringLiteral("the picture is incomplete (truncated)");
    }
    return QString();
}

cv::Mat decode(const QString &path, int flags, QString *why)
{
    cv::Mat picture;
    try {
        picture = codecs::imread(QFile::encodeName(path).toStdString(), flags);
    } catch (const cv::Exception &e) {
        *why = QString::fromLocal8Bit(e.what());
        return cv::Mat();
    }
    if (picture.empty())
        *why = QString::fromStdString(codecs::loadError());
    return picture;
}

} // namespace IPictureFile
