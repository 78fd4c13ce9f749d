// Single steps of the curve mapping on drawn curves, masks and pictures: camera space, spine,
// rotation and trim, smoothing, text-line and outline adjustment, unrolling; and the inputs
// that end a mapping with -2.
#include "laser/redlinedell.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

namespace {

using Curves = std::vector<std::vector<cv::Point>>;
using SpaceCurves = RedLineDell::SpaceCurves;

// --- camera space ---------------------------------------------------------------------

TEST(CameraSpace, PrincipalPointOnTheBottomPlane)
{
    // The ray through the principal point runs straight along the optical axis, so x and y vanish
    // and only the plane's depth coefficient and its constant are left: 109149.96 / 469.13 gives a
    // depth of about 232.67.
    BookDetectFun cal;
    cal.setMachineParam(0);
    const auto out = cal.imageCoorToSpaceF({ { cv::Point2f(1222.24f, 682.6f) } }, 0);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 1u);
    EXPECT_NEAR(out[0][0].z, 109149.960938 / 469.128265, 0.01);
    EXPECT_NEAR(out[0][0].x, 0.0, 0.001);
    EXPECT_NEAR(out[0][0].y, 0.0, 0.001);
}

// One row of the pairing table: with this offset and number of curves, the curve at index curve
// has to take its depth from laserPlanesF[plane]. In the rows below, plane equals 3 - offset -
// curve, so the order of the planes runs against the order of the curves.
struct PlaneCase
{
    int offset;
    int curves;
    int curve;
    int plane;
};

class PlanePairingTest : public ::testing::TestWithParam<PlaneCase>
{
};

TEST_P(PlanePairingTest, CurveUsesItsPlane)
{
    const PlaneCase c = GetParam();
    BookDetectFun cal;
    cal.setMachineParam(0);
    const cv::Point2f p(900.0f, 700.0f);
    // All curves hold the same single point, so their depths can differ only through the plane
    // each one is paired with. The expected depth comes from screenToHeight at that same pixel.
    const BookDetectFun::Curves2f curves(static_cast<size_t>(c.curves), { p });
    const auto out = cal.imageCoorToSpaceF(curves, c.offset);
    ASSERT_EQ(out.size(), curves.size());
    EXPECT_FLOAT_EQ(out[static_cast<size_t>(c.curve)][0].z,
                    cal.screenToHeight(p.x, p.y, cal.laserPlanesF[c.plane]));
}

INSTANTIATE_TEST_SUITE_P(Rows, PlanePairingTest,
                         ::testing::Values(PlaneCase { 0, 4, 0, 3 }, PlaneCase { 0, 4, 3, 0 },
                                           PlaneCase { 1, 3, 0, 2 }, PlaneCase { 1, 3, 2, 0 }),
                         [](const ::testing::TestParamInfo<PlaneCase> &i) {
                             // gtest accepts only letters, digits and underscores in these names
                             // and wants them unique. The offset alone repeats, hence the curve
                             // number, as in offset1_curve2.
                             return "offset" + std::to_string(i.param.offset) + "_curve"
                                 + std::to_string(i.param.curve);
                         });

TEST(CameraSpace, ScalingTruncatesAndEmptyCurvesStayEmpty)
{
    BookDetectFun cal;
    cal.setMachineParam(0);
    // The negative coordinate tells truncation from rounding down: -3.6 becomes -3, where a floor
    // would give -4. The empty second curve has to keep its place, because curves are matched to
    // planes by their index.
    const auto out = cal.enlargeCurvesF({ { cv::Point2f(10.7f, -3.6f) }, {} });
    EXPECT_EQ(out[0][0], cv::Point2f(10.0f, -3.0f));
    EXPECT_TRUE(out[1].empty());
    // An empty curve still yields an entry in the result, so indexing [0] is valid here and later
    // curves would not shift to another plane.
    EXPECT_TRUE(cal.imageCoorToSpaceF({ {} }, 0)[0].empty());
}

CenterLineInfo tiltedSpine()
{
    // The two pages get angles of opposite sign and different size, so a point turned with the
    // wrong page's angle shows up. Together with the common 0.02, the left page turns by about
    // 0.0113 radians and the right one by about 0.0252.
    CenterLineInfo spine;
    spine.centerBackRadian = 0.02f;
    spine.leftPageBackRadian = -0.5f * 3.141593f / 180.0f;
    spine.rightPageBackRadian = 0.3f * 3.141593f / 180.0f;
    return spine;
}

TEST(CameraSpace, BackRotationUndoesThePageRotation)
{
    RedLineDell path;
    const Curves curves
        = { { { 100, 900 }, { 400, 910 }, { 700, 920 }, { 1000, 930 }, { 1300, 915 } } };
    const CenterLineInfo spine = tiltedSpine();
    const cv::Point2f pivot(700.0f, 920.0f);
    // Split 0 puts every point on the right page, 5 every point on the left page, and 2 parts the
    // curve at the point that is also the pivot. The same split must go to both calls, or points
    // would be turned back by the other page's angle.
    for (int split : { 0, 2, 5 }) {
        const SpaceCurves rotated = path.imageCurveRotate(curves, pivot, split, spine);
        // The forward step returns points with a depth and the backward step takes plain image
        // points, so only x and y are carried over.
        BookDetectFun::Curves2f flat(1);
        for (const SPACEPoint &p : rotated[0])
            flat[0].emplace_back(p.x, p.y);
        const auto back = path.bookDetect.imageCurveBackRotate(flat, pivot, split, spine);
        for (size_t j = 0; j < curves[0].size(); ++j) {
            // The round trip goes through float sines and cosines, so it is compared within a
            // thousandth of a pixel. A page mix-up is far larger: 0.014 radians at 600 columns
            // from the pivot is more than 8 rows.
            EXPECT_NEAR(back[0][j].x, curves[0][j].x, 1e-3) << split;
            EXPECT_NEAR(back[0][j].y, curves[0][j].y, 1e-3) << split;
        }
    }
}

