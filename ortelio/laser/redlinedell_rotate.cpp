// The laser curves in the frame of each page: rotation about the spine, the spine found
// again on the rotated curves, trimming to a common window around it and the page bevel.
#include "laser/redlinedell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Turns the image curves point by point, with one angle before the spine's index and another from
// it on, so a point's index, not its x, decides its page. getBorderOrgTanV runs the chain: it
// rotates, stops if a spine index lies outside its curves, has curveAdjust cut the kept curves to
// one length with the spine at one shared index, then passes their depths to calBookBeveledge,
// which searches both outer ends. The list of kept curve numbers ties trimmed curves back to their
// border entries. reAdjustCenterInfo stands outside that chain and moves the spine indices onto
// rotated curves.
RedLineDell::SpaceCurves
RedLineDell::imageCurveRotate(const std::vector<std::vector<cv::Point>> &curves, cv::Point2f centre,
                              int split, const CenterLineInfo &spine)
{
    const float left = spine.centerBackRadian + spine.leftPageBackRadian;
    const float right = spine.centerBackRadian + spine.rightPageBackRadian;
    SpaceCurves out(curves.size());
    for (size_t c = 0; c < curves.size(); ++c) {
        out[c].reserve(curves[c].size());
        for (size_t j = 0; j < curves[c].size(); ++j) {
            const cv::Point2f p = mathFun.pointReverseRatito(
                cv::Point2f(curves[c][j]), centre, static_cast<int>(j) < split ? left : right);
            // Depth stays 0 here; getBorderOrgTanV copies it in from the space curves after
            // trimming.
            out[c].push_back({ p.x, p.y, 0.0f });
        }
    }
    return out;
}

// Rotates the border's centre point about the old spine point and takes, on each of the first four
// curves, the first segment whose x range holds it. A curve without such a segment keeps its
// former index. Without a border centre (x not above 0) nothing changes.
void RedLineDell::reAdjustCenterInfo(SpaceCurves rotated, SpaceCurves space, CenterLineInfo *spine,
                                     cv::Point2f *imageSpine, cv::Point2f *spaceSpine, float angle)
{
    if (!(spine->borderCenterPt.x > 0.0f))
        return;
    // Computed before the loop, because the loop overwrites centerPt, the centre of this rotation.
    const cv::Point2f p
        = mathFun.pointReverseRatito(spine->borderCenterPt, cv::Point2f(spine->centerPt), angle);
    for (size_t i = 0; i < rotated.size() && i < 4; ++i) {
        const std::vector<SPACEPoint> &curve = rotated[i];
        const int n = static_cast<int>(curve.size());
        if (n >= 100 && n <= 200)
            continue;
        // The spine is not looked for within 100 points of either end, so a curve of 200 points or
        // fewer has no candidates.
        for (int j = 100; j < n - 100; ++j)
            if (curve[static_cast<size_t>(j)].x <= p.x
                && p.x <= curve[static_cast<size_t>(j) + 1].x) {
                spine->centerIndex[i] = j;
                const int i0 = spine->centerIndex[0];
                if (!rotated[0].empty() && i0 >= 0 && i0 < static_cast<int>(rotated[0].size()))
                    spine->centerPt
                        = cv::Point(static_cast<int>(rotated[0][static_cast<size_t>(i0)].x),
                                    static_cast<int>(rotated[0][static_cast<size_t>(i0)].y));
                break;
            }
    }
    const int i0 = spine->centerIndex[0];
    if (!rotated.empty() && i0 >= 0 && i0 < static_cast<int>(rotated[0].size()))
        *imageSpine = cv::Point2f(rotated[0][static_cast<size_t>(i0)].x,
                                  rotated[0][static_cast<size_t>(i0)].y);
    if (!space.empty() && i0 >= 0 && i0 < static_cast<int>(space[0].size()))
        *spaceSpine
            = cv::Point2f(space[0][static_cast<size_t>(i0)].x, space[0][static_cast<size_t>(i0)].y);
}

