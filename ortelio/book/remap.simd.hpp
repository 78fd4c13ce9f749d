// The page remap's rows in universal intrinsics, compiled once per target (core/simd.h).
#include "book/remapfast.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace remapfast {
ORTELIO_SIMD_BEGIN

namespace {

constexpr int kBits = 5; // the points in 32nds
constexpr int kMask = (1 << kBits) - 1;
constexpr int kWeightBits = 2 * kBits;

// Columns from .. to - 1 of canvas row y, pixel by pixel; samples off the picture are the fill
// colour.
void remapPixels(const Source &source, const Lines &lines, int y, int from, int to,
                 unsigned char *bgr, unsigned char *value)
{
    const float fy = static_cast<float>(y);
    const unsigned cols = static_cast<unsigned>(source.cols);
    const unsigned rows = static_cast<unsigned>(source.rows);
    for (int x = from; x < to; ++x) {
        const int X = cvRound((lines.x0[x] + lines.dx[x] * fy) * static_cast<float>(1 << kBits));
        const int Y = cvRound((lines.y0[x] + lines.dy[x] * fy) * static_cast<float>(1 << kBits));
        const int sx = std::min(std::max(X >> kBits, -32768), 32767);
        const int sy = std::min(std::max(Y >> kBits, -32768), 32767);
        const int fx = X & kMask;
        const int fyy = Y & kMask;
        const unsigned char *at[4];
        for (int k = 0; k < 4; ++k) {
            const unsigned px = static_cast<unsigned>(sx + (k & 1));
            const unsigned py = static_cast<unsigned>(sy + (k >> 1));
            at[k] = px < cols && py < rows ? source.data + py * source.step + 3 * px : source.fill;
        }
        const int w[4] = { (32 - fx) * (32 - fyy), fx * (32 - fyy), (32 - fx) * fyy, fx * fyy };
        unsigned char *out = bgr + 3 * x;
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<unsigned char>((w[0] * at[0][c] + w[1] * at[1][c] + w[2] * at[2][c]
                                                 + w[3] * at[3][c] + (1 << (kWeightBits - 1)))
                                                >> kWeightBits);
        value[x] = std::max(out[0], std::max(out[1], out[2]));
    }
}

} // namespace

