// The book exports at the largest pictures they take: a spread drawn at camera size and
// enlarged to 100 MP (11540 x 8655), 8-bit BGR and BGRA, and for the laser path its two
// camera frames beside it, at their own size and enlarged to the largest the path takes
// (24 MP). Each export gives its pages, and none makes the process's resident peak reach
// 2 GB, the pictures included. At 120 MP (and frames of 120 MP) each refuses before it
// allocates anything of the picture's size.
#include "../largestpicture.h"
#include "laserscene.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

namespace {

const cv::Size kBookSize(11540, 8655); // 99.9 MP, 4:3 as the scanners' cameras
const cv::Size kFrameSize(5656, 4242); // 23.99 MP
const cv::Size kRefusedSize(12640, 9480); // 119.8 MP
// What a refusal may add to the peak: nothing of the picture's size.
constexpr double kRefusalMb = 40.0;

// A picture the exports work on is enlarged by bicubic interpolation; one they refuse at its
// size alone only bilinearly (the same spread, in about half the time at 120 MP).
cv::Mat enlarged(const cv::Mat &picture, cv::Size size, bool alpha,
                 int interpolation = cv::INTER_CUBIC)
{
    cv::Mat out;
    cv::resize(picture, out, size, 0, 0, interpolation);
    if (alpha)
        cv::cvtColor(out, out, cv::COLOR_BGR2BGRA);
    return out;
}

struct Result
{
    int code = 99;
    cv::Mat whole, left, right;
    double before = 0.0, peak = 0.0; // MB

    bool empty() const { return whole.empty() && left.empty() && right.empty(); }
    std::string pages() const
    {
        return "code " + std::to_string(code) + ", left " + std::to_string(left.cols) + "x"
            + std::to_string(left.rows) + ", right " + std::to_string(right.cols) + "x"
            + std::to_string(right.rows) + ", whole " + std::to_string(whole.cols) + "x"
            + std::to_string(whole.rows);
    }
};

Result noLaser(const cv::Mat &photo, int split)
{
    Result r;
    int info[2] = { 7, 7 };
    r.before = largest::resetPeak();
    r.code = bookSpreadNoLaser(photo, r.whole, r.left, r.right, split, info, 0, 1, 0);
    r.peak = largest::statusMb("VmHWM:");
    // The worker's kept photo goes, as the program lets it go on leaving the page.
    cv::Mat w, l, rr;
    bookSpreadNoLaser(cv::Mat(), w, l, rr, split, info, 0, 1, 0);
    return r;
}

Result withLaser(const cv::Mat &photo, const cv::Mat &plain, const cv::Mat &laser)
{
    Result r;
    int info[2] = { 7, 7 };
    r.before = largest::resetPeak();
    r.code = bookSpreadWithLaser(photo, plain, laser, r.whole, r.left, r.right, 1, info, 0, 1, 0);
    r.peak = largest::statusMb("VmHWM:");
    return r;
}

// The drawn spreads the exports are given, enlarged.
cv::Mat noLaserSpread()
{
    bookscene::Options o;
    o.photo = cv::Size(1600, 1200);
    o.curl = 0.18;
    o.seed = 82;
    return bookscene::make(o).photo;
}

laserscene::Scene laserSpread()
{
    laserscene::Options o;
    o.seed = 83;
    setMachineType(0);
    return laserscene::render(o);
}

// Each export at 100 MP a test of its own (a process, with its own peak): BGR or BGRA, and
// for the path without lasers pages or the whole spread, for the laser path frames at camera
// size or at 24 MP.
using Case = std::tuple<bool, bool>; // BGRA; the whole spread, or frames at 24 MP

class BookLargest : public testing::TestWithParam<Case>
{
protected:
    static bool alpha() { return std::get<0>(GetParam()); }
    static const char *channels() { return alpha() ? "BGRA" : "BGR"; }
};

class BookLargestNoLaser : public BookLargest
{
};

class BookLargestLaser : public BookLargest
{
};

TEST_P(BookLargestNoLaser, SpreadStaysUnderTwoGigabytes)
{
    const int split = std::get<1>(GetParam()) ? 0 : 1;
    const cv::Mat photo = enlarged(noLaserSpread(), kBookSize, alpha());
    const Result r = noLaser(photo, split);
    std::printf("bookSpreadNoLaser %dx%d %s split %d: resident %.0f MB before, peak %.0f "
                "MB; %s\n",
                photo.cols, photo.rows, channels(), split, r.before, r.peak, r.pages().c_str());
    EXPECT_LT(r.peak, largest::kPeakLimitMb);
    EXPECT_EQ(r.code, 0);
    if (split == 1) {
        // Two pages of about a page's size each.
        EXPECT_GT(r.left.rows, photo.rows / 2);
        EXPECT_GT(r.right.rows, photo.rows / 2);
    } else {
        EXPECT_GT(r.whole.cols, photo.cols / 2);
    }
}

TEST_P(BookLargestLaser, SpreadStaysUnderTwoGigabytes)
{
    laserscene::Scene s = laserSpread();
    const cv::Mat photo = enlarged(s.photo, kBookSize, alpha());
    const bool large = std::get<1>(GetParam());
    const cv::Mat p = large ? enlarged(s.plain, kFrameSize, alpha()) : s.plain;
    const cv::Mat l = large ? enlarged(s.laser, kFrameSize, alpha()) : s.laser;
    s = laserscene::Scene();
    const Result r = withLaser(photo, p, l);
    std::printf("bookSpreadWithLaser %dx%d %s, frames %dx%d: resident %.0f MB before, "
                "peak %.0f MB; %s\n",
                photo.cols, photo.rows, channels(), p.cols, p.rows, r.before, r.peak,
                r.pages().c_str());
    EXPECT_LT(r.peak, largest::kPeakLimitMb) << p.size();
    EXPECT_EQ(r.code, 0) << p.size();
    EXPECT_GT(r.left.rows, photo.rows / 2);
    EXPECT_GT(r.right.rows, photo.rows / 2);
}

std::string channelsName(const Case &c)
{
    return std::get<0>(c) ? "bgra" : "bgr";
}

INSTANTIATE_TEST_SUITE_P(Channels, BookLargestNoLaser,
                         testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<Case> &info) {
                             return channelsName(info.param)
                                 + (std::get<1>(info.param) ? "_whole" : "_pages");
                         });

