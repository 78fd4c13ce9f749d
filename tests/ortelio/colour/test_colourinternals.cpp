// Document region, background normalisation, the light on the paper, re-colouring and the
// ID-card tone curve.
#include "colour/cardlight.h"
#include "colour/documentfront.h"
#include "colour/paperlight.h"
#include "colour/pixelloops.h"
#include "colour/regionutil.h"
#include "colour/runmorph.h"
#include "colour/sealcolour.h"
#include "colour/sealpattern.h"
#include "colour/sealrecolour.h"
#include "colour/stripmedian.h"
#include "colour/zeroruns.h"
#include "core/imagedellfun.h"
#include "core/simd.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// HSV saturation s of a pixel of value v less what a channel spread of noise gives at v,
// through OpenCV's fixed-point 255 / v, at least 0.
int aboveNoise(int s, int v, int noise)
{
    const long scale = v == 0 ? 0 : std::lrint((255 << 12) / static_cast<double>(v));
    const int floor = static_cast<int>((noise * scale + (1 << 11)) >> 12);
    return std::max(s - floor, 0);
}

bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A BGR picture's colours taken from under a light (CV_8UC1, the same size): each channel x
// gains[channel] / max(light, 1), rounded, at most 255.
cv::Mat liftedFrom(const cv::Mat &picture, const cv::Mat &light, const float *gains)
{
    cv::Mat out(picture.size(), CV_8UC3);
    for (int r = 0; r < picture.rows; ++r)
        for (int c = 0; c < picture.cols; ++c) {
            const float f = 1.0f / static_cast<float>(std::max<int>(light.at<uchar>(r, c), 1));
            for (int ch = 0; ch < 3; ++ch)
                out.at<cv::Vec3b>(r, c)[ch] = static_cast<uchar>(
                    std::min(255.0f, picture.at<cv::Vec3b>(r, c)[ch] * gains[ch] * f + 0.5f));
        }
    return out;
}

// Recolourer::run over picture in bands of 64 rows, as the mode runs it.
cv::Mat runInBands(sealcolour::Recolourer &recolourer, const cv::Mat &picture, const cv::Mat &n,
                   const cv::Mat &light = cv::Mat())
{
    cv::Mat out(picture.size(), CV_8UC3);
    for (int r = 0; r < picture.rows; r += 64) {
        const cv::Range rows(r, std::min(picture.rows, r + 64));
        recolourer.run(picture.rowRange(rows), n.rowRange(rows), out.rowRange(rows),
                       light.empty() ? cv::Mat() : light.rowRange(rows));
    }
    return out;
}

} // namespace

