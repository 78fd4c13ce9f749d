/*
 * Reads multi-page TIFF files as 8-bit BGR pages and writes pages back, one directory each. Reader
 * hands the address of m_damaged to the function that opens the file, and nextPage tests that flag
 * before and after decoding, so a page comes back whole or not at all. Writer passes each page
 * through greyWhenNeutral and writePage into a pending file, which becomes the target only on
 * commit; a failed write discards everything. Its calls go open, write for each page, then commit.
 */
#include "pipeline/tiffpages.h"

#include "opencv/ipicturefile_p.h"

#include <QFile>
#include <QFileInfo>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <tiffio.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace tiffpages {

namespace {

void logMessage(const char *module, const char *format, va_list args)
{
    // vsnprintf cuts a longer message to 511 characters and the closing zero, so no message
    // overruns the buffer.
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    qCWarning(lcPipeline) << "libtiff" << (module ? module : "") << text;
}

int jpegQuality(const CaptureSettings &settings)
{
    // matParams gives a flat list of key and value pairs, hence the step of two; the i + 1 test
    // keeps a key without its value from being read past the end.
    const std::vector<int> params = IImageTansformThread::matParams(settings);
    for (size_t i = 0; i + 1 < params.size(); i += 2)
        if (params[i] == cv::IMWRITE_JPEG_QUALITY)
            return params[i + 1];
    // Without a quality among the parameters this is 95, which is also OpenCV's own default for
    // JPEG.
    return 95;
}

// A page read through libtiff's RGBA interface has its colours multiplied by alpha: on white,
// each channel gains 255 - alpha.
void onWhite(const cv::Mat &rgba, cv::Mat &bgr)
{
    cv::Mat alpha;
    cv::extractChannel(rgba, alpha, 3);
    double least = 255;
    cv::minMaxLoc(alpha, &least);
    // A fully opaque page needs no lift and is left untouched.
    if (least >= 255)
        return;
    cv::Mat lift;
    // Half-transparent pure red with alpha 128 arrives as 128, 0, 0; the lift of 127 makes it 255,
    // 127, 127. Alpha 0 arrives as black and becomes 255, white.
    cv::subtract(cv::Scalar(255), alpha, lift);
    cv::Mat lift3;
    // The lift is the same in all three channels, so it fits whatever their order.
    cv::merge(std::vector<cv::Mat> { lift, lift, lift }, lift3);
    cv::add(bgr, lift3, bgr);
}

} // namespace

void installHandlers()
{
    // libtiff's handlers belong to the whole process, so they are set once even when several
    // threads open their first file together.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(logMessage);
        TIFFSetWarningHandler(nullptr);
    });
}

bool looksLikeTiff(const QString &path)
{
    // Only a regular file is opened: a pipe named like a picture would block the open.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A shorter file gives fewer bytes and so matches neither mark. The length 4 is passed because
    // the marks contain a zero byte, at which a plain string would end.
    const QByteArray head = file.read(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4);
}

int pageCount(const QString &path)
{
    installHandlers();
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return 0;
    // libtiff follows the chain of directories to count them, so the cost grows with the number of
    // pages.
    const int pages = int(TIFFNumberOfDirectories(tif));
    TIFFClose(tif);
    return pages;
}

int pagesOf(const QString &path)
{
    // A file that starts like a TIFF but can't be opened counts 0 there, and is still one page
    // here.
    return looksLikeTiff(path) ? qMax(1, pageCount(path)) : 1;
}

cv::Mat greyWhenNeutral(const cv::Mat &page)
{
    if (page.channels() != 3)
        return page;
    std::vector<cv::Mat> planes;
    cv::split(page, planes);
    // NORM_INF is the largest difference of any pixel: a single pixel of 120, 120, 121 gives 1 and
    // keeps the page in colour.
    if (cv::norm(planes[0], planes[1], cv::NORM_INF) == 0
        && cv::norm(planes[1], planes[2], cv::NORM_INF) == 0)
        return planes[0];
    return page;
}

