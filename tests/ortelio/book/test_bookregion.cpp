// The book's region of a page mask from the mask's runs, against connectedComponentsWithStats,
// and the base painted about it, against cv::dilate, inverted, as setTo's mask.
#include "book/bookregion.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <array>
#include <string>

namespace {

// The book as the front end found it with OpenCV's labelling.
struct Expected
{
    cv::Mat region;
    bool whole = true; // the mask itself
    bool shaped = false;
};

Expected openCvBook(const cv::Mat &mask)
{
    Expected e;
    e.region = mask;
    cv::Mat labels, stats, centres;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centres, 8, CV_32S);
    int largest = 0;
    for (int i = 1; i < n; ++i)
        if (largest == 0
            || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA))
            largest = i;
    if (largest == 0)
        return e;
    const cv::Mat region = labels == largest;
    const double frame = static_cast<double>(mask.total());
    const double box = static_cast<double>(stats.at<int>(largest, cv::CC_STAT_WIDTH))
        * stats.at<int>(largest, cv::CC_STAT_HEIGHT);
    const bool touchesAll = cv::countNonZero(region.row(0)) > 0
        && cv::countNonZero(region.row(region.rows - 1)) > 0 && cv::countNonZero(region.col(0)) > 0
        && cv::countNonZero(region.col(region.cols - 1)) > 0;
    e.shaped = !(box > 0.98 * frame || stats.at<int>(largest, cv::CC_STAT_AREA) > 0.95 * frame)
        && !touchesAll;
    if (cv::countNonZero(mask) == stats.at<int>(largest, cv::CC_STAT_AREA))
        return e;
    for (int i = 1; i < n; ++i)
        if (stats.at<int>(i, cv::CC_STAT_LEFT) == 0 && stats.at<int>(i, cv::CC_STAT_TOP) == 0
            && stats.at<int>(i, cv::CC_STAT_WIDTH) == mask.cols
            && stats.at<int>(i, cv::CC_STAT_HEIGHT) == mask.rows)
            return e;
    e.region = region;
    e.whole = false;
    return e;
}

struct MaskCase
{
    const char *name;
    int rows;
    int cols;
    int kind;
    int value; // of set pixels
};

void PrintTo(const MaskCase &c, std::ostream *os)
{
    *os << c.name;
}

enum Kind {
    Empty,
    OnePixel,
    PageAlone,
    PageWithThings, // text holes, a card and a speck beside it, a band along the edge
    LightDesk, // a frame of desk about the page
    Noise, // many regions, touching diagonally
    Diagonals, // regions joined only corner to corner
    TwoAlike, // two largest regions of one area
    TouchingAllSides, // the largest reaches every side, without spanning the frame
    FillsFrame, // a book over nine tenths of the frame, base showing about it: still a book
};

// clang-format off
const MaskCase kMaskCases[] = {
    { "empty",              600, 800, Empty,            255 },
    { "one_pixel",          600, 800, OnePixel,         255 },
    { "page_alone",         600, 800, PageAlone,        255 },
    { "page_with_things",   600, 800, PageWithThings,   255 },
    { "page_odd_width",     451, 797, PageWithThings,   255 },
    { "page_set_as_one",    600, 800, PageWithThings,   1   },
    { "light_desk",         600, 800, LightDesk,        255 },
    { "noise",              123, 205, Noise,            255 },
    { "noise_narrow",       90,  13,  Noise,            7   },
    { "diagonals",          64,  67,  Diagonals,        255 },
    { "two_alike",          200, 300, TwoAlike,         255 },
    { "touching_all_sides", 200, 300, TouchingAllSides, 255 },
    { "fills_frame",        600, 800, FillsFrame,       255 },
};
// clang-format on

