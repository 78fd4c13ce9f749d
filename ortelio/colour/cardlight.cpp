#include "colour/cardlight.h"

#include "colour/gainrows.h"
#include "colour/paperlight.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace colour {

namespace {

// The light coordinate of photo pixel x at factor f, as an index and the next index's weight
// in 1/256: u = (x + 0.5) / f - 0.5, clamped to the light's first and last pixel.
void lightCoordinate(int x, int f, int n, int *index, std::uint32_t *weight)
{
    const int num = 2 * x + 1 - f; // u = num / (2 f)
    if (num <= 0) {
        *index = 0;
        *weight = 0;
        return;
    }
    const int i = num / (2 * f);
    if (i >= n - 1) {
        *index = n - 1;
        *weight = 0;
        return;
    }
    *index = i;
    *weight = static_cast<std::uint32_t>(((num - 2 * f * i) * 256 + f) / (2 * f));
}

} // namespace

int sampleFactor(cv::Size size, int side)
{
    const int longer = std::max(size.width, size.height);
    const int shorter = std::min(size.width, size.height);
    // Halved while the copy's longer side exceeds side by more than a factor of the square
    // root of two: halving brings it nearer side.
    const double most = std::sqrt(2.0) * side;
    int f = 1;
    while (longer / double(f) > most && shorter / (2 * f) >= 1)
        f *= 2;
    return f;
}

cv::Mat sampledGrey(const cv::Mat &photo, int factor)
{
    CV_Assert(photo.depth() == CV_8U && factor >= 1);
    const int f = factor;
    const int cn = photo.channels();
    CV_Assert(cn == 1 || cn == 3 || cn == 4);
    cv::Mat copy(photo.rows / f, photo.cols / f, CV_8UC1);
    if (copy.empty())
        return copy;
    // The middle rows of the blocks, every f-th row of the photo, as one picture.
    const cv::Mat rows(copy.rows, photo.cols, photo.type(),
                       const_cast<uchar *>(photo.ptr<uchar>(f / 2)), photo.step[0] * f);
    cv::Mat grey;
    if (cn == 1)
        grey = rows;
    else
        cv::cvtColor(rows, grey, cn == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
    for (int i = 0; i < copy.rows; ++i) {
        const uchar *g = grey.ptr<uchar>(i);
        uchar *out = copy.ptr<uchar>(i);
        for (int j = 0; j < copy.cols; ++j, g += f) {
            int sum = 0;
            for (int t = 0; t < f; ++t)
                sum += g[t];
            out[j] = static_cast<uchar>((sum + f / 2) / f);
        }
    }
    return copy;
}

cv::Mat lightGains(const cv::Mat &light, int level)
{
    CV_Assert(light.type() == CV_8UC1);
    cv::Mat gains(light.size(), CV_16UC1);
    for (int r = 0; r < light.rows; ++r) {
        const uchar *l = light.ptr<uchar>(r);
        std::uint16_t *g = gains.ptr<std::uint16_t>(r);
        for (int c = 0; c < light.cols; ++c)
            g[c] = static_cast<std::uint16_t>(
                std::min(8 * 256, 256 * level / std::max(1, int(l[c]))));
    }
    return gains;
}

GainRows::GainRows(const cv::Mat &gains, int factor, cv::Size size, int channels)
    : gains_(gains)
    , factor_(factor)
    , size_(size)
    , channels_(channels)
    , x0_(size.width)
    , x1_(size.width)
    , wx_(size.width)
{
    CV_Assert(gains.type() == CV_16UC1 && !gains.empty());
    CV_Assert(channels == 1 || channels == 3 || channels == 4);
    for (int x = 0; x < size.width; ++x) {
        std::uint32_t w = 0;
        lightCoordinate(x, factor, gains.cols, &x0_[x], &w);
        x1_[x] = std::min(x0_[x] + 1, gains.cols - 1);
        wx_[x] = static_cast<std::uint16_t>(w);
    }
}

template<int Channels> void GainRows::spreadRow(int index, std::uint16_t *out) const
{
    const std::uint16_t *g = gains_.ptr<std::uint16_t>(index);
    const int *x0 = x0_.data(), *x1 = x1_.data();
    const std::uint16_t *wx = wx_.data();
    for (int x = 0; x < size_.width; ++x, out += Channels) {
        const std::uint32_t w = wx[x];
        // In 1/4096: at most 2048 * 16, which 16 bits hold.
        const std::uint16_t v
            = static_cast<std::uint16_t>((g[x0[x]] * (256 - w) + g[x1[x]] * w + 8) >> 4);
        for (int k = 0; k < Channels; ++k)
            out[k] = v;
    }
}

std::uint32_t GainRows::about(int r, Spread &spread) const
{
    int y0 = 0;
    std::uint32_t wy = 0;
    lightCoordinate(r, factor_, gains_.rows, &y0, &wy);
    if (spread.index == y0)
        return wy;
    const std::size_t n = static_cast<std::size_t>(size_.width) * channels_;
    spread.upper.resize(n);
    spread.lower.resize(n);
    auto make = [&](int index, std::uint16_t *out) {
        if (channels_ == 1)
            spreadRow<1>(index, out);
        else if (channels_ == 3)
            spreadRow<3>(index, out);
        else
            spreadRow<4>(index, out);
    };
    if (spread.index >= 0 && spread.index == y0 - 1 && y0 + 1 < gains_.rows) {
        spread.upper.swap(spread.lower);
        make(y0 + 1, spread.lower.data());
    } else {
        make(y0, spread.upper.data());
        make(std::min(y0 + 1, gains_.rows - 1), spread.lower.data());
    }
    spread.index = y0;
    return wy;
}

void GainRows::row(int r, std::vector<std::uint16_t> &row, Spread &spread) const
{
    const std::uint32_t wy = about(r, spread);
    row.resize(spread.upper.size());
    for (std::size_t x = 0; x < row.size(); ++x)
        row[x] = static_cast<std::uint16_t>(((spread.upper[x] * (256 - wy)) >> 8)
                                            + ((spread.lower[x] * wy) >> 8));
}

void GainRows::apply(int r, const uchar *in, uchar *out, Spread &spread) const
{
    const std::uint32_t wy = about(r, spread);
    const std::size_t n = spread.upper.size();
    // byte x gain: the high half of (byte * 16) x (gain * 4096), in 16-bit lanes; the gain
    // between the two rows by the high halves of their products with the weights (both
    // below 256 then).
    if (wy == 0)
        ORTELIO_SIMD_CALL(gainrows, gain, in, spread.upper.data(), out, n);
    else
        ORTELIO_SIMD_CALL(gainrows, gainBetween, in, spread.upper.data(), spread.lower.data(),
                          static_cast<std::uint16_t>((256 - wy) << 8),
                          static_cast<std::uint16_t>(wy << 8), out, n);
}

} // namespace colour
