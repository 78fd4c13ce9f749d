/*
 * Checks ImageDellFun1 on generated pictures: an interpolation kernel, dilation, projections,
 * rotation, thresholds, masks, the largest object's rectangle and filled boxes. Many expected
 * positions are exact pixel borders, so they pin down anchors, rounding and strict comparisons,
 * not just the general effect. Where a method works in place, a second cv::Mat header on the same
 * pixels shows that the caller sees the change; where it must not, a clone taken beforehand is
 * compared with the source. The tests share no state.
 */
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
    // Only the distance counts, not its sign: -0.5 gives the 0.625 behind table entry 50.
    EXPECT_DOUBLE_EQ(f.CatMullRomInterpolation(-0.5), 0.625);
    EXPECT_DOUBLE_EQ(f.CatMullRomInterpolation(2.0), 0.0);
    EXPECT_DOUBLE_EQ(f.CatMullRomInterpolation(3.5), 0.0);
    EXPECT_NEAR(f.CatMullRomInterpolation(4.0 / 3.0), -4.0 / 27.0, 1e-12); // deepest dip
}

// A pixel takes the brightest value under a w x h window anchored at (w / 2, h / 2). A bright
// pixel at x therefore spreads over x + w / 2 - (w - 1) .. x + w / 2: with x = 10 and w = 4 that
// is 9 .. 12. Even sizes reach one pixel further right and down than left and up.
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
        cv::Mat shared = img; // the caller's header sees the change
        f.erodeOperal(img, c.w, c.h);
        cv::Mat expect = cv::Mat::zeros(40, 30, CV_8UC1);
        // cv::Range leaves out its end, hence the + 1 on the inclusive bounds of the table.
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
    // The bright half grows by one column, so column 4 turns to 200 and column 3 stays dark.
    f.erodeOperal(img, 3, 3);
    EXPECT_EQ(img.at<uchar>(5, 3), 0);
    EXPECT_EQ(img.at<uchar>(5, 4), 200);
    EXPECT_EQ(img.at<uchar>(0, 0), 0);
}

// The arguments after the picture are the start, the number of lines, the steps per line, the
// offset from line to line and the offset from step to step. The result holds one count per line.
TEST(ImageDellFun1Project, DirectionalScanLines)
{
    ImageDellFun1 f;
    cv::Mat white(10, 10, CV_8UC1, cv::Scalar(255));
    // Steps land on x = 7, 7, 8, 9; x = 9 lies beyond cols - 2.
    EXPECT_EQ(f.getProjectByDirect(white, { 7, 0 }, 3, 4, { 0, 1 }, { 1, 0 }),
              (std::vector<int> { 3, 3, 3 }));
    EXPECT_TRUE(f.getProjectByDirect(white, { 7, 0 }, 0, 4, { 0, 1 }, { 1, 0 }).empty());
    // Lines without steps still get an entry, 0, whereas zero lines give an empty vector.
    EXPECT_EQ(f.getProjectByDirect(white, { 7, 0 }, 2, 0, { 0, 1 }, { 1, 0 }),
              (std::vector<int> { 0, 0 }));
    // Directions are rounded: (0.6, 1.4) scans like (1, 1).
    EXPECT_EQ(f.getProjectByDirect(white, { 0, 0 }, 1, 20, { 1, 0 }, { 0.6f, 1.4f }),
              f.getProjectByDirect(white, { 0, 0 }, 1, 20, { 1, 0 }, { 1, 1 }));

    // A bright pixel counts from its left and upper neighbours as well.
    cv::Mat dark(10, 10, CV_8UC1, cv::Scalar(0));
    dark.at<uchar>(5, 5) = 201;
    EXPECT_EQ(f.getProjectByDirect(dark, { 0, 4 }, 2, 10, { 0, 1 }, { 1, 0 }),
              (std::vector<int> { 1, 1 })); // row 4: (5, 4) sees below; row 5: (4, 5), (5, 5)
}

TEST(ImageDellFun1Project, GreaterThanPerColumn)
{
    ImageDellFun1 f;
    cv::Mat img = (cv::Mat_<uchar>(2, 3) << 200, 201, 255, 0, 201, 200);
    std::vector<int> out { -1 };
    // Counts values strictly above 200: the columns hold 0, 2 and 1 of them, appended after the -1
    // already there.
    f.horizonProjectHV(img, &out, 200);
    EXPECT_EQ(out, (std::vector<int> { -1, 0, 2, 1 }));
    std::vector<int> rows;
    // In contrast, this counts values equal to 201. Counting greater ones would give 1 and 0,
    // because the second row has nothing above 201.
    f.verticalProject(img, &rows, 201);
    EXPECT_EQ(rows, (std::vector<int> { 1, 1 }));
}

