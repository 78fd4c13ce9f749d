// The book path without laser lines from an upright cut spread to flat pages: straight text
// lines, the split at the spine, the blank-page check and the flat-spread fallback.
#include "../scenecache.h"
#include "bookscene.h"
#include "pagemeasure.h"

#include "book/roughdetect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace pagemeasure;

struct Result
{
    cv::Mat whole;
    cv::Mat left;
    cv::Mat right;
    int info[2] = { 7, 7 };
};

// bookSpread on a worker whose photo is the spread itself, its page box the whole spread.
Result runSpread(const cv::Mat &spread, int splitPages, int cutMode, int blankCheck)
{
    RoughDetect rd;
    rd.sourceImage = spread;
    rd.pageBox = cv::RotatedRect(
        cv::Point2f(spread.cols / 2.0f, spread.rows / 2.0f),
        cv::Size2f(static_cast<float>(spread.cols), static_cast<float>(spread.rows)), 0.0f);
    Result r;
    rd.bookSpread(spread, r.whole, r.left, r.right, splitPages, r.info, cutMode, blankCheck);
    return r;
}

int redPixels(const cv::Mat &page)
{
    int n = 0;
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x)
            n += page.at<cv::Vec3b>(y, x) == cv::Vec3b(0, 0, 255);
    return n;
}

int blackColumns(const cv::Mat &page)
{
    cv::Mat grey, brightest;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::reduce(grey, brightest, 0, cv::REDUCE_MAX);
    return brightest.cols - cv::countNonZero(brightest);
}

// Scenes are drawn once per size and curl.
const bookscene::Scene &scene(cv::Size size, double curl)
{
    return scenecache::get<bookscene::Scene>(
        "flatten", std::make_tuple(size.width, size.height, curl), [&] {
            bookscene::Options o;
            o.photo = size;
            o.curl = curl;
            o.crest = curl > 0.15 ? 0.35 : 0.25;
            o.seed = static_cast<unsigned>(size.width + 1000 * curl);
            o.withPhoto = false;
            return bookscene::make(o);
        });
}

struct StraightCase
{
    const char *name;
    cv::Size size;
    double curl;
    // The spread drawn at size and enlarged this many times (bicubic): the softer edges of
    // the largest photos.
    int enlarged = 1;
};

class Straightness : public ::testing::TestWithParam<StraightCase>
{
};

TEST_P(Straightness, LinesComeOutStraightWithoutFillOrGaps)
{
    const StraightCase &c = GetParam();
    const bookscene::Scene &s = scene(c.size, c.curl);
    const size_t lines = s.truth.lines.size();
    cv::Mat spread = s.spread;
    if (c.enlarged > 1)
        cv::resize(s.spread, spread, cv::Size(), c.enlarged, c.enlarged, cv::INTER_CUBIC);
    for (int cutMode : { 0, 2 }) {
        SCOPED_TRACE("cutMode " + std::to_string(cutMode));
        const Result split = runSpread(spread, 1, cutMode, 0);
        ASSERT_FALSE(split.left.empty());
        ASSERT_FALSE(split.right.empty());
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side == 0 ? "left page" : "right page");
            const cv::Mat &page = side == 0 ? split.left : split.right;
            const bookscene::PageTruth &truth = side == 0 ? s.truth.left : s.truth.right;
            EXPECT_EQ(redPixels(page), 0);
            EXPECT_EQ(blackColumns(page), 0);
            int bands = 0;
            const auto centres = lineCentres(page, lines, &bands);
            ASSERT_GE(centres[0].size(), static_cast<size_t>(0.8 * bands)) << "lines not found";
            for (size_t k = 0; k < lines; ++k) {
                const double before = c.enlarged * spreadBefore(truth, s.truth.lines[k]);
                const double after = spreadOf(centres[k]);
                if (c.curl > 0.0)
                    EXPECT_LE(after, 0.15 * before) << "line " << k << " before " << before;
                else
                    EXPECT_LE(after, 4.0) << "line " << k;
            }
        }
        // Combined: both pages side by side, nothing else.
        const Result combined = runSpread(spread, 0, cutMode, 0);
        ASSERT_FALSE(combined.whole.empty());
        const cv::Mat expected = RoughDetect().conbineLRImage(split.left, split.right);
        ASSERT_EQ(combined.whole.size(), expected.size());
        EXPECT_EQ(cv::norm(combined.whole, expected, cv::NORM_INF), 0.0);
        EXPECT_TRUE(combined.left.empty() && combined.right.empty());
    }
}

