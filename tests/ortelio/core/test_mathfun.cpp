/*
 * Fixes the numeric behaviour of MathFun1, and of MathFun where both offer the same function, for
 * scalars, plane and space vectors, points, lines and smoothing. Many expectations record how a
 * result is cut to whole numbers, which marker stands for a missing direction, or which element a
 * window yields, and not the textbook value. Callers may depend on those details, so a change of
 * formula that looks more exact can fail here. The smoothing functions work in place on an array
 * whose length is passed separately, while the others return their result or fill an output array.
 */
#include "core/mathfun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(MathFun1Scalars, ClampsAndIntervals)
{
    MathFun1 m;
    EXPECT_EQ(m.dataRangeDetect(5, 10, 3), 10); // lower bound tested first
    EXPECT_EQ(m.dataRangeDetect(7, 0, 5), 5);
    EXPECT_EQ(m.dataRangeDetect(3, 0, 5), 3);
    EXPECT_EQ(m.legalValue(3, 0, 5, -9), 3);
    // The last argument is the answer for a value outside the range; the value is replaced by it
    // and not clamped to 5.
    EXPECT_EQ(m.legalValue(6, 0, 5, -9), -9);
    EXPECT_EQ(m.twoIntervalMixed({ 0, 10 }, { 5, 20 }), cv::Point(5, 10));
    // Intervals are closed, so a shared end is an overlap of one value. Intervals that do not meet
    // give the marker (-1, 0).
    EXPECT_EQ(m.twoIntervalMixed({ 0, 10 }, { 10, 20 }), cv::Point(10, 10));
    EXPECT_EQ(m.twoIntervalMixed({ 0, 10 }, { 11, 20 }), cv::Point(-1, 0));
    EXPECT_EQ(m.twoIntervalMixed({ 5, 20 }, { 0, 10 }), cv::Point(5, 10));
    EXPECT_DOUBLE_EQ(m.degree2Radian(180.0), 3.1416); // not pi
    MathFun old;
    EXPECT_DOUBLE_EQ(old.degree2Radian(90.0), 1.5708);
}

TEST(MathFun1Vectors, AnglesAndCosines)
{
    MathFun1 m;
    EXPECT_FLOAT_EQ(m.getDegreeTwoPt({ 0, 0 }, { 5, 0 }), 0.0f);
    // An exact quarter turn is pi / 2, but the conversion uses 3.1416: 90 * pi / 3.1416 =
    // 89.99979. The opposite direction is 360 minus that, 270.00021.
    EXPECT_NEAR(m.getDegreeTwoPt({ 0, 0 }, { 0, 5 }), 89.99979f, 1e-4f);
    EXPECT_NEAR(m.getDegreeTwoPt({ 0, 0 }, { 0, -5 }), 270.00021f, 1e-4f);
    // Quarter turns to the two sides differ only in the sign of x.
    EXPECT_EQ(m.calVecRotateDegree({ 1, 0 }, { 0, 1 }), cv::Point2f(-1, 0));
    EXPECT_EQ(m.calVecRotateDegree({ 1, 0 }, { 0, -1 }), cv::Point2f(1, 0));
    EXPECT_FLOAT_EQ(m.calVecCos({ 0, 0 }, { 3, 4 }), 0.0f); // offsets keep it finite
    EXPECT_NEAR(m.calVecCos({ 3, 4 }, { 6, 8 }), 1.0f, 1e-6f);
    // The small offsets also keep the cosine slightly off -1, hence the wider tolerance.
    EXPECT_NEAR(m.calVecCos({ 1, 0 }, { -1, 0 }), -1.0f, 1e-5f);
    // These two have no such offsets: a zero vector divides 0 by 0 and yields NaN, which compares
    // unequal to everything and needs isnan.
    EXPECT_TRUE(std::isnan(m.calVecCosf({ 0, 0 }, { 1, 0 })));
    EXPECT_TRUE(std::isnan(m.calVecSinValue({ 0, 0 })));
    EXPECT_FLOAT_EQ(m.calVecSinValue({ 3, 4 }), 0.8f);
    EXPECT_FLOAT_EQ(m.getTwoVecMult({ 2, 3 }, { 4, -5 }), -7.0f);
    // A zero vector has no direction and gives (-1, -1). Its length is not 1, so it cannot be
    // mistaken for a real unit vector.
    EXPECT_EQ(m.calUnitVec({ 0, 0 }), cv::Point2f(-1, -1));
    EXPECT_EQ(m.calUnitVec({ 3, 4 }), cv::Point2f(0.6f, 0.8f));
    EXPECT_EQ(m.calUnitVec_excact({ 0, 0 }), cv::Point2d(-1, -1));
    EXPECT_NEAR(m.calUnitVec_excact({ 3, 4 }).y, 0.8, 1e-12);
    // The normal swaps the components and negates the new x, without scaling: 2 * -5 + 5 * 2 = 0.
    EXPECT_EQ(m.calNormal_exact({ 2, 5 }), cv::Point2d(-5, 2));
    EXPECT_EQ(m.getVecReversePt({ 2, -3 }), cv::Point2f(-2, 3));
    EXPECT_EQ(m.getVectorByTwoPt({ 1, 2 }, { 4, 0 }), cv::Point(3, -2));
    SPACEPoint a { 1, 2, 3 };
    SPACEPoint b { 4, 6, 9 };
    // Only x and y are used: 4 - 1 = 3 and 6 - 2 = 4, and the z values 3 and 9 drop out.
    EXPECT_EQ(m.getVectorByTwoPt2f(a, b), cv::Point2f(3, 4));
}

