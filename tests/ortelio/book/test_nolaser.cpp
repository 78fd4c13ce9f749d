// The book path without laser lines from the photo: the export end to end on turned photos
// held by bare hands or finger cots, bad input, the caller's photo left alone, two threads, the
// pictures kept between calls freed by an empty photo.
#include "../../testpath.h"
#include "../scenecache.h"
#include "bookscene.h"
#include "pagemeasure.h"

#include "book/roughdetect.h"
#include "ortelio/ortelio.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes its allocator has handed out and not had back
// (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace pagemeasure;

struct Output
{
    int code = 99;
    cv::Mat whole;
    cv::Mat left;
    cv::Mat right;
    int info[2] = { 7, 7 };
};

Output runExport(const cv::Mat &photo, int splitPages, int cutMode, int blankCheck, int isCot)
{
    Output r;
    r.code = bookSpreadNoLaser(photo, r.whole, r.left, r.right, splitPages, r.info, cutMode,
                               blankCheck, isCot);
    return r;
}

// Both pages given, no skin left on them, each as large as the reference's within share.
void expectPagesWithoutSkin(const Output &r, const Output &reference, double share)
{
    ASSERT_EQ(r.code, 0);
    ASSERT_FALSE(r.left.empty() || r.right.empty());
    for (const auto &[page, like] :
         { std::pair { &r.left, &reference.left }, { &r.right, &reference.right } }) {
        EXPECT_LE(skinShare(*page), 0.001);
        EXPECT_NEAR(page->cols, like->cols, share * like->cols);
        EXPECT_NEAR(page->rows, like->rows, share * like->rows);
    }
}

// Whether the page's text lines run straight: found over most of the page and each spread over
// rows by at most 15 % of its spread on the unflattened page.
// *worst (if not null): the largest share of its spread before that a line keeps.
bool linesStraight(const cv::Mat &page, const bookscene::Scene &s,
                   const bookscene::PageTruth &truth, std::string *why = nullptr,
                   double *worst = nullptr)
{
    const size_t lines = s.truth.lines.size();
    int bands = 0;
    const auto centres = lineCentres(page, lines, &bands);
    if (centres[0].size() < static_cast<size_t>(0.7 * bands)) {
        if (why)
            *why = "lines not found";
        return false;
    }
    for (size_t k = 0; k < lines; ++k) {
        const double spread = spreadOf(centres[k]), before = spreadBefore(truth, s.truth.lines[k]);
        if (worst != nullptr)
            *worst = std::max(k == 0 ? 0.0 : *worst, spread / before);
        if (spread > 0.15 * before) {
            if (why)
                *why = "line " + std::to_string(k) + " spread over " + std::to_string(spread)
                    + " rows, " + std::to_string(before) + " before";
            return false;
        }
    }
    return true;
}

// Scenes are drawn once per key: photo size, turn, hands, right-page text.
const bookscene::Scene &scene(cv::Size size, double rotation, int hands, bool textRight = true)
{
    const auto key = std::make_tuple(size.width, size.height, rotation, hands, textRight);
    return scenecache::get<bookscene::Scene>("nolaser", key, [&] {
        bookscene::Options o;
        o.photo = size;
        o.curl = 0.18;
        o.crest = 0.25;
        o.rotation = rotation;
        o.hands = hands;
        o.textRight = textRight;
        o.finishSpread = false;
        o.seed = static_cast<unsigned>(size.width + 10 * hands + 100 * rotation);
        return bookscene::make(o);
    });
}

struct PathCase
{
    const char *name;
    cv::Size size;
    double rotation;
    int hands; // 1 bare, 2 finger cots
    int splitPages;
    int cutMode;
};

class NoLaserPath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(NoLaserPath, PhotoBecomesFlatPagesWithoutFingers)
{
    const PathCase &c = GetParam();
    const bookscene::Scene &s = scene(c.size, c.rotation, c.hands);
    const Output r = runExport(s.photo, c.splitPages, c.cutMode, 1, c.hands == 2 ? 1 : 0);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.info[0], 0);
    EXPECT_EQ(r.info[1], 0);
    const int side = (s.truth.right.to - s.truth.right.from) / 60;
    if (c.splitPages == 0) {
        ASSERT_FALSE(r.whole.empty());
        EXPECT_TRUE(r.left.empty() && r.right.empty());
        EXPECT_LE(skinShare(r.whole), 0.001);
        const Marks m = findMarks(r.whole, side);
        EXPECT_EQ(m.squares, 1);
        EXPECT_EQ(m.discs, 1);
        return;
    }
    ASSERT_FALSE(r.left.empty());
    ASSERT_FALSE(r.right.empty());
    EXPECT_TRUE(r.whole.empty());
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page == 0 ? "left page" : "right page");
        const cv::Mat &out = page == 0 ? r.left : r.right;
        const bookscene::PageTruth &truth = page == 0 ? s.truth.left : s.truth.right;
        EXPECT_LE(skinShare(out), 0.001);
        std::string why;
        EXPECT_TRUE(linesStraight(out, s, truth, &why)) << why;
        // The marks lie 3 % of a page width from the gutter: each on its own page.
        const Marks m = findMarks(out, side);
        EXPECT_EQ(m.squares, page == 0 ? 1 : 0);
        EXPECT_EQ(m.discs, page == 0 ? 0 : 1);
    }
}

