// The curve mapping on rendered scanner scenes: camera-space curves, spine, page tilt, depth
// profile and unrolled curves against the scene's truth.
#include "laser/redlinedell.h"
#include "laserscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

struct Mapped
{
    laserscene::Scene scene;
    std::unique_ptr<RedLineDell> path = std::make_unique<RedLineDell>();
    std::vector<std::vector<cv::Point>> curves;
    cv::Mat work, mask2;
    cv::RotatedRect box;
    BookHorizionLineInfo borders[4];
    int edgeFlags[2] = { -1, -1 };
    CurveLinePostion record;
    CenterLineInfo spine;
    float bevel[2] = { 0.0f, 0.0f };
    int result = -99;
};

// Camera X and depth Z of the page seen in working column x.
cv::Point2d surfaceAt(const laserscene::Scene &s, const BookDetectFun &cal, double x)
{
    const double a = (x - cal.cx) / cal.fx;
    double Z = s.refDepth;
    for (int i = 0; i < 12; ++i)
        Z = s.depthAt(a * Z);
    return { a * Z, Z };
}

// The surface's arc length in the X-Z plane between two working columns.
double arcBetween(const laserscene::Scene &s, const BookDetectFun &cal, double x0, double x1)
{
    double arc = 0.0;
    cv::Point2d prev = surfaceAt(s, cal, x0);
    for (double x = x0 + 0.25; x <= x1 + 1e-9; x += 0.25) {
        const cv::Point2d p = surfaceAt(s, cal, x);
        arc += std::hypot(p.x - prev.x, p.y - prev.y);
        prev = p;
    }
    return arc;
}

void mapScene(const laserscene::Options &o, Mapped *m)
{
    m->scene = laserscene::render(o);
    m->path->setMachineParam(o.machineType);
    m->curves = m->path->detectLaserCurves(m->scene.plain.clone(), m->scene.laser.clone(),
                                           m->scene.photo.clone(), 0, false, 1, &m->work, &m->mask2,
                                           &m->box, m->edgeFlags, m->borders);
    ASSERT_EQ(m->curves.size(), 4u);
    m->result = m->path->mapCurves(m->work, m->mask2, m->curves, m->box, m->borders, 0,
                                   m->edgeFlags, &m->record, &m->spine, m->bevel);
}

class SceneMappingTest : public ::testing::TestWithParam<int>
{
};

TEST_P(SceneMappingTest, GeometryFollowsTheScene)
{
    laserscene::Options o;
    o.machineType = GetParam();
    o.seed = 40 + static_cast<unsigned>(o.machineType);
    o.tiltDegrees = 0.0f;
    Mapped m;
    mapScene(o, &m);
    ASSERT_EQ(m.result, 0);
    BookDetectFun &cal = m.path->bookDetect;
    const laserscene::Scene &s = m.scene;

    // Lifted curve points: on their laser planes, at the surface's depth.
    const auto space = cal.imageCoorToSpaceF(cal.enlargeCurvesF(cal.vecsPt2Vecpt2f(m.curves)), 0);
    for (int c = 0; c < 4; ++c) {
        const double *pl = cal.laserPlanes[3 - c];
        const double norm = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
        int checked = 0;
        for (const SPACEPoint &p : space[static_cast<size_t>(c)]) {
            if (std::fabs(p.x) > s.halfWidth)
                continue;
            ++checked;
            ASSERT_LT(std::fabs(pl[0] * p.x + pl[1] * p.y + pl[2] * p.z + pl[3]) / norm, 0.5);
            const double truth = s.depthAt(p.x);
            ASSERT_LT(std::fabs(p.z - truth) / truth, 0.015) << "curve " << c << " X " << p.x;
        }
        EXPECT_GT(checked, 1000) << c;
    }

    // Spine: the point of curve 0 nearest the rendered spine column.
    const std::vector<cv::Point> &c0 = m.curves[0];
    size_t nearest = 0;
    for (size_t j = 0; j < c0.size(); ++j)
        if (std::fabs(c0[j].x - s.spineX) < std::fabs(c0[nearest].x - s.spineX))
            nearest = j;
    EXPECT_LE(std::abs(m.spine.centerIndex[0] - static_cast<int>(nearest)), 5);

    const CurveLinePostion &r = m.record;
    // The pages part at the fold: the left page's columns end where the right page's begin,
    // at the scene's spine (the spine index's bend may lie some columns beside it).
    ASSERT_GT(r.leftScreenLines.size(), 1u);
    ASSERT_GT(r.rightScreenLines.size(), 1u);
    EXPECT_NEAR(r.leftScreenLines[1].back().x + 1.0f, s.spineX, 1.5f);
    EXPECT_NEAR(r.rightScreenLines[1].front().x, s.spineX, 1.5f);
    for (bool left : { true, false }) {
        SCOPED_TRACE(left ? "left page" : "right page");
        const auto &screen = left ? r.leftScreenLines : r.rightScreenLines;
        const auto &spread = left ? r.leftSpreadLines : r.rightSpreadLines;
        const std::vector<float> &depths = left ? r.leftDepths : r.rightDepths;
        // Four laser curves between the lower and the upper border curve.
        ASSERT_EQ(screen.size(), 6u);
        ASSERT_EQ(spread.size(), 6u);
        ASSERT_GT(depths.size(), 500u);
        ASSERT_EQ(screen[1].size(), depths.size());
        for (size_t j = 0; j < depths.size(); ++j) {
            const double truth = surfaceAt(s, cal, screen[1][j].x).y;
            ASSERT_LT(std::fabs(depths[j] - truth) / truth, 0.015) << "column " << screen[1][j].x;
        }
        for (size_t c = 0; c < spread.size(); ++c) {
            const std::vector<SPACEPoint> &u = spread[c];
            ASSERT_EQ(u.size(), depths.size());
            for (const SPACEPoint &p : u)
                ASSERT_NEAR(p.y, u.front().y, 1.0) << "curve " << c;
            // Column spacing: the page's arc length at the reference depth, piece by piece, at
            // the rows' scale (fy), so that the page keeps its shape.
            for (size_t j = 0; j + 200 < u.size(); j += 200) {
                const double truth = arcBetween(s, cal, screen[c][j].x, screen[c][j + 200].x)
                    * cal.fy / cal.refDepth * cal.coordScale;
                EXPECT_NEAR(u[j + 200].x - u[j].x, truth, 0.03 * truth)
                    << "curve " << c << " point " << j;
            }
        }
    }
    EXPECT_EQ(r.rightSpreadLines[0].front().x, r.leftSpreadLines[0].back().x);
}

