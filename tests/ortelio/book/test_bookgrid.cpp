// The book paths judged as a user would judge their pages (bookgrid.h): a few cases of the
// evaluation grid, each page read by Tesseract beside the unflattened half of the photo. The
// whole grid is bench_book_grid.
#include "bookgrid.h"

#include "book/pageenhance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The judge itself: a flat page reads almost perfectly, a page of another text and a blank
// page do not, and accuracy counts edits against the set text.
TEST(TextJudge, ReadsSetTextAndTellsOtherTextApart)
{
    EXPECT_EQ(textjudge::editDistance("kitten", "sitting"), 3u);
    EXPECT_DOUBLE_EQ(textjudge::accuracy("abcd", "abcd"), 1.0);
    EXPECT_DOUBLE_EQ(textjudge::accuracy("", "abcd"), 0.0);
    EXPECT_EQ(textjudge::normalised("  a\n\tb  外 c "), "a b c");

    std::vector<std::string> set;
    const cv::Mat page
        = realtext::page(cv::Size(1000, 1400), false, 11, realtext::Content::Text, &set);
    ASSERT_GT(set.size(), 40u);
    EXPECT_GE(textjudge::pageAccuracy(page, set), 0.9);
    // The lower half of the page gone: about half the text is missing.
    cv::Mat half = page.clone();
    half.rowRange(700, 1400).setTo(cv::Scalar(226, 231, 235));
    EXPECT_LE(textjudge::pageAccuracy(half, set), 0.6);
    const cv::Mat blank(1400, 1000, CV_8UC3, cv::Scalar(226, 231, 235));
    EXPECT_LE(textjudge::pageAccuracy(blank, set), 0.05);
    // A page with a box of other content: the text around it is what was set.
    std::vector<std::string> around;
    const cv::Mat table
        = realtext::page(cv::Size(1000, 1400), true, 13, realtext::Content::Table, &around);
    EXPECT_GE(textjudge::pageAccuracy(table, around), 0.8);
}

