#include "colour/zeroruns.h"

#include "colour/pixelloops.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace colour {

namespace {

// cv::resize's bilinear coordinates for 8-bit pictures, along one axis: for each target
// index the first source index and the two 11-bit weights. Across columns a source index
// past either end is clamped with its weight moved to it; across rows the weights stay
// and the rows are clamped when read.
void linearAxis(int source, int target, bool columns, std::vector<int> &ofs, std::vector<short> &w)
{
    const double scale = 1.0 / (static_cast<double>(target) / source);
    ofs.resize(static_cast<size_t>(target));
    w.resize(2 * static_cast<size_t>(target));
    for (int d = 0; d < target; ++d) {
        float f = static_cast<float>((d + 0.5) * scale - 0.5);
        int s = static_cast<int>(std::floor(f));
        f -= static_cast<float>(s);
        if (columns && s < 0) {
            f = 0;
            s = 0;
        }
        if (columns && s >= source - 1) {
            f = 0;
            s = source - 1;
        }
        ofs[static_cast<size_t>(d)] = s;
        w[2 * static_cast<size_t>(d)] = cv::saturate_cast<short>((1.0f - f) * 2048);
        w[2 * static_cast<size_t>(d) + 1] = cv::saturate_cast<short>(f * 2048);
    }
}

// One enlarged pixel from its horizontal sums on the two source rows, as OpenCV's vector
// loop rounds it.
inline int blend(int s0, int s1, int b0, int b1)
{
    return ((((s0 >> 4) * b0) >> 16) + (((s1 >> 4) * b1) >> 16) + 2) >> 2;
}

bool sameAsOpenCv();

} // namespace

ZeroRuns ZeroRuns::of(const cv::Mat &fullMask)
{
    ZeroRuns z;
    z.mask_ = fullMask;
    z.full_ = fullMask.size();
    return z;
}

ZeroRuns ZeroRuns::enlarged(const cv::Mat &workMask, cv::Size full)
{
    static const bool exact = sameAsOpenCv();
    if (!exact) {
        cv::Mat mask;
        cv::resize(workMask, mask, full, 0, 0, cv::INTER_LINEAR);
        return of(mask);
    }
    ZeroRuns z;
    z.mask_ = workMask;
    z.enlarge_ = true;
    z.full_ = full;
    linearAxis(workMask.cols, full.width, true, z.xofs_, z.xw_);
    linearAxis(workMask.rows, full.height, false, z.yofs_, z.yw_);
    z.firstX_.resize(static_cast<size_t>(workMask.cols) + 1);
    for (int c = 0, x = 0; c <= workMask.cols; ++c) {
        while (x < full.width && z.xofs_[static_cast<size_t>(x)] < c)
            ++x;
        z.firstX_[static_cast<size_t>(c)] = x;
    }
    return z;
}

