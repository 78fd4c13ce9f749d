// The laser path on rendered scanner scenes: curves against the projected truth, the
// caller's pictures left alone, and the runs that must end without output.
#include "../scenecache.h"
#include "laser/redlinedell.h"
#include "laserscene.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// Scenes are costly to draw; each is drawn once per test program.
const laserscene::Scene &sceneFor(int type)
{
    return scenecache::get<laserscene::Scene>("path", type, [&] {
        laserscene::Options o;
        o.machineType = type;
        o.seed = 100 + static_cast<unsigned>(type);
        return laserscene::render(o);
    });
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
    const auto curves = path.detectLaserCurves(s.plain.clone(), s.laser.clone(), s.photo.clone(), 0,
                                               c.useCot, 1, &work, &mask2, &box, flags, borders);
    ASSERT_EQ(curves.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const std::vector<float> &truth = s.curves[k];
        int bookColumns = 0;
        for (float v : truth)
            bookColumns += v >= 0;
        int close = 0;
        for (const cv::Point &p : curves[k])
            if (p.x >= 0 && p.x < static_cast<int>(truth.size()) && truth[p.x] >= 0
                && std::fabs(p.y - truth[p.x]) <= 2.0f)
                ++close;
        EXPECT_GE(close, 0.9 * bookColumns) << "curve " << k << " of " << bookColumns;
        EXPECT_TRUE(borders[3 - k].valid) << "entry " << 3 - k;
        EXPECT_LT(borders[3 - k].leftX, borders[3 - k].rightX);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, LaserPathTest,
                         ::testing::Values(PathCase { 0, false }, PathCase { 0, true },
                                           PathCase { 1, false }, PathCase { 1, true },
                                           PathCase { 2, false }, PathCase { 2, true }),
                         [](const ::testing::TestParamInfo<PathCase> &i) {
                             return "type" + std::to_string(i.param.type)
                                 + (i.param.useCot ? "_cot" : "_plain");
                         });

// A 100-column patch of dark ink across the second laser line, right of the spine: over
// the ink the stripe adds only 30 to red, too little for the red-line mask but enough for
// the trace. Machine types 0 and 1 trace the line on through the patch; type 2 has no
// enhancement step and keeps the gap (the curve detection's gap filling deals with it).
struct InkCase
{
    int type;
    bool bridged;
};

class LaserInkPatchTest : public ::testing::TestWithParam<InkCase>
{
};

TEST_P(LaserInkPatchTest, LineTracedThroughOnTypes0And1Only)
{
    const InkCase c = GetParam();
    const laserscene::Scene &s = sceneFor(c.type);
    const std::vector<float> &truth = s.curves[1];
    int first = -1, last = -1;
    for (int x = 0; x < static_cast<int>(truth.size()); ++x)
        if (truth[x] >= 0) {
            last = x;
            if (first < 0)
                first = x;
        }
    ASSERT_GT(last - first, 1000);
    const int x0 = static_cast<int>(s.spineX + 0.15 * (last - first) / 2);
    float top = 1e9f, bottom = -1e9f;
    for (int x = x0; x < x0 + 100; ++x) {
        top = std::min(top, truth[x]);
        bottom = std::max(bottom, truth[x]);
    }
    const cv::Rect patch(x0, static_cast<int>(top) - 40, 100, static_cast<int>(bottom - top) + 80);
    const cv::Scalar ink(40, 40, 45);
    cv::Mat plain = s.plain.clone(), laser = s.laser.clone(), photo = s.photo.clone();
    plain(patch).setTo(ink * 1.04);
    laser(patch).setTo(ink);
    for (int x = patch.x; x < patch.br().x; ++x)
        for (int y = patch.y; y < patch.br().y; ++y) {
            const double d = (y - truth[x]) / 1.6;
            uchar &red = laser.at<cv::Vec3b>(y, x)[2];
            red = cv::saturate_cast<uchar>(red + 30.0 * std::exp(-0.5 * d * d));
        }
    const double f = static_cast<double>(photo.cols) / plain.cols;
    photo(cv::Rect(static_cast<int>(patch.x * f), static_cast<int>(patch.y * f),
                   static_cast<int>(patch.width * f), static_cast<int>(patch.height * f)))
        .setTo(ink * 1.06);

    RedLineDell path;
    path.setMachineParam(c.type);
    cv::Mat work, mask2, diff;
    cv::RotatedRect box;
    const cv::Mat redMask
        = path.laserLineMask(plain, laser, photo, false, 1, &work, &mask2, &diff, &box);
    int marked = 0;
    for (int x = patch.x; x < patch.br().x; ++x) {
        const int row = static_cast<int>(std::lround(truth[x]));
        marked += cv::countNonZero(redMask(cv::Rect(x, row - 10, 1, 21))) > 0;
    }
    // The line is marked up to the patch on both sides either way.
    for (int x : { patch.x - 20, patch.br().x + 20 }) {
        const int row = static_cast<int>(std::lround(truth[x]));
        EXPECT_GT(cv::countNonZero(redMask(cv::Rect(x, row - 10, 1, 21))), 0) << x;
    }
    if (c.bridged)
        EXPECT_GE(marked, 85);
    else
        EXPECT_LE(marked, 5);
}

INSTANTIATE_TEST_SUITE_P(Types, LaserInkPatchTest,
                         ::testing::Values(InkCase { 0, true }, InkCase { 1, true },
                                           InkCase { 2, false }),
                         [](const ::testing::TestParamInfo<InkCase> &i) {
                             return "type" + std::to_string(i.param.type);
                         });

TEST(LaserExport, CallerPicturesStayUnchanged)
{
    const laserscene::Scene &s = sceneFor(0);
    setMachineType(0);
    // Frames at the working size (the run would smooth them in place) and frames the run
    // has to scale.
    for (double f : { 1.0, 0.5 }) {
        cv::Mat photo = s.photo.clone();
        cv::Mat plain, laser;
        cv::resize(s.plain, plain, cv::Size(), f, f, cv::INTER_AREA);
        cv::resize(s.laser, laser, cv::Size(), f, f, cv::INTER_AREA);
        const cv::Mat photoBefore = photo.clone(), plainBefore = plain.clone(),
                      laserBefore = laser.clone();
        cv::Mat whole, left, right;
        int pageInfo[2] = { 7, 7 };
        const int result
            = bookSpreadWithLaser(photo, plain, laser, whole, left, right, 0, pageInfo, 2, 1, 0);
        // A page, or a failure with none and pageInfo untouched.
        if (result == 0) {
            EXPECT_FALSE(whole.empty());
        } else {
            EXPECT_TRUE(whole.empty() && left.empty() && right.empty());
            EXPECT_EQ(pageInfo[0], 7);
        }
        EXPECT_TRUE(identical(photo, photoBefore)) << f;
        EXPECT_TRUE(identical(plain, plainBefore)) << f;
        EXPECT_TRUE(identical(laser, laserBefore)) << f;
    }
}

TEST(LaserExport, UnknownMachineTypeKeepsTheLastCalibration)
{
    const cv::Mat tiny(48, 64, CV_8UC3, cv::Scalar(90, 90, 90));
    cv::Mat whole, left, right;
    int pageInfo[2] = { 0, 0 };
    setMachineType(2);
    bookSpreadWithLaser(tiny, tiny, tiny, whole, left, right, 0, pageInfo, 0, 0, 0);
    setMachineType(7);
    bookSpreadWithLaser(tiny, tiny, tiny, whole, left, right, 0, pageInfo, 0, 0, 0);
    std::lock_guard<std::mutex> lock(laserPathMutex());
    EXPECT_EQ(laserPath().bookDetect.workHeight, 1944.0);
    EXPECT_EQ(laserPath().bookDetect.refDepth, 353.0);
    setMachineType(0);
}

struct FailureCase
{
    const char *name;
    laserscene::Options options;
    bool sameFrames;
    bool tinyFrames;
};

class LaserFailureTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(LaserFailureTest, EndsWithoutOutput)
{
    const FailureCase c = GetParam();
    const laserscene::Scene s = laserscene::render(c.options);
    cv::Mat plain = s.plain.clone();
    cv::Mat laser = c.sameFrames ? s.plain.clone() : s.laser.clone();
    if (c.tinyFrames) {
        cv::resize(plain, plain, cv::Size(64, 48), 0, 0, cv::INTER_AREA);
        cv::resize(laser, laser, cv::Size(64, 48), 0, 0, cv::INTER_AREA);
    }
    RedLineDell path;
    path.setMachineParam(c.options.machineType);
    cv::Mat whole, left, right;
    int pageInfo[2] = { 5, 5 };
    EXPECT_EQ(path.imageDell_N(plain, laser, s.photo.clone(), whole, left, right, 0, pageInfo, 0, 0,
                               false, 1),
              -2);
    EXPECT_TRUE(whole.empty() && left.empty() && right.empty());
    EXPECT_EQ(pageInfo[0], 5);
}

// Three lines lit, the fourth (top, middle or bottom) dark where it falls on the pages (hidden
// by a hand, or too faint there): each found line is taken for its own laser plane, and the
// missing one is drawn where its plane meets the pages, at the depth the lines beside it
// show. Every curve lies on the scene's own line, within a few rows; the missing line's border
// entry is marked not found. (A line taken for its neighbour's plane lies 200 rows or more off.)
struct UnlitCase
{
    int type;
    int unlit; // 0 the top line, 3 the bottom one
    float curl;
};

class LaserCurvesUnlit : public ::testing::TestWithParam<UnlitCase>
{
};

TEST_P(LaserCurvesUnlit, EachLineOnItsPlaneAndTheMissingOneWhereItsPlaneMeetsThePages)
{
    const UnlitCase &c = GetParam();
    laserscene::Options o;
    o.machineType = c.type;
    o.seed = 9;
    o.unlit = c.unlit;
    o.curl = c.curl;
    const laserscene::Scene s = laserscene::render(o);
    RedLineDell path;
    path.setMachineParam(c.type);
    cv::Mat work, mask2;
    cv::RotatedRect box;
    int flags[2];
    BookHorizionLineInfo borders[4];
    const auto curves = path.detectLaserCurves(s.plain.clone(), s.laser.clone(), s.photo.clone(), 0,
                                               false, 1, &work, &mask2, &box, flags, borders);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_FALSE(borders[c.unlit].valid);
    const int missing = 3 - c.unlit; // curve 0 is the bottom line
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("curve " + std::to_string(k) + (k == missing ? " (drawn)" : ""));
        // The scene's line over the book, less 40 columns at each end (where a trace fills in
        // the columns it lost at the book's edge).
        const std::vector<float> &line = s.curves[static_cast<size_t>(k)];
        int first = 0, last = static_cast<int>(line.size()) - 1;
        while (first <= last && line[static_cast<size_t>(first)] < 0.0f)
            ++first;
        while (last >= first && line[static_cast<size_t>(last)] < 0.0f)
            --last;
        int compared = 0;
        double worst = 0.0;
        for (const cv::Point &p : curves[static_cast<size_t>(k)]) {
            if (p.x < first + 40 || p.x > last - 40)
                continue;
            const float truth = line[static_cast<size_t>(p.x)];
            if (truth < 0.0f)
                continue;
            worst = std::max(worst, std::fabs(p.y - static_cast<double>(truth)));
            ++compared;
        }
        EXPECT_GT(compared, 500);
        EXPECT_LE(worst, 4.0);
    }
}

