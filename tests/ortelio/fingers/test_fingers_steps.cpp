// Steps of the finger detectors on small drawn masks whose answer is known.
#include "fingers/bookdetectfun.h"
#include "fingers/fingerwork.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An upright book box of the given width and height in the legacy angle convention.
cv::RotatedRect uprightBox(cv::Point2f centre, float width, float height)
{
    return cv::RotatedRect(centre, cv::Size2f(height, width), -90.0f);
}

// --- region search ---

TEST(FingerRegion, BoxAngleAndSizes)
{
    struct Case
    {
        float angle;
        float wantAngle;
        int wantWidth;
        int wantHeight;
    };
    // clang-format off
    const Case cases[] = {
        {-60.0f, 30.0f,  400, 300},   // below -45: a quarter turn back, sizes swapped
        {-45.0f, -45.0f, 300, 400},
        {-90.0f, 0.0f,   400, 300},
    };
    // clang-format on
    const auto f = std::make_unique<BookDetectFun>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        cv::Mat candidate = cv::Mat::zeros(400, 600, CV_8UC1);
        BookRectInfo rec {};
        bool sides[2] = { false, false };
        f->fingerErase_RigionDetect(candidate, cv::RotatedRect({ 300, 200 }, { 300, 400 }, c.angle),
                                    &rec, sides);
        EXPECT_EQ(rec.angle, c.wantAngle);
        EXPECT_EQ(rec.width, c.wantWidth);
        EXPECT_EQ(rec.height, c.wantHeight);
    }
}

// A hand region: outsideColumns beyond the left book edge (column 100) and a block inside
// the left strip, both rows [180, 180 + rows).
struct HandCase
{
    const char *what;
    int outsideColumns;
    int insideColumns;
    int rows;
    bool kept;
};

class HandRegions : public ::testing::TestWithParam<HandCase>
{
};

TEST_P(HandRegions, KeptOnlyWhenLargeAndContinuingOutside)
{
    const HandCase c = GetParam();
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat candidate = cv::Mat::zeros(400, 600, CV_8UC1);
    candidate(cv::Rect(100 - c.outsideColumns, 180, c.outsideColumns + c.insideColumns, c.rows))
        .setTo(255);
    BookRectInfo rec {};
    bool sides[2] = { false, false };
    const cv::Mat region
        = f->fingerErase_RigionDetect(candidate, uprightBox({ 300, 200 }, 400, 300), &rec, sides);
    EXPECT_EQ(rec.left, 100);
    EXPECT_EQ(rec.leftInner, 160);
    EXPECT_EQ(rec.top, 80);
    EXPECT_EQ(rec.bottom, 320);
    EXPECT_EQ(sides[0], c.kept);
    EXPECT_FALSE(sides[1]);
    EXPECT_EQ(cv::countNonZero(region) > 0, c.kept);
    if (c.kept) {
        EXPECT_EQ(cv::boundingRect(region), cv::Rect(100, 180, c.insideColumns, c.rows));
    }
}

// clang-format off
const HandCase kHands[] = {
    {"Outside25",   25, 40, 40, false},   // hand columns must number more than 25
    {"Outside26",   26, 40, 40, true},
    {"CutAtEdge",    0, 40, 40, false},   // nothing beyond the book edge
    {"BoxArea200",  40, 11, 21, true},    // contour box 10 x 20
    {"BoxArea190",  40, 11, 20, false},   // contour box 10 x 19
    {"ArmTooTall",  40, 40, 196, false},  // outside columns of 0.65 x height or more
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fingers, HandRegions, ::testing::ValuesIn(kHands),
                         [](const ::testing::TestParamInfo<HandCase> &i) {
                             return std::string(i.param.what);
                         });

TEST(FingerRegion, RightSideUsesLeftPlusWidth)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat candidate = cv::Mat::zeros(400, 600, CV_8UC1);
    candidate(cv::Rect(470, 180, 70, 40)).setTo(255); // book edge at 500, 40 columns beyond
    BookRectInfo rec {};
    bool sides[2] = { false, false };
    const cv::Mat region
        = f->fingerErase_RigionDetect(candidate, uprightBox({ 300, 200 }, 400, 300), &rec, sides);
    EXPECT_FALSE(sides[0]);
    EXPECT_TRUE(sides[1]);
    EXPECT_EQ(cv::boundingRect(region), cv::Rect(470, 180, 30, 40));
}

