// ImagePattern: document region, box clearing and the work region of the retinex.
#include "colour/imagepattern.h"
#include "colour/regionutil.h"

// The region tests answer exactly as SealPattern's; neither reads object state or tables.
CvBox2D ImagePattern::counterDetect(cv::Mat foreground, CvRect *rect, bool *notRectangular)
{
    return colour::largestRegion(foreground, rect, notRectangular);
}

bool ImagePattern::isClearOutRegion(cv::Mat colour, cv::Mat mask, CvBox2D box)
{
    return colour::staysWholeWithoutRed(colour, mask, box);
}

cv::Mat ImagePattern::clearRectOutPiex(cv::Mat picture, cv::Mat grey, cv::Mat, CvBox2D box,
                                       float scale, cv::Mat)
{
    const cv::Mat mask = colour::boxMask(picture.size(), box, scale);
    for (int r = 0; r < picture.rows; ++r) {
        cv::Vec3b *p = picture.ptr<cv::Vec3b>(r);
        uchar *g = grey.ptr<uchar>(r);
        const uchar *m = mask.ptr<uchar>(r);
        for (int c = 0; c < picture.cols; ++c) {
            // The channel limits spare dark but strongly coloured pixels: pure blue of 140 has a
            // grey of about 16, yet stays because 140 is over 29.
            const bool dark = g[c] <= 17 && p[c][0] <= 29 && p[c][1] <= 29 && p[c][2] <= 29;
            if (m[c] == 0 || dark) {
                // Both pictures are blackened together, since the compositions later read the grey
                // and the colour of the same pixel.
                g[c] = 0;
                p[c] = cv::Vec3b(0, 0, 0);
            }
        }
    }
    // Describes the box alone: dark pixels blackened inside it are still marked as inside.
    return mask;
}

cv::Mat ImagePattern::effectRegionMat(cv::Mat grey, CvRect *rect)
{
    // The clone gives the retinex pixels of its own; a plain view would let it overwrite grey,
    // which the compositions still read.
    return grey(colour::effectRegion(grey.size(), rect)).clone();
}

void ImagePattern::getMaxThroughValue(cv::Mat colour, cv::Mat target)
{
    colour::maxOfChannels(colour, target);
}

void ImagePattern::matScaleShow(cv::Mat, double, char *) { }
