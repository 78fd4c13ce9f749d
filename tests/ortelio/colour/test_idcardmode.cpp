// The ID-card mode against a plain implementation of its steps, pixel for pixel, and its
// small copy and gains against whole-picture OpenCV calls.
#include "colour/cardlight.h"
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

// Checks the ID-card mode by computing each answer a second, slower way and comparing the two. A
// table of drawn scenes feeds a parameterised test, where plainMode works out the small grey copy,
// light, card level, curve and gains with whole-picture calls and samePixels demands an exact
// match. Paper light and gain spreading come from the colour code itself, so the gains get their
// own test against cv::resize. The remaining tests vary the thread count and hold or release
// results, because large results may share a recycled buffer.
bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    // The order matters: cv::norm throws on pictures of different size or type, so both are
    // compared before it runs.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Mat plainGrey(const cv::Mat &picture)
{
    cv::Mat grey;
    // The clone keeps a grey input apart from the returned picture, as cvtColor does for colour
    // ones. BGR2GRAY takes four channels too, which the BGRA scenes rely on.
    if (picture.channels() == 1)
        grey = picture.clone();
    else
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// The small grey copy with whole-picture calls: the grey of every row, then the mean of each
// block's f columns on its middle row.
cv::Mat plainSampledGrey(const cv::Mat &picture, int f)
{
    const cv::Mat grey = plainGrey(picture);
    // Integer division drops partial blocks at the right and bottom: with f = 3, a row of 10
    // pixels gives 3 and its last pixel goes unread.
    cv::Mat copy(picture.rows / f, picture.cols / f, CV_8UC1);
    for (int i = 0; i < copy.rows; ++i)
        for (int j = 0; j < copy.cols; ++j) {
            // With f = 3, the copy's pixel at row 1, column 2 averages columns 6 to 8 of photo row
            // 4.
            const double mean = cv::mean(grey(cv::Rect(j * f, i * f + f / 2, f, 1)))[0];
            // Halves go up: 10 and 11 average 10.5 and give 11, where OpenCV's round-half-to-even
            // would give 10.
            copy.at<uchar>(i, j) = static_cast<uchar>(std::floor(mean + 0.5));
        }
    return copy;
}

// The mode step by step with whole-picture OpenCV calls: the light and the card's level on the
// small copy, then every byte brought up to the paper's level under its gain and curved.
cv::Mat plainMode(const cv::Mat &picture)
{
    const int f = colour::sampleFactor(picture.size(), colour::kCardSide);
    cv::Mat grey = plainSampledGrey(picture, f);
    int paper = 0;
    const cv::Mat light = colour::paperLightOfCopy(grey, &paper);
    double lowest = 0.0;
    cv::minMaxLoc(light, &lowest);
    // Light counts as even while its darkest spot keeps 85 % of the paper's level: for paper at
    // 200, down to 170. Even light skips the gains altogether.
    const bool even = lowest >= 0.85 * paper;
    const cv::Mat gains = colour::lightGains(light, paper);
    if (!even) {
        cv::Mat evened;
        // A gain of 256 means times one. The product stays in float so that the floor below
        // decides the rounding: 101 under a gain of 384 is 151.5 and becomes 151, where an 8-bit
        // result would already have been rounded.
        cv::multiply(grey, gains, evened, 1.0 / 256.0, CV_32F);
        for (int r = 0; r < grey.rows; ++r)
            for (int c = 0; c < grey.cols; ++c)
                grey.at<uchar>(r, c) = cv::saturate_cast<uchar>(std::floor(evened.at<float>(r, c)));
    }
    cv::Mat lit = grey > 25;
    std::vector<std::vector<cv::Point>> contours;
    // Outer outlines only, so lit islands inside a card's hole are no candidates.
    // CHAIN_APPROX_NONE keeps each border point, which makes size() the outline's length.
    cv::findContours(lit, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    int card = -1;
    // The limit shrinks with the copy, whose outlines are about f times shorter than the photo's.
    // The strict comparison below rejects an outline of exactly the limit and keeps the first
    // listed among equals.
    size_t most = static_cast<size_t>(colour::kOutlinePoints / f);
    for (size_t i = 0; i < contours.size(); ++i)
        if (contours[i].size() > most) {
            most = contours[i].size();
            card = static_cast<int>(i);
        }
    // Starts as the identity, and stays so when no card is found under uneven light: the gains are
    // then the only change.
    cv::Mat curve(1, 256, CV_8UC1);
    for (int v = 0; v < 256; ++v)
        curve.at<uchar>(0, v) = static_cast<uchar>(v);
    // A dim photo, its paper raised more than twice, has its grain smoothed.
    const auto grainSmoothed = [&](cv::Mat m) {
        // The lambda captures by reference, so it sees the curve as it stands when called, after
        // the card's level has shaped it. Paper at 60 must end above 120 to be smoothed; the
        // identity curve never qualifies.
        if (curve.at<uchar>(0, paper) > 2 * paper)
            cv::GaussianBlur(m, m, cv::Size(3, 3), 0.6, 0.6, cv::BORDER_REPLICATE);
        return m;
    };
    if (card >= 0) {
        // Filling the outline adds the card's dark print and holes to the mask, so they count in
        // the level. Other lit areas stay in the mask as well.
        cv::drawContours(lit, contours, card, cv::Scalar(255), cv::FILLED, cv::LINE_8);
        const double count = cv::countNonZero(lit);
        // The mask is 0 or 255, so the AND keeps grey values whole. Pixels of 200, 200, 200 and 5
        // give 151.25, cut to 151.
        const int level = static_cast<int>(cv::sum(grey & lit)[0] / count);
        // The table goes through the enhancement as if it were a 1 x 256 picture; afterwards entry
        // v is read as the new value of byte v.
        ImageDellFun().imageEnhance_HP(curve, level);
    } else if (even) {
        // Without a card and under even light nothing is to be done, and the returned header
        // shares the input's pixels. The test checks for that by comparing data pointers.
        return picture;
    }
    cv::Mat result(picture.size(), picture.type());
    if (even) {
        // A one-channel table serves all channels alike, so a BGRA picture's alpha is curved too.
        cv::LUT(picture, curve, result);
        return grainSmoothed(result);
    }
    const colour::GainRows rows(gains, f, picture.size(), picture.channels());
    colour::GainRows::Spread spread;
    std::vector<std::uint16_t> gain;
    for (int r = 0; r < picture.rows; ++r) {
        rows.row(r, gain, spread);
        const uchar *s = picture.ptr<uchar>(r);
        uchar *d = result.ptr<uchar>(r);
        // Here 4096 means times one, 16 times finer than the copy's gains. A byte of 200 under
        // 6144 gives 300, capped at 255 before the lookup so that the index stays inside the
        // table.
        for (size_t x = 0; x < gain.size(); ++x)
            d[x] = curve.at<uchar>(0, std::min(255, static_cast<int>(s[x] * gain[x] / 4096)));
    }
    return grainSmoothed(result);
}

cv::Mat noise(cv::Size size, int type, int lo, int hi, std::uint64_t seed)
{
    cv::Mat m(size, type);
    // The upper bound is exclusive: 0 and 256 cover every byte value, while 0 and 10 stop at 9.
    // The fixed seed repeats the same picture on every run.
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

// A card under a lamp: the light falls from full at the top to 45 % at the bottom.
cv::Mat lampCard(cv::Size size, double bottom = 0.45)
{
    cv::Mat photo = cardScene({ 12, 10, 9 }, 1.0, size);
    // Halfway down, with the default bottom, the factor is 1 - 0.55 / 2 = 0.725. The row header
    // shares the photo's pixels, so scaling it changes the photo.
    for (int r = 0; r < photo.rows; ++r)
        photo.row(r) *= 1.0 - (1.0 - bottom) * r / photo.rows;
    return photo;
}

// Two bright squares with equal outlines, one around a dark hole: the listed first wins.
cv::Mat twinSquares(bool holeInUpper)
{
    cv::Mat pic = noise({ 900, 600 }, CV_8UC3, 0, 10, 4);
    pic(cv::Rect(100, 100, 200, 200)) += cv::Scalar::all(120);
    pic(cv::Rect(100, 350, 200, 200)) += cv::Scalar::all(120);
    // The hole lies 50 pixels inside its square, leaving the outline untouched. If that square is
    // chosen, filling it brings 10000 dark pixels into a mask of 80000 and pulls the level from
    // about 124 to about 109, before any gains; so the result shows which square won.
    pic(cv::Rect(150, holeInUpper ? 150 : 400, 100, 100)) -= cv::Scalar::all(120);
    return pic;
}

// A bright card cut by the picture's edges, a dark hole with a lit island, dark print.
cv::Mat cardAtEdges()
{
    cv::Mat pic = noise({ 1000, 700 }, CV_8UC3, 0, 15, 5);
    // The rectangle runs past the left and bottom edges and is clipped there, so the card's
    // outline follows the picture's border.
    cv::rectangle(pic, cv::Rect(-20, 150, 700, 560), cv::Scalar(200, 190, 180), cv::FILLED);
    cv::rectangle(pic, cv::Rect(100, 300, 250, 200), cv::Scalar(5, 5, 5), cv::FILLED);
    cv::circle(pic, cv::Point(220, 400), 40, cv::Scalar(90, 200, 120), cv::FILLED);
    cv::putText(pic, "IDENTITY 0123", cv::Point(380, 450), cv::FONT_HERSHEY_SIMPLEX, 1.4,
                cv::Scalar(10, 10, 10), 4);
    return pic;
}

// clang-format off
struct Picture { const char *name; std::function<cv::Mat()> make; };
// Each entry holds a function, so a scene is drawn when its test runs and not when the program
// starts. The names become test names and must be unique, of letters, digits and underscores.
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
                              // A long outline around almost nothing: at full scale 3996 white
                              // pixels in a filled million average 1.02, so the card's level lands
                              // near zero.
                              cv::rectangle(p, cv::Rect(20, 20, 1000, 1000), cv::Scalar::all(255), 1);
                              return p; }},
    {"thin_3x2000",      [] { return noise({3, 2000}, CV_8UC3, 0, 256, 8); }},
    {"thin_2000x3",      [] { return noise({2000, 3}, CV_8UC3, 0, 256, 9); }},
    {"tiny_2x3",         [] { return noise({2, 3}, CV_8UC3, 0, 256, 10); }},
    {"bright_1x1",       [] { return cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(255)); }},
    {"lamp_card",        [] { return lampCard({1600, 1200}); }},
    {"lamp_card_12mp",   [] { return lampCard({4000, 3000}, 0.6); }},
    {"lamp_card_grey",   [] { return plainGrey(lampCard({1280, 960})); }},
    {"lamp_card_bgra",   [] { cv::Mat p; cv::cvtColor(lampCard({1301, 977}), p, cv::COLOR_BGR2BGRA);
                              return p; }},
};
// clang-format on

