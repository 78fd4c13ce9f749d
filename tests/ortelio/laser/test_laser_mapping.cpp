// The curve mapping on rendered scanner scenes: camera-space curves, spine, page tilt, depth
// profile and unrolled curves against the scene's truth, and the runs that must end with -2.
#include "laser/redlinedell.h"
#include "laserscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

struct Mapped
{
    laserscene::Scene scene;
    std::vector<std::vector<cv::Point>> curves;
    cv::Mat work, mask2;
    cv::RotatedRect box;
    BookHorizionLineInfo borders[4];
    int edgeFlags[2] = {-1, -1};
    CurveLinePostion record;
    CenterLineInfo spine;
    float bevel[2] = {0.0f, 0.0f};
    int result = -99;
};

// Camera X and depth Z of the page seen in working column x.
cv::Point2d surfaceAt(const laserscene::Scene &s, const BookDetectFun &cal, double x)
{
    const double a = (x - cal.cx) / cal.fx;
    double Z = s.refDepth;
    for (int i = 0; i < 12; ++i)
        Z = s.depthAt(a * Z);
    return {a * Z, Z};
}

Mapped map(const laserscene::Options &o, int cutMode)
{
    Mapped m;
    m.scene = laserscene::render(o);
    RedLineDell path;
    path.setMachineParam(o.machineType);
    m.curves = path.detectLaserCurves(m.scene.plain.clone(), m.scene.laser.clone(),
                                      m.scene.photo.clone(), cutMode, false, 1, &m.work, &m.mask2,
                                      &m.box, m.edgeFlags, m.borders);
    if (m.curves.size() == 4)
        m.result = path.mapCurves(m.work, m.mask2, m.curves, m.box, m.borders, cutMode,
                                  m.edgeFlags, &m.record, &m.spine, m.bevel);
    return m;
}

TEST(Explore, Type0)
{
    for (int type : {0, 1, 2}) {
    laserscene::Options o;
    o.machineType = type;
    o.seed = 31;
    o.tiltDegrees = 0.0f;
    Mapped m = map(o, 0);
    BookDetectFun cal;
    cal.setMachineParam(type);
    printf("type %d result %d centerIndex %d %d %d %d  x=%d spineX=%f deg %f L %f R %f\n", type, m.result,
           m.spine.centerIndex[0], m.spine.centerIndex[1], m.spine.centerIndex[2], m.spine.centerIndex[3],
           m.curves[0][m.spine.centerIndex[0]].x, m.scene.spineX, m.spine.centerDegree,
           m.spine.leftPageDegree, m.spine.rightPageDegree);
    printf("box %f %f %f %f %f\n", m.box.center.x, m.box.center.y, m.box.size.width, m.box.size.height, m.box.angle);
    printf("left curves %zu pts %zu depth %zu; right %zu pts %zu\n", m.record.leftScreenLines.size(),
           m.record.leftScreenLines.empty() ? 0 : m.record.leftScreenLines[0].size(), m.record.leftDepths.size(),
           m.record.rightScreenLines.size(),
           m.record.rightScreenLines.empty() ? 0 : m.record.rightScreenLines[0].size());
    printf("gaps %f %f %f %f\n", m.record.leftTopBorderGap, m.record.leftBottomBorderGap, m.record.rightTopBorderGap, m.record.rightBottomBorderGap);
    for (bool left : {true, false}) {
        const auto &scr = left ? m.record.leftScreenLines : m.record.rightScreenLines;
        const auto &spr = left ? m.record.leftSpreadLines : m.record.rightSpreadLines;
        const auto &dep = left ? m.record.leftDepths : m.record.rightDepths;
        double worst = 0;
        for (size_t j = 0; j < dep.size(); ++j) {
            const double x = scr[1][j].x;
            const cv::Point2d t = surfaceAt(m.scene, cal, x);
            worst = std::max(worst, std::fabs(dep[j] - t.y) / t.y);
        }
        printf(" depth worst %f\n", worst);
        for (size_t c = 1; c + 1 < spr.size(); ++c) {
            const auto &u = spr[c];
            const double x0 = scr[c].front().x, x1 = scr[c].back().x;
            double arc = 0;
            cv::Point2d prev = surfaceAt(m.scene, cal, x0);
            for (double x = x0 + 0.25; x <= x1; x += 0.25) {
                const cv::Point2d p = surfaceAt(m.scene, cal, x);
                arc += std::hypot(p.x - prev.x, p.y - prev.y);
                prev = p;
            }
            printf("  curve %zu spread %f truth %f  rows %f..%f\n", c, u.back().x - u.front().x,
                   arc * cal.fx / cal.refDepth, u.front().y, u.back().y);
        }
    }
    }
}

} // namespace