TEST(FingerRegion, ContourLabel)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat labels = cv::Mat::zeros(10, 100, CV_8UC1);
    std::vector<cv::Point> contour;
    for (int i = 0; i < 60; ++i)
        contour.emplace_back(i, 5);
    struct Case
    {
        int label3;
        int label2;
        int label4;
        int want;
    };
    // clang-format off
    const Case cases[] = {
        {5, 0, 0, 0},   // under a tenth of 60 points
        {6, 0, 0, 3},
        {0, 8, 8, 2},   // equal counts: the lower label
    };
    // clang-format on
    for (const Case &c : cases) {
        labels.setTo(0);
        labels.row(5).colRange(0, c.label3).setTo(3);
        labels.row(5).colRange(10, 10 + c.label2).setTo(2);
        labels.row(5).colRange(30, 30 + c.label4).setTo(4);
        EXPECT_EQ(f->getFingerContourIndex(labels, contour, 0, 0, 5), c.want);
    }
    // Points off the picture are skipped; labels at or above labelCount are not counted.
    labels.setTo(0);
    labels.row(5).colRange(0, 10).setTo(3);
    EXPECT_EQ(f->getFingerContourIndex(labels, contour, 50, 0, 5), 0);
    EXPECT_EQ(f->getFingerContourIndex(labels, contour, 0, -20, 5), 0);
    EXPECT_EQ(f->getFingerContourIndex(labels, contour, 0, 0, 3), 0);
    EXPECT_EQ(f->getFingerContourIndex(labels, contour, 0, 0, 0), 0);
}

// --- filling ---

TEST(FingerFill, RampStartsAtFirstColourAndStopsOneStepShort)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat image(100, 60, CV_8UC3, cv::Scalar(7, 7, 7));
    image.at<cv::Vec3b>(20, 30) = cv::Vec3b(0, 0, 0);
    image.at<cv::Vec3b>(70, 30) = cv::Vec3b(100, 50, 200);
    BookRectInfo rec {};
    rec.centerX = 30.0f;
    rec.centerY = 50.0f;
    std::vector<cv::Point> points;
    f->interpolationY(image, 50, 30, 20, 70, rec, &points);
    // One pixel step along the turned column; the ramp runs c1 + step * i for i = 0 .. 49,
    // step = (c2 - c1) / 50, so it ends one step short of c2.
    ASSERT_EQ(points.size(), 50u);
    EXPECT_EQ(points.front(), cv::Point(30, 20));
    EXPECT_EQ(points.back(), cv::Point(30, 68)); // the length carries a 0.00001 bias
    int previous = -1;
    for (int r = 20; r <= 68; ++r) {
        const cv::Vec3b v = image.at<cv::Vec3b>(r, 30);
        if (v == cv::Vec3b(7, 7, 7))
            continue; // a step that fell on the row before
        const int i = v[1];
        EXPECT_EQ(v, cv::Vec3b(2 * i, i, 4 * i)) << r;
        EXPECT_GT(i, previous) << r;
        previous = i;
    }
    EXPECT_EQ(image.at<cv::Vec3b>(68, 30), cv::Vec3b(98, 49, 196));
    EXPECT_EQ(image.at<cv::Vec3b>(69, 30), cv::Vec3b(7, 7, 7));
    EXPECT_EQ(image.at<cv::Vec3b>(70, 30), cv::Vec3b(100, 50, 200));
    cv::Mat first(100, 60, CV_8UC3, cv::Scalar(7, 7, 7));
    first.at<cv::Vec3b>(20, 30) = cv::Vec3b(40, 40, 40);
    first.at<cv::Vec3b>(70, 30) = cv::Vec3b(40, 40, 40);
    points.clear();
    f->interpolationY(first, 50, 30, 20, 70, rec, &points);
    EXPECT_EQ(first.at<cv::Vec3b>(20, 30), cv::Vec3b(40, 40, 40)); // flat ramp at c1
    EXPECT_EQ(first.at<cv::Vec3b>(50, 30), cv::Vec3b(40, 40, 40));

    // Nothing for an empty span or picture; positions beyond the picture land on row 3.
    points.clear();
    f->interpolationY(image, 0, 30, 20, 70, rec, &points);
    f->interpolationY(cv::Mat(), 5, 30, 20, 70, rec, &points);
    EXPECT_TRUE(points.empty());
    f->interpolationY(image, 10, 30, -40, -30, rec, &points);
    for (const cv::Point &p : points)
        EXPECT_EQ(p.y, 3);
}

