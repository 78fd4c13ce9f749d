#include "borderdetectfun.h"
#include "largestbox.h"

#include "core/imagedellfun.h"
#include "core/imagedellfun1.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

// Bilinear sample of src (8UC3) at column x, row y into out; nothing when the 2x2 square
// from (row, col) leaves src. Values truncated, capped at 255.
inline void sample(const cv::Mat &src, cv::Vec3b &out, float x, float y)
{
    const int col = static_cast<int>(x);
    const int row = static_cast<int>(y);
    if (row < 0 || col < 0 || row > src.rows - 2 || col > src.cols - 2)
        return;
    const float fx = x - col;
    const float fy = y - row;
    const cv::Vec3b *r0 = src.ptr<cv::Vec3b>(row);
    const cv::Vec3b *r1 = src.ptr<cv::Vec3b>(row + 1);
    for (int c = 0; c < 3; ++c) {
        const float v = r0[col][c] * (1 - fx) * (1 - fy) + r1[col][c] * (1 - fx) * fy
            + r0[col + 1][c] * fx * (1 - fy) + r1[col + 1][c] * fx * fy;
        out[c] = static_cast<uchar>(std::min(static_cast<int>(v), 255));
    }
}

// The work picture: src scaled by s = 800 / longSide (a float), bilinear. False for an
// empty src.
bool makeWork(const cv::Mat &src, int longSide, float *s, cv::Mat *work)
{
    if (src.empty())
        return false;
    *s = static_cast<float>(800.0 / longSide);
    const int W = static_cast<int>(src.cols * *s);
    const int H = static_cast<int>(src.rows * *s);
    // A strip many times taller than the work width is no page photo.
    if (W <= 0 || H <= 0 || H > 32 * 800)
        return false;
    cv::resize(src, *work, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    return true;
}

cv::Mat blurredGrey(const cv::Mat &work)
{
    cv::Mat grey;
    cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 1.0, 1.0);
    return grey;
}

double share(const cv::Mat &mask)
{
    return static_cast<float>(cv::countNonZero(mask == 255) / static_cast<double>(mask.total()));
}

// Keeps in mask only its outer region with the largest box, filled (8-connected). False,
// with mask unchanged, when mask has no region.
bool keepLargest(cv::Mat &mask)
{
    Contours contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty())
        return false;
    mask.setTo(0);
    cv::drawContours(mask, contours, largestBoxContour(contours), cv::Scalar(255), cv::FILLED,
                     cv::LINE_8);
    return true;
}

void clearFrame(cv::Mat &mask)
{
    mask.row(0).setTo(0);
    mask.row(mask.rows - 1).setTo(0);
    mask.col(0).setTo(0);
    mask.col(mask.cols - 1).setTo(0);
}

// Paints the work picture under the border mask and writes the painted colours back into
// src wherever a source pixel's work position lies on the mask (the bilinear sample of
// BorderDetectFun::bilinearInterPolate). The last row and column of src are never written;
// the paper's pixels are never touched.
void paintBack(cv::Mat &src, cv::Mat &work, const cv::Mat &border, float s)
{
    cv::Mat painted;
    cv::inpaint(work, border, painted, 5, cv::INPAINT_TELEA);
    work = painted;
    const int W = work.cols;
    const int H = work.rows;
    for (int y = 0; y <= src.rows - 2; ++y) {
        const float fy = y * s;
        const int yi = static_cast<int>(fy);
        if (yi >= H)
            continue;
        const uchar *maskRow = border.ptr<uchar>(yi);
        cv::Vec3b *out = src.ptr<cv::Vec3b>(y);
        for (int x = 0; x <= src.cols - 2; ++x) {
            const float fx = x * s;
            const int xi = static_cast<int>(fx);
            if (xi < W && maskRow[xi] == 255)
                sample(work, out[x], fx, fy);
        }
    }
}

// The view without a margin on every side; src itself when too small for one.
cv::Mat cutMargin(const cv::Mat &src, int margin)
{
    if (src.rows <= 2 * margin || src.cols <= 2 * margin)
        return src;
    return src(cv::Range(margin, src.rows - margin), cv::Range(margin, src.cols - margin));
}

} // namespace

void BorderDetectFun::bilinearInterPolate(cv::Mat src, cv::Mat dst, cv::Point pt, float x, float y)
{
    sample(src, dst.at<cv::Vec3b>(pt.y, pt.x), x, y);
}

