/*
 * Brings tall masks to a common working width, builds 0/255 masks from brightness, colour and
 * edges, and reduces contours to a label, to fewer points or to a scaled box. No function keeps
 * state: a cv::Mat passed by value shares its pixels, so the in-place steps write into the
 * caller's buffer, which must already have the right size and type. For machine type 2 both
 * detector masks go through otsuStep before their pixel loop, because that loop only adds to a
 * binarised picture. The factor from workSize is the one scaleBox needs to take a box from working
 * size to mask size.
 */
#include "fingers/fingerwork.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <bitset>
#include <climits>
#include <cmath>

namespace fingerwork {

WorkSize workSize(cv::Size maskSize)
{
    if (maskSize.height <= 1000)
        return { maskSize, 1.0f };
    // The factor is width / 800: a 1600 x 1200 mask is worked on at 800 x 600 with factor 2. A
    // tall mask narrower than 800 columns is enlarged, and its factor is below 1.
    const float factor = static_cast<float>(1.0 / (800.0 / maskSize.width));
    const int rows
        = std::max(1, static_cast<int>(std::lround(maskSize.height * 800.0 / maskSize.width)));
    return { cv::Size(800, rows), factor };
}

void erodeRect(cv::Mat img, int w, int h, int ax, int ay)
{
    // Output size and type equal the input's, so OpenCV writes into the pixels shared with the
    // caller. The anchor must lie inside the rectangle.
    cv::erode(img, img,
              cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, h), cv::Point(ax, ay)),
              cv::Point(ax, ay));
}

void dilateRect(cv::Mat img, int w, int h, int ax, int ay)
{
    cv::dilate(img, img,
               cv::getStructuringElement(cv::MORPH_RECT, cv::Size(w, h), cv::Point(ax, ay)),
               cv::Point(ax, ay));
}

void erodeRect(cv::Mat img, int w, int h)
{
    // An even side has no middle: w = 4 anchors at 2, with two columns before the anchor and one
    // after it.
    erodeRect(img, w, h, w / 2, h / 2);
}

void dilateRect(cv::Mat img, int w, int h)
{
    dilateRect(img, w, h, w / 2, h / 2);
}

// With from equal to to, nothing is written and the count is 0, as markWarm needs when its vectors
// cover whole rows.
int markWarmPlain(const cv::Mat &bgr, cv::Mat mask, int minR, int overG, int overB, int from,
                  int to)
{
    int count = 0;
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b *p = bgr.ptr<cv::Vec3b>(y);
        uchar *m = mask.ptr<uchar>(y);
        for (int x = from; x < to; ++x) {
            const int b = p[x][0], g = p[x][1], r = p[x][2];
            const bool warm = r > minR && r - g > overG && r - b > overB;
            m[x] = warm ? 255 : 0;
            count += warm;
        }
    }
    return count;
}

int markWarm(const cv::Mat &bgr, cv::Mat mask, int minR, int overG, int overB)
{
    int x0 = 0;
#if CV_SIMD
    // R - G > overG is R > G + overG, the sum saturating at 255 (never below R then).
    const int lanes = cv::v_uint8::nlanes;
    // Whole vectors cover columns 0 to x0 - 1: with 16 lanes and 100 columns x0 is 96, and
    // markWarmPlain takes the last 4.
    x0 = bgr.cols - bgr.cols % lanes;
    const cv::v_uint8 r0 = cv::vx_setall_u8(static_cast<uchar>(minR));
    const cv::v_uint8 g0 = cv::vx_setall_u8(static_cast<uchar>(overG));
    const cv::v_uint8 b0 = cv::vx_setall_u8(static_cast<uchar>(overB));
    // The sign mask holds one bit per lane, but a 32-lane mask held in an int is sign-extended
    // when its top bit is set; the extra high bits must not be counted. Shifting by 64 would be
    // undefined, hence the separate case.
    const uint64 laneBits = lanes >= 64 ? ~uint64(0) : (uint64(1) << lanes) - 1;
    int count = 0;
    for (int y = 0; y < bgr.rows; ++y) {
        const uchar *p = bgr.ptr<uchar>(y);
        uchar *m = mask.ptr<uchar>(y);
        for (int x = 0; x < x0; x += lanes) {
            cv::v_uint8 b, g, r;
            cv::v_load_deinterleave(p + 3 * x, b, g, r);
            const cv::v_uint8 warm = (r > r0) & (r > g + g0) & (r > b + b0);
            cv::v_store(m + x, warm);
            count += static_cast<int>(
                std::bitset<64>(static_cast<uint64>(cv::v_signmask(warm)) & laneBits).count());
        }
    }
    return count + markWarmPlain(bgr, mask, minR, overG, overB, x0, bgr.cols);
#else
    return markWarmPlain(bgr, mask, minR, overG, overB, x0, bgr.cols);
#endif
}

