// The document search that the black-and-white and seal-preserving modes share: grey
// picture, work copy with its longer side at 1500 pixels, foreground mask, largest region.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

class SealPattern;

namespace colour {

struct DocumentFront
{
    cv::Mat grey;        // full-size CV_8UC1 grey picture
    float scale = 1.0f;  // work = full x scale
    cv::Size workSize;
    cv::Mat mask;        // work-size CV_8UC1: the filled document region (or all 255)
    CvRect rect{};       // document bounding rectangle at full size
    bool notRectangular = false;
    CvBox2D box{};       // document box in work coordinates
};

// Runs the search on an 8-bit picture of three or four channels (read only).
DocumentFront findDocumentFront(SealPattern &pattern, const cv::Mat &picture);

} // namespace colour
