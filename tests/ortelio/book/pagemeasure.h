// Measures of flattened pages against a book scene's truth: text line rows, marks.
#pragma once

#include "bookscene.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace pagemeasure {

// Weighted centre of each run of positive weights, in order.
inline std::vector<double> runCentres(const std::vector<double> &weights)
{
    std::vector<double> centres;
    double weight = 0.0;
    double moment = 0.0;
    for (size_t y = 0; y <= weights.size(); ++y) {
        if (y < weights.size() && weights[y] > 0.0) {
            weight += weights[y];
            moment += weights[y] * static_cast<double>(y);
        } else if (weight > 0.0) {
            centres.push_back(moment / weight);
            weight = moment = 0.0;
        }
    }
    return centres;
}

// Share of a page's pixels passing the finger detectors' skin rule.
inline double skinShare(const cv::Mat &page)
{
    long n = 0;
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
            n += p[2] > 30 && p[2] - p[1] > 17 && p[2] - p[0] > 17;
        }
    return static_cast<double>(n) / page.total();
}

// Centre rows of the dark horizontal runs in 20-column bands over 2 % to 98 % of the width
// (the lines' own span on the set page, so a bend at a page's side shows); only bands holding
// exactly `lines` runs count.
inline std::vector<std::vector<double>> lineCentres(const cv::Mat &page, size_t lines, int *bands)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    std::vector<std::vector<double>> centres(lines);
    *bands = 0;
    for (int x = static_cast<int>(0.02 * grey.cols); x + 20 <= static_cast<int>(0.98 * grey.cols);
         x += 20) {
        ++*bands;
        cv::Mat mean;
        cv::reduce(grey.colRange(x, x + 20), mean, 1, cv::REDUCE_AVG, CV_64F);
        std::vector<double> v(mean.begin<double>(), mean.end<double>());
        std::vector<double> sorted = v;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double limit = 0.5 * sorted[sorted.size() / 2];
        std::vector<double> dark(v.size());
        for (size_t y = 0; y < v.size(); ++y)
            dark[y] = std::max(0.0, limit - v[y]);
        const std::vector<double> found = runCentres(dark);
        if (found.size() != lines)
            continue;
        for (size_t k = 0; k < lines; ++k)
            centres[k].push_back(found[k]);
    }
    return centres;
}

inline double spreadOf(const std::vector<double> &rows)
{
    const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
    return *hi - *lo;
}

// The line's spread in the photo: its true centre row in 20-column bands over 2 % to 98 %.
inline double spreadBefore(const bookscene::PageTruth &page, double t)
{
    const int width = page.to - page.from;
    std::vector<double> rows;
    for (int x = page.from + static_cast<int>(0.02 * width);
         x + 20 <= page.from + static_cast<int>(0.98 * width); x += 20) {
        double sum = 0.0;
        for (int k = 0; k < 20; ++k)
            sum += page.lineRow(x + k, t);
        rows.push_back(sum / 20.0);
    }
    return spreadOf(rows);
}

// Compact dark marks of a page: squares fill their smallest box, discs about pi / 4 of it.
struct Marks
{
    int squares = 0;
    int discs = 0;
};

// Each mark's fill is its ink (the darkness under it, which softening only spreads) over the
// box of its outline half way from ink to paper: a small square's corners, softened from two
// sides, fall short of any fixed grey and would leave it as round as a disc.
inline Marks findMarks(const cv::Mat &page, int side)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::Mat dark = grey < 60;
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int n = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 8);
    Marks m;
    for (int i = 1; i < n; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (w < side / 3 || h < side / 2 || w > 3 * side || h > 3 * side)
            continue;
        const cv::Rect at
            = (cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), w, h)
               + cv::Size(6, 6) - cv::Point(3, 3))
            & cv::Rect(0, 0, grey.cols, grey.rows);
        const cv::Mat around = grey(at);
        std::vector<uchar> rim;
        for (int x = 0; x < around.cols; ++x)
            rim.insert(rim.end(), { around.at<uchar>(0, x), around.at<uchar>(around.rows - 1, x) });
        for (int y = 0; y < around.rows; ++y)
            rim.insert(rim.end(), { around.at<uchar>(y, 0), around.at<uchar>(y, around.cols - 1) });
        std::nth_element(rim.begin(), rim.begin() + static_cast<long>(rim.size() / 2), rim.end());
        const double paper = rim[rim.size() / 2];
        double ink = 0.0;
        cv::minMaxLoc(around, &ink);
        if (paper - ink < 40.0)
            continue;
        double mass = 0.0;
        std::vector<cv::Point> outline;
        for (int y = 0; y < around.rows; ++y)
            for (int x = 0; x < around.cols; ++x) {
                const double g = around.at<uchar>(y, x);
                mass += std::clamp((paper - g) / (paper - ink), 0.0, 1.0);
                if (g < 0.5 * (paper + ink))
                    outline.emplace_back(x, y);
            }
        // Or by the hull of that outline, which a square fills whole and a disc by about
        // pi / 4: on a page turned upright a small square's softened edges spread its ink
        // past the box, and its fill by ink alone comes near a disc's.
        const cv::Size2f box = cv::minAreaRect(outline).size;
        const double fill = mass / ((box.width + 1.0) * (box.height + 1.0));
        std::vector<cv::Point> hull;
        cv::convexHull(outline, hull);
        const double hullFill = cv::contourArea(hull) / std::max(1.0f, box.width * box.height);
        if (fill > 0.92 || (fill > 0.6 && hullFill > 0.89))
            ++m.squares;
        else if (fill > 0.6)
            ++m.discs;
    }
    return m;
}

} // namespace pagemeasure
