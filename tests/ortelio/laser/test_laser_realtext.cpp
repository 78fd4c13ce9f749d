// The laser path on pages of real typeset text, with the laser curves each machine type's own
// planes draw on the curled paper: a book comes out as two flat pages, and what the path
// cannot make into pages of the book is refused (-2, no outputs): a single curled sheet split
// at a bend inside its text, and on a small photo a crop of one page cut in two halves.
#include "../scenecache.h"
#include "book/flatpage.h"
#include "laser/redlinedell.h"
#include "laserlines.h"
#include "laserscene.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <initializer_list>
#include <limits>

#include <string>
#include <tuple>

namespace {

// A spread (or, with sheet, one curled sheet) of real text under the lasers of machine type
// type, its photo width columns wide (2600 flattens through the lines only; narrower photos
// may fall back on a crop).
laserscene::Scene laserScene(int type, int width, bool sheet)
{
    return scenecache::once<laserscene::Scene>(
        "realtext-laser", std::make_tuple(type, width, sheet), [&] {
            laserscene::Options o;
            o.machineType = type;
            o.seed = (sheet ? 700u : 500u) + static_cast<unsigned>(type);
            o.tiltDegrees = 0.0f;
            o.printByArc = true;
            o.realText = !sheet;
            o.singleSheet = sheet;
            o.photoScale = laserscene::photoScaleFor(type, width);
            return laserscene::render(o);
        });
}

// A book of real text under machine type type's lasers, its photo 2000 columns wide.
laserscene::Scene realTextBook(int type, unsigned seed, float curl, float turn = 0.0f)
{
    laserscene::Options o;
    o.machineType = type;
    o.seed = seed;
    o.tiltDegrees = 0.0f;
    o.printByArc = true;
    o.realText = true;
    o.curl = curl;
    o.spineTilt = turn;
    o.photoScale = laserscene::photoScaleFor(type, 2000);
    return laserscene::render(o);
}

// A 1600 x 1200 photo of a real-text spread whose gutter shadow parts the pages, so that the
// brightest region is one page; the frames are the photo at working size, the lit one with
// four red stripes along the text lines.
struct PhotoAndFrames
{
    cv::Mat photo;
    cv::Mat plain;
    cv::Mat laser;
    template<class A> void fields(A &a) { a(photo, plain, laser); }
};

PhotoAndFrames partedSpread(int type)
{
    return scenecache::once<PhotoAndFrames>("realtext-laser-parted", type, [&] {
        realtext::Options o;
        o.photo = cv::Size(1600, 1200);
        o.seed = 9;
        // One spread for every machine type.
        const realtext::Scene &sc = scenecache::get<realtext::Scene>(
            "realtext-laser-parted-spread", o.seed, [&] { return realtext::make(o); });
        BookDetectFun cal;
        cal.setMachineParam(type);
        const int H = static_cast<int>(cal.workHeight);
        PhotoAndFrames out;
        out.photo = sc.photo;
        cv::resize(sc.photo, out.plain, cv::Size(H * 4 / 3, H));
        out.laser = out.plain.clone();
        const double f = static_cast<double>(H) / o.photo.height;
        for (double t : { 0.25, 0.45, 0.62, 0.8 })
            for (const bookscene::PageTruth *pt : { &sc.truth.left, &sc.truth.right })
                for (int x = pt->from; x < pt->to; ++x)
                    cv::circle(out.laser, cv::Point(cvRound(x * f), cvRound(pt->lineRow(x, t) * f)),
                               1, cv::Scalar(30, 30, 255), cv::FILLED);
        return out;
    });
}

struct Output
{
    int code = 99;
    cv::Mat whole;
    cv::Mat left;
    cv::Mat right;
    int info[2] = { -7, -7 };
};

Output runLaser(int type, const cv::Mat &photo, const cv::Mat &plain, const cv::Mat &laser)
{
    setMachineType(type);
    Output r;
    r.code = bookSpreadWithLaser(photo, plain, laser, r.whole, r.left, r.right, 1, r.info, 0, 1, 0);
    return r;
}

// The pages of the laser lines alone.
Output laserLinesOnly(int type, const cv::Mat &photo, const cv::Mat &plain, const cv::Mat &laser)
{
    Output r;
    r.code = ::laserLinesOnly(type, photo, plain, laser, r.whole, r.left, r.right, r.info);
    return r;
}

// Each rule of a page (blue excess, 20-column bands over all but the outermost 2 % of each
// side, where the rules end, bands holding all rules) fitted with a straight line: the bands
// it was seen in, the largest distance from its fit and the fit's tilt.
struct RuleFit
{
    int bands = 0;
    double worst = 0.0;
    double degrees = 0.0;
};

std::vector<RuleFit> fitRules(const cv::Mat &page)
{
    int bands = 0;
    std::vector<double> columns;
    const auto rows
        = realtext::ruleCentres(page, realtext::ruleFractions().size(), &bands, 0.02, &columns);
    std::vector<RuleFit> fits;
    for (const std::vector<double> &rule : rows) {
        if (rule.size() < 2)
            continue;
        std::vector<cv::Point2d> pts;
        for (size_t i = 0; i < rule.size(); ++i)
            pts.emplace_back(columns[i], rule[i]);
        cv::Vec4d line;
        cv::fitLine(pts, line, cv::DIST_L2, 0, 0.01, 0.01);
        RuleFit f;
        f.bands = static_cast<int>(pts.size());
        for (const cv::Point2d &p : pts)
            f.worst = std::max(f.worst,
                               std::fabs((p.x - line[2]) * line[1] - (p.y - line[3]) * line[0]));
        f.degrees = std::fabs(std::atan2(line[1], line[0]) * 180.0 / CV_PI);
        fits.push_back(f);
    }
    return fits;
}

// The largest distance from straight of any rule on the pages, infinity when a page is
// missing or a rule is seen in fewer than 20 bands or tilted more than half a degree.
double worstRule(std::initializer_list<const cv::Mat *> pages)
{
    double worst = 0.0;
    for (const cv::Mat *page : pages) {
        if (page->empty())
            return std::numeric_limits<double>::infinity();
        const std::vector<RuleFit> rules = fitRules(*page);
        if (rules.size() != realtext::ruleFractions().size())
            return std::numeric_limits<double>::infinity();
        for (const RuleFit &rule : rules) {
            if (rule.bands < 20 || rule.degrees > 0.5)
                return std::numeric_limits<double>::infinity();
            worst = std::max(worst, rule.worst);
        }
    }
    return worst;
}

// Print or base in the outermost 1.5 % of a side of a page, over more than a twentieth of it:
// the page's text is cut there, or the base is inside it.
bool inkAtSide(const cv::Mat &page)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat ink = grey < 100;
    const int cx = std::max(2, page.cols * 15 / 1000), cy = std::max(2, page.rows * 15 / 1000);
    return cv::countNonZero(ink.colRange(0, cx)) > cx * page.rows / 20
        || cv::countNonZero(ink.colRange(page.cols - cx, page.cols)) > cx * page.rows / 20
        || cv::countNonZero(ink.rowRange(0, cy)) > cy * page.cols / 20
        || cv::countNonZero(ink.rowRange(page.rows - cy, page.rows)) > cy * page.cols / 20;
}

