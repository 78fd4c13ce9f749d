/*
 * Checks the pixel sampling, triangle warping and running sums of ImageDellFun1 on pictures small
 * or plain enough to work out the results by hand. The samplers write one pixel into a target the
 * caller has allocated, while the warps and the sums return a picture of their own. Positions are
 * passed as (x, y) but at<> reads (row, column), so the two orders swap between a call and its
 * expectation.
 */
#include "core/imagedellfun1.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

TEST(ImageDellFun1Sample, BilinearAndCubicSamples)
{
    ImageDellFun1 f;
    cv::RNG rng(7);
    cv::Mat src(12, 12, CV_8UC3);
    rng.fill(src, cv::RNG::UNIFORM, 0, 256);
    cv::Mat dst(3, 3, CV_8UC3, cv::Scalar(1, 1, 1));
    // Integer positions copy the pixel unchanged.
    // clang-format off
    const cv::Point2i at[] = {{1, 1}, {5, 7}, {9, 9}};
    // clang-format on
    for (const cv::Point &p : at) {
        f.bilinearInterPolate(src, dst, { 0, 0 }, static_cast<float>(p.x), static_cast<float>(p.y));
        EXPECT_EQ(dst.at<cv::Vec3b>(0, 0), src.at<cv::Vec3b>(p)) << p;
        f.imageCubMapped(src, dst, { 1, 1 }, static_cast<float>(p.x), static_cast<float>(p.y));
        EXPECT_EQ(dst.at<cv::Vec3b>(1, 1), src.at<cv::Vec3b>(p)) << p;
    }

    cv::Mat pair(2, 2, CV_8UC3, cv::Scalar(10, 10, 10));
    pair.col(1).setTo(cv::Scalar(21, 21, 255));
    // Halfway between the columns the exact values are (10 + 21) / 2 = 15.5 and (10 + 255) / 2 =
    // 132.5. The expected 15 and 132 show that the fraction is cut off: rounding would turn 15.5
    // into 16.
    f.bilinearInterPolate(pair, dst, { 2, 2 }, 0.5f, 0.0f);
    EXPECT_EQ(dst.at<cv::Vec3b>(2, 2), cv::Vec3b(15, 15, 132));

    // Cubic sampling halfway on a step overshoots on both sides and is clamped.
    cv::Mat step(8, 8, CV_8UC3, cv::Scalar(0, 0, 0));
    step.colRange(4, 8).setTo(cv::Scalar(255, 255, 255));
    // At 3.5 the weights are symmetric and the two white columns carry half of them: 127.5, cut to
    // 127.
    f.imageCubMapped(step, dst, { 0, 2 }, 3.5f, 3.0f);
    EXPECT_EQ(dst.at<cv::Vec3b>(2, 0), cv::Vec3b(127, 127, 127));
    // Columns 3 to 6 are read and only column 3 is black. Its weight is negative, so the white
    // columns' weights add up to more than 1.
    f.imageCubMapped(step, dst, { 1, 2 }, 4.2f, 3.0f);
    EXPECT_EQ(dst.at<cv::Vec3b>(2, 1), cv::Vec3b(255, 255, 255)); // above 255: clamped
    f.imageCubMapped(step, dst, { 2, 0 }, 2.8f, 3.0f);
    EXPECT_EQ(dst.at<cv::Vec3b>(0, 2), cv::Vec3b(0, 0, 0)); // below 0: clamped

    // Positions whose neighbourhood leaves the picture are not read.
    dst.setTo(cv::Scalar(9, 9, 9));
    // Column 11 is the last one, so the bilinear pair would need column 12. The cubic block would
    // need column -1 at x 0.5 and row 12 at y 10.
    f.bilinearInterPolate(src, dst, { 0, 0 }, 11.0f, 3.0f);
    f.imageCubMapped(src, dst, { 0, 0 }, 0.5f, 3.0f);
    f.imageCubMapped(src, dst, { 0, 0 }, 3.0f, 10.0f);
    EXPECT_EQ(dst.at<cv::Vec3b>(0, 0), cv::Vec3b(9, 9, 9));
}

