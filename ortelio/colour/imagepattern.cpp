// ImagePattern: the retinex-based modes and their compositions.
#include "colour/imagepattern.h"

#include "colour/documentfront.h"
#include "colour/msrcr1.h"
#include "colour/regionutil.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The region's value for pixel (r, c): a region of the grey picture's full size is read at
// the pixel's own place, a smaller one relative to the rectangle's origin.
struct RegionReader
{
    const cv::Mat &region;
    const CvRect &rect;
    bool fullSize;

    // No bounds check: for a smaller region the caller must first rule out pixels outside rect.
    // With rect at x = 100, y = 50, pixel (60, 120) reads region (10, 20).
    uchar at(int r, int c) const
    {
        return fullSize ? region.at<uchar>(r, c) : region.at<uchar>(r - rect.y, c - rect.x);
    }
};

// The right and bottom edges are exclusive: x = 10 and width 5 cover columns 10 to 14.
bool outside(const CvRect &rect, int r, int c)
{
    return c < rect.x || c >= rect.x + rect.width || r < rect.y || r >= rect.y + rect.height;
}

} // namespace

cv::Mat ImagePattern::runMode(cv::Mat picture, Delivery delivery)
{
    cv::Mat grey;
    if (delivery == Delivery::Colour)
        grey = enHanceRed_Gray(picture);
    else
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);

    // Searched before anything is blackened, so the search sees the picture as it was given.
    const colour::DocumentFront front = colour::findPlainFront(picture);
    CvRect rect = front.rect;

    // Box and work copy are both at work scale, so the ratio needs no conversion: a 900 x 1300 box
    // in 1125 x 1500 covers 0.69 and the surroundings are cleared. From 0.9 up nothing is cleared,
    // not even the dark pixels inside the box.
    const float coverage = (front.box.size.width * front.box.size.height)
        / static_cast<float>(front.workSize.height * front.workSize.width);
    if (static_cast<double>(coverage) < 0.9)
        clearRectOutPiex(picture, grey, cv::Mat(), front.box, front.scale, cv::Mat());

    // Must follow the clearing, so that the retinex works on the cleared grey. rect may come back
    // enlarged, and the compositions need that same rect to find their place in region.
    cv::Mat region = effectRegionMat(grey, &rect);
    const cv::Mat documentMask = colour::plainDocumentMask(front, picture.size(), 6);

    Msrcr1 retinex;
    double weights[] = { 1.0 };
    double sigmas[] = { 30.0 };
    // The header shares region's pixels without copying, so what the retinex writes through it
    // lands in region, while grey keeps the values the compositions test.
    IplImage header = cvIplImage(region);
    retinex.MultiScaleRetinex(&header, 1, weights, sigmas, 270, 270);

    if (delivery == Delivery::Colour)
        return addColor_sealPattern(picture, grey, region, cv::Mat(), &rect, documentMask);
    return addOutRect_grayPattern(grey, region, &rect, documentMask);
}

cv::Mat ImagePattern::binaryPatternN(cv::Mat picture, char *)
{
    if (picture.channels() < 3)
        return cv::Mat();
    return runMode(picture, Delivery::Grey);
}

void ImagePattern::sealPattern(cv::Mat picture, char *)
{
    if (picture.channels() < 3)
        return;
    // The page has the size and type of an 8-bit BGR picture, so copyTo fills the existing buffer
    // and the caller sees the result; a reallocation would reach only this local Mat.
    runMode(picture, Delivery::Colour).copyTo(picture);
}

cv::Mat ImagePattern::addOutRect_grayPattern(cv::Mat grey, cv::Mat region, CvRect *rect,
                                             cv::Mat mask)
{
    const CvRect r0 = *rect;
    const RegionReader e { region, r0, region.size() == grey.size() };
    cv::Mat page(grey.size(), CV_8UC1);
    for (int r = 0; r < grey.rows; ++r)
        for (int c = 0; c < grey.cols; ++c) {
            // Off the mask, pixels darker than 55 turn white, which includes those
            // clearRectOutPiex set to 0. On the mask even a black pixel takes the retinex value.
            uchar v;
            if (outside(r0, r, c))
                v = 255;
            else if (mask.at<uchar>(r, c) != 0)
                v = e.at(r, c);
            else if (grey.at<uchar>(r, c) < 55)
                v = 255;
            else
                v = e.at(r, c);
            page.at<uchar>(r, c) = v;
        }
    return page;
}

cv::Mat ImagePattern::enHanceRed_Gray(cv::Mat picture)
{
    cv::Mat grey(picture.size(), CV_8UC1);
    for (int r = 0; r < picture.rows; ++r) {
        const cv::Vec3b *p = picture.ptr<cv::Vec3b>(r);
        uchar *g = grey.ptr<uchar>(r);
        for (int c = 0; c < picture.cols; ++c) {
            // Channel 2 is red in BGR order: pure red gives 149 here, where the usual weight of
            // 0.299 would give 76. The cast truncates.
            const int v = static_cast<int>((0.587 * p[c][2] + 0.299 * p[c][1]) + 0.114 * p[c][0]);
            g[c] = static_cast<uchar>(std::min(255, v));
        }
    }
    return grey;
}

cv::Mat ImagePattern::addColor_sealPattern(cv::Mat picture, cv::Mat grey, cv::Mat region, cv::Mat,
                                           CvRect *rect, cv::Mat mask)
{
    const CvRect r0 = *rect;
    const RegionReader e { region, r0, region.size() == grey.size() };
    cv::Mat out(picture.size(), CV_8UC3);
    for (int r = 0; r < picture.rows; ++r)
        for (int c = 0; c < picture.cols; ++c) {
            const cv::Vec3b p = picture.at<cv::Vec3b>(r, c);
            cv::Vec3b &o = out.at<cv::Vec3b>(r, c);
            if (outside(r0, r, c)) {
                o = cv::Vec3b(255, 255, 255);
                continue;
            }
            const int y = grey.at<uchar>(r, c);
            const int ev = e.at(r, c);
            if (mask.at<uchar>(r, c) != 0) {
                // Black has no channel ratios to carry over, so the retinex value is used as a
                // neutral grey.
                if (y == 0) {
                    o = cv::Vec3b::all(static_cast<uchar>(ev));
                    continue;
                }
                // One factor for all three channels keeps their proportions until one clips: y =
                // 99 and ev = 200 give w = 2, so 100 becomes 200 and 140 stops at 255.
                const float w = static_cast<float>(static_cast<double>(ev) / (y + 1));
                for (int ch = 0; ch < 3; ++ch)
                    o[ch] = static_cast<uchar>(
                        std::min(255, static_cast<int>(static_cast<float>(p[ch]) * w)));
            } else if (y > 54) {
                // The power 0.7 draws each channel's ratio to the grey towards 1, which mutes the
                // colour off the mask: with y = 100 and ev = 120, a channel of 200 gives 194
                // instead of 240. y is at least 55 here, so the division is defined.
                for (int ch = 0; ch < 3; ++ch) {
                    const double v = std::pow(static_cast<double>(p[ch]) / y, 0.7) * ev;
                    o[ch] = static_cast<uchar>(std::min(255, static_cast<int>(v)));
                }
            } else {
                // Grey of 54 or less off the mask, the same cut as in addOutRect_grayPattern.
                o = cv::Vec3b(255, 255, 255);
            }
        }
    return out;
}
