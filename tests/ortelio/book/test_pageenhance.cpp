// The page enhancement's blurs and its band of rows against cv::GaussianBlur on the whole
// plane, and its per-pixel step against the same change made through OpenCV's HSV conversion
// in floating point, on each target's copy of the step.
#include "book/enhancefast.h"
#include "book/pageenhance.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Plane {
    Random, // every byte from 0 to 255
    Text, // printed lines on shaded paper with noise, a rule and a dark margin
    Stripes, // columns of 0 and 255: the largest and smallest sums side by side
    Checks, // a checkerboard of 0 and 255 squares of 3 pixels
    White, // 255 everywhere: every sum at its largest
};

// Camera noise of the given deviation, saturated.
void addNoise(cv::Mat &m, cv::RNG &rng, double sigma)
{
    cv::Mat wide;
    m.convertTo(wide, CV_16S);
    cv::Mat noise(m.size(), wide.type());
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    wide += noise;
    wide.convertTo(m, m.depth());
}

cv::Mat makePlane(Plane kind, cv::Size size, unsigned seed)
{
    cv::Mat m(size, CV_8UC1);
    cv::RNG rng(seed);
    switch (kind) {
    case Plane::Random:
        rng.fill(m, cv::RNG::UNIFORM, 0, 256);
        break;
    case Plane::Text: {
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x)
                m.at<uchar>(y, x) = cv::saturate_cast<uchar>(235 - 50.0 * x / std::max(1, m.cols)
                                                             - 20.0 * y / std::max(1, m.rows));
        const char *lines[] = { "The survey of the northern coast took three summers,",
                                "and the charts were drawn again each winter as the",
                                "soundings were checked against the old tables." };
        for (int i = 0; 14 + 18 * i < m.rows; ++i)
            cv::putText(m, lines[i % 3], cv::Point(8 - 5 * (i % 4), 14 + 18 * i),
                        cv::FONT_HERSHEY_SIMPLEX, 0.45, cv::Scalar(30 + 10 * (i % 5)), 1,
                        cv::LINE_AA);
        cv::line(m, cv::Point(0, m.rows / 2), cv::Point(m.cols, m.rows / 2 + 3), cv::Scalar(90), 2);
        m.colRange(0, std::min(m.cols, 4)).setTo(cv::Scalar(12));
        addNoise(m, rng, 6);
        break;
    }
    case Plane::Stripes:
        for (int x = 0; x < m.cols; ++x)
            m.col(x).setTo(cv::Scalar(x % 7 < 3 ? 0 : 255));
        break;
    case Plane::Checks:
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x)
                m.at<uchar>(y, x) = ((x / 3 + y / 3) % 2) ? 255 : 0;
        break;
    case Plane::White:
        m.setTo(cv::Scalar(255));
        break;
    }
    return m;
}

const int kBorder = cv::BORDER_REPLICATE | cv::BORDER_ISOLATED;

void referenceBlurs(const cv::Mat &value, cv::Mat &smooth, cv::Mat &background)
{
    cv::GaussianBlur(value, smooth, cv::Size(3, 3), 0.7, 0.7, kBorder);
    cv::GaussianBlur(smooth, background, cv::Size(13, 13), 13.0, 13.0, kBorder);
}

struct BlurCase
{
    const char *name;
    Plane kind;
    cv::Size size;
    int band; // rows per call, the last band what is left
    bool view; // the plane a part of a wider and taller one
};

