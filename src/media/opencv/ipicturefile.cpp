#include "opencv/ipicturefile.h"

#include <QFile>
#include <QImageReader>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
// After jpeglib.h, which it extends.
#include <jerror.h>

namespace IPictureFile {

namespace {

// The most memory libjpeg may take for one check: a progressive JPEG keeps every
// coefficient (two bytes a pixel per full-size component); above it the picture is too large.
constexpr long kJpegMemory = 512L * 1024 * 1024;

bool overPixelCap(qint64 width, qint64 height, qint64 maxPixels)
{
    return width * height > maxPixels;
}

// Every error and every warning ends the decode: the first message's code is kept.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int code;
};

[[noreturn]] void jpegStopOnError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    errors->code = info->err->msg_code;
    std::longjmp(errors->jump, 1);
}

void jpegStopOnWarning(j_common_ptr info, int level)
{
    if (level < 0) // a warning: corrupt or missing data the decoder would paper over
        jpegStopOnError(info);
}

void jpegSilent(j_common_ptr) { }

// A source reading a file descriptor a piece at a time; the end of the file is a warning.
struct FdSource
{
    jpeg_source_mgr manager;
    int fd;
    JOCTET buffer[64 * 1024];
};

void jpegNothing(j_decompress_ptr) { }

boolean fillFromFd(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<FdSource *>(info->src);
    ssize_t got;
    do
        got = ::read(source->fd, source->buffer, sizeof source->buffer);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        WARNMS(info, JWRN_JPEG_EOF); // stops the decode
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInFd(j_decompress_ptr info, long count)
{
    jpeg_source_mgr *source = info->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        fillFromFd(info);
    }
    if (count > 0) {
        source->next_input_byte += count;
        source->bytes_in_buffer -= size_t(count);
    }
}

// What the message that stopped a decode says of the file.
Problem jpegProblem(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF: // the file ends before the picture
    case JWRN_HIT_MARKER: // a scan ends before its last block (a header larger than its data)
    case JERR_INPUT_EOF:
    case JERR_INPUT_EMPTY:
        return Problem::Truncated;
    case JERR_IMAGE_TOO_BIG:
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
        return Problem::TooLarge;
    default:
        return Problem::Unreadable;
    }
}

// libjpeg-turbo's verdict: the header, the cap, then a decode at 1/8 scale (every block of
// every scan entropy-decoded) that no error or warning interrupts. source installs the
// source manager. No C++ object lives in this frame: the errors jump out of libjpeg.
Problem jpegVerdict(void (*source)(j_decompress_ptr, void *), void *context, qint64 maxPixels,
                    QSize *size, bool headerOnly = false)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegStopOnError;
    errors.manager.emit_message = jpegStopOnWarning;
    errors.manager.output_message = jpegSilent;
    errors.code = 0;
    volatile bool created = false;
    if (setjmp(errors.jump)) {
        if (created)
            jpeg_destroy_decompress(&info);
        return jpegProblem(errors.code);
    }
    jpeg_create_decompress(&info);
    created = true;
    info.mem->max_memory_to_use = kJpegMemory;
    source(&info, context);
    jpeg_read_header(&info, TRUE);
    if (size)
        *size = QSize(int(info.image_width), int(info.image_height));
    const bool large = overPixelCap(info.image_width, info.image_height, maxPixels);
    if (large || headerOnly) {
        jpeg_destroy_decompress(&info);
        return large ? Problem::TooLarge : Problem::None;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE; // the colour scans are still read through
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Problem::None;
}

void fdSource(j_decompress_ptr info, void *context)
{
    auto *source = static_cast<FdSource *>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(FdSource)));
    source->fd = *static_cast<int *>(context);
    source->manager.init_source = jpegNothing;
    source->manager.fill_input_buffer = fillFromFd;
    source->manager.skip_input_data = skipInFd;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = jpegNothing;
    source->manager.next_input_byte = nullptr;
    source->manager.bytes_in_buffer = 0;
    info->src = &source->manager;
}

void memorySource(j_decompress_ptr info, void *context)
{
    const auto *bytes = static_cast<const QByteArray *>(context);
    jpeg_mem_src(info, reinterpret_cast<const unsigned char *>(bytes->constData()),
                 static_cast<unsigned long>(bytes->size()));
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
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    int fd = -1;
    Problem problem = Problem::Missing;
};

} // namespace

bool isJpeg(const QByteArray &head)
{
    return head.size() > 3 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8
        && uchar(head[2]) == 0xFF;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0
        && S_ISREG(st.st_mode);
}

namespace {

Problem checkFile(const QString &path, qint64 maxPixels, QSize *size, bool headerOnly)
{
    if (size)
        *size = QSize();
    RegularFile file(path);
    if (file.problem != Problem::None)
        return file.problem;
    char head[4] = {};
    if (::pread(file.fd, head, sizeof head, 0) != qint64(sizeof head))
        return Problem::Unreadable;
    if (isJpeg(QByteArray(head, sizeof head)))
        return jpegVerdict(fdSource, &file.fd, maxPixels, size, headerOnly);
    // Other formats: the size from the header; the decoders refuse incomplete data.
    QFile device;
    if (!device.open(file.fd, QIODevice::ReadOnly))
        return Problem::Unreadable;
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return Problem::Unreadable;
    const QSize claimed = reader.size();
    if (size)
        *size = claimed;
    if (claimed.isValid() && overPixelCap(claimed.width(), claimed.height(), maxPixels))
        return Problem::TooLarge;
    return Problem::None;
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
    return jpegVerdict(memorySource, const_cast<QByteArray *>(&bytes), maxPixels, size);
}

QString reason(Problem problem)
{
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
        picture = cv::imread(QFile::encodeName(path).toStdString(), flags);
    } catch (const cv::Exception &e) {
        *why = QString::fromLocal8Bit(e.what());
        return cv::Mat();
    }
    return picture;
}

} // namespace IPictureFile
