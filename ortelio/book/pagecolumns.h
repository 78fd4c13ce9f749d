// Counts over the outer columns of a flattened BGR page, taken a row at a time: the trim reads
// whole columns, and a column of a picture is a cache line per pixel.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>

namespace pagecolumns {

// The grey cv::cvtColor's BGR2GRAY makes of an 8-bit pixel, in its fixed point.
inline int grey(const uchar *bgr)
{
    return (bgr[0] * 3735 + bgr[1] * 19235 + bgr[2] * 9798 + (1 << 14)) >> 15;
}

// The rows a few ahead are asked for from memory while a row is counted: a picture's rows lie
// pages apart, and a column range of one is a line or two.
constexpr int kAhead = 32;

inline void fetchRow(const cv::Mat &image, int y, int x0, int x1)
{
    if (y >= image.rows)
        return;
    const uchar *from = image.ptr<uchar>(y) + 3 * x0;
    for (int at = 0; at < 3 * (x1 - x0); at += 64)
        __builtin_prefetch(from + at);
    __builtin_prefetch(from + 3 * (x1 - x0) - 1);
}

// Pixels of each of image's columns [x0, x1) that are page, grey above 33 and not the warp's
// red fill, into counts[0 .. x1 - x0 - 1]. Sixteen pixels at a time: grey lies between the
// smallest and the largest channel, so only pixels that straddle the level are weighed.
inline void pagePixels(const cv::Mat &image, int x0, int x1, int *counts)
{
    const int n = x1 - x0;
    std::fill(counts, counts + n, 0);
    const auto one = [](const uchar *px) { return (grey(px) > 33) & (px[2] != 255); };
#if CV_SIMD128
    constexpr int kMost = 64;
    const int vectors = std::min(n, kMost) / 16;
    cv::v_uint8x16 sum[kMost / 16];
    const cv::v_uint8x16 low = cv::v_setall_u8(33);
    const cv::v_uint8x16 fill = cv::v_setall_u8(255);
    for (int y0 = 0; y0 < image.rows; y0 += 255) {
        const int y1 = std::min(image.rows, y0 + 255);
        for (int v = 0; v < vectors; ++v)
            sum[v] = cv::v_setzero_u8();
        for (int y = y0; y < y1; ++y) {
            fetchRow(image, y + kAhead, x0, x1);
            const uchar *row = image.ptr<uchar>(y) + 3 * x0;
            for (int v = 0; v < vectors; ++v) {
                cv::v_uint8x16 b, g, r;
                cv::v_load_deinterleave(row + 48 * v, b, g, r);
                const cv::v_uint8x16 least = cv::v_min(b, cv::v_min(g, r));
                const cv::v_uint8x16 most = cv::v_max(b, cv::v_max(g, r));
                const cv::v_uint8x16 notFill = r != fill;
                cv::v_uint8x16 page = (least > low) & notFill;
                if (cv::v_check_any((least <= low) & (most > low) & notFill)) {
                    uchar weighed[16];
                    for (int i = 0; i < 16; ++i)
                        weighed[i] = static_cast<uchar>(one(row + 48 * v + 3 * i) ? 255 : 0);
                    page = cv::v_load(weighed);
                }
                sum[v] = cv::v_sub_wrap(sum[v], page);
            }
            for (int i = 16 * vectors; i < n; ++i)
                counts[i] += one(row + 3 * i);
        }
        for (int v = 0; v < vectors; ++v) {
            uchar part[16];
            cv::v_store(part, sum[v]);
            for (int i = 0; i < 16; ++i)
                counts[16 * v + i] += part[i];
        }
    }
#else
    for (int y = 0; y < image.rows; ++y) {
        fetchRow(image, y + kAhead, x0, x1);
        const uchar *px = image.ptr<uchar>(y) + 3 * x0;
        for (int i = 0; i < n; ++i)
            counts[i] += one(px + 3 * i);
    }
#endif
}

// Whether each of image's columns [x0, x1) holds a pixel of grey below 70, into dark[0 ..
// x1 - x0 - 1]; rows are read until every column is found dark.
inline void darkColumns(const cv::Mat &image, int x0, int x1, bool *dark)
{
    std::fill(dark, dark + (x1 - x0), false);
    int found = 0;
    for (int y = 0; y < image.rows && found < x1 - x0; ++y) {
        fetchRow(image, y + kAhead, x0, x1);
        const uchar *px = image.ptr<uchar>(y) + 3 * x0;
        for (int i = 0; i < x1 - x0; ++i, px += 3)
            if (!dark[i] && grey(px) < 70) {
                dark[i] = true;
                ++found;
            }
    }
}

} // namespace pagecolumns