// Word recall leaves the order out: a reading whose columns come in the other order, or
// whose lines run across both columns, finds every set word; words lost, misread or found
// more often than set count as they should.
TEST(TextJudge, WordRecallLeavesTheOrderOut)
{
    struct Case
    {
        const char *name;
        const char *read;
        double recall;
    };
    const std::string set = "the charts were drawn; the soundings checked. old tables, kept";
    // clang-format off
    const Case cases[] = {
        {"as set",              "the charts were drawn; the soundings checked. old tables, kept", 1.0},
        {"other column order",  "old tables, kept the charts were drawn; the soundings checked.", 1.0},
        {"read across",         "the charts old tables, were drawn; the soundings kept checked.", 1.0},
        {"punctuation misread", "the charts were drawn, the soundings checked, old tables. kept", 1.0},
        {"half lost",           "the charts were drawn; the",                                     0.5},
        {"misread words",       "tbe charts were drawn; the soundings checked. old tahles, kept", 0.8},
        {"found more than set", "the the the",                                                    0.2},
        {"nothing read",        "",                                                               0.0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(textjudge::wordRecall(c.read, set), c.recall, 1e-9);
    }
    // The in-order measure does feel the order.
    EXPECT_LT(textjudge::accuracy(cases[1].read, set), 0.7);
}

// The two columns of each section between the rules exchanged: the columns' ink spans found
// on the rows between two rules, each moved to the other's place.
cv::Mat columnsExchanged(const cv::Mat &page)
{
    cv::Mat out = page.clone();
    const std::vector<double> rules = realtext::ruleFractions();
    const int thick = std::max(3, page.rows / 240);
    for (size_t k = 0; k + 1 < rules.size(); ++k) {
        const cv::Range rows(static_cast<int>(rules[k] * page.rows) + thick,
                             static_cast<int>(rules[k + 1] * page.rows) - thick);
        cv::Mat grey;
        cv::cvtColor(page.rowRange(rows), grey, cv::COLOR_BGR2GRAY);
        cv::Mat ink;
        cv::reduce((grey < 128) / 255, ink, 0, cv::REDUCE_SUM, CV_32S);
        int first = -1, last = -1;
        for (int x = 0; x < ink.cols; ++x)
            if (ink.at<int>(0, x) > 0) {
                first = first < 0 ? x : first;
                last = x;
            }
        // The gap between the columns: the widest run without ink.
        int gapFrom = 0, gapTo = 0;
        for (int x = first; x < last;) {
            int end = x;
            while (end < last && ink.at<int>(0, end) == 0)
                ++end;
            if (end - x > gapTo - gapFrom) {
                gapFrom = x;
                gapTo = end;
            }
            x = std::max(end, x + 1);
        }
        const int width = std::max(gapFrom - first, last + 1 - gapTo);
        const cv::Rect left(first, rows.start, width, rows.size());
        const cv::Rect right(last + 1 - width, rows.start, width, rows.size());
        EXPECT_LT(left.x + left.width, right.x) << "section " << k << " has one column";
        page(left).copyTo(out(right));
        page(right).copyTo(out(left));
    }
    return out;
}

// Tesseract on a page whose columns are exchanged: the words are all there, and word recall
// says so while the in-order accuracy falls. A column painted over loses its words.
TEST(TextJudge, WordRecallOfAPageReadInAnotherOrder)
{
    std::vector<std::string> set;
    const cv::Mat page
        = realtext::page(cv::Size(1000, 1400), false, 17, realtext::Content::Text, &set);
    const textjudge::Reading plain = textjudge::pageReading(page, set);
    ASSERT_GE(plain.recall, 0.9);
    const textjudge::Reading exchanged = textjudge::pageReading(columnsExchanged(page), set);
    EXPECT_NEAR(exchanged.recall, plain.recall, 0.02);
    EXPECT_LT(exchanged.accuracy, plain.accuracy - 0.2) << "the columns were not exchanged";

    // The right column between the second and third rule (about a fifth of the words) gone.
    cv::Mat lost = page.clone();
    lost(cv::Rect(530, 425, 440, 550)).setTo(cv::Scalar(226, 231, 235));
    const textjudge::Reading fewer = textjudge::pageReading(lost, set);
    EXPECT_LT(fewer.recall, plain.recall - 0.15);
    EXPECT_GT(fewer.recall, plain.recall - 0.3);
}

// Read as the program's text recognition reads a page: print under 24 px capitals is enlarged
// towards 30 px first, large print is read as it is. Small print Tesseract loses at its own
// size is read, and a blank page stays blank.
TEST(TextJudge, ReadsSmallPrintAsTheProgramDoes)
{
    std::vector<std::string> set;
    const cv::Mat drawn
        = realtext::page(cv::Size(1000, 1400), false, 19, realtext::Content::Text, &set);
    struct Case
    {
        double scale; // of the page drawn at 1000 x 1400
        double leastFactor, mostFactor;
        double leastRecall; // read as the program reads it (as it is: 0.13 at half size)
    };
    for (const Case &c : { Case { 1.6, 1.0, 1.0, 0.95 }, Case { 0.5, 2.4, 3.0, 0.85 } }) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        cv::Mat page, grey;
        cv::resize(drawn, page, cv::Size(), c.scale, c.scale, cv::INTER_AREA);
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        const double factor = smallprint::enlargement(grey);
        EXPECT_GE(factor, c.leastFactor);
        EXPECT_LE(factor, c.mostFactor);
        const textjudge::Reading asItIs = textjudge::pageReading(page, set);
        const textjudge::Reading asRead
            = textjudge::pageReading(page, set, textjudge::Scale::AsTheProgramReads);
        EXPECT_GE(asRead.recall, c.leastRecall) << "as it is " << asItIs.recall;
        EXPECT_GE(asRead.recall, asItIs.recall - 0.01);
    }
    const cv::Mat blank(700, 500, CV_8UC3, cv::Scalar(226, 231, 235));
    EXPECT_LE(textjudge::pageReading(blank, set, textjudge::Scale::AsTheProgramReads).accuracy,
              0.05);
}