TEST(CameraSpace, SpineIndexSplitsThePages)
{
    BookDetectFun cal;
    const CenterLineInfo spine = tiltedSpine();
    const SpaceCurves curves = { { { 10, 5, 300 }, { 20, -5, 310 }, { 30, 0, 320 } } };
    const cv::Point2f pivot(0.0f, 0.0f);
    MathFun1 math;
    // With three points, split 0 makes the whole curve right page and split 3 makes it left page:
    // points from the split index onwards belong to the right.
    for (int split : { 0, 3 }) {
        // The rotation works in place, so each split starts from a fresh copy and curves keeps the
        // unturned points for the expected values.
        SpaceCurves turned = curves;
        cal.spaceCurveRotate(&turned, pivot, split, spine);
        const float angle = spine.centerBackRadian
            + (split == 0 ? spine.rightPageBackRadian : spine.leftPageBackRadian);
        for (size_t j = 0; j < 3; ++j) {
            const SPACEPoint e = math.pointReverseRatitoSpace(curves[0][j], pivot, angle);
            EXPECT_FLOAT_EQ(turned[0][j].x, e.x) << split;
            EXPECT_FLOAT_EQ(turned[0][j].y, e.y) << split;
            // Depth is compared exactly because the turn happens in the x-y plane alone and must
            // leave z untouched.
            EXPECT_EQ(turned[0][j].z, curves[0][j].z);
        }
    }
}

// --- spine ------------------------------------------------------------------------------

// A book mask whose outline is ragged everywhere: the outline spine is never usable.
cv::Mat raggedMask()
{
    cv::Mat mask = cv::Mat::zeros(1728, 2304, CV_8UC1);
    for (int x = 200; x < 2100; ++x) {
        // The step switches between 0 and 6 every three columns, so the top edge jumps between
        // rows 100 and 106 while the bottom edge jumps the opposite way between 1599 and 1593.
        const int step = 6 * ((x / 3) % 2);
        mask(cv::Range(100 + step, 1600 - step), cv::Range(x, x + 1)).setTo(255);
    }
    return mask;
}

// A V-shaped curve of 1001 points bending at point bend.
std::vector<cv::Point> vCurve(int row, int bend)
{
    std::vector<cv::Point> c;
    // The point index is also the column offset, so index j lies in column 500 + j. vCurve(400,
    // 500) runs from (500, 900) to its smallest row at (1000, 400) and back to (1500, 900); the
    // bend is therefore the highest point in the picture.
    for (int j = 0; j <= 1000; ++j)
        c.emplace_back(500 + j, row + std::abs(j - bend));
    return c;
}

struct IndexCase
{
    // Bend of curve 1 alone; the other three curves bend at 500, so this is the one index that can
    // be out of line.
    int bend1;
    int expected1;
};

