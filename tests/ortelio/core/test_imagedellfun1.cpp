#include "core/imagedellfun1.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

TEST(ImageDellFun1Table, CubicWeights)
{
    ImageDellFun1 f;
    // clang-format off
    const int expect[][2] = {
        {0, 100}, {50, 62}, {90, 10}, {100, 0}, {110, -8}, {130, -14},
        {150, -12}, {180, -3}, {190, 0}, {199, 0}, {200, 0},
    };
    // clang-format on
    for (const auto &e : expect)
        EXPECT_EQ(f.cubicWeight(e[0]), e[1]) << "entry " << e[0];
    EXPECT_DOUBLE_EQ(f.CatMullRomInterpolation(0.0), 1.0);
    EXPECT_DOUBLE_EQ(f.CatMullRomInterpolation(1.0), 0.0);
    EXPECT_DOUBLE_EQ(f.CatMullRomInterpolation(-0.5), 0.625);
    EXPECT_DOUBLE_EQ(f.CatMullRomInterpolation(2.0), 0.0);
    EXPECT_DOUBLE_EQ(f.CatMullRomInterpolation(3.5), 0.0);
    EXPECT_NEAR(f.CatMullRomInterpolation(4.0 / 3.0), -4.0 / 27.0, 1e-12);  // deepest dip
}

TEST(ImageDellFun1Morph, ErodeOperalDilatesAroundAnchor)
{
    // clang-format off
    struct { int w; int h; int x0; int x1; int y0; int y1; } cases[] = {
        {4, 4, 9, 12, 19, 22},   // anchor (2, 2): columns x-1 .. x+2
        {5, 3, 8, 12, 19, 21},   // anchor (2, 1)
        {1, 7, 10, 10, 17, 23},  // anchor (0, 3)
        {1, 1, 10, 10, 20, 20},  // no change
    };
    // clang-format on
    ImageDellFun1 f;
    for (const auto &c : cases) {
        cv::Mat img = cv::Mat::zeros(40, 30, CV_8UC1);
        img.at<uchar>(20, 10) = 255;
        cv::Mat shared = img;  // the caller's header sees the change
        f.erodeOperal(img, c.w, c.h);
        cv::Mat expect = cv::Mat::zeros(40, 30, CV_8UC1);
        expect(cv::Range(c.y0, c.y1 + 1), cv::Range(c.x0, c.x1 + 1)).setTo(255);
        EXPECT_EQ(cv::norm(shared, expect, cv::NORM_INF), 0.0) << c.w << "x" << c.h;
    }
}

TEST(ImageDellFun1Morph, ErodeOperalShrinksDarkShapesToTheEdge)
{
    // Replicated border: a dark picture edge is not brightened from outside.
    ImageDellFun1 f;
    cv::Mat img(10, 10, CV_8UC1, cv::Scalar(0));
    img.colRange(5, 10).setTo(200);
    f.erodeOperal(img, 3, 3);
    EXPECT_EQ(img.at<uchar>(5, 3), 0);
    EXPECT_EQ(img.at<uchar>(5, 4), 200);
    EXPECT_EQ(img.at<uchar>(0, 0), 0);
}
