// Smoothing of the rotated laser curves and their resampling, page by page, at every image
// column: the screen lines, depth profiles and space lines of the curve record.
#include "fingers/bookdetectfun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kSpineWindow = 30; // points replaced by a parabola on each side of the spine
constexpr float kDropLimit = 24.6f; // largest rise of the parabola towards the spine

// The parabola through (from, ys[from]) with the curve's slope there and through the spine
// point, its rise capped; written over [from, spine) or (spine .. from], in float.
void spineParabola(float *ys, int s, bool left)
{
    const int L = left ? s - kSpineWindow : s + kSpineWindow;
    const float y0 = ys[L];
    const float g = left ? (ys[L] - ys[L - 5]) / 5.0f : (ys[L + 5] - ys[L]) / 5.0f;
    float t = ys[s];
    if (t - y0 > kDropLimit)
        t = y0 + kDropLimit;
    const int d = s - L;
    const float num = static_cast<float>(d) * g - (t - y0);
    const float A = static_cast<float>(
        num / (2.0 * L * d - (static_cast<double>(s) * s - static_cast<double>(L) * L) + 1e-7));
    const float B = g - 2.0f * A * static_cast<float>(L);
    const float C
        = y0 - A * static_cast<float>(L) * static_cast<float>(L) - B * static_cast<float>(L);
    if (left) {
        for (int x = L; x < s; ++x)
            ys[x] = B * x + A * static_cast<float>(x) * static_cast<float>(x) + C;
    } else {
        for (int x = L; x >= s; --x)
            ys[x] = B * x + A * static_cast<float>(x) * static_cast<float>(x) + C;
    }
}

} // namespace

BookDetectFun::SpaceCurves BookDetectFun::redLine_Smooth(const SpaceCurves &curves, int s,
                                                         BookHorizionLineInfo *borders)
{
    std::vector<int> valid;
    for (int e = 0; e < 4; ++e)
        if (borders[e].valid)
            valid.push_back(e);
    SpaceCurves out(curves.size());
    for (size_t u = 0; u < curves.size(); ++u) {
        const std::vector<SPACEPoint> &curve = curves[u];
        const int n = static_cast<int>(curve.size());
        std::vector<float> ys(static_cast<size_t>(n), 0.0f);
        // The driver guarantees 35 points on both sides of the spine; a shorter curve keeps
        // its rows.
        if (s >= 35 && s + 35 < n) {
            calDiffMoreOneVec(curve, ys.data(), s, s - 25, 0);
            calDiffMoreOneVec(curve, ys.data(), s, s + 25, n);
            spineParabola(ys.data(), s, true);
            spineParabola(ys.data(), s, false);
            const bool defect = curves.size() == valid.size() && borders[3 - valid[u]].hugeDefect;
            const float sigma = defect ? 6.0f : 1.0f;
            mathFun1.GaussianSmooth(ys.data(), s, sigma);
            mathFun1.GaussianSmooth(ys.data() + s, n - s, sigma);
        } else {
            for (int i = 0; i < n; ++i)
                ys[static_cast<size_t>(i)] = curve[static_cast<size_t>(i)].y;
        }
        out[u].reserve(curve.size());
        for (int i = 0; i < n; ++i)
            out[u].push_back({ curve[static_cast<size_t>(i)].x, ys[static_cast<size_t>(i)],
                               curve[static_cast<size_t>(i)].z });
    }
    return out;
}

std::vector<int> BookDetectFun::calDiffMoreOneVec(const std::vector<SPACEPoint> &curve, float *ys,
                                                  int a, int b, int c)
{
    const int n = static_cast<int>(curve.size());
    auto y = [&](int i) { return curve[static_cast<size_t>(i)].y; };
    auto jump
        = [&](int i) { return std::abs(static_cast<int>(y(i)) - static_cast<int>(y(i + 1))) > 1; };
    std::vector<int> jumps;
    if (c < a) {
        if (c <= b)
            for (int i = std::min(b, n - 2); i >= std::max(c, 0); --i) {
                ys[i] = y(i);
                if (jump(i))
                    jumps.push_back(i);
            }
        for (int i = std::max(b + 1, 0); i < std::min(a, n); ++i)
            ys[i] = y(i);
    } else {
        const int last = std::min(c, n) - 1;
        if (b < last)
            for (int i = std::max(b, 0); i < last; ++i) {
                ys[i] = y(i);
                if (jump(i))
                    jumps.push_back(i);
            }
        if (last >= 0)
            ys[last] = y(last);
        if (a <= b)
            for (int i = std::max(a, 0); i <= std::min(b, last); ++i)
                ys[i] = y(i);
    }
    // Repair: each group of jumps less than 5 apart becomes a straight piece, 4 points wider
    // on each side.
    size_t g = 0;
    while (g < jumps.size()) {
        size_t e = g;
        while (e + 1 < jumps.size() && std::abs(jumps[e + 1] - jumps[e]) < 5)
            ++e;
        const int p = std::max(jumps[g] - 4, 0);
        const int q = std::min(jumps[e] + 4, n - 1);
        const std::vector<float> line = mathFun1.getLineYByTowPoint(
            curve[static_cast<size_t>(p)].x, y(p), curve[static_cast<size_t>(q)].x, y(q));
        for (int k = 0; k < static_cast<int>(line.size()) && k < n - p; ++k)
            ys[p + k] = line[static_cast<size_t>(k)];
        g = e + 1;
    }
    return jumps;
}

