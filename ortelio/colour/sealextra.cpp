// SealPattern: further picture operations (text darkening, margin clearing, per-pixel
// masks, largest region, global binarisation, edge-weighted tone mapping).
#include "colour/blendtables.h"
#include "colour/regionutil.h"
#include "colour/sealpattern.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

// The Mat is passed by value but shares its pixels, so the caller's picture is changed in place. A
// value of 99 becomes 255 and 100 stays.
void SealPattern::detectBlackPiex(cv::Mat grey)
{
    for (int r = 0; r < grey.rows; ++r) {
        uchar *g = grey.ptr<uchar>(r);
        for (int c = 0; c < grey.cols; ++c)
            if (g[c] < 100)
                g[c] = 255;
    }
}

// The result reaches the caller only through the pixels that target already shares; a buffer
// allocated for it further down would be lost on return.
void SealPattern::getMaxThroughValue(cv::Mat colour, cv::Mat target)
{
    colour::maxOfChannels(colour, target);
}

cv::Mat SealPattern::getSealMat(cv::Mat colour)
{
    cv::Mat mask = cv::Mat::zeros(colour.rows, colour.cols, CV_8UC1);
    for (int r = 0; r < colour.rows; ++r) {
        const cv::Vec3b *p = colour.ptr<cv::Vec3b>(r);
        uchar *m = mask.ptr<uchar>(r);
        for (int c = 0; c < colour.cols; ++c) {
            const int b = p[c][0], g = p[c][1], red = p[c][2];
            // Red must lead both other channels by more than 20: with blue 100 and green 110, red
            // 131 is marked and red 130 is not.
            if (red - b > 20 && red - g > 20)
                m[c] = 255;
        }
    }
    return mask;
}

void SealPattern::clearOutRegion(cv::Mat size, cv::Mat picture, cv::Mat mask, CvRect rect)
{
    // These bounds keep two pixels clear at the left and top and keep the pixel past a hit inside
    // the picture. With 100 rows and a rectangle over all of them, rows 2 to 98 are visited, so r
    // + 1 and r - 1 stay valid. Only the dimensions of size are used; picture and mask must be at
    // least as large.
    const int left = std::max(rect.x, 2);
    const int right = std::min(size.cols - 3, rect.x + rect.width);
    const int top = std::max(rect.y, 2);
    const int bottom = std::min(size.rows - 2, rect.y + rect.height);
    const auto whiten
        = [&](int r, int c) { picture.at<cv::Vec3b>(r, c) = cv::Vec3b(255, 255, 255); };
    const auto hit = [&](int r, int c) { return mask.at<uchar>(r, c) > 25; };

    // From each side inwards up to the first mask pixel, which is whitened with the pixel
    // just past it.
    if (left < right) {
        // Each scan tests the mask, which is never written here, so whitening by one side does not
        // affect the next. A column or row without a hit turns white along the whole scan.
        for (int c = left; c < right; ++c)
            for (int r = top; r < bottom; ++r) {
                whiten(r, c);
                if (hit(r, c)) {
                    whiten(r + 1, c);
                    break;
                }
            }
        for (int c = left; c < right; ++c)
            for (int r = bottom; r > top; --r) {
                whiten(r, c);
                if (hit(r, c)) {
                    whiten(r - 1, c);
                    break;
                }
            }
    }
    if (top < bottom) {
        for (int r = top; r < bottom; ++r)
            for (int c = left; c < right; ++c) {
                whiten(r, c);
                if (hit(r, c)) {
                    whiten(r, c + 1);
                    break;
                }
            }
        for (int r = top; r < bottom; ++r)
            for (int c = right; c > left; --c) {
                whiten(r, c);
                if (hit(r, c)) {
                    whiten(r, c - 1);
                    break;
                }
            }
    }
}

void SealPattern::counterDetect_Large(cv::Mat mask)
{
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    // Eroding and then dilating removes white spots that cannot hold a 3 x 3 square, so they yield
    // no contours. Both steps write into the caller's mask.
    cv::erode(mask, mask, square, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::dilate(mask, mask, square, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    const colour::Contours contours = colour::listContours(mask);
    const int best = colour::largestByBoundingArea(contours);
    // The contours are already listed, so the mask can be cleared and reused for the result. With
    // no contour it stays black.
    mask.setTo(0);
    if (best >= 0)
        cv::drawContours(mask, contours, best, cv::Scalar(255), cv::FILLED, cv::LINE_8);
}

cv::Mat SealPattern::binaryzation_Globle(cv::Mat colour)
{
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, grey, 20, 255, cv::THRESH_BINARY);
    cv::medianBlur(grey, grey, 3);
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (int i = 0; i < 2; ++i)
        cv::erode(grey, grey, square, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    const cv::Mat wide = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 3));
    // The anchor lies right of and below the centre, so each pass spreads white one pixel left,
    // three right and two down. Together with the erosions, a large white block away from the
    // border keeps its left edge, gains four pixels on the right, and has its top and bottom edges
    // moved down by two.
    for (int i = 0; i < 2; ++i)
        cv::dilate(grey, grey, wide, cv::Point(3, 2), 1, cv::BORDER_REPLICATE);
    return grey.clone();
}

