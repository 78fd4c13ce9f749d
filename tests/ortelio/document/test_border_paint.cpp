/*
 * Checks how the dark surround of a photographed page is painted over or cut away, through both
 * the exported calls and BorderDetectFun itself. The painting tests put a bright, slightly skewed
 * page on a near-black picture and compare sizes, pixels and buffers afterwards. The trimming
 * tests use plain strips, hand-written profiles and small masks whose expected numbers can be
 * worked out by hand. Whether a result is a new picture, the caller's own buffer or a view into it
 * is part of what is asserted, so clones and data pointers matter here. Each random scene seeds
 * its own generator, which keeps the tests independent of their order.
 */
#include "deskscene.h"

#include "document/borderdetectfun.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

namespace {

// A page filling most of a dark-surrounded photo (a scanned document with black borders).
cv::Mat darkSurround(cv::Size size, cv::RNG &rng)
{
    cv::Mat scene(size, CV_8UC3, cv::Scalar(18, 20, 22));
    const float mx = size.width * 0.06f;
    const float my = size.height * 0.07f;
    // Uneven factors keep the sides from being parallel to the frame: at 2000 x 1500 the corners
    // are (120, 105), (1844, 126), (1880, 1395) and (144, 1416). The tests sample corner patches
    // of up to 65 pixels, so the margins must stay wider than that.
    const deskscene::Quad q = { cv::Point2f(mx, my), cv::Point2f(size.width - mx * 1.3f, my * 1.2f),
                                cv::Point2f(size.width - mx, size.height - my),
                                cv::Point2f(mx * 1.2f, size.height - my * 0.8f) };
    deskscene::place(scene, deskscene::page(cv::Size(850, 1100), rng), q);
    return deskscene::finish(scene, rng);
}

TEST(InpainBorder, PaintsTheSurroundAndCutsFivePixels)
{
    cv::RNG rng(21);
    const cv::Mat photo = darkSurround({ 2000, 1500 }, rng);
    const cv::Mat before = photo.clone();
    const cv::Mat out = inpainBorder(photo);
    // Five pixels go from every side: 2000 - 10 and 1500 - 10.
    ASSERT_EQ(out.size(), cv::Size(1990, 1490));
    // The caller's picture is left alone; the painted border continues the paper's colour.
    EXPECT_EQ(cv::norm(photo, before, cv::NORM_INF), 0.0);
    // This patch is source pixels 5 to 64, wholly in the surround, whose green was about 20; a
    // mean above 150 can only come from painting.
    const cv::Scalar corner = cv::mean(out(cv::Rect(0, 0, 60, 60)));
    EXPECT_GT(corner[1], 150.0);
    // The paper keeps its pixels.
    const cv::Rect centre(700, 500, 600, 400);
    // Output (x, y) is source (x + 5, y + 5), hence the shifted rectangle.
    EXPECT_EQ(cv::norm(out(centre), before(centre + cv::Point(5, 5)), cv::NORM_INF), 0.0);
}

TEST(InpainBorder, TooLittlePaperComesBackUnchanged)
{
    cv::RNG rng(22);
    cv::Mat scene(1200, 1600, CV_8UC3, cv::Scalar(15, 15, 15));
    // The sheet covers 400 x 500 of 1600 x 1200 pixels, about a tenth of the picture.
    deskscene::place(scene, deskscene::page(cv::Size(425, 550), rng),
                     deskscene::rotatedRect({ 800, 600 }, { 400, 500 }, 5.0f));
    scene = deskscene::finish(scene, rng, 1.0);
    BorderDetectFun fun;
    const cv::Mat before = scene.clone();
    const cv::Mat out = fun.inpainDocument(scene);
    EXPECT_EQ(out.size(), scene.size());
    EXPECT_EQ(cv::norm(out, before, cv::NORM_INF), 0.0);
}

TEST(InpainBorder, BookPageComesBackAtFullSize)
{
    cv::RNG rng(23);
    cv::Mat page = darkSurround({ 2000, 3000 }, rng);
    BorderDetectFun fun;
    const cv::Mat out = fun.inpainDocument_book(page);
    EXPECT_EQ(out.size(), cv::Size(2000, 3000));
    // The same data pointer means the page was painted in place, in the caller's buffer.
    EXPECT_EQ(out.data, page.data);
    EXPECT_GT(cv::mean(out(cv::Rect(0, 0, 40, 40)))[1], 120.0);
}

TEST(InpainBorder, AncientBookLosesSixPixels)
{
    cv::RNG rng(24);
    cv::Mat page = darkSurround({ 1600, 1200 }, rng);
    BorderDetectFun fun;
    EXPECT_EQ(fun.inpainAncientBook(page).size(), cv::Size(1588, 1188));
}

TEST(InpainBorder, BilinearSampleStaysInside)
{
    cv::Mat src(4, 20, CV_8UC3, cv::Scalar(0, 0, 0));
    src.at<cv::Vec3b>(2, 10) = cv::Vec3b(100, 50, 255);
    src.at<cv::Vec3b>(2, 11) = cv::Vec3b(200, 150, 255);
    cv::Mat dst(1, 1, CV_8UC3, cv::Scalar(1, 2, 3));
    BorderDetectFun fun;
    // Halfway between columns 10 and 11 of row 2: (100 + 200) / 2 = 150 and (50 + 150) / 2 = 100.
    fun.bilinearInterPolate(src, dst, { 0, 0 }, 10.5f, 2.0f);
    EXPECT_EQ(dst.at<cv::Vec3b>(0, 0), cv::Vec3b(150, 100, 255));
    // The marker colour is restored before each call, so a skipped write can be told from a
    // written black.
    dst.setTo(cv::Scalar(1, 2, 3));
    fun.bilinearInterPolate(src, dst, { 0, 0 }, 18.5f, 1.0f); // cols - 1.5: writes
    EXPECT_EQ(dst.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 0));
    dst.setTo(cv::Scalar(1, 2, 3));
    fun.bilinearInterPolate(src, dst, { 0, 0 }, 19.0f, 1.0f); // cols - 1: nothing
    EXPECT_EQ(dst.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
}

TEST(BlackBorder, BorderLengthRules)
{
    BorderDetectFun fun;
    // clang-format off
    struct { std::vector<float> profile; int length; } cases[] = {
        {{0, 0, 0.5f, 0.85f, 0.88f, 0.95f, 0.99f, 1, 1}, 6},  // gradual: ends at i90
        {{0, 0, 1, 1, 1, 1}, 3},                              // abrupt
        {{0, 0, 0, 0}, 1},                                    // no paper
        {{}, 1},                                              // no line
        {{0, 0.06f, 0.3f, 0.5f, 0.81f, 0.82f, 0.83f, 0.84f, 0.85f, 0.86f, 0.87f, 0.88f, 0.89f,
          0.895f, 0.896f, 0.897f, 0.898f, 0.899f, 0.91f, 0.98f}, 5}, // i90 far after i80
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(fun.getBorderLen(c.profile), c.length) << c.profile.size();
}

TEST(BlackBorder, CutsDarkStripsAndAlwaysTheLastLine)
{
    cv::RNG rng(31);
    cv::Mat filled(800, 1000, CV_8UC3, cv::Scalar(225, 230, 232));
    cv::Mat full = filled;
    ASSERT_EQ(tuvo_RL_blackBorderR(full), 0);
    EXPECT_EQ(full.size(), cv::Size(997, 797)); // row 0, column 0, two last rows and columns
    // One row plus one 3-byte pixel into the original buffer, that is row 1, column 1.
    EXPECT_EQ(full.data, filled.data + filled.step + 3); // a view, nothing copied

    // Dark strips of 30 rows at the top and 20 columns at the left on a noisy page.
    cv::Mat page = deskscene::page(cv::Size(1000, 800), rng);
    page.rowRange(0, 30).setTo(cv::Scalar(10, 10, 10));
    page.colRange(0, 20).setTo(cv::Scalar(10, 10, 10));
    page = deskscene::finish(page, rng, 3.0);
    cv::Mat trimmed = page;
    ASSERT_EQ(tuvo_RL_blackBorderR(trimmed), 0);
    // Works only because trimmed is still a view into page: whole steps in the byte offset are
    // rows cut, and the remainder over 3 is columns cut.
    size_t offset = trimmed.data - page.data;
    const int top = static_cast<int>(offset / page.step);
    const int left = static_cast<int>((offset % page.step) / 3);
    EXPECT_NEAR(top, 30, 2);
    EXPECT_NEAR(left, 20, 2);
}

TEST(BlackBorder, SmallHelpers)
{
    BorderDetectFun fun;
    // With the limits crossed, the upper one wins.
    EXPECT_EQ(fun.dataLimit(5, 10, 0), 0);
    EXPECT_EQ(fun.dataLimit(-3, 0, 255), 0);
    EXPECT_EQ(fun.dataLimit(300, 0, 255), 255);
    EXPECT_EQ(fun.dataLimit(7, 0, 255), 7);

    cv::Mat mask(100, 100, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(50, 10, 30, 10)).setTo(255);
    mask(cv::Rect(50, 80, 30, 10)).setTo(255);
    int out[4][4] = {};
    // The blobs span columns 50 to 79. With true the column range hangs on their right edge, 79,
    // and fills the first two rows of out; with false it hangs on the left edge, 50, and the third
    // row is checked.
    fun.detecBorder(mask, true, out);
    EXPECT_EQ(std::vector<int>(out[0], out[0] + 4), (std::vector<int> { 79 - 40, 79 + 5, 10, 20 }));
    EXPECT_EQ(std::vector<int>(out[1], out[1] + 4), (std::vector<int> { 79 - 40, 79 + 5, 79, 89 }));
    fun.detecBorder(mask, false, out);
    EXPECT_EQ(std::vector<int>(out[2], out[2] + 4), (std::vector<int> { 50 - 5, 50 + 40, 10, 20 }));
}

} // namespace
