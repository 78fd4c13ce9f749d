/*
 * Checks ImageDellFun on small synthetic pictures whose results can be worked out by hand: row and
 * column counts, thresholds, resizing, edges, a tone curve, colour transfer and perspective warps.
 * Several methods deliver their result in a cv::Mat they are handed, so the tests keep a second
 * header on the same pixels and check through that; a method that allocated a new buffer would
 * leave it unchanged. Every test makes its own object and pictures, so their order does not
 * matter.
 */
#include "core/imagedellfun.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

TEST(ImageDellFunProject, CountsPerRowAndColumn)
{
    ImageDellFun f;
    // clang-format off
    cv::Mat img = (cv::Mat_<uchar>(3, 2) <<
        5, 5,
        0, 5,
        0, 0);
    // clang-format on
    std::vector<int> rows { 42 };
    // One count per row, of pixels equal to 5: the rows hold 2, 1 and 0 of them. Counts are
    // appended, so 42 must survive in front.
    f.verticalProject(img, &rows, 5);
    EXPECT_EQ(rows, (std::vector<int> { 42, 2, 1, 0 })); // earlier values stay in front
    std::vector<int> cols;
    f.horizonProject(img, &cols, 0);
    EXPECT_EQ(cols, (std::vector<int> { 2, 1 }));

    std::vector<int> none;
    // Zero rows still give one count per column: four zeros, not an empty vector.
    f.horizonProject(cv::Mat(0, 4, CV_8UC1), &none, 0);
    EXPECT_EQ(none, (std::vector<int> { 0, 0, 0, 0 }));
    const cv::Mat noColumns(2, 0, CV_8UC1);
    none.clear();
    f.verticalProject(noColumns, &none, 0);
    EXPECT_EQ(none, std::vector<int>(static_cast<size_t>(noColumns.rows), 0));
}

TEST(ImageDellFunBinary, GlobalThresholdIsStrict)
{
    ImageDellFun f;
    cv::Mat img = (cv::Mat_<uchar>(1, 4) << 0, 100, 101, 255);
    cv::Mat caller = img;
    // 100 itself becomes 0 and 101 becomes 255: a pixel must exceed the threshold to turn white.
    f.getGlobleBinaryMat(img, 100);
    const cv::Mat expect = (cv::Mat_<uchar>(1, 4) << 0, 0, 255, 255);
    EXPECT_EQ(cv::norm(caller, expect, cv::NORM_INF), 0.0);
}

TEST(ImageDellFunBinary, LocalBinaryMarksDarkInk)
{
    ImageDellFun f;
    cv::Mat src(60, 60, CV_8UC1, cv::Scalar(200));
    cv::line(src, { 10, 30 }, { 50, 30 }, cv::Scalar(40), 2);
    cv::Mat dst(src.size(), CV_8UC1, cv::Scalar(7));
    cv::Mat caller = dst;
    f.localBinary(src.clone(), dst, 0, 15, 10);
    EXPECT_EQ(caller.at<uchar>(30, 30), 255);
    EXPECT_EQ(caller.at<uchar>(5, 5), 0);

    // With blur the source is smoothed in place.
    cv::Mat blurred = src.clone();
    cv::Mat view = blurred;
    f.localBinary(blurred, dst, 5, 15, 10);
    // The source held only 40 and 200, so a value strictly between them can only come from
    // smoothing.
    EXPECT_GT(view.at<uchar>(28, 30), 40);
    EXPECT_LT(view.at<uchar>(28, 30), 200);

    cv::Mat wrong(10, 10, CV_8UC1);
    EXPECT_THROW(f.localBinary(src, wrong, 0, 15, 10), cv::Exception);
}

