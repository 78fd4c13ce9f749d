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
    };
    // clang-format on
    for (const auto &corners : cases) {
        cv::Point quad[4] = { corners[0], corners[1], corners[2], corners[3] };
        cv::Mat out(2, 2, CV_8UC3);
        EXPECT_EQ(CorrectQuad(src, out, quad), -2);
        EXPECT_EQ(out.size(), cv::Size(2, 2));
    }
}

} // namespace
