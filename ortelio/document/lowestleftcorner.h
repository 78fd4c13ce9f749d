// The corner the quadrilateral orderings start from.
#pragma once

#include <opencv2/core.hpp>

// Index of the lowest of the corners left of meanX (largest y; the first wins ties); 0 when
// no corner left of meanX lies below row 0.
inline int lowestLeftCorner(const cv::Point (&corners)[4], int meanX)
{
    int lowest = 0;
    int maxY = (corners[0].x < meanX && corners[0].y > 0) ? corners[0].y : 0;
    for (int k = 1; k < 4; ++k) {
        if (corners[k].x < meanX && corners[k].y > maxY) {
            lowest = k;
            maxY = corners[k].y;
        }
    }
    return lowest;
}
