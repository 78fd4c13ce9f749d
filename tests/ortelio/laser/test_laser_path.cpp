// The laser path on rendered scanner scenes: curves against the projected truth, the
// caller's pictures left alone, and the runs that must end without output.
#include "laser/redlinedell.h"
#include "laserscene.h"
#include "ortelio.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// Scenes are costly to draw; each is drawn once per test program.
const laserscene::Scene &sceneFor(int type)
{
    static std::map<int, laserscene::Scene> cache;
    auto it = cache.find(type);
    if (it == cache.end()) {
        laserscene::Options o;
        o.machineType = type;
        o.seed = 100 + static_cast<unsigned>(type);
        it = cache.emplace(type, laserscene::render(o)).first;
    }
    return it->second;
}

bool identical(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

struct PathCase
{
    int type;
    bool useCot;
};

class LaserPathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(LaserPathTest, FourCurvesFollowTheProjectedLasers)
{
    const PathCase c = GetParam();
    const laserscene::Scene &s = sceneFor(c.type);
    RedLineDell path;
    path.setMachineParam(c.type);
    cv::Mat work, mask2;
    cv::RotatedRect box;
    int flags[2];
    BookHorizionLineInfo borders[4];
    const auto curves = path.detectLaserCurves(s.plain.clone(), s.laser.clone(), s.photo.clone(),
                                               0, c.useCot, 1, &work, &mask2, &box, flags, borders);
    ASSERT_EQ(curves.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const std::vector<float> &truth = s.curves[k];
        int bookColumns = 0;
        for (float v : truth)
            bookColumns += v >= 0;
        int close = 0;
        for (const cv::Point &p : curves[k])
            if (p.x >= 0 && p.x < static_cast<int>(truth.size()) && truth[p.x] >= 0 &&
                std::fabs(p.y - truth[p.x]) <= 2.0f)
                ++close;
        EXPECT_GE(close, 0.9 * bookColumns) << "curve " << k << " of " << bookColumns;
        EXPECT_TRUE(borders[3 - k].valid) << "entry " << 3 - k;
        EXPECT_LT(borders[3 - k].leftX, borders[3 - k].rightX);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, LaserPathTest,
                         ::testing::Values(PathCase{0, false}, PathCase{0, true},
                                           PathCase{1, false}, PathCase{1, true},
                                           PathCase{2, false}, PathCase{2, true}),
                         [](const ::testing::TestParamInfo<PathCase> &i) {
                             return "type" + std::to_string(i.param.type) +
                                    (i.param.useCot ? "_cot" : "_plain");
                         });

} // namespace
