// Single steps of the laser path on drawn pictures and tables: the frame difference and
// red-line mask, the short path, the border profiles, the edge rake and edge cut, the line
// bridging, the tracing rules of the curve detection and the line centring.
#include "laser/redlinedell.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <tuple>

namespace {

cv::Mat pixel(int b, int g, int r)
{
    return cv::Mat(3, 3, CV_8UC3, cv::Scalar(b, g, r));
}

struct DiffCase
{
    const char *name;
    cv::Vec3b laser;
    cv::Vec3b plain;
    int type;
    int red; // diff red
};

class FrameDifferenceTest : public ::testing::TestWithParam<DiffCase>
{
};

TEST_P(FrameDifferenceTest, RedChannel)
{
    const DiffCase c = GetParam();
    RedLineDell path;
    path.setMachineParam(c.type);
    cv::Mat laser(3, 3, CV_8UC3, cv::Scalar(c.laser[0], c.laser[1], c.laser[2]));
    cv::Mat plain(3, 3, CV_8UC3, cv::Scalar(c.plain[0], c.plain[1], c.plain[2]));
    const cv::Mat diff = path.framesDifference(plain, laser, c.type == 2 ? 1.2 : 1.0);
    EXPECT_EQ(diff.at<cv::Vec3b>(1, 1)[2], c.red);
    EXPECT_EQ(diff.at<cv::Vec3b>(1, 1)[0], std::abs(c.laser[0] - c.plain[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, FrameDifferenceTest,
    ::testing::Values(DiffCase { "rise_of_4", { 20, 20, 104 }, { 20, 20, 100 }, 0, 0 },
                      DiffCase { "not_red_enough", { 20, 195, 200 }, { 20, 195, 50 }, 0, 1 },
                      DiffCase { "type0_230", { 10, 10, 240 }, { 10, 10, 10 }, 0, 230 },
                      DiffCase { "type2_gain_clamped", { 10, 10, 240 }, { 10, 10, 10 }, 2, 255 },
                      DiffCase { "darker_lit_frame", { 10, 10, 50 }, { 10, 10, 200 }, 0, 1 }),
    [](const ::testing::TestParamInfo<DiffCase> &i) { return std::string(i.param.name); });

struct MaskCase
{
    const char *name;
    cv::Vec3b diff;
    bool marked;
};

class RedMaskTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(RedMaskTest, MarksLaserRed)
{
    const MaskCase c = GetParam();
    RedLineDell path;
    const cv::Mat diff = pixel(c.diff[0], c.diff[1], c.diff[2]);
    cv::Mat mask = cv::Mat::zeros(3, 3, CV_8UC1);
    path.framsDiffDell(diff, mask);
    EXPECT_EQ(mask.at<uchar>(1, 1), c.marked ? 255 : 0);
}

INSTANTIATE_TEST_SUITE_P(Pixels, RedMaskTest,
                         ::testing::Values(MaskCase { "grey_69", { 60, 60, 90 }, false },
                                           MaskCase { "grey_79", { 70, 70, 100 }, true },
                                           MaskCase { "red_over_blue_46", { 30, 30, 76 }, true },
                                           MaskCase { "red_over_blue_45", { 30, 30, 75 }, false }),
                         [](const ::testing::TestParamInfo<MaskCase> &i) {
                             return std::string(i.param.name);
                         });

// A stripe on white paper clips the red channel: its rise is the paper's headroom, under the
// difference thresholds above. Marked when the lit red clips and the rise is red's own.
struct ClippedCase
{
    const char *name;
    int litRed;
    cv::Vec3b diff;
    bool marked;
};

class ClippedRedTest : public ::testing::TestWithParam<ClippedCase>
{
};

TEST_P(ClippedRedTest, MarksClippedLaserRed)
{
    const ClippedCase c = GetParam();
    RedLineDell path;
    const cv::Mat lit = pixel(230, 236, c.litRed);
    const cv::Mat diff = pixel(c.diff[0], c.diff[1], c.diff[2]);
    cv::Mat mask = cv::Mat::zeros(3, 3, CV_8UC1);
    // Neither rule of the difference marks these on its own.
    path.framsDiffDell(diff, mask);
    ASSERT_EQ(mask.at<uchar>(1, 1), 0);
    path.markClippedRed(lit, diff, mask);
    EXPECT_EQ(mask.at<uchar>(1, 1), c.marked ? 255 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, ClippedRedTest,
    ::testing::Values(ClippedCase { "paper_clipped", 255, { 8, 12, 44 }, true },
                      ClippedCase { "at_250", 250, { 8, 12, 30 }, true },
                      ClippedCase { "not_clipped", 249, { 8, 12, 44 }, false },
                      ClippedCase { "rise_15", 255, { 2, 3, 15 }, false },
                      ClippedCase { "green_rose_too", 255, { 8, 35, 44 }, false },
                      ClippedCase { "blue_rose_too", 255, { 35, 12, 44 }, false }),
    [](const ::testing::TestParamInfo<ClippedCase> &i) { return std::string(i.param.name); });

// A laser stripe in mask2 (Gaussian across the rows, clipped flat on paper and standing higher
// where ink lies under one side of it): traced points beside it, as a trace along the mask's
// lower edge or a bridge drawn straight across a gap leaves them, move onto its middle; a
// column without a stripe keeps its point.
TEST(StripeCentre, PointsMoveOntoTheStripesMiddle)
{
    const int W = 200;
    const double centre = 100.0;
    cv::Mat mask2 = cv::Mat::zeros(240, W, CV_8UC1);
    // The stripe ends at column 147; the column-wide reading at 150 sees none of it.
    for (int x = 0; x < 148; ++x)
        for (int y = 0; y < mask2.rows; ++y) {
            const double d = (y - centre) / 1.6;
            const double rise = 200.0 * std::exp(-0.5 * d * d);
            // Paper clips the rise at 44; ink (every other 10 columns) on the stripe's lower
            // side takes all of it.
            const bool ink = (x / 10) % 2 == 0 && y > centre;
            mask2.at<uchar>(y, x) = cv::saturate_cast<uchar>(ink ? rise : std::min(rise, 44.0));
        }
    std::vector<cv::Point> line;
    for (int x = 0; x < W; x += 5)
        line.emplace_back(x, x < 50 ? 104 : x < 100 ? 118 : 83);
    RedLineDell::centreOnStripe(mask2, line);
    for (const cv::Point &p : line) {
        if (p.x < 150) {
            EXPECT_NEAR(p.y, centre, 1.0) << p.x;
        } else {
            EXPECT_EQ(p.y, 83) << p.x;
        }
    }
}

TEST(RedMask, RowLimitPerMachineType)
{
    for (const auto &[type, limit] : { std::pair { 0, 1230 }, { 1, 1312 }, { 2, 1658 } }) {
        RedLineDell path;
        path.setMachineParam(type);
        const int rows = static_cast<int>(path.bookDetect.workHeight);
        const cv::Mat diff(rows, 4, CV_8UC3, cv::Scalar(0, 0, 200));
        cv::Mat mask = cv::Mat::zeros(rows, 4, CV_8UC1);
        path.framsDiffDell(diff, mask);
        EXPECT_EQ(cv::countNonZero(mask), limit * 4) << type;
        // A mask shorter than the limit is filled to its last row, never beyond.
        cv::Mat shortMask = cv::Mat::zeros(100, 4, CV_8UC1);
        path.framsDiffDell(diff(cv::Rect(0, 0, 4, 100)), shortMask);
        EXPECT_EQ(cv::countNonZero(shortMask), 400);
    }
}

TEST(RedMask, EqualisationWithoutDarkerPixelsKeepsTheFrame)
{
    RedLineDell path;
    cv::Mat plain(8, 8, CV_8UC3, cv::Scalar(40, 50, 60));
    const cv::Mat laser(8, 8, CV_8UC3, cv::Scalar(200, 200, 200));
    const cv::Mat before = plain.clone();
    path.equaliseBrightness(plain, laser);
    EXPECT_EQ(cv::norm(plain, before, cv::NORM_INF), 0);
    // A lit frame darker everywhere scales the unlit one down.
    cv::Mat bright(8, 8, CV_8UC3, cv::Scalar(200, 200, 200));
    path.equaliseBrightness(bright, cv::Mat(8, 8, CV_8UC3, cv::Scalar(100, 100, 100)));
    EXPECT_NEAR(bright.at<cv::Vec3b>(0, 0)[0], 100, 1);
}

// --- short path ---

cv::Mat bookPhoto(int cols, int rows, cv::RotatedRect page)
{
    cv::Mat photo(rows, cols, CV_8UC3, cv::Scalar(20, 20, 20));
    cv::Point2f p[4];
    page.points(p);
    std::vector<cv::Point> poly(p, p + 4);
    cv::fillConvexPoly(photo, poly, cv::Scalar(220, 220, 220));
    return photo;
}

TEST(ShortPath, WidthDecidesThePath)
{
    const cv::Mat tiny(48, 64, CV_8UC3, cv::Scalar(50, 50, 50));
    bool oddSeen = false;
    for (const auto &[cols, shortPath, width] : { std::tuple { 2499, true, 1600 },
                                                  { 2499, true, 1601 },
                                                  { 2499, true, 1602 },
                                                  { 2499, true, 1603 },
                                                  { 2500, false, 1601 } }) {
        RedLineDell path;
        const cv::Mat photo = bookPhoto(
            cols, 1200, cv::RotatedRect({ cols / 2.0f, 600.0f }, cv::Size2f(width, 900), 0));
        cv::Mat whole, left, right;
        int info[2] = { 0, 0 };
        const int result = path.imageDell_N(tiny.clone(), tiny.clone(), photo, whole, left, right,
                                            0, info, 0, 0, false, 1);
        EXPECT_EQ(result, shortPath ? 0 : -2) << cols;
        EXPECT_EQ(!whole.empty(), shortPath) << cols;
        if (shortPath) {
            // An odd crop width gives the right half one column more.
            oddSeen = oddSeen || whole.cols % 2 == 1;
            EXPECT_EQ(left.cols, whole.cols / 2);
            EXPECT_EQ(right.cols, whole.cols - whole.cols / 2);
            EXPECT_EQ(left.rows, whole.rows);
        }
    }
    EXPECT_TRUE(oddSeen);
}

TEST(ShortPath, AllBlackPhotoTakesTheLongPath)
{
    RedLineDell path;
    const cv::Mat black = cv::Mat::zeros(1000, 1500, CV_8UC3);
    const cv::Mat tiny(48, 64, CV_8UC3, cv::Scalar(50, 50, 50));
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    EXPECT_EQ(path.imageDell_N(tiny.clone(), tiny.clone(), black, whole, left, right, 0, info, 0, 0,
                               false, 1),
              -2);
    EXPECT_TRUE(whole.empty());
    EXPECT_FALSE(path.photo.empty()); // the long path ran
}

TEST(ShortPath, SteepBoxIsTurnedByAQuarter)
{
    // A page 600 x 1000 turned so that minAreaRect reports about -80 degrees: the crop is
    // upright again, its width from the box height.
    RedLineDell path;
    const cv::Mat photo
        = bookPhoto(2000, 1600, cv::RotatedRect({ 1000.0f, 800.0f }, { 1000, 600 }, 10));
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    ASSERT_EQ(
        path.imageDell_N(cv::Mat(), cv::Mat(), photo, whole, left, right, 0, info, 0, 0, false, 1),
        0);
    EXPECT_NEAR(whole.cols, 1000, 6);
    EXPECT_NEAR(whole.rows, 600, 6);
    cv::Mat grey;
    cv::cvtColor(whole, grey, cv::COLOR_BGR2GRAY);
    EXPECT_GT(cv::mean(grey)[0], 200); // the page fills the crop: it was turned upright
}

// --- border profiles and the edge rake ---

struct BorderCase
{
    const char *name;
    std::vector<float> profile;
    int border;
};

class BorderLenTest : public ::testing::TestWithParam<BorderCase>
{
};

TEST_P(BorderLenTest, Width)
{
    RedLineDell path;
    EXPECT_EQ(path.getBorderLen(GetParam().profile), GetParam().border);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, BorderLenTest,
    ::testing::Values(
        BorderCase { "empty", {}, 1 }, BorderCase { "sharp_rise", { 0, 0, 0.5f, 0.98f, 1 }, 3 },
        BorderCase { "gradual_rise", { 0.06f, 0.2f, 0.4f, 0.6f, 0.85f, 0.95f, 0.99f }, 6 },
        BorderCase { "slow_top",
                     { 0.06f, 0.2f, 0.3f, 0.81f, 0.82f, 0.83f, 0.84f, 0.85f, 0.85f, 0.85f, 0.85f,
                       0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.91f, 0.98f },
                     4 },
        BorderCase { "all_zero", { 0, 0, 0, 0 }, 1 }),
    [](const ::testing::TestParamInfo<BorderCase> &i) { return std::string(i.param.name); });

TEST(LaserBlackBorder, NoBrightRegion)
{
    RedLineDell path;
    int rect[4];
    path.blackBorderDell(cv::Mat::zeros(200, 300, CV_8UC3), rect);
    EXPECT_EQ(rect[0], 1);
    EXPECT_EQ(rect[1], 1);
    EXPECT_EQ(rect[2], 298);
    EXPECT_EQ(rect[3], 198);
}

TEST(EdgeRake, CornerFromEitherEnd)
{
    RedLineDell path;
    const int n = 800; // m = 100: corners searched at 20 .. 79
    std::vector<int> top(n, 40), bottom(n, 300), flat(n, 40), flatBottom(n, 300);
    for (int k = 0; k < 30; ++k) {
        top[k] = 40 + (30 - k) * 5; // the top edge falls to its level at column 30
        bottom[n - 1 - k] = 300 - (30 - k) * 5; // the bottom edge rises at column n - 31
    }
    int result = -1;
    path.bookHorizionBorderCalByRake(cv::Mat(), top.data(), flatBottom.data(), n, true, &result);
    EXPECT_EQ(result, 30);
    result = -1;
    path.bookHorizionBorderCalByRake(cv::Mat(), flat.data(), bottom.data(), n, false, &result);
    EXPECT_EQ(result, n - 1 - 30); // the bottom corner alone, not averaged with a missing one
    result = -7;
    path.bookHorizionBorderCalByRake(cv::Mat(), flat.data(), flatBottom.data(), n, true, &result);
    EXPECT_EQ(result, -7);
    result = -7; // fewer than 328 columns: no corner
    path.bookHorizionBorderCalByRake(cv::Mat(), top.data(), flatBottom.data(), 327, true, &result);
    EXPECT_EQ(result, -7);
}

TEST(EdgeCut, BoxOutsideThePictureCutsNothing)
{
    RedLineDell path;
    const cv::Mat work(200, 300, CV_8UC3, cv::Scalar(100, 100, 100));
    cv::RotatedRect box({ -500.0f, -500.0f }, { 100, 80 }, -10);
    int flags[2] = { -1, -1 };
    EXPECT_FALSE(path.useBookBoderCutEdge(work, box, flags));
    EXPECT_EQ(flags[0], -1);
    EXPECT_EQ(flags[1], -1);
}

// --- path check of the line bridging ---

TEST(Bridging, PathCheck)
{
    RedLineDell path;
    const std::vector<cv::Point> two { { 0, 10 }, { 1, 10 } };
    EXPECT_EQ(path.isInpainLineLegal(two, { -1, 0 }), 0);
    const std::vector<cv::Point> line { { 0, 10 }, { 1, 10 }, { 2, 10 }, { 3, 10 } };
    EXPECT_EQ(path.isInpainLineLegal(line, { -1, 0 }), 4);
    EXPECT_EQ(path.isInpainLineLegal(line, { 1, 15 }), 0); // passed at exactly 5 pixels
    EXPECT_EQ(path.isInpainLineLegal(line, { 1, 14 }), 4);
    // Down, up, down (three turns), first jump above 4 between points 5 and 6.
    const std::vector<cv::Point> zigzag { { 0, 10 }, { 1, 13 }, { 2, 10 }, { 3, 13 },
                                          { 4, 13 }, { 5, 13 }, { 6, 20 }, { 7, 20 } };
    EXPECT_EQ(path.isInpainLineLegal(zigzag, { -1, 0 }), 4);
}

// --- line centring ---

TEST(LineCentring, BothSideTotalsMustExceed239)
{
    BookDetectFun fun;
    // A laser stripe rows 40..60 in mask2, set in the red-line mask; the traced point sits
    // on the stripe's lower edge and is moved up to its middle when the weights suffice.
    for (const auto &[value, moves] : { std::pair { 8, true }, { 1, false } }) {
        cv::Mat redMask = cv::Mat::zeros(120, 40, CV_8UC1);
        redMask.rowRange(40, 61).setTo(255);
        cv::Mat mask2 = cv::Mat::zeros(120, 40, CV_8UC1);
        mask2.rowRange(40, 61).setTo(value);
        std::vector<cv::Point> curve;
        for (int x = 5; x < 25; ++x)
            curve.emplace_back(x, 60);
        const std::vector<cv::Point> out = fun.redLineCenterDetect(mask2, redMask, curve, {}, 5);
        ASSERT_EQ(out.size(), curve.size());
        EXPECT_EQ(out[10].x, curve[10].x);
        EXPECT_EQ(out[10].y, moves ? 50 : 60) << value;
    }
    // 13 rows of 3 columns at weight 6 and 7: totals 234 .. 273 around the 239 bar.
    for (const auto &[weight, moves] : { std::pair { 6, false }, { 7, true } }) {
        cv::Mat redMask = cv::Mat::zeros(120, 40, CV_8UC1);
        cv::Mat mask2 = cv::Mat::zeros(120, 40, CV_8UC1);
        redMask.rowRange(37, 64).setTo(255);
        mask2.rowRange(37, 64).setTo(weight);
        std::vector<cv::Point> curve(12, cv::Point(10, 55));
        const auto out = fun.redLineCenterDetect(mask2, redMask, curve, {}, 0);
        EXPECT_EQ(out[0].y != 55, moves) << weight;
    }
}

} // namespace

// --- curve detection on a drawn red-line mask ---

namespace {

// Four straight laser lines across an upright book box of machine type 0's working size;
// the bottom line has a gap of gapColumns from column 1000.
cv::Mat drawnLines(int gapColumns)
{
    cv::Mat mask = cv::Mat::zeros(1728, 2304, CV_8UC1);
    for (int row : { 300, 550, 800, 1050 })
        cv::line(mask, { 320, row }, { 1980, row }, cv::Scalar(255), 3);
    mask(cv::Rect(1000, 1040, gapColumns, 20)).setTo(0);
    return mask;
}

const cv::RotatedRect kUprightBox({ 1150.0f, 700.0f }, cv::Size2f(1200, 1700), -90.0f);

} // namespace

TEST(CurveDetection, BridgesUpTo39Columns)
{
    // The 7-column dilation narrows a drawn gap of g columns to traced ends g - 5 apart.
    for (const auto &[gap, bridged] : { std::pair { 44, true }, { 45, false } }) {
        RedLineDell path;
        path.setMachineParam(0);
        cv::Mat redMask = drawnLines(gap);
        const cv::Mat mask2 = cv::Mat::zeros(redMask.size(), CV_8UC1);
        BookHorizionLineInfo borders[4];
        const auto curves = path.curveDetect(mask2, redMask, kUprightBox, borders, cv::Mat());
        ASSERT_EQ(curves.size(), 4u) << gap;
        // Bridges are drawn into the mask; a wider gap is left to the gap filling.
        EXPECT_EQ(redMask.at<uchar>(1051, 1000 + gap / 2) != 0, bridged) << gap;
        // Either way the bottom curve runs on through the gap, and every curve stays on its
        // line (the trace takes the lowest mask row of the dilated line).
        const int rows[4] = { 1050, 800, 550, 300 };
        for (int k = 0; k < 4; ++k) {
            ASSERT_FALSE(curves[k].empty());
            for (size_t i = 0; i < curves[k].size(); i += 97)
                EXPECT_NEAR(curves[k][i].y, rows[k], 5) << "curve " << k << " at " << i;
            EXPECT_TRUE(borders[3 - k].valid);
            EXPECT_FALSE(borders[3 - k].hugeDefect);
        }
    }
}

TEST(CurveDetection, SegmentsOfFewerThan9PointsAreDropped)
{
    // A piece of the bottom line alone in a 60-column gap: w drawn columns trace as w + 6
    // points. Kept, it is bridged to both neighbours (23 and 25 columns); dropped, the
    // neighbours are 55 columns apart and not bridged.
    for (const auto &[width, kept] : { std::pair { 2, false }, { 3, true } }) {
        RedLineDell path;
        path.setMachineParam(0);
        cv::Mat redMask = drawnLines(60);
        redMask(cv::Rect(1028, 1049, width, 3)).setTo(255);
        BookHorizionLineInfo borders[4];
        const auto curves = path.curveDetect(cv::Mat::zeros(redMask.size(), CV_8UC1), redMask,
                                             kUprightBox, borders, cv::Mat());
        ASSERT_EQ(curves.size(), 4u) << width;
        EXPECT_EQ(redMask.at<uchar>(1051, 1015) != 0, kept) << width;
    }
}

TEST(CurveDetection, TooFewLinesGiveNoCurves)
{
    RedLineDell path;
    path.setMachineParam(0);
    cv::Mat redMask = cv::Mat::zeros(1728, 2304, CV_8UC1);
    for (int row : { 300, 550 })
        cv::line(redMask, { 320, row }, { 1980, row }, cv::Scalar(255), 3);
    BookHorizionLineInfo borders[4];
    EXPECT_TRUE(path.curveDetect(cv::Mat::zeros(redMask.size(), CV_8UC1), redMask, kUprightBox,
                                 borders, cv::Mat())
                    .empty());
}

// --- gap compensation ---

namespace {

// Four flat lines of 100 columns from column 100 (bottom table first), one gap in the bottom
// line. Either fill (shape copy from the line above, or a straight line) keeps it flat at the
// row of the gap's known end.
struct GapCase
{
    const char *name;
    int from, to; // unset entries [from, to) of the bottom table
    int filledFrom, filledTo; // entries expected back at row 900
    cv::Point gap;
};

class GapFillTest : public ::testing::TestWithParam<GapCase>
{
};

TEST_P(GapFillTest, FlatAtTheKnownEnd)
{
    const GapCase c = GetParam();
    BookDetectFun fun;
    fun.setMachineParam(0);
    PointFUN pts;
    int **tables = pts.Init2intPT(4, 100, -1);
    const int rows[4] = { 900, 700, 500, 300 };
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 100; ++i)
            tables[k][i] = (k == 0 && i >= c.from && i < c.to) ? -1 : rows[k];
    BookHorizionLineInfo borders[4];
    for (auto &b : borders) {
        b.valid = true;
        b.leftX = 100;
        b.rightX = 200;
    }
    const cv::Mat redMask = cv::Mat::zeros(1728, 2304, CV_8UC1);
    const auto gaps = fun.redLineHugeDefectCompation(
        redMask, tables, cv::RotatedRect({ 1150.0f, 700.0f }, cv::Size2f(1200, 1700), -90.0f),
        borders);
    ASSERT_EQ(gaps[0].size(), 1u);
    EXPECT_EQ(gaps[0][0], c.gap);
    for (int i = c.filledFrom; i < c.filledTo; ++i)
        EXPECT_EQ(tables[0][i], 900) << i;
    for (int k = 1; k < 4; ++k)
        EXPECT_TRUE(gaps[k].empty());
    pts.Release2PT(4, 100, tables);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GapFillTest,
    ::testing::Values(GapCase { "at_the_start", 0, 10, 0, 10, { 0, 10 } },
                      GapCase { "in_the_middle", 40, 60, 39, 60, { 39, 60 } },
                      // The end row is unset: flat at the start row, the last entry included.
                      GapCase { "to_the_end", 90, 100, 89, 100, { 89, 99 } }),
    [](const ::testing::TestParamInfo<GapCase> &i) { return std::string(i.param.name); });

} // namespace

// --- tracing rules of the curve detection ---

namespace {

// A trace of n found columns from column x0 at row y, then n2 more from the next column at
// row y + step.
std::vector<std::pair<bool, cv::Point>> steppedTrace(int x0, int n, int y, int n2, int step)
{
    std::vector<std::pair<bool, cv::Point>> columns;
    for (int i = 0; i < n; ++i)
        columns.emplace_back(true, cv::Point(x0 + i, y));
    for (int i = 0; i < n2; ++i)
        columns.emplace_back(true, cv::Point(x0 + n + i, y + step));
    return columns;
}

} // namespace

TEST(CurveTracing, SegmentsSplitAt18PixelsAndNeedNinePoints)
{
    struct Case
    {
        int first, second, step;
        size_t segments;
    };
    // A step of 17 rows is a distance of 17 (truncated): one segment; 18 starts a new one.
    // A piece of 8 points is dropped, 9 kept.
    // clang-format off
    for (const Case &c : {Case{20, 20, 17, 1}, Case{20, 20, 18, 2}, Case{20, 20, -18, 2},
                          Case{8, 20, 30, 1}, Case{9, 20, 30, 2}, Case{20, 8, 30, 1}}) {
        // clang-format on
        const auto kept
            = RedLineDell::traceSegments(steppedTrace(100, c.first, 50, c.second, c.step));
        EXPECT_EQ(kept.size(), c.segments) << c.first << "/" << c.second << " step " << c.step;
    }
    // A column without a point ends the segment.
    auto columns = steppedTrace(100, 12, 50, 12, 0);
    columns[12].first = false;
    EXPECT_EQ(RedLineDell::traceSegments(columns).size(), 2u);
}

TEST(CurveTracing, BridgesHeadAndTail)
{
    const int xs = 100, xe = 400, L = 300;
    struct Case
    {
        int headStart; // first traced column
        int gap; // columns from the first segment's last point to the second's first
        int tailEnd; // last traced column
        bool head, bridge, tail;
    };
    // clang-format off
    for (const Case &c : {Case{xs + 31, 39, xe - 31, true, true, true},
                          Case{xs + 32, 40, xe - 32, false, false, false}}) {
        // clang-format on
        const int split = 250;
        std::vector<std::vector<cv::Point>> kept(2);
        for (int x = c.headStart; x <= split; ++x)
            kept[0].emplace_back(x, 60);
        for (int x = split + c.gap; x <= c.tailEnd; ++x)
            kept[1].emplace_back(x, 70);
        std::vector<int> table(L, -1);
        cv::Mat mask = cv::Mat::zeros(120, 500, CV_8UC1);
        RedLineDell::writeLineTable(kept, xs, xe, table.data(), L, mask);
        const std::string tag = std::to_string(c.headStart - xs) + "/" + std::to_string(c.gap);
        EXPECT_EQ(table[0], c.head ? 60 : -1) << tag;
        EXPECT_EQ(table[split + 1 - xs], c.bridge ? 60 : -1) << tag;
        EXPECT_EQ(mask.at<uchar>(65, split + c.gap / 2) != 0, c.bridge) << tag;
        EXPECT_EQ(table[L - 1], c.tail ? 70 : -1) << tag;
        // The bridge rises linearly: halfway it is halfway up.
        if (c.bridge) {
            EXPECT_NEAR(table[split + c.gap / 2 - xs], 65, 1) << tag;
        }
    }
}

// --- book edge cut on a drawn box picture ---

TEST(EdgeCut, SlopedCornersGiveTheMargins)
{
    // An upright book box of 600 x 400 whose top edge slopes down towards the left side and
    // whose bottom edge slopes up towards the right side, each reaching its level L columns
    // from the side. The rake looks for corners from column 20 on, so the smallest margin it
    // can report is 20 on the left and 21 on the right, above the 15 columns a margin needs.
    for (const auto &[L, left, right] :
         { std::tuple { 19, 20, 21 }, { 25, 24, 25 }, { 40, 39, 39 } }) {
        cv::Mat work(500, 700, CV_8UC3, cv::Scalar(15, 15, 16));
        const int bx = 50, by = 50, n = 600, r = 400;
        const std::vector<cv::Point> book {
            { bx, by + 5 + 2 * L },         { bx + L, by + 5 },
            { bx + n - 1, by + 5 },         { bx + n - 1, by + r - 5 - 2 * L },
            { bx + n - 1 - L, by + r - 5 }, { bx, by + r - 5 }
        };
        cv::fillPoly(work, std::vector<std::vector<cv::Point>> { book }, cv::Scalar(186, 192, 198));
        RedLineDell path;
        int flags[2] = { -1, -1 };
        cv::RotatedRect box({ bx + n / 2.0f, by + r / 2.0f }, cv::Size2f(r, n), -90.0f);
        ASSERT_TRUE(path.useBookBoderCutEdge(work, box, flags));
        EXPECT_EQ(flags[0], 0) << L;
        EXPECT_EQ(flags[1], 0) << L;
        EXPECT_NEAR(path.leftEdgeCut, left, 1) << L;
        EXPECT_NEAR(path.rightEdgeCut, right, 1) << L;
    }
}

// --- red-line enhancement ---

TEST(RedLineEnhance, BridgesALineBrokenByADarkBlob)
{
    // A laser line across a page, its mask broken where it crosses 100 columns of dark ink
    // (the red there is too weak for the mask, not for the trace). Machine types 0 and 1
    // trace through; the driver runs this step for them only.
    cv::Mat work(1000, 1400, CV_8UC3, cv::Scalar(15, 15, 16));
    work(cv::Rect(100, 100, 1200, 800)).setTo(cv::Scalar(186, 192, 198));
    work(cv::Rect(650, 460, 100, 80)).setTo(cv::Scalar(40, 40, 45));
    cv::Mat laser = work.clone();
    for (int x = 150; x < 1250; ++x)
        for (int dy = -6; dy <= 6; ++dy) {
            cv::Vec3b &p = laser.at<cv::Vec3b>(500 + dy, x);
            p[2] = cv::saturate_cast<uchar>(
                p[2] + (x >= 650 && x < 750 ? 90 : 200) * std::exp(-0.5 * dy * dy / 2.56));
        }
    cv::Mat broken = cv::Mat::zeros(work.size(), CV_8UC1);
    cv::line(broken, { 150, 500 }, { 649, 500 }, cv::Scalar(255), 3);
    cv::line(broken, { 750, 500 }, { 1249, 500 }, cv::Scalar(255), 3);
    const cv::RotatedRect box({ 700.0f, 500.0f }, cv::Size2f(800, 1200), -90.0f);
    for (int type : { 0, 1 }) {
        RedLineDell path;
        path.setMachineParam(type);
        cv::Mat redMask = broken.clone();
        path.redLineDetectEnhance(cv::Mat(), redMask, laser, cv::Mat::zeros(work.size(), CV_8UC1),
                                  work, box);
        int painted = 0;
        for (int x = 650; x < 750; ++x)
            painted += cv::countNonZero(redMask(cv::Rect(x, 490, 1, 21))) > 0;
        EXPECT_GE(painted, 85) << "type " << type;
        // Nothing is painted away from the line.
        EXPECT_EQ(cv::countNonZero(redMask(cv::Rect(650, 300, 100, 150))), 0) << "type " << type;
    }
}