TEST(ImageDellFunResize, TruncatedSizes)
{
    ImageDellFun f;
    cv::Mat img(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_EQ(f.imageResize(img, 0.5).size(), cv::Size(320, 240));
    // 640 * 0.333 = 213.12 and 480 * 0.333 = 159.84: the fraction is dropped, so the height is
    // 159, not 160.
    EXPECT_EQ(f.imageResize(img, 0.333).size(), cv::Size(213, 159));
    EXPECT_EQ(f.imageResize(img, 0.5).type(), CV_8UC3);
    // Both sides truncate to 0 (0.64 and 0.48), which leaves no picture to make.
    EXPECT_THROW(f.imageResize(img, 0.001), cv::Exception);
    f.matScaleShow(img, 0.5, const_cast<char *>("nothing")); // no window, no effect
}

TEST(ImageDellFunEdges, CannyAndSobel)
{
    ImageDellFun f;
    cv::Mat flat(40, 40, CV_8UC1, cv::Scalar(128));
    cv::Mat edges = f.getCannyMat(flat, 30);
    EXPECT_EQ(edges.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(edges), 0);

    cv::Mat step(40, 40, CV_8UC1, cv::Scalar(20));
    step.colRange(20, 40).setTo(220);
    // The jump lies between columns 19 and 20 and the edge may land on either, so both are joined;
    // asking for more than 30 of 40 rows leaves room for gaps.
    EXPECT_GT(cv::countNonZero(f.getCannyMat(step, 30).col(19) | f.getCannyMat(step, 30).col(20)),
              30);

    // Darkening to the right: the 8-bit derivative saturates every response to 0.
    cv::Mat darkening(30, 64, CV_8UC1);
    for (int x = 0; x < 64; ++x)
        darkening.col(x).setTo(255 - 4 * x);
    cv::Mat dst(darkening.size(), CV_8UC1, cv::Scalar(99));
    cv::Mat caller = dst;
    f.getSobelMat(darkening, dst, 5, 7);
    EXPECT_EQ(cv::countNonZero(caller), 0);

    // Brightening to the right gives a response; the source is not changed by the blur.
    cv::Mat rising;
    cv::flip(darkening, rising, 1);
    const cv::Mat before = rising.clone();
    f.getSobelMat(rising, dst, 5, 7);
    EXPECT_GT(caller.at<uchar>(15, 32), 0);
    EXPECT_EQ(cv::norm(rising, before, cv::NORM_INF), 0.0);

    // A dst of another size stays untouched.
    cv::Mat small(5, 5, CV_8UC1, cv::Scalar(3));
    f.getSobelMat(rising, small, 5, 0);
    EXPECT_EQ(small.at<uchar>(2, 2), 3);
}

TEST(ImageDellFunCurve, ToneCurveTable)
{
    ImageDellFun f;
    int lut[256];
    f.colorTransArr(lut, 128, 128);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(lut[i], i);
    // The expected values fit the parabola through (0, 0), (64, 128) and (255, 255), which gives
    // 213.1 at 128. Between 191 and 255 it would rise above 255, so the rising order checked below
    // also rests on clamping there.
    f.colorTransArr(lut, 64, 128);
    // clang-format off
    const int expect[][2] = {{0, 0}, {64, 128}, {128, 213}, {255, 255}};
    // clang-format on
    for (const auto &e : expect)
        EXPECT_EQ(lut[e[0]], e[1]) << e[0];
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(lut[i], lut[i - 1]);
    f.colorTransArr(lut, 200, 20); // dips below 0 in the middle: clamped
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(lut[i], 0);
        EXPECT_LE(lut[i], 255);
    }
}