Reader::Reader(const QString &path)
{
    installHandlers();
    // Only a regular file is opened: a pipe would block the open.
    if (QFileInfo(path).isFile())
        m_tif = IPictureFile::detail::openTiff(path, &m_damaged);
}

Reader::~Reader()
{
    if (m_tif)
        TIFFClose(m_tif);
}

cv::Mat Reader::nextPage(qint64 maxPixels, QString *why)
{
    if (!m_tif) {
        *why = QStringLiteral("the file cannot be opened as a TIFF");
        return cv::Mat();
    }
    // An opened TIFF already stands at its first directory, so only later calls move on.
    if (m_started) {
        m_damaged = false; // the page before's damage stays with it
        // The flag is cleared before this read, so that damage met in the new directory counts
        // against the new page. The read also fails after the last page.
        if (!TIFFReadDirectory(m_tif)) {
            *why = QStringLiteral("a page is missing");
            return cv::Mat();
        }
    }
    m_started = true;
    const int number = int(TIFFCurrentDirectory(m_tif)) + 1;
    const auto damaged = [&] {
        *why = QStringLiteral("page %1 is damaged").arg(number);
        return cv::Mat();
    };
    if (m_damaged)
        return damaged();
    uint32_t width = 0, height = 0;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
    // Kept before the checks below, so compression() tells of this page even when it is refused.
    m_compression = compression;
    // A missing size tag leaves 0 and is refused. The product is taken in 64 bits: 70000 x 70000
    // is 4,900,000,000, more than 32 bits hold. The width limit keeps a row of four-byte pixels
    // within an int.
    if (width == 0 || height == 0 || qint64(width) * height > maxPixels
        || width > uint32_t(INT_MAX / 4)) {
        *why = QStringLiteral("page %1 is %2 x %3 pixels, beyond what can be edited")
                   .arg(number)
                   .arg(width)
                   .arg(height);
        return cv::Mat();
    }
    if (!IPictureFile::detail::everyPieceHasData(m_tif))
        return damaged();
    // TIFFRGBAImageOK takes the buffer to be 1024 bytes long.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(m_tif, message)) {
        *why = QStringLiteral("page %1 cannot be decoded: %2")
                   .arg(number)
                   .arg(QString::fromLocal8Bit(message));
        return cv::Mat();
    }
    // Each raster value holds R, G, B, A in its bytes from the lowest.
    cv::Mat rgba(int(height), int(width), CV_8UC4);
    // Stopping at the first error: a damaged page is refused, never read in part.
    if (!TIFFReadRGBAImageOriented(m_tif, width, height, reinterpret_cast<uint32_t *>(rgba.data),
                                   ORIENTATION_TOPLEFT, 1)
        || m_damaged)
        return damaged();
    cv::Mat bgr;
    // The conversion drops alpha, so onWhite gets it from rgba.
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    onWhite(rgba, bgr);
    return bgr;
}

int writableCompression(int compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_JPEG:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
        // libtiff may know a scheme by number yet be built without its codec; LZW stands in then.
        if (TIFFIsCODECConfigured(uint16_t(compression)))
            return compression;
        return COMPRESSION_LZW;
    default:
        // Schemes for black and white pages, such as CCITT Group 4, land here, since they can't
        // hold 8-bit samples.
        return COMPRESSION_LZW;
    }
}

