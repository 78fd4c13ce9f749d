// The black-and-white, seal and ID-card modes on document-camera photos of real typeset text
// under a lamp's gradient, low, warm and vignetted light and strong JPEG compression: the page
// reads at least as well as a plain adaptive threshold of the same photo (Gaussian, 31, 10)
// does, its paper stays white and its strokes dark, and a red seal stays red.
#include "../ocrcheck.h"
#include "docphoto.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using docphoto::Light;
using docphoto::plainThreshold;

double share(const cv::Mat &where, const cv::Mat &what)
{
    const int n = cv::countNonZero(where);
    return n == 0 ? 0.0 : cv::countNonZero(where & what) / static_cast<double>(n);
}

// The print's box with a margin of 30 pixels.
cv::Rect printBox(const docphoto::Photo &p)
{
    cv::Rect box = cv::boundingRect(p.ink);
    box.x -= 30;
    box.y -= 30;
    box.width += 60;
    box.height += 60;
    return box;
}

// Recognition may differ by a character in a thousand between equally clean pictures.
constexpr double kReadSlack = 0.005;

struct LightCase
{
    const char *name;
    Light light;
    // Share of the print's stroke pixels the seal mode may turn red: under warm light the
    // JPEG blurs the light's colour into the strokes, which the noise floor has to absorb.
    double redPrint;
};

// clang-format off
const LightCase kLights[] = {
    {"lamp",     Light::Lamp,     0.01},
    {"low",      Light::Low,      0.01},
    {"warm",     Light::Warm,     0.005},
    {"vignette", Light::Vignette, 0.01},
    {"jpeg60",   Light::Jpeg60,   0.01},
};
// clang-format on

// Photos for a mode: each light at 1080p, and at 720p on more draws.
struct PhotoCase
{
    const char *name;
    Light light;
    unsigned seed;
    cv::Size size;
    double leastRead; // read at least this, whatever the plain threshold reads (0: any)
    bool card = false; // a card on the desk (its portrait's edge may fall inside the read box)
};

const cv::Size k1080p(1920, 1080);
// A smaller camera picture: strokes a pixel or two wide, their edges short of the print's
// full contrast.
const cv::Size k720p(1280, 720);

// clang-format off
const PhotoCase kBlackWhitePhotos[] = {
    {"lamp",          Light::Lamp,     21,  k1080p, 0.97},
    {"low",           Light::Low,      21,  k1080p, 0.97},
    {"warm",          Light::Warm,     21,  k1080p, 0.97},
    {"vignette",      Light::Vignette, 21,  k1080p, 0.97},
    {"jpeg60",        Light::Jpeg60,   21,  k1080p, 0.97},
    {"lamp_720p",     Light::Lamp,     601, k720p,  0.97},
    {"lamp_720p_b",   Light::Lamp,     603, k720p,  0.97},
    {"warm_720p",     Light::Warm,     601, k720p,  0.97},
    {"warm_720p_b",   Light::Warm,     603, k720p,  0.97},
    {"vignette_720p", Light::Vignette, 601, k720p,  0.97},
    {"low_720p",      Light::Low,      603, k720p,  0.97},
    {"jpeg60_720p",   Light::Jpeg60,   601, k720p,  0.94},
    // Cards whose portrait's edge lies inside the read box: the light beside the portrait
    // is the paper's, so that edge comes out one narrow unbroken line.
    {"card_warm_720p",     Light::Warm,     603, k720p, 0.97, true},
    {"card_vignette_720p", Light::Vignette, 603, k720p, 0.97, true},
    // A card's coloured band whose lower edge lies inside the read box.
    {"card_band_720p",     Light::Card,     707, k720p, 0.96},
};
// clang-format on

class BlackWhiteReads : public testing::TestWithParam<PhotoCase>
{
};

TEST_P(BlackWhiteReads, AsWellAsAPlainThreshold)
{
    const docphoto::Photo p = docphoto::make(GetParam().light, GetParam().seed, GetParam().size,
                                             docphoto::Extras { GetParam().card, false });
    const cv::Mat page = imagePattern_BlackWhite(p.photo);
    ASSERT_EQ(page.type(), CV_8UC1);
    ASSERT_EQ(page.size(), p.photo.size());
    EXPECT_EQ(cv::countNonZero((page != 0) & (page != 255)), 0) << "black and white only";

    // Bare paper stays white (a speck in ten thousand at most) and the strokes' cores black.
    EXPECT_LT(share(p.plain, page == 0), 1e-4);
    cv::Mat core;
    cv::erode(p.ink, core, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2)));
    EXPECT_GT(share(core, page == 0), 0.95);
    // The desk around the page is white.
    cv::Mat desk;
    cv::dilate(p.page, desk, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(41, 41)));
    EXPECT_LT(share(desk == 0, page == 0), 0.01);

    const double reference = ocrcheck::readAccuracy(plainThreshold(p.photo), p.text, printBox(p));
    const double read = ocrcheck::readAccuracy(page, p.text, printBox(p));
    EXPECT_GE(read, reference - kReadSlack) << "plain threshold reads " << reference;
    EXPECT_GT(read, GetParam().leastRead);
}

INSTANTIATE_TEST_SUITE_P(Light, BlackWhiteReads, testing::ValuesIn(kBlackWhitePhotos),
                         [](const testing::TestParamInfo<PhotoCase> &info) {
                             return std::string(info.param.name);
                         });

// The seal mode's page: light paper, dark strokes, as readable as a plain threshold.
class SealReads : public testing::TestWithParam<LightCase>
{
};

