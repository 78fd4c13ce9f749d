// Document borders in camera pictures: detection, border inpainting, black border removal.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Stateless; calls on different pictures may run on any threads at once.
//
// A border is reported as an angle (degrees, the negated minimum-area box angle in the
// [-90, 0) convention, so in (0, 90]) and four corners: (x0, y0) = P0, (x1, y1) = P1,
// (x2, y2) = P3, (x3, y3) = P2 of the box's corners P0..P3, so the outline runs through
// the pairs 0, 1, 3, 2.
class BorderDetectFun
{
public:
    BorderDetectFun() = default;
    ~BorderDetectFun() = default;

    // The document with the largest box, in source pixels. With no outline in the mask:
    // angle 0 and the frame of the source (rounded down to even sizes). When the largest
    // box's sides are not a page's edges (supportedSides), the largest of the boxes of at
    // least half its area whose sides are; failing that, the largest with three such sides
    // whose fourth is a page's side in shade (a clear step up from the desk's level) or,
    // moved inwards, a page edge (a patch of desk joined to the page's outline) or, moved
    // out to where the page's sides end, the page's end beyond a shadow band across it.
    // Empty src, or no such box: nothing is written and the result is false.
    bool findboard(cv::Mat src, float *angle, float *x0, float *y0, float *x1, float *y1, float *x2,
                   float *y2, float *x3, float *y3);

    // Up to ten documents; each array holds at least ten floats. *count is set to 0 first
    // and ends as the number of boxes written. Corners are whole source pixels. Boxes whose
    // sides are not a page's edges (supportedSides) are not reported.
    void findEdge_onemore(cv::Mat src, int *count, float *angles, float *x0s, float *y0s,
                          float *x1s, float *y1s, float *x2s, float *y2s, float *x3s, float *y3s);

    // Variant for one device model's 4:3 camera. Nothing is written for an empty src or
    // when no outline is found.
    void findboard_VK9Z(cv::Mat src, float *angle, float *x0, float *y0, float *x1, float *y1,
                        float *x2, float *y2, float *x3, float *y3);

    // Paints the surround of the paper (8-bit BGR). Writes into src's pixels; returns a
    // view of src without a 5-pixel margin, or src itself when there is too little paper.
    cv::Mat inpainDocument(cv::Mat src);

    // As inpainDocument for a book page; returns src at full size.
    cv::Mat inpainDocument_book(cv::Mat src);

    // As inpainDocument for old, dim paper; the result loses 6 pixels on each side.
    cv::Mat inpainAncientBook(cv::Mat src);

    // Bilinear sample of src (8UC3) at column x, row y into dst at pt; nothing when the
    // 2x2 square leaves src.
    void bilinearInterPolate(cv::Mat src, cv::Mat dst, cv::Point pt, float x, float y);

    // Trims dark strips along the edges of a page picture: img becomes a view of the kept
    // region (no pixel is copied or changed).
    void blackBorderDell(cv::Mat &img);

    // Lines to cut on one side, from its fill profile (edge inwards); at least 1.
    int getBorderLen(std::vector<float> profile);

    // Appends the count of 255 bytes of each row of m (8UC1) to counts.
    void verticalProject(cv::Mat m, std::vector<int> *counts);

    // Two band records {first column, last column, first row, last row} into out[0..1]
    // (right) or out[2..3] (left).
    void detecBorder(cv::Mat m, bool right, int (*out)[4]);

    // value clamped to [low, high]; the upper bound wins when low > high.
    int dataLimit(int value, int low, int high);
};
