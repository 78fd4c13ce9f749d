/*
 * Computes five 256 x 256 byte tables, so that blending two bytes later is one lookup by row and
 * column. ensureBlendTables does its work once, behind a once flag: it passes each global table
 * with its rule to fillIfEmpty, which skips a table that already has content. The rules share no
 * state, so their order is free. Those that use fractions truncate instead of rounding.
 */
#include "colour/blendtables.h"

#include <mutex>

cv::Mat g_FilerColor;
cv::Mat g_HightGKMat0;
cv::Mat g_HightGKMat1;
cv::Mat g_AddMat;
cv::Mat g_EnhanceMat;

namespace colour {
namespace {

std::once_flag gTablesOnce;

int limitByte(long v)
{
    return v >= 256 ? 255 : (v <= 0 ? 0 : static_cast<int>(v));
}

// Each rule below is exact to the last entry; the precision of every step is part of it.

void fillFilerColor(cv::Mat &t)
{
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 256; ++r) {
            const float a = static_cast<float>(r / -255.0 + 1.0);
            const float b = static_cast<float>(c / -255.0 + 1.0);
            const float p = a * b;
            const float q = 1.0f - p;
            const float v = 255.0f * q;
            t.at<uchar>(r, c) = static_cast<uchar>(limitByte(static_cast<long>(v)));
        }
}

void fillHightGKMat0(cv::Mat &t)
{
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 256; ++r)
            t.at<uchar>(r, c) = static_cast<uchar>(limitByte(c - r + 128));
}

void fillHightGKMat1(cv::Mat &t)
{
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 256; ++r) {
            // Row 0 is 0 in every column, 255 included, and must leave before the division by r.
            if (r == 0) {
                t.at<uchar>(r, c) = 0;
                continue;
            }
            const int k = (255 - c) * (255 - r);
            // Column 200, row 100: 55 * 155 / 100 truncates to 85, leaving 115.
            const int e = c - static_cast<int>(static_cast<double>(k) / r);
            t.at<uchar>(r, c) = static_cast<uchar>(e > 254 ? 255 : (e <= 0 ? 0 : e));
        }
}

void fillAddMat(cv::Mat &t)
{
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 256; ++r) {
            long v;
            // Column 100 gives 6400 / 128 = 50 at row 64, and 255 - 76 = 179 at row 192.
            if (r <= 128) {
                v = static_cast<long>(c * r * 0.0078125);
                if (v >= 256)
                    v = 255;
            } else {
                v = 255 - static_cast<long>((255 - c) * (255 - r) * 0.0078125);
            }
            t.at<uchar>(r, c) = static_cast<uchar>(limitByte(v));
        }
}

void fillEnhanceMat(cv::Mat &t)
{
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            // The 0.001 keeps column 0 from dividing by zero; row 64, column 128 gives just under
            // 0.5 * 127.5, stored as 63.
            const float q = static_cast<float>(r / (c + 0.001));
            const float s = r <= 128 ? static_cast<float>(r * 0.0078125) * 255.0f : 255.0f;
            float v = q * s;
            if (v > 255.0f)
                v = 255.0f;
            t.at<uchar>(r, c) = static_cast<uchar>(static_cast<int>(v));
        }
}

void fillIfEmpty(cv::Mat &t, void (*rule)(cv::Mat &))
{
    if (!t.empty())
        return;
    // Assigned only once filled, so a rule that throws leaves t empty and call_once lets a later
    // call try again.
    cv::Mat fresh(256, 256, CV_8UC1);
    rule(fresh);
    t = fresh;
}

} // namespace

void ensureBlendTables()
{
    std::call_once(gTablesOnce, [] {
        fillIfEmpty(g_FilerColor, fillFilerColor);
        fillIfEmpty(g_HightGKMat0, fillHightGKMat0);
        fillIfEmpty(g_HightGKMat1, fillHightGKMat1);
        fillIfEmpty(g_AddMat, fillAddMat);
        fillIfEmpty(g_EnhanceMat, fillEnhanceMat);
    });
}

} // namespace colour
