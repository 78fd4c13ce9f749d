#include "colour/runmorph.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace colour {

namespace {

// A run of an element's row as column offsets from the anchor, both ends included.
struct Run
{
    int from;
    int to;
};

// Masks of 0 and 255 only, as bits: one 64-bit word per 64 pixels, low bit first. A row is
// stored with one word of its first pixel before it and two of its last after it (the
// replicated border), so any shift of up to 64 pixels reads inside the row's words.
class BitRows
{
public:
    // bits is the storage, kept by the caller between calls (grown, never shrunk).
    BitRows(int rows, int cols, std::vector<uint64_t> &bits)
        : words_((cols + 63) / 64)
        , stride_(words_ + 3)
        , bits_(bits)
    {
        const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(stride_);
        if (bits_.size() < size)
            bits_.resize(size);
    }

    int words() const { return words_; }
    uint64_t *row(int r)
    {
        return bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(stride_);
    }

    // Packs a row of cols pixels: with level < 0 a mask row (false when a pixel is neither
    // 0 nor 255), else the pixels above level.
    bool pack(const uchar *s, int cols, int r, int level)
    {
        uint64_t *w = row(r);
        auto set = [level](uchar v) { return level < 0 ? v != 0 : v > level; };
        const uint64_t first = set(s[0]) ? ~0ull : 0, last = set(s[cols - 1]) ? ~0ull : 0;
        w[0] = first;
        int k = 0;
#if CV_SIMD128
        const cv::v_uint8x16 zero = cv::v_setzero_u8(), full = cv::v_setall_u8(255);
        const cv::v_uint8x16 above = cv::v_setall_u8(static_cast<uchar>(std::max(level, 0)));
        for (; k * 64 + 64 <= cols; ++k) {
            uint64_t word = 0;
            for (int b = 0; b < 64; b += 16) {
                const cv::v_uint8x16 v = cv::v_load(s + k * 64 + b);
                if (level < 0 && !cv::v_check_all((v == zero) | (v == full)))
                    return false;
                // A mask's bytes carry their bit as their sign already.
                const int bits = cv::v_signmask(level < 0 ? v : v > above);
                word |= static_cast<uint64_t>(static_cast<unsigned>(bits)) << b;
            }
            w[1 + k] = word;
        }
#endif
        for (; k < words_; ++k) {
            // The last word's spare bits repeat the row's last pixel.
            uint64_t word = 0;
            for (int b = 0; b < 64; ++b) {
                const int c = k * 64 + b;
                if (c >= cols) {
                    word |= last << b;
                    break;
                }
                if (level < 0 && s[c] != 0 && s[c] != 255)
                    return false;
                word |= static_cast<uint64_t>(set(s[c])) << b;
            }
            w[1 + k] = word;
        }
        w[1 + words_] = w[2 + words_] = last;
        return true;
    }

    // Word k of row r shifted by d pixels (-64 <= d <= 64): bit i is the pixel 64k + i + d.
    static uint64_t shifted(const uint64_t *w, int k, int d)
    {
        const int at = 64 + 64 * k + d;
        const int q = at >> 6, r = at & 63;
        return r ? (w[q] >> r) | (w[q + 1] << (64 - r)) : w[q];
    }

private:
    int words_;
    int stride_;
    std::vector<uint64_t> &bits_;
};

// The byte of a mask row for each pattern of eight bits.
const std::array<uint64_t, 256> &byteMasks()
{
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> t {};
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b))
                    t[static_cast<size_t>(v)] |= 0xFFull << (8 * b);
        return t;
    }();
    return table;
}

template<bool Dilate> inline uint64_t combine(uint64_t a, uint64_t b)
{
    return Dilate ? a | b : a & b;
}

// The rows of an element as runs: each row's index in runs, or -1 for an empty row.
struct RunElement
{
    std::vector<int> rowRun;
    std::vector<Run> runs; // shortest first
    std::vector<int> innerRun; // for each run, the longest earlier run inside it, or -1
    int ay = 0;
};

