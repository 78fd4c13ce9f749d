// Pages found and corrected by CorrectQuadAuto read as well as the same photo corrected from
// the page's true corners: text recognition (Tesseract) of a page of real typeset text
// (Liberation Serif) lying on desks of the gallery, in perspective, under its light, noise and
// JPEG. A correction whose corners are a few pixels off bends or cuts the lines; one that cuts
// a column off loses its words.
#include "../colour/docphoto.h"
#include "../ocrcheck.h"
#include "deskgallery.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using deskgallery::Desk;
using deskgallery::Light;
using deskgallery::Shape;

struct Reading
{
    const char *name;
    Desk desk;
    Shape shape;
    Light light;
    int quality;
    float yaw, tiltX, tiltY;
    float height; // the page's, pixels
};

// clang-format off
const Reading kReadings[] = {
    // name               desk             shape            light            q   yaw  tX   tY   height
    {"darkwood",          Desk::DarkWood,  Shape::Flat,     Light::Even,     85, 5,   -8,  9,   900},
    {"grey_jpeg60",       Desk::Grey,      Shape::Flat,     Light::Even,     60, -8,  9,   -8,  900},
    {"black_warm",        Desk::Black,     Shape::Flat,     Light::Warm,     85, 7,   -7,  10,  900},
    {"lightwood",         Desk::LightWood, Shape::Flat,     Light::Even,     85, -6,  8,   -8,  900},
    {"greenmat_low",      Desk::GreenMat,  Shape::Flat,     Light::Low,      85, 6,   -8,  8,   900},
    {"floral_vignette",   Desk::Floral,    Shape::Flat,     Light::Vignette, 85, -5,  7,   -9,  900},
    {"darkwood_crumpled", Desk::DarkWood,  Shape::Crumpled, Light::Even,     85, 4,   -7,  8,   900},
    {"grey_turned",       Desk::Grey,      Shape::Flat,     Light::Even,     85, 30,  -6,  6,   720},
};
// clang-format on

// A sheet of A4 proportion set in real text, the words kept.
cv::Mat textSheet(std::string *text)
{
    cv::Mat sheet(cv::Size(850, 1202), CV_8UC3, cv::Scalar(228, 234, 238));
    const std::vector<std::string> lines
        = docphoto::setLines(sheet, std::string(docphoto::bodyText()) + realtext::bodyText(), 56,
                             sheet.cols - 56, 90, sheet.rows - 60, 21, 31);
    for (const std::string &l : lines)
        *text += (text->empty() ? "" : "\n") + l;
    return sheet;
}

struct Scene
{
    cv::Mat photo;
    deskscene::Quad page;
    std::string text;
};

Scene photograph(const Reading &r, unsigned seed)
{
    cv::RNG rng(seed);
    Scene s;
    cv::Mat scene = deskgallery::deskPicture(r.desk, rng);
    cv::Mat sheet = textSheet(&s.text);
    const double scale = r.height / 297.0;
    s.page = deskscene::photographed(deskgallery::kFrame, 210 * scale, 297 * scale, r.tiltX,
                                     r.tiltY, r.yaw, 2000.0, 1900.0);
    for (const cv::Point2f &p : s.page)
        EXPECT_TRUE(cv::Rect(8, 8, deskgallery::kFrame.width - 16, deskgallery::kFrame.height - 16)
                        .contains(p))
            << "the page's corners lie in the picture";
    cv::Mat alpha(sheet.size(), CV_8UC1, cv::Scalar(255));
    deskgallery::bend(sheet, alpha, r.shape, rng);
    deskgallery::lay(scene, sheet, alpha, r.shape == Shape::Flat ? 0 : 40, s.page);
    s.photo = deskgallery::shoot(scene, r.light, r.quality, rng);
    return s;
}

// The accuracy of the corrected page's print: the page less a margin of 4 % (the sheet's
// print starts 6 % in), so that no desk left along a side costs the engine time.
double readPage(const cv::Mat &page, const std::string &text)
{
    const int mx = page.cols * 4 / 100, my = page.rows * 4 / 100;
    return ocrcheck::readAccuracy(page, text,
                                  cv::Rect(mx, my, page.cols - 2 * mx, page.rows - 2 * my));
}

double readCorrected(const cv::Mat &photo, const cv::Point2f *corners, const std::string &text)
{
    cv::Point quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = cv::Point(cvRound(corners[i].x), cvRound(corners[i].y));
    cv::Mat page;
    if (CorrectQuad(photo, page, quad) != 0)
        return -1.0;
    return readPage(page, text);
}

// Points of character accuracy the automatic page may read below the true corners' page.
// Two corrections from corners one pixel apart already read up to about this far apart.
constexpr double kSlack = 0.02;

class PageReading : public testing::TestWithParam<Reading>
{
};

TEST_P(PageReading, AutomaticPageReadsAsTheTrueCornersPage)
{
    const Reading &r = GetParam();
    unsigned seed = 8400;
    while (std::string(kReadings[seed - 8400].name) != r.name)
        ++seed;
    const Scene s = photograph(r, seed);
    const double truth = readCorrected(s.photo, s.page.data(), s.text);
    ASSERT_GT(truth, 0.8) << "the page corrected from its true corners reads";
    // The same corners a pixel off, outwards: how far two good corrections read apart.
    const cv::Point2f centre = (s.page[0] + s.page[1] + s.page[2] + s.page[3]) * 0.25f;
    cv::Point2f moved[4];
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f d = s.page[i] - centre;
        moved[i] = s.page[i] + d / static_cast<float>(cv::norm(d));
    }
    const double nearby = readCorrected(s.photo, moved, s.text);

    cv::Mat page;
    const int code = CorrectQuadAuto(s.photo, page);
    const double found = code == 0 ? readPage(page, s.text) : -1.0;
    std::printf("%-18s true corners %.3f, a pixel out %.3f, CorrectQuadAuto %s %.3f\n", r.name,
                truth, nearby, code == 0 ? "page" : "refused", found);
    ASSERT_EQ(code, 0) << r.name << ": the page's whole edge is in view";
    EXPECT_GE(found, truth - kSlack) << r.name;
}

INSTANTIATE_TEST_SUITE_P(Desks, PageReading, testing::ValuesIn(kReadings),
                         [](const testing::TestParamInfo<Reading> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
