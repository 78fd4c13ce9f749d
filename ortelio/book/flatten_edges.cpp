// RoughDetect: smoothing of traced page edges and the rake search of the strip flattening.
#include "book/roughdetect.h"

#include "core/mathfun.h"

#include <algorithm>
#include <cstdlib>

void RoughDetect::smoothArray_Median(int *values, int valueCount, int windowSize)
{
    MathFun1().smoothArray_Median(values, valueCount, windowSize);
}

// Resamples the middle of the array at every fifth value, drops samples that break the local
// trend, then rewrites the array in place as straight lines between the kept ones. The margins at
// both ends keep their values.
void RoughDetect::smoothArray_Linear(int *values, int valueCount)
{
    if (values == nullptr || valueCount <= 0)
        return;
    const int N = static_cast<int>(0.13 * valueCount);
    // For 210 values N is 27 and M is 31, while S gets 32 samples, so indexes below M are always
    // valid.
    const int M = (valueCount - 2 * N) / 5;
    std::vector<int> S;
    for (int k = 0; N + 5 * k < valueCount - N; ++k)
        S.push_back(values[N + 5 * k]);
    std::vector<bool> outlier(S.size(), false);

    if (M >= 16) {
        // The trend window reads samples j - 8 to j + 7, so these bounds keep it within 0 to M -
        // 1.
        for (int j = 8; j <= M - 8; ++j) {
            const int p = S[static_cast<size_t>(j)];
            const int next = S[static_cast<size_t>(j + 1)];
            const int prev = S[static_cast<size_t>(j - 1)];
            if (!(next - p > 2 || p - prev > 2 || (p - prev) * (next - p) < 0))
                continue;
            int up = 0;
            int down = 0;
            for (int k = j - 8; k <= j + 6; ++k) {
                // A level step counts both ways, so up and down differ only by strict rises
                // against strict falls.
                up += S[static_cast<size_t>(k + 1)] >= S[static_cast<size_t>(k)];
                down += S[static_cast<size_t>(k + 1)] <= S[static_cast<size_t>(k)];
            }
            const int back3 = S[static_cast<size_t>(j - 3)];
            const int ahead2 = S[static_cast<size_t>(j + 2)];
            const int ahead3 = S[static_cast<size_t>(j + 3)];
            bool out = false;
            // On a rising trend a sample is dropped when it lies below the one three earlier or
            // above one two or three later; a falling trend mirrors this.
            if (up > down)
                out = p < back3 || ahead2 < p || ahead3 < p;
            else if (up == down)
                out = next - p > 4 || p - prev > 4;
            else
                out = p > back3 || ahead2 > p || ahead3 > p;
            outlier[static_cast<size_t>(j)] = out;
        }
    }
    if (M < 2)
        return;
    // Sample 0 and sample M - 1 are never marked, so the lines always run from the first to the
    // last of these.
    int a = 0;
    for (int k = 1; k <= M - 1; ++k) {
        if (outlier[static_cast<size_t>(k)])
            continue;
        const int sa = S[static_cast<size_t>(a)];
        const float slope = static_cast<float>(static_cast<double>(S[static_cast<size_t>(k)] - sa)
                                               / (5.0 * (k - a)));
        // The end point is left to the next line's t = 0. With samples 10 and 20 two steps apart
        // the slope is 1 and the ten values become 10 to 19.
        for (int t = 0; t < 5 * (k - a); ++t)
            values[N + 5 * a + t]
                = static_cast<int>(static_cast<float>(t) * slope + static_cast<float>(sa));
        a = k;
    }
}