TEST(ColourRegion, WorkCopySizes)
{
    // clang-format off
    struct Case { cv::Size full, work; };
    const Case cases[] = {
        {{4000, 3000}, {1500, 1125}}, {{4208, 3120}, {1500, 1112}},
        {{1000, 800},  {1500, 1200}}, {{3000, 2000}, {1500, 1000}},
        {{1000, 600},  {1500, 900}},  {{1089, 700},  {1499, 964}},
        {{4000, 2},    {1500, 1}},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(colour::workSize(c.full, colour::workScale(c.full)), c.work) << c.full;
}

TEST(ColourRegion, CounterDetectRectangleCircleAndHole)
{
    SealPattern p;
    cv::Mat mask = cv::Mat::zeros(300, 400, CV_8UC1);
    cv::rectangle(mask, cv::Rect(50, 60, 100, 50), cv::Scalar(255), cv::FILLED);
    cv::rectangle(mask, cv::Rect(250, 200, 20, 20), cv::Scalar(255), cv::FILLED);
    CvRect rect = cvRect(0, 0, 0, 0);
    bool notRect = true;
    CvBox2D box = p.counterDetect(mask, &rect, &notRect);
    EXPECT_EQ(rect.x, 50);
    EXPECT_EQ(rect.y, 60);
    EXPECT_EQ(rect.width, 100);
    EXPECT_EQ(rect.height, 50);
    EXPECT_FLOAT_EQ(box.size.width * box.size.height, 99.0f * 49.0f);
    EXPECT_FALSE(notRect);
    EXPECT_EQ(cv::countNonZero(mask), 5000) << "only the largest region stays";

    cv::Mat circle = cv::Mat::zeros(300, 300, CV_8UC1);
    cv::circle(circle, cv::Point(150, 150), 100, cv::Scalar(255), cv::FILLED);
    cv::circle(circle, cv::Point(150, 150), 30, cv::Scalar(0), cv::FILLED); // a hole
    p.counterDetect(circle, &rect, &notRect);
    EXPECT_TRUE(notRect);
    EXPECT_EQ(circle.at<uchar>(150, 150), 255) << "the hole is filled";

    cv::Mat empty = cv::Mat::zeros(50, 50, CV_8UC1);
    rect = cvRect(1, 2, 3, 4);
    notRect = true;
    box = p.counterDetect(empty, &rect, &notRect);
    EXPECT_EQ(box.size.width, 0.0f);
    EXPECT_EQ(rect.x, 1);
    EXPECT_TRUE(notRect);
}

TEST(ColourRegion, RedPixelsLeaveTheRegion)
{
    SealPattern p;
    for (int diff : { 15, 16 }) {
        cv::Mat colour(200, 200, CV_8UC3, cv::Scalar(200, 200, 200));
        // A red band cutting the document in half.
        colour(cv::Rect(0, 90, 200, 20)).setTo(cv::Scalar(100, 100, 100 + diff));
        cv::Mat mask(200, 200, CV_8UC1, cv::Scalar(255));
        CvRect rect;
        bool notRect;
        cv::Mat work = mask.clone();
        const CvBox2D box = p.counterDetect(work, &rect, &notRect);
        EXPECT_EQ(p.isClearOutRegion(colour, mask, box), diff == 15) << diff;
    }
}

TEST(ColourRegion, BoxMaskAtFullSize)
{
    SealPattern p;
    const cv::Mat picture(200, 300, CV_8UC3);
    const CvBox2D box = cvBox2D(cvPoint2D32f(100, 50), cvSize2D32f(40, 20), 0);
    const cv::Mat m = p.clearRectOutPiex(picture, cv::Mat(), cv::Mat(), box, 0.5f, cv::Mat());
    cv::Mat expected = cv::Mat::zeros(200, 300, CV_8UC1);
    expected(cv::Rect(160, 80, 81, 41)).setTo(255);
    EXPECT_TRUE(samePixels(m, expected));
}

TEST(Normalisation, RegionChoice)
{
    SealPattern p;
    const cv::Mat grey(1500, 2000, CV_8UC1, cv::Scalar(200));
    // clang-format off
    struct Case { cv::Rect in, out; cv::Size result; };
    const Case cases[] = {
        {{5, 5, 600, 600},     {0, 0, 615, 615},     {615, 615}},
        {{1500, 100, 600, 600},{1490, 90, 510, 620}, {510, 620}},
        {{100, 100, 500, 900}, {100, 100, 500, 900}, {2000, 1500}},
        {{0, 0, 0, 0},         {0, 0, 0, 0},         {2000, 1500}},
    };
    // clang-format on
    for (const Case &c : cases) {
        CvRect r = cvRect(c.in.x, c.in.y, c.in.width, c.in.height);
        const cv::Mat n = p.mccann(grey, cv::Mat(), cv::Mat(), &r);
        EXPECT_EQ(cv::Rect(r.x, r.y, r.width, r.height), c.out);
        EXPECT_EQ(n.size(), c.result);
    }
}

TEST(Normalisation, UniformRegionsAndUnchangedInput)
{
    SealPattern p;
    // An even region is paper, however dim its light: it normalises to white.
    // clang-format off
    const int cases[][2] = {{200, 255}, {100, 255}, {40, 255}, {0, 0}};
    // clang-format on
    for (const auto &c : cases) {
        const cv::Mat grey(400, 300, CV_8UC1, cv::Scalar(c[0]));
        const cv::Mat before = grey.clone();
        CvRect r = cvRect(0, 0, 0, 0);
        const cv::Mat n = p.mccann(grey, cv::Mat(), cv::Mat(), &r);
        EXPECT_EQ(cv::countNonZero(n != c[1]), 0) << c[0];
        EXPECT_TRUE(samePixels(grey, before));
    }
}

TEST(Normalisation, ShadedTextBecomesEven)
{
    SealPattern p;
    cv::Mat grey(900, 1200, CV_8UC1);
    for (int r = 0; r < grey.rows; ++r)
        for (int c = 0; c < grey.cols; ++c)
            grey.at<uchar>(r, c) = static_cast<uchar>(230 - c / 10); // 230 .. 111
    cv::Mat text = cv::Mat::zeros(grey.size(), CV_8UC1);
    for (int line = 0; line < 12; ++line)
        cv::putText(text, "shaded page text", cv::Point(40, 70 + 70 * line),
                    cv::FONT_HERSHEY_SIMPLEX, 1.5, cv::Scalar(255), 3);
    grey.setTo(25, text);
    CvRect r = cvRect(0, 0, 0, 0);
    const cv::Mat n = p.mccann(grey, cv::Mat(), cv::Mat(), &r);
    cv::Mat paper;
    cv::dilate(text, paper, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    paper = paper == 0;
    EXPECT_GT(cv::mean(n, paper)[0], 250.0);
    EXPECT_LT(cv::mean(n, text)[0], 60.0);
}

TEST(Normalisation, StripMedianEqualsOneCall)
{
    const int threads = cv::getNumThreads();
    cv::setNumThreads(8);
    cv::RNG rng(21);
    for (const cv::Size size :
         { cv::Size(1000, 1300), cv::Size(777, 2411), cv::Size(400, 302), cv::Size(60, 40) }) {
        cv::Mat src(size, CV_8UC1);
        rng.fill(src, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(src, src, cv::Size(31, 31), 0); // structure as well as noise
        cv::Mat expected, got;
        cv::medianBlur(src, expected, 151);
        colour::medianBlurStrips(src, got, 151);
        EXPECT_TRUE(samePixels(got, expected)) << size;
    }
    cv::setNumThreads(threads);
}

// Dilation, erosion and closing by row runs give OpenCV's pixels: on masks (the bit path,
// with words of one value and words of both) and on grey pictures, with anchors off
// centre, at the picture's edges and in place; closings of thresholds as well.
TEST(MaskMorphology, SameAsOpenCv)
{
    const int threads = cv::getNumThreads();
    struct Element
    {
        cv::Mat shape;
        cv::Point anchor;
    };
    const Element elements[] = {
        { cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)), { 5, 5 } },
        { cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)), { 4, 4 } },
        { cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(6, 6)), { 3, 3 } },
        { cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)), { 4, 4 } },
        { cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(5, 5)), { 0, 4 } },
        { cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 7)), { 2, 0 } },
        { cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, 1)), { 0, 0 } },
        // Runs that overlap without holding each other, and a longer one holding both.
        { (cv::Mat_<uchar>(3, 4) << 1, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1), { 3, 1 } },
        { (cv::Mat_<uchar>(2, 3) << 1, 0, 1, 0, 1, 0),
          { 1, 1 } }, // two runs in a row: OpenCV's own
    };
    cv::RNG rng(4);
    for (int t : { 1, 8 }) {
        cv::setNumThreads(t);
        for (const cv::Size size :
             { cv::Size(1, 1), cv::Size(2, 3), cv::Size(63, 9), cv::Size(64, 40), cv::Size(65, 5),
               cv::Size(301, 157), cv::Size(1500, 300) })
            for (int kind = 0; kind < 3; ++kind) {
                cv::Mat picture(size, CV_8UC1);
                rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
                if (kind == 1)
                    picture = picture > 200;
                if (kind == 2) { // a filled page with a ragged edge and a few specks
                    picture.setTo(0);
                    cv::ellipse(picture, cv::Point(size.width / 2, size.height / 2), size / 3, 20,
                                0, 360, cv::Scalar(255), cv::FILLED);
                    picture.col(size.width - 1).setTo(255);
                    for (int i = 0; i < 20; ++i)
                        picture.at<uchar>(rng.uniform(0, size.height), rng.uniform(0, size.width))
                            ^= 255;
                }
                for (const Element &e : elements)
                    for (bool dilate : { true, false }) {
                        cv::Mat expected, got, inPlace = picture.clone();
                        if (dilate)
                            cv::dilate(picture, expected, e.shape, e.anchor, 1,
                                       cv::BORDER_REPLICATE);
                        else
                            cv::erode(picture, expected, e.shape, e.anchor, 1,
                                      cv::BORDER_REPLICATE);
                        colour::morphByRuns(picture, got, e.shape, e.anchor, dilate);
                        colour::morphByRuns(inPlace, inPlace, e.shape, e.anchor, dilate);
                        EXPECT_TRUE(samePixels(got, expected) && samePixels(inPlace, expected))
                            << size << " kind " << kind << " element " << e.shape.size() << " at "
                            << e.anchor << (dilate ? " dilate" : " erode") << " threads " << t;
                    }
                for (const Element &e : elements) { // closing: both steps on bits
                    cv::Mat expected, got = picture.clone();
                    cv::dilate(picture, expected, e.shape, e.anchor, 1, cv::BORDER_REPLICATE);
                    cv::erode(expected, expected, e.shape, e.anchor, 1, cv::BORDER_REPLICATE);
                    colour::closeByRuns(got, got, e.shape, e.anchor);
                    EXPECT_TRUE(samePixels(got, expected))
                        << size << " kind " << kind << " element " << e.shape.size() << " at "
                        << e.anchor << " closing, threads " << t;
                    // The closing of a threshold, packed straight from the grey picture.
                    for (int level : { 0, 100, 200, 254 }) {
                        cv::threshold(picture, expected, level, 255, cv::THRESH_BINARY);
                        cv::dilate(expected, expected, e.shape, e.anchor, 1, cv::BORDER_REPLICATE);
                        cv::erode(expected, expected, e.shape, e.anchor, 1, cv::BORDER_REPLICATE);
                        colour::closeAboveByRuns(picture, level, got, e.shape, e.anchor);
                        EXPECT_TRUE(samePixels(got, expected))
                            << size << " kind " << kind << " element " << e.shape.size()
                            << " closing above " << level;
                    }
                }
            }
    }
    cv::setNumThreads(threads);
}

