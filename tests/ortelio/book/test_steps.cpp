// The steps of the book path without laser lines on small inputs with known answers: the
// values at which their rules turn, and pictures too small for any of them.
#include "bookscene.h"

#include "book/roughdetect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>

namespace {

std::vector<int> flatProfile(int n, int level)
{
    return std::vector<int>(static_cast<size_t>(n), level);
}

void setRange(std::vector<int> &v, int from, int to, int level) // to excluded
{
    std::fill(v.begin() + from, v.begin() + to, level);
}

// A 1000-column profile at row 100 whose middle holds `bumps` narrow bumps of 30 rows (two
// jumps each), plus one more jump when `extraStep` is set.
std::vector<int> combProfile(int bumps, bool extraStep)
{
    std::vector<int> v = flatProfile(1000, 100);
    for (int b = 0; b < bumps; ++b)
        setRange(v, 400 + 6 * b, 403 + 6 * b, 130);
    if (extraStep)
        setRange(v, 700, 1000, 120);
    return v;
}

// Top-edge profile falling everywhere (no column qualifies) but for a V into column 450;
// `broken` of its nine rising steps are turned into small falls.
std::vector<int> spineProfile(int broken)
{
    std::vector<int> v(1000);
    for (int i = 0; i < 1000; ++i)
        v[static_cast<size_t>(i)] = 5000 - i;
    for (int j = 0; j <= 9; ++j)
        v[static_cast<size_t>(450 - j)] = 4600 - 2 * j;
    const int steps[4] = { -8, -6, -4, -2 }; // v(x0 + k + 1) < v(x0 + k)
    for (int b = 0; b < broken; ++b)
        v[static_cast<size_t>(450 + steps[b] + 1)] = v[static_cast<size_t>(450 + steps[b])] - 1;
    return v;
}

// A left page's grey picture: a striped border zone up to column `upper` in the top half and
// `lower` in the bottom half, blank paper, then dense text from column 270.
cv::Mat borderPage(int upper, int lower)
{
    cv::Mat g(400, 1000, CV_8UC1, cv::Scalar(225));
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < (y < 200 ? upper : lower); ++x)
            g.at<uchar>(y, x) = (x / 3) % 2 ? 170 : 40;
    for (int y = 20; y < 380; y += 4)
        for (int x = 270; x < 330; ++x)
            g.at<uchar>(y, x) = 30;
    return g;
}

// White page with a 12 x 17 block (150 ink pixels after the morphology) and, optionally, a
// 1 x 3 speck (one more).
cv::Mat inkPage(bool speck)
{
    cv::Mat p(400, 600, CV_8UC3, cv::Scalar(230, 230, 230));
    cv::rectangle(p, cv::Rect(300, 200, 12, 17), cv::Scalar(30, 30, 30), cv::FILLED);
    if (speck)
        cv::rectangle(p, cv::Rect(100, 150, 1, 3), cv::Scalar(30, 30, 30), cv::FILLED);
    return p;
}

cv::Point viewOffset(const cv::Mat &view)
{
    cv::Size whole;
    cv::Point offset;
    view.locateROI(whole, offset);
    return offset;
}

struct ValueCase
{
    const char *name;
    std::function<void()> check;
};

class Values : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(Values, Hold)
{
    GetParam().check();
}

