/*
 * Makes the edge picture in three stages over buffers the thread keeps. Rows are walked downwards
 * with three magnitude rows at hand, gradients being made one row ahead because thinning compares
 * a point with the row below. Thinning marks points in a bordered map and stacks the strong ones,
 * growth spreads from that stack, and the last loop turns the map into 255 and 0.
 */
#include "core/cannyedges.h"

#include <algorithm>
#include <cstdlib>

namespace {

using canny::kEdge;
using canny::kMaybe;
using canny::kNot;

// tan(22.5 degrees) in 1 / (1 << kAngleBits).
constexpr int kAngleBits = 15;
// At this scale the largest value still fits an int: a gradient is at most 4 * 255 = 1020, and
// 1020 * (13573 + 65536) is about 81 million.
constexpr int kTan22 = 13573;

// Sobel gradients (3 x 3, rows and columns outside taken from the nearest inside) of a row
// from it and its neighbours, and their L1 magnitude, for columns from .. to - 1.
void gradients(const uchar *up, const uchar *row, const uchar *down, int cols, int from, int to,
               short *dx, short *dy, int *mag)
{
    for (int x = from; x < to; ++x) {
        const int l = std::max(x - 1, 0);
        const int r = std::min(x + 1, cols - 1);
        const int gx = (up[r] - up[l]) + 2 * (row[r] - row[l]) + (down[r] - down[l]);
        const int gy = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
        dx[x] = static_cast<short>(gx);
        dy[x] = static_cast<short>(gy);
        mag[x] = std::abs(gx) + std::abs(gy);
    }
}

// The peaks of a row (see canny::peaksAvx2) for columns from .. to - 1.
void peaks(const int *magUp, const int *magRow, const int *magDown, const short *dx,
           const short *dy, int from, int to, int low, int high, uchar *map,
           std::vector<uchar *> &strong)
{
    for (int x = from; x < to; ++x) {
        const int v = magRow[x];
        if (v <= low)
            continue;
        const int xs = dx[x];
        const int ys = dy[x];
        const int ax = std::abs(xs);
        const int ay = std::abs(ys) << kAngleBits;
        const int tan22x = ax * kTan22;
        bool peak;
        // dx = 100 gives tan22x = 1357300. With dy = 30, ay is 983040 and the points left and
        // right are compared; with dy = 50 it is 1638400, still below the upper bound of 7910900,
        // so a diagonal is.
        if (ay < tan22x) {
            // Strict on one side only: of two equal magnitudes side by side the left can stay and
            // the right can't, so a tie doesn't lose both.
            peak = v > magRow[x - 1] && v >= magRow[x + 1];
        } else if (ay > tan22x + (ax << (kAngleBits + 1))) {
            peak = v > magUp[x] && v >= magDown[x];
        } else {
            // Equal signs mean the gradient runs between up-left and down-right. Both tests are
            // strict here, so a tie on either side drops the point.
            const int s = (xs ^ ys) < 0 ? -1 : 1;
            peak = v > magUp[x - s] && v > magDown[x + s];
        }
        if (!peak)
            continue;
        map[x] = kMaybe;
        if (v > high)
            strong.push_back(map + x);
    }
}

} // namespace

void cannyEdges(const cv::Mat &src, cv::Mat &edges, int low, int high, bool avx2)
{
    CV_Assert(src.type() == CV_8UC1 && low <= high);
    edges.create(src.size(), CV_8UC1);
    const int rows = src.rows;
    const int cols = src.cols;
    if (rows == 0 || cols == 0)
        return;
#ifdef ORTELIO_CANNY_AVX2
    avx2 = avx2 && cv::checkHardwareSupport(CV_CPU_AVX2);
#else
    avx2 = false;
#endif
    // The map has a border of kNot all round; the magnitudes a column of 0 either side, and
    // rows of 0 above and below the picture. Buffers kept by the thread: fresh memory is
    // slow to come by.
    thread_local std::vector<uchar> map;
    thread_local std::vector<int> magRows;
    thread_local std::vector<short> gradient;
    thread_local std::vector<uchar *> stack;
    const int mapStep = cols + 2;
    // The stack holds pointers into map, so map mustn't change size again before growth has ended.
    map.assign(static_cast<size_t>(mapStep) * (rows + 2), kNot);
    const int magStep = cols + 2;
    magRows.assign(static_cast<size_t>(magStep) * 3, 0);
    gradient.resize(static_cast<size_t>(cols) * 4);
    stack.clear();
    int *magUp = magRows.data() + 1;
    int *magRow = magUp + magStep;
    int *magDown = magRow + magStep;
    short *dxRow = gradient.data();
    short *dyRow = dxRow + cols;
    short *dxDown = dyRow + cols;
    short *dyDown = dxDown + cols;
    const auto rowGradients = [&](int y, short *dx, short *dy, int *mag) {
        const uchar *up = src.ptr<uchar>(std::max(y - 1, 0));
        const uchar *row = src.ptr<uchar>(y);
        const uchar *down = src.ptr<uchar>(std::min(y + 1, rows - 1));
        int done = 1;
        if (avx2)
            done = canny::gradientsAvx2(up, row, down, cols, dx, dy, mag);
        // Column 0 has no left neighbour to load, so it always takes the plain code, as do the
        // columns from done onwards.
        gradients(up, row, down, cols, 0, 1, dx, dy, mag);
        gradients(up, row, down, cols, done, cols, dx, dy, mag);
    };
    rowGradients(0, dxRow, dyRow, magRow);
    for (int y = 0; y < rows; ++y) {
        if (y + 1 < rows)
            rowGradients(y + 1, dxDown, dyDown, magDown);
        else
            std::fill(magDown, magDown + cols, 0);
        uchar *m = map.data() + static_cast<size_t>(y + 1) * mapStep + 1;
        int done = 0;
        if (avx2)
            done
                = canny::peaksAvx2(magUp, magRow, magDown, dxRow, dyRow, cols, low, high, m, stack);
        peaks(magUp, magRow, magDown, dxRow, dyRow, done, cols, low, high, m, stack);
        // The row below becomes the current one without being computed again, and the old upper
        // row's memory takes the next.
        std::swap(magUp, magRow);
        std::swap(magRow, magDown);
        std::swap(dxRow, dxDown);
        std::swap(dyRow, dyDown);
    }
    // Edges grow from the strong points through kept points touching them.
    for (uchar *p : stack)
        *p = kEdge;
    // A point turns kEdge before it is stacked here, so none is stacked twice and the loop ends.
    // The kNot border stops growth at the sides without bounds checks.
    while (!stack.empty()) {
        uchar *p = stack.back();
        stack.pop_back();
        for (uchar *q : { p - mapStep - 1, p - mapStep, p - mapStep + 1, p - 1, p + 1,
                          p + mapStep - 1, p + mapStep, p + mapStep + 1 }) {
            if (*q == kMaybe) {
                *q = kEdge;
                stack.push_back(q);
            }
        }
    }
    // edges gets its first pixels here, after src has been read in full, so both may be the same
    // picture.
    for (int y = 0; y < rows; ++y) {
        const uchar *m = map.data() + static_cast<size_t>(y + 1) * mapStep + 1;
        uchar *out = edges.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x)
            out[x] = m[x] == kEdge ? 255 : 0;
    }
}