// clang-format off
const PathCase kPathCases[] = {
    {"large_bare_split",       {4000, 3000},  3.0, 1, 1, 0},
    {"large_cots_whole_cut",   {4000, 3000}, -4.0, 2, 0, 2},
    {"small_bare_whole_cut",   {1600, 1200},  2.0, 1, 0, 2},
    {"small_cots_split",       {1600, 1200}, -5.0, 2, 1, 0},
    {"portrait_bare_split_cut",{3000, 4000},  4.0, 1, 1, 2},
    {"portrait_cots_split",    {3000, 4000}, -2.5, 2, 1, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Photos, NoLaserPath, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase> &i) {
                             return std::string(i.param.name);
                         });

// Finger-cot mode chosen for bare fingers: the cot detector doesn't see them, and the pages
// come out as bare-finger mode gives them, without the fingertips (which stayed on the pages,
// 0.3 to 0.8 % of them, the outer margin cut off under them).
TEST(NoLaserPath, CotModeOnBareFingersGivesThePagesWithoutThem)
{
    for (const PathCase &c : kPathCases) {
        if (c.hands != 1)
            continue;
        SCOPED_TRACE(c.name);
        const bookscene::Scene &s = scene(c.size, c.rotation, 1);
        const Output bare = runExport(s.photo, 1, c.cutMode, 1, 0);
        const Output r = runExport(s.photo, 1, c.cutMode, 1, 1);
        ASSERT_EQ(bare.code, 0);
        expectPagesWithoutSkin(r, bare, 0.01);
        if (HasFatalFailure())
            return;
        std::string why;
        EXPECT_TRUE(linesStraight(r.left, s, s.truth.left, &why)) << why;
    }
}

// Columns from a page's outer side to its print, as a share of its width: the median over the
// rows that hold ink within its outer quarter (the rules' rows; the set page's margin is 2 %).
double outerMargin(const cv::Mat &page, bool outerLeft)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    std::vector<int> firsts;
    for (int y = 0; y < grey.rows; ++y) {
        const uchar *g = grey.ptr<uchar>(y);
        for (int k = 0; k < grey.cols / 4; ++k)
            if (g[outerLeft ? k : grey.cols - 1 - k] < 100) {
                firsts.push_back(k);
                break;
            }
    }
    if (firsts.empty())
        return 0.0;
    std::nth_element(firsts.begin(), firsts.begin() + firsts.size() / 2, firsts.end());
    return static_cast<double>(firsts[firsts.size() / 2]) / grey.cols;
}

// Finger cots over the outer edges of a turned book, in either finger mode: the pages keep
// their outer margin, 1 to 2 % of their width (the cot detector's box, cleared along columns
// beside the cots, cut the book's outer sides: cot mode's pages came out 2 to 4 % narrower,
// their print running from their outer column).
TEST(NoLaserPath, CotsLeaveThePagesTheirOuterMargin)
{
    for (const PathCase &c : kPathCases) {
        if (c.hands != 2)
            continue;
        const bookscene::Scene &s = scene(c.size, c.rotation, 2);
        for (int isCot : { 0, 1 }) {
            SCOPED_TRACE(std::string(c.name) + (isCot ? ", cot mode" : ", bare-finger mode"));
            const Output r = runExport(s.photo, 1, 0, 1, isCot);
            ASSERT_EQ(r.code, 0);
            ASSERT_FALSE(r.left.empty() || r.right.empty());
            EXPECT_GE(outerMargin(r.left, true), 0.005);
            EXPECT_GE(outerMargin(r.right, false), 0.005);
            EXPECT_LE(skinShare(r.left), 0.001);
            EXPECT_LE(skinShare(r.right), 0.001);
        }
    }
}

TEST(NoLaserPath, BlankRightPageIsReported)
{
    const bookscene::Scene &s = scene({ 1600, 1200 }, 3.0, 1, false);
    const Output r = runExport(s.photo, 1, 0, 1, 0);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.info[0], 0);
    EXPECT_EQ(r.info[1], 1);
}

