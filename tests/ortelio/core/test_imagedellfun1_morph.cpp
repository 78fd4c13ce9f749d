#include "core/imagedellfun1.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

TEST(ImageDellFun1Contours, LargestShapeIsRedrawn)
{
    ImageDellFun1 f;
    cv::Mat img = cv::Mat::zeros(60, 80, CV_8UC1);
    cv::rectangle(img, cv::Rect(5, 5, 6, 6), cv::Scalar(255), cv::FILLED); // 20 points
    cv::rectangle(img, cv::Rect(30, 20, 11, 11), cv::Scalar(255), cv::FILLED); // 40 points
    ASSERT_EQ(f.getCountour(img).size(), 2u);
    const cv::Mat caller = img;
    const std::vector<cv::Point> c = f.getMaxCountourByMat(img);
    EXPECT_EQ(c.size(), 40u);
    EXPECT_EQ(cv::countNonZero(caller), 121);
    EXPECT_EQ(caller.at<uchar>(7, 7), 0);
    EXPECT_EQ(caller.at<uchar>(25, 35), 255);

    // Two outlines of equal length: the first found wins.
    cv::Mat twins = cv::Mat::zeros(60, 80, CV_8UC1);
    cv::rectangle(twins, cv::Rect(5, 5, 6, 6), cv::Scalar(200), cv::FILLED);
    cv::rectangle(twins, cv::Rect(50, 40, 6, 6), cv::Scalar(200), cv::FILLED);
    const std::vector<std::vector<cv::Point>> all = f.getCountour(twins);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(f.getMaxCountourByMat(twins), all[0]);

    cv::Mat black = cv::Mat::zeros(10, 10, CV_8UC1);
    EXPECT_TRUE(f.getCountour(black).empty());
    EXPECT_TRUE(f.getMaxCountourByMat(black).empty());
    EXPECT_EQ(cv::countNonZero(black), 0);

    // The picture is not changed by the contour search itself.
    cv::Mat grey(20, 20, CV_8UC1, cv::Scalar(0));
    grey(cv::Rect(5, 5, 5, 5)).setTo(77);
    const cv::Mat before = grey.clone();
    f.getCountour(grey);
    EXPECT_EQ(cv::norm(grey, before, cv::NORM_INF), 0.0);
}

TEST(ImageDellFun1Morph, CloseAndOpenOrders)
{
    ImageDellFun1 f;
    cv::Mat img = cv::Mat::zeros(40, 40, CV_8UC1);
    img(cv::Rect(3, 3, 3, 3)).setTo(255);
    img(cv::Rect(20, 20, 9, 9)).setTo(255);
    const cv::Mat nine = img.clone();
    nine(cv::Rect(3, 3, 3, 3)).setTo(0);
    f.closeOperal(img, 5); // erode first: the small square goes, the large one stays
    EXPECT_EQ(cv::norm(img, nine, cv::NORM_INF), 0.0);

    cv::Mat gap(20, 30, CV_8UC1, cv::Scalar(255));
    gap.col(15).setTo(0); // a dark line one pixel thin
    const cv::Mat withLine = gap.clone();
    f.openOperal(gap, 3); // dilate first: the line closes and stays closed
    EXPECT_EQ(cv::countNonZero(gap), 600);
    cv::Mat speck = withLine.clone();
    f.closeOperal(speck, 3); // erode first widens the line, dilation restores it
    EXPECT_EQ(cv::norm(speck, withLine, cv::NORM_INF), 0.0);
}