// clang-format off
const BlurCase kBlurCases[] = {
    { "random_page_bands_of_512",        Plane::Random,  { 1621, 700 }, 512, false },
    { "random_odd_width_bands_of_1",     Plane::Random,  { 37, 29 },    1,   false },
    { "random_bands_of_5_end_short",     Plane::Random,  { 51, 23 },    5,   false },
    { "random_one_call",                 Plane::Random,  { 100, 64 },   64,  false },
    { "random_band_past_the_bottom",     Plane::Random,  { 64, 40 },    1000, false },
    { "random_band_of_the_kernel",       Plane::Random,  { 83, 41 },    13,  false },
    { "random_width_17_tail_of_1",       Plane::Random,  { 17, 30 },    7,   false },
    { "random_width_31_tail_of_15",      Plane::Random,  { 31, 30 },    4,   false },
    { "random_width_16_no_tail",         Plane::Random,  { 16, 20 },    3,   false },
    { "random_width_12_under_the_kernel", Plane::Random, { 12, 30 },    2,   false },
    { "random_width_5",                  Plane::Random,  { 5, 26 },     9,   false },
    { "random_one_column",               Plane::Random,  { 1, 40 },     6,   false },
    { "random_one_row",                  Plane::Random,  { 40, 1 },     1,   false },
    { "random_two_rows",                 Plane::Random,  { 33, 2 },     1,   false },
    { "random_seven_rows",               Plane::Random,  { 33, 7 },     2,   false },
    { "random_one_pixel",                Plane::Random,  { 1, 1 },      1,   false },
    { "random_view_of_a_wider_plane",    Plane::Random,  { 203, 90 },   32,  true  },
    { "text_page_bands_of_128",          Plane::Text,    { 641, 300 },  128, false },
    { "text_page_bands_of_11",           Plane::Text,    { 500, 260 },  11,  true  },
    { "text_page_one_call",              Plane::Text,    { 1000, 180 }, 180, false },
    { "stripes_of_0_and_255",            Plane::Stripes, { 99, 40 },    16,  false },
    { "checks_of_0_and_255",             Plane::Checks,  { 77, 45 },    8,   false },
    { "white_sums_at_their_largest",     Plane::White,   { 70, 30 },    10,  false },
};
// clang-format on

void PrintTo(const BlurCase &c, std::ostream *os)
{
    *os << c.name;
}

class BlurRows : public ::testing::TestWithParam<BlurCase>
{
};

// Every row of both blurs, made in bands of the case's size, is within one grey level of
// cv::GaussianBlur's on the whole plane; each row is given once, in order, within its band. The
// bands are made from the bottom up, each after a band of another plane on the same thread (as a
// thread takes bands of both pages), so that no band finds rows of its own plane left by the one
// before.
TEST_P(BlurRows, EqualGaussianBlurOnTheWholePlane)
{
    const BlurCase &c = GetParam();
    cv::Mat value = makePlane(c.kind, c.size, 7);
    if (c.view) {
        cv::Mat wide(c.size.height + 9, c.size.width + 21, CV_8UC1, cv::Scalar(255));
        value.copyTo(wide(cv::Rect(cv::Point(13, 5), c.size)));
        value = wide(cv::Rect(cv::Point(13, 5), c.size));
    }
    cv::Mat smooth;
    cv::Mat background;
    referenceBlurs(value, smooth, background);

    cv::Mat gotSmooth(value.size(), CV_8UC1, cv::Scalar(0));
    cv::Mat gotBackground(value.size(), CV_8UC1, cv::Scalar(0));
    std::vector<int> given;
    const cv::Mat other = makePlane(Plane::Random, value.size(), 99);
    for (int r0 = (value.rows - 1) / c.band * c.band; r0 >= 0; r0 -= c.band) {
        const int r1 = r0 + c.band; // may reach past the plane
        pageenhance::blurRows(other, r0, r1, [](int, const uchar *, const uchar *) {});
        int next = r0;
        pageenhance::blurRows(value, r0, r1, [&](int y, const uchar *s, const uchar *b) {
            ASSERT_EQ(y, next++);
            std::copy(s, s + value.cols, gotSmooth.ptr<uchar>(y));
            std::copy(b, b + value.cols, gotBackground.ptr<uchar>(y));
            given.push_back(y);
        });
        ASSERT_EQ(next, std::min(value.rows, r1));
    }
    ASSERT_EQ(static_cast<int>(given.size()), value.rows);
    EXPECT_LE(cv::norm(gotSmooth, smooth, cv::NORM_INF), 1.0);
    EXPECT_LE(cv::norm(gotBackground, background, cv::NORM_INF), 1.0);
}