TEST(FingerFill, SofteningBoxLimits)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat pattern(40, 2100, CV_8UC3);
    cv::randu(pattern, 0, 255);
    struct Case
    {
        int minX;
        int maxX;
        int minY;
        int maxY;
        bool softened;
    };
    // clang-format off
    const Case cases[] = {
        {10, 2010, 5, 30, true},    // 2000 columns
        {10, 2011, 5, 30, false},   // 2001 columns
        {10, 400,  5, 5,  false},   // one row: an empty box
        {10, 10,   5, 30, false},   // one column
    };
    // clang-format on
    for (const Case &c : cases) {
        cv::Mat image = pattern.clone();
        f->finderBoderSmooth(image, { cv::Point(c.minX, c.minY), cv::Point(c.maxX, c.maxY) });
        EXPECT_EQ(cv::norm(image, pattern, cv::NORM_INF) > 0, c.softened) << c.maxX - c.minX;
    }
    cv::Mat image = pattern.clone();
    f->finderBoderSmooth(image, {});
    EXPECT_EQ(cv::norm(image, pattern, cv::NORM_INF), 0.0);
}

// The right pass mirrors the left: after a run of finger columns both paint the same tail.
TEST(FingerFill, TailsMirror)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat noise(400, 600, CV_8UC3);
    cv::randu(noise, 0, 255);
    cv::Mat region = cv::Mat::zeros(400, 600, CV_8UC1);
    region(cv::Rect(100, 190, 20, 10)).setTo(255); // left book edge 100
    region(cv::Rect(480, 190, 20, 10)).setTo(255); // right book edge 500 (one past)
    BookRectInfo rec {};
    rec.left = 100;
    rec.leftInner = 160;
    rec.rightInner = 440;
    rec.right = 499;
    rec.top = 80;
    rec.bottom = 320;
    rec.centerX = 300.0f;
    rec.centerY = 200.0f;
    const auto paintedColumns = [&](bool left) {
        cv::Mat image = noise.clone();
        bool sides[2] = { left, !left };
        f->fingerErase_RigionFill(image, region, rec, 1.0f, sides);
        cv::Mat diff;
        cv::absdiff(image, noise, diff);
        cv::Mat any;
        cv::reduce(diff.reshape(1, diff.rows * diff.cols).reshape(3, diff.rows), any, 0,
                   cv::REDUCE_MAX);
        int count = 0;
        for (int x = 0; x < any.cols; ++x)
            count += any.at<cv::Vec3b>(0, x) != cv::Vec3b(0, 0, 0);
        return count;
    };
    const int left = paintedColumns(true);
    const int right = paintedColumns(false);
    EXPECT_GE(left, 20 + 25 - 1);
    EXPECT_NEAR(right, left, 1);
}

// --- projection steps ---

// A dark picture with a book block and, at mid-height, hand blocks of the given widths
// beside it (skin-coloured, or a neutral sleeve on the left).
struct HandsPicture
{
    cv::Mat work;
    cv::Mat mask;
};