// false when the element or anchor can't be read as runs.
bool readElement(const cv::Mat &element, cv::Point anchor, RunElement &e)
{
    if (element.type() != CV_8UC1 || element.empty() || anchor.x < 0 || anchor.y < 0
        || anchor.x >= element.cols || anchor.y >= element.rows)
        return false;
    e.ay = anchor.y;
    for (int i = 0; i < element.rows; ++i) {
        const uchar *p = element.ptr<uchar>(i);
        int first = -1, last = -1;
        for (int j = 0; j < element.cols; ++j)
            if (p[j]) {
                if (last >= 0 && last != j - 1)
                    return false; // a second run
                if (first < 0)
                    first = j;
                last = j;
            }
        if (first < 0) {
            e.rowRun.push_back(-1);
            continue;
        }
        const Run run { first - anchor.x, last - anchor.x };
        auto same = std::find_if(e.runs.begin(), e.runs.end(), [&](const Run &o) {
            return o.from == run.from && o.to == run.to;
        });
        e.rowRun.push_back(static_cast<int>(same - e.runs.begin()));
        if (same == e.runs.end())
            e.runs.push_back(run);
    }
    if (e.runs.empty())
        return false;

    // Shortest runs first, so that a run can start from one it holds.
    std::vector<int> order(e.runs.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<int>(k);
    auto length = [&](int k) {
        return e.runs[static_cast<size_t>(k)].to - e.runs[static_cast<size_t>(k)].from;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return length(a) < length(b); });
    std::vector<int> place(order.size());
    std::vector<Run> sorted;
    for (size_t k = 0; k < order.size(); ++k) {
        place[static_cast<size_t>(order[k])] = static_cast<int>(k);
        sorted.push_back(e.runs[static_cast<size_t>(order[k])]);
    }
    for (int &r : e.rowRun)
        if (r >= 0)
            r = place[static_cast<size_t>(r)];
    e.runs = sorted;
    e.innerRun.assign(e.runs.size(), -1);
    for (size_t k = 0; k < e.runs.size(); ++k)
        for (size_t j = 0; j < k; ++j)
            if (e.runs[j].from >= e.runs[k].from && e.runs[j].to <= e.runs[k].to)
                e.innerRun[k] = static_cast<int>(j); // the later, the longer
    return true;
}

// One dilation or erosion from the bit rows in to out (same size): each row slid by each
// run (the union or intersection of its shifts), then each output row from the slid rows
// that the element's rows reach. out's border words are set from its own end pixels.
template<bool Dilate>
void stepBits(BitRows &in, BitRows &out, int rows, int cols, const RunElement &e,
              std::vector<uint64_t> &slid)
{
    const int words = in.words(), height = static_cast<int>(e.rowRun.size());
    const size_t slidSize = e.runs.size() * static_cast<size_t>(rows) * static_cast<size_t>(words);
    if (slid.size() < slidSize)
        slid.resize(slidSize);
    auto slidRow = [&](size_t run, int r) {
        return slid.data()
            + (run * static_cast<size_t>(rows) + static_cast<size_t>(r))
            * static_cast<size_t>(words);
    };
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &range) {
        for (int r = range.start; r < range.end; ++r) {
            const uint64_t *w = in.row(r);
            for (size_t k = 0; k < e.runs.size(); ++k) {
                uint64_t *h = slidRow(k, r);
                const Run &run = e.runs[k];
                // A run that holds an earlier one starts from its slide: only the shifts
                // outside it remain (an ellipse's rows are nested runs).
                const int inner = e.innerRun[k];
                const uint64_t *from = inner < 0 ? nullptr : slidRow(static_cast<size_t>(inner), r);
                for (int q = 0; q < words; ++q) {
                    // Words q .. q + 2 hold every pixel that shifts of up to 64 read.
                    if ((w[q] == 0 || w[q] == ~0ull) && w[q + 1] == w[q] && w[q + 2] == w[q]) {
                        h[q] = w[q];
                        continue;
                    }
                    uint64_t v;
                    int d0 = run.from, d1 = run.to;
                    if (from) {
                        v = from[q];
                        for (int d = run.from; d < e.runs[static_cast<size_t>(inner)].from; ++d)
                            v = combine<Dilate>(v, BitRows::shifted(w, q, d));
                        d0 = e.runs[static_cast<size_t>(inner)].to + 1;
                    } else {
                        v = BitRows::shifted(w, q, d0++);
                    }
                    for (int d = d0; d <= d1; ++d)
                        v = combine<Dilate>(v, BitRows::shifted(w, q, d));
                    h[q] = v;
                }
            }
        }
    });
    const int lastWord = (cols - 1) / 64, lastBit = (cols - 1) % 64;
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &range) {
        for (int y = range.start; y < range.end; ++y) {
            uint64_t *u = out.row(y) + 1;
            bool first = true;
            for (int i = 0; i < height; ++i) {
                const int run = e.rowRun[static_cast<size_t>(i)];
                if (run < 0)
                    continue;
                const uint64_t *h = slidRow(static_cast<size_t>(run),
                                            std::min(std::max(y + i - e.ay, 0), rows - 1));
                if (first)
                    std::copy(h, h + words, u);
                else
                    for (int q = 0; q < words; ++q)
                        u[q] = combine<Dilate>(u[q], h[q]);
                first = false;
            }
            // The border repeats the row's end pixels, also in the last word's spare bits.
            const uint64_t last = (u[lastWord] >> lastBit) & 1 ? ~0ull : 0;
            if (lastBit < 63) {
                const uint64_t spare = ~0ull << (lastBit + 1);
                u[lastWord] = (u[lastWord] & ~spare) | (last & spare);
            }
            u[-1] = u[0] & 1 ? ~0ull : 0;
            u[words] = u[words + 1] = last;
        }
    });
}