TEST(ImageDellFun1Warp, TriangleAffineMovesContent)
{
    ImageDellFun1 f;
    cv::Mat img(60, 80, CV_8UC3);
    // The largest values are 79 * 3 = 237 and 59 * 4 = 236, so nothing wraps in a byte and each
    // pixel has a colour of its own. A shift by a single pixel would show.
    for (int y = 0; y < img.rows; ++y)
        for (int x = 0; x < img.cols; ++x)
            img.at<cv::Vec3b>(y, x)
                = cv::Vec3b(static_cast<uchar>(x * 3), static_cast<uchar>(y * 4), 77);
    const cv::Point2f first[3] = { { 20, 10 }, { 60, 10 }, { 20, 50 } };
    const cv::Point2f second[3] = { { 10, 10 }, { 50, 10 }, { 10, 50 } }; // 10 to the left
    const cv::Mat before = img.clone();
    cv::Mat out = f.triangleWrapAffine(first, second, img);
    ASSERT_EQ(out.size(), img.size());
    EXPECT_NE(out.data, img.data);
    EXPECT_EQ(cv::norm(img, before, cv::NORM_INF), 0.0);
    // The target triangle lies 10 to the left, so target x 15 takes its colour from source x 25 in
    // the same row.
    EXPECT_EQ(out.at<cv::Vec3b>(20, 15), img.at<cv::Vec3b>(20, 25));
    EXPECT_EQ(out.at<cv::Vec3b>(12, 40), img.at<cv::Vec3b>(12, 50));
    EXPECT_EQ(out.at<cv::Vec3b>(45, 45), cv::Vec3b(0, 0, 0)); // outside the triangle
    EXPECT_EQ(out.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
}

TEST(ImageDellFun1Warp, TwoPieceWarpShape)
{
    ImageDellFun1 f;
    cv::Mat img(660, 660, CV_8UC3, cv::Scalar(40, 80, 120));
    const cv::Mat out = f.trianglePrespectiveTransform(nullptr, nullptr, img);
    EXPECT_EQ(out.size(), cv::Size(1320, 660));
    EXPECT_EQ(out.type(), CV_8UC3);
    // Each fixed quadrilateral has three points on one vertical line: the transforms are
    // degenerate and map every pixel to (0, 0), outside the sampling margin.
    EXPECT_EQ(cv::countNonZero(out.reshape(1)), 0);
}

TEST(ImageDellFun1Integral, SumsAndLargePictures)
{
    ImageDellFun1 f;
    const cv::Mat small = (cv::Mat_<uchar>(2, 2) << 1, 2, 3, 4);
    // The sums have the size of the picture, without the extra zero row and column of
    // cv::integral. Each entry includes its own pixel: (1, 0) holds 1 + 3 = 4.
    const cv::Mat sums = f.mat2IntegreMat(small);
    ASSERT_EQ(sums.size(), small.size());
    EXPECT_EQ(sums.at<double>(0, 0), 1);
    EXPECT_EQ(sums.at<double>(0, 1), 3);
    EXPECT_EQ(sums.at<double>(1, 0), 4);
    EXPECT_EQ(sums.at<double>(1, 1), 10);
    EXPECT_TRUE(f.mat2IntegreMat(cv::Mat()).empty());

    // A white 12-megapixel picture sums to 255 * 12e6, beyond 32-bit ints.
    const cv::Mat white(3000, 4000, CV_8UC1, cv::Scalar(255));
    const cv::Mat big = f.mat2IntegreMat(white);
    EXPECT_EQ(big.at<double>(2999, 3999), 255.0 * 3000 * 4000);
    // Entry (1499, 1999) covers 1500 rows and 2000 columns, because the indices start at 0.
    EXPECT_EQ(big.at<double>(1499, 1999), 255.0 * 1500 * 2000);
}
