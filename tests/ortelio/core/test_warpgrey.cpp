// A part of the bilinear warp of one- and three-channel pictures (warpAffinePart: cv::remap on
// the part's own fixed-point map) against the same part of cv::warpAffine's whole picture,
// within one grey level, over random pictures, every fractional source position, points far
// off the picture, odd sizes and borders.
#include "core/warppart.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

struct WarpCase
{
    const char *name;
    cv::Size source;
    cv::Matx23d m; // forward, as warpAffine takes it
    cv::Size target;
    cv::Rect part; // of the target
    int border;
    bool inParent; // the source a part of a larger picture (its rows apart, its last row not
                   // the buffer's last)
};

void PrintTo(const WarpCase &c, std::ostream *os)
{
    *os << c.name;
}

cv::Matx23d turn(cv::Point2d centre, double degrees, double scale, cv::Point2d shift = {})
{
    cv::Matx23d m = cv::getRotationMatrix2D(centre, degrees, scale);
    m(0, 2) += shift.x;
    m(1, 2) += shift.y;
    return m;
}

// clang-format off
const WarpCase kCases[] = {
    { "small turn, whole",         { 801, 603 }, turn({ 400, 300 }, 3.0, 1.0),       { 801, 603 }, { 0, 0, 801, 603 },   0, false },
    { "turn and half size",        { 640, 480 }, turn({ 10, 20 }, -7.0, 0.5, { 5.3, -2.1 }), { 700, 500 }, { 3, 5, 650, 470 }, 0, false },
    { "turn across blocks",        { 333, 257 }, turn({ 166, 128 }, 44.0, 1.37),    { 400, 300 }, { 131, 7, 129, 33 },  17, false },
    { "in a larger picture",       { 219, 141 }, turn({ 100, 70 }, -2.0, 1.01),     { 219, 141 }, { 0, 0, 219, 141 },   0, true },
    { "mostly off the picture",    { 120, 90 },  turn({ 0, 90 }, 60.0, 2.0, { 300, -50 }), { 200, 150 }, { 0, 0, 200, 150 }, 255, false },
    { "beyond 16-bit points",      { 64, 48 },   turn({ 0, 0 }, 1.0, 0.0007),      { 90, 70 },   { 0, 0, 90, 70 },     9, false },
    { "one pixel source",          { 1, 1 },     turn({ 0, 0 }, 0.0, 0.1),          { 23, 19 },   { 0, 0, 23, 19 },     0, false },
    { "two by two source",         { 2, 2 },     turn({ 1, 1 }, 30.0, 0.13),        { 17, 17 },   { 0, 0, 17, 17 },     40, false },
    { "one row of the target",     { 500, 3 },   turn({ 250, 1 }, 0.4, 1.0),        { 500, 3 },   { 0, 1, 500, 1 },     0, true },
    { "mirror",                    { 97, 61 },   cv::Matx23d(-1, 0, 96.5, 0, 1, 0.25), { 97, 61 }, { 0, 0, 97, 61 },   0, false },
};
// clang-format on

class WarpGrey : public ::testing::TestWithParam<WarpCase>
{
protected:
    cv::Mat source(int type = CV_8UC1) const
    {
        const WarpCase &c = GetParam();
        cv::RNG rng(static_cast<uint64>(c.source.area()) * 7919u + 13u);
        cv::Mat parent(c.source.height + (c.inParent ? 5 : 0),
                       c.source.width + (c.inParent ? 9 : 0), type);
        rng.fill(parent, cv::RNG::UNIFORM, 0, 256);
        return parent(
            cv::Rect(c.inParent ? 4 : 0, c.inParent ? 2 : 0, c.source.width, c.source.height));
    }
    // The border: every channel alike for a grey source, three apart for a colour one.
    cv::Scalar border(const cv::Mat &src) const
    {
        const int b = GetParam().border;
        return src.channels() == 1 ? cv::Scalar::all(b) : cv::Scalar(b, b / 2 + 3, 255 - b);
    }
    cv::Mat expected(const cv::Mat &src) const
    {
        const WarpCase &c = GetParam();
        cv::Mat whole;
        cv::warpAffine(src, whole, cv::Mat(c.m), c.target, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       border(src));
        return whole(c.part).clone();
    }
};

TEST_P(WarpGrey, PartIsTheWholeWarpsPixels)
{
    const WarpCase &c = GetParam();
    for (const int type : { CV_8UC1, CV_8UC3 }) {
        const cv::Mat src = source(type);
        const cv::Mat want = expected(src);
        cv::Mat got;
        warpAffinePart(src, got, cv::Mat(c.m), c.part, border(src));
        ASSERT_EQ(got.size(), c.part.size());
        ASSERT_EQ(got.type(), type);
        EXPECT_LE(cv::norm(got, want, cv::NORM_INF), 1.0)
            << c.name << ", " << src.channels() << " channels";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WarpGrey, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WarpCase> &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Every one of the 32 x 32 fractional source positions (the weights' table), on a picture of
// random bytes shifted by a fraction of a pixel each way.
TEST(WarpGreyFractions, EveryFractionalPositionAsWarpAffine)
{
    cv::RNG rng(77);
    for (const int type : { CV_8UC1, CV_8UC3 }) {
        cv::Mat src(37, 53, type);
        rng.fill(src, cv::RNG::UNIFORM, 0, 256);
        int differing = 0;
        for (int fy = 0; fy < 32; ++fy)
            for (int fx = 0; fx < 32; ++fx) {
                const cv::Matx23d m(1, 0, -(fx + 0.25) / 32.0, 0, 1, -(fy + 0.25) / 32.0);
                cv::Mat whole;
                cv::warpAffine(src, whole, cv::Mat(m), src.size(), cv::INTER_LINEAR,
                               cv::BORDER_CONSTANT, cv::Scalar::all(0));
                cv::Mat part;
                warpAffinePart(src, part, cv::Mat(m), cv::Rect(0, 0, src.cols, src.rows));
                differing += cv::norm(part, whole, cv::NORM_INF) > 1.0;
            }
        EXPECT_EQ(differing, 0) << src.channels() << " channels";
    }
}

} // namespace