// The seal mode's one-pass re-colouring and its re-colouring through OpenCV's conversions
// (gathering the pixels that are not white, greys straight from their value) against the
// plain steps on whole rows, on every 8-bit colour, each with a normalised grey (a quarter of
// them white), in rows that OpenCV converts in its vector loop alone. Each copy of the kernel
// is compared with OpenCV choosing its code as that copy is chosen: optimised (AVX2 and FMA
// here) and not; the gathering with OpenCV's optimised code and without.
TEST(SealColour, OnePassAsOpenCvStepsForEveryColour)
{
    constexpr int side = 4096;
    cv::Mat picture(side, side, CV_8UC3), n(side, side, CV_8UC1);
    cv::RNG rng(12);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int i = r * side + c;
            picture.at<cv::Vec3b>(r, c)
                = cv::Vec3b(static_cast<uchar>(i & 255), static_cast<uchar>((i >> 8) & 255),
                            static_cast<uchar>(i >> 16));
            const int v = rng.uniform(0, 256);
            n.at<uchar>(r, c) = static_cast<uchar>(v >= 192 ? 255 : v);
        }
    const float k = static_cast<float>(30 * -0.1);
    // The floor under white light and a warm light's.
    for (const int noise : { 12, 73 }) {
        auto plain = [&] {
            cv::Mat hsv, out;
            cv::cvtColor(picture, hsv, cv::COLOR_BGR2HSV);
            for (int r = 0; r < side; ++r)
                for (int c = 0; c < side; ++c) {
                    cv::Vec3b &h = hsv.at<cv::Vec3b>(r, c);
                    const int v = n.at<uchar>(r, c);
                    const int above = aboveNoise(h[1], h[2], noise);
                    h[1] = static_cast<uchar>(std::min(255, ((255 - v) * above) / 50));
                    // Grey marks take the normalised grey, coloured ones (32 above the noise) at
                    // least their own value.
                    const int top = std::max<int>(h[2], v);
                    h[2] = static_cast<uchar>(v + (top - v) * std::min(above, 32) / 32);
                }
            cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR);
            SealPattern().VibranceAlgorithm_FLOAT(out, 30);
            return out;
        };
        using Kernel = void (*)(const unsigned char *, const unsigned char *, unsigned char *, int,
                                float, int, const unsigned char *, const float *);
        auto run = [&](Kernel kernel) {
            cv::Mat out(picture.size(), CV_8UC3);
            for (int r = 0; r < side; ++r)
                kernel(picture.ptr<uchar>(r), n.ptr<uchar>(r), out.ptr<uchar>(r), side, k, noise,
                       nullptr, nullptr);
            return out;
        };
        const bool optimised = cv::useOptimized();