cv::Mat makeMask(const MaskCase &c)
{
    cv::Mat mask = cv::Mat::zeros(c.rows, c.cols, CV_8UC1);
    cv::RNG rng(static_cast<uint64>(c.rows * 1000 + c.cols));
    const cv::Scalar v(c.value);
    const cv::Rect page(c.cols / 8, c.rows / 8, c.cols * 3 / 4, c.rows * 3 / 4);
    switch (c.kind) {
    case Empty:
        break;
    case OnePixel:
        mask.at<uchar>(c.rows / 3, c.cols / 5) = static_cast<uchar>(c.value);
        break;
    case PageAlone:
        cv::ellipse(mask,
                    cv::RotatedRect(cv::Point2f(c.cols / 2.0f, c.rows / 2.0f),
                                    cv::Size2f(c.cols * 0.7f, c.rows * 0.6f), 7.0f),
                    v, cv::FILLED);
        break;
    case PageWithThings:
    case LightDesk:
        mask(page).setTo(v);
        for (int y = page.y + 10; y + 5 < page.y + page.height - 10; y += 12)
            for (int x = page.x + 10; x + 20 < page.x + page.width - 10; x += rng.uniform(20, 40))
                mask(cv::Rect(x, y, rng.uniform(1, 18), 5)).setTo(0);
        cv::rectangle(mask, cv::Rect(c.cols - 30, c.rows / 2, 20, c.rows / 3), v, cv::FILLED);
        cv::circle(mask, cv::Point(c.cols - 15, 10), 3, v, cv::FILLED);
        mask.row(c.rows - 1).colRange(0, c.cols / 2).setTo(v);
        if (c.kind == LightDesk) {
            cv::rectangle(mask, cv::Rect(0, 0, c.cols, c.rows), v, 4);
        }
        break;
    case Noise:
        rng.fill(mask, cv::RNG::UNIFORM, 0, 2);
        mask *= c.value;
        break;
    case Diagonals:
        for (int k = 0; k < 4; ++k)
            for (int t = 0; t < 40; ++t)
                mask.at<uchar>(5 + t, 3 + k * 15 + (k % 2 == 0 ? t / 4 : (40 - t) / 4)) = 255;
        for (int t = 0; t < 50; ++t)
            mask.at<uchar>(10 + t / 2, 2 + t) = 255; // a staircase across them
        mask.at<uchar>(63, 66) = 255;
        break;
    case TwoAlike:
        mask(cv::Rect(20, 30, 50, 40)).setTo(v);
        mask(cv::Rect(150, 100, 40, 50)).setTo(v);
        mask(cv::Rect(250, 10, 5, 5)).setTo(v);
        break;
    case TouchingAllSides:
        mask(cv::Rect(0, 50, c.cols, 20)).setTo(v);
        mask(cv::Rect(100, 0, 20, c.rows)).setTo(v);
        mask(cv::Rect(200, 150, 30, 30)).setTo(v);
        break;
    case FillsFrame:
        mask(cv::Rect(12, 9, c.cols - 24, c.rows - 18)).setTo(v);
        mask(cv::Rect(2, c.rows / 2, 5, 40)).setTo(v); // a thing beside it
        break;
    }
    return mask;
}

class BookRegion : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(BookRegion, IsTheLargestLabelledRegion)
{
    const cv::Mat mask = makeMask(GetParam());
    const Expected expected = openCvBook(mask);
    if (GetParam().kind == FillsFrame) {
        EXPECT_TRUE(expected.shaped);
    }
    const bookregion::Book runs = bookregion::book(mask);
    const bookregion::Book labels = bookregion::bookByLabels(mask);
    for (const bookregion::Book *book : { &runs, &labels }) {
        SCOPED_TRACE(book == &runs ? "runs" : "labels");
        EXPECT_EQ(book->shaped, expected.shaped);
        EXPECT_EQ(book->region.data == mask.data, expected.whole);
        ASSERT_EQ(book->region.size(), mask.size());
        EXPECT_EQ(cv::norm(book->region, expected.region, cv::NORM_INF), 0.0);
    }
    // The runs given with a region are its own.
    if (!runs.runs.from.empty()) {
        EXPECT_EQ(bookregion::maskRuns(runs.region).to, runs.runs.to);
    }
}

TEST_P(BookRegion, PaintsWhereTheDilatedRegionIsNot)
{
    const MaskCase &c = GetParam();
    cv::Mat region = makeMask(c);
    region.setTo(255, region);
    cv::Mat picture(c.rows, c.cols, CV_8UC3);
    cv::RNG(5).fill(picture, cv::RNG::UNIFORM, 0, 256);
    for (const int margin : { 1, 2, 7, 20, 300 }) {
        SCOPED_TRACE("margin " + std::to_string(margin));
        cv::Mat beside;
        cv::dilate(
            region, beside,
            cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * margin + 1, 2 * margin + 1)));
        beside = ~beside;
        cv::Mat expected = picture.clone();
        expected.setTo(cv::Scalar::all(20), beside);

        cv::Mat painted = picture.clone();
        cv::Mat made;
        bookregion::paintBeside(bookregion::maskRuns(region), margin, painted, 20, &made);
        EXPECT_EQ(cv::norm(painted, expected, cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(made, beside, cv::NORM_INF), 0.0);
        cv::Mat alone = picture.clone();
        bookregion::paintBeside(bookregion::maskRuns(region), margin, alone, 20, nullptr);
        EXPECT_EQ(cv::norm(alone, expected, cv::NORM_INF), 0.0);
    }
}