INSTANTIATE_TEST_SUITE_P(Types, SceneMappingTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "type" + std::to_string(i.param);
                         });

// Text tilted on both pages: the page tilt is the turn that sets its print edge upright.
class PageTiltTest : public ::testing::TestWithParam<float>
{
};

TEST_P(PageTiltTest, UndoesTheTextTilt)
{
    laserscene::Options o;
    o.seed = 31;
    o.tiltDegrees = GetParam();
    Mapped m;
    mapScene(o, &m);
    ASSERT_EQ(m.result, 0);
    EXPECT_NEAR(m.spine.leftPageDegree, -o.tiltDegrees, 0.2);
    EXPECT_NEAR(m.spine.rightPageDegree, -o.tiltDegrees, 0.2);
    EXPECT_EQ(m.spine.leftPageBackDegree, -m.spine.leftPageDegree);
}

INSTANTIATE_TEST_SUITE_P(Tilts, PageTiltTest, ::testing::Values(0.0f, 1.0f, -1.0f),
                         [](const ::testing::TestParamInfo<float> &i) {
                             return i.param == 0.0f ? std::string("upright")
                                                    : (i.param > 0 ? "plus_one" : "minus_one");
                         });

// Blank pages: no print edge and no text line. The tilt stays 0, the text-line adjustment
// clears both page flags, and the outline adjustment measures the border gaps instead.
TEST(PageTilt, BlankPagesAreNotMeasured)
{
    laserscene::Options o;
    o.seed = 32;
    o.blankPages = true;
    Mapped m;
    mapScene(o, &m);
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.spine.leftPageDegree, 0.0f);
    EXPECT_EQ(m.spine.rightPageDegree, 0.0f);
    bool flags[2] = { true, true };
    const cv::Mat bookMask = m.path->bookDetect.calBookIMGBinary(m.work);
    CurveLinePostion copy = m.record;
    m.path->bookDetect.accordCenterAdjustRedLine(m.path->photo, bookMask, m.spine, &copy, flags,
                                                 true);
    m.path->bookDetect.accordCenterAdjustRedLine(m.path->photo, bookMask, m.spine, &copy, flags,
                                                 false);
    EXPECT_FALSE(flags[0]);
    EXPECT_FALSE(flags[1]);
    for (float gap : { m.record.leftTopBorderGap, m.record.leftBottomBorderGap,
                       m.record.rightTopBorderGap, m.record.rightBottomBorderGap })
        EXPECT_GT(gap, -1000.0f);
}

} // namespace
