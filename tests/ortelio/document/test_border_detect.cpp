#include "deskscene.h"

#include "core/rotatedbox.h"
#include "document/borderdetectfun.h"
#include "document/largestbox.h"
#include "document/workgrey.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct Border
{
    float angle;
    cv::Point2f pairs[4]; // (x0, y0) .. (x3, y3)
};

// The report for a true page box: the box itself (the negated legacy angle and the pairs P0,
// P1, P3, P2, in source pixels), not a box inside the page.
Border expectedBorder(const cv::RotatedRect &truth)
{
    const cv::RotatedRect legacy = RotatedBox::toLegacy(truth);
    cv::Point2f P[4];
    RotatedBox::points(legacy, P);
    return { -legacy.angle, { P[0], P[1], P[3], P[2] } };
}

// clang-format off
struct SingleCase { const char *name; cv::Size size; cv::Point2f centre; cv::Size2f page; float angle; };
const SingleCase kSingleCases[] = {
    {"upright_a4_hd",  {1920, 1080}, {960, 540},  {620, 860}, 8.0f},
    {"tilted_hd",      {1920, 1080}, {900, 560},  {560, 780}, -23.0f},
    {"landscape_hd",   {1920, 1080}, {1010, 520}, {980, 700}, 35.0f},
    {"small_720p",     {1280, 720},  {600, 370},  {400, 540}, 14.0f},
    {"large_12mp",     {4000, 3000}, {2100, 1450}, {1900, 2500}, -11.0f},
};
// clang-format on

class FindDocBorder : public testing::TestWithParam<SingleCase>
{
};

TEST_P(FindDocBorder, ReportsThePageBoxInOrder)
{
    const SingleCase &c = GetParam();
    cv::RNG rng(20251030);
    const cv::RotatedRect truth(c.centre, c.page, c.angle);
    const cv::Mat scene
        = deskscene::singlePage(c.size, deskscene::rotatedRect(c.centre, c.page, c.angle), rng);

    float r[9] = {};
    ASSERT_EQ(findDOCBorder(scene, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]),
              0);
    const Border want = expectedBorder(truth);
    EXPECT_NEAR(r[0], want.angle, 0.5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r[1 + 2 * i], want.pairs[i].x, 2.0f) << "pair " << i;
        EXPECT_NEAR(r[2 + 2 * i], want.pairs[i].y, 2.0f) << "pair " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, FindDocBorder, testing::ValuesIn(kSingleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Quality: random pages (size, place, turn) on the wooden desk; a page counts when all four
// corners are within 2 pixels of the expected report.
TEST(FindDocBorderQuality, RandomPagesOnTheDesk)
{
    cv::RNG rng(515);
    const int scenes = 24;
    int good = 0;
    for (int i = 0; i < scenes; ++i) {
        const cv::Size size(1920, 1080);
        const cv::Size2f page(static_cast<float>(rng.uniform(380, 720)),
                              static_cast<float>(rng.uniform(500, 860)));
        // Turns away from the 0/90 degree seam, where the box's side naming flips.
        float angle
            = static_cast<float>(rng.uniform(3.0, 42.0)) * (rng.uniform(0, 2) ? 1.0f : -1.0f);
        const float reach = std::sqrt(page.width * page.width + page.height * page.height) / 2 + 30;
        const cv::Point2f centre(
            static_cast<float>(rng.uniform(reach, size.width - reach)),
            static_cast<float>(
                rng.uniform(std::min(reach, 539.0f), std::max(size.height - reach, 541.0f))));
        const cv::RotatedRect truth(centre, page, angle);
        cv::Point2f corners[4];
        truth.points(corners);
        bool inside = true;
        for (const cv::Point2f &p : corners)
            inside = inside && p.x > 8 && p.y > 8 && p.x < size.width - 8 && p.y < size.height - 8;
        if (!inside) {
            --i;
            continue;
        }
        const cv::Mat scene
            = deskscene::singlePage(size, deskscene::rotatedRect(centre, page, angle), rng);
        float r[9] = {};
        ASSERT_EQ(
            findDOCBorder(scene, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]), 0);
        const Border want = expectedBorder(truth);
        bool ok = std::fabs(r[0] - want.angle) < 0.5f;
        for (int k = 0; k < 4; ++k)
            ok = ok && std::fabs(r[1 + 2 * k] - want.pairs[k].x) <= 2.0f
                && std::fabs(r[2 + 2 * k] - want.pairs[k].y) <= 2.0f;
        good += ok ? 1 : 0;
    }
    EXPECT_GE(good, 22) << good << " of " << scenes;
}

