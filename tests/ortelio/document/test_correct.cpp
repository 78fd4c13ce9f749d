#include "realdesks.h"

#include "document/correctfun.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using deskscene::photographed;

// clang-format off
// Seen straight from above the proportion is the affine one; seen obliquely in both
// directions it comes from the two vanishing points. A page turned by 40 to 50 degrees
// stands as its lines of print run, as the finder stands it.
struct ProportionCase { const char *name; double w, h, tiltX, tiltY, yaw; };
const ProportionCase kProportionCases[] = {
    {"a4_oblique",       210, 297, 25, 18, 4},
    {"a4_turned",        210, 297, -20, 22, -9},
    {"letter_landscape", 279, 216, 22, -20, 6},
    {"receipt",          80,  200, 20, 15, -3},
    {"card_flat",        86,  54,  0,  0,  5},
    {"a4_flat",          210, 297, 0,  0,  -12},
    {"a4_turned_40",     210, 297, 10, -8, 40},
    {"a4_turned_45",     210, 297, -6, 9,  45},
    {"a4_turned_back_43", 210, 297, 8, 6, -43},
    {"a4_turned_47",     210, 297, 0,  0,  47},
    {"letter_landscape_turned_40", 279, 216, 0, 0, -40},
    {"letter_landscape_turned_45", 279, 216, 6, -8, 45},
    {"letter_landscape_turned_50", 279, 216, 0, 0, -50},
    {"a4_turned_50_tilted", 210, 297, -12, 10, 50},
};
// clang-format on

class CorrectQuadProportion : public testing::TestWithParam<ProportionCase>
{
};

TEST_P(CorrectQuadProportion, GivesTheTrueProportion)
{
    const ProportionCase &c = GetParam();
    const cv::Size size(1920, 1440);
    const double scale = 1000.0 / std::max(c.w, c.h); // page about 1000 units long
    const deskscene::Quad q
        = photographed(size, c.w * scale, c.h * scale, c.tiltX, c.tiltY, c.yaw, 2200.0, 1400.0);
    cv::RNG rng(3);
    cv::Mat scene = deskscene::desk(size, rng);
    deskscene::place(scene, deskscene::page(cv::Size(850, 1100), rng), q);
    scene = deskscene::finish(scene, rng);

    cv::Point corners[4];
    for (int i = 0; i < 4; ++i)
        corners[(i + 2) % 4] = cv::Point(cvRound(q[i].x), cvRound(q[i].y)); // any order
    cv::Mat out;
    ASSERT_EQ(CorrectQuad(scene, out, corners), 0);
    ASSERT_FALSE(out.empty());
    const double ratio = static_cast<double>(out.cols) / out.rows;
    EXPECT_NEAR(ratio, c.w / c.h, 0.02 * c.w / c.h);
}

INSTANTIATE_TEST_SUITE_P(Pages, CorrectQuadProportion, testing::ValuesIn(kProportionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FindQuad, FindsThePhotographedCornersInOrder)
{
    // clang-format off
    struct { cv::Size size; double tiltX, tiltY, yaw; } cases[] = {
        {{1280, 960}, 20, 16, 5}, {{1920, 1080}, 15, -18, -8}, {{4000, 3000}, 25, 20, 3},
    };
    // clang-format on
    for (const auto &c : cases) {
        const double k = c.size.width / 1280.0;
        const deskscene::Quad q = photographed(c.size, 420 * k, 594 * k, c.tiltX, c.tiltY, c.yaw,
                                               1400.0 * k, 1100.0 * k);
        cv::RNG rng(5);
        const cv::Mat scene = deskscene::singlePage(c.size, q, rng);
        cv::Point quad[4];
        ASSERT_EQ(findQuad(scene, quad), 0) << c.size;
        // bottom-left, top-left, top-right, bottom-right, within two work pixels (640
        // across): a corner moves further than the sides that meet there.
        const cv::Point2f want[4] = { q[3], q[0], q[1], q[2] };
        const float tolerance = 2.0f * static_cast<float>(c.size.width) / 640.0f;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(quad[i].x, want[i].x, tolerance) << c.size << " corner " << i;
            EXPECT_NEAR(quad[i].y, want[i].y, tolerance) << c.size << " corner " << i;
        }
        cv::Mat out;
        ASSERT_EQ(CorrectQuadAuto(scene, out), 0);
        EXPECT_NEAR(static_cast<double>(out.cols) / out.rows, 420.0 / 594.0, 0.04);
    }
}