// The settled judge tells a page resampled bilinear a quarter pixel off (0.77 of its words
// against 0.93) from its raw half, and takes the raw half's own pixels, moved, for as readable.
TEST(TextJudge, SettledReadingTellsSoftenedPrint)
{
    std::vector<std::string> set;
    const cv::Mat drawn
        = realtext::page(cv::Size(1000, 1400), false, 23, realtext::Content::Text, &set);
    cv::Mat raw;
    cv::resize(drawn, raw, cv::Size(), 0.55, 0.55, cv::INTER_AREA);
    cv::Mat soft, moved;
    const cv::Matx23d quarterPixel(1, 0, 0.25, 0, 1, 0.25);
    cv::warpAffine(raw, soft, quarterPixel, raw.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::copyMakeBorder(raw, moved, 3, 0, 5, 0, cv::BORDER_REPLICATE);
    const textjudge::ScaledReading plain = textjudge::readOverScales(raw, set);
    const textjudge::ScaledReading softened = textjudge::readOverScales(soft, set);
    const textjudge::ScaledReading same = textjudge::readOverScales(moved, set);
    EXPECT_TRUE(textjudge::readsUnder(softened, plain, &textjudge::Reading::recall))
        << softened.mean.recall << " against " << plain.mean.recall;
    EXPECT_TRUE(textjudge::readsUnder(softened, plain, &textjudge::Reading::accuracy))
        << softened.mean.accuracy << " against " << plain.mean.accuracy;
    EXPECT_FALSE(textjudge::readsUnder(same, plain, &textjudge::Reading::recall))
        << same.mean.recall << " against " << plain.mean.recall;
    EXPECT_FALSE(textjudge::readsUnder(same, plain, &textjudge::Reading::accuracy))
        << same.mean.accuracy << " against " << plain.mean.accuracy;
}

// The page enhancement alone on pages of small print with grey boxes, as a camera gives them
// (noise, JPEG): Tesseract reads each enhanced page at least as well as the page as it came.
// A curve that thickens strokes, or lifts the boxes' noise into speckle, fails it.
struct EnhanceCase
{
    const char *name;
    unsigned seed;
    double boxShade; // the boxes' paper, times the page's
    double scale; // of the page drawn at 1000 x 1400
};

class EnhancedPage : public ::testing::TestWithParam<EnhanceCase>
{
};

TEST_P(EnhancedPage, ReadsAsWellAsThePageAsItCame)
{
    const EnhanceCase &c = GetParam();
    std::vector<std::string> set;
    cv::Mat drawn
        = realtext::page(cv::Size(1000, 1400), false, c.seed, realtext::Content::Text, &set);
    cv::Mat page;
    cv::resize(drawn, page, cv::Size(), c.scale, c.scale, cv::INTER_AREA);
    // Two grey boxes across the columns, a quarter of the page's height each.
    for (const double top : { 0.2, 0.62 }) {
        cv::Mat box = page.rowRange(static_cast<int>(top * page.rows),
                                    static_cast<int>((top + 0.25) * page.rows));
        box.convertTo(box, -1, c.boxShade);
    }
    cv::RNG rng(c.seed);
    bookscene::noiseAndJpeg(page, rng, 2.5, 88);
    cv::Mat value(page.size(), CV_8UC1);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
            value.at<uchar>(y, x) = std::max({ p[0], p[1], p[2] });
        }
    cv::Mat enhanced = page.clone();
    pageenhance::enhanceRows(enhanced, value, cv::Mat(), 0, enhanced.rows);
    const double plain = textjudge::pageAccuracy(page, set);
    const double read = textjudge::pageAccuracy(enhanced, set);
    EXPECT_GT(plain, 0.5) << "the page as it came should be readable";
    EXPECT_GE(read, plain) << "the enhancement makes the page harder to read";
}

