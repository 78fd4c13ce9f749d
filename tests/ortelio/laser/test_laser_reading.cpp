// The laser lines' pages as a reader gets them: spreads of real typeset text under each machine
// type's lasers (the book grid's laser scenes, 2000x1500 photos), each page drawn at no less
// than the resolution the photo shows it at, remapped from the photo itself, and read by
// Tesseract at least as well as the photo's unflattened half, at its own size and as the
// program reads pages (small print enlarged first).
#include "../book/bookgrid.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <iterator>
#include <string>

namespace {

struct ReadingCase
{
    int type;
    float curl;
    float turn; // degrees, the book turned on the base
    bool judgeReading; // the pages read at least as well as the raw halves
};

const bookgrid::Case &gridCase(const ReadingCase &rc)
{
    static const std::vector<bookgrid::Case> cases = bookgrid::grid();
    for (const bookgrid::Case &c : cases)
        if (c.laserType == rc.type && c.laserCurl == rc.curl && c.laserTurn == rc.turn)
            return c;
    static const bookgrid::Case none;
    return none;
}

class LaserReading : public ::testing::TestWithParam<ReadingCase>
{
};

TEST_P(LaserReading, PagesAtThePhotosResolutionReadAsWellAsTheRawHalf)
{
    const ReadingCase &rc = GetParam();
    const bookgrid::Case &c = gridCase(rc);
    ASSERT_EQ(c.laserType, rc.type) << "no such laser scene in the grid";
    const laserscene::Scene s = bookgrid::laserScene(c);
    setMachineType(c.laserType);
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    ASSERT_EQ(bookSpreadWithLaser(s.photo, s.plain, s.laser, whole, left, right, 1, info, 0, 1, 0),
              0)
        << "the laser lines give these pages";
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left page" : "right page");
        const cv::Mat &page = side == 0 ? left : right;
        const cv::Mat raw = bookgrid::laserRawHalf(s, side);
        ASSERT_FALSE(page.empty());
        // The raw half is the page's box in the photo, its rise at the outer edge included:
        // the flat page is about as tall (at the calibration's reference depth it came out
        // three quarters as tall, 775 rows against 1070).
        EXPECT_GE(page.rows, 0.9 * raw.rows) << page.size() << " against " << raw.size();
        EXPECT_GE(page.cols, 0.8 * raw.cols) << page.size() << " against " << raw.size();
        // Straight and upright to the page's sides: the rules within 3 px of straight lines,
        // tilted half a degree at most.
        double degrees = 0.0;
        EXPECT_LE(bookgrid::rulesFromStraight(page, &degrees, bookgrid::kRulesToTheSides), 3.0);
        EXPECT_LE(std::fabs(degrees), 0.5);
        if (rc.judgeReading) {
            const std::vector<std::string> set = bookgrid::laserText(s, c.scene.seed, side);
            const double read = textjudge::pageAccuracy(page, set);
            const double rawRead = textjudge::pageAccuracy(raw, set);
            EXPECT_GE(read, rawRead) << page.size() << " against " << raw.size();
            // And as the program's text recognition reads both, small print enlarged to the
            // same height first: the characters in order and the words found.
            const auto asRead = textjudge::Scale::AsTheProgramReads;
            // One reading of a picture moves by about a point of its words with a rescale of
            // under 1 %: where the page reads under the raw half, both are read over five
            // scales, 0.99 to 1.01, and the page's mean must not lie under the raw half's by
            // more than the readings scatter.
            const textjudge::Settled s
                = textjudge::settle(page, raw, set, textjudge::pageReading(page, set, asRead),
                                    textjudge::pageReading(raw, set, asRead));
            EXPECT_FALSE(s.under(&textjudge::Reading::accuracy))
                << "read as the program reads: " << s.page.mean.accuracy << " against "
                << s.raw.mean.accuracy;
            EXPECT_FALSE(s.under(&textjudge::Reading::recall))
                << "words, read as the program reads: " << s.page.mean.recall << " against "
                << s.raw.mean.recall;
        }
    }
}

// clang-format off
const ReadingCase kReading[] = {
    {0, 0.3f, 1.5f, true}, {0, 1.0f, -2.0f, true}, {0, 0.5f, 0.0f, true},
    {0, 1.0f, 0.0f, true}, {1, 0.3f, 1.5f, true}, {1, 1.0f, -2.0f, true},
    // The spine's line found 0.7 degrees off upright: both pages turned alike, turned back.
    {0, 0.2f, 0.0f, true},
    // The curves run a few columns past the left page's outer side, where the book's edge is
    // not found: the border below the bottom line must not bend the lowest rule there.
    {1, 0.2f, 0.0f, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Types, LaserReading, ::testing::ValuesIn(kReading),
                         [](const ::testing::TestParamInfo<ReadingCase> &i) {
                             const auto tenths = [](float v) {
                                 const int t = static_cast<int>(std::lround(v * 10.0f));
                                 return (t < 0 ? "minus" : "") + std::to_string(std::abs(t));
                             };
                             return "type" + std::to_string(i.param.type) + "_curl"
                                 + tenths(i.param.curl) + "_turn" + tenths(i.param.turn);
                         });

} // namespace