namespace {

// Where the pages meet on the laser curves: the fold is the deepest line of the spread, where
// each curve's row turns. Per curve, the vertex of a parabola fitted to its rows over 16
// points on each side, recentred on it three times within 20 points of the spine index; the
// median over the curves. The spine index itself is a bend read with long arms, and may lie
// some columns beside the fold. -1 when no curve has a turn there.
float foldColumn(const BookDetectFun::SpaceCurves &raw, int s)
{
    constexpr int kArm = 16;
    constexpr int kReach = 20;
    std::vector<float> folds;
    for (const std::vector<SPACEPoint> &c : raw) {
        const int n = static_cast<int>(c.size());
        if (s - kReach - kArm < 0 || s + kReach + kArm >= n)
            continue;
        int centre = s;
        double vertex = -1.0;
        for (int pass = 0; pass < 3; ++pass) {
            // Least squares in t = x - x(centre): rows = a t^2 + b t + c.
            const double x0 = c[static_cast<size_t>(centre)].x;
            cv::Matx33d A = cv::Matx33d::zeros();
            cv::Vec3d r(0.0, 0.0, 0.0);
            for (int j = centre - kArm; j <= centre + kArm; ++j) {
                const double t = c[static_cast<size_t>(j)].x - x0;
                const cv::Vec3d v(t * t, t, 1.0);
                A += v * v.t();
                r += v * static_cast<double>(c[static_cast<size_t>(j)].y);
            }
            cv::Vec3d q;
            if (!cv::solve(A, r, q, cv::DECOMP_CHOLESKY) || std::fabs(q[0]) < 1e-6) {
                vertex = -1.0;
                break;
            }
            vertex = x0 - q[1] / (2.0 * q[0]);
            // The point nearest the vertex, kept within reach of the spine index.
            int next = centre;
            for (int j = s - kReach; j <= s + kReach; ++j)
                if (std::fabs(c[static_cast<size_t>(j)].x - vertex)
                    < std::fabs(c[static_cast<size_t>(next)].x - vertex))
                    next = j;
            if (std::fabs(c[static_cast<size_t>(next)].x - vertex) > 2.0) {
                vertex = -1.0;
                break;
            }
            centre = next;
        }
        if (vertex >= 0.0)
            folds.push_back(static_cast<float>(vertex));
    }
    if (folds.empty())
        return -1.0f;
    std::nth_element(folds.begin(), folds.begin() + static_cast<long>(folds.size() / 2),
                     folds.end());
    return folds[folds.size() / 2];
}

} // namespace

void BookDetectFun::redLineCB_Smooth(cv::Mat, SpaceCurves *imageCurves, SpaceCurves *,
                                     cv::Point2f imageSpine, cv::Point2f spaceSpine, int s,
                                     BookHorizionLineInfo *borders, CenterLineInfo spine,
                                     CurveLinePostion *record)
{
    const SpaceCurves sm = redLine_Smooth(*imageCurves, s, borders);
    Curves2f flat(sm.size());
    for (size_t c = 0; c < sm.size(); ++c)
        for (const SPACEPoint &p : sm[c])
            flat[c].emplace_back(p.x, p.y);
    const Curves2f back = enlargeCurvesF(imageCurveBackRotate(flat, imageSpine, s, spine));
    // Without the bottom line the lowest curve is the second line from the bottom.
    SpaceCurves space = imageCoorToSpaceF(back, borders[3].valid ? 0 : 1);
    spaceCurveRotate(&space, spaceSpine, s, spine);
    screenLineToInter(flat, space, record, s, foldColumn(*imageCurves, s));
    record->leftSpaceLines = imageCoorToSpaceByHeight(record->leftScreenLines, record->leftDepths);
    record->rightSpaceLines
        = imageCoorToSpaceByHeight(record->rightScreenLines, record->rightDepths);
}