// The answer follows the sign of a.x * b.y - a.y * b.x for vectors that are long enough. For (0,
// 20) and (-5, 0) this is 0 - 20 * -5 = 100, which is true; with (5, 0) it is -100, which is
// false.
TEST(MathFun1Vectors, ClockwiseTurnTest)
{
    MathFun1 m;
    MathFun old;
    // clang-format off
    struct { cv::Point a; cv::Point b; bool expect; } cases[] = {
        {{10, 0}, {0, 10},  true},
        {{10, 0}, {0, -10}, false},
        {{1, 0},  {0, -10}, true},   // too short to turn: true for every b
        {{1, 0},  {0, 10},  true},
        {{0, 20}, {-5, 0},  true},
        {{0, 20}, {5, 0},   false},
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_EQ(m.isClockWiseByVec(c.a, c.b), c.expect) << c.a << " " << c.b;
        EXPECT_EQ(old.isClockWiseByVec(c.a, c.b), c.expect);
        // A shift of 0.4 in x must not change an answer. Even (1.4, 0) still counts as too short
        // and gives true against (0, -10).
        EXPECT_EQ(m.isClockWiseByVecF(cv::Point2f(c.a) + cv::Point2f(0.4f, 0.0f), c.b), c.expect);
    }
}

TEST(MathFun1Points, MovesCarryTheBias)
{
    MathFun1 m;
    MathFun old;
    // clang-format off
    struct { cv::Point p; cv::Point d; int len; cv::Point expect; } cases[] = {
        {{0, 0},   {1, 0},   10, {9, 0}},     // positive steps fall short
        {{100, 0}, {-1, 0},  10, {89, 0}},    // negative steps reach further
        {{0, 0},   {0, 1},   0,  {0, 0}},
        {{0, 0},   {0, 1},   1,  {0, 0}},
        {{0, 0},   {0, 1},   2,  {0, 1}},
        {{10, 10}, {3, 4},   5,  {12, 13}},
        {{10, 10}, {-3, -4}, 5,  {6, 5}},
        {{5, 5},   {0, 0},   7,  {5, 5}},     // no direction: stays
    };
    // clang-format on
    for (const auto &c : cases) {
        // From (10, 10) along (3, 4) by 5 the exact end is (13, 14), and (12, 13) is expected.
        // Along (-3, -4) it is (7, 6), and (6, 5) is expected. Both ways the coordinates end one
        // lower.
        EXPECT_EQ(m.pointMoveByDirect(c.p, c.d, c.len), c.expect) << c.p << c.d << c.len;
        EXPECT_EQ(old.pointMoveByDirect(c.p, c.d, c.len), c.expect);
    }
}

