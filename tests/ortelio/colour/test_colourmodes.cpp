// The three colour exports on synthetic photographs.
#include "colourscenes.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace colourtest;

namespace {

// Size and type are compared first because cv::norm accepts only arrays that match in both, and &&
// stops before it otherwise. NORM_INF is the largest absolute difference over all channels, so 0
// means not a single byte differs.
bool samePixels(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Gives a 255/0 mask of what lies clearly off the page. The 41x41 rectangle grows the page by 20
// pixels on every side before the mask is inverted, so page edges blurred by noise or JPEG don't
// count as desk.
cv::Mat desk(const Scene &s)
{
    cv::Mat outside;
    cv::dilate(s.page, outside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(41, 41)));
    return outside == 0;
}

// Gives a mask of bare paper: the page less a 20-pixel margin, less the ink grown by 4 pixels on
// every side (9x9 rectangle).
cv::Mat paper(const Scene &s)
{
    // Copying a cv::Mat shares its pixels, so without clone() the in-place steps below would write
    // into the scene's own text mask.
    cv::Mat ink = s.text.clone();
    // A scene drawn without a seal may have an empty mask here, and OR-ing arrays of different
    // sizes throws.
    if (!s.seal.empty())
        ink |= s.seal;
    cv::dilate(ink, ink, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    return shrink(s.page, 20) & (ink == 0);
}

} // namespace

// The last case has a type and 10 columns but no rows: empty() holds for it too, though it is not
// a default cv::Mat.
TEST(ColourExports, EmptyInputGivesEmptyResult)
{
    EXPECT_TRUE(imagePattern_BlackWhite(cv::Mat()).empty());
    EXPECT_TRUE(imagePattern_Seal(cv::Mat()).empty());
    EXPECT_TRUE(imagePattern_IDcardBG(cv::Mat()).empty());
    EXPECT_TRUE(imagePattern_BlackWhite(cv::Mat(0, 10, CV_8UC3)).empty());
}

// clang-format off
struct LightCase { const char *name; double darkest; double noise; int quality; };
// Each row becomes one test. The name ends up in the test's name, so it must be unique and use
// only letters, digits and underscores.
const LightCase kLighting[] = {
    {"even",        1.00, 2.0, 95},
    {"falloff",     0.55, 4.0, 85},
    {"dim_noisy",   0.45, 7.0, 70},
};
// clang-format on

class BlackWhitePage : public ::testing::TestWithParam<LightCase>
{
};

TEST_P(BlackWhitePage, PaperWhiteTextBlackDeskWhite)
{
    PageOptions o;
    o.darkest = GetParam().darkest;
    o.noise = GetParam().noise;
    o.jpegQuality = GetParam().quality;
    const Scene s = drawPageScene(o);
    // A deep copy, since a plain one would share pixels with the photo and the comparison below
    // could never fail.
    const cv::Mat before = s.photo.clone();

    const cv::Mat page = imagePattern_BlackWhite(s.photo);
    // Type and size are asserted, not just expected, because the masks used below have the photo's
    // size and fit only a page that matches it.
    ASSERT_EQ(page.type(), CV_8UC1);
    ASSERT_EQ(page.size(), s.photo.size());
    EXPECT_TRUE(samePixels(s.photo, before)) << "the input must not change";

    EXPECT_GT(fractionGrey(page, paper(s), 230, 255), 0.97);
    EXPECT_GT(fractionGrey(page, shrink(s.text, 1), 0, 110), 0.85);
    EXPECT_GT(fractionGrey(page, desk(s), 250, 255), 0.99);
}

INSTANTIATE_TEST_SUITE_P(Lighting, BlackWhitePage, ::testing::ValuesIn(kLighting),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ColourExports, GreyInputs)
{
    const Scene s = drawPageScene(PageOptions {});
    cv::Mat grey;
    cv::cvtColor(s.photo, grey, cv::COLOR_BGR2GRAY);
    // Taken before the first export and compared after the last, so one copy covers all three
    // calls. The seal result is compared with it too, not with grey, which a call writing in place
    // would have changed as well.
    const cv::Mat before = grey.clone();
    const cv::Mat page = imagePattern_BlackWhite(grey);
    ASSERT_EQ(page.type(), CV_8UC1);
    EXPECT_GT(fractionGrey(page, desk(s), 250, 255), 0.99) << "a grey photo is a document too";
    const cv::Mat card = imagePattern_IDcardBG(grey);
    EXPECT_EQ(card.type(), CV_8UC1);
    EXPECT_EQ(card.size(), grey.size());
    const cv::Mat seal = imagePattern_Seal(grey);
    EXPECT_TRUE(samePixels(seal, before)) << "no colour to keep: the picture as it was";
    EXPECT_TRUE(samePixels(grey, before));
}

TEST(ColourExports, BlackWhiteOfBlackPictureIsWhite)
{
    const cv::Mat black = cv::Mat::zeros(900, 1200, CV_8UC3);
    const cv::Mat page = imagePattern_BlackWhite(black);
    ASSERT_EQ(page.size(), black.size());
    // The comparison yields 255 wherever a pixel is not pure white, so a count of 0 means the
    // whole page is 255.
    EXPECT_EQ(cv::countNonZero(page != 255), 0);
}

TEST(ColourExports, BlackWhiteOfBgraEqualsBgr)
{
    const Scene s = drawPageScene(PageOptions {});
    cv::Mat bgra;
    cv::cvtColor(s.photo, bgra, cv::COLOR_BGR2BGRA);
    const cv::Mat before = bgra.clone();
    EXPECT_TRUE(samePixels(imagePattern_BlackWhite(bgra), imagePattern_BlackWhite(s.photo)));
    EXPECT_TRUE(samePixels(bgra, before));
}

// The black-and-white page splits its rows among OpenCV's threads: the same bytes for every
// count, on a page on the desk (its part of the picture filtered band by band), a page that
// fills the picture and a camera-sized photo.
TEST(ColourExports, BlackWhiteSameForEveryThreadCount)
{
    PageOptions onDesk, large;
    large.size = cv::Size(4000, 3000);
    large.darkest = 0.45;
    // This local hides the desk() mask function for the rest of the test.
    const Scene desk = drawPageScene(onDesk);
    cv::Mat filling;
    // Enlarges a 600x540 cut from inside the photo to the full photo size, giving the page that
    // fills the picture.
    cv::resize(desk.photo(cv::Rect(500, 330, 600, 540)), filling, desk.photo.size());
    // The thread count is a process-wide OpenCV setting, so it is saved here and put back at the
    // end. The checks in the loop are EXPECTs, which carry on after a mismatch and so still reach
    // that last line.
    const int threads = cv::getNumThreads();
    for (const cv::Mat &photo : { desk.photo, filling, drawPageScene(large).photo }) {
        // Needed for every photo, as the inner loop leaves the count at 8.
        cv::setNumThreads(1);
        const cv::Mat expected = imagePattern_BlackWhite(photo);
        for (int n : { 3, 8 }) {
            cv::setNumThreads(n);
            EXPECT_TRUE(samePixels(imagePattern_BlackWhite(photo), expected))
                << photo.size() << ", " << n << " threads";
        }
    }
    cv::setNumThreads(threads);
}

TEST(ColourExports, SealKeepsRedAndWhitensPaper)
{
    PageOptions o;
    o.seal = true;
    const Scene s = drawPageScene(o);
    cv::Mat caller = s.photo.clone();

    const cv::Mat out = imagePattern_Seal(caller);
    ASSERT_EQ(out.type(), CV_8UC3);
    ASSERT_EQ(out.size(), s.photo.size());
    EXPECT_NE(out.data, caller.data) << "the result has pixels of its own";
    EXPECT_TRUE(samePixels(caller, s.photo)) << "the input must not change";

    std::vector<cv::Mat> bgr;
    cv::split(out, bgr);
    // Red must beat both green and blue by more than 60 and itself exceed 120. BGR (40, 50, 130)
    // passes, since 130 > 110 and 130 > 100; (100, 100, 150) fails, since 150 is not above 160.
    // Sums past 255 saturate, which leaves the comparison false, as it should be.
    const cv::Mat red = (bgr[2] > bgr[1] + 60) & (bgr[2] > bgr[0] + 60) & (bgr[2] > 120);
    const cv::Mat sealCore = shrink(s.seal, 2);
    // The strict comparison also fails if the shrunken seal mask is empty, since 0 > 0 is false.
    EXPECT_GT(cv::countNonZero(red & sealCore), 0.9 * cv::countNonZero(sealCore));

    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat paperArea = paper(s);
    EXPECT_GT(fractionGrey(grey, paperArea, 235, 255), 0.97);
    EXPECT_GT(fractionGrey(grey, shrink(s.text, 1), 0, 110), 0.85);
    // Paper is white, not tinted: its saturation is gone.
    cv::Mat hsv;
    // 8-bit saturation is 255 * (max - min) / max, so at a brightest channel of 255 the limit of
    // 12 allows the channels to differ by 12.
    cv::cvtColor(out, hsv, cv::COLOR_BGR2HSV);
    std::vector<cv::Mat> hsvPlanes;
    cv::split(hsv, hsvPlanes);
    EXPECT_GT(fractionGrey(hsvPlanes[1], paperArea, 0, 12), 0.97);
}

TEST(ColourExports, SealOfBgraMatchesBgrAndLeavesBothSourcesAlone)
{
    PageOptions o;
    o.seal = true;
    const Scene s = drawPageScene(o);
    cv::Mat bgra;
    cv::cvtColor(s.photo, bgra, cv::COLOR_BGR2BGRA);
    std::vector<cv::Mat> planes;
    cv::split(bgra, planes);
    // An alpha other than the opaque 255, so an export that blended or scaled by alpha would give
    // pixels unlike the BGR result.
    planes[3].setTo(77);
    cv::merge(planes, bgra);
    const cv::Mat bgraBefore = bgra.clone();
    const cv::Mat bgrBefore = s.photo.clone();

    const cv::Mat out = imagePattern_Seal(bgra);
    const cv::Mat expected = imagePattern_Seal(s.photo);
    ASSERT_EQ(out.type(), CV_8UC3);
    EXPECT_TRUE(samePixels(out, expected));
    EXPECT_NE(expected.data, s.photo.data);
    EXPECT_TRUE(samePixels(bgra, bgraBefore));
    EXPECT_TRUE(samePixels(s.photo, bgrBefore));
    // The mode did change the picture: the result is not the source.
    EXPECT_GT(cv::norm(expected, s.photo, cv::NORM_L1), 0.0);
}

TEST(ColourExports, IdCardBrightPhotoEvenPaperDarkPrintKeepsDesk)
{
    CardOptions o;
    const Scene s = drawCardScene(o);
    const cv::Mat before = s.photo.clone();
    const cv::Mat out = imagePattern_IDcardBG(s.photo);
    ASSERT_EQ(out.type(), CV_8UC3);
    ASSERT_EQ(out.size(), s.photo.size());
    EXPECT_NE(out.data, s.photo.data);
    EXPECT_TRUE(samePixels(s.photo, before));

    // The card's bare paper (away from print, the photo box and the band) comes out light
    // and even.
    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    cv::Mat nearPrint;
    // Print is located in the result itself: anything darker than 150, grown by 4 pixels. Dark
    // blotches on the paper would therefore be masked out too, and the area check below makes sure
    // that more than a twentieth of the picture is still left to measure.
    cv::dilate(grey < 150, nearPrint, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    const cv::Mat bare = shrink(s.page, 20) & (nearPrint == 0);
    ASSERT_GT(cv::countNonZero(bare), s.photo.total() / 20);
    cv::Scalar mean, spread;
    cv::meanStdDev(grey, mean, spread, bare);
    EXPECT_GT(mean[0], 190.0);
    EXPECT_LT(spread[0], 10.0);

    // The desk keeps its colour (darkened, not whitened).
    const cv::Scalar deskMean = cv::mean(out, desk(s));
    // Means are in BGR order, so these bound green and red; a whitened desk would push both
    // towards 255.
    EXPECT_LT(deskMean[1], 120);
    EXPECT_LT(deskMean[2], 60);
}

TEST(ColourExports, IdCardDarkPhotoLightensMidTones)
{
    CardOptions o;
    o.brightness = 0.4;
    const Scene s = drawCardScene(o);
    const cv::Mat out = imagePattern_IDcardBG(s.photo);
    ASSERT_EQ(out.size(), s.photo.size());
    const cv::Mat card = shrink(s.page, 5);
    // Index 0 is the blue channel, compared over the same card area before and after; the mean
    // must rise by more than 10 levels.
    EXPECT_GT(cv::mean(out, card)[0], cv::mean(s.photo, card)[0] + 10);
}

// The only bright shape is 40x40 in an 800x600 picture, 1600 of 480000 pixels. The result is then
// the input itself, not a copy: both share one pixel buffer, so a caller writing to one changes
// the other.
TEST(ColourExports, IdCardWithoutOutlineReturnsInput)
{
    cv::Mat dark = cv::Mat::zeros(600, 800, CV_8UC3);
    cv::rectangle(dark, cv::Rect(100, 100, 40, 40), cv::Scalar(200, 200, 200), cv::FILLED);
    const cv::Mat out = imagePattern_IDcardBG(dark);
    EXPECT_EQ(out.data, dark.data);
}

TEST(ColourExports, IdCardBlackLevelKeepsPicture)
{
    // A thin bright frame around a large black inside: the mean level truncates to 0.
    cv::Mat pic = cv::Mat::zeros(2100, 2100, CV_8UC3);
    // The frame has 4 * 2000 - 4 = 7996 white pixels. Their mean is about 0.46 over the whole
    // picture and 0.51 over the framed square, and either truncates to 0.
    cv::rectangle(pic, cv::Rect(50, 50, 2000, 2000), cv::Scalar(255, 255, 255), 1);
    const cv::Mat out = imagePattern_IDcardBG(pic);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(samePixels(out, pic));
}

// clang-format off
const cv::Size kOddSizes[] = {{1, 1}, {2, 3}, {3, 2000}, {2000, 3}, {160, 90}, {1089, 700}};
// clang-format on

class OddSizes : public ::testing::TestWithParam<cv::Size>
{
};

// A picture with a side under 16 pixels is refused at the door: no page.
TEST_P(OddSizes, EveryModeGivesAPageOfTheSameSize)
{
    cv::Mat pic(GetParam(), CV_8UC3);
    cv::RNG rng(3);
    // The upper bound is exclusive, so bytes run from 0 to 255; the fixed seed gives the same
    // noise on every run.
    rng.fill(pic, cv::RNG::UNIFORM, 0, 256);
    // An empty cv::Mat reports a 0x0 size, which equals cv::Size(). So 160x90 must come back at
    // full size, while 3x2000 must come back empty because its short side is 3.
    const cv::Size page = std::min(pic.cols, pic.rows) >= 16 ? pic.size() : cv::Size();
    EXPECT_EQ(imagePattern_BlackWhite(pic).size(), page);
    EXPECT_EQ(imagePattern_IDcardBG(pic).size(), page);
    EXPECT_EQ(imagePattern_Seal(pic).size(), page);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OddSizes, ::testing::ValuesIn(kOddSizes),
                         [](const ::testing::TestParamInfo<cv::Size> &info) {
                             return std::to_string(info.param.width) + "x"
                                 + std::to_string(info.param.height);
                         });

TEST(ColourExports, FirstCallsFromEightThreadsAgree)
{
    PageOptions o;
    o.seal = true;
    o.size = cv::Size(1200, 900);
    const Scene s = drawPageScene(o);
    constexpr int kThreads = 8;
    // Sized before any thread starts and never resized after, so each thread can write its own
    // slot without a lock.
    std::vector<cv::Mat> bw(kThreads), seal(kThreads), card(kThreads);
    std::vector<cv::Mat> inputs(kThreads);
    for (auto &in : inputs)
        in = s.photo.clone();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Odd threads start with the black-and-white export and even ones with the seal, so
            // first calls to different exports can overlap. The odd threads' first page is
            // overwritten below.
            if (i % 2)
                bw[i] = imagePattern_BlackWhite(s.photo);
            seal[i] = imagePattern_Seal(inputs[i]);
            bw[i] = imagePattern_BlackWhite(s.photo);
            card[i] = imagePattern_IDcardBG(s.photo);
        });
    // The threads hold references to this test's locals, so all must finish before the results are
    // read.
    for (auto &t : threads)
        t.join();
    cv::Mat seq = s.photo.clone();
    // The reference results are computed only after the threads are done; made earlier, they would
    // take the first calls away from them.
    const cv::Mat sealRef = imagePattern_Seal(seq);
    const cv::Mat bwRef = imagePattern_BlackWhite(s.photo);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(samePixels(bw[i], bwRef)) << i;
        EXPECT_TRUE(samePixels(seal[i], sealRef)) << i;
        // Cards have no sequential reference: they are compared with the card from thread 0.
        EXPECT_TRUE(samePixels(card[i], card[0])) << i;
    }
}