// Cuts each kept curve to L points before its spine and R from it on, the most that all of them
// can give. Spines at 300 and 320 in curves of 700 and 690 points give L = 300 and R = min(399,
// 369) = 369: the slices start at 0 and 20 and both hold 669 points.
int RedLineDell::curveAdjust(SpaceCurves *space, SpaceCurves *rotated, std::vector<int> *adjusted,
                             CenterLineInfo spine, BookHorizionLineInfo *borders)
{
    const int n = static_cast<int>(std::min<size_t>(space->size(), 4));
    // Border entries run opposite to the curves: of four curves, curve 0 reads borders[3].
    auto kept = [&](int k) { return borders[n - 1 - k].valid; };
    int L = 100000;
    int R = 1000000;
    for (int k = 0; k < n; ++k)
        if (kept(k)) {
            L = std::min(L, spine.centerIndex[k]);
            R = std::min(R,
                         static_cast<int>((*space)[static_cast<size_t>(k)].size()) - 1
                             - spine.centerIndex[k]);
        }
    SpaceCurves newSpace, newRotated;
    for (int k = 0; k < n; ++k) {
        if (!kept(k))
            continue;
        const int from = spine.centerIndex[k] - L;
        const int to = spine.centerIndex[k] + R;
        const std::vector<SPACEPoint> &s = (*space)[static_cast<size_t>(k)];
        const std::vector<SPACEPoint> &r = (*rotated)[static_cast<size_t>(k)];
        // The driver checks that every index lies inside both curves.
        newSpace.emplace_back(s.begin() + from, s.begin() + to);
        newRotated.emplace_back(r.begin() + from, r.begin() + to);
        adjusted->push_back(k);
    }
    *space = std::move(newSpace);
    *rotated = std::move(newRotated);
    // The spine's index in every trimmed curve; with no curve kept it is still the starting 100000
    // and both lists are empty.
    return L;
}

// Finds, on each curve and side, where a restless outer stretch of depth gives way to a calm inner
// one. The positions accepted on several curves then give each side its cut index and slope.
void RedLineDell::calBookBeveledge(const std::vector<std::vector<float>> &depths,
                                   const SpaceCurves &rotated, int *window,
                                   const std::vector<int> &adjusted, BookHorizionLineInfo *borders,
                                   float *slopes)
{
    const double px = bookDetect.distanceScale;
    const int size0 = depths.empty() ? 0 : static_cast<int>(depths[0].size());
    const int m = static_cast<int>(static_cast<float>(size0) * 0.117f);
    const int g = static_cast<int>(10 * px);
    const int medianWindow = static_cast<int>(8 * px);
    // raw keeps rejected positions too: they can still back up a single accepted one below.
    int raw[2][4], accepted[2][4];
    std::fill(&raw[0][0], &raw[0][0] + 8, -1);
    std::fill(&accepted[0][0], &accepted[0][0] + 8, -1);
    const size_t curves = std::min({ depths.size(), adjusted.size(), rotated.size(), size_t(4) });
    std::vector<float> p(static_cast<size_t>(std::max(m, 0)));
    std::vector<double> S(p.size() + 1);
    for (size_t h = 0; h < curves; ++h) {
        // Goes by the original curve number: if curve 1 was dropped, h = 1 is curve 2 and reads
        // entry 1.
        const int entry = 3 - adjusted[h];
        if (entry < 0 || entry > 3 || !borders[entry].inside)
            continue;
        const std::vector<float> &d = depths[h];
        const int size = static_cast<int>(d.size());
        if (size < m)
            continue;
        for (int side = 0; side < 2; ++side) {
            // Both sides are read from the outer end inward, so one search serves both; index
            // below turns the right side back.
            for (int i = 0; i < m; ++i)
                p[static_cast<size_t>(i)]
                    = side == 0 ? d[static_cast<size_t>(i)] : d[static_cast<size_t>(size - 1 - i)];
            bookDetect.mathFun1.smoothFloatArray_Median(p.data(), m, medianWindow);
            // Prefix sums give each window's mean by one subtraction, whatever g is.
            S[0] = 0.0;
            for (int i = 0; i < m; ++i)
                S[static_cast<size_t>(i) + 1]
                    = S[static_cast<size_t>(i)] + p[static_cast<size_t>(i)];
            int k = g;
            double best = 0.0;
            for (int c = g; c < m - g; ++c) {
                const double meanL
                    = (S[static_cast<size_t>(c)] - S[static_cast<size_t>(c - g)]) / g;
                const double meanR
                    = (S[static_cast<size_t>(c + g)] - S[static_cast<size_t>(c)]) / g;
                double devL = 0.0, devR = 0.0;
                for (int e = 0; e < g; ++e) {
                    devL += std::fabs(meanL - p[static_cast<size_t>(c - e)]);
                    devR += std::fabs(meanR - p[static_cast<size_t>(c + e)]);
                }
                // Mean deviations of 1.0 outside and 0.5 inside score 1.0 - 0.61 = 0.39, above the
                // 0.33 asked for below.
                const double score = devL / g - 1.22 * devR / g;
                if (score > best) {
                    best = score;
                    k = c;
                }
            }
            // The depth must also fall by 2.5 towards the bevel, compared at two points outside
            // it: with px = 2 and k = 60 these are 56 and 26. The clamps keep both inside the
            // profile.
            const int c1 = std::max(static_cast<int>(k - 2 * px), 0);
            const int c2 = std::max(static_cast<int>(c1 - 15 * px), 0);
            const bool ok = k < m && best >= 0.33
                && p[static_cast<size_t>(c2)] - p[static_cast<size_t>(c1)] >= 2.5f;
            const int index = side == 0 ? k : size - 1 - k;
            raw[side][h] = index;
            accepted[side][h] = ok ? index : -1;
        }
    }

    for (int side = 0; side < 2; ++side) {
        // Bevel line across the accepted curves, against the first of them.
        int ref = -1;
        float sum = 0.0f;
        int terms = 0;
        int acceptedCount = 0;
        int acceptedSum = 0;
        int single = -1;
        for (size_t h = 0; h < curves; ++h) {
            const int a = accepted[side][h];
            if (a < 0)
                continue;
            ++acceptedCount;
            acceptedSum += a;
            single = a;
            if (ref < 0) {
                ref = static_cast<int>(h);
                continue;
            }
            const int r = accepted[side][ref];
            if (r >= static_cast<int>(rotated[h].size()))
                continue;
            // Both rows are taken at the reference's index r, so equal bevel positions give
            // exactly 90 degrees when the reference has the larger row.
            const int Y
                = static_cast<int>(rotated[static_cast<size_t>(ref)][static_cast<size_t>(r)].y);
            const int Yh = static_cast<int>(rotated[h][static_cast<size_t>(r)].y);
            sum += static_cast<float>(
                std::atan2(static_cast<float>(Y - Yh), static_cast<float>(r - a)) * 180.0f
                / 3.14159f);
            ++terms;
        }
        // Only 0.35 of the tilt is used, and the 1.5 degree limit applies after that, so a mean
        // tilt beyond about 4.3 degrees gives slope 0.
        const float angle = terms > 0 ? (sum / terms - 90.0f) * 0.35f : 0.0f;
        slopes[side] = std::fabs(angle) < 1.5f ? std::tan(angle * 3.14159f / 180.0f) : 0.0f;

        const int fallback = side == 0 ? 2 : size0 - 2;
        int cut = fallback;
        if (acceptedCount >= 2) {
            cut = side == 0 ? static_cast<int>(acceptedSum / acceptedCount + 3 * px)
                            : static_cast<int>(acceptedSum / acceptedCount - px);
        } else if (acceptedCount == 1) {
            // The count includes the accepted curve itself, so two more must lie within 30 points:
            // raw 40, 45, 60 and 90 around 40 give 3, and the cut is 40.
            int near = 0;
            for (size_t h = 0; h < curves; ++h)
                near += raw[side][h] > 0 && std::abs(raw[side][h] - single) < 30;
            if (near > 2)
                cut = single;
        }
        window[side] = cut;
    }
}