// One flat sheet, turned by 3 degrees on the desk: no spine to split at. Asked for pages it
// gives one, the left, which is the whole: the sheet upright with straight lines.
TEST(NoLaserPath, FlatPageComesOutWithStraightLines)
{
    cv::RNG rng(5);
    const cv::Mat sheet = bookscene::pageTexture(cv::Size(760, 1000), false, true, 200.0, rng);
    cv::Mat photo(1200, 1600, CV_8UC3, cv::Scalar::all(25));
    cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(380.0f, 500.0f), 3.0, 1.0);
    turn.at<double>(0, 2) += 800.0 - 380.0;
    turn.at<double>(1, 2) += 600.0 - 500.0;
    cv::warpAffine(sheet, photo, turn, photo.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    bookscene::noiseAndJpeg(photo, rng, 3.0, 85);
    const Output split = runExport(photo, 1, 0, 0, 0);
    EXPECT_EQ(split.code, 0);
    EXPECT_TRUE(split.right.empty() && split.whole.empty());
    const Output r = runExport(photo, 0, 0, 0, 0);
    ASSERT_EQ(r.code, 0);
    ASSERT_FALSE(r.whole.empty());
    ASSERT_EQ(split.left.size(), r.whole.size());
    EXPECT_EQ(cv::norm(split.left, r.whole, cv::NORM_INF), 0.0);
    EXPECT_NEAR(r.whole.cols, 760 * 1.6, 64); // drawn 1.6 times larger from a photo this small
    int bands = 0;
    const auto centres = lineCentres(r.whole, bookscene::lineFractions().size(), &bands);
    ASSERT_GE(centres[0].size(), static_cast<size_t>(0.7 * bands));
    for (const auto &rows : centres)
        EXPECT_LE(spreadOf(rows), 4.0);
}

TEST(NoLaserPath, GalleryPictures)
{
    const bookscene::Scene &s = scene({ 1600, 1200 }, -5.0, 2);
    const Output r = runExport(s.photo, 1, 0, 1, 1);
    ASSERT_EQ(r.code, 0);
    const std::filesystem::path dir = std::filesystem::path(testPath("TEST_GALLERY_DIR")) / "book";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(cv::imwrite((dir / "nolaser_photo.png").string(), s.photo));
    EXPECT_TRUE(cv::imwrite((dir / "nolaser_left.png").string(), r.left));
    EXPECT_TRUE(cv::imwrite((dir / "nolaser_right.png").string(), r.right));
}

// --- bad input -------------------------------------------------------------------------------

struct BadCase
{
    const char *name;
    cv::Mat (*make)();
    int isCot;
    int code; // 1: any code, no crash
};

cv::Mat colour(int cols, int rows, cv::Scalar c)
{
    return cv::Mat(rows, cols, CV_8UC3, c);
}

// clang-format off
const BadCase kBadCases[] = {
    {"empty",         [] { return cv::Mat(); }, 0, -1},
    {"cols_800",      [] { return colour(800, 600, cv::Scalar::all(200)); }, 0, -2},
    {"cols_801_row_1",[] { return colour(801, 1, cv::Scalar::all(200)); }, 0, -2},
    {"cols_801_rows_3",[] { return colour(801, 3, cv::Scalar::all(200)); }, 0, -2},
    {"wide_4000x2",   [] { return colour(4000, 2, cv::Scalar::all(200)); }, 0, -2},
    {"tall_2x4000",   [] { return colour(2, 4000, cv::Scalar::all(200)); }, 0, -2},
    {"grey",          [] { return cv::Mat(1200, 1600, CV_8UC1, cv::Scalar(200)); }, 0, -2},
    {"sixteen_bit",   [] { return cv::Mat(1200, 1600, CV_16UC3, cv::Scalar::all(50000)); }, 0, -2},
    {"dark_desk",     [] { return colour(1600, 1200, cv::Scalar(25, 26, 24)); }, 0, -2},
    {"dark_desk_cot", [] { return colour(1600, 1200, cv::Scalar(25, 26, 24)); }, 1, -2},
    {"blue_frame_cot",[] { return colour(1600, 1200, cv::Scalar(120, 0, 0)); }, 1, -2},
    {"white_frame",   [] { return colour(1600, 1200, cv::Scalar::all(255)); }, 0, 1},
    {"white_frame_cot",[] { return colour(1600, 1200, cv::Scalar::all(255)); }, 1, 1},
};
// clang-format on

class BadInput : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(BadInput, GivesItsCodeAndNoOutput)
{
    const BadCase &c = GetParam();
    const cv::Mat photo = c.make();
    Output r;
    r.whole = cv::Mat(3, 3, CV_8UC3); // stale outputs from an earlier call
    r.left = r.whole.clone();
    r.right = r.whole.clone();
    r.code = bookSpreadNoLaser(photo, r.whole, r.left, r.right, 1, nullptr, 0, 1, c.isCot);
    if (c.code == 1) {
        EXPECT_TRUE(r.code == 0 || r.code == -2) << r.code;
    } else {
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.whole.empty() && r.left.empty() && r.right.empty());
    }
    // The worker itself, straight: no exception whatever the picture.
    RoughDetect rd;
    cv::Mat own = photo.clone();
    EXPECT_NO_THROW(rd.detect(own, r.whole, r.left, r.right, 1, r.info, 0, 1, 1, c.isCot == 1));
}

INSTANTIATE_TEST_SUITE_P(Pictures, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase> &i) {
                             return std::string(i.param.name);
                         });

