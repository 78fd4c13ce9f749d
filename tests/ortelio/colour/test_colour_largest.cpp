// The colour modes at the largest picture they take (120 MP, 14600 x 8212, 8-bit BGR and
// BGRA): each gives its page at full size, and none makes the process's resident peak reach
// 2 GB, the picture included.
#include "../document/deskgallery.h"
#include "../largestpicture.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A gallery photograph of a page on a wooden desk under warm light, enlarged.
cv::Mat enlarged(bool alpha)
{
    cv::Mat out;
    for (std::size_t i = 0; i < deskgallery::recipes().size(); ++i) {
        const deskgallery::Recipe &r = deskgallery::recipes()[i];
        if (std::string(r.name) != "warm_darkwood")
            continue;
        cv::RNG rng(8200 + static_cast<int>(i));
        cv::resize(deskgallery::make(r, rng).picture, out, largest::kSize, 0, 0, cv::INTER_CUBIC);
    }
    if (alpha)
        cv::cvtColor(out, out, cv::COLOR_BGR2BGRA);
    return out;
}

struct Mode
{
    const char *name;
    cv::Mat (*run)(cv::Mat);
    int type; // of the page given (-1: the source's)
};

const Mode kModes[] = {
    { "imagePattern_BlackWhite", imagePattern_BlackWhite, CV_8UC1 },
    { "imagePattern_Seal", imagePattern_Seal, -1 },
    { "imagePattern_IDcardBG", imagePattern_IDcardBG, -1 },
};

class ColourLargest : public testing::TestWithParam<bool>
{
};

TEST_P(ColourLargest, EveryModeStaysUnderTwoGigabytes)
{
    const cv::Mat picture = enlarged(GetParam());
    ASSERT_LE(static_cast<double>(picture.total()), 120e6);
    for (const Mode &m : kModes) {
        const double before = largest::resetPeak();
        cv::Mat page = m.run(picture);
        const double peak = largest::statusMb("VmHWM:");
        std::printf("%-24s %s: resident %.0f MB before, peak %.0f MB\n", m.name,
                    GetParam() ? "BGRA" : "BGR", before, peak);
        EXPECT_EQ(page.size(), picture.size()) << m.name;
        EXPECT_TRUE(m.type < 0 || page.type() == m.type) << m.name;
        EXPECT_LT(peak, largest::kPeakLimitMb) << m.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, ColourLargest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "bgra" : "bgr");
                         });

} // namespace