HandsPicture handsPicture(int leftColumns, bool leftSkin, int bookColumns, int rightColumns,
                          int leftRows = 40)
{
    HandsPicture p;
    p.work = cv::Mat(400, 800, CV_8UC3, cv::Scalar(20, 20, 20));
    const int x0 = 50;
    p.work(cv::Rect(x0, 200 - leftRows / 2, leftColumns, leftRows))
        .setTo(leftSkin ? cv::Scalar(130, 160, 220) : cv::Scalar(150, 150, 150));
    p.work(cv::Rect(x0 + leftColumns, 50, bookColumns, 300)).setTo(cv::Scalar(220, 225, 230));
    p.work(cv::Rect(x0 + leftColumns + bookColumns, 180, rightColumns, 40))
        .setTo(cv::Scalar(130, 160, 220));
    cv::cvtColor(p.work, p.mask, cv::COLOR_BGR2GRAY);
    p.mask = p.mask > 55;
    return p;
}

TEST(HandZones, RegionWidth)
{
    const auto f = std::make_unique<BookDetectFun>();
    for (int width : { 29, 30 }) {
        cv::Mat work(400, 800, CV_8UC3, cv::Scalar(20, 20, 20));
        work(cv::Rect(100, 50, width + 1, 300)).setTo(cv::Scalar(220, 225, 230));
        cv::Mat mask;
        cv::cvtColor(work, mask, cv::COLOR_BGR2GRAY);
        mask = mask > 55;
        const cv::Mat before = mask.clone();
        const cv::Mat result = f->fingerErase_TotalRigion(work, mask);
        // 29: the region itself comes back; 30: the analysis runs and finds no hands.
        EXPECT_EQ(cv::countNonZero(result) > 0, width == 29) << width;
        EXPECT_EQ(cv::norm(mask, before, cv::NORM_INF), 0.0);
    }
}

TEST(HandZones, CutsAtLeast200Apart)
{
    const auto f = std::make_unique<BookDetectFun>();
    for (int book : { 200, 201 }) {
        HandsPicture p = handsPicture(40, true, book, 40);
        const cv::Mat before = p.mask.clone();
        const cv::Mat hands = f->fingerErase_TotalRigion(p.work, p.mask);
        const bool cut = book == 201; // cuts at the book's first and last columns
        EXPECT_EQ(cv::countNonZero(hands(cv::Rect(55, 185, 30, 30))) > 0, cut) << book;
        EXPECT_EQ(cv::countNonZero(hands(cv::Rect(50 + 40 + book + 5, 185, 30, 30))) > 0, cut)
            << book;
        EXPECT_EQ(cv::norm(p.mask, before, cv::NORM_INF) > 0, cut) << book;
    }
}

TEST(HandZones, MoreThan20ThinColumns)
{
    const auto f = std::make_unique<BookDetectFun>();
    for (int sleeve : { 20, 21 }) {
        HandsPicture p = handsPicture(sleeve, false, 300, 40);
        const cv::Mat hands = f->fingerErase_TotalRigion(p.work, p.mask);
        EXPECT_EQ(cv::countNonZero(hands(cv::Rect(50, 180, sleeve, 40))) > 0, sleeve == 21)
            << sleeve;
        EXPECT_GT(cv::countNonZero(hands(cv::Rect(50 + sleeve + 300, 180, 40, 40))), 0) << sleeve;
    }
}

// A hand too tall for the height rule (150 of 300 rows) is thin by its skin share alone:
// its 30 skin columns make the cut, and the hand zone taken includes the neutral sleeve.
TEST(HandZones, SkinShareMakesTallColumnsThin)
{
    const auto f = std::make_unique<BookDetectFun>();
    HandsPicture p = handsPicture(40, true, 300, 40, 150);
    p.work(cv::Rect(50, 125, 10, 150)).setTo(cv::Scalar(150, 150, 150));
    const cv::Mat hands = f->fingerErase_TotalRigion(p.work, p.mask);
    EXPECT_GT(cv::countNonZero(hands(cv::Rect(52, 130, 6, 140))), 6 * 140 / 2);
}