TEST(FindDocBorderEdges, UniformPictureGivesTheEvenFrame)
{
    // Black: neither mask has a pixel (Otsu's level of a uniform picture is 0, so a brighter
    // uniform picture is one whole-picture box instead).
    const cv::Mat uniform(1081, 1921, CV_8UC3, cv::Scalar(0, 0, 0));
    float r[9];
    ASSERT_EQ(findDOCBorder(uniform, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]),
              0);
    // clang-format off
    const float want[9] = {0, 0, 0, 0, 1080, 1920, 0, 1920, 1080};
    // clang-format on
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r[i], want[i]) << i;
}

TEST(FindDocBorderEdges, BoxOnTheBarsEdges)
{
    // A white bar on black, 140 source rows tall; its mask grows by 3 work pixels towards +x,
    // and the box tested lies 3 work pixels inside that of the mask: the box reported is the
    // bar's own, as wide as it (to the work picture's pixel).
    // clang-format off
    const struct { int sourceWidth; float reportedWidth; } cases[] = {{24, 24.0f}, {36, 36.0f}};
    // clang-format on
    for (const auto &c : cases) {
        cv::Mat src(300, 400, CV_8UC3, cv::Scalar(0, 0, 0));
        src(cv::Rect(100, 80, c.sourceWidth, 140)).setTo(cv::Scalar(255, 255, 255));
        float r[9];
        BorderDetectFun().findboard(src, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7],
                                    &r[8]);
        const float xs[4] = { r[1], r[3], r[5], r[7] };
        EXPECT_NEAR(*std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4), c.reportedWidth,
                    0.05)
            << c.sourceWidth;
    }
}

TEST(FindDocBorderEdges, BgraGivesTheSameAsBgr)
{
    cv::RNG rng(7);
    const cv::Mat scene = deskscene::singlePage(
        { 1280, 720 }, deskscene::rotatedRect({ 640, 360 }, { 420, 560 }, 17.0f), rng);
    cv::Mat bgra;
    cv::cvtColor(scene, bgra, cv::COLOR_BGR2BGRA);
    float a[9], b[9];
    ASSERT_EQ(findDOCBorder(scene, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8]),
              0);
    ASSERT_EQ(findDOCBorder(bgra, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8]),
              0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], b[i]) << i;
}

// A lamp to one side casts the page's shadow down and to the right: the desk just beyond the
// shadow is brighter than its surroundings, so the mask holds the shadow's thin L-shaped rim,
// whose box is larger than the page's. The page is reported, not the rim or a refusal.
TEST(FindDocBorderEdges, PageBesideTheRimOfItsCastShadow)
{
    // clang-format off
    const struct { cv::Size size; cv::Point2f centre; cv::Size2f page; float angle; } cases[] = {
        {{1600, 1200}, {720, 520},  {510, 720}, 3.0f},
        {{1920, 1080}, {940, 500},  {480, 680}, -6.0f},
    };
    // clang-format on
    for (const auto &c : cases) {
        cv::RNG rng(37);
        cv::Mat scene = deskscene::desk(c.size, rng, cv::Scalar(52, 62, 74), 0.6);
        const deskscene::Quad q = deskscene::rotatedRect(c.centre, c.page, c.angle);
        cv::Mat shadow = cv::Mat::zeros(c.size, CV_8UC1);
        std::vector<cv::Point> cast;
        for (const cv::Point2f &p : q)
            cast.emplace_back(cvRound(p.x + 0.012f * c.size.width),
                              cvRound(p.y + 0.016f * c.size.height));
        cv::fillConvexPoly(shadow, cast, cv::Scalar(110));
        cv::GaussianBlur(shadow, shadow, cv::Size(27, 27), 0);
        cv::Mat keep;
        cv::cvtColor(255 - shadow, keep, cv::COLOR_GRAY2BGR);
        cv::multiply(scene, keep, scene, 1.0 / 255.0);
        deskscene::place(scene, deskscene::page(cv::Size(850, 1100), rng), q);
        scene = deskscene::finish(scene, rng);

        float r[9] = {};
        ASSERT_EQ(
            findDOCBorder(scene, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]), 0)
            << c.size;
        const Border want = expectedBorder(cv::RotatedRect(c.centre, c.page, c.angle));
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(r[1 + 2 * i], want.pairs[i].x, 4.0f) << c.size << " pair " << i;
            EXPECT_NEAR(r[2 + 2 * i], want.pairs[i].y, 4.0f) << c.size << " pair " << i;
        }
    }
}

