// Corners far apart, with the correction built under the undefined-behaviour sanitizer
// (see CMakeLists.txt): any int overflow aborts the test.
#include "document/correctfun.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(CorrectQuadOverflow, CornersFarApartAreRefusedWithoutOverflow)
{
    // Products of these coordinates leave the int range; no page in this picture has them.
    const cv::Mat src(480, 640, CV_8UC3, cv::Scalar::all(128));
    // clang-format off
    const cv::Point cases[][4] = {
        {{1, 0}, {46000, 0}, {46000, 46000}, {1, 46000}},
        {{1, -40000}, {45000, 5}, {3, 41000}, {-30000, 2}},
        {{INT_MAX / 2, 1}, {1, INT_MAX / 2}, {INT_MAX / 2, INT_MAX / 2}, {1, 1}},
        {{1, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN + 1, INT_MAX}, {INT_MAX, INT_MIN}},
        {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}},
    };
    // clang-format on
    for (const auto &corners : cases) {
        cv::Point quad[4] = { corners[0], corners[1], corners[2], corners[3] };
        cv::Mat out(2, 2, CV_8UC3);
        EXPECT_EQ(CorrectQuad(src, out, quad), -2);
        EXPECT_EQ(out.size(), cv::Size(2, 2));
    }
}

TEST(CorrectQuadOverflow, SliverQuadrilateralsAreRefused)
{
    // A page is never one or two pixels thin, however long.
    const cv::Mat src(1200, 1900, CV_8UC3, cv::Scalar::all(128));
    // clang-format off
    const cv::Point cases[][4] = {
        {{100, 500}, {1800, 500}, {1800, 501}, {100, 501}},
        {{100, 500}, {1800, 502}, {1800, 503}, {100, 501}},
        {{600, 100}, {601, 100}, {601, 1100}, {600, 1100}},
        {{100, 100}, {1800, 100}, {1800, 160}, {100, 160}}, // 28:1, a ribbon
    };
    // clang-format on
    for (const auto &corners : cases) {
        cv::Point quad[4] = { corners[0], corners[1], corners[2], corners[3] };
        cv::Mat out(2, 2, CV_8UC3);
        EXPECT_EQ(CorrectQuad(src, out, quad), -2) << corners[0] << corners[2];
        EXPECT_EQ(out.size(), cv::Size(2, 2));
    }
    // A receipt of 1:8 is a page.
    cv::Point receipt[4] = { { 800, 100 }, { 940, 100 }, { 940, 1100 }, { 800, 1100 } };
    cv::Mat out;
    EXPECT_EQ(CorrectQuad(src, out, receipt), 0);
}

} // namespace
