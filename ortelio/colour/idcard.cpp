// ImageDellFun: the ID-card background mode (one tone curve from the card's brightness).
#include "core/imagedellfun.h"

#include <opencv2/core/utility.hpp>

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <vector>

namespace {

// Tone curve v + x v (v - 255) through (0, 0), (128, u) and (255, 255); u is 128 at
// level 108. Arithmetic in single precision as the curve has always been computed.
cv::Mat toneCurve(int level)
{
    const float k = static_cast<float>(128.0 / level * 0.85);
    const int u = static_cast<int>(k * 128.0f);
    const float x = static_cast<float>((u - 128) / -16256.0);
    const float a = -255.0f * x + 1.0f;
    cv::Mat table(1, 256, CV_8UC1);
    for (int v = 0; v < 256; ++v) {
        const float fv = static_cast<float>(v);
        const float y = a * fv + (x * fv) * fv;
        const int e = static_cast<int>(y);
        table.at<uchar>(0, v) = static_cast<uchar>(e < 0 ? 0 : (e > 255 ? 255 : e));
    }
    return table;
}

} // namespace

cv::Mat ImageDellFun::enhanceBackGround(cv::Mat picture)
{
    cv::Mat grey;
    if (picture.channels() == 1)
        grey = picture;
    else
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);

    cv::Mat lit;
    cv::GaussianBlur(grey, lit, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
    cv::threshold(lit, lit, 25, 255, cv::THRESH_BINARY);

    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(lit, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    int card = -1;
    size_t most = 300;
    for (size_t i = 0; i < contours.size(); ++i)
        if (contours[i].size() > most) {
            most = contours[i].size();
            card = static_cast<int>(i);
        }
    if (card < 0)
        return picture; // no card outline
    cv::drawContours(lit, contours, card, cv::Scalar(255), cv::FILLED, cv::LINE_8);

    // Mean grey over the lit pixels and the inside of the card (lit is 0 or 255).
    constexpr int kBlocks = 16;
    std::int64_t sums[kBlocks] = {}, counts[kBlocks] = {};
    cv::parallel_for_(cv::Range(0, kBlocks), [&](const cv::Range &range) {
        for (int b = range.start; b < range.end; ++b) {
            std::int64_t s = 0, n = 0;
            for (int r = grey.rows * b / kBlocks; r < grey.rows * (b + 1) / kBlocks; ++r) {
                const uchar *g = grey.ptr<uchar>(r);
                const uchar *z = lit.ptr<uchar>(r);
                unsigned rowSum = 0, rowCount = 0; // a row holds far fewer than 2^24 pixels
                for (int c = 0; c < grey.cols; ++c) {
                    rowSum += g[c] & z[c];
                    rowCount += z[c] & 1u;
                }
                s += rowSum;
                n += rowCount;
            }
            sums[b] = s;
            counts[b] = n;
        }
    });
    std::int64_t sum = 0, count = 0;
    for (int b = 0; b < kBlocks; ++b) {
        sum += sums[b];
        count += counts[b];
    }
    const int level = static_cast<int>(sum / count);
    if (level == 0)
        return picture.clone(); // all black: the curve is undefined, keep the tones

    // The curve applied straight from the picture into a new matrix (one pass, no copy).
    cv::Mat result;
    cv::LUT(picture, toneCurve(level), result);
    return result;
}

void ImageDellFun::imageEnhance_HP(cv::Mat picture, int level)
{
    if (level <= 0)
        return; // no curve for a black level
    cv::LUT(picture, toneCurve(level), picture);
}
