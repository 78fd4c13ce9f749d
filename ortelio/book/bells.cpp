// RoughDetect: bell-curve smoothing of a page's top and bottom edge profiles.
#include "book/roughdetect.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The slope divisor 15.0f in smoothLineByBell is this same distance written out, so the two must
// change together.
constexpr int kStep = 15; // columns between samples and between knots

// Single-precision slope k = (yb - ya) / (xb - xa) drawn from xa up to xb - 1.
void drawLine(int *profile, int xa, int ya, int xb, int yb)
{
    // Column xb is left to the next segment. The cast truncates, so a line from 10 to 12 over 15
    // columns reads 10 up to its column 7 and 11 from column 8 on.
    const float k = static_cast<float>(static_cast<double>(yb - ya) / (xb - xa));
    for (int t = 0; t < xb - xa; ++t)
        profile[xa + t] = static_cast<int>(static_cast<float>(t) * k + static_cast<float>(ya));
}

} // namespace

// smoothLineByBell accepts a crest only in the right-hand part of a profile, so the other page's
// arrays are mirrored in place, smoothed, and mirrored back to the caller's column order.
void RoughDetect::smoothLineByBells(int *topEdge, int *bottomEdge, int columnCount, bool isLeftPage)
{
    if (topEdge == nullptr || bottomEdge == nullptr || columnCount <= 0)
        return;
    if (isLeftPage) {
        smoothLineByBell(topEdge, columnCount, false);
        smoothLineByBell(bottomEdge, columnCount, true);
        return;
    }
    std::reverse(topEdge, topEdge + columnCount);
    std::reverse(bottomEdge, bottomEdge + columnCount);
    smoothLineByBell(topEdge, columnCount, false);
    smoothLineByBell(bottomEdge, columnCount, true);
    std::reverse(topEdge, topEdge + columnCount);
    std::reverse(bottomEdge, bottomEdge + columnCount);
}

void RoughDetect::smoothLineByBell(int *edgeProfile, int columnCount, bool isBottom)
{
    const int n = columnCount;
    if (edgeProfile == nullptr || n <= 0)
        return;
    int pivot = 0;
    // The crest is the smallest value of a top edge and the largest of a bottom edge. Equal values
    // move the pivot on, so the last such column wins.
    int extreme = isBottom ? -1 : 1000000;
    for (int i = 0; i < n; ++i) {
        if (isBottom ? edgeProfile[i] >= extreme : edgeProfile[i] <= extreme) {
            extreme = edgeProfile[i];
            pivot = i;
        }
    }
    // With 1000 columns the crest must lie within columns 600 to 920; otherwise the profile is
    // returned untouched, without even the final Gaussian.
    if (pivot < 0.6 * n || pivot > 0.92 * n)
        return;

    std::vector<int> samples;
    for (int x = 0; x <= pivot; x += kStep)
        samples.push_back(edgeProfile[x]);
    std::vector<float> slope;
    // Positive where the value falls towards the next sample, the opposite sign of dy/dx; the
    // control points below depend on that.
    for (size_t j = 0; j + 1 < samples.size(); ++j)
        slope.push_back(static_cast<float>(samples[j] - samples[j + 1]) / 15.0f);
    const int slopes = static_cast<int>(slope.size());

    std::set<int> breaks;
    // Each slope is compared with the three after it, so fewer than four slopes give no breaks. A
    // change of 2 rows per 15 columns (0.133) is too flat to start one, 3 rows (0.2) is enough.
    // The slopes must then differ by 5 rows (0.333), as 4 (0.267) stays under the limit.
    for (int j = 0; j <= slopes - 4; ++j) {
        const float sj = slope[static_cast<size_t>(j)];
        if (std::fabs(sj) < 0.134f)
            continue;
        bool jumps = false;
        for (int q = 1; q <= 3; ++q)
            jumps = jumps || std::fabs(sj - slope[static_cast<size_t>(j + q)]) > 0.268f;
        if (jumps)
            for (int q = 0; q <= 3; ++q)
                breaks.insert(j + q);
    }
    // The set is sorted, so one pass merges breaks up to 2 apart: 4..7 and 9..12 become 4..12,
    // while 4..7 and 10..13 stay separate.
    std::vector<std::pair<int, int>> groups;
    for (int b : breaks) {
        if (!groups.empty() && b - groups.back().second <= 2)
            groups.back().second = b;
        else
            groups.emplace_back(b, b);
    }

    // Bells join the profile before and after each stretch of breaks; their control points
    // lie on the profile's continuation at both ends.
    std::vector<std::vector<cv::Point2f>> bells;
    for (const auto &[f, g] : groups) {
        // The control points read slopes f - 1 and g + 2, so a stretch too near either end of the
        // slopes gets no bell.
        if (f < 1 || g > slopes - 3)
            continue;
        // For breaks 4..7 the bell runs from column 60 to 135, d is 22.5 and the control points
        // sit at 82.5 and 112.5. The next group starts at g + 3 or later, so bells don't overlap.
        const int x0 = kStep * f;
        const int x3 = kStep * (g + 2);
        const float y0 = static_cast<float>(edgeProfile[x0]);
        const float y3 = static_cast<float>(edgeProfile[x3]);
        const float d = static_cast<float>(0.3 * (x3 - x0));
        const cv::Point2f c1(static_cast<float>(x0) + d,
                             y0 - slope[static_cast<size_t>(f - 1)] * d);
        const cv::Point2f c2(static_cast<float>(x3) - d,
                             y3 + slope[static_cast<size_t>(g + 2)] * d);
        bells.push_back(drawBellLine(cv::Point2f(static_cast<float>(x0), y0),
                                     cv::Point2f(static_cast<float>(x3), y3), c1, c2));
    }
    for (const std::vector<cv::Point2f> &bell : bells) {
        for (const cv::Point2f &p : bell) {
            const int x = static_cast<int>(p.x);
            if (x >= 0 && x < n)
                edgeProfile[x] = static_cast<int>(p.y);
        }
    }

    // Straight lines between knots every 15 columns, then a wide Gaussian. The spine side
    // keeps its own shape: a chord from the crest down to the spine would lie off the edge's
    // shoulder and bend the text lines there.
    std::vector<int> knots;
    // All knots are read before any line is drawn. Columns after the last knot keep their values:
    // with n = 100 that is 90 to 99.
    for (int x = 0; x < n; x += kStep)
        knots.push_back(edgeProfile[x]);
    for (size_t j = 0; j + 1 < knots.size(); ++j) {
        const int xa = kStep * static_cast<int>(j);
        drawLine(edgeProfile, xa, knots[j], xa + kStep, knots[j + 1]);
    }
    smoothArray_Guass(edgeProfile, n, 31);
}

