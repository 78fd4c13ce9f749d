// The spine of the open book, from the bends of the laser curves checked against the notches
// of the book outline.
#include "fingers/bookdetectfun.h"

#include "core/dipcrest.h"
#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kProfile = 240; // outline profile columns, 120 on each side of the spine

// First position in [from, to) of the sharpest bend of pts, 15 positions each way; from
// when nothing beats a straight run.
template<typename At> int sharpestBend(MathFun1 &math, int from, int to, At at)
{
    int best = from;
    float bestCos = -1.0f;
    for (int m = from; m < to; ++m) {
        const cv::Point p = at(m);
        const float c = math.calVecCos(math.getVectorByTwoPt(p, at(m - 15)),
                                       math.getVectorByTwoPt(p, at(m + 15)));
        if (c > bestCos) {
            bestCos = c;
            best = m;
        }
    }
    return best;
}

// True when the profile steps by at most 2 rows outside 5 columns around the corner.
bool flatAround(const int *profile, int corner)
{
    const int lo = corner - 40 > 0 ? corner - 40 : 1;
    const int hi = corner + 40 < kProfile ? corner + 40 : kProfile - 1;
    for (int r = lo + 1; r <= corner - 5; ++r)
        if (std::abs(profile[r] - profile[r + 1]) > 2)
            return false;
    for (int r = corner + 5; r <= hi - 1; ++r)
        if (std::abs(profile[r] - profile[r + 1]) > 2)
            return false;
    return true;
}

// The crest of the dip of an outline profile about at (down: rows grow towards the spine).
int crestOf(const int *profile, int at, bool down)
{
    const auto deeper
        = [&](int a, int b) { return down ? profile[a] > profile[b] : profile[a] < profile[b]; };
    return crestOfDip(at, std::max(15, at - 60), std::min(kProfile - 16, at + 60), 9, deeper,
                      [&](int x) { return profile[x]; });
}

} // namespace

