// The background normalisation, the seal-preserving and the black-and-white modes give the
// same pixels as their steps run one after the other over whole pictures (the modes work in
// bands, skip white paper and borrow their buffers).
#include "colourscenes.h"

#include "colour/blendtables.h"
#include "colour/documentfront.h"
#include "colour/paperlight.h"
#include "colour/regionutil.h"
#include "colour/sealpattern.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace colourtest;

namespace {

// HSV saturation s of a pixel of value v less what a channel spread of noise gives at v,
// through OpenCV's fixed-point 255 / v, at least 0.
int aboveNoise(int s, int v, int noise)
{
    const long scale = v == 0 ? 0 : std::lrint((255 << 12) / static_cast<double>(v));
    const int floor = static_cast<int>((noise * scale + (1 << 11)) >> 12);
    return std::max(s - floor, 0);
}

// The grey as a share of its background, brightened, darkened below half of it.
int divided(int grey, int background)
{
    const float q = static_cast<float>(grey) / (static_cast<float>(background) + 0.001f);
    const float level = q * 255.0f;
    const float s = level <= 128.0f ? level * (255.0f / 128.0f) : 255.0f;
    return static_cast<int>(std::min(q * s, 255.0f));
}

// Background normalisation, each step over the whole region; the background it divided by
// in *light when given.
cv::Mat plainNormalise(const cv::Mat &grey, CvRect *rect, cv::Mat *light = nullptr)
{
    const cv::Rect region = colour::effectRegion(grey.size(), rect);
    cv::Mat e = grey(region).clone();
    cv::Mat background;
    cv::medianBlur(e, background, 151);
    if (light)
        *light = background;
    for (int r = 0; r < e.rows; ++r)
        for (int c = 0; c < e.cols; ++c)
            e.at<uchar>(r, c)
                = static_cast<uchar>(divided(e.at<uchar>(r, c), background.at<uchar>(r, c)));
    cv::Mat blurred;
    cv::GaussianBlur(e, blurred, cv::Size(15, 15), 0.7, 0.7, cv::BORDER_REPLICATE);
    cv::Mat s(e.size(), CV_8UC1), dark(e.size(), CV_8UC1);
    for (int r = 0; r < e.rows; ++r)
        for (int c = 0; c < e.cols; ++c) {
            const int v = e.at<uchar>(r, c);
            const int h0
                = g_HightGKMat0.at<uchar>(static_cast<int>(0.6 * blurred.at<uchar>(r, c)), v);
            const int h1 = g_HightGKMat1.at<uchar>(h0, v);
            const int t = h1 <= 128 ? static_cast<int>(h1 * h1 * 0.0078125)
                                    : 255 - static_cast<int>((255 - h1) * (255 - h1) * 0.0078125);
            s.at<uchar>(r, c) = static_cast<uchar>(t);
            dark.at<uchar>(r, c) = t <= 30 ? 255 : 0;
        }
    cv::dilate(dark, dark, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(4, 4)),
               cv::Point(2, 2), 1, cv::BORDER_REPLICATE);
    e.copyTo(s, dark);
    return s;
}

// The seal mode's re-colouring of region from the normalised grey n.
// noise: the channel spread taken for noise, 12 under white light.
void plainRecolour(cv::Mat region, const cv::Mat &n, int noise = 12)
{
    // Whole rows through HSV, as OpenCV's conversions round by a pixel's place in its row.
    cv::Mat hsv;
    cv::cvtColor(region, hsv, cv::COLOR_BGR2HSV);
    for (int r = 0; r < hsv.rows; ++r)
        for (int c = 0; c < hsv.cols; ++c) {
            cv::Vec3b &h = hsv.at<cv::Vec3b>(r, c);
            const int v = n.at<uchar>(r, c);
            const int above = aboveNoise(h[1], h[2], noise);
            h[1] = static_cast<uchar>(std::min(255, ((255 - v) * above) / 50));
            // Grey marks take the normalised grey, coloured ones (32 above the noise) at least
            // their own value.
            const int top = std::max<int>(h[2], v);
            h[2] = static_cast<uchar>(v + (top - v) * std::min(above, 32) / 32);
        }
    cv::cvtColor(hsv, region, cv::COLOR_HSV2BGR);
    SealPattern().VibranceAlgorithm_FLOAT(region, 30);
}