struct Multi
{
    int count = -1;
    float angle[10], x0[10], y0[10], x1[10], y1[10], x2[10], y2[10], x3[10], y3[10];
    int run(const cv::Mat &src)
    {
        return findDOCMultiBorder(src, &count, angle, x0, y0, x1, y1, x2, y2, x3, y3);
    }
    cv::Point2f centre(int k) const
    {
        return cv::Point2f((x0[k] + x1[k] + x2[k] + x3[k]) / 4,
                           (y0[k] + y1[k] + y2[k] + y3[k]) / 4);
    }
};

// Pages in a grid of cols x rows cells on a grey desk mat (fainter texture than wood),
// 1600 x 1200, finished. (A
// coloured desk would count as one coloured document for the several-document search.)
cv::Mat gridScene(int cols, int rows, cv::Size2f pageSize, std::vector<cv::Point2f> *centres,
                  cv::RNG &rng)
{
    const cv::Size size(1600, 1200);
    cv::Mat scene = deskscene::desk(size, rng, cv::Scalar(52, 54, 55), 0.2);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const cv::Point2f centre((c + 0.5f) * size.width / cols,
                                     (r + 0.5f) * size.height / rows);
            const float angle = static_cast<float>(rng.uniform(-12.0, 12.0));
            deskscene::place(scene, deskscene::page(cv::Size(425, 550), rng),
                             deskscene::rotatedRect(centre, pageSize, angle));
            centres->push_back(centre);
        }
    }
    return deskscene::finish(scene, rng);
}

TEST(FindDocMultiBorder, FindsEachPageOfAFewOnTheDesk)
{
    cv::RNG rng(11);
    std::vector<cv::Point2f> centres;
    const cv::Mat scene = gridScene(3, 1, { 300, 400 }, &centres, rng);
    Multi m;
    ASSERT_EQ(m.run(scene), 0);
    ASSERT_EQ(m.count, 3);
    for (const cv::Point2f &want : centres) {
        double best = 1e9;
        for (int k = 0; k < m.count; ++k)
            best = std::min(best, cv::norm(m.centre(k) - want));
        EXPECT_LT(best, 8.0) << "page at " << want;
    }
    for (int k = 0; k < m.count; ++k) {
        EXPECT_EQ(m.x0[k], std::trunc(m.x0[k])); // whole source pixels
        EXPECT_GT(m.angle[k], 0.0f);
        EXPECT_LE(m.angle[k], 90.0f);
    }
}

TEST(FindDocMultiBorder, ReportsAtMostTen)
{
    cv::RNG rng(12);
    std::vector<cv::Point2f> centres;
    const cv::Mat scene = gridScene(4, 3, { 260, 300 }, &centres, rng);
    Multi m;
    ASSERT_EQ(m.run(scene), 0);
    EXPECT_EQ(m.count, 10);
}

TEST(FindDocMultiBorder, SizeLimitIsFifteenByTenPercentOfTheWorkWidth)
{
    // A 400-pixel-wide source is its own work picture; a filled w x h block has a
    // (w - 1) x (h - 1) box.
    // clang-format off
    struct { int w, h, count; } cases[] = {{62, 40, 0}, {62, 42, 1}, {61, 60, 0}, {40, 62, 0}, {42, 62, 1}};
    // clang-format on
    for (const auto &c : cases) {
        cv::Mat src(300, 400, CV_8UC3, cv::Scalar(0, 0, 0));
        cv::rectangle(src, cv::Rect(150, 100, c.w, c.h), cv::Scalar(255, 255, 255), cv::FILLED);
        Multi m;
        ASSERT_EQ(m.run(src), 0);
        EXPECT_EQ(m.count, c.count) << c.w << "x" << c.h;
    }
}

