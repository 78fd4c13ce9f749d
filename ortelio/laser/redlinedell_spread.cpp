// Arc-length unrolling: each page's camera-space curves laid out flat at the reference
// depth, straightened, framed by border curves and joined into one spread.
#include "laser/redlinedell.h"

#include <algorithm>
#include <cmath>

namespace {

using SpaceCurves = RedLineDell::SpaceCurves;

// Unrolls each page by summing distances along its depth profile, then keeps two matching sets of
// curves in step: flat spread positions and the photo positions they are read from.
// calSpaceCurveSpread drives it in a fixed order: check, unroll, straighten, add border curves,
// adjust, smooth, shift the borders and join the pages. All steps share the CurveLinePostion
// record and change its lists in place, so each one relies on what the previous left there. The
// small conversions at the end go from a pixel to a height or to a point in camera space.
SpaceCurves &screenOf(CurveLinePostion *r, bool left)
{
    return left ? r->leftScreenLines : r->rightScreenLines;
}
SpaceCurves &spreadOf(CurveLinePostion *r, bool left)
{
    return left ? r->leftSpreadLines : r->rightSpreadLines;
}
std::vector<float> &depthsOf(CurveLinePostion *r, bool left)
{
    return left ? r->leftDepths : r->rightDepths;
}

// Depths are divisors in the later steps, so zero is refused along with NaN and infinity; a
// negative depth passes.
bool usableDepth(float z)
{
    return std::isfinite(z) && z != 0.0f;
}

// The page's lists as the unrolling needs them: curves of one point count, a depth for
// every column, no zero or infinite depth.
bool pageConsistent(CurveLinePostion *r, bool left)
{
    const SpaceCurves &space = left ? r->leftSpaceLines : r->rightSpaceLines;
    const SpaceCurves &screen = screenOf(r, left);
    const std::vector<float> &depths = depthsOf(r, left);
    if (space.empty() || screen.size() != space.size() || space[0].empty())
        return false;
    const size_t n = space[0].size();
    if (depths.size() != n)
        return false;
    for (size_t c = 0; c < space.size(); ++c) {
        if (space[c].size() != n || screen[c].size() != n)
            return false;
        // One bad point refuses the whole page: a NaN would run through every later x of the arc
        // length and through the mean row of its curve.
        for (size_t j = 0; j < n; ++j)
            if (!usableDepth(space[c][j].z) || !usableDepth(screen[c][j].z)
                || !std::isfinite(space[c][j].x) || !std::isfinite(space[c][j].y)
                || !std::isfinite(screen[c][j].y))
                return false;
    }
    for (float d : depths)
        if (!usableDepth(d))
            return false;
    return true;
}

} // namespace

bool RedLineDell::calSpaceCurveSpread(cv::Mat src, cv::Mat bookMask, cv::RotatedRect box,
                                      cv::Point2f imageSpine, CenterLineInfo spine,
                                      CurveLinePostion *record, cv::Rect pageRect)
{
    // Marks the gap as not set: spreadLinePositonAdjust_Horizion leaves a border where it is
    // unless its gap is above -1000.
    record->leftTopBorderGap = -2000.0f;
    record->leftBottomBorderGap = -2000.0f;
    record->rightTopBorderGap = -2000.0f;
    record->rightBottomBorderGap = -2000.0f;
    // Inputs the steps below index without checks.
    if (!pageConsistent(record, true) || !pageConsistent(record, false))
        return false;
    if (!calSpaceCurveSpread_Page(record, true) || !calSpaceCurveSpread_Page(record, false))
        return false;
    // Straightening comes before the borders, which are offset from the outermost curves and so
    // inherit their flat rows.
    adjustSpaceCurveStraight(record, true);
    adjustSpaceCurveStraight(record, false);
    calBorderCurve(record, pageRect, true);
    calBorderCurve(record, pageRect, false);
    bool flags[2] = { true, true };
    bookDetect.accordCenterAdjustRedLine(src, bookMask, spine, record, flags, true);
    bookDetect.accordCenterAdjustRedLine(src, bookMask, spine, record, flags, false);
    // Skipped for machine type 2, and when both flags are still true.
    if (bookDetect.machineType != 2 && (!flags[0] || !flags[1]))
        bookDetect.accordBookborderAdjustRedLine_N(bookMask, box, imageSpine, spine, record, flags);
    smoothScreenOriginCurve(record, true);
    smoothScreenOriginCurve(record, false);
    spreadLinePositonAdjust_Horizion(record, true);
    spreadLinePositonAdjust_Horizion(record, false);
    spreadLinePositonAdjust_RightToLeft(record);
    return true;
}

