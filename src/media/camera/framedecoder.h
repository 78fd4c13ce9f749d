#pragma once

// Decoding of device buffers into 32-bit pictures, on the camera thread.
//
// MJPEG becomes RGB32 (TurboJPEG straight into the picture's buffer); YUYV becomes ARGB32
// (bytes B, G, R, 255) by the integer BT.601 studio-range formula, reading the rows at the
// buffer's own stride. A buffer that is flagged, cut short, or claims a size larger than the
// mode gives a null picture.

#include <QImage>
#include <QSize>

#include <cstddef>

struct VideoBuffer;

class MjpegDecoder
{
public:
    MjpegDecoder();
    ~MjpegDecoder();
    MjpegDecoder(const MjpegDecoder &) = delete;
    MjpegDecoder &operator=(const MjpegDecoder &) = delete;

    // The picture at the size its header gives (at most limit); null when damaged.
    QImage decode(const unsigned char *data, std::size_t size, const QSize &limit);

private:
    void *m_handle = nullptr;
};

namespace FrameDecoder {
// One YUYV frame of size with rows of stride bytes into dst (4 bytes a pixel).
void yuyvToArgb32(const unsigned char *src, int stride, unsigned char *dst, int dstStride,
                  int width, int height);
// The YUYV buffer as an ARGB32 picture; null when bytes cannot hold size at stride.
QImage decodeYuyv(const unsigned char *data, std::size_t bytes, const QSize &size, int stride);
// Either format; null for a flagged, short or oversized buffer.
QImage decode(MjpegDecoder &mjpeg, const VideoBuffer &buffer);
} // namespace FrameDecoder