#ifdef ORTELIO_SIMD_AVX2
        if (simd::avx2()) {
            EXPECT_TRUE(samePixels(run(sealcolour::opt_AVX2::recolour), plain()))
                << "AVX2 " << noise;
        }
#endif
        sealcolour::Recolourer recolourer(noise);
        EXPECT_TRUE(samePixels(runInBands(recolourer, picture, n), plain()))
            << "through OpenCV " << noise;
        cv::setUseOptimized(false);
        EXPECT_TRUE(samePixels(run(sealcolour::cpu_baseline::recolour), plain()))
            << "baseline " << noise;
        sealcolour::Recolourer plainRecolourer(noise);
        EXPECT_TRUE(samePixels(runInBands(plainRecolourer, picture, n), plain()))
            << "through OpenCV, not optimised " << noise;
        cv::setUseOptimized(optimised);
    }

    // In place, and counts that end inside a vector (the rest pixel by pixel, as the
    // vector loop does them).
    cv::Mat whole(1, side, CV_8UC3);
    ORTELIO_SIMD_CALL(sealcolour, recolour, picture.ptr<uchar>(77), n.ptr<uchar>(77),
                      whole.ptr<uchar>(), side, k, 12);
    for (int count : { 1, 7, 31, 33, 100 }) {
        cv::Mat row = picture.row(77).colRange(0, count).clone();
        ORTELIO_SIMD_CALL(sealcolour, recolour, row.ptr<uchar>(), n.ptr<uchar>(77),
                          row.ptr<uchar>(), count, k, 12);
        EXPECT_TRUE(samePixels(row, whole.colRange(0, count))) << count;
    }
}

