// The page remap against cv::remap on the same lines' points as float maps (INTER_LINEAR,
// BORDER_CONSTANT), within one grey level, for random pictures and lines, lines along the rows
// as a page's are, every fraction of a pixel, halves that round to even, points off every side
// of the picture and far off it, row lengths that leave every tail of the vector loops; the
// map kernel's copies for each target alike.
#include "book/remapfast.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

enum class Lay {
    Random, // lines at random slopes over the picture and a little past it
    Fractions, // every (fx, fy) in 32nds, each in every column of the vector loop
    Halves, // points at odd 64ths: their 32nds round half to even
    Across, // lines running from off one side to off the other, in x and in y
    Outside, // columns of the unmapped kind (-100), points far off, not finite
    Along, // lines down the rows of a page: slightly slanted, curved, narrowed or widened
};

struct RemapCase
{
    const char *name;
    cv::Size photo;
    cv::Size canvas;
    Lay lay;
    bool part; // the picture a part of a larger one, its rows not next to each other
    cv::Vec3b fill;
    float scale = 1.0f; // along: photo columns per canvas column
    float slant = 0.0f; // along: photo rows per canvas column
};

void PrintTo(const RemapCase &c, std::ostream *os)
{
    *os << c.name;
}

const cv::Vec3b kBlack(0, 0, 0);
const cv::Vec3b kRed(0, 0, 255);

struct LineSet
{
    std::vector<float> x0, y0, dx, dy;
};

LineSet makeLines(const RemapCase &c, cv::RNG &rng)
{
    const int n = c.canvas.width;
    const float w = static_cast<float>(c.photo.width);
    const float h = static_cast<float>(c.photo.height);
    const float rows = static_cast<float>(std::max(1, c.canvas.height - 1));
    LineSet l { std::vector<float>(static_cast<size_t>(n)),
                std::vector<float>(static_cast<size_t>(n)),
                std::vector<float>(static_cast<size_t>(n)),
                std::vector<float>(static_cast<size_t>(n)) };
    for (int x = 0; x < n; ++x) {
        const size_t i = static_cast<size_t>(x);
        switch (c.lay) {
        case Lay::Random: {
            const float ax = rng.uniform(-3.0f, w + 3.0f), bx = rng.uniform(-3.0f, w + 3.0f);
            const float ay = rng.uniform(-3.0f, h + 3.0f), by = rng.uniform(-3.0f, h + 3.0f);
            l.x0[i] = ax;
            l.y0[i] = ay;
            l.dx[i] = (bx - ax) / rows;
            l.dy[i] = (by - ay) / rows;
            break;
        }
        case Lay::Fractions:
            // Column x at fx = (x / 8) % 32 in lane x % 8; row y at fy = y % 32.
            l.x0[i] = static_cast<float>(x % std::max(1, c.photo.width - 1))
                + static_cast<float>((x / 8) % 32) / 32.0f;
            l.y0[i] = static_cast<float>(x % 3) * 0.25f;
            l.dx[i] = 0.0f;
            l.dy[i] = 1.0f / 32.0f;
            break;
        case Lay::Halves:
            l.x0[i] = static_cast<float>(x % std::max(1, c.photo.width - 1))
                + static_cast<float>(2 * (x % 32) + 1) / 64.0f;
            l.y0[i] = 1.0f / 64.0f;
            l.dx[i] = static_cast<float>(x % 5 - 2) / 64.0f;
            l.dy[i] = 1.0f / 32.0f;
            break;
        case Lay::Across: {
            // x from -3 to w + 3 across the row, y from -3 to h + 3 down the rows; every
            // fourth column the other way round.
            const float t = static_cast<float>(x) / static_cast<float>(std::max(1, n - 1));
            const float jitter = rng.uniform(0.0f, 1.0f);
            if (x % 4 == 3) {
                l.x0[i] = -3.0f + jitter;
                l.dx[i] = (w + 6.0f) / rows;
                l.y0[i] = -3.0f + t * (h + 6.0f);
                l.dy[i] = rng.uniform(-0.2f, 0.2f);
            } else {
                l.x0[i] = -3.0f + t * (w + 6.0f) + jitter / 8.0f;
                l.dx[i] = rng.uniform(-0.2f, 0.2f);
                l.y0[i] = -3.0f + jitter;
                l.dy[i] = (h + 6.0f) / rows;
            }
            break;
        }
        case Lay::Along: {
            // From just off the left side, slanted and bent, with a little noise, from a
            // quarter of the picture's height down to three quarters.
            const float t = static_cast<float>(x);
            l.x0[i] = -4.0f + c.scale * t + rng.uniform(-0.1f, 0.1f);
            l.y0[i] = 0.25f * h + c.slant * t - 0.02f * t * t / static_cast<float>(n)
                + rng.uniform(-0.2f, 0.2f);
            l.dx[i] = rng.uniform(-0.05f, 0.05f);
            l.dy[i] = 0.5f * h / rows * (1.0f + rng.uniform(-0.02f, 0.02f));
            break;
        }
        case Lay::Outside: {
            const float inf = std::numeric_limits<float>::infinity();
            const float far[] = { -100.0f,
                                  -1.5f,
                                  -1.0f + 1.0f / 64.0f,
                                  w - 1.0f,
                                  w - 0.5f,
                                  w,
                                  w + 0.75f,
                                  1e6f,
                                  -1e6f,
                                  1e9f,
                                  -1e12f,
                                  inf,
                                  -inf,
                                  std::numeric_limits<float>::quiet_NaN() };
            constexpr int kFar = static_cast<int>(sizeof(far) / sizeof(far[0]));
            // Mostly whole groups of eight off the picture, some mixed with points on it.
            const int group = x / 8;
            if (group % 3 == 2) {
                l.x0[i] = rng.uniform(0.0f, w);
                l.y0[i] = rng.uniform(0.0f, h);
            } else {
                l.x0[i] = far[(x * 5 + group) % kFar];
                l.y0[i] = x % 2 == 0 ? far[(x * 3) % kFar] : rng.uniform(0.0f, h);
            }
            l.dx[i] = group % 2 == 0 ? 0.0f : rng.uniform(-0.5f, 0.5f);
            l.dy[i] = group % 5 == 0 ? 0.0f : rng.uniform(-0.5f, 0.5f);
            break;
        }
        }
    }
    return l;
}

