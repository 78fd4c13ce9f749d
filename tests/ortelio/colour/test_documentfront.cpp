// The document search on a copy of half the picture's size finds the same document as on
// the usual work copy: its rectangle's edges within 2 pixels at full size, the same shape,
// and the same region at full size but for a band along its outline.
#include "colourscenes.h"
#include "docphoto.h"

#include "colour/documentfront.h"
#include "colour/sealpattern.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A photo and its page's region.
struct Shot
{
    cv::Mat photo, page;
};

struct Case
{
    const char *name;
    Shot (*shoot)();
};

Shot camera(docphoto::Light light, unsigned seed, cv::Size size = cv::Size(1920, 1080))
{
    const docphoto::Photo p = docphoto::make(light, seed, size);
    return { p.photo, p.page };
}

Shot pageScene(cv::Size size, cv::Scalar desk, bool seal, std::uint64_t seed)
{
    colourtest::PageOptions o;
    o.size = size;
    o.desk = desk;
    o.seal = seal;
    o.seed = seed;
    const colourtest::Scene s = colourtest::drawPageScene(o);
    return { s.photo, s.page };
}

using docphoto::Light;

// clang-format off
const Case kCases[] = {
    {"lamp_1080p",     [] { return camera(Light::Lamp, 3); }},
    {"low_1080p",      [] { return camera(Light::Low, 4); }},
    {"warm_1080p",     [] { return camera(Light::Warm, 5); }},
    {"vignette_1080p", [] { return camera(Light::Vignette, 6); }},
    {"jpeg60_1080p",   [] { return camera(Light::Jpeg60, 7); }},
    {"card_1080p",     [] { return camera(Light::Card, 8); }},
    {"even_1440p",     [] { return camera(Light::Even, 9, {2560, 1440}); }},
    {"lamp_5mp",       [] { return camera(Light::Lamp, 10, {2592, 1944}); }},
    {"seal_dark_desk", [] { return pageScene({1920, 1080}, {24, 20, 18}, true, 11); }},
    {"grey_desk",      [] { return pageScene({1920, 1080}, {120, 120, 120}, false, 12); }},
    {"seal_odd_size",  [] { return pageScene({2001, 1501}, {30, 28, 26}, true, 13); }},
    {"portrait",       [] { return pageScene({1080, 1920}, {24, 20, 18}, true, 14); }},
};
// clang-format on

class CoarseSearch : public ::testing::TestWithParam<Case>
{
};

// The work mask at the picture's size (nearest work pixel).
cv::Mat fullSize(const colour::DocumentFront &front, cv::Size size)
{
    cv::Mat mask;
    cv::resize(front.mask, mask, size, 0, 0, cv::INTER_NEAREST);
    return mask;
}

} // namespace

TEST_P(CoarseSearch, SameDocumentWithin2Pixels)
{
    const Shot shot = GetParam().shoot();
    const cv::Mat &photo = shot.photo;
    SealPattern pattern;
    const colour::DocumentFront usual = colour::findDocumentFront(pattern, photo);
    const colour::DocumentFront coarse
        = colour::findDocumentFront(pattern, photo, cv::Mat(), nullptr, true);
    EXPECT_EQ(coarse.scale, 0.5f) << "the search ran on the half-size copy";
    EXPECT_EQ(coarse.mask.size(), cv::Size(photo.cols / 2, photo.rows / 2));

    const CvRect a = usual.rect, b = coarse.rect;
    ASSERT_GT(a.width, photo.cols / 4) << "a document was found";
    EXPECT_LE(std::abs(a.x - b.x), 2);
    EXPECT_LE(std::abs(a.y - b.y), 2);
    EXPECT_LE(std::abs((a.x + a.width) - (b.x + b.width)), 2);
    EXPECT_LE(std::abs((a.y + a.height) - (b.y + b.height)), 2);
    EXPECT_EQ(usual.notRectangular, coarse.notRectangular);

    // At full size the regions' outlines lie on grids of 1.28 and 2 pixels. On the page they
    // differ only within 4 pixels of the usual outline, but for a few pixels where it is
    // faint (the page's edge in low light), and nowhere by more than 8.
    const cv::Mat m = fullSize(usual, photo.size()), n = fullSize(coarse, photo.size());
    cv::Mat in, out;
    cv::distanceTransform(m, in, cv::DIST_L2, 3);
    cv::distanceTransform(~m, out, cv::DIST_L2, 3);
    const cv::Mat fromOutline = in + out;
    const cv::Mat differ = (m ^ n) & shot.page;
    const int pageArea = cv::countNonZero(shot.page);
    EXPECT_LE(cv::countNonZero((fromOutline > 4) & differ), pageArea / 10000);
    EXPECT_EQ(cv::countNonZero((fromOutline > 8) & differ), 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, CoarseSearch, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Pictures outside the range keep the usual work copy.
TEST(CoarseSearch, OtherSizesKeepTheUsualCopy)
{
    SealPattern pattern;
    for (const cv::Size size :
         { cv::Size(1280, 960), cv::Size(1500, 1000), cv::Size(3001, 2000) }) {
        const cv::Mat photo = pageScene(size, { 24, 20, 18 }, false, 15).photo;
        const colour::DocumentFront usual = colour::findDocumentFront(pattern, photo);
        const colour::DocumentFront coarse
            = colour::findDocumentFront(pattern, photo, cv::Mat(), nullptr, true);
        EXPECT_EQ(coarse.scale, usual.scale) << size;
        EXPECT_EQ(coarse.workSize, usual.workSize) << size;
        EXPECT_EQ(coarse.rect.x, usual.rect.x) << size;
        EXPECT_EQ(coarse.rect.width, usual.rect.width) << size;
        EXPECT_EQ(cv::norm(coarse.mask, usual.mask, cv::NORM_INF), 0) << size;
    }
}