void ZeroRuns::collect(int r, std::vector<std::pair<int, int>> &runs) const
{
    runs.clear();
    if (mask_.empty())
        return;
    auto add = [&](int c0, int c1) {
        if (c0 >= c1)
            return;
        if (!runs.empty() && runs.back().second == c0)
            runs.back().second = c1;
        else
            runs.emplace_back(c0, c1);
    };
    if (!enlarge_) {
        forEachRunOf(mask_.ptr<uchar>(r), mask_.cols, 0, add);
        return;
    }

    const int cols = mask_.cols;
    const int sy = yofs_[static_cast<size_t>(r)];
    const uchar *m0 = mask_.ptr<uchar>(std::min(std::max(sy, 0), mask_.rows - 1));
    const uchar *m1 = mask_.ptr<uchar>(std::min(std::max(sy + 1, 0), mask_.rows - 1));
    const int b0 = yw_[2 * static_cast<size_t>(r)], b1 = yw_[2 * static_cast<size_t>(r) + 1];
    // Full-size columns [x0, x1) one by one.
    auto exact = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            const size_t i = static_cast<size_t>(x);
            const int s = xofs_[i], s1 = std::min(s + 1, cols - 1);
            const int a0 = xw_[2 * i], a1 = xw_[2 * i + 1];
            if (blend(m0[s] * a0 + m0[s1] * a1, m1[s] * a0 + m1[s1] * a1, b0, b1) <= 0)
                add(x, x + 1);
        }
    };
    // Source columns in stretches where both rows keep their values.
    for (int c0 = 0; c0 < cols;) {
        const uchar v0 = m0[c0], v1 = m1[c0];
        int c1 = c0 + 1;
        const uint64_t w0 = 0x0101010101010101ull * v0, w1 = 0x0101010101010101ull * v1;
        for (; c1 + 8 <= cols; c1 += 8) {
            uint64_t a, b;
            std::memcpy(&a, m0 + c1, 8);
            std::memcpy(&b, m1 + c1, 8);
            if (a != w0 || b != w1)
                break;
        }
        while (c1 < cols && m0[c1] == v0 && m1[c1] == v1)
            ++c1;
        // Full-size columns whose two source columns both lie in [c0, c1): all of them
        // when the stretch reaches the last column (its neighbour is itself).
        const int x0 = firstX_[static_cast<size_t>(c0)];
        const int x1 = c1 == cols ? full_.width : firstX_[static_cast<size_t>(c1 - 1)];
        if (v0 == 0 && v1 == 0)
            add(x0, x1);
        else if (v0 != 255 || v1 != 255)
            exact(x0, x1);
        // Those reading the stretch's last column and the next one.
        if (c1 < cols)
            exact(x1, firstX_[static_cast<size_t>(c1)]);
        c0 = c1;
    }
}

namespace {

// The enlargement's arithmetic against cv::resize, pixel by pixel, on small masks enlarged
// and reduced.
bool sameAsOpenCv()
{
    cv::RNG rng(2024);
    const cv::Size pairs[][2] = { { { 37, 23 }, { 101, 67 } },
                                  { { 150, 84 }, { 192, 108 } },
                                  { { 64, 48 }, { 40, 30 } },
                                  { { 1, 1 }, { 5, 3 } },
                                  { { 3, 9 }, { 200, 20 } } };
    for (const auto &pair : pairs) {
        cv::Mat work(pair[0], CV_8UC1);
        rng.fill(work, cv::RNG::UNIFORM, 0, 256);
        // Noise, then 0/255 areas with ragged edges, as document masks have.
        for (int kind = 0; kind < 2; ++kind) {
            if (kind == 1)
                work = work > 128;
            cv::Mat full;
            cv::resize(work, full, pair[1], 0, 0, cv::INTER_LINEAR);
            std::vector<int> xofs, yofs;
            std::vector<short> xw, yw;
            linearAxis(work.cols, full.cols, true, xofs, xw);
            linearAxis(work.rows, full.rows, false, yofs, yw);
            for (int y = 0; y < full.rows; ++y) {
                const int sy = yofs[static_cast<size_t>(y)];
                const uchar *m0 = work.ptr<uchar>(std::min(std::max(sy, 0), work.rows - 1));
                const uchar *m1 = work.ptr<uchar>(std::min(std::max(sy + 1, 0), work.rows - 1));
                for (int x = 0; x < full.cols; ++x) {
                    const size_t i = static_cast<size_t>(x);
                    const int s = xofs[i], s1 = std::min(s + 1, work.cols - 1);
                    const int a0 = xw[2 * i], a1 = xw[2 * i + 1];
                    const int v
                        = blend(m0[s] * a0 + m0[s1] * a1, m1[s] * a0 + m1[s1] * a1,
                                yw[2 * static_cast<size_t>(y)], yw[2 * static_cast<size_t>(y) + 1]);
                    if (std::min(std::max(v, 0), 255) != full.at<uchar>(y, x))
                        return false;
                }
            }
        }
    }
    return true;
}

} // namespace

} // namespace colour