INSTANTIATE_TEST_SUITE_P(Channels, BookLargestLaser,
                         testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<Case> &info) {
                             return channelsName(info.param)
                                 + (std::get<1>(info.param) ? "_frames24mp" : "_framesCamera");
                         });

// Past the largest: each export refuses before it allocates anything of the picture's size.
class BookPastLargest : public testing::TestWithParam<bool>
{
protected:
    const char *channels() const { return GetParam() ? "BGRA" : "BGR"; }
};

TEST_P(BookPastLargest, RefusedBeforeAllocating)
{
    {
        const cv::Mat refused
            = enlarged(noLaserSpread(), kRefusedSize, GetParam(), cv::INTER_LINEAR);
        const Result r = noLaser(refused, 1);
        std::printf("bookSpreadNoLaser %dx%d %s: resident %.0f MB before, peak %.0f MB; %s\n",
                    refused.cols, refused.rows, channels(), r.before, r.peak, r.pages().c_str());
        EXPECT_EQ(r.code, -2);
        EXPECT_TRUE(r.empty());
        EXPECT_LT(r.peak - r.before, kRefusalMb);
    }
    laserscene::Scene s = laserSpread();
    const cv::Mat drawn = s.photo, plain = s.plain, laser = s.laser;
    s = laserscene::Scene();
    {
        const cv::Mat refused = enlarged(drawn, kRefusedSize, GetParam(), cv::INTER_LINEAR);
        const Result r = withLaser(refused, plain, laser);
        std::printf("bookSpreadWithLaser %dx%d %s: resident %.0f MB before, peak %.0f MB; %s\n",
                    refused.cols, refused.rows, channels(), r.before, r.peak, r.pages().c_str());
        EXPECT_EQ(r.code, -2);
        EXPECT_TRUE(r.empty());
        EXPECT_LT(r.peak - r.before, kRefusalMb);
    }
    {
        const cv::Mat photo = enlarged(drawn, cv::Size(4608, 3456), GetParam());
        const cv::Mat p = enlarged(plain, kRefusedSize, GetParam(), cv::INTER_LINEAR);
        const cv::Mat l = enlarged(laser, kRefusedSize, GetParam(), cv::INTER_LINEAR);
        const Result r = withLaser(photo, p, l);
        std::printf("bookSpreadWithLaser %dx%d %s, frames %dx%d: resident %.0f MB before, peak "
                    "%.0f MB; %s\n",
                    photo.cols, photo.rows, channels(), p.cols, p.rows, r.before, r.peak,
                    r.pages().c_str());
        EXPECT_EQ(r.code, -2);
        EXPECT_TRUE(r.empty());
        EXPECT_LT(r.peak - r.before, kRefusalMb);
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, BookPastLargest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "bgra" : "bgr");
                         });

} // namespace
