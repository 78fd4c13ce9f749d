#include "core/warpcubic.h"
#include "core/warppart.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

namespace {

// Both ways of working the rows: eight pixels at a time in AVX2 registers, and one by one.
class WarpCubic : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam() && !cv::checkHardwareSupport(CV_CPU_AVX2))
            GTEST_SKIP() << "no AVX2 on this CPU";
    }

    // The warp's pixels against cv::warpAffine's for the target-to-source map M.
    void expectSame(const cv::Mat &src, const double M[6], cv::Size size, const std::string &what)
    {
        cv::Mat expected;
        cv::warpAffine(src, expected, cv::Mat(2, 3, CV_64F, const_cast<double *>(M)), size,
                       cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
        // Written over a picture of a different colour, and of rows longer than its width.
        cv::Mat wide(size.height, size.width + 5, CV_8UC1, cv::Scalar(77));
        cv::Mat got = wide.colRange(2, 2 + size.width);
        warpCubicGrey(src, got, M, GetParam());
        ASSERT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0)
            << what << ": " << cv::countNonZero(got != expected) << " pixels of " << size.area()
            << " differ";
        EXPECT_EQ(cv::countNonZero(wide.colRange(0, 2) != 77), 0) << what;
        EXPECT_EQ(cv::countNonZero(wide.colRange(2 + size.width, wide.cols) != 77), 0) << what;
    }
};

cv::Mat noise(cv::Size size, uint64 seed)
{
    cv::Mat picture(size, CV_8UC1);
    cv::RNG rng(seed);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

// A shift by whole pixels and 32nds of a pixel reads one entry of the weights at every pixel:
// over a picture of noise, every entry's 16 weights show in the bytes.
TEST_P(WarpCubic, EveryFractionOfAPixel)
{
    const cv::Mat src = noise({ 61, 37 }, 11);
    for (int fy = 0; fy < cv::INTER_TAB_SIZE; ++fy) {
        for (int fx = 0; fx < cv::INTER_TAB_SIZE; ++fx) {
            for (const cv::Point whole : { cv::Point(0, 0), cv::Point(3, -2), cv::Point(-5, 4) }) {
                const double M[6] = { 1, 0, whole.x + fx / 32.0, 0, 1, whole.y + fy / 32.0 };
                expectSame(src, M, src.size(),
                           "shift " + std::to_string(fx) + "/32, " + std::to_string(fy) + "/32 and "
                               + std::to_string(whole.x) + ", " + std::to_string(whole.y));
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// Turns, scales and shifts of pictures of many sizes, into targets reaching past every side
// of the source.
TEST_P(WarpCubic, TurnsScalesAndShifts)
{
    // clang-format off
    const struct { cv::Size source; cv::Size target; double degrees; double scale; cv::Point2d shift; } cases[] = {
        { { 640, 480 }, { 640, 480 },   0.0,  1.0,  {    0.0,    0.0 } },
        { { 640, 480 }, { 640, 480 },   0.4,  1.0,  {    3.3,   -7.9 } }, // a page's small turn
        { { 640, 480 }, { 640,  32 },  -1.7,  1.0,  {   21.0,  300.2 } }, // a band of rows
        { { 640, 480 }, { 611, 173 },   2.9,  1.0,  {  -40.6,   12.1 } },
        { { 640, 480 }, { 700, 520 },  -4.2,  1.0,  {  -30.0,  -20.0 } }, // past every side
        { { 333, 201 }, { 400, 300 },  17.0,  1.3,  {   90.7,  -45.2 } },
        { { 333, 201 }, { 257, 311 },  45.0,  0.55, {  -12.4,   60.5 } },
        { { 333, 201 }, { 201, 333 },  90.0,  1.0,  {  333.0,    0.0 } },
        { { 333, 201 }, { 333, 201 }, 180.0,  1.0,  {  333.0,  201.0 } },
        { { 333, 201 }, { 129,  77 }, 203.5,  2.8,  {  150.5,  110.3 } },
        { {  97,  61 }, { 301, 199 },  -8.0,  0.31, {   -3.0,   -2.0 } }, // much larger
        { {  97,  61 }, {  13,   9 },  33.0,  7.0,  {   50.0,    1.0 } }, // much smaller
        { {  97,  61 }, { 200, 150 },   5.0,  1.0,  { -120.0, -100.0 } }, // most outside
        { {  97,  61 }, {  50,  50 },   0.0,  1.0,  {  500.0,  500.0 } }, // all outside
        { {   4,   4 }, {  11,   9 },   7.0,  0.5,  {   -2.0,   -2.0 } },
        { {   3,   5 }, {   9,  17 },   0.0,  0.4,  {   -1.0,   -1.0 } }, // no whole block
        { {   1,   1 }, {  17,   3 },   0.0,  0.25, {   -2.0,   -0.5 } },
        { { 641,  17 }, { 643,  19 },   1.1,  1.0,  {   -1.0,   -1.0 } },
        { {  23, 800 }, {  31, 801 },  -0.2,  1.0,  {   -4.0,    0.0 } },
    };
    // clang-format on
    const int widths[] = { 1, 7, 8, 9, 15, 16, 17 };
    uint64 seed = 1;
    for (const auto &c : cases) {
        const cv::Mat src = noise(c.source, seed++);
        cv::Mat forward = cv::getRotationMatrix2D(cv::Point2f(0, 0), c.degrees, c.scale);
        forward.at<double>(0, 2) = c.shift.x;
        forward.at<double>(1, 2) = c.shift.y;
        double M[6];
        warpAffineInverse(forward, M);
        const std::string what = std::to_string(c.degrees) + " degrees, scale "
            + std::to_string(c.scale) + ", " + std::to_string(c.source.width) + " x "
            + std::to_string(c.source.height);
        expectSame(src, M, c.target, what);
        for (const int width : widths)
            expectSame(src, M, cv::Size(width, c.target.height),
                       what + ", target " + std::to_string(width) + " wide");
    }
}

// A source that is part of a larger picture: only its own pixels are read.
TEST_P(WarpCubic, SourceInsideALargerPicture)
{
    const cv::Mat whole = noise({ 300, 200 }, 99);
    const cv::Mat src = whole(cv::Rect(37, 21, 201, 143));
    for (const double degrees : { 0.0, 1.3, -2.6, 30.0 }) {
        const cv::Mat forward = cv::getRotationMatrix2D(cv::Point2f(100.5f, 70.25f), degrees, 1.0);
        double M[6];
        warpAffineInverse(forward, M);
        expectSame(src, M, { 250, 180 }, std::to_string(degrees) + " degrees");
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, WarpCubic, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Avx2" : "Plain";
                         });

} // namespace
