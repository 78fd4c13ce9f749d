// The ID-card mode's lit mask: grey, smoothing and threshold fused per block of rows.
#include "colour/cardlit.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

namespace colour {

namespace {

// OpenCV's 8-bit 5 x 5 Gaussian with sigma 0 is the binomial 1 4 6 4 1 in both directions in
// exact fixed point, rounded once: smoothed = (S + 128) >> 8 with S the weighted sum (weights
// total 256, so S <= 65280). smoothed > 25 exactly when S >= 26 * 256 - 128.
constexpr int kLitSum = 26 * 256 - 128;

// What one block of rows found. Each block writes only its own entry, so no lock is needed; the
// starting values are neutral for min and max, so a block without lit pixels merges like the
// others.
struct Block
{
    std::int64_t sum = 0, count = 0;
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
};

// Index of the first nonzero byte, or n when there is none. Zeros are skipped eight at a time,
// then the byte loop finds the place; memcpy allows any alignment.
int firstNonZero(const uchar *p, int n)
{
    int c = 0;
    for (std::uint64_t w; c + 8 <= n; c += 8) {
        std::memcpy(&w, p + c, 8);
        if (w)
            break;
    }
    while (c < n && !p[c])
        ++c;
    return c;
}

// The same search from the end; -1 when all bytes are zero.
int lastNonZero(const uchar *p, int n)
{
    int c = n;
    for (std::uint64_t w; c >= 8; c -= 8) {
        std::memcpy(&w, p + c - 8, 8);
        if (w)
            break;
    }
    while (c > 0 && !p[c - 1])
        --c;
    return c - 1;
}

struct RowSum
{
    unsigned sum, count; // a row holds far fewer than 2^24 pixels
};

// One row of the mask from the five grey rows around it (g[2] is the row itself, the others
// already clamped to the picture); v holds cols + 4 column sums.
RowSum litRow(const uchar *const g[5], std::uint16_t *__restrict v, uchar *__restrict z, int cols)
{
    const uchar *__restrict g0 = g[0], *__restrict g1 = g[1], *__restrict g2 = g[2],
                            *__restrict g3 = g[3], *__restrict g4 = g[4];
    // Vertical pass, at most 16 * 255 = 4080, stored two places to the right to leave room for the
    // border.
    for (int c = 0; c < cols; ++c)
        v[c + 2] = static_cast<std::uint16_t>(g0[c] + g4[c] + 4 * (g1[c] + g3[c]) + 6 * g2[c]);
    // Repeating the edge sums has the effect of repeating the edge pixels.
    v[0] = v[1] = v[2];
    v[cols + 2] = v[cols + 3] = v[cols + 1];
    unsigned sum = 0, count = 0;
    for (int c = 0; c < cols; ++c) {
        // At most 65280: exact in 16 bits, which lets the loop run on 16-bit lanes.
        const std::uint16_t s = static_cast<std::uint16_t>(
            v[c] + v[c + 4] + 4 * (v[c + 1] + v[c + 3]) + 6 * v[c + 2]);
        // Flat grey 25 sums to 6400 and stays unlit; 26 sums to 6656 and is lit. The mask then
        // picks the row's unsmoothed grey for the sum.
        const uchar m = s >= kLitSum ? 255 : 0;
        z[c] = m;
        sum += g2[c] & m;
        count += m & 1u;
    }
    return { sum, count };
}

} // namespace

CardLit markCardLit(const cv::Mat &picture, cv::Mat lit, bool framed)
{
    CV_Assert(lit.type() == CV_8UC1 && lit.size() == picture.size() && picture.depth() == CV_8U);
    const int rows = picture.rows, cols = picture.cols;
    CardLit out;
    // Each row starts as all lit; only rows with an unlit pixel are overwritten below.
    out.unlitFirst.assign(rows, 0);
    out.unlitLast.assign(rows, -1);
    if (rows == 0 || cols == 0)
        return out;

    // At least 8 rows per block, unless the whole picture has fewer.
    const int blocks = std::max(1, std::min(rows / 8, 4 * cv::getNumThreads()));
    std::vector<Block> found(blocks);
    const std::size_t step = lit.step[0];
    cv::parallel_for_(cv::Range(0, blocks), [&, rows, cols](const cv::Range &range) {
        cv::Mat grey;
        std::vector<std::uint16_t> columnSums(cols + 4);
        for (int b = range.start; b < range.end; ++b) {
            const int r0 = rows * b / blocks, r1 = rows * (b + 1) / blocks;
            // Two more rows on each side feed the smoothing, so neighbouring blocks convert a few
            // rows twice but need nothing from each other.
            const int g0 = std::max(0, r0 - 2), g1 = std::min(rows, r1 + 2);
            if (picture.channels() == 1)
                grey = picture.rowRange(g0, g1);
            else
                cv::cvtColor(picture.rowRange(g0, g1), grey, cv::COLOR_BGR2GRAY);

            Block &blk = found[b];
            for (int r = r0; r < r1; ++r) {
                const uchar *g[5];
                // Clamped to the picture, not to the block, so seams do not show in the mask;
                // subtracting g0 turns a picture row into a row of grey.
                for (int k = 0; k < 5; ++k)
                    g[k] = grey.ptr<uchar>(std::clamp(r - 2 + k, 0, rows - 1) - g0);
                uchar *z = lit.ptr<uchar>(r);
                const RowSum row = litRow(g, columnSums.data(), z, cols);
                blk.sum += row.sum;
                blk.count += row.count;
                if (framed)
                    z[-1] = z[cols] = 0;
                if (row.count > 0) {
                    blk.top = std::min(blk.top, r);
                    blk.bottom = r;
                    blk.left = std::min(blk.left, firstNonZero(z, cols));
                    blk.right = std::max(blk.right, lastNonZero(z, cols));
                }
                // At least one zero exists here, so neither search returns null.
                if (row.count < static_cast<unsigned>(cols)) {
                    out.unlitFirst[r]
                        = static_cast<int>(static_cast<const uchar *>(std::memchr(z, 0, cols)) - z);
                    out.unlitLast[r]
                        = static_cast<int>(static_cast<const uchar *>(memrchr(z, 0, cols)) - z);
                }
            }
            // Only the first block clears the row above the picture; starting one pixel to the
            // left, cols + 2 bytes take in both corners.
            if (framed && b == 0)
                std::memset(lit.data - step - 1, 0, cols + 2);
            if (framed && b == blocks - 1)
                std::memset(lit.ptr<uchar>(rows - 1) + step - 1, 0, cols + 2);
        }
    });

    Block all;
    for (const Block &blk : found) {
        all.sum += blk.sum;
        all.count += blk.count;
        all.top = std::min(all.top, blk.top);
        all.bottom = std::max(all.bottom, blk.bottom);
        all.left = std::min(all.left, blk.left);
        all.right = std::max(all.right, blk.right);
    }
    out.sum = all.sum;
    out.count = all.count;
    // The limits are inclusive, hence the + 1: columns 10 to 19 give width 10.
    if (all.count > 0)
        out.box = cv::Rect(all.left, all.top, all.right - all.left + 1, all.bottom - all.top + 1);
    return out;
}

void mergeStraightRuns(std::vector<cv::Point> &outline)
{
    const std::size_t n = outline.size();
    if (n < 3)
        return;
    std::vector<cv::Point> kept;
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Neighbours wrap round and come from the unchanged outline, so earlier drops do not
        // affect later tests. Of (0,0), (1,0), (2,0), (2,1), the point (1,0) goes and the corner
        // (2,0) stays.
        const cv::Point &before = outline[(i + n - 1) % n], &at = outline[i],
                        &after = outline[(i + 1) % n];
        if (at - before != after - at)
            kept.push_back(at);
    }
    // Steps equal all the way round a closed outline can only be zero, with all points the same;
    // the outline then stays as it is.
    if (!kept.empty())
        outline.swap(kept);
}

} // namespace colour
