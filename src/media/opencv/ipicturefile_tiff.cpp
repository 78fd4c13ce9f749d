// The TIFF check: libtiff decodes every page through its RGBA interface, stopping at the first
// error; its errors, and its warnings but those of tags it merely doesn't know, refuse the
// picture, and so does a strip or tile of no bytes, or of fewer than it holds uncompressed.

#include "opencv/ipicturefile_p.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tiffio.h>

namespace IPictureFile {
namespace detail {

namespace {

struct TiffReading
{
    const Input *input;
    toff_t offset = 0;
    bool failed = false; // libtiff said something that makes the picture untrustworthy
};

tsize_t readTiff(thandle_t handle, tdata_t out, tsize_t count)
{
    auto *reading = static_cast<TiffReading *>(handle);
    tsize_t done = 0;
    while (done < count) {
        const qint64 got = reading->input->read(qint64(reading->offset),
                                                static_cast<char *>(out) + done, count - done);
        if (got <= 0)
            break;
        reading->offset += toff_t(got);
        done += tsize_t(got);
    }
    return done;
}

tsize_t writeTiff(thandle_t, tdata_t, tsize_t)
{
    return -1;
}

toff_t seekTiff(thandle_t handle, toff_t offset, int whence)
{
    auto *reading = static_cast<TiffReading *>(handle);
    const qint64 base = whence == SEEK_CUR ? qint64(reading->offset)
        : whence == SEEK_END               ? reading->input->size
                                           : 0;
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return toff_t(-1);
    reading->offset = toff_t(to);
    return reading->offset;
}

int closeTiff(thandle_t)
{
    return 0;
}

toff_t sizeOfTiff(thandle_t handle)
{
    return toff_t(static_cast<TiffReading *>(handle)->input->size);
}

int tiffError(TIFF *, void *user, const char *, const char *, va_list)
{
    *static_cast<bool *>(user) = true;
    return 1;
}

// Warnings of valid files from writers that add tags of their own or sort them loosely.
int tiffWarning(TIFF *, void *user, const char *, const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    static const char *const harmless[]
        = { "Unknown field with tag", "tags are not sorted in ascending order",
            "does not end in null byte" };
    for (const char *known : harmless)
        if (std::strstr(text, known))
            return 1;
    *static_cast<bool *>(user) = true;
    return 1;
}

// Options whose handlers set *failed on an error or a warning that tells of damage.
TIFFOpenOptions *strictOptions(bool *failed, qint64 maxPixels)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, failed);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, failed);
    // A lying header must not make libtiff take more than the largest page allowed needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxPixels) * 4 + 1024 * 1024);
    return options;
}

} // namespace

TIFF *openTiff(const QString &path, bool *failed)
{
    TIFFOpenOptions *options = strictOptions(failed, kMaxPixels);
    TIFF *tif = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    return tif;
}

bool everyPieceHasData(TIFF *tif)
{
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t *counts = nullptr;
    if (!TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts)
        || !counts || pieces == 0)
        return false;
    for (uint32_t i = 0; i < pieces; ++i)
        if (counts[i] == 0)
            return false;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_NONE)
        return true;
    // Uncompressed, a piece holds all its bytes: libtiff's quick read of such a piece would
    // take what follows it in the file.
    if (tiled) {
        const uint64_t tile = TIFFTileSize64(tif);
        for (uint32_t i = 0; i < pieces; ++i)
            if (counts[i] < tile)
                return false;
        return true;
    }
    uint32_t height = 0, rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = qBound<uint32_t>(1, rowsPerStrip, qMax<uint32_t>(1, height));
    // Planes stored apart have a run of strips each.
    const uint32_t perPlane
        = uint32_t(qMax<uint64_t>(1, (uint64_t(height) + rowsPerStrip - 1) / rowsPerStrip));
    for (uint32_t i = 0; i < pieces; ++i) {
        const uint32_t first = (i % perPlane) * rowsPerStrip;
        if (first >= height)
            continue;
        if (counts[i] < TIFFVStripSize64(tif, qMin(rowsPerStrip, height - first)))
            return false;
    }
    return true;
}

namespace {

// The page's raster (R, G, B, A in each value's bytes from the lowest) as BGR, or BGRA when
// some of it is transparent.
cv::Mat bgrOf(const cv::Mat &rgba)
{
    cv::Mat alpha;
    cv::extractChannel(rgba, alpha, 3);
    double least = 255;
    cv::minMaxLoc(alpha, &least);
    cv::Mat out;
    cv::cvtColor(rgba, out, least < 255 ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGBA2BGR);
    return out;
}

} // namespace

bool isTiff(const uchar *head, qint64 size)
{
    return size >= 4
        && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0
            || std::memcmp(head, "II+\0", 4) == 0 || std::memcmp(head, "MM\0+", 4) == 0);
}

Problem judgeTiff(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly,
                  cv::Mat *picture)
{
    TiffReading reading;
    reading.input = &input;
    TIFFOpenOptions *options = strictOptions(&reading.failed, maxPixels);
    // "m": no memory mapping, every byte goes through the reads above.
    TIFF *tif = TIFFClientOpenExt("picture", "rm", &reading, readTiff, writeTiff, seekTiff,
                                  closeTiff, sizeOfTiff, nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return Problem::Unreadable;
    Problem problem = Problem::None;
    std::vector<uint32_t> raster;
    int page = 0;
    do {
        uint32_t width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        if (page == 0 && size)
            *size
                = QSize(int(qMin<uint32_t>(width, INT_MAX)), int(qMin<uint32_t>(height, INT_MAX)));
        if (width == 0 || height == 0 || reading.failed) {
            problem = Problem::Unreadable;
            break;
        }
        if (qint64(width) * qint64(height) > maxPixels) {
            problem = Problem::TooLarge;
            break;
        }
        if (headerOnly)
            break;
        char message[1024] = {};
        if (!everyPieceHasData(tif) || !TIFFRGBAImageOK(tif, message)) {
            problem = Problem::Unreadable;
            break;
        }
        raster.resize(size_t(width) * height);
        if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1)
            || reading.failed) {
            problem = Problem::Unreadable;
            break;
        }
        if (page == 0 && picture)
            *picture = bgrOf(cv::Mat(int(height), int(width), CV_8UC4, raster.data()));
        ++page;
    } while (TIFFReadDirectory(tif));
    if (reading.failed && problem == Problem::None)
        problem = Problem::Unreadable; // the directory after the last page is damaged
    TIFFClose(tif);
    if (problem != Problem::None && picture)
        *picture = cv::Mat();
    return problem;
}

} // namespace detail
} // namespace IPictureFile
