#include "book/pageenhance.h"

#include "book/enhancefast.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace {

// Enhanced value by smoothed value V and high-pass P: hard-light blend, then the contrast
// curve. Filled once, read by any thread.
const std::array<uchar, 256 * 256> &enhanceTable()
{
    static std::array<uchar, 256 * 256> table {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int v = 0; v < 256; ++v) {
            for (int p = 0; p < 256; ++p) {
                const int g = p <= 128 ? (v * p) >> 7 : 255 - (((255 - p) * (255 - v)) >> 7);
                const int out = g <= 128 ? (g * g) >> 7 : 255 - (((255 - g) * (255 - g)) >> 7);
                table[static_cast<size_t>(v * 256 + p)]
                    = static_cast<uchar>(std::clamp(out, 0, 255));
            }
        }
    });
    return table;
}

// By largest channel V and chroma C (largest minus smallest channel): the HSV saturation
// round(255 C / V) times 1.18 (at most 255), and 1 / (255 C).
struct ChromaTables
{
    std::array<uchar, 256 * 256> saturation;
    std::array<float, 256> inverse;
};

const ChromaTables &chromaTables()
{
    static ChromaTables t;
    static std::once_flag once;
    std::call_once(once, [] {
        t.saturation.fill(0);
        t.inverse.fill(0.0f);
        for (int v = 1; v < 256; ++v)
            for (int c = 1; c <= v; ++c) {
                const int s = (c * 255 + v / 2) / v;
                t.saturation[static_cast<size_t>(v * 256 + c)]
                    = static_cast<uchar>(std::clamp(static_cast<int>(s * 1.18), 0, 255));
            }
        for (int c = 1; c < 256; ++c)
            t.inverse[static_cast<size_t>(c)] = 1.0f / (255.0f * static_cast<float>(c));
    });
    return t;
}

using pageenhance::Simd;

// The set a caller asks for, within what the build and the CPU have.
Simd usable(Simd asked)
{
    return std::min(asked, pageenhance::widestSimd());
}

// Per pixel, in HSV terms: hue kept, saturation times 1.18, value from the table. Done on the
// channels directly: the largest becomes the new value V', the smallest V' - C' with the new
// chroma C' = V' S' / 255, the middle one keeps its place between them (its hue), so no page
// goes to HSV and back. The grey is taken with the pixels. out may be bgr itself.
void stepRow(const uchar *bgr, uchar *out, const uchar *v, const uchar *b, uchar *g, int cols,
             Simd simd)
{
    const std::array<uchar, 256 * 256> &table = enhanceTable();
    const ChromaTables &chroma = chromaTables();
    static_cast<void>(simd);
    int x = 0;
#ifdef ORTELIO_ENHANCE_AVX512
    if (simd == Simd::Avx512)
        x = enhancefast::enhanceRowAvx512(bgr, out, v, b, g, x, cols);
#endif
#ifdef ORTELIO_ENHANCE_AVX2
    if (simd >= Simd::Avx2)
        x = enhancefast::enhanceRowAvx2(bgr, out, v, b, g, x, cols);
#endif
    for (; x < cols; ++x) {
        const int p = std::clamp(v[x] - b[x] + 128, 0, 255);
        const int level = table[static_cast<size_t>(v[x] * 256 + p)];
        const uchar *c = bgr + 3 * x;
        uchar *o = out + 3 * x;
        const int hi = std::max(c[0], std::max(c[1], c[2]));
        const int lo = std::min(c[0], std::min(c[1], c[2]));
        const int c0 = hi - lo;
        if (c0 == 0) {
            o[0] = o[1] = o[2] = static_cast<uchar>(level);
        } else {
            const float k
                = static_cast<float>(level * chroma.saturation[static_cast<size_t>(hi * 256 + c0)])
                * chroma.inverse[static_cast<size_t>(c0)];
            for (int ch = 0; ch < 3; ++ch) {
                const float n = static_cast<float>(level) - static_cast<float>(hi - c[ch]) * k;
                o[ch] = cv::saturate_cast<uchar>(n);
            }
        }
        if (g != nullptr)
            g[x] = static_cast<uchar>(
                (o[0] * enhancefast::kGreyBlue + o[1] * enhancefast::kGreyGreen
                 + o[2] * enhancefast::kGreyRed + (1 << (enhancefast::kGreyBits - 1)))
                >> enhancefast::kGreyBits);
    }
}

// sums[x] = sum_i kernel[i] * rows[i][x] - 32768 for x from `from` on.
void columnSums(const uchar *const *rows, int taps, const short *kernel, short *sums, int from,
                int count)
{
    for (int x = from; x < count; ++x) {
        int s = 0;
        for (int i = 0; i < taps; ++i)
            s += kernel[i] * rows[i][x];
        sums[x] = static_cast<short>(s - 32768);
    }
}

// out[x] = (sum_i kernel[i] * (sums[x - taps / 2 + i] + 32768) + 32768) >> 16 for x from
// `from` on.
void rowBlur(const short *sums, int taps, const short *kernel, uchar *out, int from, int count)
{
    for (int x = from; x < count; ++x) {
        const short *s = sums + x - taps / 2;
        int sum = 0;
        for (int i = 0; i < taps; ++i)
            sum += kernel[i] * (s[i] + 32768);
        out[x] = static_cast<uchar>((sum + 32768) >> 16);
    }
}

// Row passes of one kernel on a row buffer; the buffer holds the column sums of a row with
// its ends replicated as far as the kernel reaches, and one more.
struct Passes
{
    Simd simd;
    std::vector<short> *buffer;
    int cols;

    short *sums() const { return buffer->data() + kBufferPad; }