TEST_P(SealReads, AsWellAsAPlainThreshold)
{
    const docphoto::Photo p = docphoto::make(GetParam().light, 21);
    const cv::Mat out = imagePattern_Seal(p.photo);
    ASSERT_EQ(out.type(), CV_8UC3);
    ASSERT_EQ(out.size(), p.photo.size());
    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);

    // Bare paper comes out light, the strokes' cores dark (a colour page keeps their soft
    // edges, so a little lighter than in black and white).
    EXPECT_LT(share(p.plain, grey < 200), 1e-3);
    cv::Mat core;
    cv::erode(p.ink, core, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2)));
    EXPECT_GT(share(core, grey < 150), 0.9);

    const double reference = ocrcheck::readAccuracy(plainThreshold(p.photo), p.text, printBox(p));
    const double read = ocrcheck::readAccuracy(out, p.text, printBox(p));
    EXPECT_GE(read, reference - kReadSlack) << "plain threshold reads " << reference;
    EXPECT_GT(read, 0.97);
}

// A red seal stamped over the print stays red, whatever the light's colour and strength;
// the print beside it stays dark and not red.
TEST_P(SealReads, RedSealStaysRed)
{
    const docphoto::Photo p = docphoto::make(GetParam().light, 22, cv::Size(1920, 1080),
                                             docphoto::Extras { false, true });
    ASSERT_GT(cv::countNonZero(p.seal), 5000);
    const cv::Mat out = imagePattern_Seal(p.photo);

    ASSERT_EQ(out.type(), CV_8UC3);
    std::vector<cv::Mat> bgr;
    cv::split(out, bgr);
    const cv::Mat red = (bgr[2] > bgr[1] + 60) & (bgr[2] > bgr[0] + 60) & (bgr[2] > 120);
    EXPECT_GT(share(p.seal, red), 0.9);

    cv::Mat grey;
    cv::cvtColor(out, grey, cv::COLOR_BGR2GRAY);
    cv::Mat core;
    cv::erode(p.ink, core, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2)));
    EXPECT_LT(share(core, red), GetParam().redPrint);
    EXPECT_GT(share(core, grey < 150), 0.9);
    EXPECT_LT(share(p.plain, grey < 200), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Light, SealReads, testing::ValuesIn(kLights),
                         [](const testing::TestParamInfo<LightCase> &info) {
                             return std::string(info.param.name);
                         });

// A card under each light: its paper comes out evenly light (no gradient kept), its print
// dark, and it reads as well as a plain threshold.
// clang-format off
const PhotoCase kIdCardPhotos[] = {
    {"lamp",          Light::Lamp,      23,  k1080p, 0.0},
    {"low",           Light::Low,       23,  k1080p, 0.0},
    {"warm",          Light::Warm,      23,  k1080p, 0.0},
    {"vignette",      Light::Vignette,  23,  k1080p, 0.0},
    {"jpeg60",        Light::Jpeg60,    23,  k1080p, 0.0},
    {"lamp_720p",     Light::Lamp,      23,  k720p,  0.0},
    {"lamp_720p_b",   Light::Lamp,      601, k720p,  0.0},
    {"jpeg60_720p",   Light::Jpeg60,    603, k720p,  0.0},
    {"vignette_720p", Light::Vignette,  601, k720p,  0.0},
    // The portrait's edge inside the read box: it keeps its tone, the paper beside it its
    // own light.
    {"warm_720p",     Light::Warm,      603, k720p,  0.0},
    // Dim photos raised about three times: their grain, raised too, broke the thin strokes
    // and scattered the portrait's edge into specks read as characters.
    {"low_720p",      Light::Low,       603, k720p,  0.0},
    {"low_720p_b",    Light::Low,       703, k720p,  0.0},
};
// clang-format on

class IdCardReads : public testing::TestWithParam<PhotoCase>
{
};

TEST_P(IdCardReads, LightTakenOut)
{
    const docphoto::Photo p = docphoto::make(GetParam().light, GetParam().seed, GetParam().size,
                                             docphoto::Extras { true, false });
    cv::Mat grey;
    cv::cvtColor(p.photo, grey, cv::COLOR_BGR2GRAY);
    if (GetParam().light == Light::Lamp) {
        ASSERT_GT(share(p.plain, grey < 128), 0.3) << "the photo has a lamp's gradient";
    }

    const cv::Mat card = imagePattern_IDcardBG(p.photo);
    ASSERT_EQ(card.type(), CV_8UC3);
    cv::Mat out;
    cv::cvtColor(card, out, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(share(p.plain, out < 128), 0.0);
    cv::Scalar mean, spread;
    cv::meanStdDev(out, mean, spread, p.plain);
    // Light everywhere (the mode's curve darkens a bright card's mid-tones a little) and even.
    EXPECT_GT(mean[0], 150.0);
    EXPECT_LT(spread[0], 12.0);
    cv::Mat core;
    cv::erode(p.ink, core, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2)));
    EXPECT_GT(share(core, out < 128), 0.9);

    const double reference = ocrcheck::readAccuracy(plainThreshold(p.photo), p.text, printBox(p));
    const double read = ocrcheck::readAccuracy(card, p.text, printBox(p));
    EXPECT_GE(read, reference - kReadSlack) << "plain threshold reads " << reference;
}

INSTANTIATE_TEST_SUITE_P(Light, IdCardReads, testing::ValuesIn(kIdCardPhotos),
                         [](const testing::TestParamInfo<PhotoCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