TEST(HandZones, SkinShareNeeds300Pixels)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat skin(30, 20, CV_8UC3, cv::Scalar(130, 160, 220));
    skin.col(0).setTo(cv::Scalar(200, 200, 200));
    cv::Mat mask = cv::Mat::zeros(30, 20, CV_8UC1);
    mask.rowRange(0, 15).setTo(201); // 300 pixels, 15 of them not skin
    EXPECT_FLOAT_EQ(f->fingerErase_TotalRigionRedRatio(skin, mask), 285.0f / 300.0f);
    mask.at<uchar>(0, 5) = 200; // 299
    EXPECT_FLOAT_EQ(f->fingerErase_TotalRigionRedRatio(skin, mask), 1.0f);
    EXPECT_FLOAT_EQ(f->fingerErase_TotalRigionRedRatio(cv::Mat(), cv::Mat()), 1.0f);
}

// --- machine type 2 front end ---

// A neutral picture: the colour test never passes, so the mask is the Otsu binarisation of
// the median-filtered grey (joined with the closed edges in the contour-based twin).
TEST(K9zFrontEnd, NeutralPictureGivesOtsuMask)
{
    cv::Mat grey(120, 160, CV_8UC1);
    cv::RNG rng(3);
    rng.fill(grey, cv::RNG::UNIFORM, 20, 60);
    grey(cv::Rect(40, 30, 80, 60)) += 150;
    cv::Mat work;
    cv::cvtColor(grey, work, cv::COLOR_GRAY2BGR);

    cv::Mat want;
    cv::medianBlur(grey, want, 3);
    cv::threshold(want, want, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);

    cv::Mat projection = grey.clone();
    fingerwork::markProjectionMask(work, projection, true);
    EXPECT_EQ(cv::norm(projection, want, cv::NORM_INF), 0.0);

    cv::Mat edges = cv::Mat::zeros(grey.size(), CV_8UC1);
    edges(cv::Rect(5, 5, 10, 10)).setTo(255);
    cv::Mat contour = grey.clone();
    fingerwork::markContourMask(work, contour, edges, true);
    EXPECT_EQ(cv::norm(contour, want | edges, cv::NORM_INF), 0.0);
}

TEST(K9zFrontEnd, ColourTestBelowThreshold)
{
    struct Case
    {
        cv::Vec3b bgr;
        uchar want;
    };
    // clang-format off
    const Case cases[] = {
        {{40, 98, 120},   0},     // |R - G| 22, |R - B| 80
        {{80, 80, 103},   255},   // 23 and 23
        {{130, 123, 100}, 255},   // R 100, G 123, B 130: R below both
        {{20, 20, 20},    0},
    };
    // clang-format on
    for (const Case &c : cases) {
        cv::Mat work(60, 60, CV_8UC3, cv::Scalar(10, 10, 10));
        work.colRange(30, 60).setTo(cv::Scalar(230, 230, 230)); // Otsu well above the patch
        work(cv::Rect(10, 10, 5, 5)).setTo(cv::Scalar(c.bgr[0], c.bgr[1], c.bgr[2]));
        for (bool contourBased : { false, true }) {
            cv::Mat grey;
            cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
            if (contourBased)
                fingerwork::markContourMask(work, grey, cv::Mat::zeros(grey.size(), CV_8UC1), true);
            else
                fingerwork::markProjectionMask(work, grey, true);
            EXPECT_EQ(grey.at<uchar>(12, 12), c.want) << c.bgr << contourBased;
        }
    }
}

