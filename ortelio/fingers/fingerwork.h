// Helpers shared by the finger detectors: working size, morphology with anchored
// rectangles, the colour rules and the machine-type-2 front end.
#pragma once

#include "fingers/bookdetectfun.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace fingerwork {

// Masks over 1000 rows are analysed at 800 columns with the rows in proportion; factor
// takes working coordinates to mask coordinates (the same on both axes).
struct WorkSize
{
    cv::Size size;
    float factor;
};
WorkSize workSize(cv::Size maskSize);

// One erosion / dilation in place with a w x h rectangle anchored at (ax, ay).
void erodeRect(cv::Mat img, int w, int h, int ax, int ay);
void dilateRect(cv::Mat img, int w, int h, int ax, int ay);
void erodeRect(cv::Mat img, int w, int h); // anchor at the centre
void dilateRect(cv::Mat img, int w, int h);

// Paper colour of samples taken beside a finger: the mean of their brighter half, not the ink
// of a line passing there. Black for no samples.
inline cv::Vec3b paperColour(std::vector<cv::Vec3b> samples)
{
    if (samples.empty())
        return cv::Vec3b(0, 0, 0);
    std::stable_sort(samples.begin(), samples.end(), [](const cv::Vec3b &a, const cv::Vec3b &b) {
        return a[0] + a[1] + a[2] > b[0] + b[1] + b[2];
    });
    const size_t k = std::max<size_t>(1, samples.size() / 2);
    int sum[3] = { 0, 0, 0 };
    for (size_t i = 0; i < k; ++i)
        for (int ch = 0; ch < 3; ++ch)
            sum[ch] += samples[i][ch];
    const int n = static_cast<int>(k);
    return cv::Vec3b(static_cast<uchar>(sum[0] / n), static_cast<uchar>(sum[1] / n),
                     static_cast<uchar>(sum[2] / n));
}

// Skin: R > 30, R - G > 17, R - B > 17.
inline bool isSkin(const cv::Vec3b &p)
{
    const int b = p[0], g = p[1], r = p[2];
    return r > 30 && r - g > 17 && r - b > 17;
}
// Warm pixels of an 8-bit BGR picture: mask (8-bit, its size) 255 where R > minR,
// R - G > overG and R - B > overB, 0 elsewhere (each threshold 0 .. 254); returns how many.
int markWarm(const cv::Mat &bgr, cv::Mat mask, int minR, int overG, int overB);
// The same pixel by pixel, for row pixels from .. to - 1 only.
int markWarmPlain(const cv::Mat &bgr, cv::Mat mask, int minR, int overG, int overB, int from,
                  int to);

// Finger cot: R - G <= 44, G - B >= 36, R - B >= 36.
inline bool isCot(const cv::Vec3b &p)
{
    const int b = p[0], g = p[1], r = p[2];
    return r - g <= 44 && g - b >= 36 && r - b >= 36;
}
// Machine type 2: R at least 23 away from both G and B.
inline bool isK9zColour(const cv::Vec3b &p)
{
    const int b = p[0], g = p[1], r = p[2];
    return std::abs(r - g) >= 23 && std::abs(r - b) >= 23;
}

// Median 3 x 3, then Otsu's binarisation, in place (8-bit grey). The threshold is never
// below kOtsuFloor, the plain rules' bound for bright pixels.
constexpr double kOtsuFloor = 55.0;
void otsuStep(cv::Mat grey);

// The detectors' first masks, written in place over grey (the grey picture of workImage):
// 255 on bright or coloured pixels (and, for the contour-based ones, on edgeMap's closed
// edges), 0 on the dark neutral base. k9z selects machine type 2's Otsu front end.
void markContourMask(cv::Mat workImage, cv::Mat grey, cv::Mat edgeMap, bool k9z);
void markProjectionMask(cv::Mat workImage, cv::Mat grey, bool k9z);

// The detectors need a BGR photo and an allocated 8-bit mask; anything else gives the
// zero box.
inline bool usableInput(const cv::Mat &src, const cv::Mat &fingerMask)
{
    return !src.empty() && src.type() == CV_8UC3 && !fingerMask.empty()
        && fingerMask.type() == CV_8UC1;
}

// Applies scale to the six edge fields of a finger record (left .. bottom).
template<typename Scale> void scaleEdges(BookRectInfo &rec, Scale scale)
{
    for (int *v : { &rec.left, &rec.leftInner, &rec.rightInner, &rec.right, &rec.top, &rec.bottom })
        *v = scale(*v);
}

// The label (below labelCount) under most of contour's points shifted by (offsetX, offsetY);
// points off labels are skipped, background (0) votes only with countBackground. 0 when the
// winner holds under 10 % of the points.
int contourLabel(const cv::Mat &labels, const std::vector<cv::Point> &contour, int offsetX,
                 int offsetY, int labelCount, bool countBackground);

// The points of a contour its convex hull is made of: the first and last of each row, and all
// of its top and bottom rows, in the contour's order. cv::minAreaRect gives them the box it
// gives the whole contour, from fewer points to sort.
std::vector<cv::Point> hullSide(const std::vector<cv::Point> &contour);

// Multiplies centre and size by factor when both sizes are non-zero.
cv::RotatedRect scaleBox(cv::RotatedRect box, float factor);

} // namespace fingerwork