cv::Mat BorderDetectFun::inpainDocument(cv::Mat src)
{
    float s = 0.0f;
    cv::Mat work;
    if (!makeWork(src, src.cols, &s, &work))
        return src;
    const int W = work.cols;
    const int H = work.rows;
    cv::Mat grey = blurredGrey(work);

    ImageDellFun dell;
    const cv::Mat edges = dell.getCannyMat(grey, 80);
    cv::Mat paper;
    cv::threshold(grey, paper, 30, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    paper.setTo(255, edges >= 101);
    paper.setTo(255, grey >= 81);

    const double paperShare = share(paper);
    if (paperShare < 0.3)
        return src;
    if (paperShare > 0.45) {
        // Coloured documents and whatever lies in the centre count as paper.
        for (int y = 0; y < H; ++y) {
            const cv::Vec3b *in = work.ptr<cv::Vec3b>(y);
            uchar *out = paper.ptr<uchar>(y);
            for (int x = 0; x < W; ++x) {
                const int hi = std::max({ in[x][0], in[x][1], in[x][2] });
                const int lo = std::min({ in[x][0], in[x][1], in[x][2] });
                if (hi > 45 && hi - lo >= 21)
                    out[x] = 255;
            }
        }
        paper(cv::Range(static_cast<int>(H * 0.25), static_cast<int>(H * 0.75)),
              cv::Range(static_cast<int>(W * 0.25), static_cast<int>(W * 0.75)))
            .setTo(255);
    }

    const cv::Mat cross
        = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(4, 4), cv::Point(2, 2));
    cv::dilate(paper, paper, cross);
    cv::erode(paper, paper, cross);

    if (!keepLargest(paper))
        return src;

    // Closing on a padded canvas, so that paper touching the picture's edge closes too.
    cv::Mat canvas = cv::Mat::zeros(static_cast<int>(H * 1.2), static_cast<int>(W * 1.2), CV_8UC1);
    const cv::Rect pasted(static_cast<int>(W * 0.1), static_cast<int>(H * 0.1), W, H);
    paper.copyTo(canvas(pasted));
    cv::dilate(canvas, canvas,
               cv::getStructuringElement(cv::MORPH_RECT, cv::Size(20, 20), cv::Point(10, 10)));
    cv::erode(canvas, canvas,
              cv::getStructuringElement(cv::MORPH_RECT, cv::Size(22, 22), cv::Point(11, 11)));
    ImageDellFun1 dell1;
    const Contours holes = dell1.getCountour(canvas);
    cv::drawContours(canvas, holes, -1, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    canvas(pasted).copyTo(paper);

    clearFrame(paper);
    cv::erode(paper, paper,
              cv::getStructuringElement(cv::MORPH_RECT, cv::Size(10, 10), cv::Point(5, 5)));
    const cv::Mat border = 255 - paper;

    paintBack(src, work, border, s);
    return cutMargin(src, 5);
}

cv::Mat BorderDetectFun::inpainDocument_book(cv::Mat src)
{
    float s = 0.0f;
    cv::Mat work;
    if (!makeWork(src, std::max(src.rows, src.cols), &s, &work))
        return src;
    cv::Mat mask = blurredGrey(work);
    cv::threshold(mask, mask, 60, 255, cv::THRESH_BINARY);
    if (!keepLargest(mask))
        return src;
    cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(20, 20)));
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
    const cv::Mat border = 255 - mask;
    paintBack(src, work, border, s);
    return src;
}

cv::Mat BorderDetectFun::inpainAncientBook(cv::Mat src)
{
    float s = 0.0f;
    cv::Mat work;
    if (!makeWork(src, src.cols, &s, &work))
        return src;
    const int W = work.cols;
    const int H = work.rows;
    cv::Mat mask;
    cv::cvtColor(work, mask, cv::COLOR_BGR2GRAY);
    cv::medianBlur(mask, mask, 5);
    cv::threshold(mask, mask, 30, 255, cv::THRESH_BINARY);
    for (int y = 0; y < H; ++y) {
        const cv::Vec3b *in = work.ptr<cv::Vec3b>(y);
        uchar *out = mask.ptr<uchar>(y);
        for (int x = 0; x < W; ++x)
            if (in[x][0] > 45 || in[x][1] > 45 || in[x][2] > 45)
                out[x] = 255;
    }
    if (share(mask) < 0.3)
        return src;
    cv::erode(mask, mask,
              cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(8, 8), cv::Point(4, 4)));
    cv::dilate(mask, mask,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(6, 6), cv::Point(3, 3)));
    if (!keepLargest(mask))
        return src;
    clearFrame(mask);
    cv::erode(mask, mask,
              cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(13, 13), cv::Point(6, 6)));
    const cv::Mat border = 255 - mask;
    paintBack(src, work, border, s);
    return cutMargin(src, 6);
}
