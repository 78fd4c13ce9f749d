/*
 * Warps 8-bit grey pictures by an affine map, with bicubic sampling in integer arithmetic.
 * warpCubicGrey works out the column share of the source points once, then adds each target row's
 * share in rowAvx2 or rowPlain. rowPlain passes each point in 32nds of a pixel to pixel(), which
 * weighs a 4 x 4 source block with the table from weights(). That table is built on first use and
 * only read afterwards.
 */
#include "core/warpcubic.h"

#include "core/warppart.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kParts = cv::INTER_TAB_SIZE;
constexpr int kPartMask = kParts - 1;

// The cubic's four weights at fraction t of a pixel (A = -0.75), in float as warpAffine's are.
void cubicWeights(float t, float w[4])
{
    constexpr float A = -0.75f;
    w[0] = ((A * (t + 1) - 5 * A) * (t + 1) + 8 * A) * (t + 1) - 4 * A;
    w[1] = ((A + 2) * t - (A + 3)) * t * t + 1;
    w[2] = ((A + 2) * (1 - t) - (A + 3)) * (1 - t) * (1 - t) + 1;
    // The remainder, so that the four add up to 1: t = 0.5 gives -0.09375, 0.59375, 0.59375 and
    // -0.09375.
    w[3] = 1.f - w[0] - w[1] - w[2];
}

// Where each row of a block lies in its weights.
constexpr int kRowAt[4] = { 0, 2, 1, 3 };

struct WeightTable
{
    alignas(32) short w[kParts * kParts * 16];

    WeightTable()
    {
        constexpr int kOne = 1 << warpcubic::kWeightBits;
        float line[kParts][4];
        for (int i = 0; i < kParts; ++i)
            cubicWeights(1.f / kParts * static_cast<float>(i), line[i]);
        for (int fy = 0; fy < kParts; ++fy) {
            for (int fx = 0; fx < kParts; ++fx) {
                short block[16];
                int sum = 0;
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) {
                        const float v = line[fy][r] * line[fx][c];
                        // A weight of 1 scales to 32768, one more than a short holds, so at fx =
                        // fy = 0 block[5] saturates to 32767. The sum is then 1 short, and
                        // block[10] receives that 1.
                        block[r * 4 + c] = cv::saturate_cast<short>(v * kOne);
                        sum += block[r * 4 + c];
                    }
                }
                // The rounding's excess is taken from the least (a shortfall given to the
                // largest) of the block's lower right four weights, the first met, rows first.
                int least = 10;
                int most = 10;
                for (int r = 2; r < 4; ++r) {
                    for (int c = 2; c < 4; ++c) {
                        const int k = r * 4 + c;
                        if (block[k] < block[least])
                            least = k;
                        else if (block[k] > block[most])
                            most = k;
                    }
                }
                const int excess = sum - kOne;
                if (excess < 0)
                    block[most] = static_cast<short>(block[most] - excess);
                else if (excess > 0)
                    block[least] = static_cast<short>(block[least] - excess);
                // kRowAt swaps rows 1 and 2 and so is its own inverse; pixel() reads the rows back
                // through it.
                short *to = w + (fy * kParts + fx) * 16;
                for (int r = 0; r < 4; ++r)
                    std::copy(block + r * 4, block + r * 4 + 4, to + kRowAt[r] * 4);
            }
        }
    }
};

void rowPlain(const warpcubic::Source &source, const int *columnX, const int *columnY, int rowX,
              int rowY, uchar *out, int count)
{
    constexpr int kShift = kWarpPointBits - cv::INTER_BITS;
    for (int i = 0; i < count; ++i)
        out[i] = warpcubic::pixel(source, (rowX + columnX[i]) >> kShift,
                                  (rowY + columnY[i]) >> kShift);
}

} // namespace

const short *warpcubic::weights()
{
    static const WeightTable table;
    return table.w;
}

uchar warpcubic::pixel(const Source &source, int x, int y)
{
    // The shift rounds down and the mask keeps the matching fraction, also for negative points: x
    // = -1 is pixel -1 plus 31/32, so the block starts at -2.
    const int sx = cv::saturate_cast<short>(x >> cv::INTER_BITS) - 1;
    const int sy = cv::saturate_cast<short>(y >> cv::INTER_BITS) - 1;
    const short *w = weights() + ((y & kPartMask) * kParts + (x & kPartMask)) * 16;
    int sum = 0;
    // As unsigned, a negative corner becomes huge and fails the same comparison as one too far
    // right. The block needs sx + 3 <= cols - 1; the max keeps a source under 3 pixels wide from
    // turning its limit into a huge one.
    if (static_cast<unsigned>(sx) < static_cast<unsigned>(std::max(source.cols - 3, 0))
        && static_cast<unsigned>(sy) < static_cast<unsigned>(std::max(source.rows - 3, 0))) {
        const uchar *p = source.data + static_cast<size_t>(sy) * source.step + sx;
        for (int r = 0; r < 4; ++r, p += source.step) {
            const short *wr = w + kRowAt[r] * 4;
            sum += p[0] * wr[0] + p[1] * wr[1] + p[2] * wr[2] + p[3] * wr[3];
        }
    } else {
        // Outside pixels are skipped without rescaling the other weights, so the result fades
        // towards 0 across the border.
        for (int r = 0; r < 4; ++r) {
            const int yy = sy + r;
            if (yy < 0 || yy >= source.rows)
                continue;
            const uchar *row = source.data + static_cast<size_t>(yy) * source.step;
            for (int c = 0; c < 4; ++c) {
                const int xx = sx + c;
                if (xx >= 0 && xx < source.cols)
                    sum += row[xx] * w[kRowAt[r] * 4 + c];
            }
        }
    }
    // Adding half a unit rounds to nearest. The negative weights can push the sum below 0 or above
    // 255, hence the saturation.
    return cv::saturate_cast<uchar>((sum + (1 << (kWeightBits - 1))) >> kWeightBits);
}

void warpCubicGrey(const cv::Mat &src, cv::Mat &dst, const double M[6], bool avx2)
{
    // dst must not share pixels with src, which is still being read while rows are written.
    CV_Assert(src.type() == CV_8UC1 && dst.type() == CV_8UC1);
    if (dst.empty())
        return;
    const warpcubic::Source source { src.data, static_cast<int>(src.step), src.cols, src.rows };
    // Kept per thread so that repeated warps reuse the memory; the resize fits them to this dst's
    // width.
    thread_local std::vector<int> columnX;
    thread_local std::vector<int> columnY;
    columnX.resize(static_cast<size_t>(dst.cols));
    columnY.resize(static_cast<size_t>(dst.cols));
    warpAffineColumnPoints(M, 0, dst.cols, columnX.data(), columnY.data());
#ifdef ORTELIO_WARPCUBIC_AVX2
    avx2 = avx2 && cv::checkHardwareSupport(CV_CPU_AVX2)
        && src.step * static_cast<size_t>(src.rows) < static_cast<size_t>(INT_MAX)
        && src.cols <= SHRT_MAX && src.rows <= SHRT_MAX; // the block's corner as a short
#else
    avx2 = false;
#endif
    for (int y = 0; y < dst.rows; ++y) {
        int rowX;
        int rowY;
        warpAffineRowPoint(M, y, &rowX, &rowY);
        uchar *out = dst.ptr<uchar>(y);
        if (avx2)
            warpcubic::rowAvx2(source, columnX.data(), columnY.data(), rowX, rowY, out, dst.cols);
        else
            rowPlain(source, columnX.data(), columnY.data(), rowX, rowY, out, dst.cols);
    }
}