TEST(FindDocMultiBorder, EmptyDeskGivesNoneAndEmptyPictureFails)
{
    cv::Mat uniform(600, 800, CV_8UC3, cv::Scalar(60, 70, 80));
    Multi m;
    ASSERT_EQ(m.run(uniform), 0);
    EXPECT_EQ(m.count, 0);
    Multi e;
    e.count = 5;
    EXPECT_EQ(e.run(cv::Mat()), -1);
    EXPECT_EQ(e.count, 5);
}

TEST(FindBoardModelVariant, ScalesBackByTheTrueFactors)
{
    // 4:3 as the model's camera gives, and 16:9, whose rows are scaled back by their own
    // factor (480 / rows) and not by the columns' one.
    // clang-format off
    const struct { cv::Size size; cv::Point2f centre; cv::Size2f page; float angle; } cases[] = {
        {{1280, 960}, {640, 500}, {520, 700}, 12.0f},
        {{1920, 1080}, {1000, 540}, {600, 820}, -20.0f},
    };
    // clang-format on
    for (const auto &c : cases) {
        cv::RNG rng(41);
        cv::Mat scene = deskscene::desk(c.size, rng, cv::Scalar(30, 32, 34), 0.3);
        deskscene::place(scene, deskscene::page(cv::Size(425, 550), rng),
                         deskscene::rotatedRect(c.centre, c.page, c.angle));
        scene = deskscene::finish(scene, rng);
        float r[9] = {};
        BorderDetectFun fun;
        fun.findboard_VK9Z(scene, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]);
        // Expected: the box of the page as the 640 x 480 work picture shows it, moved by
        // -1.3 and 2.6 smaller, its corners scaled back by each direction's factor.
        const deskscene::Quad q = deskscene::rotatedRect(c.centre, c.page, c.angle);
        const float fx = 640.0f / c.size.width;
        const float fy = 480.0f / c.size.height;
        std::vector<cv::Point2f> work;
        for (const cv::Point2f &p : q)
            work.emplace_back(p.x * fx, p.y * fy);
        cv::RotatedRect box = RotatedBox::minAreaRect(work);
        box.center -= cv::Point2f(1.3f, 1.3f);
        box.size -= cv::Size2f(2.6f, 2.6f);
        cv::Point2f P[4];
        RotatedBox::points(box, P);
        const cv::Point2f want[4] = { P[0], P[1], P[3], P[2] };
        EXPECT_NEAR(r[0], -box.angle, 1.0f) << c.size;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(r[1 + 2 * i], want[i].x / fx, 2.0f / fx) << c.size << " pair " << i;
            EXPECT_NEAR(r[2 + 2 * i], want[i].y / fy, 2.0f / fy) << c.size << " pair " << i;
        }
    }
    float untouched = 5.0f;
    BorderDetectFun().findboard_VK9Z(cv::Mat(), &untouched, &untouched, &untouched, &untouched,
                                     &untouched, &untouched, &untouched, &untouched, &untouched);
    EXPECT_EQ(untouched, 5.0f);
}

TEST(LargestBoxContour, SameChoiceAsTheWalkInOrder)
{
    // The plain walk: a box area strictly greater than the best so far (an int) replaces it.
    auto walk = [](const std::vector<std::vector<cv::Point>> &contours) {
        int best = 0;
        int chosen = 0;
        for (size_t i = 0; i < contours.size(); ++i) {
            const cv::RotatedRect box = RotatedBox::minAreaRect(contours[i]);
            const float area = box.size.width * box.size.height;
            if (area > static_cast<float>(best)) {
                best = static_cast<int>(area);
                chosen = static_cast<int>(i);
            }
        }
        return chosen;
    };
    cv::RNG rng(99);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::vector<cv::Point>> contours;
        const int n = rng.uniform(1, 40);
        for (int k = 0; k < n; ++k) {
            std::vector<cv::Point> c;
            const int kind = rng.uniform(0, 4);
            const cv::Point o(rng.uniform(0, 500), rng.uniform(0, 500));
            if (kind == 0 && !contours.empty()) {
                c = contours[rng.uniform(0, static_cast<int>(contours.size()))]; // a tie
            } else if (kind == 1) {
                c = { o }; // a single point: area 0
            } else {
                const int m = rng.uniform(2, 12);
                const int r = rng.uniform(1, round % 3 == 0 ? 4 : 200);
                for (int j = 0; j < m; ++j)
                    c.push_back(o + cv::Point(rng.uniform(-r, r + 1), rng.uniform(-r, r + 1)));
            }
            contours.push_back(c);
        }
        ASSERT_EQ(largestBoxContour(contours), walk(contours)) << "round " << round;
    }
}

} // namespace

