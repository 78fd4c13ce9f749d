/*
 * Judges whether a picture, given as a file or as bytes in memory, can be read and keeps within a
 * pixel cap, and decodes it into a cv::Mat. Both sources are read through Input; kindOf() tells
 * the format from the first bytes, and judge() passes it to that format's check, while
 * QImageReader handles the rest. The check functions return only a verdict. load() checks the
 * header, reads the file and gives its bytes to loadData(), which judges them in full before
 * OpenCV's decoder sees them. decode() stands apart and calls cv::imread directly.
 */
#include "opencv/ipicturefile.h"

#include "opencv/ipicturefile_p.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IPictureFile {

namespace detail {

// Reads from memory when there is no descriptor, otherwise from the file. The result can be
// smaller than count and is 0 past the end; -1 means a negative argument or a failed read, so
// callers must compare it with what they asked for.
qint64 Input::read(qint64 offset, void *out, qint64 count) const
{
    if (offset < 0 || count < 0)
        return -1;
    if (fd < 0) {
        // With size 10, a read of 5 bytes at offset 8 gives 2, and one at offset 12 gives 0
        // instead of a negative count.
        const qint64 n = qMax<qint64>(0, qMin(count, size - offset));
        if (n > 0)
            std::memcpy(out, data + offset, size_t(n));
        return n;
    }
    // pread leaves the descriptor's own position alone, so checks can jump about without affecting
    // a later sequential reader. A call interrupted by a signal is repeated.
    ssize_t got;
    do
        got = ::pread(fd, out, size_t(count), off_t(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace detail

namespace {

using detail::Input;

// The 64-bit parameters keep the product from wrapping as int would: 50000 x 50000 is 2500000000.
// A picture exactly at the cap passes.
bool overPixelCap(qint64 width, qint64 height, qint64 maxPixels)
{
    return width * height > maxPixels;
}

// The file's descriptor, opened without blocking only when it is a regular file.
class RegularFile
{
public:
    explicit RegularFile(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (path.isEmpty() || ::stat(native.constData(), &st) != 0) {
            problem = Problem::Missing;
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            problem = Problem::NotAFile;
            return;
        }
        // Should a pipe have taken the name since stat(), O_NONBLOCK keeps the open from waiting
        // for a writer. O_NOCTTY stops a terminal from becoming the controlling one, and O_CLOEXEC
        // keeps the descriptor out of programs started later.
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            problem = Problem::Missing;
            return;
        }
        // The name may have changed hands between the two looks.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            problem = Problem::NotAFile;
            return;
        }
        problem = Problem::None;
    }
    ~RegularFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The destructor closes fd, so a copy would close the same descriptor twice.
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    int fd = -1;
    Problem problem = Problem::Missing;
};

} // namespace

bool isJpeg(const QByteArray &head)
{
    // Without the next marker's FF it is still a JPEG, and libjpeg's to judge: a damaged one.
    return head.size() > 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8;
}

// stat() follows symbolic links, so a link to a regular file counts. The answer holds only for the
// moment of the call.
bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
        && S_ISREG(st.st_mode);
}

namespace {

enum class Kind { Jpeg, Png, Tiff, Bmp, Webp, Other };

Kind kindOf(const Input &input)
{
    uchar head[12] = {};
    const qint64 got = input.read(0, head, sizeof head);
    // The length test comes first, so a failed read's -1 never becomes the size of a QByteArray.
    if (got >= 4 && isJpeg(QByteArray(reinterpret_cast<const char *>(head), int(got))))
        return Kind::Jpeg;
    if (detail::isPng(head, got))
        return Kind::Png;
    if (detail::isTiff(head, got))
        return Kind::Tiff;
    if (detail::isBmp(head, got))
        return Kind::Bmp;
    if (detail::isWebp(head, got))
        return Kind::Webp;
    return Kind::Other;
}

// Judged by their layout, then decoded whole by OpenCV.
bool decodedByOpenCv(Kind kind)
{
    return kind == Kind::Bmp || kind == Kind::Webp;
}

// The verdict on input of a picture of a format Qt reads (GIF and the like): its
// header's size within the cap; the decoders refuse incomplete data.
Problem judgeOther(QIODevice &device, qint64 maxPixels, QSize *size)
{
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return Problem::Unreadable;
    const QSize claimed = reader.size();
    // Reported before the cap is tested, so the caller learns the size of a picture that is too
    // large as well.
    if (size)
        *size = claimed;
    if (claimed.isValid() && overPixelCap(claimed.width(), claimed.height(), maxPixels))
        return Problem::TooLarge;
    return Problem::None;
}

// The verdict of the format's own library on input; picture, when given, gets what the check
// decoded (PNG and TIFF) and stays empty otherwise.
Problem judge(const Input &input, Kind kind, qint64 maxPixels, QSize *size, bool headerOnly,
              cv::Mat *picture)
{
    switch (kind) {
    case Kind::Jpeg:
        return detail::judgeJpeg(input, maxPixels, size, headerOnly);
    case Kind::Png:
        return detail::judgePng(input, maxPixels, size, headerOnly, picture);
    case Kind::Tiff:
        return detail::judgeTiff(input, maxPixels, size, headerOnly, picture);
    case Kind::Bmp:
        return detail::judgeBmp(input, maxPixels, size, headerOnly);
    case Kind::Webp:
        return detail::judgeWebp(input, maxPixels, size, headerOnly);
    case Kind::Other:
        // Kind::Other has no check here; checkFile() and loadData() send it to judgeOther()
        // instead.
        break;
    }
    return Problem::Unreadable;
}

Problem checkFile(const QString &path, qint64 maxPixels, QSize *size, bool headerOnly)
{
    // Cleared first, so that an early return leaves an invalid size and not one from an earlier
    // call.
    if (size)
        *size = QSize();
    RegularFile file(path);
    if (file.problem != Problem::None)
        return file.problem;
    // The size is asked of the open descriptor, not the path, so it belongs to the same file that
    // is read below.
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        return Problem::Unreadable;
    Input input;
    input.fd = file.fd;
    input.size = st.st_size;
    const Kind kind = kindOf(input);
    if (decodedByOpenCv(kind) && !headerOnly) {
        // Its header first, so that only a picture within the cap is read whole.
        const Problem head = judge(input, kind, maxPixels, size, true, nullptr);
        if (head != Problem::None)
            return head;
        QByteArray bytes(int(qMin<qint64>(st.st_size, std::numeric_limits<int>::max())),
                         Qt::Uninitialized);
        // The sizes differ when the file is too long for an int-sized array. A short read, for
        // instance from a file that has just shrunk, is refused as well.
        if (qint64(bytes.size()) != st.st_size
            || input.read(0, bytes.data(), bytes.size()) != bytes.size())
            return Problem::Unreadable;
        // With no picture asked for, loadData() still decodes the bytes and drops the result, so
        // the verdict includes OpenCV's.
        return loadData(bytes, cv::IMREAD_UNCHANGED, nullptr, maxPixels, size);
    }
    if (kind != Kind::Other)
        return judge(input, kind, maxPixels, size, headerOnly, nullptr);
    QFile device;
    // QFile does not close a descriptor opened this way by default, so it stays with RegularFile.
    // Earlier reads used pread, so this one starts at the beginning of the file.
    if (!device.open(file.fd, QIODevice::ReadOnly))
        return Problem::Unreadable;
    return judgeOther(device, maxPixels, size);
}

// A picture as stored (grey, BGR or BGRA, 8 or 16 bits) made as cv::imread's flags ask:
// IMREAD_COLOR gives 8-bit BGR, IMREAD_ANYCOLOR 8-bit grey or BGR, IMREAD_GRAYSCALE 8-bit grey.
cv::Mat asFlags(cv::Mat picture, int flags)
{
    // IMREAD_UNCHANGED is -1, with every bit set, so it has to be handled before the bit tests
    // below.
    if (picture.empty() || flags == cv::IMREAD_UNCHANGED)
        return picture;
    // 65535 / 257 is exactly 255, so the full 16-bit range maps onto the full 8-bit one.
    if ((flags & cv::IMREAD_ANYDEPTH) == 0 && picture.depth() != CV_8U)
        picture.convertTo(picture, CV_8U, 1.0 / 257.0);
    // Alpha goes first, so a BGRA picture asked for as grey is seen as three channels by the test
    // below and converted there.
    if (picture.channels() == 4)
        cv::cvtColor(picture, picture, cv::COLOR_BGRA2BGR);
    if ((flags & cv::IMREAD_COLOR) != 0 && picture.channels() == 1)
        cv::cvtColor(picture, picture, cv::COLOR_GRAY2BGR);
    else if ((flags & (cv::IMREAD_COLOR | cv::IMREAD_ANYCOLOR)) == 0 && picture.channels() == 3)
        cv::cvtColor(picture, picture, cv::COLOR_BGR2GRAY);
    return picture;
}

// OpenCV's decode of bytes already judged: a JPEG (turned by its orientation) or a format Qt
// and OpenCV read.
cv::Mat decodeJudged(const QByteArray &bytes, int flags)
{
    try {
        // A one-row header over the bytes, without a copy; the const_cast is only there because
        // cv::Mat takes a non-const pointer.
        const cv::Mat raw(1, bytes.size(), CV_8UC1, const_cast<char *>(bytes.constData()));
        return cv::imdecode(raw, flags);
    } catch (const cv::Exception &e) {
        qWarning("cannot decode a picture: %s", e.what());
        return cv::Mat();
    }
}

} // namespace

Problem check(const QString &path, qint64 maxPixels, QSize *size)
{
    return checkFile(path, maxPixels, size, false);
}

Problem checkHeader(const QString &path, qint64 maxPixels, QSize *size)
{
    return checkFile(path, maxPixels, size, true);
}

Problem checkJpegData(const QByteArray &bytes, qint64 maxPixels, QSize *size)
{
    if (size)
        *size = QSize();
    if (!isJpeg(bytes))
        return Problem::Unreadable;
    Input input;
    input.data = reinterpret_cast<const uchar *>(bytes.constData());
    input.size = bytes.size();
    return detail::judgeJpeg(input, maxPixels, size, false);
}

Problem loadData(const QByteArray &bytes, int flags, cv::Mat *picture, qint64 maxPixels,
                 QSize *size)
{
    // Both outputs are reset before anything can fail, so no stale picture or size is left beside
    // an error.
    if (size)
        *size = QSize();
    if (picture)
        *picture = cv::Mat();
    Input input;
    input.data = reinterpret_cast<const uchar *>(bytes.constData());
    input.size = bytes.size();
    const Kind kind = kindOf(input);
    Problem problem;
    if (kind == Kind::Other) {
        // Wraps the bytes without copying them; they must outlive device, which they do as it is
        // local to this block.
        QByteArray view = QByteArray::fromRawData(bytes.constData(), bytes.size());
        QBuffer device(&view);
        problem = device.open(QIODevice::ReadOnly) ? judgeOther(device, maxPixels, size)
                                                   : Problem::Unreadable;
    } else {
        cv::Mat decoded;
        // PNG and TIFF checks decode as they go, so their picture is taken over here and not
        // decoded a second time. A null pointer asks for the verdict alone.
        problem = judge(input, kind, maxPixels, size, false, picture ? &decoded : nullptr);
        if (problem == Problem::None && picture && !decoded.empty())
            *picture = asFlags(decoded, flags);
    }
    if (problem == Problem::None && decodedByOpenCv(kind)) {
        // Decoded whole even for the verdict alone: OpenCV's refusal is the last word.
        const cv::Mat decoded = decodeJudged(bytes, picture ? flags : cv::IMREAD_UNCHANGED);
        if (decoded.empty())
            problem = Problem::Unreadable;
        else if (picture)
            *picture = decoded;
    } else if (problem == Problem::None && picture && picture->empty()) {
        // A JPEG has no alpha; IMREAD_UNCHANGED would not turn it by its orientation.
        *picture = decodeJudged(
            bytes,
            kind == Kind::Jpeg && flags == cv::IMREAD_UNCHANGED ? cv::IMREAD_ANYCOLOR : flags);
        // Passing the check is not enough: if OpenCV then yields nothing, the verdict changes to
        // Unreadable.
        if (picture->empty())
            problem = Problem::Unreadable;
    }
    return problem;
}

Problem load(const QString &path, int flags, cv::Mat *picture, qint64 maxPixels, QSize *size)
{
    if (picture)
        *picture = cv::Mat();
    // Only the header is looked at here, so a picture over the cap is refused before the whole
    // file is read into memory.
    const Problem head = checkHeader(path, maxPixels, size);
    if (head != Problem::None)
        return head;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Problem::Missing;
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so the error state has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        return Problem::Unreadable;
    // The bytes are judged again in full, since the header alone does not show whether the rest is
    // intact.
    return loadData(bytes, flags, picture, maxPixels, size);
}

QString reason(Problem problem)
{
    // Without a default label, compilers can warn when a new Problem has no text here.
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::Missing:
        return QStringLiteral("the file is missing or cannot be opened");
    case Problem::NotAFile:
        return QStringLiteral("not a picture file (a folder, pipe or device)");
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
        // imread reports a missing or undecodable file by an empty matrix without throwing, and
        // why is then left as it was. It is written only for an exception and must not be null.
        picture = cv::imread(QFile::encodeName(path).toStdString(), flags);
    } catch (const cv::Exception &e) {
        *why = QString::fromLocal8Bit(e.what());
        return cv::Mat();
    }
    return picture;
}

} // namespace IPictureFile