    // One row of the filter from the rows of the plane the kernel covers.
    void filter(const uchar *const *rows, int taps, const short *kernel, uchar *out) const
    {
        short *s = sums();
        int x = 0;
#ifdef ORTELIO_ENHANCE_AVX512
        if (simd == Simd::Avx512)
            x = enhancefast::columnSumsAvx512(rows, taps, kernel, s, x, cols);
#endif
#ifdef ORTELIO_ENHANCE_AVX2
        if (simd >= Simd::Avx2)
            x = enhancefast::columnSumsAvx2(rows, taps, kernel, s, x, cols);
#endif
        columnSums(rows, taps, kernel, s, x, cols);
        const int reach = taps / 2;
        std::fill(s - reach, s, s[0]);
        std::fill(s + cols, s + cols + reach + 1, s[cols - 1]);
        x = 0;
#ifdef ORTELIO_ENHANCE_AVX512
        if (simd == Simd::Avx512)
            x = enhancefast::rowBlurAvx512(s, taps, kernel, out, x, cols);
#endif
#ifdef ORTELIO_ENHANCE_AVX2
        if (simd >= Simd::Avx2)
            x = enhancefast::rowBlurAvx2(s, taps, kernel, out, x, cols);
#endif
        rowBlur(s, taps, kernel, out, x, cols);
    }

    static constexpr int kBufferPad = 16; // at least the widest kernel's reach
};

} // namespace

namespace pageenhance {

Simd widestSimd()
{
    static const Simd widest = [] {
#ifdef ORTELIO_ENHANCE_AVX512
        if (cv::checkHardwareSupport(CV_CPU_AVX_512F) && cv::checkHardwareSupport(CV_CPU_AVX_512BW)
            && cv::checkHardwareSupport(CV_CPU_AVX_512VL)
            && cv::checkHardwareSupport(CV_CPU_AVX_512VBMI))
            return Simd::Avx512;
#endif
#ifdef ORTELIO_ENHANCE_AVX2
        if (cv::checkHardwareSupport(CV_CPU_AVX2))
            return Simd::Avx2;
#endif
        return Simd::Plain;
    }();
    return widest;
}

void blurRows(const cv::Mat &value, int r0, int r1, Simd simd, const BlurredRow &row)
{
    const int R = value.rows;
    const int W = value.cols;
    r0 = std::max(r0, 0);
    r1 = std::min(r1, R);
    if (r1 <= r0 || W <= 0)
        return;
    constexpr int kReach = kBackgroundTaps / 2;
    constexpr int kRing = 16; // smoothed rows kept: at least the background kernel's
    static_assert(kRing >= kBackgroundTaps, "the ring holds the rows of one background row");
    thread_local std::vector<uchar> ring;
    thread_local std::vector<uchar> background;
    thread_local std::vector<short> buffer;
    ring.resize(static_cast<size_t>(kRing) * W);
    background.resize(static_cast<size_t>(W));
    buffer.resize(static_cast<size_t>(W) + 2 * Passes::kBufferPad);
    const Passes passes { usable(simd), &buffer, W };
    const auto clampRow = [R](int y) { return std::clamp(y, 0, R - 1); };
    const auto smoothed = [&](int y) { return ring.data() + static_cast<size_t>(y % kRing) * W; };

    // The smoothed rows the background rows reach, made as they are first needed.
    int made = std::max(0, r0 - kReach);
    for (int y = r0; y < r1; ++y) {
        for (const int last = std::min(R, y + kReach + 1); made < last; ++made) {
            const uchar *rows[kSmoothTaps];
            for (int i = 0; i < kSmoothTaps; ++i)
                rows[i] = value.ptr<uchar>(clampRow(made - kSmoothTaps / 2 + i));
            passes.filter(rows, kSmoothTaps, kSmoothKernel, smoothed(made));
        }
        const uchar *rows[kBackgroundTaps];
        for (int i = 0; i < kBackgroundTaps; ++i)
            rows[i] = smoothed(clampRow(y - kReach + i));
        passes.filter(rows, kBackgroundTaps, kBackgroundKernel, background.data());
        row(y, smoothed(y), background.data());
    }
}

void enhancePixels(cv::Mat page, const cv::Mat &smooth, const cv::Mat &background, cv::Mat grey,
                   int r0, int r1, Simd simd)
{
    const bool toGrey = grey.size() == page.size() && grey.type() == CV_8UC1;
    simd = usable(simd);
    for (int y = std::max(r0, 0); y < std::min(r1, page.rows); ++y)
        stepRow(page.ptr<uchar>(y), page.ptr<uchar>(y), smooth.ptr<uchar>(y),
                background.ptr<uchar>(y), toGrey ? grey.ptr<uchar>(y) : nullptr, page.cols, simd);
}

void enhanceRows(cv::Mat page, const cv::Mat &value, cv::Mat grey, int r0, int r1, Simd simd)
{
    enhanceRows(page, value, page, grey, r0, r1, simd);
}

void enhanceRows(const cv::Mat &page, const cv::Mat &value, cv::Mat out, cv::Mat grey, int r0,
                 int r1, Simd simd)
{
    CV_Assert(out.size() == page.size() && out.type() == page.type());
    const bool toGrey = grey.size() == page.size() && grey.type() == CV_8UC1;
    simd = usable(simd);
    blurRows(value, r0, r1, simd, [&](int y, const uchar *smooth, const uchar *background) {
        stepRow(page.ptr<uchar>(y), out.ptr<uchar>(y), smooth, background,
                toGrey ? grey.ptr<uchar>(y) : nullptr, page.cols, simd);
    });
}

} // namespace pageenhance
