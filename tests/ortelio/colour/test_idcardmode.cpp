// The ID-card mode against a plain implementation of its steps, pixel for pixel.
#include "colour/cardlit.h"
#include "colour/paperlight.h"
#include "colourscenes.h"
#include "core/imagedellfun.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace colourtest;

namespace {

bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Mat plainGrey(const cv::Mat &picture)
{
    cv::Mat grey;
    if (picture.channels() == 1)
        grey = picture.clone();
    else
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

cv::Mat plainLit(const cv::Mat &grey)
{
    cv::Mat lit;
    cv::GaussianBlur(grey, lit, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
    cv::threshold(lit, lit, 25, 255, cv::THRESH_BINARY);
    return lit;
}

// The mode step by step with whole-picture OpenCV calls, after the light is evened out.
cv::Mat plainMode(const cv::Mat &photo)
{
    const cv::Mat picture = colour::evenLight(photo);
    const cv::Mat grey = plainGrey(picture);
    cv::Mat lit = plainLit(grey);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(lit, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    int card = -1;
    size_t most = 300;
    for (size_t i = 0; i < contours.size(); ++i)
        if (contours[i].size() > most) {
            most = contours[i].size();
            card = static_cast<int>(i);
        }
    if (card < 0)
        return picture;
    cv::drawContours(lit, contours, card, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    std::int64_t sum = 0, count = 0;
    for (int r = 0; r < grey.rows; ++r)
        for (int c = 0; c < grey.cols; ++c)
            if (lit.at<uchar>(r, c) > 200) {
                sum += grey.at<uchar>(r, c);
                ++count;
            }
    const int level = static_cast<int>(sum / count);
    cv::Mat result = picture.clone();
    ImageDellFun().imageEnhance_HP(result, level);
    return result;
}

cv::Mat noise(cv::Size size, int type, int lo, int hi, std::uint64_t seed)
{
    cv::Mat m(size, type);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, lo, hi);
    return m;
}

cv::Mat cardScene(cv::Scalar desk, double brightness, cv::Size size = { 1600, 1200 })
{
    CardOptions o;
    o.desk = desk;
    o.brightness = brightness;
    o.size = size;
    return drawCardScene(o).photo;
}

// Two bright squares with equal outlines, one around a dark hole: the listed first wins.
cv::Mat twinSquares(bool holeInUpper)
{
    cv::Mat pic = noise({ 900, 600 }, CV_8UC3, 0, 10, 4);
    pic(cv::Rect(100, 100, 200, 200)) += cv::Scalar::all(120);
    pic(cv::Rect(100, 350, 200, 200)) += cv::Scalar::all(120);
    pic(cv::Rect(150, holeInUpper ? 150 : 400, 100, 100)) -= cv::Scalar::all(120);
    return pic;
}

// A bright card cut by the picture's edges, a dark hole with a lit island, dark print.
cv::Mat cardAtEdges()
{
    cv::Mat pic = noise({ 1000, 700 }, CV_8UC3, 0, 15, 5);
    cv::rectangle(pic, cv::Rect(-20, 150, 700, 560), cv::Scalar(200, 190, 180), cv::FILLED);
    cv::rectangle(pic, cv::Rect(100, 300, 250, 200), cv::Scalar(5, 5, 5), cv::FILLED);
    cv::circle(pic, cv::Point(220, 400), 40, cv::Scalar(90, 200, 120), cv::FILLED);
    cv::putText(pic, "IDENTITY 0123", cv::Point(380, 450), cv::FONT_HERSHEY_SIMPLEX, 1.4,
                cv::Scalar(10, 10, 10), 4);
    return pic;
}

// clang-format off
struct Picture { const char *name; std::function<cv::Mat()> make; };
const Picture kPictures[] = {
    {"card_blue_desk",   [] { return cardScene({160, 110, 40}, 1.0); }},
    {"card_dark_desk",   [] { return cardScene({12, 10, 9}, 1.0); }},
    {"card_dim_desk",    [] { return cardScene({22, 20, 18}, 0.9); }},
    {"dark_photo",       [] { return cardScene({30, 30, 30}, 0.35); }},
    {"card_12mp",        [] { return cardScene({12, 10, 9}, 1.0, {4000, 3000}); }},
    {"card_1089x700",    [] { return cardScene({8, 8, 8}, 1.0, {1089, 700}); }},
    {"card_at_edges",    cardAtEdges},
    {"twin_squares_1",   [] { return twinSquares(true); }},
    {"twin_squares_2",   [] { return twinSquares(false); }},
    {"noise_near_25",    [] { return noise({640, 480}, CV_8UC3, 0, 52, 6); }},
    {"noise_full",       [] { return noise({333, 211}, CV_8UC3, 0, 256, 7); }},
    {"view_of_photo",    [] { return cardScene({12, 10, 9}, 1.0)(cv::Rect(37, 21, 1301, 977)); }},
    {"bgra_card",        [] { cv::Mat p; cv::cvtColor(cardScene({12, 10, 9}, 1.0), p, cv::COLOR_BGR2BGRA);
                              return p; }},
    {"grey_card",        [] { return plainGrey(cardScene({12, 10, 9}, 1.0)); }},
    {"small_square",     [] { cv::Mat p = cv::Mat::zeros(600, 800, CV_8UC3);
                              p(cv::Rect(100, 100, 40, 40)).setTo(cv::Scalar::all(200)); return p; }},
    // Bands across the picture: their lit box holds no unlit pixel, the rows around it do.
    {"band",             [] { cv::Mat p = cv::Mat::zeros(800, 1000, CV_8UC3);
                              p.rowRange(200, 600) += cv::Scalar(230, 200, 180); return p; }},
    // Outlines of 300 and 302 points (the band's lit rows reach one row past each edge).
    {"band_300_points",  [] { cv::Mat p = cv::Mat::zeros(400, 100, CV_8UC3);
                              p.rowRange(100, 150) += cv::Scalar(230, 200, 180); return p; }},
    {"band_302_points",  [] { cv::Mat p = cv::Mat::zeros(400, 100, CV_8UC3);
                              p.rowRange(100, 151) += cv::Scalar(230, 200, 180); return p; }},
    {"bright_row",       [] { return cv::Mat(1, 400, CV_8UC3, cv::Scalar::all(200)); }},
    {"bright_column",    [] { return cv::Mat(400, 1, CV_8UC3, cv::Scalar::all(200)); }},
    {"black",            [] { return cv::Mat(cv::Mat::zeros(300, 400, CV_8UC3)); }},
    {"black_level",      [] { cv::Mat p = cv::Mat::zeros(1100, 1100, CV_8UC3);
                              cv::rectangle(p, cv::Rect(20, 20, 1000, 1000), cv::Scalar::all(255), 1);
                              return p; }},
    {"thin_3x2000",      [] { return noise({3, 2000}, CV_8UC3, 0, 256, 8); }},
    {"thin_2000x3",      [] { return noise({2000, 3}, CV_8UC3, 0, 256, 9); }},
    {"tiny_2x3",         [] { return noise({2, 3}, CV_8UC3, 0, 256, 10); }},
    {"bright_1x1",       [] { return cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(255)); }},
};
// clang-format on

class IdCardMode : public ::testing::TestWithParam<Picture>
{
};

TEST_P(IdCardMode, SameMaskAndPixelsAsPlainSteps)
{
    const cv::Mat picture = GetParam().make();
    const cv::Mat before = picture.clone();

    // The fused lit pass against GaussianBlur + threshold, with its sums and extents.
    const cv::Mat grey = plainGrey(picture);
    const cv::Mat expected = plainLit(grey);
    cv::Mat lit(picture.size(), CV_8UC1);
    const colour::CardLit lights = colour::markCardLit(picture, lit);
    ASSERT_TRUE(samePixels(lit, expected));
    EXPECT_EQ(lights.count, cv::countNonZero(expected));
    EXPECT_EQ(lights.sum, static_cast<std::int64_t>(cv::sum(grey & expected)[0]));
    if (lights.count > 0) {
        EXPECT_EQ(lights.box, cv::boundingRect(expected));
    }
    for (int r = 0; r < picture.rows; ++r) {
        int first = picture.cols, last = -1;
        for (int c = 0; c < picture.cols; ++c)
            if (!expected.at<uchar>(r, c)) {
                first = std::min(first, c);
                last = c;
            }
        if (last >= 0) {
            EXPECT_EQ(lights.unlitFirst[r], first) << r;
            EXPECT_EQ(lights.unlitLast[r], last) << r;
        } else {
            EXPECT_GT(lights.unlitFirst[r], lights.unlitLast[r]) << r;
        }
    }

    const cv::Mat plain = plainMode(picture);
    const cv::Mat out = ImageDellFun().enhanceBackGround(picture);
    EXPECT_TRUE(samePixels(out, plain));
    EXPECT_EQ(out.data == picture.data, plain.data == picture.data) << "the input itself";
    EXPECT_TRUE(samePixels(picture, before));
}

INSTANTIATE_TEST_SUITE_P(Pictures, IdCardMode, ::testing::ValuesIn(kPictures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IdCardLit, SameMaskForEveryThreadCount)
{
    const cv::Mat picture = cardScene({ 22, 20, 18 }, 1.0, { 1301, 977 });
    const cv::Mat expected = plainLit(plainGrey(picture));
    const int threads = cv::getNumThreads();
    for (int n : { 1, 3, 5 }) {
        cv::setNumThreads(n);
        cv::Mat lit(picture.size(), CV_8UC1);
        colour::markCardLit(picture, lit);
        EXPECT_TRUE(samePixels(lit, expected)) << n << " threads";
    }
    cv::setNumThreads(threads);
}

// Large results reuse the last one's buffer once its caller has let it go, never while it is
// held, from any thread.
TEST(IdCardResult, HeldResultsAreNeverReused)
{
    // Two 36 MB cards of different brightness (the table above checks such results against
    // the plain steps).
    cv::Mat pictures[2];
    cv::Mat expected[2];
    for (int k = 0; k < 2; ++k) {
        pictures[k] = cv::Mat(3000, 4000, CV_8UC3, cv::Scalar::all(12));
        pictures[k](cv::Rect(700, 500, 2600, 2000)).setTo(cv::Scalar::all(120 + 80 * k));
        cv::putText(pictures[k], "CARD 0123", cv::Point(900, 1500), cv::FONT_HERSHEY_SIMPLEX, 12,
                    cv::Scalar::all(5), 30);
        expected[k] = ImageDellFun().enhanceBackGround(pictures[k]).clone();
    }
    ASSERT_FALSE(samePixels(expected[0], pictures[0]));
    cv::Mat first = ImageDellFun().enhanceBackGround(pictures[0]);
    const cv::Mat second = ImageDellFun().enhanceBackGround(pictures[1]);
    EXPECT_NE(first.data, second.data);
    EXPECT_TRUE(samePixels(first, expected[0]));
    EXPECT_TRUE(samePixels(second, expected[1]));
    first.release();
    cv::Mat again = ImageDellFun().enhanceBackGround(pictures[0]);
    EXPECT_TRUE(samePixels(again, expected[0]));
    EXPECT_TRUE(samePixels(second, expected[1]));
    again.release();

    std::vector<std::thread> threads;
    std::vector<int> wrong(3, 0);
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2; ++i) {
                const int k = (t + i) % 2;
                if (!samePixels(ImageDellFun().enhanceBackGround(pictures[k]), expected[k]))
                    ++wrong[t];
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(3, 0));
}

TEST(IdCardOutline, MergedRunsFillTheSamePixels)
{
    cv::Mat shapes = cv::Mat::zeros(700, 900, CV_8UC1);
    const std::vector<cv::Point> quad { { 60, 40 }, { 400, 70 }, { 420, 300 }, { 40, 260 } };
    cv::fillConvexPoly(shapes, quad, cv::Scalar(255));
    cv::ellipse(shapes, cv::Point(650, 160), cv::Size(180, 90), 17, 0, 360, cv::Scalar(255),
                cv::FILLED);
    std::vector<cv::Point> star;
    for (int k = 0; k < 14; ++k) {
        const double a = k * CV_PI / 7, r = k % 2 ? 40 : 130;
        star.emplace_back(180 + static_cast<int>(r * std::cos(a)),
                          480 + static_cast<int>(r * std::sin(a)));
    }
    cv::fillPoly(shapes, std::vector<std::vector<cv::Point>> { star }, cv::Scalar(255));
    cv::putText(shapes, "Kg7%", cv::Point(360, 560), cv::FONT_HERSHEY_SIMPLEX, 3.5, cv::Scalar(255),
                9);
    cv::line(shapes, cv::Point(700, 350), cv::Point(880, 690), cv::Scalar(255), 1);
    cv::line(shapes, cv::Point(560, 690), cv::Point(890, 600), cv::Scalar(255), 1);
    cv::rectangle(shapes, cv::Rect(0, 620, 120, 80), cv::Scalar(255), cv::FILLED); // at the edges
    cv::Mat blobs = noise(shapes.size(), CV_8UC1, 0, 256, 12);
    cv::GaussianBlur(blobs, blobs, cv::Size(0, 0), 6);
    blobs = blobs > 131;

    for (const cv::Mat &mask : { shapes, blobs }) {
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        ASSERT_GT(contours.size(), 5u);
        for (const auto &outline : contours) {
            const cv::Rect box = cv::boundingRect(outline);
            std::vector<cv::Point> merged = outline;
            colour::mergeStraightRuns(merged);
            EXPECT_LE(merged.size(), outline.size());
            cv::Mat full = cv::Mat::zeros(box.size(), CV_8UC1), fewer = full.clone();
            cv::drawContours(full, std::vector<std::vector<cv::Point>> { outline }, 0,
                             cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), INT_MAX,
                             -box.tl());
            cv::drawContours(fewer, std::vector<std::vector<cv::Point>> { merged }, 0,
                             cv::Scalar(255), cv::FILLED, cv::LINE_8, cv::noArray(), INT_MAX,
                             -box.tl());
            EXPECT_TRUE(samePixels(full, fewer)) << box << " " << outline.size() << " points";
        }
    }
}

} // namespace