// Colours taken from under the light inside the kernel as if taken first: each copy, on
// random colours, lights (0 and 1 included) and greys, for a warm light's gains and white
// light's, in counts that end inside a vector.
TEST(SealColour, LiftedInPassAsLiftedFirst)
{
    constexpr int width = 4099;
    cv::Mat picture(64, width, CV_8UC3), light(64, width, CV_8UC1), n(64, width, CV_8UC1);
    cv::RNG rng(5);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    rng.fill(light, cv::RNG::UNIFORM, 0, 256);
    rng.fill(n, cv::RNG::UNIFORM, 0, 256);
    light.row(3).setTo(0);
    light.row(4).setTo(1);
    n.row(5).setTo(255);
    n.setTo(255, n > 200);
    const float k = static_cast<float>(30 * -0.1);
    // clang-format off
    const float gainsCases[][3] = {{255.0f, 255.0f, 255.0f}, {437.6f, 273.1f, 197.2f}};
    // clang-format on
    using Kernel = void (*)(const unsigned char *, const unsigned char *, unsigned char *, int,
                            float, int, const unsigned char *, const float *);
    std::vector<std::pair<const char *, Kernel>> kernels
        = { { "baseline", sealcolour::cpu_baseline::recolour } };
#ifdef ORTELIO_SIMD_AVX2
    if (simd::avx2())
        kernels.emplace_back("AVX2", sealcolour::opt_AVX2::recolour);
#endif
    for (const auto &gains : gainsCases)
        for (const auto &kernel : kernels)
            for (int count : { width, 64, 37 }) {
                const cv::Mat first
                    = liftedFrom(picture.colRange(0, count), light.colRange(0, count), gains);
                cv::Mat expected(picture.rows, count, CV_8UC3), got(picture.rows, count, CV_8UC3);
                for (int r = 0; r < picture.rows; ++r) {
                    kernel.second(first.ptr<uchar>(r), n.ptr<uchar>(r), expected.ptr<uchar>(r),
                                  count, k, 40, nullptr, nullptr);
                    kernel.second(picture.ptr<uchar>(r), n.ptr<uchar>(r), got.ptr<uchar>(r), count,
                                  k, 40, light.ptr<uchar>(r), gains);
                }
                EXPECT_TRUE(samePixels(got, expected))
                    << kernel.first << " gains " << gains[0] << " count " << count;
            }
}

// The re-colouring through OpenCV takes every channel value from under every light as the
// kernel does (colours taken first, then re-coloured without a light), for a warm light and
// white light, in rows whose last pixels go through OpenCV's scalar tail.
TEST(SealColour, EveryColourTakenFromUnderEveryLight)
{
    // clang-format off
    const cv::Vec3f gainsCases[] = {{255.0f * 1.1f, 255.0f, 255.0f * 0.83f},
                                    {255.0f, 255.0f, 255.0f}};
    // clang-format on
    constexpr int width = 1000, rows = 66;
    cv::Mat picture(rows, width, CV_8UC3), light(rows, width, CV_8UC1), n(rows, width, CV_8UC1);
    for (int i = 0; i < rows * width; ++i) {
        const int r = i / width, c = i % width;
        for (int ch = 0; ch < 3; ++ch)
            picture.at<cv::Vec3b>(r, c)[ch] = static_cast<uchar>((i >> 8) + 37 * ch);
        light.at<uchar>(r, c) = static_cast<uchar>(i);
        n.at<uchar>(r, c) = static_cast<uchar>(i % 7 == 0 ? 255 : i % 251);
    }
    for (const cv::Vec3f &gains : gainsCases) {
        const float g[3] = { gains[0], gains[1], gains[2] };
        sealcolour::Recolourer lit(40, gains), plain(40);
        const cv::Mat expected = runInBands(plain, liftedFrom(picture, light, g), n);
        EXPECT_TRUE(samePixels(runInBands(lit, picture, n, light), expected)) << gains;
        // In place, as addColor runs it.
        cv::Mat inPlace = picture.clone();
        for (int r = 0; r < rows; r += 64) {
            const cv::Range band(r, std::min(rows, r + 64));
            lit.run(inPlace.rowRange(band), n.rowRange(band), inPlace.rowRange(band),
                    light.rowRange(band));
        }
        EXPECT_TRUE(samePixels(inPlace, expected)) << "in place " << gains;
    }
}