TEST(MathFun1Points, TurnsLinesAndDistances)
{
    MathFun1 m;
    // A positive angle turns the x axis towards the y axis. The cosine of a float pi / 2 is not
    // exactly 0, so the result is compared with a tolerance.
    const cv::Point2f t = m.pointReverseRatito({ 10, 0 }, { 0, 0 }, static_cast<float>(CV_PI / 2));
    EXPECT_NEAR(t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.y, 10.0f, 1e-5f);
    // Relative to the centre (2, 5) the point is (10, 0). Half a turn makes it (-10, 0), which is
    // (-8, 5) in the plane, and z is carried over.
    const SPACEPoint s
        = m.pointReverseRatitoSpace({ 12, 5, 7 }, { 2, 5 }, static_cast<float>(CV_PI));
    EXPECT_NEAR(s.x, -8.0f, 1e-4f);
    EXPECT_NEAR(s.y, 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s.z, 7.0f);
    // Cosine 0 and sine 1 are passed in directly, so this quarter turn needs no angle.
    const SPACEPoint c = m.pointReverseRatitoByCos({ 3, 0, 1 }, { 0, 0 }, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(c.x, 0.0f);
    EXPECT_FLOAT_EQ(c.y, 3.0f);

    // The lines y = x and y = 7 - x / 2 meet at 4.67, and both coordinates are cut to 4.
    EXPECT_EQ(m.getTowLineConnectPt({ 0, 0 }, { 10, 10 }, { 0, 7 }, { 10, 2 }), cv::Point(4, 4));
    EXPECT_EQ(m.getConnectPtByVertical_outPt({ 0, 0 }, { 10, 0 }, { 5, 7 }), cv::Point(5, 0));
    EXPECT_EQ(m.getConnectPtByVertical_outPt({ 0, 0 }, { 10, 10 }, { 0, 10 }), cv::Point(5, 5));
    EXPECT_FLOAT_EQ(m.calDistanceByPointToLine({ 0, 0 }, { 10, 10 }, { 3, 7 }), 3.0f);
    EXPECT_EQ(m.getDistanceSquare({ 0, 0 }, { 3, 4 }), 25);
    // The root of 9 + 25 = 34 is 5.83, which is cut to 5.
    EXPECT_EQ(m.getDistanceTwoPt({ 0, 0 }, { 3, 5 }), 5);
    EXPECT_FLOAT_EQ(m.getDistanceFTwoPt({ 0, 0 }, { 3, 4 }), 5.0f);
    MathFun old;
    EXPECT_EQ(old.getDistanceTwoPt({ 1, 1 }, { 4, 5 }), 5);
    EXPECT_EQ(old.getDistanceSquare({ 1, 1 }, { 4, 5 }), 25);
    EXPECT_NEAR(old.calVecCos({ 1, 0 }, { 0, 1 }), 0.0f, 1e-7f);
}

TEST(MathFun1Points, SampledLines)
{
    MathFun1 m;
    // The line is sampled once for each whole x from the first point to the second, in either
    // direction, with y cut to a whole number. On the way to (3, 1) the heights 0.33 and 0.67 both
    // become 0. A vertical line has no x to step over and gives an empty list.
    EXPECT_EQ(m.getLineByTowPoint({ 5, 0 }, { 2, 3 }),
              (std::vector<cv::Point> { { 5, 0 }, { 4, 1 }, { 3, 2 }, { 2, 3 } }));
    EXPECT_EQ(m.getLineByTowPoint({ 0, 0 }, { 3, 1 }),
              (std::vector<cv::Point> { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 1 } }));
    EXPECT_TRUE(m.getLineByTowPoint({ 4, 0 }, { 4, 9 }).empty());
    // The slope is 5 / 2.5 = 2, sampled at x 0, 1 and 2; the end at 2.5 is not reached.
    EXPECT_EQ(m.getLineYByTowPoint(0, 0, 2.5f, 5), (std::vector<float> { 0, 2, 4 }));
    EXPECT_EQ(m.getLineYByTowPoint(3, 6, 1, 2), (std::vector<float> { 6, 4, 2 }));
    EXPECT_TRUE(m.getLineYByTowPoint(1, 0, 1, 5).empty());

    int out[2] = { -7, -7 };
    // The outputs are the indices of the smallest and the largest x. On a tie the first one wins:
    // x 1 occurs at 1 and 2, x 7 at 3 and 4.
    m.getVectorHBorderPoint({ { 3, 0 }, { 1, 0 }, { 1, 5 }, { 7, 2 }, { 7, 9 } }, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 3);
    // No points still write both outputs, as 0.
    m.getVectorHBorderPoint({}, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
}

TEST(MathFun1Space, VectorsAndNormals)
{
    MathFun1 m;
    const SPACEPoint v = m.calSpaceVecByTwoPt({ 1, 1, 1 }, { 2, 3, 4 });
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 2);
    EXPECT_FLOAT_EQ(v.z, 3);
    EXPECT_FLOAT_EQ(m.calSpaceDistanceByTwoPt({ 0, 0, 0 }, { 2, 3, 6 }), 7.0f);
    EXPECT_NEAR(m.calSpaceVecCos({ 1, 0, 0 }, { 0, 0, 5 }), 0.0f, 1e-7f);
    EXPECT_TRUE(std::isnan(m.calSpaceVecCos({ 0, 0, 0 }, { 0, 0, 5 })));
    const SPACEPoint u = m.calUnitSpaceVec({ 0, 0, 0 });
    EXPECT_FLOAT_EQ(u.x, -1);
    EXPECT_FLOAT_EQ(u.y, -1);
    EXPECT_FLOAT_EQ(u.z, 0);
    // y x x points down the z axis; the normal is turned to positive z.
    const SPACEPoint n = m.getNormalSpacePtByVec({ 0, 2, 0 }, { 3, 0, 0 });
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.y, 0);
    EXPECT_FLOAT_EQ(n.z, 1);
    // Parallel vectors have a zero cross product, so the result is the same marker as for the unit
    // vector of zero.
    const SPACEPoint p = m.getNormalSpacePtByVec({ 1, 0, 0 }, { 2, 0, 0 });
    EXPECT_FLOAT_EQ(p.x, -1);
    EXPECT_FLOAT_EQ(p.z, 0);
}

