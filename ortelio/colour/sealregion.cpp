// SealPattern: finding the document region on the work copy.
#include "colour/regionutil.h"
#include "colour/sealpattern.h"

CvBox2D SealPattern::counterDetect(cv::Mat foreground, CvRect *rect, bool *notRectangular)
{
    return colour::largestRegion(foreground, rect, notRectangular);
}

bool SealPattern::isClearOutRegion(cv::Mat colour, cv::Mat mask, CvBox2D box)
{
    return colour::staysWholeWithoutRed(colour, mask, box);
}

cv::Mat SealPattern::clearRectOutPiex(cv::Mat picture, cv::Mat, cv::Mat, CvBox2D box, float scale,
                                      cv::Mat)
{
    // Only the size of picture is read, so its channel count does not matter; with scale 0.5 a box
    // centre at work x 100 lands at full-size x 200.
    return colour::boxMask(picture.size(), box, scale);
}