// Samples a cubic Bezier curve at 101 parameters and resamples it to one point per whole column,
// followed by the end point itself.
std::vector<cv::Point2f> RoughDetect::drawBellLine(cv::Point2f startPoint, cv::Point2f endPoint,
                                                   cv::Point2f control1, cv::Point2f control2)
{
    std::vector<cv::Point2f> kept;
    for (int i = 0; i <= 100; ++i) {
        const float t = i == 100 ? 1.0f : static_cast<float>(i) * 0.01f;
        const float u = 1.0f - t;
        const cv::Point2f p = u * u * u * startPoint + 3.0f * u * u * t * control1
            + 3.0f * u * t * t * control2 + t * t * t * endPoint;
        // Points that don't advance in x are dropped, so x strictly increases and the
        // interpolation below has no zero divisor.
        if (kept.empty() || p.x > kept.back().x)
            kept.push_back(p);
    }

    std::vector<cv::Point2f> stations { kept.front() };
    size_t k = 0;
    for (size_t l = 1; l < kept.size(); ++l) {
        const float X = static_cast<float>(static_cast<int>(kept[l].x));
        const cv::Point2f ref = kept[k];
        if (X - ref.x > 0.0f) {
            stations.emplace_back(X,
                                  ref.y + (kept[l].y - ref.y) * (X - ref.x) / (kept[l].x - ref.x));
            // k moves one point per station, not per curve point, so ref may lie several points
            // behind l.
            ++k;
        }
    }

    std::vector<cv::Point2f> out;
    for (size_t i = 0; i + 1 < stations.size(); ++i) {
        const int xa = static_cast<int>(stations[i].x);
        const int xb = static_cast<int>(stations[i + 1].x);
        const float ya = stations[i].y;
        const float yb = stations[i + 1].y;
        // Two stations in the same column give xb - xa = 0 and add nothing.
        for (int u = 0; u < xb - xa; ++u) {
            const float frac = static_cast<float>(static_cast<double>(u) / (xb - xa));
            out.emplace_back(static_cast<float>(xa + u), ya + (yb - ya) * frac);
        }
    }
    out.push_back(endPoint);
    return out;
}

void RoughDetect::smoothArray_Guass(int *values, int valueCount, int aperture)
{
    if (values == nullptr || valueCount <= 0 || aperture < 1 || aperture % 2 == 0)
        return;
    cv::Mat row(1, valueCount, CV_32F);
    for (int i = 0; i < valueCount; ++i)
        row.at<float>(0, i) = static_cast<float>(values[i]);
    // The kernel reaches 15 columns each way, about half its sigma of 31, so it is close to a
    // plain average: the outermost weight is about 0.89 of the centre's. Replicated borders make
    // the vertical pass neutral on a single row.
    cv::GaussianBlur(row, row, cv::Size(aperture, aperture), 31.0, 0.7, cv::BORDER_REPLICATE);
    for (int i = 0; i < valueCount; ++i)
        values[i] = static_cast<int>(row.at<float>(0, i));
}