void RedLineDell::getBorderOrgTanV(const std::vector<std::vector<cv::Point>> &curves,
                                   SpaceCurves space, cv::Point spinePt, int, CenterLineInfo spine,
                                   BookHorizionLineInfo *borders)
{
    // spine is a copy, so the caller's angles stay; with all three at zero both pages turn by the
    // same angle.
    spine.centerBackRadian = spine.leftPageBackRadian = spine.rightPageBackRadian = 0.0f;
    SpaceCurves rotated
        = imageCurveRotate(curves, cv::Point2f(spinePt), spine.centerIndex[0], spine);
    // curveAdjust builds iterators from these indices unchecked, so one bad index ends the work,
    // even on a curve that would be dropped.
    for (size_t k = 0; k < space.size() && k < rotated.size() && k < 4; ++k)
        if (spine.centerIndex[k] < 0
            || spine.centerIndex[k]
                >= static_cast<int>(std::min(space[k].size(), rotated[k].size())))
            return;
    std::vector<int> adjusted;
    curveAdjust(&space, &rotated, &adjusted, spine, borders);
    std::vector<std::vector<float>> depths(space.size());
    for (size_t c = 0; c < space.size(); ++c)
        for (size_t j = 0; j < space[c].size(); ++j) {
            depths[c].push_back(space[c][j].z);
            rotated[c][j].z = space[c][j].z;
        }
    int window[2];
    float slopes[2];
    calBookBeveledge(depths, rotated, window, adjusted, borders, slopes);
}