// Share of a page's pixels of strong colour (channels more than 120 apart): the band's bars,
// none of the paper's or the print's.
double colourShare(const cv::Mat &page)
{
    long n = 0;
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
            n += std::max({ p[0], p[1], p[2] }) - std::min({ p[0], p[1], p[2] }) > 120;
        }
    return static_cast<double>(n) / page.total();
}

// The darkest of a page's four sides, each the mean grey of its outermost 1 %, over the page's
// median grey: the base (or the band's dark) along a side is under 0.6 of the paper.
double darkestSide(const cv::Mat &page)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    std::vector<uchar> all(grey.begin<uchar>(), grey.end<uchar>());
    std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
    const double paper = std::max<double>(1, all[all.size() / 2]);
    const int dy = std::max(1, grey.rows / 100);
    const int dx = std::max(1, grey.cols / 100);
    const cv::Rect sides[4] = { { 0, 0, grey.cols, dy },
                                { 0, grey.rows - dy, grey.cols, dy },
                                { 0, 0, dx, grey.rows },
                                { grey.cols - dx, 0, dx, grey.rows } };
    double darkest = 1.0;
    for (const cv::Rect &r : sides)
        darkest = std::min(darkest, cv::mean(grey(r))[0] / paper);
    return darkest;
}

// Something bright at the picture's edge beside the book (a camera's colour band, a ruler,
// a card, the machine's frame): the book is found, not the frame, and its pages come out as
// they do without it: of its size, their rules straight, nothing of the band's colours or of
// the base along a side. A book whose foot (or head) runs on under the band has lost the edge
// its pages are flattened by: they are flattened from the edge carried on under the band from
// the other one, and come out the same way. A case marked refused is refused, with no page
// given.
struct EdgeCase
{
    const char *name;
    bookscene::Options::Edge edge;
    int isCot;
    bool refused;
    // The book's size: at 0.993 its foot touches the band's top row (rows 2152 and 2154); at
    // 1.0 it runs on 6 rows under the band, at 1.01 16 rows, over a quarter and two fifths of
    // the left page's width (flattened by the band's row, its lowest lines came out bent,
    // spread over 5.4 rows where 3.5 are allowed).
    double pageSize = 0.993;
    // The machine's frame's depth (a share of the photo's rows; 0: its usual eighteenth).
    double frameDepth = 0.0;
    // The pages' curl and the book's turn. At 1.025 of its size, curl 0.06 and turned 1 degree
    // the foot lies flat along the band's blur from the left page's outer corner and runs up to
    // 8 rows under the band by the crests: the corner, which the other edge's trace stops short
    // of, was left unpainted and the left page's lowest lines came out bent (a line spread over
    // 3.2 rows where 2.1 are allowed). Level, at 1.015 and curl 0.08, the part under the band
    // lies past what the seen edge's line saw: the spread was flattened by the band's row, its
    // lines spread over 3.8 rows where 2.8 are allowed. Turned the other way at 1.025 and curl
    // 0.1 the foot runs 29 rows under the band (refused before).
    double curl = 0.10;
    double rotation = 1.0;
};

class BrightEdge : public ::testing::TestWithParam<EdgeCase>
{
};

const bookscene::Scene &edgeScene(bookscene::Options::Edge edge, double pageSize,
                                  double frameDepth = 0.0, double curl = 0.10,
                                  double rotation = 1.0)
{
    const auto key = std::make_tuple(static_cast<int>(edge), pageSize, frameDepth, curl, rotation);
    return scenecache::get<bookscene::Scene>("nolaser-edge", key, [&] {
        bookscene::Options o;
        o.photo = cv::Size(3264, 2448);
        o.seed = 3;
        o.rotation = rotation;
        o.edge = edge;
        o.pageSize = pageSize;
        o.frameDepth = frameDepth;
        o.curl = curl;
        return bookscene::make(o);
    });
}

TEST_P(BrightEdge, FindsTheBookNotTheFrame)
{
    const EdgeCase &c = GetParam();
    const Output plain = runExport(
        edgeScene(bookscene::Options::Edge::None, c.pageSize, 0.0, c.curl, c.rotation).photo, 1, 0,
        0, c.isCot);
    ASSERT_EQ(plain.code, 0);
    const bookscene::Scene &s = edgeScene(c.edge, c.pageSize, c.frameDepth, c.curl, c.rotation);
    const Output r = runExport(s.photo, 1, 0, 0, c.isCot);
    if (r.code != 0) {
        std::printf("%s: refused, code %d\n", c.name, r.code);
        EXPECT_TRUE(c.refused) << "refused, code " << r.code;
        EXPECT_TRUE(r.left.empty() && r.right.empty() && r.whole.empty());
        return;
    }
    EXPECT_FALSE(c.refused) << "gives pages where it was refused: judge them and unmark it";
    ASSERT_FALSE(r.left.empty() || r.right.empty());
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left page" : "right page");
        const cv::Mat &page = side == 0 ? r.left : r.right;
        const cv::Mat &reference = side == 0 ? plain.left : plain.right;
        const bookscene::PageTruth &truth = side == 0 ? s.truth.left : s.truth.right;
        EXPECT_NEAR(page.cols, reference.cols, 0.04 * reference.cols);
        EXPECT_NEAR(page.rows, reference.rows, 0.04 * reference.rows);
        std::string why;
        double worst = 0.0;
        EXPECT_TRUE(linesStraight(page, s, truth, &why, &worst)) << why;
        std::printf("%s, %s page: lines keep up to %.1f %% of their spread\n", c.name,
                    side == 0 ? "left" : "right", 100.0 * worst);
        EXPECT_LE(colourShare(page), 1e-4);
        EXPECT_GE(darkestSide(page), 0.6);
    }
}

