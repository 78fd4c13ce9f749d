// The photo's half-size grey: its rows (each target's copy) within one grey level of OpenCV's
// area mean and grey conversion, its picked rows byte for byte OpenCV's nearest neighbours and
// grey, and the half grey made with the export's copy of the photo against
// the one made from the repaired photo when the spread is judged.
#include "bookscene.h"

#include "book/roughdetect.h"
#include "core/halfgrey.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The half grey as the path made it with OpenCV: area mean to half size, then grey.
cv::Mat openCvHalfGrey(const cv::Mat &bgr)
{
    cv::Mat half;
    cv::resize(bgr, half, cv::Size(bgr.cols / 2, bgr.rows / 2), 0, 0, cv::INTER_AREA);
    cv::Mat grey;
    cv::cvtColor(half, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

struct RowCase
{
    const char *name;
    int width; // half pixels
    int rows; // half rows
    int content; // 0 random, 1 sums that round up from a half, 2 extremes
};

void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << c.name;
}

// clang-format off
const RowCase kRowCases[] = {
    { "one_pixel",        1,   3, 0 },
    { "under_a_step",     15,  4, 0 },
    { "one_step",         16,  4, 0 },
    { "step_and_one",     17,  4, 0 },
    { "two_steps_and_15", 47,  5, 0 },
    { "photo_row",        2000, 6, 0 },
    { "odd_long_row",     1001, 7, 1 },
    { "extremes",         333, 8, 2 },
};
// clang-format on

class HalfGreyRows : public ::testing::TestWithParam<RowCase>
{
protected:
    cv::Mat photo() const
    {
        const RowCase &c = GetParam();
        cv::Mat bgr(2 * c.rows, 2 * c.width, CV_8UC3);
        cv::RNG rng(static_cast<uint64>(c.width * 31 + c.rows));
        if (c.content == 2) {
            // Black, white and single bright channels in every mix of the four.
            for (int y = 0; y < bgr.rows; ++y)
                for (int x = 0; x < bgr.cols; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        bgr.at<cv::Vec3b>(y, x)[ch] = rng.uniform(0, 2) ? 255 : 0;
        } else {
            rng.fill(bgr, cv::RNG::UNIFORM, 0, 256);
            if (c.content == 1)
                // Two of the four pixels one above the other two: means of x.5.
                for (int y = 1; y < bgr.rows; y += 2)
                    for (int x = 0; x < bgr.cols * 3; ++x)
                        bgr.ptr<uchar>(y)[x]
                            = static_cast<uchar>(std::min(255, bgr.ptr<uchar>(y - 1)[x] + 1));
        }
        return bgr;
    }
};

// Each target's copy from every start pixel, so that every pixel falls in a vector step and in
// the scalar rest.
TEST_P(HalfGreyRows, RowsAsOpenCvsAreaMeanAndGrey)
{
    const cv::Mat bgr = photo();
    const cv::Mat want = openCvHalfGrey(bgr);
    using Kernel = void (*)(const unsigned char *, const unsigned char *, unsigned char *, int);
    std::vector<Kernel> kernels { halfgrey::row, halfgrey::cpu_baseline::rowKernel };
#ifdef ORTELIO_SIMD_AVX2
    if (simd::avx2())
        kernels.push_back(halfgrey::opt_AVX2::rowKernel);
#endif
    for (size_t k = 0; k < kernels.size(); ++k)
        for (int start = 0; start < std::min(33, want.cols); ++start) {
            cv::Mat got(want.size(), CV_8UC1, cv::Scalar(7));
            for (int y = 0; y < want.rows; ++y)
                kernels[k](bgr.ptr<uchar>(2 * y) + 6 * start, bgr.ptr<uchar>(2 * y + 1) + 6 * start,
                           got.ptr<uchar>(y) + start, want.cols - start);
            const cv::Rect made(start, 0, want.cols - start, want.rows);
            ASSERT_LE(cv::norm(got(made), want(made), cv::NORM_INF), 1.0)
                << "kernel " << k << " from pixel " << start;
            if (start > 0) {
                ASSERT_EQ(cv::countNonZero(got.colRange(0, start) != 7), 0)
                    << "written before the row";
            }
        }
}

// Picked pixels, BGR and BGRA: the bytes of OpenCV's nearest neighbours to half size and grey,
// each target's copy from every start pixel.
TEST_P(HalfGreyRows, PickedRowsAsOpenCvsNearestAndGrey)
{
    const cv::Mat bgr = photo();
    using Kernel = void (*)(const unsigned char *, unsigned char *, int, int);
    std::vector<Kernel> kernels { halfgrey::picked, halfgrey::cpu_baseline::pickedKernel };
#ifdef ORTELIO_SIMD_AVX2
    if (simd::avx2())
        kernels.push_back(halfgrey::opt_AVX2::pickedKernel);
#endif
    for (int channels : { 3, 4 }) {
        cv::Mat src = bgr;
        if (channels == 4) {
            cv::cvtColor(bgr, src, cv::COLOR_BGR2BGRA);
            cv::RNG rng(5);
            for (int y = 0; y < src.rows; ++y) // alpha that must not count
                for (int x = 0; x < src.cols; ++x)
                    src.at<cv::Vec4b>(y, x)[3] = static_cast<uchar>(rng.uniform(0, 256));
        }
        cv::Mat small, want;
        cv::resize(src, small, cv::Size(src.cols / 2, src.rows / 2), 0, 0, cv::INTER_NEAREST);
        cv::cvtColor(small, want, channels == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        for (size_t k = 0; k < kernels.size(); ++k)
            for (int start = 0; start < std::min(33, want.cols); ++start) {
                cv::Mat got(want.size(), CV_8UC1, cv::Scalar(7));
                for (int y = 0; y < want.rows; ++y)
                    kernels[k](src.ptr<uchar>(2 * y) + 2 * channels * start,
                               got.ptr<uchar>(y) + start, want.cols - start, channels);
                const cv::Rect made(start, 0, want.cols - start, want.rows);
                ASSERT_EQ(cv::norm(got(made), want(made), cv::NORM_INF), 0.0)
                    << channels << " channels, kernel " << k << " from pixel " << start;
                if (start > 0) {
                    ASSERT_EQ(cv::countNonZero(got.colRange(0, start) != 7), 0)
                        << "written before the row";
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HalfGreyRows, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase> &info) {
                             return std::string(info.param.name);
                         });

struct PhotoCase
{
    const char *name;
    cv::Size size;
    double rotation; // the drawn book's turn
    int hands; // 0 none, 1 bare hands over the page edges
    bool alpha; // the caller's photo BGRA
    double heldAt; // > -1: a held flat book instead, its right hand at this height (-0.5 top)
};

void PrintTo(const PhotoCase &c, std::ostream *os)
{
    *os << c.name;
}

// clang-format off
const PhotoCase kPhotoCases[] = {
    { "hands_turned",        { 1600, 1200 }, -5.0, 1, false, -9 },
    { "hands_other_way",     { 2000, 1500 },  4.0, 1, false, -9 },
    { "hands_upright",       { 1600, 1200 },  0.0, 1, false, -9 },
    { "hands_bgra",          { 1600, 1200 },  3.0, 1, true,  -9 },
    { "no_hands",            { 1600, 1200 }, -2.0, 0, false, -9 },
    { "odd_sides",           { 1601, 1201 }, -5.0, 1, false, -9 },
    { "held_high",           { 1600, 1200 },  0.0, 1, false, -0.33 },
    { "held_higher",         { 2000, 1500 },  0.0, 1, false, -0.38 },
    { "held_low",            { 1600, 1200 },  0.0, 1, true,   0.33 },
};
// clang-format on

class HalfGreyWithTheCopy : public ::testing::TestWithParam<PhotoCase>
{
};

// The half grey made with the copy and made again where the fingers were repainted gives the
// spread the same grey cut (and the same repaired cut) as one made from the repaired photo.
TEST_P(HalfGreyWithTheCopy, GreyCutIsTheRepairedPhotos)
{
    const PhotoCase &c = GetParam();
    cv::Mat photo;
    if (c.heldAt > -1) {
        bookscene::held::Options o;
        o.size = c.size;
        o.rightHandAt = c.heldAt;
        o.seed = static_cast<unsigned>(c.size.width);
        photo = bookscene::held::render(o).photo;
    } else {
        bookscene::Options o;
        o.photo = c.size;
        o.curl = 0.18;
        o.crest = 0.25;
        o.rotation = c.rotation;
        o.hands = c.hands;
        o.finishSpread = false;
        o.seed = static_cast<unsigned>(c.size.width + 10 * c.hands + 100 * c.rotation);
        photo = bookscene::make(o).photo;
    }
    cv::Mat given = photo;
    if (c.alpha)
        cv::cvtColor(photo, given, cv::COLOR_BGR2BGRA);

    RoughDetect copied;
    cv::Mat own(photo.size(), CV_8UC3, cv::Scalar::all(3));
    copied.takePhoto(given, own);
    ASSERT_EQ(cv::norm(own, photo, cv::NORM_INF), 0.0) << "the copy";
    const PageCut withCopy = copied.pageCut(own, 1, false, false, true);

    RoughDetect alone;
    cv::Mat repaired = photo.clone();
    const PageCut withoutCopy = alone.pageCut(repaired, 1, false, false, true);

    ASSERT_EQ(withCopy.code, 0);
    ASSERT_EQ(withoutCopy.code, 0);
    ASSERT_FALSE(withCopy.greyCut.empty());
    EXPECT_EQ(cv::norm(own, repaired, cv::NORM_INF), 0.0) << "the repaired photos";
    if (c.hands != 0) {
        EXPECT_GT(cv::norm(repaired, photo, cv::NORM_L1), 0.0) << "no finger was repainted";
    }
    ASSERT_EQ(withCopy.greyCut.size(), withoutCopy.greyCut.size());
    EXPECT_EQ(cv::norm(withCopy.greyCut, withoutCopy.greyCut, cv::NORM_INF), 0.0);
    // And it is the grey cut made from the repaired photo by OpenCV alone.
    cv::setUseOptimized(false);
    RoughDetect plain;
    cv::Mat plainPhoto = photo.clone();
    const PageCut byOpenCv = plain.pageCut(plainPhoto, 1, false, false, true);
    cv::setUseOptimized(true);
    ASSERT_EQ(byOpenCv.greyCut.size(), withCopy.greyCut.size());
    EXPECT_LE(cv::norm(withCopy.greyCut, byOpenCv.greyCut, cv::NORM_INF), 1.0) << "OpenCV alone";
}

INSTANTIATE_TEST_SUITE_P(Photos, HalfGreyWithTheCopy, ::testing::ValuesIn(kPhotoCases),
                         [](const ::testing::TestParamInfo<PhotoCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
