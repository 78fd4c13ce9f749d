#pragma once

#include <QImage>

#include <opencv2/core.hpp>

#include <cstddef>

// Reuse of large pixel buffers between conversions. A fresh buffer of tens of megabytes costs
// a page fault per page on first touch and a TLB shootdown on release, several times the copy
// into it; camera-sized pictures of the same size follow each other, so a released buffer is
// kept for the next one. Buffers below kMinBytes come from the ordinary allocators.
// Thread-safe; buffers may be released on any thread.
namespace FrameBufferPool {

constexpr size_t kMinBytes = size_t(8) << 20;
constexpr int kMaxIdle = 2; // idle buffers kept
constexpr size_t kMaxIdleBytes = size_t(160) << 20;

// A new matrix (continuous, own buffer); pooled when large.
cv::Mat newMat(int rows, int cols, int type);
// A new picture (uninitialised pixels); pooled when large.
QImage newImage(int width, int height, QImage::Format format);

// Bytes of the buffer newImage takes for a picture of that size and format.
size_t imageBytes(int width, int height, QImage::Format format);

// Makes a buffer of bytes ready in the background, every page already written, so that the
// next picture of that size costs no page faults: a camera asks for one when its stream
// starts, and the first frame finds it written while the sensor started. Does nothing when
// one is idle or on its way, or below kMinBytes. A picture of that size asked for meanwhile
// waits for it rather than taking a fresh buffer.
void prepare(size_t bytes);

// Frees the idle buffers (a window at rest, the cameras closed); buffers in use come back to
// the pool as before.
void releaseIdle();

// Number of idle buffers, and of buffers being prepared (for tests).
int idleCount();
int preparingCount();

} // namespace FrameBufferPool