TEST(SealColour, Vibrance)
{
    SealPattern p;
    // clang-format off
    const cv::Vec3b in[]  = {{150, 150, 200}, {120, 130, 140}, {60, 50, 220}, {90, 90, 90}};
    const cv::Vec3b out[] = {{105, 105, 200}, {115, 127, 140}, {0, 0, 220},   {90, 90, 90}};
    // clang-format on
    cv::Mat pic(1, 4, CV_8UC3);
    for (int i = 0; i < 4; ++i)
        pic.at<cv::Vec3b>(0, i) = in[i];
    p.VibranceAlgorithm_FLOAT(pic, 30);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pic.at<cv::Vec3b>(0, i), out[i]) << i;
}

// Every colour, on rows long enough for the vector loop and with a tail, against the
// per-pixel form: grey pixels and each pixel's largest channel stay, the others move toward
// it in single precision.
TEST(SealColour, VibranceOfEveryColour)
{
    SealPattern p;
    cv::Mat all(4096, 4096, CV_8UC3);
    for (int i = 0; i < (1 << 24); ++i)
        all.at<cv::Vec3b>(i >> 12, i & 4095) = cv::Vec3b(i & 255, (i >> 8) & 255, i >> 16);
    for (int amount : { 30, -50 }) {
        const float k = static_cast<float>(amount * -0.1);
        cv::Mat expected = all.clone();
        expected.forEach<cv::Vec3b>([k](cv::Vec3b &px, const int *) {
            const int b = px[0], g = px[1], r = px[2];
            if (b == g && g == r)
                return;
            const int avg = (b + 2 * g + r) / 4;
            const int mx = std::max(b, std::max(g, r));
            const float t = (static_cast<float>(std::abs(mx - avg)) / 127.0f) * k;
            for (int ch = 0; ch < 3; ++ch) {
                if (px[ch] == mx)
                    continue;
                const int v = static_cast<int>(static_cast<float>(px[ch])
                                               + static_cast<float>(mx - px[ch]) * t);
                px[ch] = cv::saturate_cast<uchar>(v);
            }
        });
        // 4093 columns: 255 vector steps and a 13-pixel tail per row.
        cv::Mat got = all.colRange(0, 4093).clone();
        p.VibranceAlgorithm_FLOAT(got, amount);
        EXPECT_TRUE(samePixels(got, expected.colRange(0, 4093))) << amount;
        got = all.colRange(4093, 4096).clone();
        p.VibranceAlgorithm_FLOAT(got, amount);
        EXPECT_TRUE(samePixels(got, expected.colRange(4093, 4096))) << amount;
    }
}

TEST(SealColour, WhiteningOutsideTheDocument)
{
    SealPattern p;
    cv::Mat pic(100, 100, CV_8UC3, cv::Scalar(40, 40, 40));
    cv::Mat grey(100, 100, CV_8UC1, cv::Scalar(40));
    grey(cv::Rect(0, 0, 100, 50)).setTo(55);
    const cv::Mat normalised(60, 60, CV_8UC1, cv::Scalar(40)); // region x 20..79, y 20..79
    cv::Mat documentMask = cv::Mat::zeros(100, 100, CV_8UC1);
    documentMask(cv::Rect(40, 40, 20, 20)).setTo(255);
    CvRect rect = cvRect(20, 20, 60, 60);
    const cv::Mat out = p.addColor(pic, grey, normalised, cv::Mat(), &rect, documentMask, false);
    EXPECT_EQ(out.data, pic.data);
    EXPECT_EQ(pic.at<cv::Vec3b>(5, 5), cv::Vec3b(255, 255, 255)); // outside the region
    EXPECT_EQ(pic.at<cv::Vec3b>(30, 30), cv::Vec3b(40, 40, 40)); // grey 55 stays
    EXPECT_EQ(pic.at<cv::Vec3b>(70, 30), cv::Vec3b(255, 255, 255)); // grey 40 whitened
    EXPECT_EQ(pic.at<cv::Vec3b>(50, 50), cv::Vec3b(40, 40, 40)); // in the document
    EXPECT_EQ(pic.at<cv::Vec3b>(30, 80), cv::Vec3b(40, 40, 40)); // column x1 is inside
    EXPECT_EQ(pic.at<cv::Vec3b>(30, 81), cv::Vec3b(255, 255, 255));
}

