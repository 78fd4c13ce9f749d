// The book path without laser lines on spreads of real typeset text: what it flattens on the
// dark base (rules straight, text kept, fingers gone) and what it refuses (light desks, no
// book, a frame filled by paper, a turned book, a book off the frame).
#include "../scenecache.h"
#include "realtext.h"

#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rules are judged out to 2 % of each side, where they end on the set page.
constexpr double kToTheSides = 0.02;

struct Output
{
    int code = 99;
    cv::Mat whole;
    cv::Mat left;
    cv::Mat right;
    int info[2] = { 7, 7 };
};

Output run(const cv::Mat &photo, int splitPages, int isCot = 0)
{
    Output r;
    r.whole = cv::Mat(3, 3, CV_8UC3); // stale outputs of an earlier call
    r.code = bookSpreadNoLaser(photo, r.whole, r.left, r.right, splitPages, r.info, 0, 1, isCot);
    return r;
}

// Scenes by name, each drawn once per run and used by one test.
realtext::Scene scene(const std::string &name, const realtext::Options &o)
{
    return scenecache::once<realtext::Scene>("realtext", name, [&] { return realtext::make(o); });
}

realtext::Options desk(int grey)
{
    realtext::Options o;
    o.deskGrey = grey;
    o.seed = static_cast<unsigned>(grey + 300);
    return o;
}

// --- refusals ------------------------------------------------------------------------------

struct RefusalCase
{
    const char *name;
    realtext::Options (*options)();
    int splitPages;
    int isCot;
};

// A sheet of text filling the frame, and a white frame.
cv::Mat filledFrame(bool text)
{
    cv::Mat photo(1200, 1600, CV_8UC3, cv::Scalar::all(255));
    if (text)
        cv::resize(realtext::page(cv::Size(700, 900), false, 3), photo, photo.size(), 0, 0,
                   cv::INTER_LINEAR);
    cv::RNG rng(3);
    bookscene::noiseAndJpeg(photo, rng, 2.0, 88);
    return photo;
}

// clang-format off
const RefusalCase kRefusals[] = {
    {"desk_grey_60",       [] { return desk(60); }, 1, 0},
    {"desk_grey_120",      [] { return desk(120); }, 1, 0},
    {"desk_grey_200",      [] { return desk(200); }, 0, 0},
    {"desk_grey_120_cots", [] { return desk(120); }, 1, 1},
    {"desk_wood",          [] { return desk(-1); }, 1, 0},
    {"dark_cover_on_grey", [] { auto o = desk(90); o.cover = 30; return o; }, 1, 0},
    {"no_book_grey_120",   [] { auto o = desk(120); o.book = false; return o; }, 1, 0},
    {"turned_book",        [] { auto o = desk(25); o.rotation = 90.0; o.size = 0.75; return o; }, 1, 0},
    {"turned_book_whole",  [] { auto o = desk(25); o.rotation = 90.0; o.size = 0.75; return o; }, 0, 0},
    {"corner_off_bottom",  [] { auto o = desk(25); o.shift = {60, 330}; o.rotation = 4.0; return o; }, 1, 0},
};
// clang-format on

class Refusal : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(Refusal, GivesMinusTwoAndNoPictures)
{
    const RefusalCase &c = GetParam();
    const realtext::Scene &s = scene(c.name, c.options());
    const Output r = run(s.photo, c.splitPages, c.isCot);
    EXPECT_EQ(r.code, -2);
    EXPECT_TRUE(r.whole.empty() && r.left.empty() && r.right.empty());
}

INSTANTIATE_TEST_SUITE_P(RealText, Refusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase> &i) {
                             return std::string(i.param.name);
                         });

TEST(RealTextRefusal, FrameFilledByPaperGivesNothing)
{
    for (bool text : { false, true }) {
        SCOPED_TRACE(text ? "sheet of text" : "white");
        for (int isCot : { 0, 1 }) {
            const Output r = run(filledFrame(text), 1, isCot);
            EXPECT_EQ(r.code, -2) << "isCot " << isCot;
            EXPECT_TRUE(r.whole.empty() && r.left.empty() && r.right.empty());
        }
    }
}

// A single sheet comes back whole, asked for as a whole or as pages (one page, the left): no
// seam through its text.
TEST(RealTextSinglePage, WholeSheetComesBackWhole)
{
    auto o = desk(25);
    o.singlePage = true;
    o.rotation = 2.0;
    const realtext::Scene &s = scene("single_page_split", o);
    const Output split = run(s.photo, 1);
    EXPECT_EQ(split.code, 0);
    EXPECT_TRUE(split.right.empty());
    const Output r = run(s.photo, 0);
    ASSERT_EQ(r.code, 0);
    ASSERT_FALSE(r.whole.empty());
    ASSERT_EQ(split.left.size(), r.whole.size());
    EXPECT_EQ(cv::norm(split.left, r.whole, cv::NORM_INF), 0.0);
    // The sheet is 0.7 x 0.72 of 1200 rows wide: 605 columns.
    EXPECT_NEAR(r.whole.cols, 605 * 1.6, 40); // drawn 1.6 times larger from a photo this small
    int bands = 0;
    const auto rules
        = realtext::ruleCentres(r.whole, realtext::ruleFractions().size(), &bands, kToTheSides);
    ASSERT_GE(rules[0].size(), static_cast<size_t>(0.8 * bands));
    for (const auto &rows : rules) {
        const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
        EXPECT_LE(*hi - *lo, 4.0);
    }
}

} // namespace

