// Laser curves between the working image and camera space, and their turn about the spine.
#include "fingers/bookdetectfun.h"

#include <algorithm>
#include <cmath>

namespace {

// Normalised image coordinates, worked out in double and kept as float.
inline void normalise(const BookDetectFun &b, float u, float v, float *xn, float *yn)
{
    *xn = static_cast<float>((u - b.cx) / b.fx);
    *yn = static_cast<float>((v - b.cy) / b.fy);
}

// Puts X = xn * Z and Y = yn * Z into p0 X + p1 Y + p2 Z + p3 = 0 and solves for Z. The plane (0,
// 0, 1, -500) gives 500 for any ray. The divisor must not be zero, which it is for a ray parallel
// to the plane.
inline float planeDepth(const float *plane, float xn, float yn)
{
    // The y term is added before the x term, while screenToHeight adds x first; in float the two
    // can differ in the last digits.
    return -plane[3] / ((plane[1] * yn + plane[0] * xn) + plane[2]);
}

} // namespace

BookDetectFun::Curves2f
BookDetectFun::vecsPt2Vecpt2f(const std::vector<std::vector<cv::Point>> &curves)
{
    Curves2f out(curves.size());
    for (size_t c = 0; c < curves.size(); ++c)
        out[c].assign(curves[c].begin(), curves[c].end());
    return out;
}

// Divides by coordScale and cuts the result to whole pixels towards zero, still stored as float.
// At a scale of 0.5, 10.3 becomes 20.6 and then 20.
BookDetectFun::Curves2f BookDetectFun::enlargeCurvesF(const Curves2f &curves)
{
    Curves2f out(curves.size());
    for (size_t c = 0; c < curves.size(); ++c) {
        out[c].reserve(curves[c].size());
        for (const cv::Point2f &p : curves[c])
            out[c].emplace_back(static_cast<float>(static_cast<int>(p.x / coordScale)),
                                static_cast<float>(static_cast<int>(p.y / coordScale)));
    }
    return out;
}

// Each curve is cut with its own laser plane, so a point's depth depends on the curve's place in
// the list as well as on its pixel.
BookDetectFun::SpaceCurves BookDetectFun::imageCoorToSpaceF(const Curves2f &curves, int planeOffset)
{
    SpaceCurves out(curves.size());
    for (size_t c = 0; c < curves.size(); ++c) {
        // Planes run against the curve order: with offset 0, curve 0 takes plane 3 and curve 3
        // plane 0. With offset 1, curve 0 takes plane 2 and curve 3 would need plane -1, so it is
        // skipped. Its slot stays in the result, empty, and the other curves keep their indices.
        const int k = 3 - planeOffset - static_cast<int>(c);
        if (k < 0 || k > 3)
            continue;
        out[c].reserve(curves[c].size());
        for (const cv::Point2f &p : curves[c]) {
            float xn, yn;
            normalise(*this, p.x, p.y, &xn, &yn);
            const float Z = planeDepth(laserPlanesF[k], xn, yn);
            out[c].push_back({ xn * Z, yn * Z, Z });
        }
    }
    return out;
}

// Reads x and y of the input as image coordinates at the coordScale size and ignores its z. Depth
// comes from the list instead, matched by position, so point j of every curve gets depths[j].
BookDetectFun::SpaceCurves BookDetectFun::imageCoorToSpaceByHeight(const SpaceCurves &curves,
                                                                   const std::vector<float> &depths)
{
    Curves2f flat(curves.size());
    for (size_t c = 0; c < curves.size(); ++c)
        for (const SPACEPoint &p : curves[c])
            flat[c].emplace_back(p.x, p.y);
    flat = enlargeCurvesF(flat);
    SpaceCurves out(curves.size());
    for (size_t c = 0; c < flat.size(); ++c) {
        // Points beyond the end of the depth list are dropped, so a curve may come back shorter
        // than it went in.
        const size_t n = std::min(flat[c].size(), depths.size());
        out[c].reserve(n);
        for (size_t j = 0; j < n; ++j) {
            float xn, yn;
            normalise(*this, flat[c][j].x, flat[c][j].y, &xn, &yn);
            const float Z = depths[j];
            out[c].push_back({ xn * Z, yn * Z, Z });
        }
    }
    return out;
}

// Works in place. Points before spineIndex turn by the left page's angle, the spine point and
// those after it by the right one's. The same index splits every curve, so the curves must be
// aligned by position.
void BookDetectFun::spaceCurveRotate(SpaceCurves *curves, cv::Point2f pivot, int spineIndex,
                                     const CenterLineInfo &spine)
{
    const float left = spine.centerBackRadian + spine.leftPageBackRadian;
    const float right = spine.centerBackRadian + spine.rightPageBackRadian;
    for (std::vector<SPACEPoint> &curve : *curves)
        for (size_t j = 0; j < curve.size(); ++j)
            curve[j] = mathFun1.pointReverseRatitoSpace(
                curve[j], pivot, static_cast<int>(j) < spineIndex ? left : right);
}

// Uses the negated angles of spaceCurveRotate on 2D points, with the same split at spineIndex, and
// leaves its input untouched.
BookDetectFun::Curves2f BookDetectFun::imageCurveBackRotate(const Curves2f &curves,
                                                            cv::Point2f pivot, int spineIndex,
                                                            const CenterLineInfo &spine)
{
    const float left = -(spine.centerBackRadian + spine.leftPageBackRadian);
    const float right = -(spine.centerBackRadian + spine.rightPageBackRadian);
    Curves2f out(curves.size());
    for (size_t c = 0; c < curves.size(); ++c) {
        out[c].reserve(curves[c].size());
        for (size_t j = 0; j < curves[c].size(); ++j)
            out[c].push_back(mathFun1.pointReverseRatito(
                curves[c][j], pivot, static_cast<int>(j) < spineIndex ? left : right));
    }
    return out;
}

float BookDetectFun::screenToHeight(float u, float v, const float *plane)
{
    float xn, yn;
    normalise(*this, u, v, &xn, &yn);
    return -plane[3] / (plane[0] * xn + plane[1] * yn + plane[2]);
}

// Gives camera-space X and Y on the plane; the depth is used for scaling but not returned.
cv::Point2f BookDetectFun::screenToHeight_Space(float u, float v, const float *plane, int)
{
    float xn, yn;
    normalise(*this, u, v, &xn, &yn);
    const float Z = screenToHeight(u, v, plane);
    return { xn * Z, yn * Z };
}

// Curves that imageCoorToSpaceF skips for want of a plane yield empty lists here.
std::vector<std::vector<float>> BookDetectFun::calScreenCurveHeight(const Curves2f &curves,
                                                                    int planeOffset)
{
    const SpaceCurves space = imageCoorToSpaceF(curves, planeOffset);
    std::vector<std::vector<float>> out(space.size());
    for (size_t c = 0; c < space.size(); ++c)
        for (const SPACEPoint &p : space[c])
            out[c].push_back(p.z);
    return out;
}