void remapRow(const Source &source, const Lines &lines, int y, int cols, unsigned char *bgr,
              unsigned char *value)
{
    int x = 0;
#if CV_SIMD
    using namespace cv;
    constexpr int n = v_int32::nlanes;
    if (source.cols >= 3 && source.rows >= 2) {
        const v_float32 rowY = vx_setall_f32(static_cast<float>(y));
        const v_float32 parts = vx_setall_f32(32.0f);
        const v_int32 fraction = vx_setall_s32(kMask);
        const v_int32 full = vx_setall_s32(32);
        // A neighbourhood read as eight bytes and the eight below them stays in its rows from
        // columns 0 .. cols - 3 and rows 0 .. rows - 2.
        const v_uint32 lastX = vx_setall_u32(static_cast<unsigned>(source.cols - 3));
        const v_uint32 lastY = vx_setall_u32(static_cast<unsigned>(source.rows - 2));
        const v_int32 step = vx_setall_s32(static_cast<int>(source.step));
        const v_int32 three = vx_setall_s32(3);
        const v_uint32 low = vx_setall_u32(0xff);
        const v_int32 half = vx_setall_s32(1 << (kWeightBits - 1));
        const int rowStep = static_cast<int>(source.step);
        alignas(64) int offsets[n];
        alignas(64) std::uint64_t rowsAt[2][n]; // a pixel's eight bytes, and the eight below
        alignas(64) unsigned pixels[n];
        alignas(64) unsigned largest[n];
        for (; x + n <= cols; x += n) {
            const v_int32 X
                = v_round((vx_load(lines.x0 + x) + vx_load(lines.dx + x) * rowY) * parts);
            const v_int32 Y
                = v_round((vx_load(lines.y0 + x) + vx_load(lines.dy + x) * rowY) * parts);
            const v_int32 sx = X >> kBits;
            const v_int32 sy = Y >> kBits;
            if (!v_check_all(v_reinterpret_as_s32((v_reinterpret_as_u32(sx) <= lastX)
                                                  & (v_reinterpret_as_u32(sy) <= lastY)))) {
                remapPixels(source, lines, y, x, x + n, bgr, value);
                continue;
            }
            v_store_aligned(offsets, sy * step + sx * three);
            for (int i = 0; i < n; ++i) {
                const unsigned char *at = source.data + offsets[i];
                std::memcpy(&rowsAt[0][i], at, 8);
                std::memcpy(&rowsAt[1][i], at + rowStep, 8);
            }
            // Across: (32 - fx, fx) for each of a pixel's four bytes; down: the pair
            // (32 - fy, fy) in each 32-bit lane of a pixel's four.
            const v_int32 fx = X & fraction;
            const v_int32 fy = Y & fraction;
            v_uint32 across[2][2];
            v_zip(v_reinterpret_as_u32((full - fx) | ((full - fx) << 16)),
                  v_reinterpret_as_u32((full - fx) | ((full - fx) << 16)), across[0][0],
                  across[0][1]);
            v_zip(v_reinterpret_as_u32(fx | (fx << 16)), v_reinterpret_as_u32(fx | (fx << 16)),
                  across[1][0], across[1][1]);
            const v_uint32 downPairs = v_reinterpret_as_u32((full - fy) | (fy << 16));
            v_uint32 twice[2];
            v_zip(downPairs, downPairs, twice[0], twice[1]);
            v_uint32 down[4];
            v_zip(twice[0], twice[0], down[0], down[1]);
            v_zip(twice[1], twice[1], down[2], down[3]);
            // Each sample's four bytes (its own and the next one's blue): the left ones the
            // words' first four bytes, the right ones the four from their fourth.
            v_uint16 rowsOf[4][2];
            for (int r = 0; r < 2; ++r) {
                const v_uint64 first = vx_load_aligned(rowsAt[r]);
                const v_uint64 second = vx_load_aligned(rowsAt[r] + n / 2);
                v_expand(v_reinterpret_as_u8(v_pack(first, second)), rowsOf[2 * r][0],
                         rowsOf[2 * r][1]);
                v_expand(v_reinterpret_as_u8(v_pack(first >> 24, second >> 24)),
                         rowsOf[2 * r + 1][0], rowsOf[2 * r + 1][1]);
            }
            v_int32 sums[4];
            for (int h = 0; h < 2; ++h) {
                const v_uint16 left = v_reinterpret_as_u16(across[0][h]);
                const v_uint16 right = v_reinterpret_as_u16(across[1][h]);
                const v_uint16 top
                    = v_mul_wrap(rowsOf[0][h], left) + v_mul_wrap(rowsOf[1][h], right);
                const v_uint16 bottom
                    = v_mul_wrap(rowsOf[2][h], left) + v_mul_wrap(rowsOf[3][h], right);
                v_uint16 both[2];
                v_zip(top, bottom, both[0], both[1]);
                for (int q = 0; q < 2; ++q)
                    sums[2 * h + q] = (v_dotprod(v_reinterpret_as_s16(both[q]),
                                                 v_reinterpret_as_s16(down[2 * h + q]))
                                       + half)
                        >> kWeightBits;
            }
            // The pixels as B, G, R words (the fourth byte a blend of the next pixels' blue),
            // and their largest channels.
            const v_uint32 words = v_reinterpret_as_u32(
                v_pack_u(v_pack(sums[0], sums[1]), v_pack(sums[2], sums[3])));
            v_store_aligned(pixels, words);
            v_store_aligned(largest,
                            v_max(words & low, v_max((words >> 8) & low, (words >> 16) & low)));
            unsigned char *out = bgr + 3 * x;
            for (int i = 0; i + 1 < n; ++i)
                std::memcpy(out + 3 * i, &pixels[i], 4); // its fourth byte the next pixel's
            std::memcpy(out + 3 * (n - 1), &pixels[n - 1], 3);
            for (int i = 0; i < n; ++i)
                value[x + i] = static_cast<unsigned char>(largest[i]);
        }
    }
#endif
    remapPixels(source, lines, y, x, cols, bgr, value);
}

ORTELIO_SIMD_END
} // namespace remapfast
