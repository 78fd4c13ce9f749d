// The document exports at the largest picture they take (120 MP): a gallery photograph of a
// page on a dark wooden desk enlarged to 14600 x 8212, 8-bit BGR and BGRA. The page is found
// where it lies (corners within the gallery's 20 pixels at 1080p, scaled), and no export
// makes the process's resident peak reach 2 GB, the picture included.
#include "../largestpicture.h"
#include "deskgallery.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// The picture and its known corners travel together, so each export that reports corners can be
// measured against the same truth.
struct Large
{
    cv::Mat picture;
    deskscene::Quad page; // in the large picture's pixels
    float k = 1.0f; // large pixels per gallery pixel
};

// Draws the one recipe named darkwood_a4, enlarges it and carries its corners along; alpha adds a
// fourth channel, about 480 MB of pixels instead of 360.
Large enlarged(bool alpha)
{
    Large out;
    for (std::size_t i = 0; i < deskgallery::recipes().size(); ++i) {
        const deskgallery::Recipe &r = deskgallery::recipes()[i];
        if (std::string(r.name) != "darkwood_a4")
            continue;
        // The seed includes the recipe's place in the list, so moving darkwood_a4 within the
        // gallery draws a different scene.
        cv::RNG rng(8200 + static_cast<int>(i));
        const deskgallery::Scene s = deskgallery::make(r, rng);
        // One factor, taken from the widths, scales both axes, so largest::kSize has to keep the
        // gallery's proportions: 14600 / 1920 is about 7.604, and 1080 rows give 8212.
        out.k = static_cast<float>(largest::kSize.width) / s.picture.cols;
        cv::resize(s.picture, out.picture, largest::kSize, 0, 0, cv::INTER_CUBIC);
        // cv::resize lines up pixel centres, not pixel indices, hence the half pixel added before
        // scaling and removed after. A corner at 100 goes to 100.5 * 7.604 - 0.5 = 763.7; plain
        // scaling would give 760.4, over three pixels away.
        for (int c = 0; c < 4; ++c)
            out.page[c]
                = (s.pages[0][c] + cv::Point2f(0.5f, 0.5f)) * out.k - cv::Point2f(0.5f, 0.5f);
    }
    if (alpha)
        cv::cvtColor(out.picture, out.picture, cv::COLOR_BGR2BGRA);
    return out;
}

// One row of the table the test walks. The run fills why on success too, because the test prints
// it either way.
struct Export
{
    const char *name;
    // Runs the export on the picture; false when what it reports is wrong.
    std::function<bool(const Large &, std::string *)> run;
};

const Export kExports[] = {
    { "findDOCBorder",
      [](const Large &l, std::string *why) {
          float r[9];
          const int code = findDOCBorder(l.picture, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
                                         &r[7], &r[8]);
          if (code != 0) {
              *why = "refused " + std::to_string(code);
              return false;
          }
          // The third and fourth corners change places here, as the export's order differs from
          // the one compared with the page.
          const cv::Point2f got[4]
              = { { r[1], r[2] }, { r[3], r[4] }, { r[7], r[8] }, { r[5], r[6] } };
          // Dividing by k brings the error back to gallery pixels, so the limit of 20 allows about
          // 152 pixels in the large picture.
          const double error = deskscene::boxError(l.page, got) / l.k;
          *why = std::to_string(error) + " px off at 1080p";
          return error <= 20.0;
      } },
    { "findQuad",
      [](const Large &l, std::string *why) {
          cv::Point quad[4];
          const int code = findQuad(l.picture, quad);
          if (code != 0) {
              *why = "refused " + std::to_string(code);
              return false;
          }
          const double error = deskscene::orderedError(l.page, quad) / l.k;
          *why = std::to_string(error) + " px off at 1080p";
          return error <= 20.0;
      } },
    { "CorrectQuadAuto",
      [](const Large &l, std::string *why) {
          cv::Mat out;
          const int code = CorrectQuadAuto(l.picture, out);
          *why = "code " + std::to_string(code) + ", h/w "
              + std::to_string(out.empty() ? 0.0 : static_cast<double>(out.rows) / out.cols);
          // A4 is 297 / 210 = 1.414 high for its width, and 8 % either way accepts about 1.30 to
          // 1.53, so a page turned on its side (0.71) fails.
          return code == 0
              && std::fabs(static_cast<double>(out.rows) / out.cols - 297.0 / 210.0)
              <= 0.08 * 297.0 / 210.0;
      } },
    { "CorrectQuad",
      [](const Large &l, std::string *why) {
          cv::Point quad[4];
          for (int c = 0; c < 4; ++c)
              quad[c] = cv::Point(cvRound(l.page[c].x), cvRound(l.page[c].y));
          cv::Mat out;
          const int code = CorrectQuad(l.picture, out, quad);
          *why = "code " + std::to_string(code);
          // The type must match the input's, so a BGRA picture has to come back with four
          // channels.
          return code == 0 && out.type() == l.picture.type();
      } },
    { "findDOCMultiBorder",
      [](const Large &l, std::string *why) {
          int count = 0;
          float f[9][10];
          const int code = findDOCMultiBorder(l.picture, &count, f[0], f[1], f[2], f[3], f[4], f[5],
                                              f[6], f[7], f[8]);
          *why = "code " + std::to_string(code) + ", " + std::to_string(count) + " found";
          // The scene holds one page, so a second box is wrong; none at all passes.
          return code == 0 && count <= 1;
      } },
    { "inpainBorder",
      [](const Large &l, std::string *why) {
          const cv::Mat out = inpainBorder(l.picture);
          *why = out.empty() ? "no picture" : "a picture";
          return !out.empty();
      } },
    { "tuvo_RL_blackBorderR",
      [](const Large &l, std::string *why) {
          // Copying a cv::Mat shares its pixels, so this adds no second picture to the peak, and
          // anything written in place lands in the shared one.
          cv::Mat view = l.picture;
          const int code = tuvo_RL_blackBorderR(view);
          *why = "code " + std::to_string(code);
          return code == 0;
      } },
};

class LargestPicture : public testing::TestWithParam<bool>
{
};

TEST_P(LargestPicture, EveryDocumentExportStaysUnderTwoGigabytes)
{
    // The picture stays alive through the whole loop and so counts towards every export's peak.
    const Large l = enlarged(GetParam());
    ASSERT_LE(static_cast<double>(l.picture.total()), 120e6);
    for (const Export &e : kExports) {
        // VmHWM only ever rises until it is reset, so without this each export would inherit the
        // peak of enlarging the picture or of an earlier export.
        const double before = largest::resetPeak();
        std::string why;
        const bool right = e.run(l, &why);
        const double peak = largest::statusMb("VmHWM:");
        std::printf("%-22s %s: resident %.0f MB before, peak %.0f MB; %s\n", e.name,
                    GetParam() ? "BGRA" : "BGR", before, peak, why.c_str());
        EXPECT_TRUE(right) << e.name << ": " << why;
        EXPECT_LT(peak, largest::kPeakLimitMb) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, LargestPicture, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "bgra" : "bgr");
                         });

} // namespace
