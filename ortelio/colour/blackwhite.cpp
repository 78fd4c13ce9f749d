// SealPattern: the black-and-white colour mode.
#include "colour/documentfront.h"
#include "colour/pixelloops.h"
#include "colour/sealpattern.h"

#include <opencv2/imgproc.hpp>

cv::Mat SealPattern::detectN_WhiteBlack(cv::Mat picture, char *)
{
    if (picture.channels() == 1) {
        cv::Mat bgr;
        cv::cvtColor(picture, bgr, cv::COLOR_GRAY2BGR);
        return detectN_WhiteBlack(bgr, nullptr);
    }
    if (picture.channels() < 3)
        return cv::Mat(picture.size(), CV_8UC1, cv::Scalar(255));

    colour::DocumentFront front = colour::findDocumentFront(*this, picture);
    cv::Mat page = front.grey; // the result; it starts as the grey picture
    CvRect rect = front.rect;
    cv::Mat normalised = mccann(page, page, page, &rect);
    const bool fullSize = normalised.size() == page.size();

    if (front.notRectangular) {
        // Everything outside the (eroded) document region becomes white.
        const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
        cv::erode(front.mask, front.mask, square, cv::Point(4, 4), 1, cv::BORDER_REPLICATE);
        cv::Mat documentMask;
        cv::resize(front.mask, documentMask, page.size(), 0, 0, cv::INTER_LINEAR);
        const int x0 = fullSize ? 0 : rect.x;
        const int y0 = fullSize ? 0 : rect.y;
        colour::forEachRow(page.rows, [&](int r) {
            uchar *p = page.ptr<uchar>(r);
            const uchar *d = documentMask.ptr<uchar>(r);
            const int nr = r - y0;
            const uchar *n = (nr >= 0 && nr < normalised.rows) ? normalised.ptr<uchar>(nr)
                                                               : nullptr;
            for (int c = 0; c < page.cols; ++c) {
                if (d[c] == 0) {
                    p[c] = 255;
                    continue;
                }
                const int nc = c - x0;
                if (n && nc >= 0 && nc < normalised.cols)
                    p[c] = n[nc];
            }
        });
        return page;
    }

    if (!fullSize) {
        page.setTo(255);
        normalised.copyTo(page(cv::Rect(rect.x, rect.y, normalised.cols, normalised.rows)));
        return page;
    }
    // Only the inside of the rectangle (its first row and column excluded) stays.
    colour::forEachRow(normalised.rows, [&](int r) {
        uchar *n = normalised.ptr<uchar>(r);
        const bool rowInside = rect.y < r && r < rect.y + rect.height;
        for (int c = 0; c < normalised.cols; ++c)
            if (!(rowInside && rect.x < c && c < rect.x + rect.width))
                n[c] = 255;
    });
    return normalised;
}