TEST(ImageDellFun1Cut, ValidBorderWithMargins)
{
    ImageDellFun1 f;
    cv::Mat img = cv::Mat::zeros(100, 100, CV_8UC1);
    img(cv::Range(40, 60), cv::Range(30, 70)).setTo(255);
    cv::Mat view = f.cutValidMatBorder(img, 1, 255);
    ASSERT_FALSE(view.empty());
    cv::Size whole;
    cv::Point offset;
    view.locateROI(whole, offset);
    EXPECT_EQ(offset, cv::Point(27, 37));
    EXPECT_EQ(view.size(), cv::Size(45, 25)); // rows 37..61, columns 27..71
    EXPECT_EQ(view.data, img.ptr(37, 27)); // shares the pixels

    cv::Mat top = cv::Mat::zeros(100, 100, CV_8UC1);
    top(cv::Range(1, 20), cv::Range(97, 100)).setTo(255);
    view = f.cutValidMatBorder(top, 1, 255);
    view.locateROI(whole, offset);
    EXPECT_EQ(offset, cv::Point(94, 0));
    EXPECT_EQ(view.size(), cv::Size(6, 22));

    // Minimum count: a row needs 30 pixels of the value.
    view = f.cutValidMatBorder(img, 30, 255);
    view.locateROI(whole, offset);
    EXPECT_EQ(offset.y, 37);
    EXPECT_EQ(view.cols, 100); // no column has 30

    view = f.cutValidMatBorder(cv::Mat::zeros(10, 12, CV_8UC1), 1, 255);
    EXPECT_EQ(view.size(), cv::Size(12, 10)); // nothing qualifies: the whole picture
    EXPECT_TRUE(f.cutValidMatBorder(cv::Mat(), 1, 255).empty());
}