void otsuStep(cv::Mat grey)
{
    cv::medianBlur(grey, grey, 3);
    cv::Mat binary;
    // With THRESH_OTSU the 30 is ignored and the threshold found is returned. The result goes to a
    // second picture so that grey can still be thresholded again: a t of 20 is replaced by 55.
    const double t = cv::threshold(grey, binary, 30, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    // On the dark base alone Otsu splits the sensor noise; nothing that dark is page.
    if (t < kOtsuFloor)
        cv::threshold(grey, binary, kOtsuFloor, 255, cv::THRESH_BINARY);
    // copyTo fills the caller's pixels; assigning binary to grey would only rebind the local
    // header.
    binary.copyTo(grey);
}

void markContourMask(cv::Mat workImage, cv::Mat grey, cv::Mat edgeMap, bool k9z)
{
    if (k9z)
        otsuStep(grey);
    for (int y = 0; y < grey.rows; ++y) {
        uchar *m = grey.ptr<uchar>(y);
        const uchar *e = edgeMap.ptr<uchar>(y);
        const cv::Vec3b *c = workImage.ptr<cv::Vec3b>(y);
        for (int x = 0; x < grey.cols; ++x) {
            if (k9z) {
                if (m[x] != 255 && (isK9zColour(c[x]) || e[x] == 255))
                    m[x] = 255;
                continue;
            }
            const int g = m[x];
            const int b = c[x][0], gr = c[x][1], r = c[x][2];
            // An edge wins over darkness, so an edge pixel becomes 255 even with grey below 15.
            // Colour decides only for grey 15 to 55.
            if (e[x] > 200 || g > 55)
                m[x] = 255;
            else if (g < 15)
                m[x] = 0;
            else // R - G is not tested here
                m[x] = (std::abs(b - gr) > 21 || std::abs(r - b) > 21) ? 255 : 0;
        }
    }
}

// Has no edge map and tests R - G as well: B 30, G 15, R 45 (grey about 26) gives 255 here, but 0
// in markContourMask unless an edge covers it.
void markProjectionMask(cv::Mat workImage, cv::Mat grey, bool k9z)
{
    if (k9z)
        otsuStep(grey);
    for (int y = 0; y < grey.rows; ++y) {
        uchar *m = grey.ptr<uchar>(y);
        const cv::Vec3b *c = workImage.ptr<cv::Vec3b>(y);
        for (int x = 0; x < grey.cols; ++x) {
            if (k9z) {
                if (m[x] != 255 && isK9zColour(c[x]))
                    m[x] = 255;
                continue;
            }
            const int g = m[x];
            const int b = c[x][0], gr = c[x][1], r = c[x][2];
            if (g > 55)
                m[x] = 255;
            else if (g < 15)
                m[x] = 0;
            else
                m[x] = (std::abs(b - gr) > 21 || std::abs(r - gr) > 21 || std::abs(r - b) > 21)
                    ? 255
                    : 0;
        }
    }
}

int contourLabel(const cv::Mat &labels, const std::vector<cv::Point> &contour, int offsetX,
                 int offsetY, int labelCount, bool countBackground)
{
    if (labelCount < 1)
        return 0;
    std::vector<int> counts(static_cast<size_t>(labelCount), 0);
    for (const cv::Point &p : contour) {
        const int x = p.x + offsetX;
        const int y = p.y + offsetY;
        if (x < 0 || y < 0 || x >= labels.cols || y >= labels.rows)
            continue;
        const int v = labels.at<uchar>(y, x);
        if ((v != 0 || countBackground) && v < labelCount)
            ++counts[static_cast<size_t>(v)];
    }
    int best = 0;
    // Starting at -1 lets label 0 win when there are no votes; the strict comparison below gives a
    // tie to the lower label.
    int bestCount = -1;
    for (int i = 0; i < labelCount; ++i) {
        if (counts[static_cast<size_t>(i)] > bestCount) {
            bestCount = counts[static_cast<size_t>(i)];
            best = i;
        }
    }
    // The share is of the whole contour, skipped points included: of 200 points, 19 votes give 0
    // and 20 keep the label.
    if (0.1 * static_cast<double>(contour.size()) > bestCount)
        return 0;
    return best;
}

std::vector<cv::Point> hullSide(const std::vector<cv::Point> &contour)
{
    if (contour.empty())
        return contour;
    int top = contour[0].y;
    int bottom = contour[0].y;
    for (const cv::Point &p : contour) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const size_t rows = static_cast<size_t>(bottom - top + 1);
    std::vector<int> first(rows, INT_MAX);
    std::vector<int> last(rows, INT_MIN);
    for (const cv::Point &p : contour) {
        const size_t r = static_cast<size_t>(p.y - top);
        first[r] = std::min(first[r], p.x);
        last[r] = std::max(last[r], p.x);
    }
    std::vector<cv::Point> side;
    side.reserve(2 * rows);
    // A second pass over the contour, not over the rows, keeps its order. A middle row with points
    // at x 3, 7 and 9 keeps 3 and 9.
    for (const cv::Point &p : contour) {
        const size_t r = static_cast<size_t>(p.y - top);
        if (p.y == top || p.y == bottom || p.x == first[r] || p.x == last[r])
            side.push_back(p);
    }
    return side;
}

// A box with a zero side comes back as it was, centre included. The angle stays because both axes
// share the factor.
cv::RotatedRect scaleBox(cv::RotatedRect box, float factor)
{
    if (box.size.width != 0.0f && box.size.height != 0.0f) {
        box.center *= factor;
        box.size.width *= factor;
        box.size.height *= factor;
    }
    return box;
}

} // namespace fingerwork