TEST(IdCardCurve, Tables)
{
    ImageDellFun fun;
    // clang-format off
    const int probes[] = {0, 50, 100, 128, 180, 200, 240, 254, 255};
    struct Case { int level; int entries[9]; };
    const Case cases[] = {
        {80,  {0, 79, 143, 174, 218, 231, 250, 254, 255}},
        {108, {0, 50, 100, 128, 180, 200, 240, 254, 255}},
        {109, {0, 49, 99, 127, 179, 199, 239, 253, 255}},
        {180, {0, 17, 51, 77, 137, 165, 228, 253, 255}},
        {255, {0, 3, 29, 53, 118, 149, 223, 252, 255}},
    };
    // clang-format on
    cv::Mat ramp(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v)
        ramp.at<cv::Vec3b>(0, v) = cv::Vec3b(v, v, v);
    for (const Case &c : cases) {
        cv::Mat pic = ramp.clone();
        fun.imageEnhance_HP(pic, c.level);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(pic.at<cv::Vec3b>(0, probes[i]), cv::Vec3b::all(c.entries[i]))
                << "level " << c.level << " entry " << probes[i];
    }
    cv::Mat pic = ramp.clone();
    fun.imageEnhance_HP(pic, 70);
    EXPECT_EQ(pic.at<cv::Vec3b>(0, 253)[0], 255);
    EXPECT_EQ(pic.at<cv::Vec3b>(0, 255)[0], 254);
    pic = ramp.clone();
    fun.imageEnhance_HP(pic, 120);
    EXPECT_EQ(pic.at<cv::Vec3b>(0, 253)[0], 252);
    EXPECT_EQ(pic.at<cv::Vec3b>(0, 255)[0], 254);
    pic = ramp.clone();
    fun.imageEnhance_HP(pic, 0);
    EXPECT_TRUE(samePixels(pic, ramp)) << "level 0 has no curve";
}

// The zeros of an enlarged document mask without enlarging it: the same runs as
// cv::resize's picture, for masks with ragged edges, noise and grey values, enlarged to
// camera sizes and reduced.
TEST(MaskZeroRuns, SameAsTheEnlargedMask)
{
    cv::RNG rng(31);
    const cv::Size pairs[][2] = { { { 1500, 844 }, { 1920, 1080 } },
                                  { { 1500, 1125 }, { 4000, 3000 } },
                                  { { 37, 23 }, { 101, 67 } },
                                  { { 64, 48 }, { 40, 30 } },
                                  { { 1, 1 }, { 5, 3 } },
                                  { { 1500, 1200 }, { 1000, 800 } } };
    for (const auto &pair : pairs)
        for (int kind = 0; kind < 3; ++kind) {
            cv::Mat work(pair[0], CV_8UC1, cv::Scalar(0));
            if (kind < 2) { // a tilted page, eroded into steps, with specks
                const cv::RotatedRect page(cv::Point2f(pair[0].width * 0.5f, pair[0].height * 0.5f),
                                           cv::Size2f(pair[0].width * 0.6f, pair[0].height * 0.7f),
                                           7);
                cv::Point2f corners[4];
                page.points(corners);
                std::vector<cv::Point> poly(corners, corners + 4);
                cv::fillConvexPoly(work, poly, cv::Scalar(255));
                for (int i = 0; i < 30; ++i)
                    work.at<uchar>(rng.uniform(0, work.rows), rng.uniform(0, work.cols)) ^= 255;
                if (kind == 1) // grey values along the edge
                    cv::GaussianBlur(work, work, cv::Size(3, 3), 0);
            } else {
                rng.fill(work, cv::RNG::UNIFORM, 0, 3);
                work *= 127;
            }
            cv::Mat full;
            cv::resize(work, full, pair[1], 0, 0, cv::INTER_LINEAR);
            const colour::ZeroRuns ours = colour::ZeroRuns::enlarged(work, pair[1]);
            int wrongRows = 0;
            for (int r = 0; r < full.rows; ++r) {
                std::vector<std::pair<int, int>> expected, got;
                colour::forEachRunOf(full.ptr<uchar>(r), full.cols, 0,
                                     [&](int c0, int c1) { expected.emplace_back(c0, c1); });
                ours.forEach(r, [&](int c0, int c1) { got.emplace_back(c0, c1); });
                wrongRows += expected != got;
            }
            EXPECT_EQ(wrongRows, 0) << pair[0] << " to " << pair[1] << " kind " << kind;
        }
}