// A spread of real text under each machine type's lasers, its photo so many columns wide:
// 2600 flattens through the lines only, narrower photos may fall back on a crop. Pages that
// come back have rules within 3 pixels of straight, from the laser lines (0) or from the
// photo alone (1); they come back whenever the photo alone gives such pages; and where the
// laser lines are known to give them, the laser lines alone give such pages too (the export
// may still give the photo alone's, when they are straighter). No page has its print cut at a
// side or the base inside it.
struct SpreadCase
{
    int type;
    int width;
    bool fromLaser; // the laser lines give straight pages
};

class LaserRealText : public ::testing::TestWithParam<SpreadCase>
{
};

TEST_P(LaserRealText, StraightPagesAtLeastAsOftenAsFromThePhotoAlone)
{
    const SpreadCase &c = GetParam();
    const laserscene::Scene &s = laserScene(c.type, c.width, false);
    const Output r = runLaser(c.type, s.photo, s.plain, s.laser);
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    const bool photoGives = bookSpreadNoLaser(s.photo, whole, left, right, 1, info, 0, 1, 0) == 0;
    const double photoRule
        = photoGives ? worstRule({ &left, &right }) : std::numeric_limits<double>::infinity();
    if (c.fromLaser) {
        const Output lines = laserLinesOnly(c.type, s.photo, s.plain, s.laser);
        EXPECT_EQ(lines.code, 0);
        EXPECT_LE(worstRule({ &lines.left, &lines.right }), 3.0) << "the laser lines' pages";
    }
    if (photoRule <= 3.0) {
        EXPECT_GE(r.code, 0) << "the photo alone gives pages within " << photoRule;
    }
    if (r.code < 0) {
        EXPECT_EQ(r.code, -2);
        EXPECT_TRUE(r.whole.empty() && r.left.empty() && r.right.empty());
        return;
    }
    ASSERT_LE(r.code, 1);
    EXPECT_EQ(r.info[0], 0);
    EXPECT_EQ(r.info[1], 0);
    EXPECT_LE(worstRule({ &r.left, &r.right }), 3.0) << "code " << r.code;
    for (const cv::Mat *page : { &r.left, &r.right })
        EXPECT_FALSE(inkAtSide(*page))
            << (page == &r.left ? "left" : "right") << " page, code " << r.code;
}