void SealPattern::wordEnhance(cv::Mat grey, cv::Mat source, int rowOffset, int colOffset)
{
    // The source must hold the grey picture at the offset, one pixel beyond it included.
    CV_Assert(rowOffset >= 0 && colOffset >= 0 && rowOffset + grey.rows <= source.rows
              && colOffset + grey.cols <= source.cols);
    cv::Mat text;
    cv::GaussianBlur(grey, text, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
    // The window is a fifth of the shorter side, made odd as adaptiveThreshold requires: 100 gives
    // 20, then 21. The shorter side must be at least 10, since 9 gives a window of 1, which is
    // refused.
    int block = static_cast<int>(std::min(grey.rows, grey.cols) * 0.2);
    if (block % 2 == 0)
        ++block;
    // Text is 255 where the blurred grey is at least 40 below its local mean: with a mean of 200,
    // at 160 or less.
    cv::adaptiveThreshold(text, text, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block,
                          40);

    for (int c = 2; c <= grey.cols - 3; ++c)
        for (int r = 2; r <= grey.rows - 3; ++r) {
            if (text.at<uchar>(r, c) == 0)
                continue;
            uchar &g = grey.at<uchar>(r, c);
            g = static_cast<uchar>(static_cast<int>(g * 0.65));
            const cv::Point neighbours[]
                = { { c - 1, r }, { c + 1, r }, { c, r + 1 }, { c, r - 1 } };
            // Only neighbours outside the text are restored from the source, so a darkened pixel
            // is never overwritten and each is darkened once.
            for (const cv::Point &n : neighbours)
                if (text.at<uchar>(n.y, n.x) == 0)
                    grey.at<uchar>(n.y, n.x) = source.at<uchar>(n.y + rowOffset, n.x + colOffset);
        }
}

namespace {

// S-shaped tone curve: lifts values below 128, lowers those above.
std::array<int, 256> enhanceCurve()
{
    const float c1 = 1.0000005f, c2 = 0.0078124944f, c3 = -0.000061035127f;
    std::array<int, 256> t {};
    for (int i = 0; i < 128; ++i) {
        const float fi = static_cast<float>(i);
        const float b = c1 * fi + (c2 * fi * fi + c3 * fi * fi * fi);
        t[i] = static_cast<int>(b);
        // The upper half mirrors the lower: 100 rises to 117, and 155 falls to 137.
        t[255 - i] = static_cast<int>(255.0f - b);
    }
    return t;
}

} // namespace

void SealPattern::imageEnhance(cv::Mat colour)
{
    const std::array<int, 256> curve = enhanceCurve();
    // edgeMix[v][e]: towards the curve in proportion to the edge strength e.
    cv::Mat edgeMix(256, 256, CV_8UC1);
    for (int v = 0; v < 256; ++v)
        for (int e = 0; e < 256; ++e) {
            // The weight reaches 1 at edge strength 128. For v = 100 and e = 64 it is 0.5, giving
            // 108 between 100 and the curve's 117.
            const float w = static_cast<float>(std::min(1.0, e * 0.0078125));
            edgeMix.at<uchar>(v, e) = static_cast<uchar>(
                static_cast<int>(w * curve[v] + (1.0f - w) * static_cast<float>(v)));
        }
    // blend[a][b]: high-pass against the blurred value b, burn and hard light.
    cv::Mat blend(256, 256, CV_8UC1);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // The blurred value is scaled to a row from 0 to 76, and the first lookup's result
            // selects the second's row.
            const int k = static_cast<int>(b * 0.3);
            const int u0 = g_HightGKMat0.at<uchar>(k, a);
            const int u = g_HightGKMat1.at<uchar>(u0, a);
            blend.at<uchar>(a, b) = g_AddMat.at<uchar>(u, u);
        }

    cv::Mat blurred;
    cv::GaussianBlur(colour, blurred, cv::Size(15, 15), 0.7, 0.7);
    cv::Mat half, edges;
    // Edges are found at half size, so the picture needs at least two rows and two columns.
    // Blurring turns the binary edges into graded weights before they are enlarged to full size.
    cv::resize(colour, half, cv::Size(colour.cols / 2, colour.rows / 2), 0, 0, cv::INTER_LINEAR);
    cv::Canny(half, edges, 150, 100, 3, false);
    cv::GaussianBlur(edges, edges, cv::Size(5, 5), 1.5);
    cv::resize(edges, edges, colour.size(), 0, 0, cv::INTER_LINEAR);

    for (int r = 0; r < colour.rows; ++r) {
        cv::Vec3b *p = colour.ptr<cv::Vec3b>(r);
        const cv::Vec3b *s = blurred.ptr<cv::Vec3b>(r);
        const uchar *e = edges.ptr<uchar>(r);
        // The pixel is first mixed by edge strength, then blended with its blurred value. Writing
        // in place is possible because blurred and edges were computed beforehand.
        for (int c = 0; c < colour.cols; ++c)
            for (int ch = 0; ch < 3; ++ch)
                p[c][ch] = blend.at<uchar>(edgeMix.at<uchar>(p[c][ch], e[c]), s[c][ch]);
    }
}

void SealPattern::matScaleShow(cv::Mat, float, char *) { }
