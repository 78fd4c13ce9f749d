// Where a document mask is zero, row by row, at the picture's full size.
#pragma once

#include <opencv2/core.hpp>

#include <utility>
#include <vector>

namespace colour {

// The runs of zeros of a full-size CV_8UC1 mask: either the mask itself, or a work-size
// mask as cv::resize with INTER_LINEAR would enlarge it, found without enlarging it. The
// enlargement's arithmetic is followed pixel by pixel only where the mask changes; where
// it holds 0 or 255 on both sides the enlarged pixel is known. (The arithmetic is checked
// against OpenCV once per process; should it ever differ, the mask is enlarged after all.)
class ZeroRuns
{
public:
    ZeroRuns() = default;
    // The rows of a full-size mask; an empty mask has no zeros.
    static ZeroRuns of(const cv::Mat &fullMask);
    // The rows of workMask (CV_8UC1) enlarged to full.
    static ZeroRuns enlarged(const cv::Mat &workMask, cv::Size full);

    bool empty() const { return mask_.empty(); }

    // Calls body(c0, c1) for every run [c0, c1) of zeros of row r, in order. Rows may be
    // asked for from several threads at once.
    template<typename Body> void forEach(int r, Body &&body) const
    {
        thread_local std::vector<std::pair<int, int>> runs;
        collect(r, runs);
        for (const auto &run : runs)
            body(run.first, run.second);
    }

private:
    void collect(int r, std::vector<std::pair<int, int>> &runs) const;

    cv::Mat mask_; // full-size, or the work-size mask
    bool enlarge_ = false; // mask_ is the work-size mask
    cv::Size full_;
    // Enlargement, per full-size column: source column, its weights; per row the same;
    // per source column the first full-size column that reads it or one after it.
    std::vector<int> xofs_, yofs_, firstX_;
    std::vector<short> xw_, yw_;
};

} // namespace colour