cv::Mat plainSeal(const cv::Mat &input)
{
    cv::Mat picture = input.clone();
    SealPattern pattern;
    colour::DocumentFront front
        = colour::findDocumentFront(pattern, picture, cv::Mat(), nullptr, true);
    CvRect rect = front.rect;
    cv::Mat light;
    const cv::Mat n = plainNormalise(front.grey, &rect, &light);
    cv::Mat mask(picture.size(), CV_8UC1, cv::Scalar(255));
    if (front.notRectangular) {
        cv::erode(front.mask, front.mask,
                  cv::getStructuringElement(cv::MORPH_ELLIPSE, front.element), front.anchor, 1,
                  cv::BORDER_REPLICATE);
        cv::resize(front.mask, mask, picture.size(), 0, 0, cv::INTER_LINEAR);
    }
    int x0 = 0, y0 = 0, x1 = picture.cols, y1 = picture.rows;
    if (n.size() != picture.size()) {
        x0 = rect.x;
        y0 = rect.y;
        x1 = x0 + n.cols;
        y1 = y0 + n.rows;
    }
    cv::Mat region = picture(cv::Rect(x0, y0, x1 - x0, y1 - y0));
    // The colours taken out from under the light: divided by the background and by the
    // tint of the paper (the mean colour where n is white, every fourth row and column).
    double sum[3] = { 0, 0, 0 };
    long count = 0;
    for (int r = 0; r < n.rows; r += 4)
        for (int c = 0; c < n.cols; c += 4)
            if (n.at<uchar>(r, c) == 255) {
                for (int ch = 0; ch < 3; ++ch)
                    sum[ch] += region.at<cv::Vec3b>(r, c)[ch];
                ++count;
            }
    float tint[3] = { 1.0f, 1.0f, 1.0f };
    if (count > 0 && sum[0] >= count && sum[1] >= count && sum[2] >= count)
        for (int ch = 0; ch < 3; ++ch)
            tint[ch]
                = static_cast<float>((0.114 * sum[0] + 0.587 * sum[1] + 0.299 * sum[2]) / sum[ch]);
    for (int r = 0; r < region.rows; ++r)
        for (int c = 0; c < region.cols; ++c) {
            const float f = 1.0f / static_cast<float>(std::max<int>(light.at<uchar>(r, c), 1));
            cv::Vec3b &p = region.at<cv::Vec3b>(r, c);
            for (int ch = 0; ch < 3; ++ch)
                p[ch]
                    = static_cast<uchar>(std::min(255.0f, p[ch] * (255.0f * tint[ch]) * f + 0.5f));
        }
    // Coloured light raises the noise floor by a quarter of the tint's spread over 255.
    const float spread
        = std::max({ tint[0], tint[1], tint[2] }) - std::min({ tint[0], tint[1], tint[2] });
    plainRecolour(region, n, 12 + static_cast<int>(std::lrint(64.0f * spread)));
    for (int r = 0; r < picture.rows; ++r)
        for (int c = 0; c < picture.cols; ++c)
            if (mask.at<uchar>(r, c) == 0
                && (r < y0 || r > y1 || c < x0 || c > x1 || front.grey.at<uchar>(r, c) <= 54))
                picture.at<cv::Vec3b>(r, c) = cv::Vec3b(255, 255, 255);
    return picture;
}

// Black and white: the print test and its growth over the document region as OpenCV steps
// over whole pictures (the mean in one filter over the grey picture's part). The mode also
// whitens what lies outside the document; *inside is where it keeps the steps' pixels.
cv::Mat plainBlackWhite(const cv::Mat &photo, cv::Mat *inside)
{
    SealPattern pattern;
    const colour::DocumentFront front = colour::findDocumentFront(pattern, photo);
    CvRect rect = front.rect;
    const cv::Rect region = colour::effectRegion(front.grey.size(), &rect);
    const cv::Mat grey = front.grey(region);
    cv::Mat mean, light, ink, level;
    cv::GaussianBlur(grey, mean, cv::Size(31, 31), 0, 0, cv::BORDER_REPLICATE);
    cv::resize(colour::paperLightOfCopy(colour::lightCopy(grey)), light, grey.size(), 0, 0,
               cv::INTER_LINEAR);
    light.convertTo(ink, CV_8U, 0.72);
    cv::min(ink, light - 8, level);
    cv::min(level, mean - 6, level);
    const cv::Mat print = grey >= level;
    cv::Mat beside;
    cv::erode(print, beside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)),
              cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    const cv::Mat light10 = (mean - grey) <= 10;
    cv::Mat page(photo.size(), CV_8UC1, cv::Scalar(255));
    cv::min(print, cv::max(beside, light10), page(region));
    // Inside: the document's region less a margin, within the region that was thresholded.
    cv::Mat document;
    cv::resize(front.mask, document, photo.size(), 0, 0, cv::INTER_NEAREST);
    cv::erode(document, document, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(31, 31)));
    *inside = cv::Mat::zeros(photo.size(), CV_8UC1);
    document(region).copyTo((*inside)(region));
    if (!front.notRectangular) {
        // Only the rectangle's inside stays, its first row and column excluded.
        *inside = cv::Mat::zeros(photo.size(), CV_8UC1);
        const cv::Rect within(rect.x + 1, rect.y + 1, rect.width - 1, rect.height - 1);
        (*inside)(within & region).setTo(255);
    }
    return page;
}