// The points of the lines as float maps.
void floatMaps(const LineSet &l, cv::Size canvas, cv::Mat &mapX, cv::Mat &mapY)
{
    mapX.create(canvas, CV_32FC1);
    mapY.create(canvas, CV_32FC1);
    for (int y = 0; y < canvas.height; ++y) {
        const float fy = static_cast<float>(y);
        for (int x = 0; x < canvas.width; ++x) {
            const size_t i = static_cast<size_t>(x);
            const float stepX = l.dx[i] * fy;
            const float stepY = l.dy[i] * fy;
            mapX.at<float>(y, x) = l.x0[i] + stepX;
            mapY.at<float>(y, x) = l.y0[i] + stepY;
        }
    }
}

class RemapRows : public ::testing::TestWithParam<RemapCase>
{
};

// Each target's rows, and remapRows' in bands of a few, within one grey level of cv::remap on
// the float maps, whose points it rounds to 32nds of a pixel alike, with the largest channel of
// each pixel; the picture either a part of a larger one or a whole one; nothing written past a
// row.
TEST_P(RemapRows, AsRemapOnFloatMaps)
{
    const RemapCase &c = GetParam();
    cv::RNG rng(0x5eed ^ static_cast<unsigned>(c.photo.area() * 31 + c.canvas.area()));
    const cv::Size outer(c.photo.width + (c.part ? 7 : 0), c.photo.height + (c.part ? 5 : 0));
    cv::Mat whole(outer, CV_8UC3);
    rng.fill(whole, cv::RNG::UNIFORM, 0, 256);
    const cv::Mat photo
        = whole(cv::Rect(c.part ? 4 : 0, c.part ? 2 : 0, c.photo.width, c.photo.height));

    const LineSet l = makeLines(c, rng);
    cv::Mat mapX, mapY, expected;
    floatMaps(l, c.canvas, mapX, mapY);
    cv::remap(photo, expected, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              cv::Scalar(c.fill[0], c.fill[1], c.fill[2]));
    std::vector<cv::Mat> channels;
    cv::split(expected, channels);
    const cv::Mat expectedValue = cv::max(channels[0], cv::max(channels[1], channels[2]));

    const remapfast::Lines lines { l.x0.data(), l.y0.data(), l.dx.data(), l.dy.data() };
    const unsigned char fill[3] = { c.fill[0], c.fill[1], c.fill[2] };
    const auto near = [&](const cv::Mat &got, const cv::Mat &gotValue, const std::string &how) {
        EXPECT_LE(cv::norm(got, expected, cv::NORM_INF), 1.0) << how;
        EXPECT_LE(cv::norm(gotValue, expectedValue, cv::NORM_INF), 1.0) << how;
    };
    cv::Mat canvas(c.canvas, CV_8UC3, cv::Scalar::all(0xa5));
    cv::Mat value(c.canvas, CV_8UC1, cv::Scalar(0xa5));
    constexpr int kBand = 7;
    for (int r0 = 0; r0 < c.canvas.height; r0 += kBand)
        remapfast::remapRows(photo, lines, fill, canvas, value, r0, r0 + kBand);
    near(canvas, value, "remapRows");

    using Kernel = void (*)(const remapfast::Source &, const remapfast::Lines &, int, int,
                            unsigned char *, unsigned char *);
    std::vector<Kernel> kernels { remapfast::cpu_baseline::remapRow };
#ifdef ORTELIO_SIMD_AVX2
    if (simd::avx2())
        kernels.push_back(remapfast::opt_AVX2::remapRow);
#endif
    const remapfast::Source source {
        photo.data, photo.step[0], photo.cols, photo.rows, { fill[0], fill[1], fill[2] }
    };
    constexpr int kGuard = 32;
    const int cols = c.canvas.width;
    for (size_t k = 0; k < kernels.size(); ++k) {
        cv::Mat bgr(c.canvas.height, 3 * cols + kGuard, CV_8UC1, cv::Scalar(0xa5));
        cv::Mat values(c.canvas.height, cols + kGuard, CV_8UC1, cv::Scalar(0xa5));
        for (int y = 0; y < c.canvas.height; ++y)
            kernels[k](source, lines, y, cols, bgr.ptr(y), values.ptr(y));
        near(bgr.colRange(0, 3 * cols).reshape(3), values.colRange(0, cols),
             "target " + std::to_string(k));
        EXPECT_EQ(cv::countNonZero(bgr.colRange(3 * cols, bgr.cols) != 0xa5), 0)
            << "written past a row";
        EXPECT_EQ(cv::countNonZero(values.colRange(cols, values.cols) != 0xa5), 0)
            << "largest channel written past a row";
    }
}