namespace {

// --- fingers -------------------------------------------------------------------------------

// Ink pixels (grey under 110) of the outer fifth of a page, per twentieth of its height.
std::vector<int> outerInk(const cv::Mat &page, bool leftPage)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    const int w = page.cols / 5;
    const cv::Mat outer = leftPage ? grey.colRange(0, w) : grey.colRange(page.cols - w, page.cols);
    std::vector<int> ink(20, 0);
    for (int y = 0; y < outer.rows; ++y)
        ink[static_cast<size_t>(std::min(19, y * 20 / outer.rows))]
            += cv::countNonZero(outer.row(y) < 110);
    return ink;
}

// Rule-coloured pixels (strong blue excess) of a page's outer sixth away from its rules.
int streakPixels(const cv::Mat &page, bool leftPage)
{
    const int w = page.cols / 6;
    int n = 0;
    for (int y = 0; y < page.rows; ++y) {
        bool nearRule = false;
        for (double t : realtext::ruleFractions())
            nearRule = nearRule || std::abs(y - t * page.rows) < 0.02 * page.rows;
        if (nearRule)
            continue;
        for (int x = leftPage ? 0 : page.cols - w; x < (leftPage ? w : page.cols); ++x) {
            const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
            n += p[0] - p[2] > 60;
        }
    }
    return n;
}

struct FingerCase
{
    const char *name;
    cv::Size photo;
    int deskGrey;
    cv::Point2d shift;
    std::vector<realtext::Finger> fingers;
    bool cots = false; // fingers in finger cots, through the cot detector (isCot 1)
    double margin = 0.06; // height share beyond a finger that its repaint may take
};

// clang-format off
const FingerCase kFingerCases[] = {
    {"two_fingers_left_page", {1600, 1200}, 20, {0, 0},   {{0, -0.20, 0.07, 1.0, 1}, {0, 0.15, 0.07, 1.0, 1}}},
    {"fingers_on_rules",      {1600, 1200}, 35, {0, 0},   {{0, -0.20, 0.06, 0.9, 1}, {1, 0.20, 0.06, 0.9, 1}}},
    {"book_right_of_centre",  {2400, 1800}, 25, {260, 0}, {{1, -0.10, 0.06, 1.0, 1}, {0, 0.10, 0.05, 0.6, 1}}},
    // The cot detector repaints 60 and 70 working rows beyond a finger.
    {"two_cots_left_page",    {1600, 1200}, 20, {0, 0},   {{0, -0.30, 0.07, 1.0, 1}, {0, 0.25, 0.07, 1.0, 1}}, true, 0.12},
};
// clang-format on

class RealTextFingers : public ::testing::TestWithParam<FingerCase>
{
};

TEST_P(RealTextFingers, FingersGoTextStays)
{
    const FingerCase &c = GetParam();
    realtext::Options o = desk(c.deskGrey);
    o.photo = c.photo;
    o.shift = c.shift;
    const realtext::Scene &bare = scene(std::string(c.name) + "_bare", o);
    o.fingers = c.fingers;
    o.cots = c.cots;
    const realtext::Scene &held = scene(c.name, o);
    const Output without = run(bare.photo, 1, c.cots ? 1 : 0);
    const Output with = run(held.photo, 1, c.cots ? 1 : 0);
    ASSERT_EQ(without.code, 0);
    ASSERT_EQ(with.code, 0);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left page" : "right page");
        const cv::Mat &page = side == 0 ? with.left : with.right;
        ASSERT_FALSE(page.empty());
        EXPECT_LE(pagemeasure::skinShare(page), 0.001);
        EXPECT_LE(streakPixels(page, side == 0), 40);
        // Rules straight within about 2 px either way to the sides.
        int bands = 0;
        const auto rules
            = realtext::ruleCentres(page, realtext::ruleFractions().size(), &bands, kToTheSides);
        ASSERT_GE(rules[0].size(), static_cast<size_t>(0.6 * bands));
        for (const auto &rows : rules) {
            const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
            EXPECT_LE(*hi - *lo, 5.0);
        }
        // The text of the outer fifth is there as without fingers, away from the fingers.
        const std::vector<int> ink = outerInk(page, side == 0);
        const std::vector<int> reference
            = outerInk(side == 0 ? without.left : without.right, side == 0);
        for (size_t k = 0; k < ink.size(); ++k) {
            const double row = (k + 0.5) / ink.size();
            bool underFinger = false;
            for (const realtext::Finger &f : c.fingers)
                underFinger = underFinger
                    || (f.side == side
                        && std::abs(row - (0.5 + f.at)) < 0.035 * f.count * f.width + c.margin);
            if (!underFinger && reference[k] > 200) {
                EXPECT_GE(ink[k], 0.75 * reference[k]) << "twentieth " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RealText, RealTextFingers, ::testing::ValuesIn(kFingerCases),
                         [](const ::testing::TestParamInfo<FingerCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
