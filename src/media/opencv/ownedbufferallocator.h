#pragma once

#include <opencv2/core.hpp>

#include <cstddef>

// Base of the allocators that let a cv::Mat own a buffer it did not allocate. A subclass
// says in deallocate() how the buffer goes; matrices that reallocate (create() with another
// size) get ordinary buffers from the default allocator. No UMat support.
class OwnedBufferAllocator : public cv::MatAllocator
{
public:
    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return cv::Mat::getDefaultAllocator()->allocate(dims, sizes, type, data, step, flags,
                                                        usage);
    }

    bool allocate(cv::UMatData *, cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        return false;
    }

    // mat, a header over bytes of pixels, made the first owner of them through this
    // allocator: deallocate() gets them (with userdata) when the last header goes.
    cv::Mat adopt(cv::Mat mat, uchar *pixels, size_t bytes, void *userdata = nullptr) const
    {
        auto *u = new cv::UMatData(this);
        u->data = u->origdata = pixels;
        u->size = bytes;
        u->userdata = userdata;
        mat.u = u;
        mat.addref();
        mat.allocator = const_cast<OwnedBufferAllocator *>(this);
        return mat;
    }
};