// Places the first point by projecting it at the reference depth and each later one by the
// distance walked in x and z. A step of dx = 3, dz = 4 is 5 long: with f = 1000 and z0 = 500 it
// takes 10 pixels, where dx alone would give 6.
bool RedLineDell::calSpaceCurveSpread_Page(CurveLinePostion *record, bool leftPage)
{
    const SpaceCurves &space = leftPage ? record->leftSpaceLines : record->rightSpaceLines;
    if (space.empty())
        return false;
    // One scale across and along (the calibration's fy), so that the page keeps its shape:
    // fx and fy differ by up to a fifth between the machine types.
    const double f = bookDetect.fy, cx = bookDetect.cx, cy = bookDetect.cy;
    const double z0 = bookDetect.refDepth;
    const double scale = bookDetect.coordScale;
    const size_t n = space[0].size();
    std::vector<float> len(n > 0 ? n : 1);
    SpaceCurves out;
    for (const std::vector<SPACEPoint> &c : space) {
        if (c.empty())
            return false;
        // len has one entry per point of the first curve, so a longer curve is cut to that count.
        const size_t count = std::min(c.size(), n);
        for (size_t j = 0; j + 1 < count; ++j) {
            const float dx = c[j + 1].x - c[j].x;
            const float dz = c[j + 1].z - c[j].z;
            len[j] = std::sqrt(dx * dx + dz * dz);
        }
        std::vector<SPACEPoint> u(count);
        u[0].x = static_cast<float>(f * c[0].x / z0 + cx);
        u[0].y = static_cast<float>(f * c[0].y / z0 + cy);
        for (size_t k = 1; k < count; ++k) {
            u[k].x = u[k - 1].x + static_cast<float>(len[k - 1] * f / z0);
            u[k].y = static_cast<float>(f * c[k].y / z0 + cy);
        }
        // Scaling comes last because the sums above run in unscaled pixels; it scales the cx and
        // cy offsets too.
        for (SPACEPoint &p : u) {
            p.z = static_cast<float>(z0);
            p.x = static_cast<float>(p.x * scale);
            p.y = static_cast<float>(p.y * scale);
        }
        out.push_back(std::move(u));
    }
    // Stored once all curves are done, so a false return leaves the page's former spread in place.
    spreadOf(record, leftPage) = std::move(out);
    return true;
}

// Sets each spread curve to its mean row and moves the photo curve by the same deviation,
// converted from the reference depth to the column's own. With z0 = 500, a point 4 rows below the
// mean at depth 400 moves up 500 * 4 / 400 = 5 photo rows, so flat and photo points still match.
void RedLineDell::adjustSpaceCurveStraight(CurveLinePostion *record, bool leftPage)
{
    SpaceCurves &spread = spreadOf(record, leftPage);
    SpaceCurves &screen = screenOf(record, leftPage);
    const std::vector<float> &D = depthsOf(record, leftPage);
    const double z0 = bookDetect.refDepth;
    SpaceCurves newSpread(spread.size()), newScreen(spread.size());
    for (size_t i = 0; i < spread.size() && i < screen.size(); ++i) {
        const std::vector<SPACEPoint> &u = spread[i];
        if (u.empty())
            continue;
        float sum = 0.0f;
        for (const SPACEPoint &p : u)
            sum += p.y;
        const float mean = sum / static_cast<float>(u.size());
        const size_t n = std::min({ u.size(), screen[i].size(), D.size() });
        for (size_t j = 0; j < n; ++j) {
            newSpread[i].push_back({ u[j].x, mean, u[j].z });
            const SPACEPoint &a = screen[i][j];
            const float dv = u[j].y - mean;
            newScreen[i].push_back({ a.x, a.y - static_cast<float>(z0 * dv / D[j]), a.z });
        }
    }
    spread = std::move(newSpread);
    screen = std::move(newScreen);
}

// Adds a curve beyond each outermost one, reaching the page rectangle at the column of least
// depth. The gap is held at reference depth and turned back for each column: 100 rows at depth 450
// with z0 = 500 give a gap of 90, which is 75 rows where the depth is 600. The border thus follows
// the page's bend.
void RedLineDell::calBorderCurve(CurveLinePostion *record, cv::Rect R, bool leftPage)
{
    SpaceCurves &A = screenOf(record, leftPage);
    SpaceCurves &U = spreadOf(record, leftPage);
    const std::vector<float> &D = depthsOf(record, leftPage);
    if (A.empty() || U.empty() || A[0].empty())
        return;
    const double z0 = bookDetect.refDepth;
    float dmin = 10000.0f;
    size_t jmin = 0;
    for (size_t j = 0; j < D.size(); ++j)
        if (D[j] < dmin) {
            dmin = D[j];
            jmin = j;
        }
    // The first curve is the lower one in the picture, the last the upper one.
    const std::vector<SPACEPoint> &low = A.front();
    const std::vector<SPACEPoint> &high = A.back();
    jmin = std::min({ jmin, low.size() - 1, high.size() - 1 });
    const float gapBelow = static_cast<float>((R.y + R.height - low[jmin].y) * dmin / z0);
    const float gapAbove = static_cast<float>((high[jmin].y - R.y) * dmin / z0);
    const size_t n = std::min({ low.size(), high.size(), U.front().size(), U.back().size() });
    std::vector<SPACEPoint> lowImg, highImg, lowFlat, highFlat;
    for (size_t k = 0; k < n; ++k) {
        lowImg.push_back(
            { low[k].x, static_cast<float>(low[k].y + z0 * gapBelow / low[k].z), low[k].z });
        highImg.push_back(
            { high[k].x, static_cast<float>(high[k].y - z0 * gapAbove / high[k].z), high[k].z });
        lowFlat.push_back({ U.front()[k].x, U.front()[k].y + gapBelow, U.front()[k].z });
        highFlat.push_back({ U.back()[k].x, U.back()[k].y - gapAbove, U.back()[k].z });
    }
    // All four border curves are built before this point, since inserting into A invalidates low
    // and high. From here index 0 and the last index are borders, and the laser curves sit one
    // place higher.
    A.insert(A.begin(), std::move(lowImg));
    A.push_back(std::move(highImg));
    U.insert(U.begin(), std::move(lowFlat));
    U.push_back(std::move(highFlat));
}