TEST(ImageDellFun1Rotate, TurnsAboutCentreKeepingSize)
{
    ImageDellFun1 f;
    cv::Mat src(50, 100, CV_8UC3);
    cv::randu(src, 0, 256);
    const cv::Mat original = src.clone();
    EXPECT_EQ(cv::norm(f.imageRotate(src, 0.0f, { 50, 25 }), src, cv::NORM_INF), 0.0);

    // (49.5, 24.5) is the exact middle of a 100 x 50 pixel grid. Turned by 90 degrees the picture
    // covers only columns 25 to 74 of the unchanged size, so columns 5 and 95 receive nothing.
    cv::Mat turned = f.imageRotate(src, 90.0f, { 49.5f, 24.5f });
    EXPECT_EQ(turned.size(), src.size());
    EXPECT_EQ(turned.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(src, original, cv::NORM_INF), 0.0); // src untouched
    EXPECT_EQ(turned.at<cv::Vec3b>(25, 5), cv::Vec3b(0, 0, 0)); // uncovered: 0
    EXPECT_EQ(turned.at<cv::Vec3b>(25, 95), cv::Vec3b(0, 0, 0));

    // Counter-clockwise on screen: a mark right of the centre moves above it.
    cv::Mat grey(101, 101, CV_8UC1, cv::Scalar(0));
    // The mark is centred on (80, 50), 30 right of the turning point, and must end at (50, 20).
    // Its 5 x 5 size keeps the checked pixel away from interpolated borders.
    grey(cv::Rect(78, 48, 5, 5)).setTo(255);
    cv::Mat ccw = f.imageRotate(grey, 90.0f, { 50, 50 });
    EXPECT_EQ(ccw.at<uchar>(20, 50), 255);
    EXPECT_EQ(ccw.at<uchar>(50, 80), 0);

    cv::Mat caller = grey;
    cv::Mat in = f.imageRotateN(grey, 90.0f, { 50, 50 });
    EXPECT_EQ(in.data, caller.data); // same pixels
    EXPECT_EQ(cv::norm(caller, ccw, cv::NORM_INF), 0.0);
}

TEST(ImageDellFun1Binary, IterativeThresholds)
{
    ImageDellFun1 f;
    int hist[256] = {};
    EXPECT_EQ(f.BasicGlobalThreshold(hist, 0, 256), 0); // empty
    hist[50] = 10;
    hist[150] = 10;
    // The threshold settles halfway between the two class means: (50 + 150) / 2 = 100.
    EXPECT_EQ(f.BasicGlobalThreshold(hist, 0, 256), 100);
    hist[50] = 30;
    // Means 50 and 150 stay the classes; the first guess (75) moves to 100.
    EXPECT_EQ(f.BasicGlobalThreshold(hist, 0, 256), 100);
    // Only bin 150 in range: 150 -> (150 + 0) / 2 = 75, below lo -> (0 + 150) / 2 = 75.
    EXPECT_EQ(f.BasicGlobalThreshold(hist, 100, 256), 75);

    cv::Mat img(4, 4, CV_8UC1, cv::Scalar(20));
    img.rowRange(2, 4).setTo(220);
    cv::Mat caller = img;
    f.getGlobleBinaryMat_OTSU(img);
    EXPECT_EQ(caller.at<uchar>(0, 0), 0);
    EXPECT_EQ(caller.at<uchar>(3, 3), 255);

    // Every channel counts.
    cv::Mat colour(2, 2, CV_8UC3, cv::Scalar(10, 10, 250));
    // Channels are split by one threshold but written separately, so the pixel becomes (0, 0,
    // 255), not plain black or white.
    f.getGlobleBinaryMat_OTSU(colour);
    EXPECT_EQ(colour.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 255));

    cv::Mat g = (cv::Mat_<uchar>(1, 2) << 30, 31);
    f.getGlobleBinaryMat(g, 30);
    EXPECT_EQ(g.at<uchar>(0, 0), 0);
    EXPECT_EQ(g.at<uchar>(0, 1), 255);
}

TEST(ImageDellFun1Binary, FixedThresholdMask)
{
    ImageDellFun1 f;
    cv::Mat dim(40, 40, CV_8UC3, cv::Scalar(23, 23, 23));
    cv::Mat mask = f.binaryzation_Globle(dim);
    EXPECT_EQ(mask.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(mask), 0);

    cv::Mat scene(60, 80, CV_8UC3, cv::Scalar(5, 5, 5));
    cv::rectangle(scene, cv::Rect(20, 20, 30, 20), cv::Scalar(90, 120, 160), cv::FILLED);
    scene.at<cv::Vec3b>(5, 5) = cv::Vec3b(255, 255, 255); // a speck: removed
    const cv::Mat before = scene.clone();
    mask = f.binaryzation_Globle(scene);
    EXPECT_EQ(cv::norm(scene, before, cv::NORM_INF), 0.0);
    EXPECT_EQ(mask.at<uchar>(30, 35), 255);
    EXPECT_EQ(mask.at<uchar>(5, 5), 0);
    // Columns 20..49, eroded to 21..48, dilated by x - 3 .. x + 2: 19..51.
    EXPECT_EQ(mask.at<uchar>(30, 19), 255);
    // The dilation window lies around the result pixel, so light spreads the opposite way: column
    // 19 looks at 16 .. 21 and still meets 21, while column 18 ends at 20 and misses it. On the
    // right, column 51 starts at 48 and column 52 at 49.
    EXPECT_EQ(mask.at<uchar>(30, 18), 0);
    EXPECT_EQ(mask.at<uchar>(30, 51), 255);
    EXPECT_EQ(mask.at<uchar>(30, 52), 0);
    // Rows 20..39, eroded to 21..38, dilated by y - 2 .. y + 1: 20..40.
    EXPECT_EQ(mask.at<uchar>(20, 30), 255);
    // The same in rows: row 20 looks at 18 .. 21 and meets 21, row 19 ends at 20.
    EXPECT_EQ(mask.at<uchar>(19, 30), 0);
    EXPECT_EQ(mask.at<uchar>(40, 30), 255);
    EXPECT_EQ(mask.at<uchar>(41, 30), 0);
}