class IdCardMode : public ::testing::TestWithParam<Picture>
{
};

TEST_P(IdCardMode, SamePixelsAsPlainSteps)
{
    const cv::Mat picture = GetParam().make();
    const cv::Mat before = picture.clone();
    const int f = colour::sampleFactor(picture.size(), colour::kCardSide);
    // Stops here if the small copies differ, since everything after is derived from them.
    ASSERT_TRUE(samePixels(colour::sampledGrey(picture, f), plainSampledGrey(picture, f)));

    const cv::Mat plain = plainMode(picture);
    const cv::Mat out = ImageDellFun().enhanceBackGround(picture);
    EXPECT_TRUE(samePixels(out, plain));
    // Both must hand back the input itself, or neither: equal pixels alone wouldn't reveal a
    // needless copy.
    EXPECT_EQ(out.data == picture.data, plain.data == picture.data) << "the input itself";
    EXPECT_TRUE(samePixels(picture, before));
}

INSTANTIATE_TEST_SUITE_P(Pictures, IdCardMode, ::testing::ValuesIn(kPictures),
                         [](const auto &info) { return std::string(info.param.name); });

// The parameterised tests run as Pictures/IdCardMode, so this plain test can use the same suite
// name.
TEST(IdCardMode, SameResultForEveryThreadCount)
{
    for (const cv::Mat &picture :
         { cardScene({ 22, 20, 18 }, 1.0, { 1301, 977 }), lampCard({ 1301, 977 }) }) {
        const int threads = cv::getNumThreads();
        cv::setNumThreads(1);
        // Cloned because the result's own buffer may be reused by the calls that follow.
        const cv::Mat expected = ImageDellFun().enhanceBackGround(picture).clone();
        for (int n : { 3, 5 }) {
            cv::setNumThreads(n);
            EXPECT_TRUE(samePixels(ImageDellFun().enhanceBackGround(picture), expected))
                << n << " threads";
        }
        // The thread count is global to OpenCV. The checks above are EXPECTs, which don't leave
        // the test early, so this restore is reached after a mismatch too.
        cv::setNumThreads(threads);
    }
}

