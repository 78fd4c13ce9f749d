// The flat page checks both book paths run before they report a page: pages of real typeset
// text, flat or tilted, pass; bent print, print cut at the split and a gutter shadow with a
// strip of the other page inside the page fail.
#include "book/flatpage.h"
#include "realtext.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const cv::Size kPage(900, 1300);

cv::Mat leftPage()
{
    static const cv::Mat page = realtext::page(kPage, true, 21);
    return page.clone();
}

cv::Mat rightPage()
{
    static const cv::Mat page = realtext::page(kPage, false, 22);
    return page.clone();
}

// A page whose outer column holds a photo printed to the paper's outer edge.
cv::Mat bleedPage(bool left)
{
    return realtext::page(kPage, left, left ? 23 : 24, realtext::Content::BleedPhoto);
}

// Rows moved by bend times the square of the distance from the middle column (in half
// widths): the print of a page not fully flattened.
cv::Mat bent(const cv::Mat &page, double bend)
{
    cv::Mat mapX(page.size(), CV_32F);
    cv::Mat mapY(page.size(), CV_32F);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const double u = (x - page.cols / 2.0) / (page.cols / 2.0);
            mapX.at<float>(y, x) = static_cast<float>(x);
            mapY.at<float>(y, x) = static_cast<float>(y + bend * u * u);
        }
    cv::Mat out;
    cv::remap(page, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat turned(const cv::Mat &page, double degrees)
{
    const cv::Mat turn
        = cv::getRotationMatrix2D(cv::Point2f(page.cols / 2.0f, page.rows / 2.0f), degrees, 1.0);
    cv::Mat out;
    cv::warpAffine(page, out, turn, page.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

// Paper darkened towards column `at` (a gutter shadow) over `half` columns on either side.
void shadow(cv::Mat &page, int at, int half, double depth)
{
    for (int x = std::max(0, at - half); x < std::min(page.cols, at + half); ++x) {
        const double u = (x - at) / static_cast<double>(half);
        page.col(x).convertTo(page.col(x), -1, 1.0 - depth * (1.0 - u * u));
    }
}

struct PageCase
{
    const char *name;
    std::function<cv::Mat()> page;
    flatpage::Split split;
    bool flat;
};

// clang-format off
const PageCase kPages[] = {
    {"left_page_flat",    [] { return leftPage(); }, flatpage::Split::Right, true},
    {"right_page_flat",   [] { return rightPage(); }, flatpage::Split::Left, true},
    {"tilted_2_degrees",  [] { return turned(leftPage(), 2.0); }, flatpage::Split::Right, true},
    // Rules 1.8 rows from straight to the sides: within the grid's 3 px at this size.
    {"slightly_bent",     [] { return bent(rightPage(), 3.0); }, flatpage::Split::Left, true},
    // Rules 3.7 rows from straight to the sides.
    {"bent_6",            [] { return bent(rightPage(), 6.0); }, flatpage::Split::Left, false},
    {"blank_paper",       [] { return cv::Mat(kPage, CV_8UC3, cv::Scalar(226, 231, 235)); },
                          flatpage::Split::Left, true},
    // The gutter's shade along the split side is part of a page.
    {"shade_at_split",    [] { cv::Mat p = rightPage(); shadow(p, 0, 60, 0.5); return p; },
                          flatpage::Split::Left, true},
    {"bent_40",           [] { return bent(leftPage(), 40.0); }, flatpage::Split::Right, false},
    {"bent_up_90",        [] { return bent(rightPage(), -90.0); }, flatpage::Split::Left, false},
    // The split ran through the left page's text, a tenth of the page short of its gutter.
    {"cut_in_print",      [] { return leftPage().colRange(0, kPage.width * 85 / 100).clone(); },
                          flatpage::Split::Right, false},
    {"cut_in_print_right",[] { return rightPage().colRange(kPage.width * 12 / 100, kPage.width).clone(); },
                          flatpage::Split::Left, false},
    // The right page with a strip of the left one and the gutter's shadow between them.
    {"strip_and_shadow",  [] {
                              cv::Mat p(kPage.height, kPage.width + 140, CV_8UC3);
                              leftPage().colRange(kPage.width - 140, kPage.width)
                                  .copyTo(p.colRange(0, 140));
                              rightPage().copyTo(p.colRange(140, p.cols));
                              shadow(p, 140, 50, 0.6);
                              return p;
                          }, flatpage::Split::Left, false},
};
// clang-format on

class FlatPage : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(FlatPage, JudgedAsItIs)
{
    const PageCase &c = GetParam();
    const cv::Mat page = c.page();
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(flatpage::looksFlat(page, c.split), c.flat)
        << "bend " << flatpage::printBend(grey) << " of " << flatpage::bendLimit(grey.rows)
        << ", cut " << flatpage::printCutAtSplit(grey, c.split) << ", shadow "
        << flatpage::shadowInside(grey);
}

INSTANTIATE_TEST_SUITE_P(Pages, FlatPage, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase> &i) {
                             return std::string(i.param.name);
                         });

struct OuterCutCase
{
    const char *name;
    std::function<cv::Mat()> page;
    flatpage::Split split;
    bool cut;
};

// clang-format off
const OuterCutCase kOuterCuts[] = {
    {"left_page_whole",      [] { return leftPage(); }, flatpage::Split::Right, false},
    {"right_page_whole",     [] { return rightPage(); }, flatpage::Split::Left, false},
    {"tilted_left_whole",    [] { return turned(leftPage(), 2.0); }, flatpage::Split::Right, false},
    // The crop took the outer tenth of the page with its print.
    {"left_outer_cut",       [] { return leftPage().colRange(kPage.width * 12 / 100, kPage.width).clone(); },
                             flatpage::Split::Right, true},
    {"right_outer_cut",      [] { return rightPage().colRange(0, kPage.width * 88 / 100).clone(); },
                             flatpage::Split::Left, true},
    {"left_outer_cut_bent",  [] { return bent(leftPage(), 6.0).colRange(kPage.width * 10 / 100, kPage.width).clone(); },
                             flatpage::Split::Right, true},
    // Cut at the split, whole at the outer side: the outer side holds its margin.
    {"left_cut_at_split",    [] { return leftPage().colRange(0, kPage.width * 85 / 100).clone(); },
                             flatpage::Split::Right, false},
    {"single_sheet",         [] { return leftPage().colRange(kPage.width * 12 / 100, kPage.width).clone(); },
                             flatpage::Split::None, false},
    // A photo printed to the paper's outer edge is no print cut; the crop that cuts such a page
    // cuts its text above and below the photo too.
    {"left_bleed_photo",     [] { return bleedPage(true); }, flatpage::Split::Right, false},
    {"right_bleed_photo",    [] { return bleedPage(false); }, flatpage::Split::Left, false},
    {"left_bleed_photo_tilted", [] { return turned(bleedPage(true), -1.5); }, flatpage::Split::Right, false},
    // Photos whose light patches reach the paper's edge: rows of halftone dots with clear rows
    // between them at the side's own columns.
    {"left_bleed_photo_light_edge",  [] { return realtext::page(kPage, true, 14, realtext::Content::BleedPhoto); },
                             flatpage::Split::Right, false},
    {"right_bleed_photo_light_edge", [] { return realtext::page(kPage, false, 3, realtext::Content::BleedPhoto); },
                             flatpage::Split::Left, false},
    {"left_bleed_light_edge_outer_cut", [] { return realtext::page(kPage, true, 14, realtext::Content::BleedPhoto).colRange(kPage.width * 12 / 100, kPage.width).clone(); },
                             flatpage::Split::Right, true},
    {"left_bleed_outer_cut", [] { return bleedPage(true).colRange(kPage.width * 12 / 100, kPage.width).clone(); },
                             flatpage::Split::Right, true},
    {"right_bleed_outer_cut", [] { return bleedPage(false).colRange(0, kPage.width * 90 / 100).clone(); },
                             flatpage::Split::Left, true},
    {"left_photo_outer_cut", [] { return realtext::page(kPage, true, 25, realtext::Content::Photo).colRange(kPage.width * 12 / 100, kPage.width).clone(); },
                             flatpage::Split::Right, true},
    {"left_table_outer_cut", [] { return realtext::page(kPage, true, 26, realtext::Content::Table).colRange(kPage.width * 12 / 100, kPage.width).clone(); },
                             flatpage::Split::Right, true},
    {"left_tilted_block_outer_cut", [] { return realtext::page(kPage, true, 27, realtext::Content::TiltedBlock).colRange(kPage.width * 12 / 100, kPage.width).clone(); },
                             flatpage::Split::Right, true},
    {"right_figure_outer_cut", [] { return realtext::page(kPage, false, 28, realtext::Content::Figure).colRange(0, kPage.width * 88 / 100).clone(); },
                             flatpage::Split::Left, true},
};
// clang-format on

class OuterCut : public ::testing::TestWithParam<OuterCutCase>
{
};

// Print running into the side away from the split: the page was cut there.
TEST_P(OuterCut, FoundAtTheSideAwayFromTheSplit)
{
    const OuterCutCase &c = GetParam();
    cv::Mat grey;
    cv::cvtColor(c.page(), grey, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(flatpage::printCutAtOuterSide(grey, c.split), c.cut);
}

INSTANTIATE_TEST_SUITE_P(Pages, OuterCut, ::testing::ValuesIn(kOuterCuts),
                         [](const ::testing::TestParamInfo<OuterCutCase> &i) {
                             return std::string(i.param.name);
                         });

// The bend is measured in rows: it follows the print's own bend, whatever the page's size.
// A parabola of depth d read by its band centres lies within about 0.36 d of its best line
// over the middle 84 % of the width (the centres span 77 % of the half width on either side),
// and 0.47 d to 2 % of each side (88 %); the bands' own width takes a little off.
TEST(FlatPageBend, FollowsThePrint)
{
    const cv::Mat page = leftPage();
    const struct
    {
        double across;
        double share;
    } reads[] = { { 0.84, 0.3 }, { flatpage::kAcross, 0.42 } };
    for (const auto &r : reads) {
        double last = -1.0;
        for (double bend : { 0.0, 20.0, 40.0, 80.0 }) {
            cv::Mat grey;
            cv::cvtColor(bent(page, bend), grey, cv::COLOR_BGR2GRAY);
            const double measured = flatpage::printBend(grey, r.across);
            EXPECT_NEAR(measured, r.share * bend, 0.06 * bend + 2.0) << r.across << ", " << bend;
            EXPECT_GT(measured, last) << r.across;
            last = measured;
        }
    }
}

// A page bent alike is judged alike at the grid's size and enlarged four times (a 100 MP
// photo's page of 5200 rows), where the print's bend reads four times as many rows: a page
// whose print bows over its width, or rises only at its outer side (its outermost print,
// where a page's outer corner was traced short), is refused at both; the straight page passes
// at both.
TEST(FlatPageBend, SameBendAtAnySize)
{
    cv::Mat small;
    cv::cvtColor(leftPage(), small, cv::COLOR_BGR2GRAY);
    // Rows moved by shareOfRows of the page's rows times shape(u), u the column's share of the
    // width from the outer (left) side.
    const auto moved
        = [](const cv::Mat &grey, double shareOfRows, const std::function<double(double)> &shape) {
              cv::Mat mapX(grey.size(), CV_32F);
              cv::Mat mapY(grey.size(), CV_32F);
              cv::Mat dy(1, grey.cols, CV_32F);
              for (int x = 0; x < grey.cols; ++x) {
                  mapX.at<float>(0, x) = static_cast<float>(x);
                  dy.at<float>(0, x) = static_cast<float>(
                      shareOfRows * grey.rows * shape(x / static_cast<double>(grey.cols)));
              }
              for (int y = 0; y < grey.rows; ++y) {
                  mapX.row(0).copyTo(mapX.row(y));
                  cv::add(dy, cv::Scalar(y), mapY.row(y));
              }
              cv::Mat out;
              cv::remap(grey, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
              return out;
          };
    const auto straight = [](double) { return 0.0; };
    // A bow 0.5 % of the rows deep at the sides (rules about 4 px from straight at 1300 rows).
    const auto bow = [](double u) { return (2.0 * u - 1.0) * (2.0 * u - 1.0); };
    // A rise of 1.2 % of the rows at the outer side, fading out 16 % of the width in: the
    // outermost print (from 8 % in) bent, the rest straight.
    const auto outer = [](double u) {
        const double t = std::max(0.0, 1.0 - u / 0.16);
        return t * t;
    };
    // clang-format off
    const struct { const char *name; double share; std::function<double(double)> shape; bool flat; } cases[] = {
        {"straight",       0.0,   straight, true},
        {"bowed",          0.005, bow,      false},
        {"outer_side_up",  0.012, outer,    false},
    };
    // clang-format on
    for (const int scale : { 1, 4 }) {
        cv::Mat page;
        cv::resize(small, page, cv::Size(), scale, scale, cv::INTER_CUBIC);
        for (const auto &c : cases) {
            const cv::Mat grey = moved(page, c.share, c.shape);
            EXPECT_EQ(flatpage::printStraight(grey), c.flat)
                << c.name << " at " << grey.rows << " rows: bend " << flatpage::printBend(grey)
                << " of " << flatpage::bendLimit(grey.rows);
        }
    }
}

// The products of two ink profiles at many shifts, worked several shifts at a time (in SSE2
// and in AVX2 registers), are the sums taken one shift at a time in four running sums, to the
// last bit: shifts past either end, overlaps of every length modulo four, runs of shifts not
// a multiple of four or eight long.
TEST(FlatPageBend, ShiftProductsAreSummedAsOneShiftAtATime)
{
    // clang-format off
    const struct { int rows; int first; int count; } cases[] = {
        { 2100, -116, 233 }, // a page's bands: rows and search
        { 2101,  -40,  81 },
        {  999,   -5,  11 },
        {   37,  -40,  81 }, // shifts past both ends
        {    7,   -9,  19 },
        {    3,   -1,   3 },
        {    1,    0,   1 },
        {  500,  490,  13 }, // overlaps of 10 rows down to none
        {  500, -502,  13 },
    };
    // clang-format on
    cv::RNG rng(8);
    for (const auto &c : cases) {
        std::vector<double> a(static_cast<size_t>(c.rows));
        std::vector<double> b(static_cast<size_t>(c.rows));
        for (size_t y = 0; y < a.size(); ++y) {
            a[y] = rng.uniform(-40.0, 40.0);
            b[y] = rng.uniform(-40.0, 40.0);
        }
        std::vector<double> got(static_cast<size_t>(c.count), -1.0);
        flatpage::shiftProducts(a, b, c.first, c.count, got.data());
        for (int j = 0; j < c.count; ++j) {
            const int s = c.first + j;
            const int from = std::max(0, -s);
            const int to = std::min(c.rows, c.rows - s);
            double sums[4] = { 0.0, 0.0, 0.0, 0.0 };
            int y = from;
            for (; y + 4 <= to; y += 4)
                for (int k = 0; k < 4; ++k)
                    sums[k] += a[static_cast<size_t>(y + k)] * b[static_cast<size_t>(y + k + s)];
            for (; y < to; ++y)
                sums[0] += a[static_cast<size_t>(y)] * b[static_cast<size_t>(y + s)];
            const double expected = (sums[0] + sums[1]) + (sums[2] + sums[3]);
            EXPECT_EQ(got[static_cast<size_t>(j)], expected)
                << c.rows << " rows, shift " << s << " of " << c.first << " + " << c.count;
        }
    }
}

// The paper levels, many columns at a time, are the levels of each column's histogram of 64
// read from the top: sampled rows of every count modulo three and four, more of them than a
// byte counts, column ranges not a multiple of the vectors' width, all one grey, random grey,
// grey only at the levels' edges and ties at the quarter.
TEST(FlatPageShadow, PaperBinsAreTheHistogramsLevels)
{
    // clang-format off
    const struct { int rows; int cols; int x0; int x1; } sizes[] = {
        { 2400, 1700,   0, 1700 }, // a page
        { 1300,  900,   0,  900 },
        {   80,   80,   0,   80 },
        {   81,  100,   3,  100 },
        {   82,   64,   0,   64 },
        {   83,   63,   0,   63 },
        {   97,  129,  64,  129 },
        { 4000,  130,   1,  130 }, // over 255 rows sampled, and over 765
        {    5,   70,   0,   70 },
        {    2,   65,   0,   65 },
        {    1,   17,   0,   17 },
    };
    // clang-format on
    cv::RNG rng(11);
    const uchar edges[] = { 0, 3, 4, 127, 128, 251, 252, 255 };
    for (const auto &c : sizes) {
        for (int content = 0; content < 6; ++content) {
            cv::Mat grey(c.rows, c.cols, CV_8UC1);
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < c.cols; ++x) {
                    uchar &g = grey.at<uchar>(y, x);
                    switch (content) {
                    case 0:
                        g = static_cast<uchar>(rng.uniform(0, 256));
                        break;
                    case 1:
                        g = 0;
                        break;
                    case 2:
                        g = 255;
                        break;
                    case 3:
                        g = edges[rng.uniform(0, 8)];
                        break;
                    // A quarter of the rows (and one more or less by column) bright.
                    case 4:
                        g = (y % 4 == 0) || (x % 3 == 1 && y % 12 == 1) ? 200 : 90;
                        break;
                    default:
                        g = static_cast<uchar>((x * 7 + y * 13) % 256);
                        break;
                    }
                }
            std::vector<uchar> got(static_cast<size_t>(c.x1 - c.x0), 99);
            flatpage::paperBins(grey, c.x0, c.x1, got.data());
            const int y0 = c.rows / 5;
            const int y1 = c.rows - c.rows / 5;
            const int counted = (y1 - y0 + 2) / 3;
            for (int x = c.x0; x < c.x1; ++x) {
                int histogram[64] = {};
                for (int y = y0; y < y1; y += 3)
                    ++histogram[grey.at<uchar>(y, x) / 4];
                int above = 0;
                int bin = 63;
                for (; bin > 0 && (above += histogram[bin]) < counted / 4; --bin) { }
                ASSERT_EQ(got[static_cast<size_t>(x - c.x0)], bin)
                    << c.rows << " x " << c.cols << ", content " << content << ", column " << x;
            }
        }
    }
}

// The blank check's ink is the same made on the whole region at once, in the bands
// RoughDetect::whitePaper takes and in the pieces the split pages take, and the pieces judge a
// page blank, whatever their order, when the whole region holds little enough ink: blank
// paper, print, a few spots about the pieces' edges; regions of one piece and of a part of one.
TEST(FlatPageBlank, InkAlikeInBandsAndPieces)
{
    const auto spots = [](int rows, int count) {
        cv::Mat page(rows, 700, CV_8UC1, cv::Scalar(228));
        for (int k = 0; k < count; ++k)
            cv::circle(page, cv::Point(300 + 9 * k, 100 + 64 * (k % 5) + (k % 3) - 1), 3,
                       cv::Scalar(40), cv::FILLED);
        return page;
    };
    cv::Mat print;
    cv::cvtColor(leftPage(), print, cv::COLOR_BGR2GRAY);
    // clang-format off
    const struct { const char *name; cv::Mat page; } pages[] = {
        {"blank",        cv::Mat(1300, 700, CV_8UC1, cv::Scalar(228))},
        {"print",        print},
        {"few_spots",    spots(1300, 4)},
        {"many_spots",   spots(1300, 40)},
        {"short",        spots(201, 6)},
        {"one_piece",    spots(264, 6)},
        {"pieces_and_a_row", spots(393, 12)},
    };
    // clang-format on
    for (const auto &p : pages) {
        const int first = p.page.cols / 4;
        const int end = p.page.cols - 100;
        const cv::Mat region = p.page(cv::Range(100, p.page.rows - 100), cv::Range(first, end));
        const int rows = region.rows;
        const auto inBands = [&](int bandRows) {
            cv::Mat work(std::min(rows, bandRows + 2 * flatpage::kBlankReach), region.cols,
                         CV_8UC1);
            int ink = 0;
            for (int y0 = 0; y0 < rows; y0 += bandRows)
                ink += flatpage::blankInk(region, y0, std::min(rows, y0 + bandRows), work);
            return ink;
        };
        const int whole = inBands(rows);
        EXPECT_EQ(inBands(256), whole) << p.name;
        EXPECT_EQ(inBands(64), whole) << p.name;
        flatpage::BlankPieces forward(p.page, first, end);
        for (int i = 0; i < forward.pieces(); ++i)
            forward.piece(i);
        flatpage::BlankPieces backward(p.page, first, end);
        for (int i = backward.pieces() - 1; i >= 0; --i)
            backward.piece(i);
        EXPECT_EQ(forward.blank(), whole <= flatpage::kMostBlankInk) << p.name << ", ink " << whole;
        EXPECT_EQ(backward.blank(), whole <= flatpage::kMostBlankInk)
            << p.name << ", ink " << whole;
    }
}

} // namespace