// clang-format off
const UnlitCase kUnlit[] = {
    {0, 0, 1.0f}, {0, 3, 1.0f}, {0, 1, 0.5f},
    {1, 3, 0.2f}, {1, 2, 1.0f},
    {2, 3, 1.0f}, {2, 1, 0.5f},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Lines, LaserCurvesUnlit, ::testing::ValuesIn(kUnlit),
                         [](const ::testing::TestParamInfo<UnlitCase> &i) {
                             return "type" + std::to_string(i.param.type) + "_unlit"
                                 + std::to_string(i.param.unlit) + "_curl"
                                 + std::to_string(static_cast<int>(i.param.curl * 10));
                         });

laserscene::Options optionsWith(void (*change)(laserscene::Options &))
{
    laserscene::Options o;
    o.seed = 7;
    change(o);
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LaserFailureTest,
    ::testing::Values(
        FailureCase { "identical_frames", optionsWith([](laserscene::Options &) {}), true, false },
        FailureCase { "green_lines", optionsWith([](laserscene::Options &o) { o.green = true; }),
                      false, false },
        FailureCase { "lines_beside_book",
                      optionsWith([](laserscene::Options &o) { o.outsideBook = true; }), false,
                      false },
        FailureCase { "tiny_frames", optionsWith([](laserscene::Options &) {}), false, true }),
    [](const ::testing::TestParamInfo<FailureCase> &i) { return std::string(i.param.name); });

} // namespace
