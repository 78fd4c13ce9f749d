// SealPattern: the black-and-white colour mode.
#include "colour/documentfront.h"
#include "colour/paperlight.h"
#include "colour/pixelloops.h"
#include "colour/regionutil.h"
#include "colour/scratch.h"
#include "colour/sealpattern.h"
#include "colour/zeroruns.h"
#include "core/freshpicture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// A stroke pixel next to print also lies this far below its neighbourhood's mean, as for a
// plain adaptive threshold.
constexpr int kStrokeContrast = 10;

// grey (CV_8UC1) thresholded in place: print against the light on its paper, and its strokes
// grown to a plain adaptive threshold's width. In a small picture a stroke is a pixel or two
// wide and its edges, blurred by the lens and the sensor, fall short of the print's full
// contrast to the paper; the contrast to the neighbourhood carries them. Only pixels beside
// print grow, so the noise and grain of bare paper stay white.
void thresholdPage(const cv::Mat &grey)
{
    cv::Mat mean;
    colour::localMean(grey, mean);
    cv::Mat print(grey.size(), CV_8UC1);
    colour::thresholdAgainstLight(grey, colour::paperLight(grey), mean, print);
    // beside: 0 on print and next to it. mean becomes 255 where a pixel lies less than the
    // stroke contrast below its neighbourhood.
    cv::Mat beside;
    cv::erode(print, beside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)),
              cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::subtract(mean, grey, mean);
    cv::compare(mean, cv::Scalar(kStrokeContrast), mean, cv::CMP_LE);
    cv::max(beside, mean, beside);
    cv::Mat out = grey; // a header on the caller's pixels
    cv::min(print, beside, out);
}

} // namespace

cv::Mat SealPattern::detectN_WhiteBlack(cv::Mat picture, char *)
{
    if (picture.channels() == 1) {
        cv::Mat bgr;
        cv::cvtColor(picture, bgr, cv::COLOR_GRAY2BGR);
        return detectN_WhiteBlack(bgr, nullptr);
    }
    if (picture.channels() < 3)
        return cv::Mat(picture.size(), CV_8UC1, cv::Scalar(255));

    colour::ScratchLease scratch;
    colour::DocumentFront front = colour::findDocumentFront(
        *this, picture, freshPicture(picture.rows, picture.cols, CV_8UC1), &scratch);
    cv::Mat page = front.grey; // the result; it starts as the grey picture
    CvRect rect = front.rect;
    const cv::Rect region = colour::effectRegion(page.size(), &rect);
    const bool fullSize = region.size() == page.size();
    // The region is thresholded in place; the grey outside it stays until whitened.
    thresholdPage(page(region));

    if (front.notRectangular) {
        // Everything outside the (eroded) document region becomes white.
        const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
        cv::erode(front.mask, front.mask, square, cv::Point(4, 4), 1, cv::BORDER_REPLICATE);
        const colour::ZeroRuns outside = colour::ZeroRuns::enlarged(front.mask, page.size());
        colour::forEachRow(page.rows, [&](int r) {
            uchar *p = page.ptr<uchar>(r);
            outside.forEach(r, [&](int c0, int c1) { std::fill(p + c0, p + c1, uchar(255)); });
        });
        return page;
    }

    if (!fullSize) {
        colour::forEachRow(page.rows, [&](int r) {
            uchar *p = page.ptr<uchar>(r);
            if (r < region.y || r >= region.y + region.height) {
                std::fill(p, p + page.cols, uchar(255));
                return;
            }
            std::fill(p, p + region.x, uchar(255));
            std::fill(p + region.x + region.width, p + page.cols, uchar(255));
        });
        return page;
    }
    // Only the inside of the rectangle (its first row and column excluded) stays.
    colour::forEachRow(page.rows, [&](int r) {
        uchar *n = page.ptr<uchar>(r);
        const bool rowInside = rect.y < r && r < rect.y + rect.height;
        for (int c = 0; c < page.cols; ++c)
            if (!(rowInside && rect.x < c && c < rect.x + rect.width))
                n[c] = 255;
    });
    return page;
}
