// How large the print of a picture is, and by how much small print is enlarged before it is
// read. Header only, on OpenCV alone: the text recognition uses it, and the tests that read
// pages as the program reads them.
#pragma once

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace smallprint {

// The heights of the ink's connected pieces the size of glyphs, at the given fraction (0..1)
// of them; 0 when too few pieces look like glyphs to judge.
inline int pieceHeight(const cv::Mat &ink, double fraction)
{
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    const int tallest = std::max(8, std::max(ink.rows, ink.cols) / 12);
    std::vector<int> heights;
    heights.reserve(static_cast<size_t>(count));
    for (int i = 1; i < count; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        // Specks, rules, frames and filled shapes are no glyphs.
        if (h < 4 || h > tallest || w > 4 * h || h > 8 * w || area < 6
            || (2 * w > h && 10 * area > 9 * w * h))
            continue;
        heights.push_back(h);
    }
    if (heights.size() < 20)
        return 0;
    const auto at
        = heights.begin() + static_cast<long>(static_cast<double>(heights.size() - 1) * fraction);
    std::nth_element(heights.begin(), at, heights.end());
    return *at;
}

// The height of capitals and CJK glyphs in pixels, from the taller of the ink's pieces (the
// shorter ones are lowercase letters, dots, the parts of a CJK glyph). The parts of a glyph
// set one above the other are joined first, through gaps under a quarter of a first guess.
// 0 when there is too little text or the picture is ink all over (noise, a busy photograph).
inline int glyphHeight(const cv::Mat &grey)
{
    // Ink against the local paper, so that a shadow across a capture doesn't read as ink.
    cv::Mat ink;
    const int block = std::max(15, (std::min(grey.cols, grey.rows) / 40) | 1);
    cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block,
                          20);
    if (cv::countNonZero(ink) > static_cast<int>(ink.total() / 4))
        return 0;
    const int guess = pieceHeight(ink, 0.9);
    if (guess < 8)
        return guess;
    cv::morphologyEx(ink, ink, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, guess / 4)));
    return pieceHeight(ink, 0.9);
}

// The factor small print is enlarged by before it is read: glyphs under 24 pixels tall
// towards 30, at most 3 times and 16 megapixels; 1 when the print is large enough.
inline double enlargement(const cv::Mat &grey, int *glyphs = nullptr)
{
    constexpr int kSmallPrint = 24;
    constexpr double kReadHeight = 30, kMostPixels = 16e6;
    const int height = glyphHeight(grey);
    if (glyphs != nullptr)
        *glyphs = height;
    const double room = std::sqrt(kMostPixels / (static_cast<double>(grey.cols) * grey.rows));
    const double factor
        = height > 0 && height < kSmallPrint ? std::min({ kReadHeight / height, 3.0, room }) : 1;
    return factor > 1.1 ? factor : 1;
}

} // namespace smallprint
