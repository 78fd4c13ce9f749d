// The laser path's results checked before they are reported: the pages must have the size of
// the book box the finger detector traces, and the split between them must lie in the spine
// band of that box where no text line crosses it. A result that fails is no result (-2).
#include "laser/redlinedell.h"

#include "book/textcrossing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Half width of the spine band about the book box's centre, as a share of the book's width.
constexpr float kSpineBand = 0.06f;
// A page's width and height against the book box's (half its width for one page of two).
constexpr float kSmallestPage = 0.6f;
constexpr float kLargestPage = 1.6f;

bool fits(const cv::Mat &page, float width, float height)
{
    if (page.empty() || !(width > 0.0f) || !(height > 0.0f))
        return false;
    const float w = page.cols / width;
    const float h = page.rows / height;
    return w >= kSmallestPage && w <= kLargestPage && h >= kSmallestPage && h <= kLargestPage;
}

} // namespace

cv::RotatedRect RedLineDell::traceBookBox(cv::Mat src, cv::Size workSize, bool useCot)
{
    cv::Mat work;
    cv::resize(src, work, workSize, 0, 0, cv::INTER_LINEAR);
    cv::Mat fingerMask = cv::Mat::zeros(workSize, CV_8UC1);
    const float scale = static_cast<float>(static_cast<double>(workSize.height) / src.rows);
    // fillMode 0: the fingers are found, nothing is painted.
    if (bookDetect.machineType == 2)
        return useCot ? bookDetect.detectFingerCot_K9Z(src, work, fingerMask, scale, 0)
                      : bookDetect.detectFinger_K9Z(src, work, fingerMask, scale, 0);
    return useCot ? bookDetect.detectFingerCot(src, work, fingerMask, scale, 0)
                  : bookDetect.detectFinger(src, work, fingerMask, scale, 0);
}

cv::Size2f RedLineDell::bookSize(cv::RotatedRect box, double scaleX, double scaleY)
{
    const float across = std::max(box.size.width, box.size.height);
    const float along = std::min(box.size.width, box.size.height);
    return { static_cast<float>(across * scaleX), static_cast<float>(along * scaleY) };
}

bool RedLineDell::inSpineBand(float x, cv::RotatedRect box)
{
    const float across = std::max(box.size.width, box.size.height);
    return across > 0.0f && std::fabs(x - box.center.x) <= kSpineBand * across;
}

bool RedLineDell::pagesFitBook(const cv::Mat &whole, const cv::Mat &left, const cv::Mat &right,
                               int splitPages, cv::Size2f book)
{
    if (splitPages == 0)
        return fits(whole, book.width, book.height);
    return fits(left, 0.5f * book.width, book.height)
        && fits(right, 0.5f * book.width, book.height);
}

bool RedLineDell::textCrossesSplit(cv::Mat picture, int column, int reach)
{
    cv::Mat grey;
    if (picture.channels() == 3)
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else
        grey = picture;
    // A gutter is a narrow band that text lines don't cross; print that leans (a turned
    // book's columns) may come close to the split without crossing the gutter beside it.
    for (int c = column - reach; c <= column + reach; ++c)
        if (textcrossing::crossedShare(grey, c - 3, c + 4) <= textcrossing::kMostCrossed)
            return false;
    return true;
}