// clang-format off
const ValueCase kValueCases[] = {
    {"bump_of_length_39_is_levelled", [] {
        std::vector<int> v = flatProfile(1000, 100);
        setRange(v, 400, 440, 130);
        setRange(v, 440, 1000, 104);
        RoughDetect().adjustIllegalPoint(v.data(), 1000, 0.25f);
        EXPECT_EQ(v[400], 104);
        EXPECT_EQ(v[439], 104);
        EXPECT_EQ(v[399], 100);
    }},
    {"bump_of_length_59_stays", [] {
        std::vector<int> v = flatProfile(1000, 100);
        setRange(v, 400, 460, 130);
        const std::vector<int> before = v;
        RoughDetect().adjustIllegalPoint(v.data(), 1000, 0.25f);
        EXPECT_EQ(v, before);
    }},
    {"no_jump_leaves_profile", [] {
        std::vector<int> v(1000);
        for (int i = 0; i < 1000; ++i)
            v[static_cast<size_t>(i)] = 100 + (i % 37) / 3; // steps of at most 12
        const std::vector<int> before = v;
        RoughDetect().adjustIllegalPoint(v.data(), 1000, 0.25f);
        EXPECT_EQ(v, before);
    }},
    {"forty_jumps_are_repaired_forty_one_not", [] {
        std::vector<int> forty = combProfile(20, false);
        RoughDetect().adjustIllegalPoint(forty.data(), 1000, 0.25f);
        EXPECT_EQ(forty, flatProfile(1000, 100));
        std::vector<int> fortyOne = combProfile(20, true);
        const std::vector<int> before = fortyOne;
        RoughDetect().adjustIllegalPoint(fortyOne.data(), 1000, 0.25f);
        EXPECT_EQ(fortyOne, before);
    }},
    {"spine_needs_15_of_18_comparisons", [] {
        const cv::Mat image(1, 1000, CV_8UC1);
        std::vector<int> fifteen = spineProfile(3);
        std::vector<int> fourteen = spineProfile(4);
        EXPECT_EQ(RoughDetect().getBookMedianPosion(image, fifteen.data(), true), 450);
        EXPECT_EQ(RoughDetect().getBookMedianPosion(image, fourteen.data(), true), 0);
    }},
    {"spine_at_the_crest_of_a_round_bell", [] {
        // A strongly curled page meets the spine in a round bell 30 rows deep (whole rows, so
        // its crest is a level run): the spine is its crest, not a flank, on both edges.
        const int cols = 1615;
        for (int centre : { 790, 810, 840 }) {
            std::vector<int> top(static_cast<size_t>(cols));
            std::vector<int> bottom(static_cast<size_t>(cols));
            for (int x = 0; x < cols; ++x) {
                const double t = (x - centre) / 60.0;
                const int dip = static_cast<int>(std::lround(30.0 * std::exp(-t * t)));
                top[static_cast<size_t>(x)] = 22 + dip;
                bottom[static_cast<size_t>(x)] = 1199 - dip;
            }
            EXPECT_NEAR(RoughDetect::spineColumn(cols, top.data(), true), centre, 3) << centre;
            EXPECT_NEAR(RoughDetect::spineColumn(cols, bottom.data(), false), centre, 3) << centre;
        }
    }},
    {"median_takes_element_h_plus_1", [] {
        std::vector<int> v(17);
        std::iota(v.begin(), v.end(), 0);
        RoughDetect().smoothArray_Median(v.data(), 17, 17);
        EXPECT_EQ(v[8], 7);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[16], 16);
    }},
    {"flat_bell_is_one_point_per_column", [] {
        const std::vector<cv::Point2f> bell = RoughDetect().drawBellLine({0, 10}, {75, 10}, {22.5f, 10}, {52.5f, 10});
        ASSERT_EQ(bell.size(), 76u);
        for (int i = 0; i < 75; ++i) {
            EXPECT_EQ(bell[static_cast<size_t>(i)].x, static_cast<float>(i));
            EXPECT_NEAR(bell[static_cast<size_t>(i)].y, 10.0f, 1e-4f);
        }
        EXPECT_EQ(bell.back(), cv::Point2f(75, 10));
    }},
    {"bell_follows_the_profile_into_a_kink", [] {
        // Top edge climbing 0.5 rows per column to a plateau, then dipping into the gutter.
        // A bell whose control points continue both lines rounds the kink off by a few rows;
        // one mirrored at its ends swings 18 rows above the lines.
        std::vector<int> v(600);
        for (int x = 0; x < 600; ++x)
            v[static_cast<size_t>(x)] = x < 300 ? 200 - x / 2 : (x <= 450 ? 50 : 50 + (x - 450) / 5);
        RoughDetect().smoothLineByBell(v.data(), 600, false);
        for (int x = 200; x <= 420; ++x)
            ASSERT_LE(v[static_cast<size_t>(x)], std::max(200 - x / 2.0, 50.0) + 10.0) << "column " << x;
    }},
    {"pivot_outside_60_to_92_percent_leaves_profile", [] {
        std::vector<int> v(600);
        for (int x = 0; x < 600; ++x)
            v[static_cast<size_t>(x)] = 100 + std::abs(x - 300) / 4; // highest point at 50 %
        const std::vector<int> before = v;
        RoughDetect().smoothLineByBell(v.data(), 600, false);
        EXPECT_EQ(v, before);
    }},
    {"right_page_edges_are_the_mirrored_left_ones", [] {
        std::vector<int> top(600);
        std::vector<int> bottom(600);
        for (int x = 0; x < 600; ++x) {
            top[static_cast<size_t>(x)] = x < 150 ? 40 + (150 - x) / 3 : 40 + x / 40;  // spine at 0
            bottom[static_cast<size_t>(x)] = 900 - (top[static_cast<size_t>(x)] - 40);
        }
        std::vector<int> mirroredTop(top.rbegin(), top.rend());
        std::vector<int> mirroredBottom(bottom.rbegin(), bottom.rend());
        RoughDetect rd;
        rd.smoothLineByBells(top.data(), bottom.data(), 600, false);
        rd.smoothLineByBells(mirroredTop.data(), mirroredBottom.data(), 600, true);
        EXPECT_EQ(top, std::vector<int>(mirroredTop.rbegin(), mirroredTop.rend()));
        EXPECT_EQ(bottom, std::vector<int>(mirroredBottom.rbegin(), mirroredBottom.rend()));
        // The spine side keeps the edge's own line (short of the smoothing's reach at the end).
        for (int x = 15; x < 150; ++x)
            EXPECT_NEAR(top[static_cast<size_t>(x)], 40 + (150 - x) / 3, 1) << "column " << x;
    }},
    {"spine_side_keeps_the_edges_shoulder", [] {
        // A top edge climbing to its crest at 70 % of the page, then falling into the gutter
        // steeply first and levelling out at its bottom, and the bottom edge mirrored: a chord
        // from the crest to the spine would lie 20 rows off the shoulder.
        std::vector<int> top(600);
        std::vector<int> bottom(600);
        for (int x = 0; x < 600; ++x) {
            top[static_cast<size_t>(x)] = x < 420 ? 50 + (420 - x) / 4 : 50 + (x - 420) * (780 - x) / 400;
            bottom[static_cast<size_t>(x)] = 900 - top[static_cast<size_t>(x)];
        }
        const std::vector<int> topBefore = top;
        const std::vector<int> bottomBefore = bottom;
        RoughDetect rd;
        rd.smoothLineByBell(top.data(), 600, false);
        rd.smoothLineByBell(bottom.data(), 600, true);
        // Away from the crest and the end, beyond the smoothing's reach.
        for (int x = 440; x < 585; ++x) {
            EXPECT_NEAR(top[static_cast<size_t>(x)], topBefore[static_cast<size_t>(x)], 2) << "column " << x;
            EXPECT_NEAR(bottom[static_cast<size_t>(x)], bottomBefore[static_cast<size_t>(x)], 2) << "column " << x;
        }
    }},
    {"blank_up_to_150_ink_pixels", [] {
        RoughDetect rd;
        EXPECT_TRUE(rd.isWhitePaper(inkPage(false), 0, 600));
        EXPECT_FALSE(rd.isWhitePaper(inkPage(true), 0, 600));
    }},
    {"blank_without_rows_or_columns", [] {
        RoughDetect rd;
        const cv::Mat busy = inkPage(true);
        EXPECT_TRUE(rd.isWhitePaper(busy, 300, 300));
        EXPECT_TRUE(rd.isWhitePaper(busy.rowRange(0, 200), 0, 600));
        EXPECT_TRUE(rd.isWhitePaper(cv::Mat(), 0, 600));
    }},
    {"specks_of_one_or_two_pixels_are_blank", [] {
        cv::Mat page(400, 600, CV_8UC3, cv::Scalar(230, 230, 230));
        cv::RNG rng(3);
        for (int i = 0; i < 30; ++i)
            cv::rectangle(page, cv::Rect(rng.uniform(20, 580), rng.uniform(110, 290), rng.uniform(1, 3), rng.uniform(1, 3)),
                          cv::Scalar(30, 30, 30), cv::FILLED);
        EXPECT_TRUE(RoughDetect().isWhitePaper(page, 0, 600));
    }},
    {"pages_of_1000_and_997_rows_combine", [] {
        const cv::Mat left(1000, 30, CV_8UC3, cv::Scalar(10, 20, 30));
        const cv::Mat right(997, 40, CV_8UC3, cv::Scalar(200, 200, 200));
        const cv::Mat both = RoughDetect().conbineLRImage(left, right);
        ASSERT_EQ(both.size(), cv::Size(70, 1000));
        EXPECT_EQ(both.at<cv::Vec3b>(0, 30), cv::Vec3b(0, 0, 0));
        EXPECT_EQ(both.at<cv::Vec3b>(1, 30), cv::Vec3b(200, 200, 200));
        EXPECT_EQ(both.at<cv::Vec3b>(997, 69), cv::Vec3b(200, 200, 200));
        EXPECT_EQ(both.at<cv::Vec3b>(998, 69), cv::Vec3b(0, 0, 0));
        EXPECT_EQ(both.at<cv::Vec3b>(999, 69), cv::Vec3b(0, 0, 0));
        EXPECT_EQ(RoughDetect().conbineLRImage(cv::Mat(), right).size(), right.size());
    }},
    {"grey_200_enhances_to_232", [] {
        cv::Mat page(40, 50, CV_8UC3, cv::Scalar(200, 200, 200));
        RoughDetect().lightEnhance(page);
        EXPECT_EQ(cv::norm(page, cv::Mat(40, 50, CV_8UC3, cv::Scalar(232, 232, 232)), cv::NORM_INF), 0.0);
    }},
    {"untraced_outer_edges_keep_131_and_cols_minus_133", [] {
        RoughDetect rd;
        cv::Mat dark(300, 400, CV_8UC3, cv::Scalar(20, 20, 20));
        const cv::Mat left = rd.bookFinalAdjust(dark, 12, 20, true, 0, false);
        EXPECT_EQ(viewOffset(left), cv::Point(131, 12));
        EXPECT_EQ(left.size(), cv::Size(400 - 13 - 131, 300 - 24)); // 12 dark spine columns trim 13
        EXPECT_EQ(left.at<cv::Vec3b>(0, left.cols - 1), cv::Vec3b(0, 0, 0));
        cv::Mat dark2(300, 400, CV_8UC3, cv::Scalar(20, 20, 20));
        const cv::Mat right = rd.bookFinalAdjust(dark2, 12, 20, false, 0, false);
        EXPECT_EQ(viewOffset(right), cv::Point(12, 12));        // 11 dark spine columns trim 12
        EXPECT_EQ(right.cols, 400 - 133 + 1 - 12);
    }},
    {"picture_to_the_outer_edge_stays_with_its_page", [] {
        // Base at the outer side, then 20 columns whose lower half is base (the page's edge
        // leaning), then the page with a dark photo from there inwards over a third of its rows.
        RoughDetect rd;
        for (const bool isLeft : { true, false }) {
            cv::Mat page(300, 400, CV_8UC3, cv::Scalar(220, 220, 220));
            const auto outer = [&](int from, int to) { return isLeft ? cv::Range(from, to) : cv::Range(400 - to, 400 - from); };
            page.colRange(outer(0, 40)).setTo(cv::Scalar::all(20));
            page(cv::Range(150, 300), outer(40, 60)).setTo(cv::Scalar::all(20));
            page(cv::Range(90, 190), outer(60, 300)).setTo(cv::Scalar::all(20));
            const cv::Mat kept = rd.bookFinalAdjust(page, 12, 20, isLeft, 0, false);
            if (isLeft)
                EXPECT_EQ(viewOffset(kept).x, 62);
            else
                EXPECT_EQ(viewOffset(kept).x + kept.cols, 400 - 60 - 2 - 1);
        }
    }},
    {"bright_spine_side_trims_one_column", [] {
        cv::Mat page(300, 400, CV_8UC3, cv::Scalar(220, 220, 220));
        const cv::Mat left = RoughDetect().bookFinalAdjust(page, 12, 20, true, 0, false);
        EXPECT_EQ(viewOffset(left).x, 4);
        EXPECT_EQ(left.cols, 400 - 1 - 4);
    }},
    {"border_candidates_150_and_153_give_151", [] {
        EXPECT_EQ(RoughDetect().bookBorderCut(borderPage(146, 146), true), 150);
        EXPECT_EQ(RoughDetect().bookBorderCut(borderPage(148, 148), true), 153);
        EXPECT_EQ(RoughDetect().bookBorderCut(borderPage(146, 148), true), 151);
    }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(BookSteps, Values, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase> &i) {
                             return std::string(i.param.name);
                         });

