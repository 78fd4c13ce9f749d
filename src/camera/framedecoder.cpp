/*
 * Turns a captured buffer into a QImage, choosing the decoder by the buffer's fourcc. MJPEG goes
 * through a TurboJPEG handle that MjpegDecoder keeps between frames, YUYV through integer
 * arithmetic. Images come from FrameBufferPool, and a null image is the one sign of failure, so
 * callers have to test for it.
 */
#include "camera/framedecoder.h"

#include "opencv/framebufferpool.h"
#include "platform/ivideodevice.h"

#include <turbojpeg.h>

#include <algorithm>

// The handle is null if TurboJPEG can't start, and decode() then returns a null image each time.
// One handle must not be used by two threads at once.
MjpegDecoder::MjpegDecoder() : m_handle(tjInitDecompress()) {}

MjpegDecoder::~MjpegDecoder()
{
    if (m_handle)
        tjDestroy(m_handle);
}

QImage MjpegDecoder::decode(const unsigned char *data, std::size_t size, const QSize &limit)
{
    if (!m_handle || !data || size < 4)
        return QImage();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(m_handle, data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourspace) != 0)
        return QImage();
    // The size comes from the JPEG header, so it is checked before an image of that size is
    // requested. A picture smaller than the limit is accepted and keeps its own size.
    if (width <= 0 || height <= 0 || width > limit.width() || height > limit.height())
        return QImage();
    QImage image = FrameBufferPool::newImage(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    // A frame cut short decodes with a warning (grey rest): it is dropped, not shown.
    if (tjDecompress2(m_handle, data, static_cast<unsigned long>(size), image.bits(), width,
                      image.bytesPerLine(), height, TJPF_BGRX, TJFLAG_FASTDCT) != 0)
        return QImage();
    return image;
}

namespace {

inline unsigned char clamp8(int v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

// Checks nothing itself: both buffers must hold height rows at their strides, which decodeYuyv()
// makes sure of beforehand.
void FrameDecoder::yuyvToArgb32(const unsigned char *src, int stride, unsigned char *dst,
                                int dstStride, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const unsigned char *s = src + std::size_t(y) * std::size_t(stride);
        unsigned char *d = dst + std::size_t(y) * std::size_t(dstStride);
        // Pairs of pixels; plain integer steps the compiler vectorises.
        for (int x = 0; x < width / 2; ++x) {
            const int y0 = s[4 * x], u = s[4 * x + 1], y1 = s[4 * x + 2], v = s[4 * x + 3];
            // Factors are in 256ths, and the 128 rounds before the shift by 8. With u and v at
            // 128, a y of 16 gives 128 >> 8 = 0 and a y of 235 gives 65390 >> 8 = 255. A y of 0
            // comes out negative, hence the clamp.
            const int c0 = 298 * (y0 - 16) + 128, c1 = 298 * (y1 - 16) + 128;
            const int dd = u - 128, e = v - 128;
            const int rr = 409 * e, gg = -100 * dd - 208 * e, bb = 516 * dd;
            d[8 * x + 0] = clamp8((c0 + bb) >> 8);
            d[8 * x + 1] = clamp8((c0 + gg) >> 8);
            d[8 * x + 2] = clamp8((c0 + rr) >> 8);
            d[8 * x + 3] = 255;
            d[8 * x + 4] = clamp8((c1 + bb) >> 8);
            d[8 * x + 5] = clamp8((c1 + gg) >> 8);
            d[8 * x + 6] = clamp8((c1 + rr) >> 8);
            d[8 * x + 7] = 255;
        }
    }
}

QImage FrameDecoder::decodeYuyv(const unsigned char *data, std::size_t bytes, const QSize &size,
                                int stride)
{
    const int w = size.width(), h = size.height();
    if (!data || w < 2 || h < 1)
        return QImage();
    // A stride of zero or less is taken as rows without padding.
    if (stride <= 0)
        stride = 2 * w;
    // The last row may come without its padding. For 640 x 480 with a stride of 1344, 1344 * 479 +
    // 1280 = 645056 bytes are enough, not 645120.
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
    // The announced frame size serves as the limit, so a JPEG larger than that is dropped.
    if (buffer.fourcc == kFourccMjpeg)
        return mjpeg.decode(buffer.data, buffer.bytesUsed, buffer.size);
    if (buffer.fourcc == kFourccYuyv)
        return decodeYuyv(buffer.data, buffer.bytesUsed, buffer.size, buffer.stride);
    return QImage();
}