INSTANTIATE_TEST_SUITE_P(PageEnhancement, BlurRows, ::testing::ValuesIn(kBlurCases),
                         [](const ::testing::TestParamInfo<BlurCase> &i) {
                             return std::string(i.param.name);
                         });

// A colour page: paper of a light warm tone shaded across, text of black, blue and red ink,
// coloured blocks and every grey; the value is its largest channel.
cv::Mat colourPage(cv::Size size, unsigned seed)
{
    cv::Mat page(size, CV_8UC3);
    cv::RNG rng(seed);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const double shade = 1.0 - 0.25 * x / std::max(1, page.cols);
            page.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(200 * shade),
                                                 cv::saturate_cast<uchar>(222 * shade),
                                                 cv::saturate_cast<uchar>(236 * shade));
        }
    const cv::Scalar inks[] = { { 25, 25, 28 }, { 160, 60, 20 }, { 30, 30, 180 } };
    for (int i = 0; 14 + 18 * i < page.rows; ++i)
        cv::putText(page, "The charts were drawn again each winter.",
                    cv::Point(6 - 4 * (i % 3), 14 + 18 * i), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                    inks[i % 3], 1, cv::LINE_AA);
    for (int i = 0; i < 12; ++i)
        cv::rectangle(page,
                      cv::Rect(rng.uniform(0, page.cols), rng.uniform(0, page.rows),
                               rng.uniform(1, 40), rng.uniform(1, 30)),
                      cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)),
                      cv::FILLED);
    for (int x = 0; x < std::min(page.cols, 256); ++x)
        page.at<cv::Vec3b>(page.rows - 1, x)
            = cv::Vec3b(static_cast<uchar>(x), static_cast<uchar>(x), static_cast<uchar>(x));
    addNoise(page, rng, 5);
    return page;
}

cv::Mat largest(const cv::Mat &page)
{
    std::vector<cv::Mat> ch;
    cv::split(page, ch);
    return cv::max(ch[0], cv::max(ch[1], ch[2]));
}

struct BandCase
{
    const char *name;
    cv::Size size;
    int band;
    bool grey;
};

// clang-format off
const BandCase kBandCases[] = {
    { "page_bands_of_512_with_grey", { 1203, 700 }, 512, true  },
    { "page_bands_of_96",            { 811, 300 },  96,  false },
    { "odd_width_bands_of_1",        { 45, 40 },    1,   true  },
    { "width_9_bands_of_7",          { 9, 50 },     7,   true  },
    { "width_3_under_the_kernel",    { 3, 30 },     4,   false },
    { "one_row",                     { 120, 1 },    1,   true  },
    { "one_call_past_the_bottom",    { 257, 90 },   500, true  },
};
// clang-format on

void PrintTo(const BandCase &c, std::ostream *os)
{
    *os << c.name;
}

class EnhanceBand : public ::testing::TestWithParam<BandCase>
{
};