bool writePage(TIFF *tif, const cv::Mat &page, int compression, const CaptureSettings &settings,
               int index, int pages)
{
    const bool jpeg = compression == COMPRESSION_JPEG;
    const bool grey = page.channels() == 1;
    // The chain stops at the first field refused. The compression must be set before the JPEG
    // fields below, which libtiff knows only once the JPEG codec is chosen.
    bool ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE)
        && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(page.cols))
        && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(page.rows))
        && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8)
        && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3)
        && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tif, TIFFTAG_COMPRESSION, compression)
        && TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(pages));
    if (ok && grey)
        ok = TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK)
            && (!jpeg || TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpegQuality(settings)));
    else if (ok && jpeg)
        ok = TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR)
            && TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpegQuality(settings))
            && TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    else if (ok)
        ok = TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (ok && settings.dpi >= 1 && settings.dpi <= 999)
        ok = TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(settings.dpi))
            && TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(settings.dpi))
            && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // About 64 KiB a strip, in whole JPEG blocks (16 rows with 2x2 chroma subsampling).
    const int rowBytes = page.cols * page.channels();
    // A grey page 1000 wide gives 65 rows, rounded up to 80. A colour page 2480 wide has 7440
    // bytes a row, which gives 8, rounded up to 16. Rows above 65536 bytes give 0 and are raised
    // to one block of 16.
    const uint32_t rows = uint32_t(qMax(1, ((65536 / qMax(1, rowBytes)) + 15) / 16) * 16);
    ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
    if (!ok)
        return false;
    // Rows go through this buffer because libtiff may change the bytes it is given, and the page
    // belongs to the caller.
    std::vector<uchar> line(static_cast<size_t>(rowBytes));
    for (int y = 0; y < page.rows; ++y) {
        if (grey) {
            std::copy(page.ptr(y), page.ptr(y) + rowBytes, line.begin());
        } else {
            // This Mat is only a view of line: its size and type already fit the result, so
            // cvtColor writes into line and allocates nothing.
            cv::Mat rgb(1, page.cols, CV_8UC3, line.data());
            cv::cvtColor(page.row(y), rgb, cv::COLOR_BGR2RGB);
        }
        if (TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) < 0)
            return false;
    }
    // Ends this page's directory, so the next call sets its fields on a fresh one.
    return TIFFWriteDirectory(tif) != 0;
}

Writer::~Writer()
{
    discard();
}

bool Writer::open(const QString &target)
{
    installHandlers();
    discard();
    if (!m_out.open(target)) {
        m_why = m_out.reason();
        return false;
    }
    // libtiff closes the descriptor it is given; the pending file keeps its own for the sync.
    const int fd = ::dup(m_out.descriptor());
    m_tif = fd >= 0 ? TIFFFdOpen(fd, QFile::encodeName(m_out.path()).constData(), "w") : nullptr;
    if (!m_tif) {
        // On failure libtiff has not taken the duplicate, so it is closed here.
        if (fd >= 0)
            ::close(fd);
        m_out.discard();
        m_why = QStringLiteral("cannot start the TIFF file");
        return false;
    }
    return true;
}

bool Writer::write(const cv::Mat &page, int compression, const CaptureSettings &settings, int index,
                   int pages)
{
    // After a failed write m_tif is null, so later calls of write and commit fail too and leave
    // the first reason in m_why.
    if (!m_tif)
        return false;
    if (!writePage(m_tif, greyWhenNeutral(page), compression, settings, index, pages)) {
        m_why = QStringLiteral("cannot write the TIFF file (disk full?)");
        discard();
        return false;
    }
    return true;
}

bool Writer::commit()
{
    if (!m_tif)
        return false;
    // TIFFClose returns nothing, so a full disk shows only through this flush. The close comes
    // before the pending file's commit, so that libtiff has finished with the file by then.
    const bool flushed = TIFFFlush(m_tif) != 0;
    TIFFClose(m_tif);
    m_tif = nullptr;
    if (!flushed) {
        m_why = QStringLiteral("cannot write the TIFF file (disk full?)");
        m_out.discard();
        return false;
    }
    if (!m_out.commit()) {
        m_why = m_out.reason();
        return false;
    }
    return true;
}

void Writer::discard()
{
    if (m_tif)
        TIFFClose(m_tif);
    m_tif = nullptr;
    m_out.discard();
}

} // namespace tiffpages