namespace {

// The work picture is the bytes of the two OpenCV calls it stands for: halves of even sizes
// (taken straight from the source), odd sizes and other factors (through the two calls),
// three and four channels, widths that leave a tail after the 16-pixel steps.
struct WorkGreyCase
{
    cv::Size source;
    cv::Size work;
    int channels;
};

class WorkGrey : public ::testing::TestWithParam<WorkGreyCase>
{
};

TEST_P(WorkGrey, SameBytesAsResizeThenGrey)
{
    const WorkGreyCase c = GetParam();
    cv::Mat src(c.source, CV_8UC(c.channels));
    cv::RNG(c.source.width * 31 + c.source.height).fill(src, cv::RNG::UNIFORM, 0, 256);
    cv::Mat small, want;
    cv::resize(src, small, c.work, 0, 0, cv::INTER_NEAREST);
    cv::cvtColor(small, want, c.channels == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    const cv::Mat got = workGrey(src, c.work);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(got.type(), CV_8UC1);
    EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0.0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, WorkGrey, ::testing::Values(
    WorkGreyCase{{1920, 1080}, {960, 540}, 3},
    WorkGreyCase{{1920, 1080}, {960, 540}, 4},
    WorkGreyCase{{4000, 3000}, {2000, 1500}, 4},
    WorkGreyCase{{1921, 1081}, {960, 540}, 3},
    WorkGreyCase{{1921, 1081}, {960, 540}, 4},
    WorkGreyCase{{70, 38}, {35, 19}, 3},
    WorkGreyCase{{70, 38}, {35, 19}, 4},
    WorkGreyCase{{2, 2}, {1, 1}, 3},
    WorkGreyCase{{640, 480}, {213, 160}, 3}));
// clang-format on

} // namespace

namespace {

// A page on a desk filling most of a picture of the given size, in grey.
cv::Mat deskGrey(cv::Size size, cv::RNG &rng)
{
    const deskscene::Quad q = { cv::Point2f(0.3f * size.width, 0.1f * size.height),
                                cv::Point2f(0.7f * size.width, 0.15f * size.height),
                                cv::Point2f(0.72f * size.width, 0.9f * size.height),
                                cv::Point2f(0.28f * size.width, 0.88f * size.height) };
    cv::Mat grey;
    cv::cvtColor(deskscene::singlePage(size, q, rng), grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// got holds the same bytes as want (8-bit, one channel).
void expectSameBytes(const cv::Mat &got, const cv::Mat &want)
{
    ASSERT_EQ(got.size(), want.size());
    ASSERT_EQ(got.type(), CV_8UC1);
    EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0.0);
}

// The first mask of the single-document search is the bytes of the OpenCV calls it stands
// for (Otsu's threshold added to the mean adaptive threshold): noise, a desk scene, flat
// and two-level pictures (Otsu's level at the ends of the range), ramps and faint noise
// (pixels at or next to their block's mean, where the mean's rounding decides), sizes
// smaller than the 27-pixel block, single rows and columns, and widths that leave a tail
// after the 16-pixel steps.
struct ThresholdUnionCase
{
    const char *name;
    cv::Size size;
    int kind; // 0 noise, 1 desk scene, 2 flat, 3 two levels, 4 ramps, 5 faint noise
};

class ThresholdUnion : public ::testing::TestWithParam<ThresholdUnionCase>
{
};

TEST_P(ThresholdUnion, SameBytesAsOtsuPlusAdaptiveThreshold)
{
    const ThresholdUnionCase c = GetParam();
    cv::RNG rng(c.size.area() + c.kind);
    cv::Mat grey;
    if (c.kind == 0) {
        grey.create(c.size, CV_8UC1);
        rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
    } else if (c.kind == 1) {
        grey = deskGrey(c.size, rng);
    } else if (c.kind == 2) {
        grey = cv::Mat(c.size, CV_8UC1, cv::Scalar(255));
    } else if (c.kind == 3) {
        grey = cv::Mat(c.size, CV_8UC1, cv::Scalar(0));
        grey(cv::Rect(0, 0, c.size.width / 2, c.size.height)) = 255;
    } else if (c.kind == 4) {
        grey.create(c.size, CV_8UC1);
        for (int y = 0; y < c.size.height; ++y)
            for (int x = 0; x < c.size.width; ++x)
                grey.at<uchar>(y, x) = static_cast<uchar>((x * 3 + y / 2 + (x / 97) * 40) % 256);
    } else {
        grey.create(c.size, CV_8UC1);
        rng.fill(grey, cv::RNG::UNIFORM, 126, 130);
    }
    cv::Mat global, want;
    cv::threshold(grey, global, 70, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::adaptiveThreshold(grey, want, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 27, 0);
    cv::add(want, global, want);
    cv::Mat got;
    thresholdUnion(grey, got);
    expectSameBytes(got, want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pictures, ThresholdUnion, ::testing::Values(
    ThresholdUnionCase{"noise_hd", {960, 540}, 0},
    ThresholdUnionCase{"noise_tail", {37, 29}, 0},
    ThresholdUnionCase{"noise_below_block", {11, 7}, 0},
    ThresholdUnionCase{"desk_hd", {960, 540}, 1},
    ThresholdUnionCase{"desk_tail", {403, 301}, 1},
    ThresholdUnionCase{"flat_white", {100, 60}, 2},
    ThresholdUnionCase{"two_levels", {101, 61}, 3},
    ThresholdUnionCase{"ramps_hd", {960, 540}, 4},
    ThresholdUnionCase{"faint_noise", {203, 157}, 5},
    ThresholdUnionCase{"one_row", {300, 1}, 0},
    ThresholdUnionCase{"one_column", {1, 300}, 0},
    ThresholdUnionCase{"one_pixel", {1, 1}, 0},
    ThresholdUnionCase{"short_rows", {45, 5}, 5}),
    [](const ::testing::TestParamInfo<ThresholdUnionCase> &info) { return std::string(info.param.name); });
// clang-format on

} // namespace

namespace {

// The mask's median is the bytes of cv::medianBlur (aperture 3) on masks of 0 and 255:
// speckled at several densities, single rows, columns and pixels, widths that leave a tail
// after the 16-pixel steps, and the detector's own first mask of a desk scene.
struct Majority3Case
{
    const char *name;
    cv::Size size;
    int percent; // share of 255, or -1 for a desk scene's mask
};

class Majority3 : public ::testing::TestWithParam<Majority3Case>
{
};

TEST_P(Majority3, SameBytesAsMedianBlur)
{
    const Majority3Case c = GetParam();
    cv::Mat mask;
    if (c.percent < 0) {
        cv::RNG rng(7);
        thresholdUnion(deskGrey(c.size, rng), mask);
    } else {
        cv::Mat noise(c.size, CV_8UC1);
        cv::RNG(c.size.area() + c.percent).fill(noise, cv::RNG::UNIFORM, 0, 100);
        mask = noise < c.percent;
    }
    cv::Mat want, got;
    cv::medianBlur(mask, want, 3);
    majority3(mask, got);
    expectSameBytes(got, want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Masks, Majority3, ::testing::Values(
    Majority3Case{"half_hd", {960, 540}, 50},
    Majority3Case{"sparse_tail", {37, 29}, 20},
    Majority3Case{"dense_tail", {53, 17}, 80},
    Majority3Case{"one_row", {300, 1}, 50},
    Majority3Case{"one_column", {1, 300}, 50},
    Majority3Case{"one_pixel", {1, 1}, 100},
    Majority3Case{"two_rows", {16, 2}, 60},
    Majority3Case{"desk_hd", {960, 540}, -1}),
    [](const ::testing::TestParamInfo<Majority3Case> &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
