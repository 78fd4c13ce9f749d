/*
 * Checks the enhancement methods of ImageDellFun1, from a single tone curve to whole-picture
 * corrections for colour and grey input. A generated document photo serves for the checks of
 * direction, such as brighter paper and dark strokes, while uniform pictures give exact numbers,
 * since averaging equal neighbours changes nothing. The methods write into the picture they are
 * given, so the tests clone it first when they need the old values.
 */
#include "core/imagedellfun1.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

// A document-like photo: paper shaded from one corner, dark text strokes, noise.
cv::Mat documentPhoto()
{
    cv::Mat img(120, 160, CV_8UC3);
    // The shading adds at most 39 to a channel (159 / 4 and 119 / 3), so the brightest is 170 + 39
    // = 209 and no cast wraps.
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x)
            img.at<cv::Vec3b>(y, x)
                = cv::Vec3b(static_cast<uchar>(150 + x / 4), static_cast<uchar>(160 + x / 4),
                            static_cast<uchar>(170 + y / 3));
    // Strokes lie on rows 20, 35, 50, 65, 80 and 95; tests that sample paper or ink depend on
    // these positions.
    for (int row = 20; row < 110; row += 15)
        cv::line(img, { 15, row }, { 145, row }, cv::Scalar(40, 40, 60), 2);
    cv::Mat noise(img.size(), CV_8UC3);
    // A fixed seed keeps the photo the same on every call. The noise is stored unsigned, so
    // negative samples become 0 and it can only brighten.
    cv::RNG rng(11);
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    cv::add(img, noise, img);
    return img;
}

} // namespace

TEST(ImageDellFun1Enhance, ToneCurve)
{
    ImageDellFun1 f;
    cv::Mat img(1, 256, CV_8UC1);
    // Pixel i holds the value i, so after the call the picture can be compared directly with the
    // returned table.
    for (int i = 0; i < 256; ++i)
        img.at<uchar>(0, i) = static_cast<uchar>(i);
    const cv::Mat caller = img;
    const std::vector<int> curve = f.lightCurveAdjust({ 180, 200 }, img);
    ASSERT_EQ(curve.size(), 256u);
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[180], 200);
    EXPECT_EQ(curve[255], 255);
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(curve[static_cast<size_t>(i)], i) << i; // never darker
        EXPECT_EQ(caller.at<uchar>(0, i), curve[static_cast<size_t>(i)]);
        if (i > 0) {
            EXPECT_GE(curve[static_cast<size_t>(i)], curve[static_cast<size_t>(i - 1)]);
        }
    }
    // Not clamped: a steep curve leaves 0 .. 255 and the picture keeps the low eight bits.
    cv::Mat one = (cv::Mat_<uchar>(1, 1) << 100);
    const std::vector<int> steep = f.lightCurveAdjust({ 50, 200 }, one);
    EXPECT_GT(steep[100], 255);
    // The table keeps the full number while the pixel wraps: an entry of 300 would be stored as
    // 44.
    EXPECT_EQ(one.at<uchar>(0, 0), steep[100] & 0xFF);
}

TEST(ImageDellFun1Enhance, ColourDocument)
{
    ImageDellFun1 f;
    cv::Mat img = documentPhoto();
    img(cv::Rect(0, 0, 4, 4)).setTo(cv::Scalar(0, 0, 0));
    const cv::Mat before = img.clone();
    const cv::Mat caller = img;
    f.imageEnhance0(img);
    EXPECT_EQ(caller.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 0)); // black stays black
    cv::Mat greyBefore, greyAfter;
    cv::cvtColor(before, greyBefore, cv::COLOR_BGR2GRAY);
    cv::cvtColor(caller, greyAfter, cv::COLOR_BGR2GRAY);
    // Paper brighter, strokes still dark.
    EXPECT_GT(cv::mean(greyAfter(cv::Rect(20, 5, 120, 10)))[0],
              cv::mean(greyBefore(cv::Rect(20, 5, 120, 10)))[0] + 3);
    EXPECT_LT(greyAfter.at<uchar>(50, 80), 110);
    // Colour carried back: paper keeps red over blue.
    const cv::Vec3b paper = caller.at<cv::Vec3b>(10, 80);
    EXPECT_GT(paper[2], paper[0]);

    // Uniform grey 100: curve 122, blurred 122 selects multiply: 122, then
    // 122 * (100 / 122)^0.7 = 106.
    cv::Mat flat(16, 16, CV_8UC3, cv::Scalar(100, 100, 100));
    f.imageEnhance0(flat);
    EXPECT_EQ(flat.at<cv::Vec3b>(8, 8), cv::Vec3b(106, 106, 106));
}

TEST(ImageDellFun1Enhance, GreyAndValueEnhancement)
{
    ImageDellFun1 f;
    cv::Mat flat(20, 20, CV_8UC1, cv::Scalar(128));
    f.imageEnhance_GRAY(flat);
    // The comparison yields 255 where a pixel differs, so a count of 0 means the whole picture is
    // 147.
    EXPECT_EQ(cv::countNonZero(flat != 147), 0);

    // Uniform value 128 through the HSV path: the value stays 128 (no gain there), the
    // saturation grows by 1.15.
    cv::Mat colour(10, 10, CV_8UC3, cv::Scalar(64, 96, 128));
    cv::Mat hsvBefore;
    cv::cvtColor(colour, hsvBefore, cv::COLOR_BGR2HSV);
    const cv::Mat caller = colour;
    f.imageEnhance_HP(colour);
    cv::Mat hsv;
    cv::cvtColor(caller, hsv, cv::COLOR_BGR2HSV);
    const cv::Vec3b a = hsvBefore.at<cv::Vec3b>(5, 5);
    const cv::Vec3b b = hsv.at<cv::Vec3b>(5, 5);
    // The tolerances allow for rounding on the way through 8-bit HSV and back.
    EXPECT_NEAR(b[0], a[0], 1);
    EXPECT_NEAR(b[1], static_cast<int>(a[1] * 1.15), 2);
    EXPECT_NEAR(b[2], 128, 1);

    // Grey pixels keep saturation 0.
    cv::Mat grey(10, 10, CV_8UC3, cv::Scalar(90, 90, 90));
    grey(cv::Rect(0, 0, 5, 10)).setTo(cv::Scalar(200, 200, 200));
    f.imageEnhance_HP(grey);
    cv::cvtColor(grey, hsv, cv::COLOR_BGR2HSV);
    std::vector<cv::Mat> planes;
    cv::split(hsv, planes);
    EXPECT_EQ(cv::countNonZero(planes[1]), 0);
}

TEST(ImageDellFun1Enhance, WrappedDifferenceBlend)
{
    ImageDellFun1 f;
    // clang-format off
    struct { int c; int expect; } cases[] = {{255, 255}, {200, 146}, {128, 2}, {0, 3}};
    // clang-format on
    for (const auto &c : cases) {
        // With all pixels equal, the result depends on c alone. It does not follow the order of
        // the greys: 0 ends at 3, but 128 ends at 2.
        cv::Mat img(8, 8, CV_8UC3, cv::Scalar(c.c, c.c, c.c));
        f.imageEnhace(img);
        EXPECT_EQ(img.at<cv::Vec3b>(4, 4), cv::Vec3b(c.expect, c.expect, c.expect)) << c.c;
    }
}