// clang-format off
const SpreadCase kSpreads[] = {
    {0, 2600, true}, {0, 2000, true}, {0, 1600, false},
    {1, 2600, true}, {1, 2000, true}, {1, 1600, false},
    {2, 2600, true}, {2, 2000, true}, {2, 1600, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Types, LaserRealText, ::testing::ValuesIn(kSpreads),
                         [](const ::testing::TestParamInfo<SpreadCase> &i) {
                             return "type" + std::to_string(i.param.type) + "_"
                                 + std::to_string(i.param.width);
                         });

// A spread at the Scanner page's photo size (3264 x 2448) under machine type 2, its camera
// frames as the scanner's camera gives them (1600 x 1200, scaled up by the path) or at the
// working size: the laser lines' pages are given, every rule within 3 px of straight out to
// the page's sides, nothing at a side. A lit frame a little darker than the plain one (the
// camera's exposure) had hidden the stripes where they cross white paper, so that a gently
// curled book's lines were lost and the others traced off their stripes (pages 4 to 7 px from
// straight, which the path's own checks passed); and a gently curled book meets its spine in a
// round dip, whose flanks had been taken for the notch (a false lean of 2 degrees).
//
// At 2000 x 1500 (the book grid's size) a book turned by -2 degrees had its left page's text line
// missed by the measure that levels each page by its print (its lowercase too small for it at
// half the photo's size), so that page came out turned 0.78 degrees against its neighbour's
// -0.21 and the call gave the photo alone's pages.
struct ScannerCase
{
    float curl;
    float turn; // degrees, the book turned on the base
    bool cameraFrames; // 1600 x 1200 frames, else frames at the working size
    int width = 3264; // the photo's
};

class LaserScannerSize : public ::testing::TestWithParam<ScannerCase>
{
};

TEST_P(LaserScannerSize, TypeTwoGivesTheLaserLinesStraightPages)
{
    const ScannerCase &c = GetParam();
    constexpr int kType = 2;
    const laserscene::Scene &s = scenecache::once<laserscene::Scene>(
        "realtext-laser-scanner", std::make_tuple(c.curl, c.turn, c.width), [&] {
            laserscene::Options o;
            o.machineType = kType;
            o.seed = 502u;
            o.tiltDegrees = 0.0f;
            o.printByArc = true;
            o.realText = true;
            o.curl = c.curl;
            o.spineTilt = c.turn;
            o.photoScale = laserscene::photoScaleFor(kType, c.width);
            return laserscene::render(o);
        });
    ASSERT_EQ(s.photo.size(), cv::Size(c.width, c.width * 3 / 4));
    cv::Mat plain = s.plain, laser = s.laser;
    if (c.cameraFrames) {
        cv::resize(s.plain, plain, cv::Size(1600, 1200), 0, 0, cv::INTER_AREA);
        cv::resize(s.laser, laser, cv::Size(1600, 1200), 0, 0, cv::INTER_AREA);
    }
    const Output r = runLaser(kType, s.photo, plain, laser);
    ASSERT_EQ(r.code, 0) << "the laser lines' pages";
    EXPECT_LE(worstRule({ &r.left, &r.right }), 3.0);
    for (const cv::Mat *page : { &r.left, &r.right })
        EXPECT_FALSE(inkAtSide(*page)) << (page == &r.left ? "left" : "right") << " page";
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LaserScannerSize,
    ::testing::Values(ScannerCase { 0.2f, 0.0f, true }, ScannerCase { 1.0f, 0.0f, true },
                      ScannerCase { 0.3f, 1.5f, false }, ScannerCase { 1.0f, -2.0f, true, 2000 }),
    [](const ::testing::TestParamInfo<ScannerCase> &i) {
        const long turn = std::lround(i.param.turn * 10);
        return "curl" + std::to_string(std::lround(i.param.curl * 10)) + "_turn"
            + (turn < 0 ? "minus" : "") + std::to_string(std::abs(turn))
            + (i.param.cameraFrames ? "_camera" : "_working")
            + (i.param.width != 3264 ? "_" + std::to_string(i.param.width) : "");
    });

// The lit frame taken while the right page stood a little higher beside the gutter (it
// settled before the plain frame and the photo were taken): its stripes run up to 20 working
// rows higher at the spine, fading out 60 columns away. The laser lines' right page then
// bends its lines only beside the spine, within about a tenth of its width, which a check over
// the page's middle does not reach. The call gives straight pages: the photo alone's, or the
// laser lines' where they are straight.
TEST(LaserSpineSide, PageBentBesideTheSpineIsNotGiven)
{
    constexpr int kType = 1;
    const laserscene::Scene &s = scenecache::once<laserscene::Scene>(
        "realtext-laser-spineside", kType, [&] { return realTextBook(kType, 500u + kType, 0.5f); });
    constexpr double kRise = 20.0, kReach = 60.0;
    cv::Mat mapX(s.laser.size(), CV_32F), mapY(s.laser.size(), CV_32F);
    for (int y = 0; y < s.laser.rows; ++y)
        for (int x = 0; x < s.laser.cols; ++x) {
            const double from = x - s.spineX;
            mapX.at<float>(y, x) = static_cast<float>(x);
            mapY.at<float>(y, x) = static_cast<float>(
                y + (from >= 0.0 && from < kReach ? kRise * (1.0 - from / kReach) : 0.0));
        }
    // The stripes alone (the lit frame less the plain one) moved up, added back to the plain.
    cv::Mat lit, plain, moved;
    s.laser.convertTo(lit, CV_32FC3);
    s.plain.convertTo(plain, CV_32FC3);
    cv::remap(lit - plain, moved, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::Mat laser;
    cv::Mat(plain + moved).convertTo(laser, CV_8UC3);

    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    ASSERT_EQ(bookSpreadNoLaser(s.photo, whole, left, right, 1, info, 0, 1, 0), 0);
    ASSERT_LE(worstRule({ &left, &right }), 3.0) << "the photo alone's pages";
    const Output r = runLaser(kType, s.photo, s.plain, laser);
    ASSERT_GE(r.code, 0);
    ASSERT_LE(r.code, 1);
    EXPECT_LE(worstRule({ &r.left, &r.right }), 3.0) << "code " << r.code;
}

class LaserNoBook : public ::testing::TestWithParam<int>
{
};

TEST_P(LaserNoBook, SheetAndPartedSpreadGiveNoLaserPages)
{
    const int type = GetParam();
    {
        // The curves of a sheet bend nowhere sharply; the bend the path takes for a spine lies
        // inside the text.
        SCOPED_TRACE("curled sheet, long path");
        const laserscene::Scene &s = laserScene(type, 2600, true);
        const Output r = runLaser(type, s.photo, s.plain, s.laser);
        EXPECT_EQ(r.code, -2);
        EXPECT_TRUE(r.whole.empty() && r.left.empty() && r.right.empty());
        EXPECT_EQ(r.info[0], -7);
    }
    {
        // The brightest region is one page: its halves are no pages of the book. The photo
        // alone is a spread, whose pages may be given (straight).
        SCOPED_TRACE("spread parted by its gutter, short path");
        const PhotoAndFrames &p = partedSpread(type);
        const Output r = runLaser(type, p.photo, p.plain, p.laser);
        EXPECT_NE(r.code, 0);
        if (r.code == 1) {
            EXPECT_LE(worstRule({ &r.left, &r.right }), 3.0);
        } else {
            EXPECT_TRUE(r.whole.empty() && r.left.empty() && r.right.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, LaserNoBook, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "type" + std::to_string(i.param);
                         });

// A strongly curled spread whose lit frame shows no lines (the lasers failed, or were hidden):
// the laser lines give no pages. The photo alone's pages are given when they are straight
// (code 1), never when they are bent: then the call refuses.
struct NoLinesCase
{
    int type;
    unsigned seed;
    float turn; // degrees, the book turned on the base
};

class LaserWithoutLines : public ::testing::TestWithParam<NoLinesCase>
{
};

TEST_P(LaserWithoutLines, ThePhotoAlonesPagesOnlyWhenStraight)
{
    const NoLinesCase &c = GetParam();
    const laserscene::Scene &s = scenecache::get<laserscene::Scene>(
        "realtext-laser-nolines", std::make_tuple(c.type, c.seed),
        [&] { return realTextBook(c.type, c.seed, 1.0f, c.turn); });
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    ASSERT_EQ(bookSpreadNoLaser(s.photo, whole, left, right, 1, info, 0, 1, 0), 0);
    const double photoRule = worstRule({ &left, &right });
    EXPECT_EQ(laserLinesOnly(c.type, s.photo, s.plain, s.plain).code, -2);
    const Output r = runLaser(c.type, s.photo, s.plain, s.plain);
    if (photoRule <= 3.0) {
        ASSERT_EQ(r.code, 1);
        EXPECT_LE(worstRule({ &r.left, &r.right }), 3.0);
        EXPECT_FALSE(inkAtSide(r.left) || inkAtSide(r.right));
        return;
    }
    // The path without laser lines alone gives pages, one of them bent: no pages.
    EXPECT_EQ(r.code, -2) << "the photo alone's pages lie " << photoRule << " px from straight";
    EXPECT_TRUE(r.whole.empty() && r.left.empty() && r.right.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, LaserWithoutLines,
                         ::testing::Values(NoLinesCase { 0, 673u, 0.0f },
                                           NoLinesCase { 1, 694u, -2.0f }),
                         [](const ::testing::TestParamInfo<NoLinesCase> &i) {
                             return "type" + std::to_string(i.param.type) + "_seed"
                                 + std::to_string(i.param.seed);
                         });

// The photo alone's pages in the laser call keep the page's shape as the laser lines' pages
// do: the machine types' cameras see a pixel up to a fifth wider than tall (type 2), and the
// photo's own pixels would give pages a fifth too wide.
class LaserFallbackShape : public ::testing::TestWithParam<int>
{
};

TEST_P(LaserFallbackShape, PhotoAlonesPagesInTheLaserPagesShape)
{
    const int type = GetParam();
    const laserscene::Scene &s
        = scenecache::get<laserscene::Scene>("realtext-laser-shape", type, [&] {
              return realTextBook(type, 515u + static_cast<unsigned>(type), 0.5f);
          });
    const Output lines = runLaser(type, s.photo, s.plain, s.laser);
    ASSERT_EQ(lines.code, 0);
    const Output alone = runLaser(type, s.photo, s.plain, s.plain);
    ASSERT_EQ(alone.code, 1);
    const auto aspect
        = [](const cv::Mat &page) { return page.cols / static_cast<double>(page.rows); };
    for (const auto &[laserPage, photoPage] :
         { std::pair { &lines.left, &alone.left }, std::pair { &lines.right, &alone.right } }) {
        ASSERT_FALSE(laserPage->empty() || photoPage->empty());
        EXPECT_NEAR(aspect(*photoPage) / aspect(*laserPage), 1.0, 0.06)
            << "laser page " << laserPage->size() << ", the photo alone's " << photoPage->size();
    }
}

INSTANTIATE_TEST_SUITE_P(Types, LaserFallbackShape, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "type" + std::to_string(i.param);
                         });

// The book moved on the glass between the frames and the photo (a hand nudged it): the
// curves no longer lie where the photo's print does, and the pages would come out bent or cut.
// Pages that come back are straight; the rest is refused with no outputs.
struct MovedCase
{
    int type;
    double shift; // the photo moved right by this share of its width
};

class LaserMovedBook : public ::testing::TestWithParam<MovedCase>
{
};

TEST_P(LaserMovedBook, StraightPagesOrNothing)
{
    const MovedCase &c = GetParam();
    const laserscene::Scene &s
        = scenecache::get<laserscene::Scene>("realtext-laser-moved", c.type, [&] {
              laserscene::Options o;
              o.machineType = c.type;
              o.seed = 500u + static_cast<unsigned>(c.type);
              o.tiltDegrees = 0.0f;
              o.printByArc = true;
              o.realText = true;
              o.photoScale = laserscene::photoScaleFor(c.type, 2600);
              return laserscene::render(o);
          });
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, c.shift * s.photo.cols, 0, 1, 0);
    cv::Mat photo;
    cv::warpAffine(s.photo, photo, move, s.photo.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const Output r = runLaser(c.type, photo, s.plain, s.laser);
    if (r.code < 0) {
        EXPECT_EQ(r.code, -2);
        EXPECT_TRUE(r.whole.empty() && r.left.empty() && r.right.empty());
        EXPECT_EQ(r.info[0], -7);
        return;
    }
    // From the laser lines (0) or the photo alone (1): straight either way.
    EXPECT_LE(r.code, 1);
    for (const cv::Mat *page : { &r.left, &r.right }) {
        SCOPED_TRACE(page == &r.left ? "left page" : "right page");
        const std::vector<RuleFit> rules = fitRules(*page);
        ASSERT_EQ(rules.size(), realtext::ruleFractions().size());
        for (const RuleFit &rule : rules) {
            EXPECT_GE(rule.bands, 20);
            EXPECT_LE(rule.worst, 3.0) << "rule of " << rule.bands << " bands";
        }
    }
}

// clang-format off
const MovedCase kMoved[] = {
    {0, 0.06}, {0, 0.10}, {0, -0.06},
    {1, 0.03}, {1, 0.10}, {1, -0.06},
    {2, 0.06}, {2, 0.10},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Types, LaserMovedBook, ::testing::ValuesIn(kMoved),
                         [](const ::testing::TestParamInfo<MovedCase> &i) {
                             return "type" + std::to_string(i.param.type) + "_shift"
                                 + (i.param.shift < 0 ? "minus" : "")
                                 + std::to_string(static_cast<int>(
                                     std::lround(std::fabs(i.param.shift) * 100)));
                         });

// The checks on their own: a split column in a gutter or through text, on a page of real text;
// page sizes against a book's; the print's tilt and bend.
TEST(LaserResultChecks, SplitThroughTextAndPageSizes)
{
    // Two pages of text side by side with a 40-column gutter between them.
    const cv::Mat left = realtext::page(cv::Size(700, 1000), true, 3);
    const cv::Mat right = realtext::page(cv::Size(700, 1000), false, 4);
    cv::Mat spread(1000, 1440, CV_8UC3, cv::Scalar(226, 231, 235));
    left.copyTo(spread(cv::Rect(0, 0, 700, 1000)));
    right.copyTo(spread(cv::Rect(740, 0, 700, 1000)));
    struct SplitCase
    {
        int column;
        bool crossed;
    };
    // The gutter; the left page's first column of text, its second; the right page's text.
    for (const SplitCase &c : { SplitCase { 720, false }, SplitCase { 200, true },
                                SplitCase { 500, true }, SplitCase { 1000, true } })
        EXPECT_EQ(RedLineDell::textCrossesSplit(spread, c.column, 10), c.crossed) << c.column;

    const cv::Size2f book(2000.0f, 1400.0f);
    struct SizeCase
    {
        cv::Size page;
        int splitPages;
        bool fits;
    };
    for (const SizeCase &c :
         { SizeCase { { 1000, 1400 }, 1, true }, SizeCase { { 640, 900 }, 1, true },
           SizeCase { { 1580, 2200 }, 1, true }, SizeCase { { 560, 1400 }, 1, false },
           SizeCase { { 1000, 800 }, 1, false }, SizeCase { { 1700, 1400 }, 1, false },
           SizeCase { { 2000, 1400 }, 0, true }, SizeCase { { 1000, 1400 }, 0, false } }) {
        const cv::Mat page(c.page, CV_8UC3);
        const bool fits = c.splitPages
            ? RedLineDell::pagesFitBook(cv::Mat(), page, page, 1, book)
            : RedLineDell::pagesFitBook(page, cv::Mat(), cv::Mat(), 0, book);
        EXPECT_EQ(fits, c.fits) << c.page << " split " << c.splitPages;
    }
    // The print's tilt and straightness on a page of real text: level and straight is a page,
    // turned by 1.5 degrees or bent by 20 rows between its middle and its sides is not.
    const cv::Mat page = realtext::page(cv::Size(1000, 1400), false, 5);
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    EXPECT_NEAR(RedLineDell::printTurn(grey), 0.0, 0.1);
    EXPECT_TRUE(RedLineDell::laserPageStraight(page));
    for (double degrees : { -1.5, 1.0, 1.5 }) {
        cv::Mat turned;
        cv::warpAffine(page, turned, cv::getRotationMatrix2D(cv::Point2f(500, 700), degrees, 1.0),
                       page.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::Mat turnedGrey;
        cv::cvtColor(turned, turnedGrey, cv::COLOR_BGR2GRAY);
        // Turned anticlockwise on the screen (positive degrees), the lines rise to the right.
        EXPECT_NEAR(RedLineDell::printTurn(turnedGrey), -degrees, 0.25) << degrees;
        EXPECT_FALSE(RedLineDell::laserPageStraight(turned)) << degrees;
    }
    cv::Mat mapX(page.size(), CV_32F), mapY(page.size(), CV_32F);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const double t = (x - page.cols / 2.0) / (page.cols / 2.0);
            mapX.at<float>(y, x) = static_cast<float>(x);
            mapY.at<float>(y, x) = static_cast<float>(y + 20.0 * (1.0 - t * t));
        }
    cv::Mat bent;
    cv::remap(page, bent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    EXPECT_FALSE(RedLineDell::laserPageStraight(bent));

    // Lines bent only beside one side (a page standing up from the gutter), by `rise` rows at
    // the side, fading out a tenth of the width in: the print there starts 9 % in from the
    // inner side (the right page's left one) and 7 % from the outer side, so that 6 rows bend
    // its lines by up to 1.5 rows and the rules drawn to 2 % of the sides by 5.
    struct SideBend
    {
        bool leftSide;
        double rise;
        bool straight;
    };
    for (const SideBend &c : { SideBend { true, 2.0, true }, SideBend { true, 6.0, false },
                               SideBend { false, 2.0, true }, SideBend { false, 6.0, false } }) {
        for (int y = 0; y < page.rows; ++y)
            for (int x = 0; x < page.cols; ++x) {
                const double in = (c.leftSide ? x : page.cols - 1 - x) / (page.cols / 10.0);
                mapY.at<float>(y, x) = static_cast<float>(y + c.rise * std::max(0.0, 1.0 - in));
            }
        cv::Mat sideBent;
        cv::remap(page, sideBent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::Mat sideGrey;
        cv::cvtColor(sideBent, sideGrey, cv::COLOR_BGR2GRAY);
        EXPECT_EQ(RedLineDell::laserPageStraight(sideBent), c.straight)
            << (c.leftSide ? "left" : "right") << " side, " << c.rise << " rows: halves "
            << RedLineDell::halvesBend(sideGrey) << " sides " << RedLineDell::sidesBend(sideGrey);
    }

    // Lines in the top half bowing one way and those in the bottom half the other (a
    // flattening whose depth is off in the middle of the width), by `bow` rows at the page's
    // top and bottom. Over the whole height the print reads nearly straight; each half on its
    // own does not.
    struct OppositeBows
    {
        double bow;
        bool straight;
    };
    for (const OppositeBows &c : { OppositeBows { 0.0, true }, OppositeBows { 2.0, true },
                                   OppositeBows { 6.0, true }, OppositeBows { 12.0, false },
                                   OppositeBows { 16.0, false }, OppositeBows { 24.0, false } }) {
        for (int y = 0; y < page.rows; ++y)
            for (int x = 0; x < page.cols; ++x) {
                const double t = 2.0 * x / page.cols - 1.0;
                const double v = (y - page.rows / 2.0) / (page.rows / 2.0);
                mapY.at<float>(y, x) = static_cast<float>(y + c.bow * (1.0 - t * t) * v);
            }
        cv::Mat spread;
        cv::remap(page, spread, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::Mat grey2;
        cv::cvtColor(spread, grey2, cv::COLOR_BGR2GRAY);
        EXPECT_EQ(RedLineDell::laserPageStraight(spread), c.straight)
            << c.bow << " whole " << flatpage::printBend(grey2) << " halves "
            << RedLineDell::halvesBend(grey2);
    }

    // Both pages turned alike (a spine line taken off upright): their shared turn, which
    // turnPage undoes; pages turned apart, by less than the checks see, or far are left as
    // they are.
    struct Turns
    {
        double left, right; // degrees each page is turned (anticlockwise positive)
        bool shared;
    };
    const cv::Mat other = realtext::page(cv::Size(1000, 1400), true, 6);
    const auto turned = [](const cv::Mat &p, double degrees) {
        cv::Mat out;
        cv::warpAffine(
            p, out,
            cv::getRotationMatrix2D(cv::Point2f(p.cols / 2.0f, p.rows / 2.0f), degrees, 1.0),
            p.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        return out;
    };
    for (const Turns &c :
         { Turns { 0.65, 0.65, true }, Turns { -0.7, -0.55, true }, Turns { 1.5, 1.5, true },
           Turns { 0.65, -0.65, false }, Turns { 0.3, 0.3, false }, Turns { 0.9, 0.2, false },
           Turns { 3.0, 3.0, false }, Turns { 0.0, 1.0, false } }) {
        cv::Mat l = turned(other, c.left), r = turned(page, c.right);
        const double shared = RedLineDell::commonTurn(l, r);
        if (!c.shared) {
            EXPECT_EQ(shared, 0.0) << c.left << " " << c.right;
            continue;
        }
        // printTurn reads a turn of d degrees as -d.
        EXPECT_NEAR(shared, -0.5 * (c.left + c.right), 0.2) << c.left << " " << c.right;
        EXPECT_FALSE(RedLineDell::laserPageStraight(l) && RedLineDell::laserPageStraight(r))
            << c.left << " " << c.right;
        RedLineDell::turnPage(l, shared);
        RedLineDell::turnPage(r, shared);
        EXPECT_TRUE(RedLineDell::laserPageStraight(l)) << c.left;
        EXPECT_TRUE(RedLineDell::laserPageStraight(r)) << c.right;
        EXPECT_EQ(l.size(), other.size());
    }

    // Only one page of two given: no pages of the book.
    EXPECT_FALSE(
        RedLineDell::pagesFitBook(cv::Mat(), cv::Mat(1400, 1000, CV_8UC3), cv::Mat(), 1, book));
}

} // namespace
