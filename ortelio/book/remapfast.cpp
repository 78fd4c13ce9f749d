#include "book/remapfast.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <climits>

namespace {

constexpr int kBits = 5;
constexpr int kMask = (1 << kBits) - 1;
constexpr int kWeightBits = 10;

} // namespace

remapfast::Path remapfast::bestPath()
{
    static const Path best = [] {
#ifdef ORTELIO_REMAP_AVX2
        if (!cv::checkHardwareSupport(CV_CPU_AVX2))
            return Path::Plain;
#ifdef ORTELIO_REMAP_AVX512
        if (cv::checkHardwareSupport(CV_CPU_AVX_512F) && cv::checkHardwareSupport(CV_CPU_AVX_512BW)
            && cv::checkHardwareSupport(CV_CPU_AVX_512VBMI))
            return Path::Avx512;
#endif
        return Path::Avx2;
#else
        return Path::Plain;
#endif
    }();
    return best;
}

void remapfast::remapPixels(const Source &source, const Lines &lines, int y, int from, int to,
                            unsigned char *bgr, unsigned char *value)
{
    const float fy = static_cast<float>(y);
    const unsigned cols = static_cast<unsigned>(source.cols);
    const unsigned rows = static_cast<unsigned>(source.rows);
    for (int x = from; x < to; ++x) {
        const float mx = lines.x0[x] + lines.dx[x] * fy;
        const float my = lines.y0[x] + lines.dy[x] * fy;
        const int X = cvRound(mx * static_cast<float>(1 << kBits));
        const int Y = cvRound(my * static_cast<float>(1 << kBits));
        const int sx = cv::saturate_cast<short>(X >> kBits);
        const int sy = cv::saturate_cast<short>(Y >> kBits);
        const int fx = X & kMask;
        const int fyy = Y & kMask;
        // A sample off the picture is the fill colour.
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

void remapfast::remapRow(const Source &source, const Lines &lines, int y, int cols,
                         unsigned char *bgr, unsigned char *value, Path most)
{
    int x = 0;
    const Path path = std::min(most, bestPath());
    if (path != Path::Plain && source.cols >= 3 && source.rows >= 2
        && static_cast<size_t>(source.rows) * source.step <= static_cast<size_t>(INT_MAX)) {
#ifdef ORTELIO_REMAP_AVX512
        if (path == Path::Avx512)
            x = remapRowAvx512(source, lines, y, cols, bgr, value);
#endif
#ifdef ORTELIO_REMAP_AVX2
        if (path == Path::Avx2)
            x = remapRowAvx2(source, lines, y, cols, bgr, value);
#endif
    }
    remapPixels(source, lines, y, x, cols, bgr, value);
}
