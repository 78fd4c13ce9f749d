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
    // The region is thresholded in place against the light on its paper; the grey outside
    // it stays until whitened.
    const cv::Mat work = page(region);
    colour::thresholdAgainstLight(work, colour::paperLight(work), work);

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