struct Case
{
    const char *name;
    cv::Size size;
    bool seal;
    cv::Scalar desk;
    double darkest;
};

// clang-format off
const Case kCases[] = {
    {"page_dark_desk",   {1600, 1200}, false, {24, 20, 18},    0.55},
    {"seal_falloff",     {1600, 1200}, true,  {30, 28, 26},    0.45},
    {"small_whole",      {640, 480},   true,  {24, 20, 18},    1.00},
    {"grey_desk",        {1280, 960},  false, {120, 120, 120}, 0.70},
    {"portrait",         {900, 1400},  true,  {24, 20, 18},    0.60},
};
// clang-format on

class PlainSteps : public ::testing::TestWithParam<std::tuple<Case, int>>
{
};

bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

TEST_P(PlainSteps, SamePixels)
{
    const Case &c = std::get<0>(GetParam());
    const int before = cv::getNumThreads();
    cv::setNumThreads(std::get<1>(GetParam()));
    PageOptions o;
    o.size = c.size;
    o.seal = c.seal;
    o.desk = c.desk;
    o.darkest = c.darkest;
    o.seed = static_cast<std::uint64_t>(c.size.width);
    cv::Mat photo = drawPageScene(o).photo;
    // A rectangular page as well: the modes then whiten outside its rectangle.
    if (c.size.width == 1280)
        photo(cv::Rect(200, 150, 800, 650)).setTo(cv::Scalar(210, 215, 220));

    SealPattern pattern;
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    for (const cv::Rect &r :
         { cv::Rect(40, 30, c.size.width * 3 / 4, c.size.height * 3 / 4), cv::Rect() }) {
        CvRect a = cvRect(r.x, r.y, r.width, r.height), b = a;
        EXPECT_TRUE(samePixels(pattern.mccann(grey, grey, grey, &a), plainNormalise(grey, &b)))
            << r;
    }
    cv::Mat work = photo.clone();
    EXPECT_TRUE(samePixels(imagePattern_Seal(work), plainSeal(photo)));

    cv::Mat inside;
    const cv::Mat expected = plainBlackWhite(photo, &inside);
    const cv::Mat page = imagePattern_BlackWhite(photo);
    EXPECT_EQ(cv::countNonZero((page != expected) & inside), 0);
    EXPECT_GT(cv::countNonZero(inside), photo.total() / 8);
    cv::setNumThreads(before);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PlainSteps,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(1, 8)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_threads"
                                 + std::to_string(std::get<1>(info.param));
                         });

// Paper that the normalisation made white is skipped piece by piece: white stretches of any
// length and place, rows of any width (the last piece shorter), the same pixels as whole rows.
TEST(SealRecolour, WhitePaperSkippedAsWholeRows)
{
    cv::RNG rng(8);
    for (int width : { 17, 64, 100, 129, 640, 1003 }) {
        cv::Mat picture(12, width, CV_8UC3), n(12, width, CV_8UC1);
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        rng.fill(n, cv::RNG::UNIFORM, 0, 256);
        for (int r = 0; r < n.rows; ++r) {
            // Row 0 all white, row 1 none; others white stretches of 1 to 200 pixels.
            if (r == 0)
                n.row(r).setTo(255);
            for (int i = 0; r > 1 && i < 4; ++i) {
                const int from = rng.uniform(0, width), length = rng.uniform(1, 200);
                n.row(r).colRange(from, std::min(width, from + length)).setTo(255);
            }
        }
        cv::Mat expected = picture.clone();
        plainRecolour(expected, n);
        cv::Mat grey;
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
        CvRect rect = cvRect(0, 0, width, 12);
        SealPattern pattern;
        const cv::Mat got
            = pattern.addColor(picture.clone(), grey, n, cv::Mat(), &rect, cv::Mat(), false);
        EXPECT_TRUE(samePixels(got, expected)) << width;
    }
}
