// The PNG check: libpng inflates every row, checks every chunk's CRC and the zlib stream's
// checksum; any error or warning refuses the picture, and so do bytes after its end.

#include "opencv/ipicturefile_p.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace IPictureFile {
namespace detail {

namespace {

struct PngReading
{
    const Input *input;
    qint64 offset = 0;
    bool ended = false; // the data stopped before what libpng asked for
};

[[noreturn]] void pngStop(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarningStops(png_structp png, png_const_charp message)
{
    pngStop(png, message);
}

void pngRead(png_structp png, png_bytep out, size_t count)
{
    auto *reading = static_cast<PngReading *>(png_get_io_ptr(png));
    size_t done = 0;
    while (done < count) {
        const qint64 got = reading->input->read(reading->offset, out + done, qint64(count - done));
        if (got <= 0) {
            reading->ended = got == 0;
            png_error(png, "read error");
        }
        reading->offset += got;
        done += size_t(got);
    }
}

} // namespace

bool isPng(const uchar *head, qint64 size)
{
    static const uchar signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    return size >= 8 && std::memcmp(head, signature, 8) == 0;
}

namespace {

// What lives through libpng's jumps: held by the caller's frame.
struct PngBuffers
{
    std::vector<uchar> row;
    std::vector<png_bytep> rows;
    cv::Mat decoded;
};

// The decode between libpng's jumps: no C++ object lives in this frame.
Problem pngVerdict(png_structp png, png_infop info, PngReading &reading, PngBuffers &buffers,
                   qint64 maxPixels, QSize *size, bool headerOnly, bool keep)
{
    if (setjmp(png_jmpbuf(png)))
        return reading.ended ? Problem::Truncated : Problem::Unreadable;
    png_set_read_fn(png, &reading, pngRead);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 0);
    // A colour profile that merely differs from sRGB's is no damage.
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (size)
        *size = QSize(int(width), int(height));
    if (qint64(width) * qint64(height) > maxPixels)
        return Problem::TooLarge;
    if (headerOnly)
        return Problem::None;
    const int colour = png_get_color_type(png, info);
    const bool alpha
        = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if ((colour & PNG_COLOR_MASK_COLOR) == 0 && alpha)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (png_get_bit_depth(png, info) == 16)
        png_set_swap(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info) == 16 ? CV_16U : CV_8U;
    if (keep) {
        buffers.decoded.create(int(height), int(width), CV_MAKETYPE(depth, channels));
        buffers.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            buffers.rows[y] = buffers.decoded.ptr(int(y));
        png_read_image(png, buffers.rows.data());
    } else {
        buffers.row.resize(png_get_rowbytes(png, info));
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, buffers.row.data(), nullptr);
    }
    png_read_end(png, nullptr);
    // Bytes after the end: the file was written over or padded.
    return reading.offset == reading.input->size ? Problem::None : Problem::Unreadable;
}

} // namespace

Problem judgePng(const Input &input, qint64 maxPixels, QSize *size, bool headerOnly,
                 cv::Mat *picture)
{
    png_structp png
        = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngStop, pngWarningStops);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Problem::Unreadable;
    }
    PngReading reading;
    reading.input = &input;
    PngBuffers buffers;
    const Problem problem
        = pngVerdict(png, info, reading, buffers, maxPixels, size, headerOnly, picture != nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (problem == Problem::None && picture && !headerOnly)
        *picture = buffers.decoded;
    return problem;
}

} // namespace detail
} // namespace IPictureFile
