// The laser lines' pages keep the shape of their print and end at the fold, under each machine
// type's own calibration (its fx and fy differ by up to a fifth) and at a gentle and a strong
// curl: the print's width against its height as on the set page, each page as wide as the
// paper up to where the other page begins, and none of the other page's paper inside it.
#include "../book/bookgrid.h"
#include "laserlines.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

struct ShapeCase
{
    int type;
    float curl;
};

laserscene::Scene spread(const ShapeCase &c, bool realText)
{
    laserscene::Options o;
    o.machineType = c.type;
    o.seed = (realText ? 610u : 300u) + static_cast<unsigned>(c.type);
    o.tiltDegrees = 0.0f;
    o.printByArc = true;
    o.realText = realText;
    o.curl = c.curl;
    o.photoScale = laserscene::photoScaleFor(c.type, 2600);
    return laserscene::render(o);
}

// The pages of the laser lines alone (the export may give the photo alone's instead).
void laserPages(int type, const laserscene::Scene &s, cv::Mat *left, cv::Mat *right)
{
    cv::Mat whole;
    int info[2] = { 0, 0 };
    ASSERT_EQ(laserLinesOnly(type, s.photo, s.plain, s.laser, whole, *left, *right, info, 1, 0, 0),
              0);
    ASSERT_FALSE(left->empty());
    ASSERT_FALSE(right->empty());
}

// Distance in columns from the page's spine side to the first column holding ink in a tenth of
// the middle rows; -1 when none within a quarter of the page.
int inkFromSpine(const cv::Mat &page, bool leftPage)
{
    cv::Mat grey;
    cv::cvtColor(page.rowRange(page.rows / 10, page.rows * 9 / 10), grey, cv::COLOR_BGR2GRAY);
    for (int d = 0; d < page.cols / 4; ++d) {
        const int x = leftPage ? page.cols - 1 - d : d;
        if (cv::countNonZero(grey.col(x) < 100) * 10 > grey.rows)
            return d;
    }
    return -1;
}

class LaserPageShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(LaserPageShape, PrintKeepsItsShapeAndPagesEndAtTheFold)
{
    const ShapeCase &c = GetParam();
    {
        // Real text: the text block's width over its rules' span against the set page's
        // (type 0's print came out 3 % too narrow, type 2's 19 % too wide, the left pages
        // another 2 to 3 % wider when stretched to the right page's size).
        const laserscene::Scene s = spread(c, true);
        cv::Mat left, right;
        ASSERT_NO_FATAL_FAILURE(laserPages(c.type, s, &left, &right));
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side == 0 ? "left page, real text" : "right page, real text");
            bookgrid::PageMeasure m;
            bookgrid::measureShape(side == 0 ? left : right,
                                   bookgrid::laserSetPage(s, 610 + c.type, side), &m);
            ASSERT_GT(m.shape, 0.0) << "the print's shape is not measured";
            EXPECT_NEAR(m.shape, 1.0, 0.03);
        }
    }
    // Pages whose line numbers stand 40 to 50 texels (of 1400 down the page) from the fold: on
    // each page its own column of numbers is the first ink from the spine side, that far in
    // (less the 10 columns the clean-up trims). A page cut short of the fold (the left one by
    // 30 columns) has them closer; one running past it holds the other page's numbers first.
    const laserscene::Scene s = spread(c, false);
    cv::Mat left, right;
    ASSERT_NO_FATAL_FAILURE(laserPages(c.type, s, &left, &right));
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left page, line numbers" : "right page, line numbers");
        const cv::Mat &page = side == 0 ? left : right;
        const double texel = page.rows / 1400.0;
        const int d = inkFromSpine(page, side == 0);
        EXPECT_GE(d, 40.0 * texel - 10.0 - 0.2 * 40.0 * texel) << page.size();
        EXPECT_LE(d, 40.0 * texel - 10.0 + 0.2 * 40.0 * texel) << page.size();
    }
}

// clang-format off
const ShapeCase kShapes[] = {
    {0, 0.5f}, {0, 1.0f},
    {1, 0.5f}, {1, 1.0f},
    {2, 0.5f}, {2, 1.0f},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Types, LaserPageShape, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase> &i) {
                             return "type" + std::to_string(i.param.type) + "_curl"
                                 + std::to_string(static_cast<int>(i.param.curl * 10.0f + 0.5f));
                         });

} // namespace