// For a window w longer than 2, the element taken is number w / 2 + 2 counted from the largest:
// the 3rd of 3, the 5th of 7. The w / 2 elements at each end keep their values. Windows read the
// original values: in 1, 2, 3, 4 with window 3 the third element becomes 2, where an already
// smoothed neighbour would make it 1.
TEST(MathFun1Smooth, RunningMedianTakesOnePastTheMedian)
{
    MathFun1 m;
    // clang-format off
    struct { std::vector<int> in; int w; std::vector<int> out; } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, 3, {1, 1, 2, 3, 4, 5, 7}},
        {{1, 2, 3, 4, 5, 6, 7}, 7, {1, 2, 3, 3, 5, 6, 7}},
        {{1, 2, 3, 4, 5, 6, 7}, 8, {1, 2, 3, 4, 5, 6, 7}},  // window longer than the array
        {{9, 1, 9, 1, 9, 1},    3, {9, 1, 1, 1, 1, 1}},
        // even window: h back, h - 1 forward; with 8: the 6th largest of i-4 .. i+3
        {{8, 7, 6, 5, 4, 3, 2, 1, 0}, 8, {8, 7, 6, 5, 3, 3, 2, 1, 0}},
        {{5, 4, 3},             2, {5, 4, 3}},  // too short a window: unchanged
    };
    // clang-format on
    for (const auto &c : cases) {
        std::vector<int> a = c.in;
        m.smoothArray_Median(a.data(), static_cast<int>(a.size()), c.w);
        EXPECT_EQ(a, c.out) << "w " << c.w;
        std::vector<float> f(c.in.begin(), c.in.end());
        m.smoothArray_Median(f.data(), static_cast<int>(f.size()), c.w);
        EXPECT_EQ(f, std::vector<float>(c.out.begin(), c.out.end()));
        std::vector<float> g(c.in.begin(), c.in.end());
        m.smoothFloatArray_Median(g.data(), static_cast<int>(g.size()), c.w);
        EXPECT_EQ(g, f);
    }

    std::vector<cv::Point> pts { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 } };
    m.smoothArray_MedianPt(pts.data(), 5, 3);
    EXPECT_EQ(pts, (std::vector<cv::Point> { { 0, 1 }, { 0, 1 }, { 1, 2 }, { 2, 3 }, { 4, 5 } }));
}