// clang-format off
const StraightCase kStraightCases[] = {
    {"small_strong", {1600, 1200}, 0.30},
    {"small_weak",   {1600, 1200}, 0.18},
    {"small_flat",   {1600, 1200}, 0.0},
    {"large_strong", {3900, 2700}, 0.30},
    {"large_weak",   {3900, 2700}, 0.18},
    {"large_flat",   {3900, 2700}, 0.0},
    {"enlarged_strong", {1600, 1200}, 0.30, 4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Spreads, Straightness, ::testing::ValuesIn(kStraightCases),
                         [](const ::testing::TestParamInfo<StraightCase> &i) {
                             return std::string(i.param.name);
                         });

// Split pages are pictures of their own: the worker's kept buffers are not among them, so a
// later call on the same worker (the same size, so the same buffers) leaves them as they were.
TEST(SplitPages, AreEachAPictureOfItsOwn)
{
    const bookscene::Scene &a = scene({ 1600, 1200 }, 0.30);
    const bookscene::Scene &b = scene({ 1600, 1200 }, 0.18);
    RoughDetect rd;
    const auto run = [&rd](const cv::Mat &spread, Result &r) {
        rd.sourceImage = spread;
        rd.pageBox = cv::RotatedRect(
            cv::Point2f(spread.cols / 2.0f, spread.rows / 2.0f),
            cv::Size2f(static_cast<float>(spread.cols), static_cast<float>(spread.rows)), 0.0f);
        rd.bookSpread(spread, r.whole, r.left, r.right, 1, r.info, 0, 1);
    };
    Result first;
    run(a.spread, first);
    ASSERT_FALSE(first.left.empty());
    ASSERT_FALSE(first.right.empty());
    const Result alone = runSpread(a.spread, 1, 0, 1);
    for (const cv::Mat *page : { &first.left, &first.right }) {
        EXPECT_TRUE(page->isContinuous());
        ASSERT_NE(page->u, nullptr);
        EXPECT_EQ(page->u->refcount, 1); // no kept buffer holds it
    }
    const cv::Mat left = first.left.clone();
    const cv::Mat right = first.right.clone();
    Result second;
    run(b.spread, second);
    ASSERT_FALSE(second.left.empty());
    EXPECT_EQ(cv::norm(first.left, left, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(first.right, right, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(first.left, alone.left, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(first.right, alone.right, cv::NORM_INF), 0.0);
}

// The same picture, or both none, byte for byte.
bool samePicture(const cv::Mat &a, const cv::Mat &b)
{
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

struct ThreadCase
{
    const char *name;
    cv::Size size;
    double curl;
    double lean;
    bool pages; // the spread path hands out pages (smaller spreads fail its checks)
};

class FlattenThreads : public ::testing::TestWithParam<ThreadCase>
{
};

// The flattening runs each page's steps as tasks that wait only for that page's earlier steps,
// the remap and the enhancement in bands of rows: at every thread count the pages of one
// thread, split and combined, and one page alone (a left page of odd width), for spreads of
// odd sizes, small ones and a leaning one (its pages turned out of the spread).
TEST_P(FlattenThreads, EveryCountGivesTheOneThreadPages)
{
    const ThreadCase &c = GetParam();
    bookscene::Options o;
    o.photo = c.size;
    o.curl = c.curl;
    o.lean = c.lean;
    o.seed = static_cast<unsigned>(c.size.width);
    o.withPhoto = false;
    const bookscene::Scene s = bookscene::make(o);
    const cv::Mat page = s.spread.colRange(0, s.spread.cols / 2 + 1);
    const int before = cv::getNumThreads();
    const auto run = [&](int threads, int split, int cutMode) {
        cv::setNumThreads(threads);
        return runSpread(s.spread, split, cutMode, 1);
    };
    const auto alone = [&](int threads) {
        cv::setNumThreads(threads);
        RoughDetect rd;
        return rd.bookspreadPiexMappedTest1(page, true, 0).clone(); // a view of rd's buffer
    };
    for (const auto &[split, cutMode] : { std::pair(1, 0), std::pair(0, 2) }) {
        SCOPED_TRACE("split " + std::to_string(split) + " cutMode " + std::to_string(cutMode));
        const Result one = run(1, split, cutMode);
        EXPECT_EQ(one.left.empty() && one.whole.empty(), !c.pages);
        for (int threads : { 2, 3, 8 }) {
            SCOPED_TRACE(threads);
            const Result many = run(threads, split, cutMode);
            EXPECT_TRUE(samePicture(many.whole, one.whole));
            EXPECT_TRUE(samePicture(many.left, one.left));
            EXPECT_TRUE(samePicture(many.right, one.right));
            EXPECT_EQ(many.info[0], one.info[0]);
            EXPECT_EQ(many.info[1], one.info[1]);
        }
    }
    const cv::Mat one = alone(1);
    EXPECT_FALSE(one.empty());
    for (int threads : { 2, 3, 8 })
        EXPECT_TRUE(samePicture(alone(threads), one)) << threads << " threads, one page";
    cv::setNumThreads(before);
}

// clang-format off
const ThreadCase kThreadCases[] = {
    {"odd_rows_and_columns", {1601, 1203}, 0.18, 0.0, true},
    {"small_odd",            {643, 481},   0.30, 0.0, false},
    {"tiny",                 {321, 241},   0.18, 0.0, false},
    {"leaning_tall",         {2001, 2999}, 0.30, 2.5, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Spreads, FlattenThreads, ::testing::ValuesIn(kThreadCases),
                         [](const ::testing::TestParamInfo<ThreadCase> &i) {
                             return std::string(i.param.name);
                         });

struct LeanCase
{
    const char *name;
    double lean;
    bool corrected;
};

class SpineLean : public ::testing::TestWithParam<LeanCase>
{
};

// The square lies left of the gutter and the disc right of it: a corrected lean keeps each
// on its own page. An uncorrected one would split at the spine's top, giving the right page
// a strip of the left one and the gutter's shadow: no pages come back.
TEST_P(SpineLean, SplitsAtTheSpine)
{
    const LeanCase &c = GetParam();
    bookscene::Options o;
    o.curl = 0.18;
    o.lean = c.lean;
    o.marginX = 0.10;
    o.marginY = 0.15;
    o.seed = 7;
    const bookscene::Scene s = bookscene::make(o);
    const Result r = runSpread(s.spread, 1, 0, 0);
    if (!c.corrected) {
        EXPECT_TRUE(r.left.empty() && r.right.empty() && r.whole.empty());
        return;
    }
    ASSERT_FALSE(r.left.empty());
    ASSERT_FALSE(r.right.empty());
    const int side = (s.truth.right.to - s.truth.right.from) / 60;
    const Marks left = findMarks(r.left, side);
    const Marks right = findMarks(r.right, side);
    EXPECT_EQ(left.squares, 1);
    EXPECT_EQ(left.discs, 0);
    EXPECT_EQ(right.squares, 0);
    EXPECT_EQ(right.discs, 1);
}

// clang-format off
const LeanCase kLeanCases[] = {
    {"upright",      0.0, true},
    {"lean_5",       5.0, true},
    {"lean_minus_5", -5.0, true},
    {"lean_9",       9.0, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Spreads, SpineLean, ::testing::ValuesIn(kLeanCases),
                         [](const ::testing::TestParamInfo<LeanCase> &i) {
                             return std::string(i.param.name);
                         });

struct WidthCase
{
    const char *name;
    double curl;
    double crest;
};

class SheetWidth : public ::testing::TestWithParam<WidthCase>
{
};

// A page curled into the gutter is foreshortened in the picture, most where it stands up
// from the spine; laid flat it has its own shape again: as wide, for its height, as the sheet
// (seven tenths) within a tenth, both pages, from a flat spread to pages standing up from the
// gutter (a gentle curl is widened evenly and comes out up to a quarter narrower).
TEST_P(SheetWidth, PageComesOutAsWideAsTheSheet)
{
    const WidthCase &c = GetParam();
    bookscene::Options o;
    o.photo = cv::Size(1600, 1200);
    o.curl = c.curl;
    o.crest = c.crest;
    o.seed = 5;
    o.withPhoto = false;
    const bookscene::Scene s = bookscene::make(o);
    const Result r = runSpread(s.spread, 1, 0, 0);
    ASSERT_FALSE(r.left.empty());
    ASSERT_FALSE(r.right.empty());
    for (const cv::Mat &page : { r.left, r.right }) {
        const double shape = static_cast<double>(page.cols) / page.rows;
        EXPECT_GE(shape, 0.63) << page.cols << " x " << page.rows;
        EXPECT_LE(shape, 0.77) << page.cols << " x " << page.rows;
    }
}

// clang-format off
const WidthCase kWidthCases[] = {
    {"flat",          0.0,  0.25},
    {"strong",        0.6,  0.20},
    {"strong_wide",   0.6,  0.35},
    {"standing_wide", 0.9,  0.35},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Spreads, SheetWidth, ::testing::ValuesIn(kWidthCases),
                         [](const ::testing::TestParamInfo<WidthCase> &i) {
                             return std::string(i.param.name);
                         });

struct OuterCase
{
    const char *name;
    bool left;
    double curl;
    int extra; // page columns past a whole number of strips (0 to 49)
};

class OuterSide : public ::testing::TestWithParam<OuterCase>
{
};

// A page cut tight at its outer edge, its width a whole number of strips and some columns
// more: the columns past the even strips are page too. A dark bar set a few columns inside
// the outer end comes out on the flattened page, paper beyond it.
TEST_P(OuterSide, KeepsThePrintAtTheOuterEnd)
{
    const OuterCase &c = GetParam();
    const bookscene::Scene &s = scene(cv::Size(1600, 1200), c.curl);
    const bookscene::PageTruth &truth = c.left ? s.truth.left : s.truth.right;
    const int span = c.left ? s.truth.gutter - truth.from : truth.to - s.truth.gutter;
    const int width = (span - 50) / 50 * 50 + c.extra;
    ASSERT_GT(width, 400);
    cv::Mat page = c.left ? s.spread.colRange(s.truth.gutter - width, s.truth.gutter).clone()
                          : s.spread.colRange(s.truth.gutter, s.truth.gutter + width).clone();
    // The bar: 4 columns wide, 8 columns in from the outer end, over the middle rows.
    const int bar = c.left ? 8 : width - 12;
    page(cv::Range(page.rows * 3 / 10, page.rows * 7 / 10), cv::Range(bar, bar + 4))
        .setTo(cv::Scalar(30, 30, 30));
    RoughDetect rd;
    const cv::Mat flat = rd.bookspreadPiexMappedTest1(page, c.left, 0).clone();
    ASSERT_FALSE(flat.empty());
    // Columns of the outer tenth holding a dark run over a fifth of the page's rows.
    cv::Mat grey;
    cv::cvtColor(flat, grey, cv::COLOR_BGR2GRAY);
    const int tenth = flat.cols / 10;
    int barColumns = 0;
    for (int k = 0; k < tenth; ++k) {
        const int x = c.left ? k : flat.cols - 1 - k;
        barColumns += cv::countNonZero(grey.col(x) < 80) > flat.rows / 5;
    }
    EXPECT_GE(barColumns, 3) << "the bar at the outer end is lost";
}

// clang-format off
const OuterCase kOuterCases[] = {
    {"right_curled_49", false, 0.30, 49},
    {"right_curled_30", false, 0.30, 30},
    {"right_flat_45",   false, 0.0,  45},
    {"left_curled_49",  true,  0.30, 49},
    {"left_curled_30",  true,  0.30, 30},
    {"left_flat_45",    true,  0.0,  45},
    {"left_curled_9",   true,  0.30, 9},
    {"left_flat_5",     true,  0.0,  5},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Pages, OuterSide, ::testing::ValuesIn(kOuterCases),
                         [](const ::testing::TestParamInfo<OuterCase> &i) {
                             return std::string(i.param.name);
                         });

struct ShadowCase
{
    const char *name;
    cv::Size size;
    double curl;
};

class GutterShadow : public ::testing::TestWithParam<ShadowCase>
{
};

// The paper of each column of a page's grey: its 90th percentile over the middle three fifths
// of the rows.
std::vector<int> columnPaper(const cv::Mat &page)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    std::vector<int> paper(static_cast<size_t>(grey.cols));
    std::vector<uchar> column;
    for (int x = 0; x < grey.cols; ++x) {
        column.clear();
        for (int y = grey.rows / 5; y < grey.rows - grey.rows / 5; ++y)
            column.push_back(grey.at<uchar>(y, x));
        const size_t k = column.size() * 9 / 10;
        std::nth_element(column.begin(), column.begin() + static_cast<long>(k), column.end());
        paper[static_cast<size_t>(x)] = column[k];
    }
    return paper;
}

// The gutter's shadow is taken off each page's spine side: no run of columns there lies
// clearly (under six tenths) below the page's paper, what stays of its lighter edge is lifted
// to the paper (no column under nine tenths of it), and the marks beside the gutter stay, one
// on each page.
TEST_P(GutterShadow, IsTakenOffTheSpineSide)
{
    const ShadowCase &c = GetParam();
    const bookscene::Scene &s = scene(c.size, c.curl);
    const Result r = runSpread(s.spread, 1, 0, 0);
    ASSERT_FALSE(r.left.empty());
    ASSERT_FALSE(r.right.empty());
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left page" : "right page");
        const cv::Mat &page = side == 0 ? r.left : r.right;
        const std::vector<int> paper = columnPaper(page);
        std::vector<int> middle(paper.begin() + page.cols / 4, paper.end() - page.cols / 4);
        std::nth_element(middle.begin(), middle.begin() + static_cast<long>(middle.size() / 2),
                         middle.end());
        const int level = middle[middle.size() / 2];
        int dark = 0;
        for (int k = 0; k < page.cols / 8; ++k)
            if (paper[static_cast<size_t>(side == 0 ? page.cols - 1 - k : k)] * 10 < level * 6)
                ++dark;
        EXPECT_LE(dark, 2) << "columns of shadow at the spine side";
        int grey = 0;
        for (int k = 0; k < page.cols / 8; ++k)
            if (paper[static_cast<size_t>(side == 0 ? page.cols - 1 - k : k)] * 10 < level * 9)
                ++grey;
        EXPECT_LE(grey, 2) << "columns of the shadow's lighter edge at the spine side";
        const Marks m = findMarks(page, (s.truth.right.to - s.truth.right.from) / 60);
        EXPECT_EQ(m.squares + m.discs, 1) << "the mark beside the gutter";
    }
}

// clang-format off
const ShadowCase kShadowCases[] = {
    {"small_strong", {1600, 1200}, 0.30},
    {"small_weak",   {1600, 1200}, 0.18},
    {"small_deep",   {1600, 1200}, 0.45},
    {"large_strong", {3900, 2700}, 0.30},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Spreads, GutterShadow, ::testing::ValuesIn(kShadowCases),
                         [](const ::testing::TestParamInfo<ShadowCase> &i) {
                             return std::string(i.param.name);
                         });

// A page block that fills the picture but for 13 rows of mean margin (by the page mask: 17
// desk rows) has no outline to trace: nothing comes back; at 14 the spread path runs.
TEST(FlatSpread, ThirteenRowsOfMarginGiveNoPages)
{
    for (int bottomDesk : { 8, 9 }) {
        SCOPED_TRACE("desk rows " + std::to_string(9 + bottomDesk));
        cv::Mat spread(300, 401, CV_8UC3, cv::Scalar(25, 25, 25));
        spread.rowRange(9, spread.rows - bottomDesk).setTo(cv::Scalar(226, 230, 232));
        for (int y = 40; y < 260; y += 30)
            cv::rectangle(spread, cv::Point(30, y), cv::Point(370, y + 5), cv::Scalar(30, 30, 30),
                          cv::FILLED);
        const Result split = runSpread(spread, 1, 0, 1);
        const Result whole = runSpread(spread, 0, 0, 1);
        const bool flat = bottomDesk == 8;
        EXPECT_FALSE(split.left.cols == 200 && split.right.cols == 201);
        if (!flat)
            continue;
        EXPECT_TRUE(split.left.empty() && split.right.empty() && split.whole.empty());
        EXPECT_TRUE(whole.left.empty() && whole.right.empty() && whole.whole.empty());
    }
}

TEST(BlankPages, RightPageWithoutTextIsBlank)
{
    for (bool text : { false, true }) {
        bookscene::Options o;
        o.curl = 0.18;
        o.textRight = text;
        o.seed = 11;
        const bookscene::Scene s = bookscene::make(o);
        for (int split : { 1, 0 }) {
            SCOPED_TRACE("text " + std::to_string(text) + " split " + std::to_string(split));
            const Result r = runSpread(s.spread, split, 0, 1);
            EXPECT_EQ(r.info[0], 0);
            EXPECT_EQ(r.info[1], text ? 0 : 1);
            const Result unchecked = runSpread(s.spread, split, 0, 0);
            EXPECT_EQ(unchecked.info[0], 7);
            EXPECT_EQ(unchecked.info[1], 7);
        }
    }
}

} // namespace