TEST(ImageDellFun1Cut, RegionCopy)
{
    ImageDellFun1 f;
    cv::Mat src(20, 20, CV_8UC3, cv::Scalar(1, 2, 3));
    src(cv::Rect(2, 2, 4, 4)).setTo(cv::Scalar(50, 60, 70));
    cv::Mat dst(30, 30, CV_8UC3, cv::Scalar(0, 0, 0));
    f.copyMatRoiToOtherMat(src, dst, cv::Rect(2, 2, 4, 4), cv::Rect(20, 10, 4, 4));
    EXPECT_EQ(dst.at<cv::Vec3b>(11, 21), cv::Vec3b(50, 60, 70));
    EXPECT_EQ(dst.at<cv::Vec3b>(9, 21), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(cv::countNonZero(dst.reshape(1)), 48);
    // Regions that leave a picture copy nothing instead of reading outside it.
    f.copyMatRoiToOtherMat(src, dst, cv::Rect(18, 18, 4, 4), cv::Rect(0, 0, 4, 4));
    f.copyMatRoiToOtherMat(src, dst, cv::Rect(0, 0, 4, 4), cv::Rect(28, 28, 4, 4));
    EXPECT_EQ(cv::countNonZero(dst.reshape(1)), 48);
}

TEST(ImageDellFun1Colour, BrightenedChannelMaximum)
{
    ImageDellFun1 f;
    // clang-format off
    struct { cv::Vec3b c; int expect; } cases[] = {
        {{100, 110, 110}, 110},  // near grey: not brightened
        {{10, 60, 60},    72},   // blue too far from the rest
        {{200, 220, 230}, 255},
        {{0, 0, 0},       0},
        {{60, 100, 101},  121},
    };
    // clang-format on
    cv::Mat colour(1, 5, CV_8UC3);
    for (int i = 0; i < 5; ++i)
        colour.at<cv::Vec3b>(0, i) = cases[i].c;
    cv::Mat grey(1, 5, CV_8UC1, cv::Scalar(9));
    f.getMaxColorThrough(colour, grey);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(grey.at<uchar>(0, i), cases[i].expect) << i;
}

TEST(ImageDellFun1Cut, RotatedBoxCut)
{
    ImageDellFun1 f;
    cv::Mat img(200, 300, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::RotatedRect drawn({ 150, 100 }, { 120, 60 }, 30.0f);
    cv::Point2f p[4];
    drawn.points(p);
    std::vector<cv::Point> poly(p, p + 4);
    cv::fillConvexPoly(img, poly, cv::Scalar(0, 200, 0));
    // Legacy form of the box: (60 x 120, -60): turning angle +30, 120 x 60 cut.
    const cv::Mat cut = f.cutImageByCvBox(img, cv::RotatedRect({ 150, 100 }, { 60, 120 }, -60.0f));
    ASSERT_EQ(cut.size(), cv::Size(120, 60));
    cv::Mat green;
    cv::inRange(cut, cv::Scalar(0, 150, 0), cv::Scalar(60, 255, 60), green);
    EXPECT_GT(cv::countNonZero(green), 120 * 60 * 9 / 10);
    // The same box in the newer convention gives the same cut.
    const cv::Mat same = f.cutImageByCvBox(img, cv::RotatedRect({ 150, 100 }, { 120, 60 }, 30.0f));
    EXPECT_EQ(cv::norm(same, cut, cv::NORM_INF), 0.0);

    // Near the corner of a tiny picture the cut is clipped; off the picture it is empty.
    cv::Mat tiny(8, 8, CV_8UC3, cv::Scalar(5, 5, 5));
    EXPECT_EQ(f.cutImageByCvBox(tiny, cv::RotatedRect({ 1, 1 }, { 6, 6 }, -90.0f)).size(),
              cv::Size(4, 4));
    EXPECT_TRUE(f.cutImageByCvBox(tiny, cv::RotatedRect({ 40, 40 }, { 6, 6 }, -90.0f)).empty());
    f.cutAndSaveImageByCvBox(tiny, cv::RotatedRect({ 4, 4 }, { 4, 4 }, -90.0f),
                             "/nonexistent/x.png");
}

TEST(ImageDellFun1Skeleton, SampledCurves)
{
    ImageDellFun1 f;
    cv::Mat img(30, 40, CV_8UC1, cv::Scalar(255));
    img(cv::Rect(5, 10, 20, 1)).setTo(0); // 20 pixels
    img(cv::Rect(5, 20, 10, 1)).setTo(0); // 10 pixels: erased, not kept
    std::vector<cv::Point> out { { -1, -1 } };
    f.sampleMatPtVec(img, 0, &out);
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[1], cv::Point(5, 10)); // the end met first column by column
    EXPECT_EQ(out[20], cv::Point(24, 10));
    EXPECT_EQ(cv::countNonZero(img), 30 * 40); // everything erased

    // A T: the junction pixels go, each arm is traced by itself.
    cv::Mat t(40, 40, CV_8UC1, cv::Scalar(255));
    cv::line(t, { 5, 5 }, { 34, 5 }, cv::Scalar(0));
    cv::line(t, { 20, 6 }, { 20, 30 }, cv::Scalar(0));
    out.clear();
    f.sampleMatPtVec(t, 0, &out);
    EXPECT_EQ(cv::countNonZero(t), 40 * 40);
    EXPECT_GE(out.size(), 50u);
    EXPECT_LT(out.size(), 56u);
    for (const cv::Point &p : out)
        EXPECT_FALSE(p == cv::Point(20, 5) || p == cv::Point(20, 6)) << p;

    // A closed diamond is taken whole by the loop pass.
    cv::Mat ring(40, 40, CV_8UC1, cv::Scalar(255));
    const std::vector<cv::Point> diamond { { 20, 10 }, { 30, 20 }, { 20, 30 }, { 10, 20 } };
    cv::polylines(ring, diamond, true, cv::Scalar(0), 1, cv::LINE_8);
    out.clear();
    f.sampleMatPtVec(ring, 0, &out);
    ASSERT_EQ(out.size(), 40u);
    EXPECT_EQ(out.front(), cv::Point(10, 20));
    EXPECT_EQ(out[1], cv::Point(11, 19));
    EXPECT_EQ(cv::countNonZero(ring), 40 * 40);

    // An axis-aligned square's corners are junctions: its sides fall apart into short
    // pieces, which are erased without being kept.
    cv::Mat square(40, 40, CV_8UC1, cv::Scalar(255));
    cv::rectangle(square, cv::Rect(10, 10, 10, 10), cv::Scalar(0));
    out.clear();
    f.sampleMatPtVec(square, 0, &out);
    EXPECT_TRUE(out.empty());
}