// clang-format off
const EdgeCase kEdges[] = {
    {"colour_band", bookscene::Options::Edge::Band, 0, false},
    {"ruler",       bookscene::Options::Edge::Ruler, 0, false},
    {"card",        bookscene::Options::Edge::Card, 0, false},
    {"frame",       bookscene::Options::Edge::Frame, 0, false},
    {"colour_band_cots", bookscene::Options::Edge::Band, 1, false},
    {"ruler_cots",  bookscene::Options::Edge::Ruler, 1, false},
    {"foot_under_band",       bookscene::Options::Edge::Band, 0, false, 1.0},
    {"foot_under_band_cots",  bookscene::Options::Edge::Band, 1, false, 1.0},
    {"foot_deeper_under_band", bookscene::Options::Edge::Band, 0, false, 1.01},
    {"foot_deeper_under_band_cots", bookscene::Options::Edge::Band, 1, false, 1.01},
    {"head_under_frame",      bookscene::Options::Edge::Frame, 0, false, 1.0, 0.122},
    {"head_under_frame_cots", bookscene::Options::Edge::Frame, 1, false, 1.0, 0.122},
    {"flat_foot_under_band",  bookscene::Options::Edge::Band, 0, false, 1.025, 0.0, 0.06},
    {"flat_foot_under_band_cots", bookscene::Options::Edge::Band, 1, false, 1.025, 0.0, 0.06},
    {"level_foot_under_band", bookscene::Options::Edge::Band, 0, false, 1.015, 0.0, 0.08, 0.0},
    {"foot_far_under_band",   bookscene::Options::Edge::Band, 0, false, 1.025, 0.0, 0.10, -1.0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Photos, BrightEdge, ::testing::ValuesIn(kEdges),
                         [](const ::testing::TestParamInfo<EdgeCase> &i) {
                             return std::string(i.param.name);
                         });

// A gently curled book (curl 0.04) turned 1 degree, 1.02 of its size: its foot ends a row or two
// short of the band's blur, over the band's bright bars. Its rules keep to the same book's clear
// of the band within a row (the bar's colour edge was taken for the left page's foot: a rule
// spread over 10.7 rows against 1.9, the lines stepped where the green bar meets the magenta).
TEST(BrightEdge, FootShortOfTheBandKeepsItsLines)
{
    using Edge = bookscene::Options::Edge;
    const Output plain = runExport(edgeScene(Edge::None, 1.02, 0.0, 0.04).photo, 1, 0, 0, 0);
    const bookscene::Scene &s = edgeScene(Edge::Band, 1.02, 0.0, 0.04);
    const Output r = runExport(s.photo, 1, 0, 0, 0);
    ASSERT_EQ(plain.code, 0);
    ASSERT_EQ(r.code, 0);
    const size_t lines = s.truth.lines.size();
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left page" : "right page");
        int bands = 0;
        const auto found = lineCentres(side == 0 ? r.left : r.right, lines, &bands);
        const auto clear = lineCentres(side == 0 ? plain.left : plain.right, lines, &bands);
        ASSERT_GE(found[0].size(), 0.7 * bands);
        ASSERT_GE(clear[0].size(), 0.7 * bands);
        for (size_t k = 0; k < lines; ++k)
            EXPECT_LE(spreadOf(found[k]), spreadOf(clear[k]) + 1.0) << "line " << k;
    }
}