// clang-format off
const RemapCase kCases[] = {
    {"random_photo",            {251, 163}, {203, 97},  Lay::Random,    false, kBlack},
    {"random_part_red",         {251, 163}, {203, 97},  Lay::Random,    true,  kRed},
    {"random_wide_rows",        {1203, 21}, {517, 40},  Lay::Random,    true,  kBlack},
    {"random_tiny_photo",       {3, 2},     {61, 13},   Lay::Random,    false, kRed},
    {"random_one_pixel",        {1, 1},     {19, 5},    Lay::Random,    false, kRed},
    {"random_two_columns",      {2, 9},     {27, 11},   Lay::Random,    true,  kBlack},
    {"random_one_row",          {9, 1},     {27, 11},   Lay::Random,    false, kBlack},
    {"fractions_all",           {97, 41},   {256, 64},  Lay::Fractions, false, kBlack},
    {"fractions_part_red",      {97, 41},   {263, 64},  Lay::Fractions, true,  kRed},
    {"halves_to_even",          {61, 37},   {129, 66},  Lay::Halves,    false, kBlack},
    {"halves_to_even_red",      {61, 37},   {130, 66},  Lay::Halves,    true,  kRed},
    {"across_sides",            {53, 47},   {121, 73},  Lay::Across,    false, kBlack},
    {"across_sides_part_red",   {53, 47},   {122, 73},  Lay::Across,    true,  kRed},
    {"across_small_photo",      {4, 3},     {45, 29},   Lay::Across,    true,  kRed},
    {"outside_and_far",         {77, 59},   {240, 23},  Lay::Outside,   false, kBlack},
    {"outside_and_far_red",     {77, 59},   {243, 23},  Lay::Outside,   true,  kRed},
    {"along_page",              {420, 300}, {401, 120}, Lay::Along,     false, kBlack, 1.0f,   0.02f},
    {"along_page_red",          {420, 300}, {389, 120}, Lay::Along,     true,  kRed,   0.97f, -0.03f},
    {"along_narrow",            {700, 260}, {610, 90},  Lay::Along,     false, kRed,   1.1f,   0.01f},
    {"along_wide",              {300, 200}, {577, 90},  Lay::Along,     true,  kBlack, 0.5f,   0.0f},
    {"along_slant_down",        {501, 240}, {350, 100}, Lay::Along,     false, kBlack, 1.0f,   0.125f},
    {"along_slant_up",          {502, 240}, {351, 100}, Lay::Along,     true,  kRed,   1.0f,  -0.125f},
    {"along_off_right",         {300, 200}, {333, 90},  Lay::Along,     false, kRed,   1.2f,   0.05f},
    {"along_off_bottom",        {400, 100}, {380, 60},  Lay::Along,     false, kBlack, 1.0f,   0.125f},
    {"along_off_top",           {400, 100}, {381, 60},  Lay::Along,     true,  kRed,   1.0f,  -0.125f},
    {"along_off_corner",        {300, 100}, {333, 60},  Lay::Along,     false, kBlack, 1.2f,   0.125f},
    {"tail_1",                  {40, 30},   {1, 9},     Lay::Random,    false, kBlack},
    {"tail_7",                  {40, 30},   {7, 9},     Lay::Random,    true,  kRed},
    {"tail_8",                  {40, 30},   {8, 9},     Lay::Across,    false, kBlack},
    {"tail_9",                  {40, 30},   {9, 9},     Lay::Across,    true,  kRed},
    {"tail_13",                 {40, 30},   {13, 9},    Lay::Random,    false, kRed},
    {"tail_15",                 {40, 30},   {15, 9},    Lay::Outside,   true,  kBlack},
    {"tail_17",                 {40, 30},   {17, 9},    Lay::Fractions, false, kBlack},
    {"tail_22",                 {40, 30},   {22, 9},    Lay::Halves,    true,  kRed},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, RemapRows, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RemapCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