CenterLineInfo BookDetectFun::centerLineDetect(const std::vector<std::vector<cv::Point>> &curves,
                                               cv::Mat mask, cv::Mat)
{
    CenterLineInfo info;
    info.centerPt = cv::Point(0, 0);
    info.borderCenterPt = cv::Point2f(-1.0f, 0.0f);
    info.leftPageDegree = 0.0f;
    info.rightPageDegree = 0.0f;
    cv::Point s[4];
    int idx[4] = { 0, 0, 0, 0 };
    const int count = std::min<int>(4, static_cast<int>(curves.size()));

    // Spine point per curve: the sharpest bend in the middle 40 % of its points.
    for (int k = 0; k < count; ++k) {
        const std::vector<cv::Point> &P = curves[k];
        const int n = static_cast<int>(P.size());
        if (n == 0)
            continue;
        const int E = static_cast<int>(0.3f * n);
        const int I = static_cast<int>(0.7f * n);
        int index = E;
        // Fewer than 50 points cannot hold the 15-point arms; the driver rejects them.
        if (E < I && E >= 15 && I - 1 + 15 < n)
            index = sharpestBend(mathFun1, E, I, [&](int m) { return P[m]; });
        idx[k] = index;
        s[k] = P[index];
    }

    // Consistency: indices far apart are pulled to 10 points from the most central one.
    if (std::abs(idx[0] - idx[1]) > 35 || std::abs(idx[1] - idx[2]) > 35
        || std::abs(idx[2] - idx[3]) > 35) {
        const int mid = count > 0 ? static_cast<int>(curves[0].size()) / 2 : 0;
        int ref = 0;
        int nearest = 100000;
        for (int k = 0; k < 4; ++k)
            if (std::abs(mid - idx[k]) < nearest) {
                nearest = std::abs(mid - idx[k]);
                ref = k;
            }
        const int ir = idx[ref];
        for (int k = 0; k < count; ++k) {
            const int nk = static_cast<int>(curves[k].size());
            if (nk == 0 || std::abs(ir - idx[k]) < 11)
                continue;
            idx[k] = std::clamp(ir - 10 * (ir > idx[k] ? 1 : -1), 0, nk - 1);
            s[k] = curves[k][idx[k]];
        }
    }

    // Direction of the spine from the curves' own spine points, upward steps only. Taken
    // before the outline re-picks them: points re-picked along the outline's line would
    // always agree with it, and a line through a ragged outline corner would vouch for itself.
    float sumX = 0.0f, sumY = 0.0f;
    bool summed = false;
    for (int k = 0; k < 3; ++k) {
        const cv::Point v = s[k + 1] - s[k];
        if (v.y <= 0) {
            sumX += static_cast<float>(v.x);
            sumY += static_cast<float>(v.y);
            summed = true;
        }
    }
    const float curveDeg = summed
        ? static_cast<float>(std::atan2(sumY / 3.0f, sumX / 3.0f) / 3.141593 * 180.0)
        : 0.0f;

    const cv::Point bendPts[4] = { s[0], s[1], s[2], s[3] };
    const int bendIdx[4] = { idx[0], idx[1], idx[2], idx[3] };

    const int H = mask.rows;
    const int W = mask.cols;
    const int x0 = s[0].x;
    const int x3 = s[3].x;
    // The window is kept inside the mask; profile columns outside it read its edge column.
    const int left = std::max(std::min(x0, x3) - 120, 0);
    const int right = std::min(std::max(x0, x3) + 120, W);
    float outlineDeg = 1000.0f;
    float Xb = 0.0f, Yb = 0.0f;
    if (left < right && H > 0) {
        // A band across the spine splits the background into a part above and one below.
        const int bandTop = static_cast<int>(0.35 * H);
        const int bandBottom = static_cast<int>(0.7 * H);
        if (bandTop < bandBottom)
            mask(cv::Range(bandTop, bandBottom), cv::Range(left, right)).setTo(255);

        // Notches of the outline: the lowest point above the book, the highest below it.
        cv::Mat inverse = 255 - mask(cv::Range::all(), cv::Range(left, right));
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(inverse, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        bool notches = false;
        cv::Point topNotch(-1000, -1000), bottomNotch(-1000, -1000);
        if (contours.size() == 2) {
            const int cy0 = static_cast<int>(RotatedBox::minAreaRect(contours[0]).center.y);
            const int cy1 = static_cast<int>(RotatedBox::minAreaRect(contours[1]).center.y);
            const std::vector<cv::Point> &upper = cy1 < cy0 ? contours[1] : contours[0];
            const std::vector<cv::Point> &lower = cy1 < cy0 ? contours[0] : contours[1];
            for (const cv::Point &p : upper)
                if (p.y > topNotch.y)
                    topNotch = p;
            bottomNotch = cv::Point(-1000, 100000);
            for (const cv::Point &p : lower)
                if (p.y < bottomNotch.y)
                    bottomNotch = p;
            notches = topNotch.y > 0 && bottomNotch.y < H;
        }
        const int topNotchCol = topNotch.x + left - (x3 - 120);
        const int bottomNotchCol = bottomNotch.x + left - (x0 - 120);

        int T[kProfile], B[kProfile];
        for (int c = 0; c < kProfile; ++c) {
            const int ct = std::clamp(x3 - 120 + c, 0, W - 1);
            const int cb = std::clamp(x0 - 120 + c, 0, W - 1);
            T[c] = 0;
            for (int r = 0; r < H; ++r)
                if (mask.at<uchar>(r, ct) == 255) {
                    T[c] = r;
                    break;
                }
            B[c] = 0;
            for (int r = H - 1; r >= 1; --r)
                if (mask.at<uchar>(r, cb) == 255) {
                    B[c] = r;
                    break;
                }
        }
        int topIdx = sharpestBend(mathFun1, 15, 225, [&](int m) { return cv::Point(m, T[m]); });
        int botIdx = sharpestBend(mathFun1, 15, 225, [&](int m) { return cv::Point(m, B[m]); });
        // The edges are judged smooth at their sharpest bends, the notch then taken at the
        // crest of the dip.
        const bool smooth = flatAround(T, topIdx) && flatAround(B, botIdx);
        topIdx = crestOf(T, topIdx, true);
        botIdx = crestOf(B, botIdx, false);
        int Yt = T[topIdx];
        int Ybi = B[botIdx];
        if (smooth) {
            if (notches && std::abs(topIdx - topNotchCol) <= 49
                && std::abs(botIdx - bottomNotchCol) <= 49) {
                topIdx = topNotchCol;
                Yt = topNotch.y;
                botIdx = bottomNotchCol;
                Ybi = bottomNotch.y;
            }
            const float Xt = static_cast<float>(topIdx + x3 - 120);
            Xb = static_cast<float>(botIdx + x0 - 120);
            Yb = static_cast<float>(Ybi);
            const float yt = static_cast<float>(Yt);
            // The spine line b x + a y + 1 = 0 through both ends.
            const float a = (Xt - Xb) / (Xb * yt - Yb * Xt + 1e-10f);
            const float b = -(a * yt + 1.0f) / (Xt + 1e-10f);
            const float norm = std::sqrt(a * a + b * b) + 1e-10f;
            for (int k = 0; k < count; ++k) {
                const int nk = static_cast<int>(curves[k].size());
                const int lo = std::max(idx[k] - 30, 0);
                const int hi = std::min(idx[k] + 30, nk - 1);
                if (lo >= hi) {
                    idx[k] = 0;
                } else {
                    float best = 100000.0f;
                    for (int j = lo; j < hi; ++j) {
                        const cv::Point &p = curves[k][j];
                        const float d = std::fabs(b * p.x + a * p.y + 1.0f) / norm;
                        if (d < best) {
                            best = d;
                            idx[k] = j;
                        }
                    }
                }
                if (nk > 0)
                    s[k] = curves[k][idx[k]];
            }
            outlineDeg = static_cast<float>(std::atan2(yt - Yb, Xt - Xb) / 3.141593 * 180.0);
        }
    }

    if (std::fabs(static_cast<double>(outlineDeg) - static_cast<double>(curveDeg)) < 2.2) {
        info.centerDegree = outlineDeg;
        info.borderCenterPt = cv::Point2f(Xb, Yb);
    } else {
        // The outline's line is rejected, and so are the points re-picked along it.
        info.centerDegree = curveDeg;
        for (int k = 0; k < 4; ++k) {
            s[k] = bendPts[k];
            idx[k] = bendIdx[k];
        }
    }
    for (int k = 0; k < 4; ++k)
        info.centerIndex[k] = idx[k];
    info.centerPt = s[0];
    return info;
}