// The plain rules: bright, or mid-grey and coloured; never below 15.
TEST(PlainFrontEnd, GreyBands)
{
    struct Case
    {
        cv::Vec3b bgr;
        uchar projection;
        uchar contour;
    };
    // clang-format off
    const Case cases[] = {
        {{56, 56, 56},  255, 255},
        {{55, 55, 55},  0,   0},
        {{0, 0, 40},    0,   0},     // grey under 15 whatever the colour
        {{20, 30, 42},  255, 255},   // |R - B| 22
        {{30, 30, 30},  0,   0},
        {{30, 8, 30},   255, 255},   // |B - G| 22
        {{30, 30, 52},  255, 255},
        {{35, 35, 13},  255, 255},   // R - B -22
        {{41, 30, 52},  255, 0},     // only |R - G| 22: not tested by the contour rule
    };
    // clang-format on
    for (const Case &c : cases) {
        cv::Mat work(3, 3, CV_8UC3, cv::Scalar(c.bgr[0], c.bgr[1], c.bgr[2]));
        cv::Mat grey;
        cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
        cv::Mat projection = grey.clone();
        fingerwork::markProjectionMask(work, projection, false);
        cv::Mat contour = grey.clone();
        fingerwork::markContourMask(work, contour, cv::Mat::zeros(grey.size(), CV_8UC1), false);
        EXPECT_EQ(projection.at<uchar>(1, 1), c.projection)
            << c.bgr << " grey " << int(grey.at<uchar>(1, 1));
        EXPECT_EQ(contour.at<uchar>(1, 1), c.contour) << c.bgr;
    }
}

// --- the contour-based detector's pieces ---

TEST(FingerGaps, BorderRow)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat gap = cv::Mat::zeros(60, 80, CV_8UC1);
    const std::vector<cv::Point> contour = { { 10, 0 }, { 40, 0 }, { 40, 25 }, { 10, 35 } };
    int row = -1;
    f->getFingerTBBorder(gap, contour, cv::Rect(10, 0, 7, 36), true, true, &row);
    EXPECT_EQ(row, -1); // narrower than 8
    f->getFingerTBBorder(gap, contour, cv::boundingRect(contour), true, true, &row);
    EXPECT_EQ(row, 27); // from below, in column 34 (7 inside the right end)
    f->getFingerTBBorder(gap, contour, cv::boundingRect(contour), false, false, &row);
    EXPECT_EQ(row, 0);
}

// A right gap starting within the first 12 % of the columns: the right window starts at 0.
TEST(FingerGaps, RightWindowClampedToFirstColumn)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat photo(300, 400, CV_8UC3, cv::Scalar(10, 10, 10));
    photo(cv::Rect(5, 20, 390, 260)).setTo(cv::Scalar(225, 230, 235));
    photo(cv::Rect(30, 20, 171, 100)).setTo(cv::Scalar(10, 10, 10)); // reaches column 200
    cv::Mat small = photo.clone();
    cv::Mat mask = cv::Mat::zeros(300, 400, CV_8UC1);
    cv::RotatedRect box;
    ASSERT_NO_THROW(box = f->detectFingerCot(photo, small, mask, 1.0f, 1));
    EXPECT_GT(box.size.area(), 0.0f);
}

TEST(FingerGaps, DominantBlobByBoundingBox)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat mask = cv::Mat::zeros(200, 200, CV_8UC1);
    mask(cv::Rect(10, 10, 50, 50)).setTo(255); // 2500 pixels
    cv::line(mask, cv::Point(100, 100), cv::Point(190, 190), cv::Scalar(255), 3); // larger box
    const cv::RotatedRect box = f->counterDetect(mask);
    EXPECT_NEAR(box.center.x, 145.0f, 2.0f);
    EXPECT_GE(box.angle, -90.0f);
    EXPECT_LT(box.angle, 0.0f);
    EXPECT_EQ(f->counterDetect(cv::Mat::zeros(10, 10, CV_8UC1)).size.area(), 0.0f);
}

TEST(FingerWork, WorkingSizeKeepsAspect)
{
    struct Case
    {
        cv::Size mask;
        cv::Size work;
        float factor;
    };
    // clang-format off
    const Case cases[] = {
        {{1333, 1000}, {1333, 1000}, 1.0f},
        {{1600, 1001}, {800, 501},   2.0f},
        {{2304, 1728}, {800, 600},   2.88f},
        {{1920, 1080}, {800, 450},   2.4f},
        {{800, 1067},  {800, 1067},  1.0f},
    };
    // clang-format on
    for (const Case &c : cases) {
        const fingerwork::WorkSize w = fingerwork::workSize(c.mask);
        EXPECT_EQ(w.size, c.work) << c.mask;
        EXPECT_FLOAT_EQ(w.factor, c.factor) << c.mask;
    }
}

} // namespace