class SpineConsistencyTest : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P(SpineConsistencyTest, FarIndicesArePulledToTen)
{
    const IndexCase c = GetParam();
    BookDetectFun cal;
    const Curves curves
        = { vCurve(1300, 500), vCurve(1000, c.bend1), vCurve(700, 500), vCurve(400, 500) };
    const CenterLineInfo info = cal.centerLineDetect(curves, raggedMask(), cv::Mat());
    EXPECT_EQ(info.centerIndex[0], 500);
    // An index up to 35 points away from the others is kept as found. From 36 on it is replaced by
    // one 10 points away on the same side: 536 becomes 510 and 464 becomes 490.
    EXPECT_EQ(info.centerIndex[1], c.expected1);
    EXPECT_EQ(info.centerPt, curves[0][500]);
    // The point (-1, 0) marks that no spine was taken from the outline, which is also how the
    // angle tests below recognise a rejected outline.
    EXPECT_EQ(info.borderCenterPt, cv::Point2f(-1.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Rows, SpineConsistencyTest,
                         ::testing::Values(IndexCase { 535, 535 }, IndexCase { 536, 510 },
                                           IndexCase { 464, 490 }, IndexCase { 465, 465 }),
                         [](const ::testing::TestParamInfo<IndexCase> &i) {
                             return "bend" + std::to_string(i.param.bend1);
                         });

// A book mask with a 50-row notch at the spine in its top and bottom outline, the top one
// dx columns right of the bottom one; the notch tips are rows 149 and 1551.
cv::Mat notchedMask(int notchBottom, int dx)
{
    const int notchTop = notchBottom + dx;
    cv::Mat mask = cv::Mat::zeros(1728, 2304, CV_8UC1);
    for (int x = 200; x < 2100; ++x) {
        // The notch is 50 rows deep at its tip and loses one row per column, so it ends 50 columns
        // to either side and the rest of the edge stays straight.
        const int top = 100 + std::max(0, 50 - std::abs(x - notchTop));
        const int bottom = 1600 - std::max(0, 50 - std::abs(x - notchBottom));
        // The end of a cv::Range is exclusive, hence the + 1. At the tips the mask fills rows 150
        // to 1550, which makes 149 and 1551 the first rows outside it and sets the height between
        // the tips to 1402.
        mask(cv::Range(top, bottom + 1), cv::Range(x, x + 1)).setTo(255);
    }
    return mask;
}

// Curves whose spine points stand straight above each other (curve angle -90), stacked as
// 61 copies so that the outline's re-pick keeps them, and a book outline whose notches
// lean by dx columns over 1402 rows.
struct AngleCase
{
    // A positive dx leans the outline spine to the right going up, by atan(dx / 1402) from the
    // vertical.
    int dx;
    bool outlineWins;
};

class SpineAngleTest : public ::testing::TestWithParam<AngleCase>
{
};

TEST_P(SpineAngleTest, OutlineWinsWithin2_2Degrees)
{
    const AngleCase c = GetParam();
    const int xb = 1000;
    Curves curves;
    for (int row : { 1300, 1000, 700, 400 }) {
        std::vector<cv::Point> curve;
        // Columns 400 to 899 take indices 0 to 499, so the first of the 61 copies at the spine
        // column sits at index 500, the value expected below.
        for (int x = xb - 600; x <= xb - 101; ++x)
            curve.emplace_back(x, row);
        curve.insert(curve.end(), 61, cv::Point(xb, row));
        for (int x = xb + 101; x <= xb + 600; ++x)
            curve.emplace_back(x, row);
        curves.push_back(curve);
    }
    // The lower notch lies 20 columns left of the curves' spine column 1000, so the reported
    // border point shows whether it came from the outline or from the curves.
    const int notchBottom = 980;
    BookDetectFun cal;
    const CenterLineInfo info
        = cal.centerLineDetect(curves, notchedMask(notchBottom, c.dx), cv::Mat());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(info.centerIndex[k], 500);
    if (c.outlineWins) {
        // Rows grow downwards, so going from the lower tip to the upper one gives a negative
        // height. For dx 46, atan2(-1402, 46) is about -88.12 degrees, 1.88 away from the curves'
        // -90.
        const double outline = std::atan2(149.0 - 1551.0, c.dx) / 3.141593 * 180.0;
        EXPECT_NEAR(info.centerDegree, outline, 1e-3);
        EXPECT_EQ(info.borderCenterPt, cv::Point2f(static_cast<float>(notchBottom), 1551.0f));
    } else {
        EXPECT_NEAR(info.centerDegree, -90.0, 1e-4);
        EXPECT_EQ(info.borderCenterPt, cv::Point2f(-1.0f, 0.0f));
    }
}

// dx 46: 1.88 degrees apart; 53: 2.17; 54: 2.21.
INSTANTIATE_TEST_SUITE_P(Rows, SpineAngleTest,
                         ::testing::Values(AngleCase { 46, true }, AngleCase { 53, true },
                                           AngleCase { 54, false }),
                         [](const ::testing::TestParamInfo<AngleCase> &i) {
                             return "dx" + std::to_string(i.param.dx);
                         });

// V-shaped curves bending straight above each other (curve angle -90) under a leaning
// outline: the outline's re-pick slides their points along its own line by up to 29 points,
// and the direction of those points must not be what vouches for the outline. Beyond 2.2
// degrees the curves' angle and their own spine points stand.
class SpineRepickTest : public ::testing::TestWithParam<AngleCase>
{
};

TEST_P(SpineRepickTest, OutlineIsCheckedAgainstTheCurvesOwnBends)
{
    const AngleCase c = GetParam();
    // All four bends lie in column 1000, straight above the lower notch, so only the upper notch's
    // shift separates the outline's direction from that of the curves.
    const Curves curves
        = { vCurve(1300, 500), vCurve(1000, 500), vCurve(700, 500), vCurve(400, 500) };
    BookDetectFun cal;
    const CenterLineInfo info = cal.centerLineDetect(curves, notchedMask(1000, c.dx), cv::Mat());
    if (c.outlineWins) {
        EXPECT_NEAR(info.centerDegree, std::atan2(149.0 - 1551.0, c.dx) / 3.141593 * 180.0, 1e-3);
        EXPECT_EQ(info.borderCenterPt, cv::Point2f(1000.0f, 1551.0f));
        // With dx 46 the outline's line is about 38 columns right of the lower notch by row 400,
        // and index and column grow together on these curves. The topmost curve is therefore
        // picked right of its bend; the exact index is left open.
        EXPECT_GT(info.centerIndex[3], 500); // re-picked along the leaning line
    } else {
        EXPECT_NEAR(info.centerDegree, -90.0, 1e-4);
        EXPECT_EQ(info.borderCenterPt, cv::Point2f(-1.0f, 0.0f));
        // Once the outline is rejected, no index may keep a re-picked position. The later steps
        // cut and split the curves at these indices, so they have to match the angle that was
        // kept.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(info.centerIndex[k], 500) << k;
        EXPECT_EQ(info.centerPt, curves[0][500]);
    }
}

// dx 46: 1.88 degrees from the curves; 60: 2.45, which the re-picked points (about 1 degree
// from the outline) would have let through.
INSTANTIATE_TEST_SUITE_P(Rows, SpineRepickTest,
                         ::testing::Values(AngleCase { 46, true }, AngleCase { 60, false },
                                           AngleCase { -60, false }),
                         [](const ::testing::TestParamInfo<AngleCase> &i) {
                             // A minus sign is not allowed in a gtest name, so -60 is written as
                             // dxm60, which also keeps it apart from dx60.
                             return std::string("dx") + (i.param.dx < 0 ? "m" : "")
                                 + std::to_string(std::abs(i.param.dx));
                         });

// --- rotation, trim and bevel -------------------------------------------------------------

struct WindowCase
{
    const char *name;
    int start, end;
    // One flag per side, left then right. In these rows 0 lets the side's cut count, while -1 on
    // the left and 1 on the right leave the window as it was.
    int flags[2];
    // Both cuts are counted in points from their own end of the curve: a right cut of 100 on 500
    // points ends the window at 400.
    int leftCut, rightCut;
    int expectedStart, expectedEnd;
};

class EdgeCutWindowTest : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(EdgeCutWindowTest, Window)
{
    const WindowCase c = GetParam();
    RedLineDell path;
    path.leftEdgeCut = c.leftCut;
    path.rightEdgeCut = c.rightCut;
    // The window is both input and output: its incoming bounds are what remains when a cut is not
    // used.
    int window[2] = { c.start, c.end };
    path.edgeCutWindow(window, 500, c.flags);
    EXPECT_EQ(window[0], c.expectedStart);
    EXPECT_EQ(window[1], c.expectedEnd);
}

// On 500 points the limits named in the rows are 175 and 325. A left cut of 200 lies past the
// first and a right cut of 200, which would end at 300, falls short of the second, so each is
// ignored while the other side's cut still applies. The last row shows the end bound may equal the
// number of points.
INSTANTIATE_TEST_SUITE_P(
    Rows, EdgeCutWindowTest,
    ::testing::Values(WindowCase { "both_cuts", 2, 480, { 0, 0 }, 100, 100, 100, 400 },
                      WindowCase { "left_cut_past_0_35", 2, 480, { 0, 0 }, 200, 100, 2, 400 },
                      WindowCase { "right_cut_past_0_65", 2, 480, { 0, 0 }, 100, 200, 100, 480 },
                      WindowCase { "cuts_not_valid", 2, 480, { -1, 1 }, 100, 100, 2, 480 },
                      WindowCase { "clamped_to_curve", -5, 700, { -1, -1 }, 0, 0, 0, 500 }),
    [](const ::testing::TestParamInfo<WindowCase> &i) { return std::string(i.param.name); });

SpaceCurves spaceLine(int n, float y, float z)
{
    // x equals the point's index, so after a curve has been cut a test can read from x which
    // original point ended up where. The result is a list with one curve, and callers that need
    // the bare curve take [0].
    std::vector<SPACEPoint> c;
    for (int j = 0; j < n; ++j)
        c.push_back({ static_cast<float>(j), y, z });
    return { c };
}

TEST(CurveAdjust, CommonWindowAroundTheSpine)
{
    RedLineDell path;
    SpaceCurves space, rotated;
    for (int k = 0; k < 4; ++k) {
        space.push_back(spaceLine(900, static_cast<float>(k), 300.0f)[0]);
        rotated.push_back(spaceLine(900, static_cast<float>(10 * k), 0.0f)[0]);
    }
    CenterLineInfo spine;
    // The spine sits at a different index on each curve. The smallest, 300, fixes how many points
    // can be kept before the spine, and the largest, 320, fixes how many can be kept after it.
    const int idx[4] = { 300, 320, 310, 305 };
    std::copy(idx, idx + 4, spine.centerIndex);
    BookHorizionLineInfo borders[4];
    for (auto &b : borders)
        b.valid = true;
    std::vector<int> adjusted;
    // The return value is the spine's index common to all cut curves. Curve 1 loses its first 20
    // points to move its spine from 320 to 300.
    EXPECT_EQ(path.curveAdjust(&space, &rotated, &adjusted, spine, borders), 300);
    ASSERT_EQ(space.size(), 4u);
    EXPECT_EQ(adjusted, std::vector<int>({ 0, 1, 2, 3 }));
    for (int k = 0; k < 4; ++k) {
        // Every curve is cut to the length the tightest one allows: curve 1 keeps its points 20 to
        // 898, which makes 879. Both lists must be cut alike, because the same index has to mean
        // the same point in camera space and in the rotated curves.
        EXPECT_EQ(space[static_cast<size_t>(k)].size(), 879u);
        EXPECT_EQ(rotated[static_cast<size_t>(k)].size(), 879u);
        // x still holds the index from before the cut, so this checks that each curve's own spine
        // point arrived at index 300.
        EXPECT_EQ(space[static_cast<size_t>(k)][300].x, static_cast<float>(idx[k]));
    }

    // The top line (entry 0) not found: curve 3 is dropped.
    borders[0].valid = false;
    SpaceCurves s2(4, spaceLine(900, 0.0f, 300.0f)[0]), r2 = s2;
    // The list is emptied first so that the comparison sees the entries of this call alone. It
    // names the curves that were kept by their original number, which callers need once the lists
    // have become shorter.
    adjusted.clear();
    path.curveAdjust(&s2, &r2, &adjusted, spine, borders);
    EXPECT_EQ(adjusted, std::vector<int>({ 0, 1, 2 }));
    EXPECT_EQ(s2.size(), 3u);
}

TEST(CurveRotation, SpineFoundAgainOnLongCurvesOnly)
{
    RedLineDell path;
    // The two lengths are the only difference between the runs, so the changed outcome is due to
    // the length of the curves.
    for (int n : { 1200, 180 }) {
        const SpaceCurves rotated(4, spaceLine(n, 0.0f, 0.0f)[0]);
        CenterLineInfo spine;
        for (int &i : spine.centerIndex)
            i = 90;
        // The spine point lies at column 150 while the indices say 90. Column 150 exists on the
        // curve of 180 points too, so the index staying at 90 there does not come from a missing
        // point.
        spine.centerPt = cv::Point(150, 0);
        spine.borderCenterPt = cv::Point2f(150.5f, 0.0f);
        cv::Point2f imageSpine, spaceSpine;
        path.reAdjustCenterInfo(rotated, rotated, &spine, &imageSpine, &spaceSpine, 0.0f);
        EXPECT_EQ(spine.centerIndex[2], n == 1200 ? 150 : 90) << n;
    }
}

TEST(PageBevel, FlatDepthsKeepTheDefaults)
{
    RedLineDell path;
    const std::vector<std::vector<float>> depths(4, std::vector<float>(600, 330.0f));
    const SpaceCurves rotated(4, spaceLine(600, 0.0f, 330.0f)[0]);
    BookHorizionLineInfo borders[4];
    for (auto &b : borders)
        b.inside = true;
    // The starting values differ from the expected ones in all four places, so defaults that were
    // merely left unwritten would fail the test.
    int window[2] = { -1, -1 };
    float slopes[2] = { 9.0f, 9.0f };
    path.calBookBeveledge(depths, rotated, window, { 0, 1, 2, 3 }, borders, slopes);
    // The default window leaves out two points at each end: 2 and 600 - 2 = 598. With a constant
    // depth there is no bevel to find, so both slopes become zero.
    EXPECT_EQ(window[0], 2);
    EXPECT_EQ(window[1], 598);
    EXPECT_EQ(slopes[0], 0.0f);
    EXPECT_EQ(slopes[1], 0.0f);
}

// --- smoothing ----------------------------------------------------------------------------

std::vector<SPACEPoint> steppedCurve(const std::vector<std::pair<int, float>> &steps)
{
    // The last step whose start has been reached wins, so the steps must be given in rising order.
    // For { 0, 10 }, { 41, 13 }, { 43, 16 } points 0 to 40 lie on row 10, 41 and 42 on row 13, and
    // the rest on row 16.
    std::vector<SPACEPoint> c;
    for (int j = 0; j < 100; ++j) {
        float y = 0.0f;
        for (const auto &s : steps)
            if (j >= s.first)
                y = s.second;
        c.push_back({ static_cast<float>(j), y, 300.0f });
    }
    return c;
}

TEST(Smoothing, JumpGroupsBecomeStraightPieces)
{
    BookDetectFun cal;
    // Right side: jumps after points 40 and 42, one group, repaired over points 36 to 46.
    const auto right = steppedCurve({ { 0, 10.0f }, { 41, 13.0f }, { 43, 16.0f } });
    // The output starts at zero, so rows 10 and 16 next to the repaired piece show that the
    // untouched part of the curve is copied as well.
    std::vector<float> ys(100, 0.0f);
    EXPECT_EQ(cal.calDiffMoreOneVec(right, ys.data(), 30, 30, 100), std::vector<int>({ 40, 42 }));
    // The two jumps are bridged as one line reaching four points past the group on either side:
    // from row 10 at point 36 to row 16 at point 46, 0.6 rows per point. Point 40 thus gets 12.4.
    for (int k = 0; k <= 10; ++k)
        EXPECT_NEAR(ys[static_cast<size_t>(36 + k)], 10.0f + 0.6f * k, 1e-4) << k;
    EXPECT_EQ(ys[35], 10.0f);
    EXPECT_EQ(ys[47], 16.0f);

    // Left side, searched downwards: the group {40, 38} is repaired over points 36 to 42.
    const auto left = steppedCurve({ { 0, 16.0f }, { 39, 13.0f }, { 41, 10.0f } });
    std::fill(ys.begin(), ys.end(), 0.0f);
    // A jump is named by the lower of its two points in both directions, here 40 for the step
    // between 40 and 41. The results come in the order of the search, so the higher index is
    // first.
    EXPECT_EQ(cal.calDiffMoreOneVec(left, ys.data(), 60, 50, 0), std::vector<int>({ 40, 38 }));
    // On this side the line reaches only two points past the group, from 36 to 42, and falls from
    // 16 to 10 by one row per point.
    for (int k = 0; k <= 6; ++k)
        EXPECT_NEAR(ys[static_cast<size_t>(36 + k)], 16.0f - k, 1e-4) << k;
    EXPECT_EQ(ys[43], 10.0f);
}

struct ParabolaCase
{
    // Rows by which the spine point stands off the flat run; target is the row it should have
    // after the rise has been capped.
    float rise;
    float target;
};

class SpineParabolaTest : public ::testing::TestWithParam<ParabolaCase>
{
};

// A flat run at 100 that rises to the spine point: the parabola leaves the run level and
// ends at the spine row, or 24.6 above the run when the spine lies further.
TEST_P(SpineParabolaTest, RiseCapped)
{
    const ParabolaCase c = GetParam();
    BookDetectFun cal;
    const int s = 100;
    std::vector<float> ys(200, 100.0f);
    ys[s] = 100.0f + c.rise;
    // The last argument picks the half: true rewrites the points before the spine, false those
    // after it.
    cal.smoothLineCenterRegion(ys.data(), 0, s, true);
    // The parabola spans 30 points, so its factor is the capped rise over 30 squared. For a rise
    // of 20 that is 0.0222, and one point from the spine, 29 from the start, the row is 100 + 841
    // * 0.0222 = 118.69.
    const float a = (c.target - 100.0f) / 900.0f;
    EXPECT_NEAR(ys[s - 1], 100.0f + a * 29 * 29, 1e-3);
    EXPECT_NEAR(ys[s - 30], 100.0f, 1e-3);
    cal.smoothLineCenterRegion(ys.data(), 0, s, false);
    // After both halves the spine point itself lies on the capped row: a rise of 30 had put it at
    // 130 and it ends at 124.6.
    EXPECT_NEAR(ys[s], c.target, 1e-3);
    EXPECT_NEAR(ys[s + 1], 100.0f + a * 29 * 29, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpineParabolaTest,
                         ::testing::Values(ParabolaCase { 20.0f, 120.0f },
                                           ParabolaCase { 24.6f, 124.6f },
                                           ParabolaCase { 30.0f, 124.6f }),
                         [](const ::testing::TestParamInfo<ParabolaCase> &i) {
                             // A decimal point is not allowed in a test name, so the rise is given
                             // in tenths: 24.6 becomes rise246.
                             return "rise" + std::to_string(static_cast<int>(i.param.rise * 10));
                         });

TEST(Smoothing, StraightCurvePassesUnchanged)
{
    BookDetectFun cal;
    BookHorizionLineInfo borders[4];
    for (auto &b : borders)
        b.valid = true;
    const SpaceCurves out = cal.redLine_Smooth(spaceLine(300, 42.0f, 300.0f), 100, borders);
    // A constant row must come out as it went in, including around the spine at index 100, where a
    // parabola of zero rise is flat. ASSERT stops at the first deviating point instead of
    // reporting hundreds.
    for (const SPACEPoint &p : out[0])
        ASSERT_NEAR(p.y, 42.0f, 1e-4);
}

TEST(Smoothing, DepthProfileIsTheMeanOfThePageCurves)
{
    BookDetectFun cal;
    // Each curve has just two points, at columns 0 and 10, but the profile has one depth for each
    // of the 10 columns, so the depths in between are interpolated. The x of the space points is
    // zero throughout; the columns have to come from these image curves.
    const BookDetectFun::Curves2f curves = { { { 0, 10 }, { 10, 10 } }, { { 0, 20 }, { 10, 20 } } };
    const SpaceCurves space
        = { { { 0, 0, 300 }, { 0, 0, 300 } }, { { 0, 0, 310 }, { 0, 0, 310 } } };
    SpaceCurves out;
    std::vector<float> depths;
    cal.screenLineToInter_PerPage(curves, space, &out, &depths, 0, 0, 10);
    ASSERT_EQ(depths.size(), 10u);
    // The curves lie at depths 300 and 310, so each column holds their mean, 305.
    for (float d : depths)
        EXPECT_NEAR(d, 305.0f, 1e-3);
}

// --- text line and outline ------------------------------------------------------------------

struct SlopeCase
{
    const char *name;
    double slope; // rows per column of the half-size picture
    int length; // columns of the drawn line, half size
    // Zero means that no usable line was measured, and that case is compared exactly.
    float expected;
};

class TextLineSlopeTest : public ::testing::TestWithParam<SlopeCase>
{
};

TEST_P(TextLineSlopeTest, Slope)
{
    const SlopeCase c = GetParam();
    // Paper at full size (2 x the half-size picture the measure works on), one thick line.
    cv::Mat photo(1600, 2800, CV_8UC3, cv::Scalar(200, 205, 210));
    // Everything drawn is doubled because the measure halves the photo: the line starts at column
    // 410, row 390 there and is 12 rows thick. Even at slope 0.05 over 600 columns it moves only
    // 30 rows and stays inside the band.
    const int x0 = 2 * 410;
    const int y0 = 2 * 390;
    std::vector<cv::Point> quad
        = { { x0, y0 },
            { x0 + 2 * c.length, y0 + static_cast<int>(2 * c.length * c.slope) },
            { x0 + 2 * c.length, y0 + static_cast<int>(2 * c.length * c.slope) + 24 },
            { x0, y0 + 24 } };
    // With a length of 0 the quad has no width, which leaves no text line to measure in the blank
    // case.
    cv::fillConvexPoly(photo, quad, cv::Scalar(40, 40, 45));
    BookDetectFun cal;
    // Band rows 340 .. 459 and columns 400 .. 1599 of the half-size picture.
    const float s = cal.accordCenterAdjustRedLine_ByPublish(photo, 400.0f, 400, 1600);
    // The integer corner rows make the drawn slope slightly different from the nominal one: 2 *
    // 380 * 0.01 = 7.6 is cut to 7 rows over 760 columns, or 0.0092. The tolerance of 0.002 covers
    // that.
    if (c.expected == 0.0f)
        EXPECT_EQ(s, 0.0f);
    else
        EXPECT_NEAR(s, c.expected, 0.002);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TextLineSlopeTest,
    ::testing::Values(SlopeCase { "slope_0_05_capped", 0.05, 600, 0.019f },
                      SlopeCase { "slope_minus_0_05_capped", -0.05, 600, -0.019f },
                      SlopeCase { "slope_0_01", 0.01, 380, 0.01f },
                      SlopeCase { "line_of_250_columns", 0.01, 280, 0.0f },
                      SlopeCase { "blank", 0.0, 0, 0.0f }),
    [](const ::testing::TestParamInfo<SlopeCase> &i) { return std::string(i.param.name); });

// The rebuilt curves scale about the principal point's row of the machine type's own
// working picture: a curve on that row stays on it at every depth, and a curve 300 rows
// above it at the reference depth lies 300 z0 / D rows above it at depth D. Blank paper, so
// the page loses its flag and the rows carry no tilt term.
class TextLineRebuildTest : public ::testing::TestWithParam<int>
{
};

TEST_P(TextLineRebuildTest, CurvesScaleAboutThePrincipalRow)
{
    BookDetectFun cal;
    cal.setMachineParam(GetParam());
    const int rows = static_cast<int>(cal.workHeight);
    // The product is formed before the division, since 4 / 3 on its own would be 1 in integers.
    const cv::Mat work(rows, rows * 4 / 3, CV_8UC3, cv::Scalar(200, 205, 210));
    const cv::Mat mask(work.size(), CV_8UC1, cv::Scalar(255));
    const float cy = static_cast<float>(cal.cy);
    const float z0 = static_cast<float>(cal.refDepth);
    // One depth per curve point: nearer than the reference, exactly at it, and farther away. The
    // middle one must leave the rows as they are.
    const std::vector<float> depths = { z0 - 40.0f, z0, z0 + 30.0f };
    for (bool left : { true, false }) {
        // The references select one page's lists, so the loop runs the same check for the left and
        // the right page on a fresh record.
        CurveLinePostion record;
        SpaceCurves &screen = left ? record.leftScreenLines : record.rightScreenLines;
        SpaceCurves &spread = left ? record.leftSpreadLines : record.rightSpreadLines;
        (left ? record.leftDepths : record.rightDepths) = depths;
        for (float v : { cy, cy - 300.0f }) {
            screen.push_back({ { 400, v, z0 }, { 600, v, z0 }, { 800, v, z0 } });
            spread.push_back({ { 400, v, z0 }, { 600, v, z0 }, { 800, v, z0 } });
        }
        // Both flags start true, so a false afterwards is the result of this call; index 0 belongs
        // to the left page and 1 to the right.
        bool flags[2] = { true, true };
        cal.accordCenterAdjustRedLine(work, mask, CenterLineInfo(), &record, flags, left);
        EXPECT_FALSE(flags[left ? 0 : 1]);
        for (size_t i = 0; i < depths.size(); ++i) {
            EXPECT_NEAR(screen[0][i].y, cy, 1e-3) << left << " " << i;
            // Nearer paper spreads the curve away from the principal row and farther paper draws
            // it closer. With a reference depth of 340, for example, 300 rows become 340 at depth
            // 300.
            EXPECT_NEAR(screen[1][i].y, cy - 300.0f * z0 / depths[i], 1e-2) << left << " " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, TextLineRebuildTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "type" + std::to_string(i.param);
                         });

struct OutlineCase
{
    int upperSteps;
    bool upperWritten;
};

class OutlineGapTest : public ::testing::TestWithParam<OutlineCase>
{
};

// A left page of two curves over 60 columns; the lower book edge is straight, the upper one
// steps by 10 rows every 15 columns.
TEST_P(OutlineGapTest, RaggedEdgeKeepsItsGapUnset)
{
    const OutlineCase c = GetParam();
    cv::Mat mask = cv::Mat::zeros(1200, 400, CV_8UC1);
    for (int x = 0; x < 400; ++x) {
        // The steps begin at columns 115, 130 and 145, so all of them fall within the curves'
        // columns 100 to 159. upperSteps limits how many are drawn: with 2 the edge stays level
        // from column 130 on.
        const int step = std::min(std::max(x - 100, 0) / 15, c.upperSteps);
        mask(cv::Range(250 + 10 * step, 1001), cv::Range(x, x + 1)).setTo(255);
    }
    CurveLinePostion record;
    std::vector<SPACEPoint> lower, upper;
    for (int j = 0; j < 60; ++j) {
        lower.push_back({ 100.0f + j, 980.0f, 300.0f });
        upper.push_back({ 100.0f + j, 300.0f, 300.0f });
    }
    // The lower curve comes first and the upper one last, so index 1 at the end of the test is the
    // curve next to the ragged edge.
    record.leftScreenLines = { lower, upper };
    BookDetectFun cal;
    // The two rows enclose the mask, which fills rows 250 to 1000 at most.
    int rows[2] = { 200, 1100 };
    std::vector<float> up(60), low(60);
    const bool smooth
        = cal.calDiffBookBorderWithLastLine_N(mask, rows, up.data(), low.data(), 0, &record, true);
    EXPECT_EQ(smooth, c.upperWritten);
    // The gap is the curve's row minus the edge's row: 980 - 1000 = -20. The lower edge is
    // measured even when the upper one is rejected.
    EXPECT_NEAR(record.leftBottomBorderGap, -20.0f, 1e-3);
    // -2000 is the value of a gap that was not measured, and the unrolling tests show that gaps of
    // -1000 or less are not applied. A rejected edge therefore moves nothing later on.
    if (c.upperWritten)
        EXPECT_GT(record.leftTopBorderGap, -1000.0f);
    else
        EXPECT_EQ(record.leftTopBorderGap, -2000.0f);
    // Measuring only records gaps; the curves themselves stay where they are.
    EXPECT_EQ(record.leftScreenLines[1][0].y, 300.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, OutlineGapTest,
                         ::testing::Values(OutlineCase { 2, true }, OutlineCase { 3, false }),
                         [](const ::testing::TestParamInfo<OutlineCase> &i) {
                             return std::to_string(i.param.upperSteps) + "_breaks";
                         });

TEST(BookMask, SmallOnlyContourIsStillFilled)
{
    cv::Mat photo = cv::Mat::zeros(600, 800, CV_8UC3);
    // The bright area covers 100000 of 480000 pixels, about a fifth of the picture, and is its
    // only contour.
    cv::rectangle(photo, cv::Rect(100, 100, 500, 200), cv::Scalar(200, 200, 200), cv::FILLED);
    BookDetectFun cal;
    const cv::Mat mask = cal.calBookIMGBinary(photo);
    // at() takes the row first: (200, 300) lies inside the rectangle, and (50, 50) lies outside
    // it.
    EXPECT_EQ(mask.at<uchar>(200, 300), 255);
    EXPECT_EQ(mask.at<uchar>(50, 50), 0);
}

// --- unrolling ----------------------------------------------------------------------------------

TEST(Unrolling, FailureStillPresetsTheGaps)
{
    RedLineDell path;
    CurveLinePostion record;
    // Values that look like measured gaps, so that the preset to -2000 is visible even though the
    // call fails on its empty input.
    record.leftTopBorderGap = 5.0f;
    record.rightBottomBorderGap = 7.0f;
    record.leftSpreadLines = spaceLine(3, 1.0f, 2.0f);
    EXPECT_FALSE(path.calSpaceCurveSpread(cv::Mat(), cv::Mat(), cv::RotatedRect(), cv::Point2f(),
                                          CenterLineInfo(), &record, cv::Rect()));
    EXPECT_EQ(record.leftTopBorderGap, -2000.0f);
    EXPECT_EQ(record.rightBottomBorderGap, -2000.0f);

    // An empty camera-space curve: false, and the page's unrolled curves stay as they were.
    record.leftSpaceLines = { spaceLine(3, 0.0f, 300.0f)[0], {} };
    // The empty curve is the second one, so the result of the intact first curve has to be held
    // back too instead of replacing the page's old lines.
    EXPECT_FALSE(path.calSpaceCurveSpread_Page(&record, true));
    ASSERT_EQ(record.leftSpreadLines.size(), 1u);
    EXPECT_EQ(record.leftSpreadLines[0][0].y, 1.0f);
}

TEST(Unrolling, SinglePointAndVerticalStep)
{
    RedLineDell path;
    path.setMachineParam(0);
    const BookDetectFun &cal = path.bookDetect;
    CurveLinePostion record;
    // A single point has no length to unroll, so it is simply projected at the reference depth.
    // Its own depth of 330 does not enter the expected position.
    record.rightSpaceLines = { { { 12.0f, -7.0f, 330.0f } } };
    ASSERT_TRUE(path.calSpaceCurveSpread_Page(&record, false));
    const SPACEPoint p = record.rightSpreadLines[0][0];
    // One scale across and along (fy; machine type 0's fx is 2.6 % smaller).
    EXPECT_FLOAT_EQ(p.x, static_cast<float>(cal.fy * 12.0 / cal.refDepth + cal.cx));
    EXPECT_FLOAT_EQ(p.y, static_cast<float>(cal.fy * -7.0 / cal.refDepth + cal.cy));
    EXPECT_EQ(p.z, static_cast<float>(cal.refDepth));
    // Points that differ only in Y share their column.
    record.rightSpaceLines = { { { 5.0f, 1.0f, 320.0f }, { 5.0f, 9.0f, 320.0f } } };
    // Only the run across the page adds to the unrolled column. Both points have the same X and
    // depth, so the column does not advance, while their order in Y is kept.
    ASSERT_TRUE(path.calSpaceCurveSpread_Page(&record, false));
    EXPECT_EQ(record.rightSpreadLines[0][0].x, record.rightSpreadLines[0][1].x);
    EXPECT_LT(record.rightSpreadLines[0][0].y, record.rightSpreadLines[0][1].y);
}

TEST(Unrolling, BorderGapAboveMinus1000IsApplied)
{
    RedLineDell path;
    // The limit itself does not count as a gap: -1000 leaves the curves alone and -999 moves them.
    for (float gap : { -1000.0f, -999.0f }) {
        CurveLinePostion record;
        record.leftScreenLines = spaceLine(4, 50.0f, 300.0f);
        record.leftSpreadLines = spaceLine(4, 60.0f, 300.0f);
        record.leftBottomBorderGap = gap;
        path.spreadLinePositonAdjust_Horizion(&record, true);
        // The gap is subtracted, so -999 takes row 50 to 1049 and row 60 to 1059. Image curves and
        // unrolled curves must move by the same amount, or they would no longer describe the same
        // points.
        EXPECT_EQ(record.leftScreenLines[0][2].y, gap > -1000.0f ? 50.0f - gap : 50.0f);
        EXPECT_EQ(record.leftSpreadLines[0][2].y, gap > -1000.0f ? 60.0f - gap : 60.0f);
    }
}

TEST(Unrolling, StraighteningMovesImagePointsByDepth)
{
    RedLineDell path;
    path.setMachineParam(0);
    CurveLinePostion record;
    record.leftSpreadLines = { { { 0, 10, 344 }, { 1, 12, 344 }, { 2, 14, 344 } } };
    record.leftScreenLines = { { { 0, 100, 300 }, { 1, 100, 300 }, { 2, 100, 300 } } };
    record.leftDepths = { 300.0f, 344.0f, 400.0f };
    path.adjustSpaceCurveStraight(&record, true);
    // The unrolled curve is laid on its mean row, (10 + 12 + 14) / 3 = 12.
    for (const SPACEPoint &p : record.leftSpreadLines[0])
        EXPECT_EQ(p.y, 12.0f);
    // The shift is turned into image rows by the ratio of reference depth to the point's own
    // depth: 2 rows at depth 300 become 2.29, at depth 400 only 1.72. The middle point already lay
    // on the mean and does not move.
    EXPECT_NEAR(record.leftScreenLines[0][0].y, 100.0f + 344.0f * 2.0f / 300.0f, 1e-4);
    EXPECT_EQ(record.leftScreenLines[0][1].y, 100.0f);
    EXPECT_NEAR(record.leftScreenLines[0][2].y, 100.0f - 344.0f * 2.0f / 400.0f, 1e-4);
}

// --- input limits of the mapping -------------------------------------------------------------

// A drawn book and four V-shaped curves across it, bending at the middle column.
struct Synthetic
{
    cv::Mat work;
    Curves curves;
    cv::RotatedRect box;
    BookHorizionLineInfo borders[4];
};

Synthetic synthetic(int points)
{
    Synthetic s;
    s.work = cv::Mat(1728, 2304, CV_8UC3, cv::Scalar(10, 10, 10));
    cv::rectangle(s.work, cv::Rect(200, 150, 1900, 1400), cv::Scalar(190, 195, 200), cv::FILLED);
    // Two columns of text bars, one per page, leave columns 1060 to 1259 free around the spine at
    // 1150.
    for (int y = 300; y < 1450; y += 40)
        for (int x : { 300, 1260 })
            cv::rectangle(s.work, cv::Rect(x, y, 760, 14), cv::Scalar(40, 40, 45), cv::FILLED);
    // The curves are centred on the spine whatever their length: 1700 points cover columns 300 to
    // 1999, and 99 points cover 1101 to 1199.
    const int first = 1150 - points / 2;
    for (int row : { 1300, 1000, 700, 400 }) {
        std::vector<cv::Point> c;
        // The integer division makes the curve drop one row every six columns away from the spine,
        // up to 141 rows at the far end of 1700 points.
        for (int j = 0; j < points; ++j)
            c.emplace_back(first + j, row + std::abs(first + j - 1150) / 6);
        s.curves.push_back(c);
    }
    // At -90 degrees width and height change places, so this box is 1900 columns wide and 1400
    // rows high and matches the drawn book exactly.
    s.box = cv::RotatedRect(cv::Point2f(1150.0f, 850.0f), cv::Size2f(1400.0f, 1900.0f), -90.0f);
    for (auto &b : s.borders) {
        b.valid = true;
        b.inside = true;
    }
    return s;
}

struct LimitCase
{
    const char *name;
    int points;
    int planeChange; // 0 none, 1 D of plane 3 zero, 2 plane 3 parallel to every ray
    float boxScale;
    int expected;
};

class MappingLimitTest : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(MappingLimitTest, Result)
{
    const LimitCase c = GetParam();
    Synthetic s = synthetic(c.points);
    // The box grows about its centre. At 1.5 it measures 2850 by 2100 on a picture of 2304 by 1728
    // and reaches beyond it on all sides.
    s.box.size.width *= c.boxScale;
    s.box.size.height *= c.boxScale;
    // Machine type 2 parts the pages where drawn curves bend; types 0 and 1 move the spine to
    // the curves' depths, which curves drawn without a calibration don't follow.
    RedLineDell path;
    path.setMachineParam(2);
    // Photo and working picture are the same image here, so the scale between them is 1.
    path.photo = s.work.clone();
    path.workScale = 1.0f;
    // Without its constant the plane passes through the camera itself, so every ray meets it at
    // depth zero. Plane 3 is the one that belongs to the first of the four curves.
    if (c.planeChange == 1)
        path.bookDetect.laserPlanesF[3][3] = 0.0f;
    // With a zero normal the divisor of the depth is zero for every ray while the constant is not,
    // so the depth becomes infinite.
    if (c.planeChange == 2)
        path.bookDetect.laserPlanesF[3][0] = path.bookDetect.laserPlanesF[3][1]
            = path.bookDetect.laserPlanesF[3][2] = 0.0f;
    int flags[2] = { -1, -1 };
    CurveLinePostion record;
    CenterLineInfo spine;
    float bevel[2];
    EXPECT_EQ(path.mapCurves(s.work, cv::Mat::zeros(s.work.size(), CV_8UC1), s.curves, s.box,
                             s.borders, 2, flags, &record, &spine, bevel),
              c.expected);
    // Each page ends up with six unrolled curves although four were drawn. The count is checked on
    // success only.
    if (c.expected == 0) {
        EXPECT_EQ(record.leftSpreadLines.size(), 6u);
        EXPECT_EQ(record.rightSpreadLines.size(), 6u);
    }
}

// Each failing row differs from drawn_book_maps in one input value, so its -2 can be traced to
// that value.
INSTANTIATE_TEST_SUITE_P(
    Rows, MappingLimitTest,
    ::testing::Values(LimitCase { "drawn_book_maps", 1700, 0, 1.0f, 0 },
                      LimitCase { "curves_of_40_points", 40, 0, 1.0f, -2 },
                      LimitCase { "curves_of_99_points", 99, 0, 1.0f, -2 },
                      LimitCase { "zero_depth", 1700, 1, 1.0f, -2 },
                      LimitCase { "infinite_depth", 1700, 2, 1.0f, -2 },
                      LimitCase { "box_larger_than_the_image", 1700, 0, 1.5f, -2 }),
    [](const ::testing::TestParamInfo<LimitCase> &i) { return std::string(i.param.name); });

// The spine 10 points from either end of the curves leaves no room for the smoothing.
TEST(MappingLimits, SpineNearAnEnd)
{
    for (int fromEnd : { 0, 1 }) {
        Synthetic s = synthetic(1700);
        RedLineDell path;
        path.setMachineParam(0);
        path.photo = s.work.clone();
        path.workScale = 1.0f;
        // The camera-space curves are prepared by hand in the order the conversion needs: to
        // float, scaled, then given a depth. mapCurvesOnSpine takes them ready-made.
        const auto space = path.bookDetect.imageCoorToSpaceF(
            path.bookDetect.enlargeCurvesF(path.bookDetect.vecsPt2Vecpt2f(s.curves)), 0);
        CenterLineInfo spine;
        // Indices run from 0 to 1699, so 10 and 1689 each leave ten points between the spine and
        // the nearer end. Calling the step below the spine search keeps these indices from being
        // replaced by the curves' real bend.
        for (int &i : spine.centerIndex)
            i = fromEnd ? 1700 - 11 : 10;
        int flags[2] = { -1, -1 };
        CurveLinePostion record;
        float bevel[2];
        EXPECT_EQ(path.mapCurvesOnSpine(s.work, cv::Mat(), path.bookDetect.calBookIMGBinary(s.work),
                                        s.curves, space, &spine, s.box, s.borders, 0, flags,
                                        &record, bevel),
                  -2)
            << fromEnd;
    }
}

} // namespace
