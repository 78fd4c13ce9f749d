// The document search that the black-and-white and seal-preserving modes share: grey
// picture, its work copy with the longer side at 1500 pixels, foreground mask, largest region.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

#include <array>

class SealPattern;

namespace colour {

class ScratchLease;

struct DocumentFront
{
    cv::Mat grey; // full-size CV_8UC1 grey picture
    float scale = 1.0f; // work = full x scale
    cv::Size workSize;
    cv::Mat mask; // work-size CV_8UC1: the filled document region (or all 255)
    CvRect rect {}; // document bounding rectangle at full size
    bool notRectangular = false;
    CvBox2D box {}; // document box in work coordinates
    // The ellipse that closed the mask and its anchor, at work scale: one pixel right of and
    // below its centre on the usual copy, half a pixel on the half-size one.
    cv::Size element { 9, 9 };
    cv::Point anchor { 5, 5 };
};

// Runs the search on an 8-bit picture of three or four channels (read only). The grey
// picture is written into greyBuffer when it has the picture's size and type CV_8UC1; the
// work pictures (and so mask) come from scratch when given, which must outlive front.
// coarse: a picture whose longer side lies over 1500 and up to 3000 pixels is searched on
// a copy of half its size (2 x 2 averages), with its smoothing and closing scaled to the
// usual copy of a 1920-pixel picture: the document's edges come within 2 pixels of the usual
// copy's, in a third of the time.
DocumentFront findDocumentFront(SealPattern &pattern, const cv::Mat &picture,
                                cv::Mat greyBuffer = cv::Mat(), ScratchLease *scratch = nullptr,
                                bool coarse = false);

// The plain search of the earlier variants on an 8-bit BGR picture (read only): the work
// copy's grey thresholded at 15, its largest region (kept only when it also stays whole
// without red). grey is left empty; mask is the region as the search left it.
DocumentFront findPlainFront(const cv::Mat &picture);

// Full-size CV_8UC1 document mask for front: the work mask eroded by a squareSide square
// (anchor 3, 3) and scaled up when the region is not rectangular, otherwise all 255.
cv::Mat plainDocumentMask(const DocumentFront &front, const cv::Size &size, int squareSide);

// Otsu's threshold level of a histogram of 8-bit values, as cv::threshold with THRESH_OTSU
// finds it for the picture counted (0 for an empty histogram).
int otsuLevel(const std::array<int, 256> &histogram);

} // namespace colour