// Print set down to the page's foot (word blocks in a row 1.5 % of the page's height above its
// edge), and the foot 16 rows under the band: the print lies by the band (6 rows above it at the
// page's deepest), and what the band hides may hold more of it. No page may come out with its
// edge carried on under the band there (its last rows plain paper): the spread is refused. The
// same book without the band gives its pages.
TEST(BrightEdge, PrintUnderTheBandIsRefused)
{
    using Edge = bookscene::Options::Edge;
    const auto photo = [](Edge edge) -> const cv::Mat & {
        return scenecache::get<bookscene::Scene>(
                   "nolaser-edge-print", static_cast<int>(edge),
                   [&] {
                       bookscene::Options o;
                       o.photo = cv::Size(3264, 2448);
                       o.seed = 3;
                       o.rotation = 1.0;
                       o.edge = edge;
                       o.pageSize = 1.01;
                       o.texture = [](cv::Size size, bool) {
                           cv::Mat page(size, CV_8UC3, cv::Scalar(229, 232, 234));
                           const int h = std::max(3, size.height / 150);
                           for (const double t : { 0.06, 0.5, 0.95, 0.985 })
                               for (int x = size.width / 20; x < size.width * 19 / 20;
                                    x += size.width / 12)
                                   cv::rectangle(page,
                                                 cv::Rect(x,
                                                          static_cast<int>(t * size.height) - h / 2,
                                                          size.width / 14, h),
                                                 cv::Scalar(35, 35, 38), cv::FILLED);
                           return page;
                       };
                       return bookscene::make(o);
                   })
            .photo;
    };
    for (const int isCot : { 0, 1 }) {
        SCOPED_TRACE(isCot ? "cot mode" : "bare-finger mode");
        const Output plain = runExport(photo(Edge::None), 1, 0, 0, isCot);
        EXPECT_EQ(plain.code, 0);
        EXPECT_FALSE(plain.left.empty() || plain.right.empty());
        const Output r = runExport(photo(Edge::Band), 1, 0, 0, isCot);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.left.empty() && r.right.empty() && r.whole.empty());
    }
}

// Fingers, bare (in bare-finger mode) or in cots (in cot mode), holding a book with something
// bright beside it: they are painted out of the pages as they are without it, which are given
// whole at every cut mode (the cots once stayed on the pages beside a card or the machine's
// frame, and beside the band the left page lost a quarter of its width at cut mode 2; a hand
// reaching in across the ruler joined it to the book, which was refused in both modes).
TEST(BrightEdge, FingersBesideThingsArePaintedOut)
{
    using Edge = bookscene::Options::Edge;
    const auto photo = [](Edge edge, int hands) -> const cv::Mat & {
        const auto key = std::make_tuple(static_cast<int>(edge), hands);
        return scenecache::get<bookscene::Scene>("nolaser-edge-hands", key,
                                                 [&] {
                                                     bookscene::Options o;
                                                     o.photo = cv::Size(1600, 1200);
                                                     o.seed = 3;
                                                     o.rotation = 1.0;
                                                     o.edge = edge;
                                                     o.hands = hands;
                                                     o.pageSize = 0.97;
                                                     return bookscene::make(o);
                                                 })
            .photo;
    };
    for (int hands : { 1, 2 })
        for (int cutMode : { 0, 2 }) {
            const int isCot = hands == 2 ? 1 : 0;
            const Output plain = runExport(photo(Edge::None, hands), 1, cutMode, 1, isCot);
            ASSERT_EQ(plain.code, 0);
            for (const auto &[edge, name] :
                 { std::pair { Edge::Band, "band" }, std::pair { Edge::Card, "card" },
                   std::pair { Edge::Frame, "frame" }, std::pair { Edge::Ruler, "ruler" } }) {
                SCOPED_TRACE(std::string(name) + (isCot ? ", cots" : ", bare") + ", cut mode "
                             + std::to_string(cutMode));
                expectPagesWithoutSkin(runExport(photo(edge, hands), 1, cutMode, 1, isCot), plain,
                                       0.04);
            }
        }
}

// The synthetic book camera's frame: the photo with sensor noise above its band along the
// bottom (colour bars, the frame number, a bit code) and the band's 4 px white sweep line at
// column sweep, as the camera draws them.
cv::Mat sweepFrame(const cv::Mat &still, const cv::Mat &noise, int sweep)
{
    // clang-format off
    const cv::Scalar bars[8] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                                {235, 16, 235}, {16, 16, 235}, {235, 16, 16}, {16, 16, 16}};
    // clang-format on
    const int h = still.rows;
    const int w = still.cols;
    const int top = h * 88 / 100;
    const int bh = h - top;
    const unsigned number = static_cast<unsigned>(sweep / 8);
    cv::Mat frame(h, w, CV_8UC3);
    cv::add(still.rowRange(0, top), noise.rowRange(0, top), frame.rowRange(0, top));
    cv::Mat band = frame.rowRange(top, h);
    band.setTo(cv::Scalar::all(28));
    for (int b = 0; b < 8; ++b)
        band.colRange(b * w * 2 / 5 / 8, (b + 1) * w * 2 / 5 / 8).setTo(bars[b]);
    band.colRange(sweep, std::min(w, sweep + 4)).setTo(cv::Scalar::all(255));
    const int codeLeft = w * 7 / 10;
    const int cell = (w - codeLeft) / 16;
    for (int c = 0; c < 16; ++c)
        band(cv::Rect(codeLeft + c * cell + 1, bh / 4, cell - 2, bh / 2))
            .setTo(cv::Scalar::all((number >> (15 - c)) & 1u ? 255 : 0));
    const double scale = bh / 40.0;
    cv::putText(frame, std::to_string(number), cv::Point(w * 2 / 5 + bh / 3, top + bh * 3 / 4),
                cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar::all(255),
                std::max(1, static_cast<int>(scale * 2)));
    return frame;
}