void BookDetectFun::screenLineToInter(const Curves2f &curves, const SpaceCurves &spaceCurves,
                                      CurveLinePostion *record, int s, float fold)
{
    if (curves.empty() || s < 5 || s + 4 >= static_cast<int>(curves[0].size()))
        return;
    const std::vector<cv::Point2f> &c0 = curves[0];
    int lx = static_cast<int>(c0[static_cast<size_t>(s - 5)].x);
    int rx = static_cast<int>(c0[static_cast<size_t>(s + 3)].x);
    int ps = static_cast<int>(c0.front().x);
    int pe = static_cast<int>(c0.back().x);
    for (const std::vector<cv::Point2f> &c : curves) {
        if (c.empty())
            continue;
        if (c.front().x > ps)
            ps = static_cast<int>(c.front().x);
        if (c.back().x < pe)
            pe = static_cast<int>(c.back().x);
        const int n = static_cast<int>(c.size());
        for (int i = std::min(s - 2, n - 1); i >= 2; --i)
            if (c[i].x - c[i - 1].x < 1.8f) {
                if (c[i - 1].x < lx)
                    lx = static_cast<int>(c[i - 1].x);
                break;
            }
        for (int j = s + 4; j < n; ++j)
            if (c[j - 1].x - c[j].x < 1.8f) {
                if (c[j].x > rx)
                    rx = static_cast<int>(c[j].x);
                break;
            }
    }
    // Both pages to the fold where it is found: each keeps its paper up to where the other's
    // begins, and none of the other's.
    if (fold >= 0.0f) {
        lx = static_cast<int>(std::lround(fold));
        rx = lx;
    }
    screenLineToInter_PerPage(curves, spaceCurves, &record->leftScreenLines, &record->leftDepths, 0,
                              ps, lx);
    screenLineToInter_PerPage(curves, spaceCurves, &record->rightScreenLines, &record->rightDepths,
                              0, rx, pe);
}

void BookDetectFun::screenLineToInter_PerPage(const Curves2f &curves,
                                              const SpaceCurves &spaceCurves, SpaceCurves *out,
                                              std::vector<float> *depths, int, int first, int end)
{
    out->assign(curves.size(), {});
    depths->clear();
    for (size_t c = 0; c < curves.size() && c < spaceCurves.size(); ++c) {
        const std::vector<cv::Point2f> &P = curves[c];
        const int count = static_cast<int>(std::min(P.size(), spaceCurves[c].size()));
        if (count == 0)
            continue;
        auto z = [&](int i) { return spaceCurves[c][static_cast<size_t>(i)].z; };
        std::vector<SPACEPoint> &curve = (*out)[c];
        curve.reserve(static_cast<size_t>(std::max(end - first, 0)));
        int n = 0;
        for (int X = first; X < end; ++X) {
            const float fX = static_cast<float>(X);
            int b = 0;
            if (P[n].x > fX) {
                b = n;
            } else {
                for (int i = n + 1; i < count; ++i)
                    if (P[i].x > fX) {
                        b = i;
                        break;
                    }
            }
            if (b == 0 || b == n || b == count - 1) {
                curve.push_back({ fX, P[b].y, z(b) });
                continue;
            }
            int j = 0;
            for (int i = b - 1; i >= 0; --i)
                if (P[i].x <= fX) {
                    j = i;
                    break;
                }
            const float w = (fX - P[j].x) / (P[b].x - P[j].x);
            curve.push_back({ fX, P[j].y + (P[b].y - P[j].y) * w, z(j) + (z(b) - z(j)) * w });
            n = j;
        }
    }
    if (out->empty())
        return;
    const std::vector<SPACEPoint> &head = out->front();
    for (size_t i = 0; i < head.size(); ++i) {
        float sum = 0.0f;
        int k = 0;
        for (const std::vector<SPACEPoint> &curve : *out)
            if (i < curve.size()) {
                sum += curve[i].z;
                ++k;
            }
        depths->push_back(sum / static_cast<float>(k));
    }
    mathFun1.GaussianSmooth(depths->data(), static_cast<int>(depths->size()), 2.0f);
}

void BookDetectFun::smoothLineCenterRegion(float *ys, int, int s, bool left)
{
    spineParabola(ys, s, left);
}