TEST(ImageDellFun1Objects, LargestObjectRectangle)
{
    ImageDellFun1 f;
    cv::Mat scene(120, 160, CV_8UC3, cv::Scalar(10, 10, 10));
    cv::rectangle(scene, cv::Rect(20, 30, 60, 40), cv::Scalar(200, 200, 200), cv::FILLED);
    cv::rectangle(scene, cv::Rect(110, 10, 10, 10), cv::Scalar(200, 200, 200), cv::FILLED);
    const cv::Rect r = f.getObjectMinRect(scene);
    EXPECT_NEAR(r.x, 20, 3);
    EXPECT_NEAR(r.y, 30, 3);
    // Both edges along a side may shift, so the size gets twice the slack of the position.
    EXPECT_NEAR(r.width, 60, 6);
    EXPECT_NEAR(r.height, 40, 6);
    // Nothing bright: no rectangle instead of an out-of-range access.
    EXPECT_EQ(f.getObjectMinRect(cv::Mat(30, 30, CV_8UC3, cv::Scalar(20, 20, 20))), cv::Rect());
}

TEST(ImageDellFun1Draw, FillsRotatedBox)
{
    ImageDellFun1 f;
    cv::Mat img(100, 100, CV_8UC3, cv::Scalar(0, 0, 0));
    f.drawCvBox2d(img, cv::RotatedRect({ 50, 50 }, { 40, 20 }, -90.0f), 77);
    EXPECT_EQ(img.at<cv::Vec3b>(50, 50), cv::Vec3b(77, 77, 77));
    EXPECT_EQ(img.at<cv::Vec3b>(30, 50), cv::Vec3b(77, 77, 77)); // 40 tall
    EXPECT_EQ(img.at<cv::Vec3b>(50, 65), cv::Vec3b(0, 0, 0)); // 20 wide
    cv::Mat grey(100, 100, CV_8UC1, cv::Scalar(0));
    // Half the length is 30, and the point 20 right and 20 up is 28.3 from the centre, so it lies
    // just inside the end of the box.
    f.drawCvBox2d(grey, cv::RotatedRect({ 50, 50 }, { 60, 10 }, -45.0f), 9);
    EXPECT_EQ(grey.at<uchar>(30, 70), 9); // along the -45 degree diagonal
    EXPECT_EQ(grey.at<uchar>(70, 70), 0);
}

TEST(ImageDellFun1Shared, CannyOnColourAndBinaryInPlace)
{
    ImageDellFun1 f;
    // The finger detectors hand in BGR pictures: one edge channel of the same size.
    cv::Mat colour(50, 60, CV_8UC3, cv::Scalar(30, 40, 50));
    cv::rectangle(colour, cv::Rect(20, 10, 20, 30), cv::Scalar(200, 210, 220), cv::FILLED);
    const cv::Mat edges = f.getCannyMat(colour, 40);
    EXPECT_EQ(edges.type(), CV_8UC1);
    EXPECT_EQ(edges.size(), colour.size());
    // The outline of a 20 x 30 block has about 96 pixels; 80 allows for gaps at the corners.
    EXPECT_GT(cv::countNonZero(edges), 80);
    EXPECT_EQ(edges.at<uchar>(25, 30), 0);

    // src and dst may be one picture.
    cv::Mat page(40, 40, CV_8UC1, cv::Scalar(210));
    cv::line(page, { 5, 20 }, { 35, 20 }, cv::Scalar(30), 1);
    f.localBinary(page, page, 3, 11, 8);
    EXPECT_EQ(page.at<uchar>(20, 20), 255);
    EXPECT_EQ(page.at<uchar>(5, 5), 0);
}

TEST(ImageDellFun1Project, DirectionRoundingToZeroStaysPut)
{
    ImageDellFun1 f;
    cv::Mat white(10, 10, CV_8UC1, cv::Scalar(255));
    // (0.4, 0.4) rounds to no direction: every step stays on the line's start.
    EXPECT_EQ(f.getProjectByDirect(white, { 2, 2 }, 2, 5, { 1, 0 }, { 0.4f, 0.4f }),
              (std::vector<int> { 5, 5 }));
}
