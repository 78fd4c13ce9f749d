#include "core/cannyedges.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>

namespace {

// Both ways of working the rows: in AVX2 registers, and one pixel at a time.
class CannyEdges : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam() && !cv::checkHardwareSupport(CV_CPU_AVX2))
            GTEST_SKIP() << "no AVX2 on this CPU";
    }
};

cv::Mat noise(cv::Size size, uint64 seed)
{
    cv::Mat picture(size, CV_8UC1);
    cv::RNG rng(seed);
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

cv::Mat smoothed(const cv::Mat &picture, double sigma)
{
    cv::Mat out;
    cv::GaussianBlur(picture, out, cv::Size(7, 7), sigma, sigma, cv::BORDER_REPLICATE);
    return out;
}

// Lines of print on paper with shading: the trace bands of a page.
cv::Mat printedBand(cv::Size size, uint64 seed)
{
    cv::Mat band(size, CV_8UC1);
    for (int y = 0; y < size.height; ++y)
        band.row(y).setTo(cv::Scalar(150 + 80 * y / size.height));
    cv::RNG rng(seed);
    for (int line = 12; line < size.height - 6; line += 17)
        for (int x = rng.uniform(2, 30); x < size.width - 30; x += rng.uniform(8, 40))
            cv::putText(band, "word", cv::Point(x, line), cv::FONT_HERSHEY_SIMPLEX, 0.4,
                        cv::Scalar(rng.uniform(0, 90)), 1, cv::LINE_AA);
    cv::rectangle(band, cv::Rect(0, 0, size.width, size.height / 5), cv::Scalar(20), cv::FILLED);
    return smoothed(band, 1.0);
}

// Even steps and stripes: neighbours of equal strength, where which of them counts decides.
cv::Mat stripes(cv::Size size)
{
    cv::Mat picture(size, CV_8UC1);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            picture.at<uchar>(y, x) = static_cast<uchar>(((x / 3 + y / 2) % 2) * 200 + (x + y) % 7);
    return picture;
}

cv::Mat shapes(cv::Size size)
{
    cv::Mat picture(size, CV_8UC1, cv::Scalar(128));
    cv::circle(picture, cv::Point(size.width / 3, size.height / 2), size.height / 3,
               cv::Scalar(250), 2, cv::LINE_AA);
    cv::line(picture, cv::Point(0, size.height - 1), cv::Point(size.width - 1, 0), cv::Scalar(0),
             1);
    cv::line(picture, cv::Point(0, 0), cv::Point(size.width - 1, size.height - 1), cv::Scalar(30),
             3);
    cv::rectangle(picture, cv::Rect(size.width / 2, 2, size.width / 3, size.height / 2),
                  cv::Scalar(10), 1);
    return picture;
}

// The edges against cv::Canny's over pictures of every kind and size, and thresholds from
// none to above every gradient.
TEST_P(CannyEdges, SameAsOpenCv)
{
    // clang-format off
    const struct { const char *what; std::function<cv::Mat()> make; } pictures[] = {
        { "noise 640 x 480",         [] { return noise({ 640, 480 }, 1); } },
        { "smoothed noise 641 x 97", [] { return smoothed(noise({ 641, 97 }, 2), 1.5); } },
        { "printed band 1601 x 257", [] { return printedBand({ 1601, 257 }, 3); } },
        { "printed band 803 x 125",  [] { return printedBand({ 803, 125 }, 4); } },
        { "stripes 99 x 61",         [] { return stripes({ 99, 61 }); } },
        { "shapes 333 x 200",        [] { return shapes({ 333, 200 }); } },
        { "noise 17 x 3",            [] { return noise({ 17, 3 }, 5); } },
        { "noise 3 x 17",            [] { return noise({ 3, 17 }, 6); } },
        { "noise 25 x 2",            [] { return noise({ 25, 2 }, 7); } },
        { "noise 2 x 2",             [] { return noise({ 2, 2 }, 8); } },
        { "noise 1 x 1",             [] { return noise({ 1, 1 }, 9); } },
        { "flat 40 x 30",            [] { return cv::Mat(30, 40, CV_8UC1, cv::Scalar(77)); } },
    };
    const std::pair<int, int> thresholds[] = {
        { 80, 240 }, { 10, 30 }, { 0, 0 }, { 100, 100 }, { 0, 5000 }, { 300, 900 }, { 2040, 2040 },
    };
    // clang-format on
    for (const auto &p : pictures) {
        const cv::Mat picture = p.make();
        for (const auto &[low, high] : thresholds) {
            cv::Mat expected;
            cv::Canny(picture, expected, low, high, 3, false);
            cv::Mat got(3, 5, CV_8UC1, cv::Scalar(9)); // of another size: made anew
            cannyEdges(picture, got, low, high, GetParam());
            ASSERT_EQ(got.size(), picture.size()) << p.what;
            ASSERT_EQ(got.type(), CV_8UC1) << p.what;
            EXPECT_EQ(cv::countNonZero(got != expected), 0)
                << p.what << ", thresholds " << low << " and " << high << ": "
                << cv::countNonZero(expected) << " edge points expected";
        }
    }
}

// A source inside a larger picture reads only its own pixels; the edges are written into the
// picture given when it has the size already, part of a larger one too.
TEST_P(CannyEdges, PartsOfLargerPictures)
{
    const cv::Mat whole = printedBand({ 900, 300 }, 11);
    const cv::Mat part = whole(cv::Rect(101, 37, 517, 203));
    cv::Mat expected;
    cv::Canny(part, expected, 80, 240, 3, false);
    cv::Mat target(250, 600, CV_8UC1, cv::Scalar(9));
    cv::Mat got = target(cv::Rect(40, 20, part.cols, part.rows));
    const uchar *data = got.data;
    cannyEdges(part, got, 80, 240, GetParam());
    EXPECT_EQ(got.data, data);
    EXPECT_EQ(cv::countNonZero(got != expected), 0);
    cv::Mat outside = target.clone();
    outside(cv::Rect(40, 20, part.cols, part.rows)).setTo(cv::Scalar(9));
    EXPECT_EQ(cv::countNonZero(outside != 9), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, CannyEdges, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Avx2" : "Plain";
                         });

} // namespace