// Otsu's level from a histogram is cv::threshold's: noise, narrow and wide bell shapes,
// two flat areas, a page on a desk, a single value and an empty histogram.
TEST(ColourRegion, OtsuLevelAsOpenCv)
{
    cv::RNG rng(12);
    int wrong = 0;
    for (int t = 0; t < 2000; ++t) {
        const int w = rng.uniform(1, 300), h = rng.uniform(1, 200);
        cv::Mat m(h, w, CV_8UC1);
        switch (t % 5) {
        case 0:
            rng.fill(m, cv::RNG::UNIFORM, 0, 256);
            break;
        case 1:
            rng.fill(m, cv::RNG::NORMAL, rng.uniform(0, 256), rng.uniform(1, 60));
            break;
        case 2:
            m.setTo(rng.uniform(0, 256));
            m.colRange(0, w / 2 + 1).setTo(rng.uniform(0, 256));
            break;
        case 3: {
            rng.fill(m, cv::RNG::NORMAL, 40, 12); // desk
            cv::Mat page(h, w / 3 + 1, CV_8UC1);
            rng.fill(page, cv::RNG::NORMAL, 200, 10);
            page.copyTo(m.colRange(0, w / 3 + 1));
            break;
        }
        default:
            m.setTo(rng.uniform(0, 256));
            break;
        }
        std::array<int, 256> histogram {};
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                ++histogram[m.at<uchar>(r, c)];
        cv::Mat binary;
        wrong += colour::otsuLevel(histogram)
            != cv::threshold(m, binary, 15, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(colour::otsuLevel(std::array<int, 256> {}), 0);
}

// A card's grey portrait beside its paper under a lamp's gradient, on the copies the
// black-and-white and ID-card modes measure the light on: the light beside the portrait and
// everywhere else on the paper is the paper's own, not drawn down towards the portrait.
TEST(PaperLight, GreyPictureBesideThePaper)
{
    const cv::Size size(1280, 720);
    const cv::Rect portrait(300, 160, 175, 225);
    cv::Mat light(size, CV_32FC1);
    for (int r = 0; r < size.height; ++r)
        for (int c = 0; c < size.width; ++c) {
            const double d = std::hypot(c - size.width * 0.95, r + size.height * 0.1);
            light.at<float>(r, c) = static_cast<float>(
                238.0 * (1.0 - 0.68 * std::min(1.0, d / (1.6 * std::hypot(640.0, 360.0)))));
        }
    cv::Mat text = cv::Mat::zeros(size, CV_8UC1);
    for (int line = 0; line < 18; ++line)
        cv::putText(text, "every station along the coast was visited",
                    cv::Point(520, 180 + 24 * line), cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(255),
                    1, cv::LINE_AA);
    cv::RNG rng(5);
    for (const double shade : { 0.62, 0.68, 0.75 }) {
        cv::Mat reflectance(size, CV_32FC1, cv::Scalar(1.0));
        reflectance(portrait).setTo(shade);
        reflectance.setTo(0.13, text);
        cv::Mat lit = light.mul(reflectance), noise(size, CV_32FC1), grey;
        rng.fill(noise, cv::RNG::NORMAL, 0.0, 2.5);
        lit += noise;
        lit.convertTo(grey, CV_8UC1);

        // Paper 4 to 40 pixels from the portrait and from print, and all paper away from
        // both and from the frame's edge (where the light is measured a little high: the
        // brightest level about each pixel, more so in the darkest corner).
        cv::Mat nearPortrait = cv::Mat::zeros(size, CV_8UC1), print;
        cv::rectangle(nearPortrait, portrait - cv::Point(40, 40) + cv::Size(80, 80),
                      cv::Scalar(255), cv::FILLED);
        cv::rectangle(nearPortrait, portrait - cv::Point(4, 4) + cv::Size(8, 8), cv::Scalar(0),
                      cv::FILLED);
        cv::dilate(text, print, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
        cv::Mat paper = cv::Mat::zeros(size, CV_8UC1);
        paper(cv::Rect(40, 40, size.width - 80, size.height - 80)).setTo(255);
        paper &= print == 0;
        cv::rectangle(paper, portrait - cv::Point(4, 4) + cv::Size(8, 8), cv::Scalar(0),
                      cv::FILLED);
        nearPortrait &= paper;

        const int f = colour::sampleFactor(size, colour::kCardSide);
        cv::Mat cardLight;
        cv::resize(colour::paperLightOfCopy(colour::sampledGrey(grey, f)), cardLight, size, 0, 0,
                   cv::INTER_LINEAR);
        const std::pair<const char *, cv::Mat> measured[] = {
            { "black and white", colour::paperLight(grey) },
            { "ID card", cardLight },
        };
        for (const auto &m : measured) {
            cv::Mat estimate, error;
            m.second.convertTo(estimate, CV_32F);
            cv::divide(estimate, light, error);
            double least = 0.0, most = 0.0;
            cv::minMaxLoc(error, &least, &most, nullptr, nullptr, nearPortrait);
            EXPECT_GT(least, 0.95) << m.first << ", portrait " << shade << " of the paper";
            EXPECT_LT(most, 1.09) << m.first << ", portrait " << shade << " of the paper";
            cv::minMaxLoc(error, &least, &most, nullptr, nullptr, paper);
            EXPECT_GT(least, 0.9) << m.first << ", portrait " << shade << " of the paper";
            EXPECT_LT(most, 1.15) << m.first << ", portrait " << shade << " of the paper";
        }
    }
}
