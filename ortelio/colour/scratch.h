// Work buffers of the document colour modes, kept between calls.
//
// A camera-sized intermediate picture that is allocated fresh on every call costs more in
// page faults than the filtering done in it. The modes therefore borrow their intermediate
// pictures from one set of buffers kept for the process. One call at a time holds the set;
// a call that finds it in use gets fresh pictures, so calls from several threads never wait
// on each other. Borrowed pictures must not outlive the lease (never return them).
#pragma once

#include <opencv2/core.hpp>

namespace colour {

class ScratchLease
{
public:
    enum Slot { Copy, Background, Grey, Normalised, WorkGrey, WorkMask, SlotCount };

    ScratchLease();
    ~ScratchLease();
    ScratchLease(const ScratchLease &) = delete;
    ScratchLease &operator=(const ScratchLease &) = delete;

    // A continuous size x type picture (contents undefined): slot's buffer when the set is
    // held, otherwise a new picture.
    cv::Mat take(Slot slot, cv::Size size, int type);

private:
    bool held_;
};

} // namespace colour
