// The warm-pixel marking of the finger steps: the vector rows against the rule pixel by pixel,
// mask and count, for the rules the steps use and the extreme thresholds, rows that leave every
// tail of the vector loop, pictures that are parts of larger ones, and the pixels at each
// threshold and where G or B plus the threshold passes 255.
#include "fingers/fingerwork.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <ostream>

namespace {

struct WarmCase
{
    const char *name;
    int width;
    int rows;
    int minR, overG, overB;
    bool part; // a part of a wider picture, its rows not next to each other
};

void PrintTo(const WarmCase &c, std::ostream *os)
{
    *os << c.name;
}

// clang-format off
const WarmCase kCases[] = {
    { "page_rule",        800, 60, 30, 25, 25, false },
    { "loose_strip_rule", 72,  90, 25, 12, 12, true },
    { "strict_strip_rule", 73, 90, 45, 35, 35, true },
    { "one_pixel",        1,   5,  30, 25, 25, false },
    { "under_a_vector",   15,  9,  30, 25, 25, false },
    { "one_vector",       16,  9,  30, 25, 25, true },
    { "vector_and_one",   17,  9,  30, 25, 25, false },
    { "two_and_a_bit",    33,  9,  30, 25, 25, true },
    { "wide_vectors",     65,  9,  30, 25, 25, false },
    { "lowest",           129, 9,  0,  0,  0,  false },
    { "highest",          130, 9,  254, 254, 254, true },
};
// clang-format on

class MarkWarm : public ::testing::TestWithParam<WarmCase>
{
};

TEST_P(MarkWarm, VectorRowsMarkAndCountAsTheRule)
{
    const WarmCase &c = GetParam();
    cv::Mat whole(c.rows, c.width + (c.part ? 21 : 0), CV_8UC3);
    cv::RNG rng(static_cast<uint64>(c.width * 131 + c.rows));
    rng.fill(whole, cv::RNG::UNIFORM, 0, 256);
    cv::Mat bgr = whole.colRange(c.part ? 7 : 0, (c.part ? 7 : 0) + c.width);
    // Every other row: pixels at and about each threshold, G and B near 255.
    for (int y = 0; y < c.rows; y += 2)
        for (int x = 0; x < c.width; ++x) {
            cv::Vec3b &p = bgr.at<cv::Vec3b>(y, x);
            const int k = rng.uniform(0, 6);
            const int r = std::clamp(c.minR + rng.uniform(-1, 3), 0, 255);
            p[2] = static_cast<uchar>(k == 0 ? r : rng.uniform(200, 256));
            p[1] = static_cast<uchar>(
                k == 1 ? rng.uniform(230, 256)
                       : std::clamp(p[2] - c.overG + rng.uniform(-1, 2), 0, 255));
            p[0] = static_cast<uchar>(
                k == 2 ? rng.uniform(230, 256)
                       : std::clamp(p[2] - c.overB + rng.uniform(-1, 2), 0, 255));
        }
    cv::Mat expected(c.rows, c.width, CV_8UC1, cv::Scalar(7));
    const int expectedCount
        = fingerwork::markWarmPlain(bgr, expected, c.minR, c.overG, c.overB, 0, c.width);
    cv::Mat wideMask(c.rows, c.width + 9, CV_8UC1, cv::Scalar(7));
    cv::Mat mask = wideMask.colRange(3, 3 + c.width);
    const int count = fingerwork::markWarm(bgr, mask, c.minR, c.overG, c.overB);
    EXPECT_EQ(cv::norm(mask, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(count, expectedCount);
    EXPECT_EQ(count, cv::countNonZero(expected == 255));
    // Nothing written beside the mask's own columns.
    EXPECT_EQ(cv::countNonZero(wideMask.colRange(0, 3) != 7), 0);
    EXPECT_EQ(cv::countNonZero(wideMask.colRange(3 + c.width, c.width + 9) != 7), 0);
    // The rule itself, on a few pixels.
    for (int y = 0; y < c.rows; ++y)
        for (int x = 0; x < c.width; x += 7) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            const bool warm = p[2] > c.minR && p[2] - p[1] > c.overG && p[2] - p[0] > c.overB;
            ASSERT_EQ(mask.at<uchar>(y, x), warm ? 255 : 0) << y << ", " << x;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkWarm, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