// Smooths the rows alone, border curves included; x and depth stay as they are. The spread needs
// no such pass, its curves being flat already.
void RedLineDell::smoothScreenOriginCurve(CurveLinePostion *record, bool leftPage)
{
    SpaceCurves &A = screenOf(record, leftPage);
    if (A.empty())
        return;
    const size_t n = A[0].size();
    std::vector<float> rows(n);
    for (std::vector<SPACEPoint> &c : A) {
        const size_t count = std::min(n, c.size());
        for (size_t j = 0; j < count; ++j)
            rows[j] = c[j].y;
        mathFun.GaussianSmooth(rows.data(), static_cast<int>(count), 6.0f);
        for (size_t j = 0; j < count; ++j)
            c[j].y = rows[j];
    }
}

// Moves just the two border curves, by the same amount in photo and spread so that they keep
// matching. A positive gap moves either border up: a gap of 12 takes row 2000 to 1988.
void RedLineDell::spreadLinePositonAdjust_Horizion(CurveLinePostion *record, bool leftPage)
{
    SpaceCurves &A = screenOf(record, leftPage);
    SpaceCurves &U = spreadOf(record, leftPage);
    const float bottom = leftPage ? record->leftBottomBorderGap : record->rightBottomBorderGap;
    const float top = leftPage ? record->leftTopBorderGap : record->rightTopBorderGap;
    if (A.empty())
        return;
    auto shift = [](std::vector<SPACEPoint> &c, float by) {
        for (SPACEPoint &p : c)
            p.y -= by;
    };
    const size_t last = A.size() - 1;
    if (bottom > -1000.0f) {
        shift(A[0], bottom);
        if (!U.empty())
            shift(U[0], bottom);
    }
    // With a single curve, first and last are the same, and it must not be shifted twice.
    if (top > -1000.0f && last > 0) {
        shift(A[last], top);
        if (last < U.size())
            shift(U[last], top);
    }
}

// Moves the right page so that its first curve starts where the left page's first curve ends: ends
// at 1480 and 1530 give a shift of 50. All right curves take that one shift, so the page keeps its
// shape, though other curves may not meet exactly. Photo positions stay untouched.
void RedLineDell::spreadLinePositonAdjust_RightToLeft(CurveLinePostion *record)
{
    if (record->leftSpreadLines.empty() || record->rightSpreadLines.empty()
        || record->leftSpreadLines[0].empty() || record->rightSpreadLines[0].empty())
        return;
    const float shift = record->rightSpreadLines[0].front().x - record->leftSpreadLines[0].back().x;
    for (std::vector<SPACEPoint> &c : record->rightSpreadLines)
        for (SPACEPoint &p : c)
            p.x -= shift;
}

float RedLineDell::calSreenHeight(float u, float v, const float *plane)
{
    return bookDetect.screenToHeight(u, v, plane);
}

float RedLineDell::screenToHeight_SpaceH(float u, float v, const float *plane)
{
    return bookDetect.screenToHeight(u, v, plane);
}

// Inverts the pinhole projection at a given depth: 200 pixels right of cx with fx = 1000 and Z =
// 500 gives x = 100. Each axis uses its own focal length here, unlike the unrolling, which uses fy
// for both.
SPACEPoint RedLineDell::screenToSpace_OnePt(float u, float v, float Z)
{
    const float xn = static_cast<float>((u - bookDetect.cx) / bookDetect.fx);
    const float yn = static_cast<float>((v - bookDetect.cy) / bookDetect.fy);
    return { xn * Z, yn * Z, Z };
}

// Z is the depth from the camera here too, not a height above a plane.
SPACEPoint RedLineDell::screenHeight_XYSpace(float u, float v, float Z)
{
    return screenToSpace_OnePt(u, v, Z);
}