// The first row over the level down or up each column, against the row by row scan the
// spread's edge profiles used: edges at every height, columns never hit, entries already set,
// bytes at the level and over 127, blocks of 16 columns and the columns after them.
TEST(BookRegion, FirstRowOverTheLevel)
{
    // clang-format off
    const struct { int rows; int cols; int from; int step; int count; } cases[] = {
        { 40, 1,    0,  1,  40 },
        { 40, 15,   39, -1, 40 },
        { 60, 16,   0,  1,  25 },
        { 60, 17,   59, -1, 25 },
        { 90, 1003, 0,  1,  50 },
        { 90, 1003, 89, -1, 50 },
        { 90, 1003, 10, 1,  0  },
    };
    // clang-format on
    cv::RNG rng(17);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " columns from row " + std::to_string(c.from));
        cv::Mat mask(c.rows, c.cols, CV_8UC1);
        rng.fill(mask, cv::RNG::UNIFORM, 0, 31); // at most the level
        std::vector<int> hits(static_cast<size_t>(c.cols), -1);
        for (int x = 0; x < c.cols; ++x) {
            const int kind = rng.uniform(0, 6);
            if (kind == 0)
                continue; // never over the level
            if (kind == 1)
                hits[static_cast<size_t>(x)] = rng.uniform(0, c.rows); // already set
            const int edge = rng.uniform(0, c.rows);
            for (int y = edge; y < c.rows && y >= 0; y += kind % 2 == 0 ? 1 : -1)
                mask.at<uchar>(y, x) = static_cast<uchar>(kind == 2 ? 31 : rng.uniform(31, 256));
            if (kind == 3)
                mask.at<uchar>(rng.uniform(0, c.rows), x) = 255; // a speck
        }
        std::vector<int> expected = hits;
        for (int x = 0; x < c.cols; ++x)
            for (int n = 0, r = c.from; n < c.count && expected[static_cast<size_t>(x)] < 0;
                 ++n, r += c.step)
                if (mask.at<uchar>(r, x) > 30)
                    expected[static_cast<size_t>(x)] = r;
        bookregion::firstOver(mask, c.from, c.step, c.count, 30, hits.data());
        EXPECT_EQ(hits, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, BookRegion, ::testing::ValuesIn(kMaskCases),
                         [](const ::testing::TestParamInfo<MaskCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

// Bright things along the frame's borders that touch the book: a light frame along the top
// touching the crest of a page, a card in a corner touching the book's side, colour bars
// along the bottom under the book's lower edge, a ruler down the left side (its ticks splitting
// its run along the border) that a hand reaching in across it joins to the book. They come out
// of the mask and the book stays whole; a book running off the frame, a book alone, a thing
// that reaches far into the frame and a light desk about the book are left as they are.
TEST(BookRegion, ThingsAlongTheBordersComeOutOfTheMask)
{
    const cv::Size size(800, 600);
    const cv::Rect book(120, 60, 560, 470);
    enum class Kind { Frame, Card, Bars, Ruler, OffFrame, Alone, Deep, Desk };
    const struct
    {
        const char *name;
        Kind kind;
        bool cleared;
    } cases[] = {
        { "frame", Kind::Frame, true },
        { "card", Kind::Card, true },
        { "bars", Kind::Bars, true },
        { "ruler and a hand", Kind::Ruler, true },
        { "off the frame", Kind::OffFrame, false },
        { "book alone", Kind::Alone, false },
        { "reaching far in", Kind::Deep, false },
        { "light desk", Kind::Desk, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
        // The book with a page crest rising towards the top.
        cv::rectangle(mask, book, cv::Scalar::all(255), cv::FILLED);
        cv::ellipse(mask, cv::Point(250, 60), cv::Size(60, 27), 0, 180, 360, cv::Scalar::all(255),
                    cv::FILLED);
        cv::Rect thing;
        switch (c.kind) {
        case Kind::Frame:
            thing = cv::Rect(0, 0, size.width, 33); // the crest reaches row 33
            break;
        case Kind::Card:
            thing = cv::Rect(680, 500, 120, 100); // beside the book's lower right corner
            break;
        case Kind::Bars:
            thing = cv::Rect(0, 530, 240, 70); // under the book's lower edge
            cv::rectangle(mask, cv::Rect(300, 540, 80, 30), cv::Scalar::all(255), cv::FILLED);
            break;
        case Kind::OffFrame:
            thing = cv::Rect(120, 530, 560, 70); // the book itself to the bottom
            break;
        case Kind::Ruler:
            thing = cv::Rect(0, 0, 36, 600);
            cv::rectangle(mask, cv::Rect(36, 280, 84, 30), cv::Scalar::all(255), cv::FILLED);
            break;
        case Kind::Alone:
            break;
        case Kind::Deep:
            thing = cv::Rect(0, 0, 260, 600); // down the whole left side
            break;
        case Kind::Desk:
            // A light desk with a dark cover about the book.
            mask.setTo(255);
            cv::rectangle(mask, cv::Rect(100, 40, 600, 510), cv::Scalar::all(0), 12);
            break;
        }
        if (!thing.empty())
            cv::rectangle(mask, thing, cv::Scalar::all(255), cv::FILLED);
        if (c.kind == Kind::Ruler)
            for (int y = 5; y < size.height; y += 10)
                mask.row(y).colRange(0, y % 50 == 5 ? 24 : 12).setTo(0);
        cv::Mat boxes;
        const cv::Mat out = bookregion::withoutEdgeThings(mask, &boxes);
        EXPECT_EQ(out.data != mask.data, c.cleared);
        EXPECT_EQ(!boxes.empty(), c.cleared);
        if (!c.cleared)
            continue;
        // The book whole (all but the line that touches the thing), the thing gone, and the
        // book its own region away from the borders.
        cv::Mat inside = cv::Mat::zeros(size, CV_8UC1);
        cv::rectangle(inside, book, cv::Scalar::all(255), cv::FILLED);
        inside.setTo(0, [&] {
            cv::Mat near = cv::Mat::zeros(size, CV_8UC1);
            cv::rectangle(near,
                          cv::Rect(thing.x - 2, thing.y - 2, thing.width + 4, thing.height + 4),
                          cv::Scalar::all(255), cv::FILLED);
            return near;
        }());
        EXPECT_EQ(cv::countNonZero(inside & ~out), 0);
        EXPECT_EQ(cv::countNonZero(out(thing)), 0);
        const bookregion::Book apart = bookregion::book(out);
        EXPECT_TRUE(apart.shaped);
        const std::array<int, 4> touch = bookregion::borderTouch(apart.region);
        EXPECT_EQ(touch[0] + touch[1] + touch[2] + touch[3], 0);
        EXPECT_EQ(cv::countNonZero(boxes(thing)), cv::countNonZero(boxes));
    }
}

// Thin bright lines an opening takes out of the page mask: those that stand out from the book
// (a line on the base touching the book's lower edge, alone or joined to the frame number's
// digit; a line apart from the book) are marked whole, their stub under the book's edge too,
// which the edge trace would read as the page's. What lies within reach of the book (its own
// fringe, a line reaching no further) is left to the book.
TEST(BookRegion, LinesStandingOutFromTheBookAreMarkedWhole)
{
    const cv::Size size(800, 600);
    const cv::Rect book(120, 60, 560, 470); // its lower edge on row 529
    constexpr int kReach = 2;
    const struct
    {
        const char *name;
        cv::Rect line; // 2 px wide, as a 4 px line is at half size
        bool digit; // a digit's thin ring across the line's foot
        bool marked;
    } cases[] = {
        { "under the edge", { 448, 530, 2, 70 }, false, true },
        { "under the edge to a digit", { 448, 530, 2, 70 }, true, true },
        { "apart from the book", { 300, 540, 2, 60 }, false, true },
        { "at the book's corner", { 680, 529, 2, 71 }, false, true },
        { "within reach", { 448, 530, 2, kReach }, false, false },
        { "the book's fringe", { 200, 530, 300, 1 }, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
        cv::rectangle(mask, book, cv::Scalar::all(255), cv::FILLED);
        cv::rectangle(mask, c.line, cv::Scalar::all(255), cv::FILLED);
        if (c.digit)
            cv::circle(mask, cv::Point(449, 580), 15, cv::Scalar::all(255), 2);
        // As the front end takes them: the mask opened by a 5 x 5 square, the book its largest
        // region, the lines what the opening took.
        cv::Mat opened;
        cv::morphologyEx(mask, opened, cv::MORPH_OPEN,
                         cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
        const cv::Mat lines = mask > opened;
        const bookregion::Book found = bookregion::book(opened);
        ASSERT_EQ(cv::countNonZero(found.region(book) != 255), 0);
        const cv::Mat marked = bookregion::piecesBeyond(lines, found.region, kReach);
        ASSERT_EQ(marked.size(), size);
        ASSERT_EQ(marked.type(), CV_8UC1);
        // Only what the opening took, and all of the line when it is marked.
        EXPECT_EQ(cv::countNonZero(marked & ~lines), 0);
        const int onLine = cv::countNonZero(marked(c.line));
        EXPECT_EQ(onLine, c.marked ? c.line.area() : 0);
        // The stub by the book's edge goes with the line.
        if (c.marked && c.line.y <= book.y + book.height) {
            EXPECT_EQ(cv::countNonZero(marked.row(book.y + book.height)(
                          cv::Range::all(), cv::Range(c.line.x, c.line.x + 2))),
                      2);
        }
        if (c.digit) {
            const cv::Mat digitPart = lines.clone();
            digitPart(c.line).setTo(0);
            EXPECT_EQ(cv::countNonZero(marked & digitPart), cv::countNonZero(digitPart));
        }
        // Nothing of the book.
        EXPECT_EQ(cv::countNonZero(marked(book)), 0);
    }
}

TEST(BookRegion, NoLinesMarkNothing)
{
    const cv::Mat region = cv::Mat::zeros(40, 60, CV_8UC1);
    region(cv::Rect(10, 10, 30, 20)).setTo(255);
    const cv::Mat marked = bookregion::piecesBeyond(cv::Mat::zeros(40, 60, CV_8UC1), region, 2);
    ASSERT_EQ(marked.size(), region.size());
    EXPECT_EQ(cv::countNonZero(marked), 0);
}

// The book's outline: a dark picture printed to the paper's outer edge leaves a bay in the
// page mask, one inside the page a hole; both are the book's. The gutter's dip between two
// curled pages' top edges opens to the base on one side only: it stays out, and so do the rows
// and columns beside the book.
TEST(BookRegion, OutlineFillsBaysAndHolesNotTheGutterDip)
{
    const cv::Size size(800, 600);
    const cv::Rect book(120, 80, 560, 440);
    const struct
    {
        const char *name;
        cv::Rect dark; // cleared from the book's mask
        bool filled;
    } cases[] = {
        { "bay at the left side", { 120, 250, 130, 100 }, true },
        { "bay at the right side", { 560, 250, 120, 90 }, true },
        { "hole inside", { 300, 300, 80, 60 }, true },
        { "bay at the top edge", { 200, 80, 60, 40 }, false },
        { "the left pages' side", { 120, 80, 100, 440 }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat region = cv::Mat::zeros(size, CV_8UC1);
        cv::rectangle(region, book, cv::Scalar::all(255), cv::FILLED);
        // The gutter's dip at the top: a notch narrowing downwards at the spine.
        const std::vector<cv::Point> dip = { { 370, 80 }, { 430, 80 }, { 400, 110 } };
        cv::fillConvexPoly(region, dip, cv::Scalar::all(0));
        region(c.dark).setTo(0);
        const cv::Mat outline = bookregion::columnsFilled(region);
        ASSERT_EQ(outline.size(), size);
        ASSERT_EQ(outline.type(), CV_8UC1);
        // Nothing of the region lost, nothing outside the book's box added.
        EXPECT_EQ(cv::countNonZero(region & ~outline), 0);
        cv::Mat outside = cv::Mat::ones(size, CV_8UC1) * 255;
        outside(book).setTo(0);
        EXPECT_EQ(cv::countNonZero(outline & outside), 0);
        EXPECT_EQ(cv::countNonZero(outline(c.dark)), c.filled ? c.dark.area() : 0);
        // Exactly the region and, when filled, the dark print.
        cv::Mat expected = region.clone();
        if (c.filled)
            expected(c.dark).setTo(255);
        EXPECT_EQ(cv::countNonZero(outline != expected), 0);
        // The dip's inside at its top stays base.
        EXPECT_EQ(outline.at<uchar>(82, 400), 0);
    }
}
