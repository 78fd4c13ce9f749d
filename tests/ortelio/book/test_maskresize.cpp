// The finger strip masks' upscaling against cv::resize (INTER_LINEAR): every pixel within one
// grey level of the resize's (it rounds twice, the resize once), and the rows it reports holding
// all that is not 0, for strips as the front end makes them (marks in a band of rows, at the
// strip's ends, none) and for any picture.
#include "book/maskresize.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <ostream>

namespace {

// Grey levels a pixel may differ from cv::resize's.
constexpr double kTolerance = 1.0;

enum class Fill {
    Random, // every byte at random
    Band, // 0 and 255 in rows from .. to, 0 elsewhere
    Blocks, // a few filled boxes of 255 in rows from .. to
    None, // all 0
};

struct ResizeCase
{
    const char *name;
    cv::Size src;
    cv::Size dst;
    Fill fill;
    int from = 0; // marked rows (Band, Blocks)
    int to = 0;
};

void PrintTo(const ResizeCase &c, std::ostream *os)
{
    *os << c.name;
}

// clang-format off
const ResizeCase kCases[] = {
    { "export_strip",      { 72, 472 },  { 360, 2360 }, Fill::Blocks, 150, 195 },
    { "export_strip_band", { 72, 472 },  { 360, 2360 }, Fill::Band, 260, 300 },
    { "uneven_scale",      { 61, 333 },  { 318, 1741 }, Fill::Band, 40, 90 },
    { "first_row",         { 40, 120 },  { 173, 611 },  Fill::Band, 0, 1 },
    { "last_rows",         { 40, 120 },  { 173, 611 },  Fill::Blocks, 100, 120 },
    { "all_rows",          { 33, 50 },   { 100, 157 },  Fill::Band, 0, 50 },
    { "one_row",           { 25, 64 },   { 125, 320 },  Fill::Band, 31, 32 },
    { "nothing",           { 72, 472 },  { 360, 2360 }, Fill::None },
    { "one_column",        { 1, 90 },    { 7, 450 },    Fill::Band, 10, 30 },
    { "one_source_row",    { 30, 1 },    { 150, 5 },    Fill::Band, 0, 1 },
    { "same_size",         { 64, 48 },   { 64, 48 },    Fill::Random },
    { "wider_only",        { 50, 80 },   { 213, 80 },   Fill::Blocks, 20, 60 },
    { "random_up",         { 117, 93 },  { 701, 479 },  Fill::Random },
    { "random_odd_up",     { 7, 5 },     { 23, 19 },    Fill::Random },
    { "tiny_target",       { 3, 3 },     { 5, 4 },      Fill::Random },
    { "smaller",           { 200, 300 }, { 97, 151 },   Fill::Random },
    { "half",              { 200, 300 }, { 100, 150 },  Fill::Band, 30, 90 },
};
// clang-format on

cv::Mat makeSource(const ResizeCase &c)
{
    cv::Mat src = cv::Mat::zeros(c.src, CV_8UC1);
    cv::RNG rng(static_cast<uint64>(c.src.area() * 7 + c.dst.area()));
    switch (c.fill) {
    case Fill::Random:
        rng.fill(src, cv::RNG::UNIFORM, 0, 256);
        break;
    case Fill::Band: {
        cv::Mat band = src.rowRange(c.from, c.to);
        rng.fill(band, cv::RNG::UNIFORM, 0, 2);
        band *= 255;
        // The band's first and last rows hold a mark each, at the ends of the row.
        band.at<uchar>(0, 0) = 255;
        band.at<uchar>(band.rows - 1, band.cols - 1) = 255;
        break;
    }
    case Fill::Blocks:
        for (int k = 0; k < 4; ++k) {
            const int x = rng.uniform(0, src.cols);
            const int y = rng.uniform(c.from, c.to);
            const int w = rng.uniform(1, src.cols / 2 + 2);
            const int h = rng.uniform(1, c.to - y + 1);
            src(cv::Rect(x, y, w, h) & cv::Rect(0, 0, src.cols, src.rows)).setTo(255);
        }
        src.at<uchar>(c.from, 0) = 255;
        src.at<uchar>(c.to - 1, src.cols - 1) = 255;
        break;
    case Fill::None:
        break;
    }
    return src;
}

class MaskResize : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(MaskResize, GivesTheResizeAndTheRowsThatHoldIt)
{
    const ResizeCase &c = GetParam();
    const cv::Mat src = makeSource(c);
    cv::Mat expected;
    cv::resize(src, expected, c.dst, 0, 0, cv::INTER_LINEAR);
    // Into a picture that held something before, as the front end's strips may.
    cv::Mat dst(c.dst, CV_8UC1, cv::Scalar(77));
    const cv::Range made = maskresize::linear(src, dst, c.dst);
    ASSERT_EQ(dst.size(), expected.size());
    ASSERT_EQ(dst.type(), CV_8UC1);
    EXPECT_LE(cv::norm(dst, expected, cv::NORM_INF), kTolerance);
    ASSERT_GE(made.start, 0);
    ASSERT_LE(made.end, c.dst.height);
    for (int y = 0; y < c.dst.height; ++y) {
        if (y < made.start || y >= made.end) {
            ASSERT_EQ(cv::countNonZero(expected.row(y)), 0) << "row " << y;
            ASSERT_EQ(cv::countNonZero(dst.row(y)), 0) << "row " << y;
        }
    }
    if (c.fill == Fill::None) {
        EXPECT_TRUE(made.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskResize, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Many sizes at random, up and down, binary and any bytes, marks in a band of rows.
TEST(MaskResizeSizes, EverySizeGivesTheResize)
{
    cv::RNG rng(2024);
    for (int t = 0; t < 600; ++t) {
        const cv::Size src(rng.uniform(1, 90), rng.uniform(1, 90));
        cv::Size dst(rng.uniform(1, 500), rng.uniform(1, 500));
        if (t % 3 == 0) {
            const int k = rng.uniform(1, 7);
            dst = cv::Size(src.width * k, src.height * k);
        }
        cv::Mat m = cv::Mat::zeros(src, CV_8UC1);
        const int from = rng.uniform(0, src.height);
        const int to = rng.uniform(from, src.height) + 1;
        cv::Mat band = m.rowRange(from, to);
        rng.fill(band, cv::RNG::UNIFORM, 0, t % 2 == 0 ? 2 : 256);
        if (t % 2 == 0)
            band *= 255;
        cv::Mat expected;
        cv::resize(m, expected, dst, 0, 0, cv::INTER_LINEAR);
        cv::Mat got;
        const cv::Range made = maskresize::linear(m, got, dst);
        ASSERT_LE(cv::norm(got, expected, cv::NORM_INF), kTolerance)
            << src << " -> " << dst << " rows " << from << ".." << to;
        ASSERT_EQ(cv::countNonZero(expected.rowRange(0, made.start)), 0);
        ASSERT_EQ(cv::countNonZero(expected.rowRange(made.end, dst.height)), 0);
    }
}

} // namespace