class TinyPictures : public ::testing::TestWithParam<cv::Size>
{
};

// Pictures too small for the profile windows: no output, no exception, nothing read outside.
TEST_P(TinyPictures, GiveNoOutput)
{
    const cv::Size size = GetParam();
    const cv::Mat picture(size, CV_8UC3, cv::Scalar(180, 180, 180));
    RoughDetect rd;
    rd.sourceImage = picture;
    rd.pageBox = cv::RotatedRect(cv::Point2f(size.width / 2.0f, size.height / 2.0f),
                                 cv::Size2f(size), 0.0f);
    for (int split : { 0, 1 }) {
        cv::Mat whole;
        cv::Mat left;
        cv::Mat right;
        int info[2] = { 7, 7 };
        EXPECT_NO_THROW(rd.bookSpread(picture, whole, left, right, split, info, 2, 1));
        EXPECT_TRUE(whole.empty() && left.empty() && right.empty());
        EXPECT_EQ(info[0], 7);
    }
    for (bool isLeft : { true, false }) {
        cv::Mat flat;
        EXPECT_NO_THROW(flat = rd.bookspreadPiexMappedTest1(picture, isLeft, 2));
        EXPECT_TRUE(flat.empty());
        cv::Mat grey(size, CV_8UC1, cv::Scalar(200));
        EXPECT_NO_THROW(rd.bookBorderCut(grey, isLeft));
        EXPECT_NO_THROW(rd.bookFinalAdjust(picture.clone(), 12, 20, isLeft, 2, false));
    }
    EXPECT_TRUE(rd.isWhitePaper(picture, 0, size.width));
    EXPECT_NO_THROW(rd.lightEnhance(picture.clone()));
    EXPECT_NO_THROW(rd.getBookMedianPosion_AlreadySpread(picture));
    std::vector<int> profile(static_cast<size_t>(size.width), 5);
    EXPECT_NO_THROW(rd.adjustIllegalPoint(profile.data(), size.width, 0.25f));
    EXPECT_NO_THROW(rd.smoothArray_Linear(profile.data(), size.width));
    EXPECT_NO_THROW(rd.smoothLineByBell(profile.data(), size.width, false));
    EXPECT_EQ(rd.blockAvr(picture, 0, 0, 0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(BookSteps, TinyPictures,
                         ::testing::Values(cv::Size(0, 0), cv::Size(5, 5), cv::Size(23, 9),
                                           cv::Size(3, 2000), cv::Size(2000, 3)),
                         [](const ::testing::TestParamInfo<cv::Size> &i) {
                             return std::to_string(i.param.width) + "x"
                                 + std::to_string(i.param.height);
                         });

// The enhancement's step is the same for every pixel wherever it lies in a row (in the eight
// at a time or in the row's last ones): rows of one colour each stay of one colour, for
// colours of every kind (greys, pale and full ones, dark and bright) and rows of every width.
TEST(PageEnhancement, RowsOfOneColourStayOneColour)
{
    cv::RNG rng(11);
    for (const int cols : { 9, 16, 17, 18, 26, 37, 64 }) {
        cv::Mat page(3000, cols, CV_8UC3);
        for (int y = 0; y < page.rows; ++y) {
            const uchar v = static_cast<uchar>(rng.uniform(0, 256));
            const int kind = y % 3; // grey, pale, full
            cv::Vec3b c(v, v, v);
            for (int ch = 0; ch < 3 && kind > 0; ++ch)
                c[ch] = static_cast<uchar>(kind == 1 ? std::max(0, v - rng.uniform(0, 30))
                                                     : rng.uniform(0, v + 1));
            page.row(y).setTo(cv::Scalar(c[0], c[1], c[2]));
        }
        RoughDetect().lightEnhance(page);
        for (int y = 0; y < page.rows; ++y) {
            const cv::Vec3b first = page.at<cv::Vec3b>(y, 0);
            for (int x = 1; x < cols; ++x)
                ASSERT_EQ(page.at<cv::Vec3b>(y, x), first) << "row " << y << " of " << cols;
        }
    }
}

// A turned page box: only the cut region is turned, close to turning the whole photo, and the
// caller's photo keeps its pixels.
TEST(PageBoxTurn, TurnsOnlyTheCutAndLeavesThePhoto)
{
    bookscene::Options o;
    o.curl = 0.18;
    o.rotation = 0.0;
    o.seed = 5;
    const bookscene::Scene s = bookscene::make(o);
    const cv::Mat photo = s.photo;
    const cv::Mat before = photo.clone();
    const cv::Point2f centre(photo.cols / 2.0f, photo.rows / 2.0f);
    const cv::Size2f size(static_cast<float>(s.spread.cols), static_cast<float>(s.spread.rows));

    RoughDetect turned;
    turned.sourceImage = photo;
    turned.pageBox = cv::RotatedRect(centre, size, -2.0f);
    cv::Mat w1, l1, r1;
    int info[2] = { 0, 0 };
    turned.bookSpread(s.spread, w1, l1, r1, 1, info, 0, 0);
    EXPECT_EQ(cv::norm(photo, before, cv::NORM_INF), 0.0);

    cv::Mat whole;
    cv::warpAffine(
        photo, whole,
        cv::getRotationMatrix2D(cv::Point2f(std::trunc(centre.x), std::trunc(centre.y)), -2.0, 1.0),
        photo.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    RoughDetect reference;
    reference.sourceImage = whole;
    reference.pageBox = cv::RotatedRect(centre, size, 0.0f);
    cv::Mat w2, l2, r2;
    reference.bookSpread(s.spread, w2, l2, r2, 1, info, 0, 0);
    // The trim of a page's outer side may take one column more one way than the other (its
    // last column holds a row or two fewer of the page): the pages are compared over the
    // columns both hold, from the spine side.
    for (const auto &[a, b] : { std::make_pair(l1, l2), std::make_pair(r1, r2) }) {
        ASSERT_EQ(a.rows, b.rows);
        ASSERT_LE(std::abs(a.cols - b.cols), 1);
    }
    const auto spineSide = [](const cv::Mat &page, int cols, bool left) {
        return page(cv::Rect(left ? page.cols - cols : 0, 0, cols, page.rows));
    };
    const int leftCols = std::min(l1.cols, l2.cols);
    const int rightCols = std::min(r1.cols, r2.cols);
    // Compared through a 3 x 3 blur: the two ways interpolate the photo's noise differently,
    // and the enhancement sharpens what it is given; a shifted or turned page still differs
    // along every stroke.
    for (const auto &[a, b] :
         { std::make_pair(spineSide(l1, leftCols, true), spineSide(l2, leftCols, true)),
           std::make_pair(spineSide(r1, rightCols, false), spineSide(r2, rightCols, false)) }) {
        cv::Mat diff, softA, softB;
        cv::GaussianBlur(a, softA, cv::Size(3, 3), 1.0);
        cv::GaussianBlur(b, softB, cv::Size(3, 3), 1.0);
        cv::absdiff(softA, softB, diff);
        EXPECT_LT(cv::mean(diff)[0], 0.5);
        EXPECT_LT(cv::countNonZero(diff.reshape(1) > 8), static_cast<int>(diff.total()) / 100);
    }
}

} // namespace
