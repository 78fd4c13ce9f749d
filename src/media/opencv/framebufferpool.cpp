#include "framebufferpool.h"

#include "ownedbufferallocator.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr size_t kAlign = 64;
constexpr size_t kHeader = kAlign; // holds the capacity in front of the pixels

struct Pool
{
    std::mutex mutex;
    std::vector<uchar *> idle; // block starts, oldest first
    size_t idleBytes = 0;
};

Pool &pool()
{
    static auto *p = new Pool; // never destroyed: buffers may come back during exit
    return *p;
}

size_t &capacityOf(uchar *block)
{
    return *reinterpret_cast<size_t *>(block);
}

// Pixels of at least bytes, 64-byte aligned.
uchar *acquire(size_t bytes)
{
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        for (auto it = p.idle.begin(); it != p.idle.end(); ++it) {
            uchar *block = *it;
            if (capacityOf(block) == bytes) {
                p.idle.erase(it);
                p.idleBytes -= bytes;
                return block + kHeader;
            }
        }
    }
    const size_t total = (kHeader + bytes + kAlign - 1) / kAlign * kAlign;
    auto *block = static_cast<uchar *>(std::aligned_alloc(kAlign, total));
    if (!block)
        throw std::bad_alloc();
    capacityOf(block) = bytes;
    return block + kHeader;
}

void release(void *pixels)
{
    if (!pixels)
        return;
    uchar *block = static_cast<uchar *>(pixels) - kHeader;
    const size_t bytes = capacityOf(block);
    std::vector<uchar *> drop;
    {
        Pool &p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        p.idle.push_back(block);
        p.idleBytes += bytes;
        while (p.idle.size() > size_t(FrameBufferPool::kMaxIdle)
               || p.idleBytes > FrameBufferPool::kMaxIdleBytes) {
            p.idleBytes -= capacityOf(p.idle.front());
            drop.push_back(p.idle.front());
            p.idle.erase(p.idle.begin());
        }
    }
    for (uchar *b : drop)
        std::free(b);
}

// Matrices over pooled buffers hand them back when their last header goes.
class PooledAllocator final : public OwnedBufferAllocator
{
public:
    void deallocate(cv::UMatData *u) const override
    {
        if (!u)
            return;
        release(u->origdata);
        delete u;
    }
};

const PooledAllocator &pooledAllocator()
{
    static const auto *a = new PooledAllocator;
    return *a;
}

} // namespace

namespace FrameBufferPool {

cv::Mat newMat(int rows, int cols, int type)
{
    const size_t bytes = size_t(rows) * size_t(cols) * CV_ELEM_SIZE(type);
    if (rows <= 0 || cols <= 0 || bytes < kMinBytes)
        return cv::Mat(rows, cols, type);
    uchar *pixels = acquire(bytes);
    return pooledAllocator().adopt(cv::Mat(rows, cols, type, pixels), pixels, bytes);
}

QImage newImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const size_t bytesPerLine = ((size_t(width) * depth + 31) / 32) * 4;
    const size_t bytes = bytesPerLine * size_t(height);
    if (bytes < kMinBytes || bytesPerLine > size_t(INT_MAX))
        return QImage(width, height, format);
    uchar *pixels = acquire(bytes);
    QImage image(pixels, width, height, int(bytesPerLine), format, release, pixels);
    if (image.isNull())
        release(pixels);
    return image;
}

int idleCount()
{
    std::lock_guard<std::mutex> lock(pool().mutex);
    return int(pool().idle.size());
}

} // namespace FrameBufferPool