// Long profiles with many equal values (an edge traced row by row): whole numbers and
// floats give the same running median, for odd and even windows.
TEST(MathFun1Smooth, RunningMedianOfLongProfiles)
{
    MathFun1 m;
    cv::RNG rng(42);
    for (const int n : { 18, 35, 2011 }) {
        for (const int w : { 3, 4, 8, 16, 17, 31 }) {
            for (const int spread : { 2, 9, 400 }) {
                std::vector<int> a(static_cast<size_t>(n));
                int level = 300;
                // The level drifts by -1, 0 or 1, since the upper bound of uniform is excluded.
                // About one value in ten gets its offset multiplied by 40, which puts outliers
                // into the profile.
                for (int &v : a) {
                    level += rng.uniform(-1, 2);
                    v = level + rng.uniform(0, spread) * (rng.uniform(0, 10) == 0 ? 40 : 1);
                }
                // The copy has to be taken before the first call, which overwrites the whole
                // numbers. They are small enough for a float to hold exactly, so the results can
                // be compared for equality.
                std::vector<float> f(a.begin(), a.end());
                m.smoothArray_Median(a.data(), n, w);
                m.smoothArray_Median(f.data(), n, w);
                EXPECT_EQ(std::vector<float>(a.begin(), a.end()), f)
                    << n << " values, window " << w << ", spread " << spread;
            }
        }
    }
}

TEST(MathFun1Smooth, GaussianRenormalisesAtTheEnds)
{
    MathFun1 m;
    // A constant array stays constant up to its ends only if each sum is divided by the weights
    // that fall inside the array.
    std::vector<float> flat(20, 3.5f);
    m.GaussianSmooth(flat.data(), 20, 2.0f);
    for (float v : flat)
        EXPECT_NEAR(v, 3.5f, 1e-5f);

    std::vector<float> spike(11, 0.0f);
    spike[5] = 1.0f;
    m.GaussianSmooth(spike.data(), 11, 1.0f);
    // The weights at distances 0 to 3 are 1, 0.607, 0.135 and 0.011, which sum to about 2.506. The
    // windows around 5 and 4 lie wholly inside the array, so the full sum applies to both.
    const double norm = 1.0 + 2 * (std::exp(-0.5) + std::exp(-2.0) + std::exp(-4.5));
    EXPECT_NEAR(spike[5], 1.0 / norm, 1e-6);
    EXPECT_NEAR(spike[4], std::exp(-0.5) / norm, 1e-6);
    EXPECT_FLOAT_EQ(spike[1], 0.0f); // radius 3

    std::vector<float> ramp { 0, 1, 2, 3 };
    m.GaussianSmooth(ramp.data(), 4, 0.1f); // radius 0: unchanged
    EXPECT_EQ(ramp, (std::vector<float> { 0, 1, 2, 3 }));
    m.GaussianSmooth(ramp.data(), 4, 0.0f); // no kernel: unchanged
    EXPECT_EQ(ramp, (std::vector<float> { 0, 1, 2, 3 }));
    // For length 0 there is nothing to compare; the call only has to return.
    m.GaussianSmooth(ramp.data(), 0, 1.0f);
}