// The band's blurs and step together are within one grey level of cv::GaussianBlur on the
// whole plane followed by the step: the page's pixels and its grey, in place and written
// elsewhere. Bands
// from the bottom up, each after a band of another page on the same thread.
TEST_P(EnhanceBand, EqualsGaussianBlursAndTheStep)
{
    const BandCase &c = GetParam();
    const cv::Mat original = colourPage(c.size, 5);
    const cv::Mat value = largest(original);
    cv::Mat smooth;
    cv::Mat background;
    referenceBlurs(value, smooth, background);
    cv::Mat expected = original.clone();
    cv::Mat expectedGrey = c.grey ? cv::Mat(c.size, CV_8UC1, cv::Scalar(0)) : cv::Mat();
    pageenhance::enhancePixels(expected, smooth, background, expectedGrey, 0, expected.rows);

    cv::Mat page = original.clone();
    cv::Mat grey = c.grey ? cv::Mat(c.size, CV_8UC1, cv::Scalar(7)) : cv::Mat();
    cv::Mat otherPage = colourPage(c.size, 6);
    const cv::Mat otherValue = largest(otherPage);
    for (int r0 = (page.rows - 1) / c.band * c.band; r0 >= 0; r0 -= c.band) {
        pageenhance::enhanceRows(otherPage, otherValue, cv::Mat(), r0, r0 + c.band);
        pageenhance::enhanceRows(page, value, grey, r0, r0 + c.band);
    }
    EXPECT_LE(cv::norm(page, expected, cv::NORM_INF), 1.0);
    if (c.grey) {
        EXPECT_LE(cv::norm(grey, expectedGrey, cv::NORM_INF), 1.0);
    }

    // Written into another picture (a view of a wider one): the same bytes there, the page
    // and the picture's margins untouched.
    const cv::Mat read = original.clone();
    cv::Mat wide(c.size.height + 2, c.size.width + 5, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat out = wide(cv::Rect(cv::Point(3, 1), c.size));
    cv::Mat outGrey = c.grey ? cv::Mat(c.size, CV_8UC1, cv::Scalar(7)) : cv::Mat();
    for (int r0 = (read.rows - 1) / c.band * c.band; r0 >= 0; r0 -= c.band) {
        pageenhance::enhanceRows(otherPage, otherValue, cv::Mat(), r0, r0 + c.band);
        pageenhance::enhanceRows(read, value, out, outGrey, r0, r0 + c.band);
    }
    EXPECT_LE(cv::norm(out, expected, cv::NORM_INF), 1.0);
    EXPECT_EQ(cv::norm(read, original, cv::NORM_INF), 0.0);
    out.setTo(cv::Scalar(1, 2, 3));
    const cv::Mat margins(wide.size(), CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_EQ(cv::norm(wide, margins, cv::NORM_INF), 0.0);
    if (c.grey) {
        EXPECT_LE(cv::norm(outGrey, expectedGrey, cv::NORM_INF), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(PageEnhancement, EnhanceBand, ::testing::ValuesIn(kBandCases),
                         [](const ::testing::TestParamInfo<BandCase> &i) {
                             return std::string(i.param.name);
                         });

// The value the checks' grey is made from: the blend of the smoothed value v with its
// high-pass and the contrast curve.
int curvedLevel(int v, int back)
{
    const int p = std::clamp(v - back + 128, 0, 255);
    const int g = p <= 128 ? (v * p) >> 7 : 255 - (((255 - p) * (255 - v)) >> 7);
    return g <= 128 ? (g * g) >> 7 : 255 - (((255 - g) * (255 - g)) >> 7);
}

// The page's value: the pixel's own value, sharpened by half its difference from the smoothed
// one, its distance from the background stretched by 1.25, over the background, times the
// background's level through the contrast curve.
int liftedLevel(int value, int smooth, int back)
{
    const double sharp = std::clamp(value + 0.5 * (value - smooth), 0.0, 255.0);
    const double paper
        = back > 128 ? 255 - (((255 - back) * (255 - back)) >> 7) : (back * back) >> 7;
    const double b = std::max(back, 1);
    return std::min(255, static_cast<int>(std::lround(paper + (sharp - b) * 1.25 * paper / b)));
}

// The step through OpenCV's HSV conversion in floating point: the saturation times 1.18 (at
// most 1), the hue kept, the given value.
cv::Vec3b stepThroughHsv(cv::Vec3b bgr, int level)
{
    cv::Mat3f pixel(1, 1, cv::Vec3f(bgr[0] / 255.0f, bgr[1] / 255.0f, bgr[2] / 255.0f));
    cv::Mat3f hsv;
    cv::cvtColor(pixel, hsv, cv::COLOR_BGR2HSV);
    cv::Vec3f &h = hsv(0, 0);
    h[1] = std::min(h[1] * 1.18f, 1.0f);
    h[2] = static_cast<float>(level) / 255.0f;
    cv::cvtColor(hsv, pixel, cv::COLOR_HSV2BGR);
    const cv::Vec3f &out = pixel(0, 0);
    return cv::Vec3b(cv::saturate_cast<uchar>(out[0] * 255.0f),
                     cv::saturate_cast<uchar>(out[1] * 255.0f),
                     cv::saturate_cast<uchar>(out[2] * 255.0f));
}

// The step on every pair of smoothed value and background, and on colours of every largest
// channel and chroma in each order of the channels, on each target's copy, in rows whose last
// pixels are left to the scalar tail: within 3 grey levels of the same change through OpenCV's
// HSV conversion in floating point (the step rounds the saturation to 255ths and truncates it
// after the 1.18), the page's value from the pixel's own, sharpened, over its background; its
// grey within two of cv::cvtColor's of the pixels the contrast curve gives.
TEST(PageEnhancement, StepAsThroughHsv)
{
    using Kernel = void (*)(const unsigned char *, unsigned char *, const unsigned char *,
                            const unsigned char *, unsigned char *, int);
    std::vector<Kernel> kernels { enhancefast::cpu_baseline::enhanceRow };
#ifdef ORTELIO_SIMD_AVX2
    if (simd::avx2())
        kernels.push_back(enhancefast::opt_AVX2::enhanceRow);
#endif
    cv::RNG rng(17);
    const int cols = 1021;
    const int rows = (256 * 256 + cols - 1) / cols;
    cv::Mat page(rows, cols, CV_8UC3);
    cv::Mat smooth(rows, cols, CV_8UC1);
    cv::Mat background(rows, cols, CV_8UC1);
    for (int i = 0; i < rows * cols; ++i) {
        const int pair = i % (256 * 256);
        const int hi = pair / 256;
        const int lo = std::max(0, hi - pair % 256);
        const int mid = rng.uniform(lo, hi + 1);
        const int order = rng.uniform(0, 6);
        const int at[6][3]
            = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
        uchar *px = page.ptr<uchar>(i / cols) + 3 * (i % cols);
        px[at[order][0]] = static_cast<uchar>(hi);
        px[at[order][1]] = static_cast<uchar>(mid);
        px[at[order][2]] = static_cast<uchar>(lo);
        const unsigned vb = (static_cast<unsigned>(i) * 40503u) & 0xffffu; // each pair once
        smooth.ptr<uchar>(i / cols)[i % cols] = static_cast<uchar>(vb / 256);
        background.ptr<uchar>(i / cols)[i % cols] = static_cast<uchar>(vb % 256);
    }
    cv::Mat expected(page.size(), CV_8UC3);
    cv::Mat curved(page.size(), CV_8UC3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b px = page.at<cv::Vec3b>(y, x);
            const int back = background.at<uchar>(y, x);
            expected.at<cv::Vec3b>(y, x) = stepThroughHsv(
                px, liftedLevel(std::max({ px[0], px[1], px[2] }), smooth.at<uchar>(y, x), back));
            curved.at<cv::Vec3b>(y, x)
                = stepThroughHsv(px, curvedLevel(smooth.at<uchar>(y, x), back));
        }
    cv::Mat curvedGrey;
    cv::cvtColor(curved, curvedGrey, cv::COLOR_BGR2GRAY);
    for (size_t k = 0; k < kernels.size(); ++k) {
        cv::Mat out(page.size(), CV_8UC3);
        cv::Mat grey(page.size(), CV_8UC1);
        for (int y = 0; y < rows; ++y)
            kernels[k](page.ptr<uchar>(y), out.ptr<uchar>(y), smooth.ptr<uchar>(y),
                       background.ptr<uchar>(y), grey.ptr<uchar>(y), cols);
        EXPECT_LE(cv::norm(out, expected, cv::NORM_INF), 3.0) << "target " << k;
        EXPECT_LE(cv::norm(grey, curvedGrey, cv::NORM_INF), 2.0) << "target " << k;
    }
}

} // namespace