// The gains between the small copy's pixels against cv::resize's bilinear ones, within one
// part in 256 of the largest gain; the photo's bytes times them, at most 255.
TEST(IdCardGains, BilinearAsResizeAndAppliedToEveryByte)
{
    struct Case
    {
        cv::Size photo;
        int channels;
    };
    for (const Case &c : { Case { { 1920, 1080 }, 3 }, Case { { 1301, 977 }, 4 },
                           Case { { 333, 2011 }, 1 }, Case { { 7, 5 }, 3 } }) {
        const int f = colour::sampleFactor(c.photo, colour::kCardSide);
        cv::Mat gains(c.photo.height / f, c.photo.width / f, CV_16UC1);
        // Gains from 256 to 2048, that is one to eight times; scaled by 16 below, the largest is
        // 32768 and still fits 16 bits.
        cv::RNG(static_cast<std::uint64_t>(c.photo.area()))
            .fill(gains, cv::RNG::UNIFORM, 256, 2049);
        cv::Mat wanted;
        gains.convertTo(wanted, CV_32F, 16.0);
        // cv::resize to the size the copy's blocks cover, with the partial blocks' edge
        // extended.
        cv::resize(wanted, wanted, cv::Size(gains.cols * f, gains.rows * f), 0, 0,
                   cv::INTER_LINEAR);
        // With f = 4, a width of 1301 has 325 blocks covering 1300 columns, and the last column
        // repeats its neighbour.
        cv::copyMakeBorder(wanted, wanted, 0, c.photo.height - wanted.rows, 0,
                           c.photo.width - wanted.cols, cv::BORDER_REPLICATE);
        const colour::GainRows rows(gains, f, c.photo, c.channels);
        const cv::Mat photo = noise(c.photo, CV_8UC(c.channels), 0, 256, 21);
        // Separate scratch for row() and apply(), so neither can lean on what the other left
        // behind.
        colour::GainRows::Spread spread, spread2;
        std::vector<std::uint16_t> gain;
        std::vector<uchar> applied(static_cast<size_t>(c.photo.width * c.channels));
        double worst = 0.0;
        int wrongBytes = 0;
        for (int r = 0; r < c.photo.height; ++r) {
            rows.row(r, gain, spread);
            // Guards the indexing below: one gain per byte, with channels interleaved as in the
            // photo.
            ASSERT_EQ(gain.size(), applied.size());
            rows.apply(r, photo.ptr<uchar>(r), applied.data(), spread2);
            for (int x = 0; x < c.photo.width; ++x)
                for (int k = 0; k < c.channels; ++k) {
                    const std::uint16_t g = gain[static_cast<size_t>(x * c.channels + k)];
                    worst = std::max(worst, std::abs(double(g) - wanted.at<float>(r, x)));
                    const uchar s = photo.ptr<uchar>(r)[x * c.channels + k];
                    wrongBytes += applied[static_cast<size_t>(x * c.channels + k)]
                        != std::min(255, s * g / 4096);
                }
        }
        // The bound is 128 in units of 1/4096, a gain error of about 0.03.
        EXPECT_LE(worst, 2048.0 * 16 / 256) << c.photo;
        EXPECT_EQ(wrongBytes, 0) << c.photo;
    }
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
        // The clone lets go of the result's own buffer; keeping the result itself would hold that
        // buffer for the whole test.
        expected[k] = ImageDellFun().enhanceBackGround(pictures[k]).clone();
    }
    // Were the input handed back unchanged, the checks below would say nothing about result
    // buffers.
    ASSERT_FALSE(samePixels(expected[0], pictures[0]));
    cv::Mat first = ImageDellFun().enhanceBackGround(pictures[0]);
    const cv::Mat second = ImageDellFun().enhanceBackGround(pictures[1]);
    EXPECT_NE(first.data, second.data);
    EXPECT_TRUE(samePixels(first, expected[0]));
    EXPECT_TRUE(samePixels(second, expected[1]));
    // Frees the first buffer while the second is still held: the next call may take the former but
    // must leave the latter's pixels alone.
    first.release();
    cv::Mat again = ImageDellFun().enhanceBackGround(pictures[0]);
    EXPECT_TRUE(samePixels(again, expected[0]));
    EXPECT_TRUE(samePixels(second, expected[1]));
    again.release();

    std::vector<std::thread> threads;
    // One slot per thread, so counting needs no lock; the slots are read only after the joins.
    std::vector<int> wrong(3, 0);
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2; ++i) {
                // Threads 0 and 2 start with picture 0 and thread 1 with picture 1, then they
                // swap, so a buffer shared by mistake would show the wrong brightness.
                const int k = (t + i) % 2;
                if (!samePixels(ImageDellFun().enhanceBackGround(pictures[k]), expected[k]))
                    ++wrong[t];
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(3, 0));
}

} // namespace