TEST(ImageDellFunColour, AddColorCarriesTargetBack)
{
    ImageDellFun f;
    cv::Mat base = (cv::Mat_<uchar>(1, 3) << 0, 100, 50);
    cv::Mat colour;
    cv::cvtColor(base, colour, cv::COLOR_GRAY2BGR);
    cv::Mat target = (cv::Mat_<uchar>(1, 3) << 77, 150, 250);
    // Colour equals base in every channel, so the ratio is 1 and target comes back as it is. The
    // first pixel has base 0, where no ratio exists: the result is 0 although target is 77.
    cv::Mat out = f.addColor(colour, base, target);
    ASSERT_EQ(out.type(), CV_8UC3);
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(out.at<cv::Vec3b>(0, 1), cv::Vec3b(150, 150, 150));
    EXPECT_EQ(out.at<cv::Vec3b>(0, 2), cv::Vec3b(250, 250, 250));

    // A channel twice the base: 2^0.7 = 1.6245 times the target, capped at 255.
    cv::Mat c2(1, 2, CV_8UC3, cv::Scalar(100, 50, 200));
    cv::Mat b2(1, 2, CV_8UC1, cv::Scalar(100));
    cv::Mat t2 = (cv::Mat_<uchar>(1, 2) << 100, 200);
    // The channel ratios are 1, 0.5 and 2. Target 100 gives 100, 61.56 cut to 61, and 162.45 cut
    // to 162; target 200 would give 324.9 in the last channel and stops at 255.
    out = f.addColor(c2, b2, t2);
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(100, 61, 162));
    EXPECT_EQ(out.at<cv::Vec3b>(0, 1), cv::Vec3b(200, 123, 255));
    EXPECT_EQ(f.avrDistanceWeightInterPolation(c2, cv::Mat()).type(), CV_8UC3);
    EXPECT_EQ(f.avrDistanceWeightInterPolation(c2, cv::Mat()).size(), c2.size());
}

TEST(ImageDellFunWarp, IdentityWarpCopiesAndPaintsRestRed)
{
    ImageDellFun f;
    cv::Mat src(40, 60, CV_8UC3);
    cv::randu(src, 0, 256);
    cv::Mat canvas(80, 100, CV_8UC3, cv::Scalar(9, 9, 9));
    cv::Mat dst = canvas(cv::Rect(10, 10, 80, 50)); // a view: the warp writes into canvas
    const cv::Point2f quad[4] = { { 0, 0 }, { 59, 0 }, { 59, 39 }, { 0, 39 } };
    f.imagePrespectiveTransform(src, dst, quad, quad);
    EXPECT_EQ(cv::norm(canvas(cv::Rect(10, 10, 59, 39)), src(cv::Rect(0, 0, 59, 39)), cv::NORM_INF),
              0.0);
    // Canvas column 80, row 50 is (70, 40) in the view, past the 60 x 40 source.
    EXPECT_EQ(canvas.at<cv::Vec3b>(50, 80), cv::Vec3b(0, 0, 255)); // outside src
    EXPECT_EQ(canvas.at<cv::Vec3b>(5, 5), cv::Vec3b(9, 9, 9)); // outside the view

    cv::Mat grey(40, 60, CV_8UC1, cv::Scalar(50));
    cv::Mat greyDst(50, 70, CV_8UC1, cv::Scalar(9));
    f.imagePrespectiveTransform(grey, greyDst, quad, quad);
    EXPECT_EQ(greyDst.at<uchar>(20, 20), 50);
    EXPECT_EQ(greyDst.at<uchar>(45, 65), 0);
}

TEST(ImageDellFunWarp, ScalesByQuad)
{
    ImageDellFun f;
    cv::Mat src(100, 100, CV_8UC1, cv::Scalar(0));
    src(cv::Rect(0, 0, 50, 100)).setTo(200);
    cv::Mat dst(50, 50, CV_8UC1, cv::Scalar(1));
    const cv::Point2f from[4] = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    const cv::Point2f to[4] = { { 0, 0 }, { 50, 0 }, { 50, 50 }, { 0, 50 } };
    f.imagePrespectiveTransform(src, dst, from, to);
    // The quads halve the scale: column 10 reads near source column 20 in the bright half, column
    // 40 near 80 in the dark half.
    EXPECT_EQ(dst.at<uchar>(25, 10), 200);
    EXPECT_EQ(dst.at<uchar>(25, 40), 0);
}