// Dilations (true) and erosions (false) of src in turn, on bits; false (dst untouched)
// when src is not a 0/255 mask or a run reaches further than 64 pixels. With a level of 0
// or more, src is any grey picture and the mask its pixels above level.
bool morphBits(const cv::Mat &src, cv::Mat &dst, const RunElement &e,
               std::initializer_list<bool> steps, int level = -1)
{
    const int rows = src.rows, cols = src.cols;
    for (const Run &run : e.runs)
        if (run.from < -64 || run.to > 64)
            return false;
    // Kept by the calling thread: camera-sized masks would otherwise fault in fresh pages.
    // (Worker threads reach them through these references, not by name.)
    thread_local std::vector<uint64_t> firstStore, secondStore, slidStore;
    std::vector<uint64_t> &slid = slidStore;
    BitRows a(rows, cols, firstStore), b(rows, cols, secondStore);
    std::vector<uchar> binary(static_cast<size_t>(rows));
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &range) {
        for (int r = range.start; r < range.end; ++r)
            binary[static_cast<size_t>(r)] = a.pack(src.ptr<uchar>(r), cols, r, level);
    });
    if (std::find(binary.begin(), binary.end(), 0) != binary.end())
        return false;

    BitRows *in = &a, *out = &b;
    for (bool dilate : steps) {
        if (dilate)
            stepBits<true>(*in, *out, rows, cols, e, slid);
        else
            stepBits<false>(*in, *out, rows, cols, e, slid);
        std::swap(in, out);
    }

    dst.create(src.size(), CV_8UC1);
    const std::array<uint64_t, 256> &bytes = byteMasks();
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &range) {
        for (int y = range.start; y < range.end; ++y) {
            const uint64_t *u = in->row(y) + 1;
            uchar *o = dst.ptr<uchar>(y);
            int c = 0;
            for (; c + 64 <= cols; c += 64) {
                const uint64_t v = u[c / 64];
                if (v == 0 || v == ~0ull) {
                    std::memset(o + c, v ? 255 : 0, 64);
                    continue;
                }
                for (int k = 0; k < 64; k += 8) {
                    const uint64_t bytesOf = bytes[(v >> k) & 0xFF];
                    std::memcpy(o + c + k, &bytesOf, 8);
                }
            }
            for (; c < cols; ++c)
                o[c] = (u[c / 64] >> (c % 64)) & 1 ? 255 : 0;
        }
    });
    return true;
}

} // namespace

void morphByRuns(const cv::Mat &src, cv::Mat &dst, const cv::Mat &element, cv::Point anchor,
                 bool dilate)
{
    RunElement e;
    if (src.type() == CV_8UC1 && !src.empty() && readElement(element, anchor, e)
        && morphBits(src, dst, e, { dilate }))
        return;
    if (dilate)
        cv::dilate(src, dst, element, anchor, 1, cv::BORDER_REPLICATE);
    else
        cv::erode(src, dst, element, anchor, 1, cv::BORDER_REPLICATE);
}

void closeByRuns(const cv::Mat &src, cv::Mat &dst, const cv::Mat &element, cv::Point anchor)
{
    RunElement e;
    if (src.type() == CV_8UC1 && !src.empty() && readElement(element, anchor, e)
        && morphBits(src, dst, e, { true, false }))
        return;
    cv::dilate(src, dst, element, anchor, 1, cv::BORDER_REPLICATE);
    cv::erode(dst, dst, element, anchor, 1, cv::BORDER_REPLICATE);
}

void closeAboveByRuns(const cv::Mat &grey, int level, cv::Mat &dst, const cv::Mat &element,
                      cv::Point anchor)
{
    RunElement e;
    if (grey.type() == CV_8UC1 && !grey.empty() && level >= 0 && level < 255
        && readElement(element, anchor, e) && morphBits(grey, dst, e, { true, false }, level))
        return;
    cv::threshold(grey, dst, level, 255, cv::THRESH_BINARY);
    closeByRuns(dst, dst, element, anchor);
}

} // namespace colour