// Largest distance from the page's true edges (points from 5 % to 95 % along each side) to
// the outline through quad (in its order).
double edgeDistance(const deskscene::Quad &page, const cv::Point *quad)
{
    double worst = 0.0;
    for (int e = 0; e < 4; ++e) {
        for (int i = 1; i < 20; ++i) {
            const cv::Point2f p = page[e] + (page[(e + 1) % 4] - page[e]) * (i / 20.0f);
            double nearest = 1e30;
            for (int k = 0; k < 4; ++k) {
                const cv::Point2f a(quad[k]), d = cv::Point2f(quad[(k + 1) % 4]) - a;
                const float t = std::min(1.0f, std::max(0.0f, (p - a).dot(d) / d.dot(d)));
                nearest = std::min(nearest, cv::norm(p - (a + d * t)));
            }
            worst = std::max(worst, nearest);
        }
    }
    return worst;
}

// clang-format off
struct EdgeCase { const char *name; cv::Size size; double tiltX, tiltY, yaw; };
const EdgeCase kEdgeCases[] = {
    {"upright_1080p",   {1920, 1080}, 0,   0,   0},
    {"turned_1080p",    {1920, 1080}, 0,   0,   4},
    {"oblique_1080p",   {1920, 1080}, 15,  -18, -8},
    {"turned_far_1200", {1600, 1200}, 10,  8,   27},
    {"small_720p",      {1280, 720},  -12, 10,  11},
    {"large_12mp",      {4000, 3000}, 20,  16,  -6},
};
// clang-format on

class FindQuadEdges : public testing::TestWithParam<EdgeCase>
{
};

// The outline lies on the page's edges, not outside them: within a work pixel (640 across,
// 3 source pixels at 1920 wide) and a quarter on every side. An edge exactly between two work
// pixels, as an upright page gives, is found on the first of them.
TEST_P(FindQuadEdges, SidesLieOnThePageEdges)
{
    const EdgeCase &c = GetParam();
    const double k = c.size.height / 1080.0;
    const deskscene::Quad q
        = photographed(c.size, 560 * k, 792 * k, c.tiltX, c.tiltY, c.yaw, 2000.0 * k, 1900.0 * k);
    cv::RNG rng(38);
    const cv::Mat scene = deskscene::singlePage(c.size, q, rng);
    cv::Point quad[4];
    ASSERT_EQ(findQuad(scene, quad), 0);
    const double distance = edgeDistance(q, quad);
    std::printf("%s: %.2f px\n", c.name, distance);
    EXPECT_LE(distance, 1.25 * c.size.width / 640.0);
}

