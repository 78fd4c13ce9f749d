/*
 * Turns one device buffer into a QImage with memory of its own. decode() picks the path by fourcc:
 * MJPEG goes to the TurboJPEG handle kept in MjpegDecoder, YUYV through decodeYuyv(), which checks
 * the sizes before yuyvToArgb32() converts row by row. Failures on either path come back as a null
 * picture, so callers need a single test.
 */
#include "camera/framedecoder.h"

#include "opencv/framebufferpool.h"
#include "platform/ivideodevice.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

MjpegDecoder::MjpegDecoder()
    : m_handle(tjInitDecompress())
{
}

MjpegDecoder::~MjpegDecoder()
{
    if (m_handle)
        tjDestroy(m_handle);
}

QImage MjpegDecoder::decode(const unsigned char *data, std::size_t size, const QSize &limit)
{
    // The handle is null when TurboJPEG could not be set up; every decode then gives a null
    // picture.
    if (!m_handle || !data || size < 4)
        return QImage();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(m_handle, data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourspace)
        != 0)
        return QImage();
    // Checked before memory is requested. A picture smaller than the mode passes and keeps its own
    // size.
    if (width <= 0 || height <= 0 || width > limit.width() || height > limit.height())
        return QImage();
    QImage image = FrameBufferPool::newImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    // A frame cut short decodes with a warning (grey rest): it is dropped, not shown.
    if (tjDecompress2(m_handle, data, static_cast<unsigned long>(size), image.bits(), width,
                      image.bytesPerLine(), height, TJPF_BGRX, TJFLAG_FASTDCT)
        != 0)
        return QImage();
    return image;
}

namespace {

inline std::uint32_t clamp8(int v)
{
    // Strong colours leave the byte range: Y 255 with V 255 gives (71350 + 51943) >> 8 = 481 for
    // red, stored as 255.
    return std::uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One output pixel, bytes B, G, R, 255 in memory (little-endian 0xAARRGGBB).
inline std::uint32_t argb(int c, int rr, int gg, int bb)
{
    return 0xff000000u | clamp8((c + rr) >> 8) << 16 | clamp8((c + gg) >> 8) << 8
        | clamp8((c + bb) >> 8);
}

// One row. Shaped for the vectoriser: one 32-bit load per pixel pair, integer steps, two
// 32-bit stores; built for AVX2 too and chosen at run time where the processor has it.
__attribute__((target_clones("avx2", "default"))) void
yuyvRow(const unsigned char *__restrict src, std::uint32_t *__restrict dst, int pairs)
{
    for (int k = 0; k < pairs; ++k) {
        std::uint32_t q;
        std::memcpy(&q, src + 4 * k, 4);
        // The four bytes are Y0, U, Y1, V; both pixels share one U and V.
        const int y0 = int(q & 0xff), u = int(q >> 8 & 0xff), y1 = int(q >> 16 & 0xff),
                  v = int(q >> 24);
        const int d = u - 128, e = v - 128;
        const int rr = 409 * e, gg = -100 * d - 208 * e, bb = 516 * d;
        // Factors are scaled by 256 and 128 rounds to nearest. With neutral chroma, Y 16 gives 128
        // >> 8 = 0 and Y 235 gives 65390 >> 8 = 255.
        dst[2 * k] = argb(298 * (y0 - 16) + 128, rr, gg, bb);
        dst[2 * k + 1] = argb(298 * (y1 - 16) + 128, rr, gg, bb);
    }
}

} // namespace

void FrameDecoder::yuyvToArgb32(const unsigned char *src, int stride, unsigned char *dst,
                                int dstStride, int width, int height)
{
    for (int y = 0; y < height; ++y)
        yuyvRow(src + std::size_t(y) * std::size_t(stride),
                reinterpret_cast<std::uint32_t *>(dst + std::size_t(y) * std::size_t(dstStride)),
                width / 2);
}

QImage FrameDecoder::decodeYuyv(const unsigned char *data, std::size_t bytes, const QSize &size,
                                int stride)
{
    const int w = size.width(), h = size.height();
    if (!data || w < 2 || h < 1)
        return QImage();
    // No stride given means packed rows of two bytes a pixel.
    if (stride <= 0)
        stride = 2 * w;
    // The last row may lack its padding: 640x480 at stride 1344 needs 1344 * 479 + 1280 = 645056
    // bytes, not 645120.
    if (stride < 2 * w || bytes < std::size_t(stride) * std::size_t(h - 1) + std::size_t(2 * w))
        return QImage();
    QImage image = FrameBufferPool::newImage(w, h, QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();
    yuyvToArgb32(data, stride, image.bits(), image.bytesPerLine(), w, h);
    return image;
}

QImage FrameDecoder::decode(MjpegDecoder &mjpeg, const VideoBuffer &buffer)
{
    if (buffer.error || !buffer.data)
        return QImage();
    if (buffer.fourcc == kFourccMjpeg)
        return mjpeg.decode(buffer.data, buffer.bytesUsed, buffer.size);
    if (buffer.fourcc == kFourccYuyv)
        return decodeYuyv(buffer.data, buffer.bytesUsed, buffer.size, buffer.stride);
    return QImage();
}
