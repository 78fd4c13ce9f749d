// Page clean-up and combination: black top and bottom bands, border inpainting, the blank
// test and the side-by-side spread.
#include "laser/redlinedell.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// Counts pixels below 40 in row y, leaving out the last column.
int darkCount(const cv::Mat &grey, int y)
{
    const uchar *p = grey.ptr<uchar>(y);
    int n = 0;
    for (int x = 0; x < grey.cols - 1; ++x)
        n += p[x] < 40;
    return n;
}

} // namespace

// Finds black bands touching the top and bottom edges. The caller must preset range, since an
// entry is written only when its band is shallow enough. With 1000 rows each scan covers about 120
// rows, but a band reaching 80 or more rows deep leaves its entry unchanged.
void RedLineDell::getPageBlackBorder(cv::Mat grey, int *range)
{
    const int R = grey.rows, C = grey.cols;
    const int band = static_cast<int>(R * 0.12);
    const int T = static_cast<int>(C * 0.75);
    const int limit = static_cast<int>(R * 0.08);
    int c = R - 1;
    for (int i = R - 1; i > R - band && i >= 0; --i) {
        if (darkCount(grey, i) <= T)
            break;
        c = i;
    }
    int g = 0;
    for (int j = 0; j < band && j < R; ++j) {
        if (darkCount(grey, j) <= T)
            break;
        g = j;
    }
    // Here g is the last dark row of the top band, or 0 if there is none.
    if (g < limit)
        range[0] = g;
    if (c > R - 1 - limit)
        range[1] = c;
}

// Cleans strips at the top, bottom and outer side; the fold side gets none. The strips are views
// into the page's own pixels.
cv::Mat RedLineDell::imageInpain(cv::Mat page, bool leftPage)
{
    const int R = page.rows, C = page.cols;
    const int t = static_cast<int>(R * 0.04);
    if (t > 0) {
        borderDetect.inpainDocument_book(page(cv::Range(0, t), cv::Range::all()));
        borderDetect.inpainDocument_book(page(cv::Range(R - t, R), cv::Range::all()));
    }
    const int P = static_cast<int>(C * 0.05);
    if (P > 0)
        borderDetect.inpainDocument_book(leftPage ? page(cv::Range::all(), cv::Range(0, P))
                                                  : page(cv::Range::all(), cv::Range(C - P, C)));
    // The result is a view, not a copy, and the page must exceed 20 pixels each way to leave
    // anything.
    return page(cv::Range(10, R - 10), cv::Range(10, C - 10));
}

// Needs more than 200 rows and x0 below x1, or the region is empty.
bool RedLineDell::isWhitePaper(cv::Mat page, int x0, int x1)
{
    cv::Mat grey;
    cv::cvtColor(page(cv::Range(100, page.rows - 100), cv::Range(x0, x1)), grey,
                 cv::COLOR_BGR2GRAY);
    imageFun.localBinary(grey, grey, 5, 31, 31);
    cv::dilate(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, { 8, 8 }), cv::Point(4, 4));
    // Eroding by more than the dilation added closes small gaps yet drops specks: a white run of 5
    // pixels grows to 12 and ends at 3, one of 2 vanishes.
    cv::erode(grey, grey, cv::getStructuringElement(cv::MORPH_RECT, { 10, 10 }), cv::Point(5, 5));
    return cv::countNonZero(grey == 255) < 151;
}

cv::Mat RedLineDell::conbineLRImage(cv::Mat left, cv::Mat right)
{
    const int rows = std::max(left.rows, right.rows);
    cv::Mat whole(rows, left.cols + right.cols, CV_8UC3, cv::Scalar::all(0));
    // The shorter page is centred on black, with an odd spare row going below it.
    left.copyTo(whole(cv::Rect(0, (rows - left.rows) / 2, left.cols, left.rows)));
    right.copyTo(whole(cv::Rect(left.cols, (rows - right.rows) / 2, right.cols, right.rows)));
    return whole;
}

// Paints the dark run at the top of each column light grey, stopping at the first pixel of 40 or
// more. Column x is included, and grey itself is not updated.
void RedLineDell::bookBorderCompensate(cv::Mat page, cv::Mat grey, int x, bool leftPage)
{
    if (page.empty() || page.type() != CV_8UC3 || grey.type() != CV_8UC1
        || grey.size() != page.size())
        return;
    const int first = leftPage ? 0 : std::max(x, 0);
    const int last = leftPage ? std::min(x, page.cols - 1) : page.cols - 1;
    for (int c = first; c <= last; ++c)
        for (int y = 0; y < page.rows && grey.at<uchar>(y, c) < 40; ++y)
            page.at<cv::Vec3b>(y, c) = cv::Vec3b(240, 240, 240);
}