// clang-format off
const EnhanceCase kEnhanceCases[] = {
    {"light_boxes",       431, 0.85, 0.72},
    {"grey_boxes",        433, 0.80, 0.72},
    {"grey_boxes_small",  437, 0.82, 0.62},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(RealText, EnhancedPage, ::testing::ValuesIn(kEnhanceCases),
                         [](const ::testing::TestParamInfo<EnhanceCase> &i) {
                             return std::string(i.param.name);
                         });

// The side measures on drawn faults: a base bar along the bottom, the other page's strip
// beyond a shadow at the inner side, print cut at the outer side.
TEST(PageMeasures, FindBaseOtherPageAndCutPrint)
{
    const cv::Mat clean = realtext::page(cv::Size(700, 1000), false, 21);
    bookgrid::PageMeasure m;
    bookgrid::measureSides(clean, 0, &m);
    EXPECT_FALSE(m.darkSide || m.otherPage || m.cutText);
    double turn = 0.0;
    EXPECT_LE(bookgrid::rulesFromStraight(clean, &turn), 1.0);

    cv::Mat base = clean.clone();
    base.rowRange(960, 1000).setTo(cv::Scalar::all(20));
    m = {};
    bookgrid::measureSides(base, 0, &m);
    EXPECT_TRUE(m.darkSide);

    cv::Mat other = clean.clone();
    other.colRange(30, 60).setTo(cv::Scalar::all(70)); // the spine's shadow, paper before it
    m = {};
    bookgrid::measureSides(other, 0, &m);
    EXPECT_TRUE(m.otherPage);

    const cv::Mat cut = clean.colRange(0, 600).clone();
    m = {};
    bookgrid::measureSides(cut, 0, &m);
    EXPECT_TRUE(m.cutText);

    // A photo printed to the left page's outer edge is no cut print; the same page cut 60
    // columns short there has its text above and below the photo cut.
    const cv::Mat bleed
        = realtext::page(cv::Size(700, 1000), true, 23, realtext::Content::BleedPhoto);
    m = {};
    bookgrid::measureSides(bleed, 1, &m);
    EXPECT_FALSE(m.cutText);
    m = {};
    bookgrid::measureSides(bleed.colRange(60, 700).clone(), 1, &m);
    EXPECT_TRUE(m.cutText);
    m = {};
    bookgrid::measureSides(bleed.t(), 1, &m); // the photo along the top
    EXPECT_FALSE(m.cutText);

    // Rules bent by 30 px between the middle and the sides: about 10 px over the middle 80 %.
    cv::Mat bent;
    cv::Mat mapX(clean.size(), CV_32F), mapY(clean.size(), CV_32F);
    for (int y = 0; y < clean.rows; ++y)
        for (int x = 0; x < clean.cols; ++x) {
            const double t = (x - clean.cols / 2.0) / (clean.cols / 2.0);
            mapX.at<float>(y, x) = static_cast<float>(x);
            mapY.at<float>(y, x) = static_cast<float>(y + 30.0 * (1.0 - t * t));
        }
    cv::remap(clean, bent, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    EXPECT_GE(bookgrid::rulesFromStraight(bent, &turn), 4.0);
}

// Framing as a user does: a book curled so strongly that its pages rise past the frame is made
// smaller until base shows about it on every side; a book already inside is left as it is, and
// a case meant to run off the frame too.
TEST(Framing, StrongCurlIsMadeSmallerUntilBaseShowsAbout)
{
    bookgrid::Case curled;
    curled.scene.photo = cv::Size(1600, 1200);
    curled.scene.curl = 0.9;
    curled.scene.seed = 77;
    ASSERT_TRUE(bookgrid::paperOnBorder(realtext::make(curled.scene).photo));
    const bookgrid::Case framed = bookgrid::framed(curled);
    EXPECT_LT(framed.scene.size, 0.9);
    EXPECT_GT(framed.scene.size, 0.5);
    EXPECT_FALSE(bookgrid::paperOnBorder(realtext::make(framed.scene).photo));

    bookgrid::Case gentle = curled;
    gentle.scene.curl = 0.15;
    EXPECT_EQ(bookgrid::framed(gentle).scene.size, 1.0);
    bookgrid::Case off = curled;
    off.offFrame = true;
    EXPECT_EQ(bookgrid::framed(off).scene.size, 1.0);

    // A book reaching under the camera's band is moved up until it only touches the band.
    bookgrid::Case band = gentle;
    band.scene.edge = bookscene::Options::Edge::Band;
    band.scene.size = 1.2;
    const cv::Rect area = bookgrid::edgeArea(band.scene.edge, band.scene.photo);
    realtext::Options bare = band.scene;
    bare.edge = bookscene::Options::Edge::None;
    ASSERT_TRUE(bookgrid::paperUnder(realtext::make(bare).photo, area));
    bare = bookgrid::framed(band).scene;
    bare.edge = bookscene::Options::Edge::None;
    const cv::Mat photo = realtext::make(bare).photo;
    EXPECT_FALSE(bookgrid::paperUnder(photo, area));
    EXPECT_FALSE(bookgrid::paperOnBorder(photo));
    EXPECT_TRUE(bookgrid::paperUnder(photo, cv::Rect(0, area.y - 6, area.width, 10)))
        << "the book no longer touches the band";
}

// Cases of the grid at 1600 x 1200: each gives its pages, and every page returned has straight
// rules and neither base nor shadow nor the other page along a side.
struct GridCase
{
    const char *name;
    bookgrid::Case (*make)();
};

bookgrid::Case base()
{
    bookgrid::Case c;
    c.scene.photo = cv::Size(1600, 1200);
    c.scene.seed = 811;
    return c;
}

// A case of the whole grid (bench_book_grid's, 2000 x 1500) by its name.
// A test's name from its grid case's name: what is not a letter or digit becomes '_'.
std::string gridTestName(const ::testing::TestParamInfo<const char *> &i)
{
    std::string name = i.param;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// "name@seed": the case of the grid drawn from that first seed (a held-out draw).
bookgrid::Case gridCase(const std::string &name)
{
    const size_t at = name.find('@');
    const std::string own = name.substr(0, at);
    const unsigned firstSeed
        = at == std::string::npos ? 400u : static_cast<unsigned>(std::stoul(name.substr(at + 1)));
    for (const bookgrid::Case &c : bookgrid::grid(cv::Size(2000, 1500), firstSeed))
        if (c.name == own)
            return c;
    ADD_FAILURE() << "no grid case " << name;
    return base();
}

// clang-format off
const GridCase kGrid[] = {
    {"gentle_spread", [] { auto c = base(); c.scene.curl = 0.2; c.scene.rotation = 1.0; return c; }},
    {"figure_gentle", [] { auto c = base(); c.scene.curl = 0.15; c.scene.content = realtext::Content::Figure; return c; }},
    {"fills_frame",   [] { auto c = base(); c.scene.size = bookgrid::sizeForFill(0.95); c.scene.rotation = -3.0; return c; }},
    {"single_sheet",  [] { auto c = base(); c.scene.singlePage = true; c.scene.rotation = -2.0; return c; }},
    {"band_below",    [] { auto c = base(); c.scene.edge = bookscene::Options::Edge::Band; c.scene.size = 0.95; return c; }},
    {"frame_touching", [] { auto c = base(); c.scene.edge = bookscene::Options::Edge::Frame; c.scene.size = bookgrid::sizeForFill(0.92); return c; }},
    {"strong_curl",    [] { return gridCase("curl/curl0.6_tilt+0"); }},
    {"strong_curl_table", [] { return gridCase("content/table_curl0.6_tilt-2"); }},
    {"strong_curl_turned", [] { return gridCase("curl/curl0.6_tilt+1"); }},
    {"card_touching",  [] { auto c = base(); c.scene.edge = bookscene::Options::Edge::Card; c.scene.size = bookgrid::sizeForFill(0.92); return c; }},
    {"bleed_photo",    [] { return gridCase("content/bleed_photo_curl0.3_tilt+1"); }},
};
// clang-format on

class BookGrid : public ::testing::TestWithParam<GridCase>
{
};

// Cases run side by side give what each gives alone: the same code, pages and rules.
TEST(BookGridThreads, SideBySideGiveTheOneByOneResults)
{
    std::vector<bookgrid::Case> cases;
    for (const char *name : { "gentle_spread", "fills_frame", "single_sheet", "band_below" })
        for (const GridCase &c : kGrid)
            if (std::string(c.name) == name)
                cases.push_back(c.make());
    ASSERT_EQ(cases.size(), 4u);
    const std::vector<bookgrid::Result> alone = bookgrid::runAll(cases, 1, false);
    const std::vector<bookgrid::Result> together = bookgrid::runAll(cases, 3, false);
    ASSERT_EQ(together.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(together[i].code, alone[i].code);
        ASSERT_EQ(together[i].pages.size(), alone[i].pages.size());
        for (size_t p = 0; p < alone[i].pages.size(); ++p)
            EXPECT_EQ(together[i].pages[p].rulesWorst, alone[i].pages[p].rulesWorst);
    }
}

TEST_P(BookGrid, PagesStraightAndClean)
{
    const bookgrid::Result r = bookgrid::run(GetParam().make(), false);
    EXPECT_TRUE(r.gives()) << "code " << r.code << ", " << r.pages.size() << " pages";
    for (size_t i = 0; i < r.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const bookgrid::PageMeasure &p = r.pages[i];
        EXPECT_LE(p.rulesWorst, 3.0);
        EXPECT_FALSE(p.darkSide);
        EXPECT_FALSE(p.otherPage);
    }
}

// A grid case that gives its pages, each straight to its sides (rules within 3 px) with no
// print cut off, and each as `more` asks (read as given).
template<typename Check>
void expectStraightWholePages(const char *name, Check more, int read = bookgrid::kNoReading)
{
    const bookgrid::Result r = bookgrid::run(gridCase(name), read);
    ASSERT_TRUE(r.gives()) << "code " << r.code << ", " << r.pages.size() << " pages";
    for (size_t i = 0; i < r.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        EXPECT_LE(r.pages[i].rulesWorst, 3.0);
        EXPECT_FALSE(r.pages[i].cutText);
        more(r.pages[i]);
    }
}

// Cases of the whole grid whose pages held something dark at a side (a left page's outer
// columns past its even strips, and a wedge of the gutter's shadow at the spine side of a
// book not quite upright) or that gave none: pages standing up from the gutter (curl from
// 0.8), whose edges dip below a fifth of the rows there, a flat book turned by 2.5
// degrees, whose edges have no dip to lean the split by, and pages with a photo printed to
// their outer edge (the trim took it for the base and cut the text beside it). Each gives its
// pages, straight to their sides (a page standing up from the gutter had its rules bent by
// up to 6.7 px where its steep edges were traced a column off), and no page holds print cut
// off or anything dark along a side. From a held-out draw: a page standing up from the gutter
// of a book turned by 4 degrees, whose bottom edge rises 3 to 4 rows a column into the
// gutter (its last columns were laid level, base inside the page's spine side, refused).
class BookGridSides : public ::testing::TestWithParam<const char *>
{
};

TEST_P(BookGridSides, NothingDarkAlongASide)
{
    expectStraightWholePages(
        GetParam(), [](const bookgrid::PageMeasure &page) { EXPECT_FALSE(page.darkSide); });
}

INSTANTIATE_TEST_SUITE_P(
    RealText, BookGridSides,
    ::testing::Values("fill/fill0.60_tilt+0", "fill/fill0.88_tilt+5", "curl/curl0.0_tilt+1",
                      "curl/curl0.6_tilt+4", "edge/card_fill0.92", "curl/curl0.9_tilt+0",
                      "curl/curl1.2_tilt+4", "fill/fill0.95_curl0.8_tilt-3",
                      "edge/band_fill0.70_curl0.0", "content/bleed_photo_curl0.1_tilt+0",
                      "content/bleed_photo_curl0.3_tilt+1", "content/bleed_photo_curl0.6_tilt-2",
                      "curl/curl1.2_tilt-4@9001"),
    gridTestName);

// Books lying flat, split at the gutter's shadow: each page's print as wide and as tall as in
// the photo's half (the strips of a curled page are widened for the sheet's bend; a flat one
// has none, and widening it stretched its print by 1 to 3 % unevenly, strip by strip; the
// page's edges taken to the canvas's first and last rows, the cut's margin of base included,
// stretched it by 2 to 3 % down the page).
class BookGridFlat : public ::testing::TestWithParam<const char *>
{
};

TEST_P(BookGridFlat, PrintKeepsItsProportions)
{
    expectStraightWholePages(GetParam(), [](const bookgrid::PageMeasure &page) {
        EXPECT_NEAR(page.printScale, 1.0, 0.008);
        EXPECT_NEAR(page.printHeightScale, 1.0, 0.008);
    });
}

INSTANTIATE_TEST_SUITE_P(RealText, BookGridFlat,
                         ::testing::Values("curl/curl0.0_tilt+0", "edge/band_fill0.70_curl0.0"),
                         gridTestName);

// Books lying flat and turned on the base: each page's rules as straight as a level spread's.
// Drawn through its edges traced to whole rows, strip by strip, a page's rules bent by 0.8 to
// 0.9 px; drawn through the one turn the edges agree on, by 0.2 at most. Turned by less than a
// whole degree, its strips' upright sides sheared it 2 to 6 px from any turn (rules 1.1 and
// 1.2 px) until its columns were squared to its rows.
class BookGridFlatTurned : public ::testing::TestWithParam<const char *>
{
};

TEST_P(BookGridFlatTurned, RulesStraightAsALevelSpreads)
{
    expectStraightWholePages(GetParam(), [](const bookgrid::PageMeasure &page) {
        EXPECT_LE(page.rulesWorst, 0.5);
        EXPECT_FALSE(page.darkSide);
        EXPECT_FALSE(page.otherPage);
    });
}

INSTANTIATE_TEST_SUITE_P(RealText, BookGridFlatTurned,
                         ::testing::Values("curl/curl0.0_tilt+4", "curl/curl0.0_tilt-4@7001",
                                           "curl/curl0.0_tilt+1", "curl/curl0.0_tilt+1@7001"),
                         gridTestName);

// Gently curled spreads: each page's print as wide against its height as the set page's, and
// each text column too (the even widening alone left the print 10 to 12 % narrower and the
// outer text column 16 to 19 %, the letters squeezed across), with its rules straight.
class BookGridShape : public ::testing::TestWithParam<const char *>
{
};

TEST_P(BookGridShape, PrintKeepsItsShape)
{
    expectStraightWholePages(GetParam(), [](const bookgrid::PageMeasure &page) {
        EXPECT_NEAR(page.shape, 1.0, 0.05);
        for (const double column : page.columnShape)
            EXPECT_NEAR(column, 1.0, 0.08);
    });
}

INSTANTIATE_TEST_SUITE_P(RealText, BookGridShape,
                         ::testing::Values("curl/curl0.3_tilt+0", "curl/curl0.3_tilt-4"),
                         gridTestName);

// Every page whole (no print at a side) and read by Tesseract at least as well as the
// photo's half, in the set text's order and by the words found.
void expectNothingCutAndReadable(const GridCase &c)
{
    const bookgrid::Result r = bookgrid::run(c.make());
    EXPECT_TRUE(r.gives()) << "code " << r.code << ", " << r.pages.size() << " pages";
    for (size_t i = 0; i < r.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        EXPECT_FALSE(r.pages[i].cutText);
        EXPECT_GE(r.pages[i].accuracy, r.pages[i].rawAccuracy)
            << "the unflattened half reads better";
        EXPECT_GE(r.pages[i].recall, r.pages[i].rawRecall)
            << "more of the set words are found on the unflattened half";
    }
}

std::vector<GridCase> gridCases(std::initializer_list<std::string> names)
{
    std::vector<GridCase> out;
    for (const GridCase &c : kGrid)
        if (std::find(names.begin(), names.end(), c.name) != names.end())
            out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(RealText, BookGrid, ::testing::ValuesIn(kGrid),
                         [](const ::testing::TestParamInfo<GridCase> &i) {
                             return std::string(i.param.name);
                         });

class BookGridReadable : public BookGrid
{
};

TEST_P(BookGridReadable, NothingCutAndAsReadableAsThePhoto)
{
    expectNothingCutAndReadable(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    RealText, BookGridReadable,
    ::testing::ValuesIn(gridCases({ "gentle_spread", "figure_gentle", "fills_frame", "band_below",
                                    "single_sheet" })),
    [](const ::testing::TestParamInfo<GridCase> &i) { return std::string(i.param.name); });

// Pages read as the program's text recognition reads them (print under 24 px capitals
// enlarged bicubic first), each at least as well as its half of the photo, by characters in
// order and by words. Where one reading falls short, both are read over five scales, and the
// page's mean must not lie under the photo's by more than the readings scatter.
void expectReadsAsWellAsThePhoto(const char *name)
{
    expectStraightWholePages(
        name,
        [](const bookgrid::PageMeasure &page) {
            EXPECT_FALSE(page.darkSide);
            const textjudge::Settled &s = page.settled;
            EXPECT_FALSE(s.under(&textjudge::Reading::accuracy))
                << "the photo's half reads better: " << s.page.mean.accuracy << " against "
                << s.raw.mean.accuracy;
            EXPECT_FALSE(s.under(&textjudge::Reading::recall))
                << "more of the set words are found on the photo's half: " << s.page.mean.recall
                << " against " << s.raw.mean.recall;
        },
        bookgrid::kReadingAlsoAsTheProgram);
}

// Single sheets and covers turned on the base. Cut from the turned cut and turned again at
// the photo's size, the covers lost 0.01 to 0.02 of their characters to the photo's (lines of
// the column beside the picture read out of order), the sheets a character or two.
class BookGridSheetAsRead : public ::testing::TestWithParam<const char *>
{
};

TEST_P(BookGridSheetAsRead, ReadsAsWellAsTheSheetInThePhoto)
{
    expectReadsAsWellAsThePhoto(GetParam());
}

INSTANTIATE_TEST_SUITE_P(RealText, BookGridSheetAsRead,
                         ::testing::Values("single/sheet_tilt-2", "single/cover_tilt+2",
                                           "single/sheet_tilt+2@900"),
                         gridTestName);

// A book lying flat and square on the base. Redrawn through its edges, traced to whole rows,
// each column was stretched by a row or two and every row set between the photo's: the left
// page's small print lost a word ("Of" read "OF") that the photo's half keeps.
TEST(BookGridFlatAsRead, ReadsAsWellAsThePhotosHalves)
{
    expectReadsAsWellAsThePhoto("curl/curl0.0_tilt+0");
}

} // namespace