// The camera's sweep line moves along its band, under the book's lower edge, which the
// band's top row touches: a thin bright line standing on the book's edge, on a dark part of
// the band, inside a colour bar or across the frame number, changes nothing. Every frame gives
// both pages, their rules as straight as the set page's (judged against the scene's own
// lines), at the camera's size and at a small one (where the line, 4 px wide, is two pixels of
// the working picture and joins the frame number's digits to the book; and where the book's
// lower edge dips to the band, the line's stub under it must not read as the gutter's dip).
// Frames refused and frames whose pages come out bent are counted and printed: none may be (the
// line's stub below the book's edge once read as the gutter's dip: the split ran across the right
// page, and the pages' bend checks passed some of them).
struct SweepCamera
{
    const char *name;
    cv::Size size;
    unsigned seed;
    int step;
};

class SweepLine : public ::testing::TestWithParam<SweepCamera>
{
};

TEST_P(SweepLine, EveryFrameGivesPages)
{
    const SweepCamera &camera = GetParam();
    bookscene::Options o;
    o.photo = camera.size;
    o.seed = camera.seed;
    const bookscene::Scene s = bookscene::make(o);
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", s.photo, jpeg, { cv::IMWRITE_JPEG_QUALITY, 90 });
    cv::Mat still = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    cv::subtract(still, cv::Scalar::all(3), still);
    cv::Mat noise(still.size(), CV_8UC3);
    cv::RNG(camera.seed).fill(noise, cv::RNG::UNIFORM, 0, 8);
    int refused = 0;
    int bent = 0;
    for (int sweep = 8; sweep < still.cols; sweep += camera.step) {
        cv::Mat whole, left, right;
        int info[2] = { 0, 0 };
        const int code = bookSpreadNoLaser(sweepFrame(still, noise, sweep), whole, left, right, 1,
                                           info, 0, 1, 0);
        if (code != 0) {
            ++refused;
            std::printf("sweep line at column %d: refused, code %d\n", sweep, code);
            EXPECT_TRUE(left.empty() && right.empty() && whole.empty()) << "column " << sweep;
            continue;
        }
        ASSERT_FALSE(left.empty() || right.empty()) << "column " << sweep;
        for (int page = 0; page < 2; ++page) {
            const bookscene::PageTruth &truth = page == 0 ? s.truth.left : s.truth.right;
            if (!linesStraight(page == 0 ? left : right, s, truth)) {
                ++bent;
                std::printf("sweep line at column %d: %s page bent\n", sweep,
                            page == 0 ? "left" : "right");
                break;
            }
        }
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(bent, 0);
}

// Each camera apart, so they run side by side.
const SweepCamera kSweepCameras[] = { { "camera_3264_seed3", { 3264, 2448 }, 3, 48 },
                                      { "small_seed3", { 1600, 1200 }, 3, 8 },
                                      { "small_seed5", { 1600, 1200 }, 5, 8 },
                                      { "small_seed8", { 1600, 1200 }, 8, 8 } };
INSTANTIATE_TEST_SUITE_P(Cameras, SweepLine, ::testing::ValuesIn(kSweepCameras),
                         [](const ::testing::TestParamInfo<SweepCamera> &info) {
                             return std::string(info.param.name);
                         });

TEST(NoLaserPath, BgraGivesTheBgrResult)
{
    const bookscene::Scene &s = scene({ 1600, 1200 }, 2.0, 1);
    cv::Mat bgra;
    cv::cvtColor(s.photo, bgra, cv::COLOR_BGR2BGRA);
    const Output a = runExport(s.photo, 1, 0, 1, 0);
    const Output b = runExport(bgra, 1, 0, 1, 0);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    EXPECT_EQ(cv::norm(a.left, b.left, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(a.right, b.right, cv::NORM_INF), 0.0);
}

// --- the caller's photo, threads ---------------------------------------------------------------

TEST(NoLaserPath, CallersPhotoStaysAsItWas)
{
    for (int hands : { 1, 2 }) {
        const bookscene::Scene &s = scene({ 1600, 1200 }, -5.0, hands);
        const cv::Mat before = s.photo.clone();
        const Output r = runExport(s.photo, 1, 0, 1, hands == 2 ? 1 : 0);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(cv::norm(s.photo, before, cv::NORM_INF), 0.0) << "hands " << hands;
    }
}

TEST(NoLaserPath, TwoThreadsGetTheOneThreadResults)
{
    const bookscene::Scene &a = scene({ 1600, 1200 }, 2.0, 1);
    const bookscene::Scene &b = scene({ 1600, 1200 }, -5.0, 2);
    const Output aloneA = runExport(a.photo, 1, 0, 1, 0);
    const Output aloneB = runExport(b.photo, 0, 2, 1, 1);
    Output bothA;
    Output bothB;
    std::thread t1([&] {
        for (int i = 0; i < 2; ++i)
            bothA = runExport(a.photo, 1, 0, 1, 0);
    });
    std::thread t2([&] {
        for (int i = 0; i < 2; ++i)
            bothB = runExport(b.photo, 0, 2, 1, 1);
    });
    t1.join();
    t2.join();
    ASSERT_EQ(bothA.code, 0);
    ASSERT_EQ(bothB.code, 0);
    EXPECT_EQ(cv::norm(aloneA.left, bothA.left, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(aloneA.right, bothA.right, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(aloneB.whole, bothB.whole, cv::NORM_INF), 0.0);
}

// The same picture, or both none, byte for byte.
bool samePicture(const cv::Mat &a, const cv::Mat &b)
{
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// The bytes the process holds: its resident set once the allocator has given back what it
// can; under AddressSanitizer, whose quarantine keeps freed blocks resident, the bytes its
// allocator has handed out and not had back.
size_t heldBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

struct KeptCase
{
    const char *name;
    int hands; // 1 bare, 2 finger cots
    int splitPages;
};

class KeptPictures : public ::testing::TestWithParam<KeptCase>
{
};

// An empty photo frees the photo's copy and the work pictures the worker keeps between calls
// (at least twice the photo's size), and the next call, which makes them again, gives the same
// pages.
TEST_P(KeptPictures, EmptyPhotoFreesThemAndTheNextPagesAreTheSame)
{
    const KeptCase &c = GetParam();
    const bookscene::Scene &s = scene({ 1600, 1200 }, 2.0, c.hands);
    const int isCot = c.hands == 2 ? 1 : 0;
    const Output before = runExport(s.photo, c.splitPages, 0, 1, isCot);
    ASSERT_EQ(before.code, 0);
    const size_t kept = heldBytes();
    cv::Mat whole, left, right;
    int info[2] = { 7, 7 };
    EXPECT_EQ(bookSpreadNoLaser(cv::Mat(), whole, left, right, c.splitPages, info, 0, 1, isCot),
              -1);
    EXPECT_TRUE(whole.empty() && left.empty() && right.empty());
    EXPECT_EQ(info[0], 7);
    const size_t freed = heldBytes();
    const size_t photoBytes = s.photo.total() * s.photo.elemSize();
    EXPECT_GE(kept, freed + 2 * photoBytes)
        << "kept " << (kept >> 20) << " MB, after the empty call " << (freed >> 20) << " MB";
    // A second empty call finds nothing to free.
    EXPECT_EQ(bookSpreadNoLaser(cv::Mat(), whole, left, right, c.splitPages, info, 0, 1, isCot),
              -1);
    for (int call = 0; call < 2; ++call) {
        const Output after = runExport(s.photo, c.splitPages, 0, 1, isCot);
        ASSERT_EQ(after.code, 0);
        EXPECT_TRUE(samePicture(before.whole, after.whole)) << "call " << call;
        EXPECT_TRUE(samePicture(before.left, after.left)) << "call " << call;
        EXPECT_TRUE(samePicture(before.right, after.right)) << "call " << call;
        EXPECT_EQ(before.info[0], after.info[0]);
        EXPECT_EQ(before.info[1], after.info[1]);
    }
}

// clang-format off
const KeptCase kKeptCases[] = {
    { "bare_pages", 1, 1 },
    { "bare_whole", 1, 0 },
    { "cots_pages", 2, 1 },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Calls, KeptPictures, ::testing::ValuesIn(kKeptCases),
                         [](const auto &info) { return std::string(info.param.name); });

class ThreadCounts : public ::testing::TestWithParam<PathCase>
{
};

// The path splits its work by OpenCV's thread count (pages one per thread or each on all
// threads, bands of rows, the strips and regions of the front end): every count gives the
// pages of one thread.
TEST_P(ThreadCounts, EveryCountGivesTheOneThreadPages)
{
    const PathCase &c = GetParam();
    const bookscene::Scene &s = scene(c.size, c.rotation, c.hands);
    const int before = cv::getNumThreads();
    const auto run = [&](int threads) {
        cv::setNumThreads(threads);
        return runExport(s.photo, c.splitPages, c.cutMode, 1, c.hands == 2 ? 1 : 0);
    };
    const Output one = run(1);
    ASSERT_EQ(one.code, 0);
    for (int threads : { 2, 3, 4, 8 }) {
        SCOPED_TRACE(threads);
        const Output many = run(threads);
        EXPECT_EQ(many.code, one.code);
        EXPECT_EQ(many.info[0], one.info[0]);
        EXPECT_EQ(many.info[1], one.info[1]);
        EXPECT_TRUE(samePicture(many.whole, one.whole));
        EXPECT_TRUE(samePicture(many.left, one.left));
        EXPECT_TRUE(samePicture(many.right, one.right));
    }
    cv::setNumThreads(before);
}

// clang-format off
const PathCase kThreadCases[] = {
    {"large_bare_split",        {4000, 3000},  3.0, 1, 1, 0},
    {"small_cots_whole_cut",    {1600, 1200}, -5.0, 2, 0, 2},
    {"portrait_bare_split_cut", {3000, 4000},  4.0, 1, 1, 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Photos, ThreadCounts, ::testing::ValuesIn(kThreadCases),
                         [](const ::testing::TestParamInfo<PathCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