INSTANTIATE_TEST_SUITE_P(Pages, FindQuadEdges, testing::ValuesIn(kEdgeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Quality: random oblique pages. Corners count when all four are within two work pixels
// (640 across) of the true ones, in order. The proportion counts when the correction to
// the found corners is within 4 % of the page's: the focal length comes from the corners
// alone, so it is far more sensitive to a pixel of corner error than the corners are.
TEST(FindQuadQuality, RandomObliquePages)
{
    cv::RNG rng(616);
    const cv::Size size(1920, 1440);
    const int scenes = 16;
    int cornersGood = 0;
    int proportionGood = 0;
    for (int i = 0; i < scenes; ++i) {
        const double w = rng.uniform(500.0, 800.0);
        const double h = w * rng.uniform(1.1, 1.5);
        const deskscene::Quad q
            = photographed(size, w, h, rng.uniform(-25.0, 25.0), rng.uniform(-25.0, 25.0),
                           rng.uniform(-10.0, 10.0), 2000.0, 1800.0);
        const cv::Mat scene = deskscene::singlePage(size, q, rng);
        cv::Point quad[4];
        if (findQuad(scene, quad) != 0)
            continue;
        const cv::Point2f want[4] = { q[3], q[0], q[1], q[2] };
        bool ok = true;
        for (int k = 0; k < 4; ++k)
            ok = ok && cv::norm(cv::Point2f(quad[k]) - want[k]) <= 2.0 * size.width / 640.0;
        cornersGood += ok ? 1 : 0;
        cv::Mat out;
        if (CorrectQuad(scene, out, quad) == 0
            && std::fabs(static_cast<double>(out.cols) / out.rows - w / h) <= 0.04 * w / h)
            ++proportionGood;
    }
    EXPECT_GE(cornersGood, 13) << cornersGood << " of " << scenes;
    EXPECT_GE(proportionGood, 12) << proportionGood << " of " << scenes;
}

TEST(FindQuad, PictureWithoutDocumentFails)
{
    cv::RNG rng(8);
    cv::Mat desk = deskscene::finish(deskscene::desk({ 1280, 960 }, rng), rng);
    cv::Mat bright(960, 1280, CV_8UC3);
    rng.fill(bright, cv::RNG::NORMAL, cv::Scalar::all(150), cv::Scalar::all(6));
    // clang-format off
    const struct { const char *name; cv::Mat src; } cases[] = {
        {"dark uniform", cv::Mat(480, 1280, CV_8UC3, cv::Scalar(30, 30, 30))}, // no edge at all
        {"bright uniform", cv::Mat(480, 1280, CV_8UC3, cv::Scalar(128, 128, 128))},
        {"bright noise", bright}, // only the levelled band draws an outline
        {"wooden desk", desk},
    };
    // clang-format on
    for (const auto &c : cases) {
        CorrectFun fun;
        cv::Point quad[4] = { { 7, 7 }, { 7, 7 }, { 7, 7 }, { 7, 7 } };
        EXPECT_EQ(fun.findQuad(c.src, quad), -3) << c.name;
        EXPECT_EQ(fun.scale, c.src.cols / 640.0f);
        EXPECT_EQ(quad[0], cv::Point(7, 7));
        EXPECT_TRUE(fun.rectCorrect(c.src, quad).empty()) << c.name;
    }
}

TEST(CorrectFunGeometry, IntersectionRoundsHalfToEven)
{
    CorrectFun fun;
    // Vertical line x = 12.5 (from two int points by slope) meets y = 0.
    EXPECT_EQ(fun.getLineCN({ 12, -1 }, { 13, 1 }, { 0, 0 }, { 100, 0 }), cv::Point(12, 0));
    EXPECT_EQ(fun.getLineCN({ 13, -1 }, { 14, 1 }, { 0, 0 }, { 100, 0 }), cv::Point(14, 0));
    EXPECT_EQ(fun.getLineCN({ 0, 0 }, { 10, 0 }, { 3, 5 }, { 8, 5 }), cv::Point(3, 5)); // parallel
    const cv::Point square[4] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    EXPECT_EQ(fun.ComputePolygonArea(square, 4), 100.0);
    EXPECT_EQ(fun.ComputePolygonArea(square, 0), 0.0);
    int v[5] = { 4, -1, 9, 0, 4 };
    fun.sort(v, 5);
    EXPECT_EQ(std::vector<int>(v, v + 5), (std::vector<int> { -1, 0, 4, 4, 9 }));
}

TEST(CorrectFunGeometry, AxisAlignedCornersGiveTheIdentity)
{
    cv::RNG rng(9);
    cv::Mat src(300, 400, CV_8UC3);
    rng.fill(src, cv::RNG::UNIFORM, 0, 256);
    CorrectFun fun;
    // Given in a shuffled order; ordered bottom-left, top-left, top-right, bottom-right.
    cv::Point quad[4] = { { 200, 0 }, { 0, 100 }, { 200, 100 }, { 0, 0 } };
    cv::Point ordered[4];
    const cv::Mat out = fun.rectCorrectWithPs(src, quad, ordered);
    const cv::Point want[4] = { { 0, 100 }, { 0, 0 }, { 200, 0 }, { 200, 100 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ordered[i], want[i]);
    ASSERT_EQ(out.size(), cv::Size(200, 100));
    EXPECT_EQ(cv::norm(out, src(cv::Rect(0, 0, 200, 100)), cv::NORM_INF), 0.0);
}

TEST(CorrectFunGeometry, PageTallerThanThePicture)
{
    // A strongly foreshortened 1:2 page whose corrected height exceeds the picture's rows.
    const cv::Size size(1600, 420);
    const deskscene::Quad q = photographed(size, 560, 1120, 62, 20, 3, 1700.0, 900.0);
    cv::RNG rng(4);
    const cv::Mat scene = deskscene::singlePage(size, q, rng);
    cv::Point given[4];
    for (int i = 0; i < 4; ++i)
        given[i] = cv::Point(cvRound(q[i].x), cvRound(q[i].y));
    CorrectFun fun;
    // Corners given by the caller: the whole page as well.
    const cv::Mat whole = fun.rectCorrectWithPs(scene, given, nullptr);
    EXPECT_GT(whole.rows, scene.rows);
    // Corners found: the whole page at its true proportion, taller than the source.
    cv::Mat out;
    ASSERT_EQ(CorrectQuadAuto(scene, out), 0);
    EXPECT_GT(out.rows, scene.rows);
    EXPECT_NEAR(static_cast<double>(out.cols) / out.rows, 0.5, 0.03);
}

} // namespace