// Looks in the outer quarter of the page for the column where each edge, nearly level on its inner
// side, starts bending towards the page's middle height, and averages the two columns found.
void RoughDetect::bookHorizionBorderCalByRake(int *topEdge, int *bottomEdge, int columnCount,
                                              bool isLeftPage, int *rakeColumn)
{
    const int n = columnCount;
    const int c = static_cast<int>(0.25 * n);
    // Fewer than 104 columns leave no candidate with 25 samples on either side.
    if (c < 26 || rakeColumn == nullptr)
        return;
    // Index 0 at the outer edge.
    std::vector<int> T(static_cast<size_t>(n));
    std::vector<int> B(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int from = isLeftPage ? i : n - 1 - i;
        T[static_cast<size_t>(i)] = topEdge[from];
        B[static_cast<size_t>(i)] = bottomEdge[from];
    }
    auto at = [](const std::vector<int> &v, int i) {
        return static_cast<float>(v[static_cast<size_t>(i)]);
    };
    float bestTop = 1.7f;
    float bestBottom = 1.7f;
    int topPoint = -1;
    int bottomPoint = -1;
    for (int i = 25; i < c; ++i) {
        float topIn = 0.0f;
        float topOut = 0.0f;
        float bottomIn = 0.0f;
        float bottomOut = 0.0f;
        for (int t = 0; t < 25; ++t) {
            topIn += at(T, i) - at(T, i + t);
            // Rows grow downwards, so a positive sum means the top edge drops towards the outer
            // side; the bottom edge uses opposite signs.
            topOut += at(T, i - t) - at(T, i);
            bottomIn += at(B, i + t) - at(B, i);
            bottomOut += at(B, i) - at(B, i - t);
        }
        topIn /= 25.0f;
        bottomIn /= 25.0f;
        const float topScore = topOut / 25.0f - topIn;
        const float bottomScore = bottomOut / 25.0f - bottomIn;
        // A level inner side and an outer side dropping one row per column score 12, the mean of 0
        // to 24. On a tie the outermost column stays.
        if (static_cast<double>(topIn) < 2.3 && topScore > bestTop) {
            bestTop = topScore;
            topPoint = i;
        }
        if (static_cast<double>(bottomIn) < 2.3 && bottomScore > bestBottom) {
            bestBottom = bottomScore;
            bottomPoint = i;
        }
    }
    int sum = 0;
    int found = 0;
    for (int p : { topPoint, bottomPoint }) {
        if (p < 0)
            continue;
        // Turns the outer-edge index back into a picture column: on a right page 400 wide, 40 and
        // 50 become 359 and 349, giving 354.
        sum += isLeftPage ? p : n - 1 - p;
        ++found;
    }
    // With no point found the caller's value stays as it was.
    if (found > 0)
        *rakeColumn = sum / found;
}

// Levels the outermost part of each edge curve, using the mask only to decide where the curve
// becomes reliable. Both curves are indexed by mask column.
void RoughDetect::getLRBorderLegal(cv::Mat mask, int *topEdge, int *bottomEdge, bool isLeftPage)
{
    if (mask.empty() || mask.cols < 130 || mask.type() != CV_8UC1)
        return;
    // Outer 120 columns, index 0 at the outer edge: first and last set row of each.
    std::vector<int> firstRow(120, -1);
    std::vector<int> lastRow(120, -1);
    for (int i = 0; i < 120; ++i) {
        const int x = isLeftPage ? i : mask.cols - 1 - i;
        for (int y = 0; y < mask.rows; ++y) {
            if (mask.at<uchar>(y, x) == 0)
                continue;
            if (firstRow[static_cast<size_t>(i)] < 0)
                firstRow[static_cast<size_t>(i)] = y;
            lastRow[static_cast<size_t>(i)] = y;
        }
    }
    auto mend = [&](const std::vector<int> &rowsAt, int *curve, bool top) {
        const int limit = static_cast<int>((top ? 0.15 : 0.85) * mask.rows);
        // Stopping at 103 keeps the furthest read, j + 15, within the 120 collected columns.
        for (int j = 0; j < 104; ++j) {
            bool steady = true;
            for (int k = j; k < j + 15 && steady; ++k)
                steady
                    = std::abs(rowsAt[static_cast<size_t>(k + 1)] - rowsAt[static_cast<size_t>(k)])
                    <= 4;
            const int row = rowsAt[static_cast<size_t>(j)];
            // The start of a steady run must also lie in the top 15% of the rows, or the bottom
            // 15% for the lower edge.
            if (!steady || (top ? row >= limit : row <= limit))
                continue;
            const int column = [&](int i) { return isLeftPage ? i : mask.cols - 1 - i; }(j + 3);
            // The value copied outwards is the curve's own, three columns inside the run. For j =
            // 10 on a right page 1000 wide, column 986 fills 987 to 999.
            for (int i = 0; i < j + 3; ++i)
                curve[isLeftPage ? i : mask.cols - 1 - i] = curve[column];
            return;
        }
    };
    mend(firstRow, topEdge, true);
    mend(lastRow, bottomEdge, false);
}
