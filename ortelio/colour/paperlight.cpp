#include "colour/paperlight.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace colour {

namespace {

// The level that the brightest tenth of the pixels reach: the picture's paper.
int paperLevel(const cv::Mat &small)
{
    std::array<int, 256> histogram {};
    for (int r = 0; r < small.rows; ++r) {
        const uchar *p = small.ptr<uchar>(r);
        for (int c = 0; c < small.cols; ++c)
            ++histogram[p[c]];
    }
    const int wanted = static_cast<int>(small.total() / 10);
    int seen = 0;
    for (int v = 255; v > 0; --v) {
        seen += histogram[v];
        if (seen >= wanted)
            return v;
    }
    return 1;
}

// Paper lies above this share of the brightest level within 3 pixels of it.
constexpr double kStepShare = 0.85;

// A smoothing as wide as a Gaussian of sigma, in place on a float picture: three box filters
// in turn (each costs the same whatever its width, where a wide Gaussian costs its width).
void smooth(cv::Mat &m, double sigma)
{
    const int k = 2 * cvRound((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0) + 1;
    cv::Mat other;
    for (int pass = 0; pass < 3; ++pass) {
        cv::boxFilter(m, other, -1, cv::Size(k, k), cv::Point(-1, -1), true,
                      cv::BORDER_REFLECT_101);
        std::swap(m, other);
    }
}

} // namespace

cv::Mat lightCopy(const cv::Mat &picture)
{
    const double f = std::min(1.0, kLightSide / double(std::max(picture.cols, picture.rows)));
    cv::Mat small;
    const cv::Size size(std::max(1, cvRound(picture.cols * f)),
                        std::max(1, cvRound(picture.rows * f)));
    cv::resize(picture, small, size, 0, 0, cv::INTER_AREA);
    if (small.channels() == 3)
        cv::cvtColor(small, small, cv::COLOR_BGR2GRAY);
    else if (small.channels() == 4)
        cv::cvtColor(small, small, cv::COLOR_BGRA2GRAY);
    return small;
}

cv::Mat paperLightOfCopy(const cv::Mat &small, int *paper)
{
    // Print removed: the brightest level within 2 pixels (8 to 60 at camera sizes).
    cv::Mat top;
    cv::dilate(small, top, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::Mat around;
    cv::dilate(top, around, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(31, 31)));
    const int level = paperLevel(top);
    if (paper)
        *paper = level;
    cv::Mat aroundF, topF;
    around.convertTo(aroundF, CV_32F, 0.6);
    smooth(aroundF, 8.0);
    top.convertTo(topF, CV_32F);
    cv::Mat isPaper = (topF >= aroundF) & (top >= 0.3 * level);
    // Nor is a pixel paper that lies well below a level within 3 pixels: a light's gradient
    // changes that little over so short a way, a grey picture's edge (a card's portrait) does.
    cv::Mat near, nearF;
    cv::dilate(top, near, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    near.convertTo(nearF, CV_32F, kStepShare);
    isPaper &= topF >= nearF;
    // Paper is what joins the best-lit paper: a desk far from the page is brighter than all
    // around it too, but a darker band along the page's edge parts it from the paper; so is
    // a grey picture on the page by the band along its edge.
    cv::Mat labels;
    const int count = cv::connectedComponents(isPaper, labels, 8, CV_32S);
    std::vector<uchar> brightest(static_cast<std::size_t>(count), 0);
    for (int r = 0; r < top.rows; ++r) {
        const int *l = labels.ptr<int>(r);
        const uchar *t = top.ptr<uchar>(r);
        for (int c = 0; c < top.cols; ++c)
            brightest[l[c]] = std::max(brightest[l[c]], t[c]);
    }
    for (int r = 0; r < top.rows; ++r) {
        const int *l = labels.ptr<int>(r);
        uchar *m = isPaper.ptr<uchar>(r);
        for (int c = 0; c < top.cols; ++c)
            if (brightest[l[c]] < 0.9 * level)
                m[c] = 0;
    }
    cv::Mat weight;
    isPaper.convertTo(weight, CV_32F, 1.0 / 255.0);
    // Normalised convolution: the paper's levels spread over their neighbourhood; a little of
    // the picture's paper level everywhere fills in where no paper lies near.
    const double sigma = kLightSide / 24.0;
    constexpr float kFill = 0.02f;
    cv::Mat num = topF.mul(weight), den = weight.clone();
    smooth(num, sigma);
    smooth(den, sigma);
    num += kFill * static_cast<float>(level);
    den += kFill;
    cv::Mat light;
    cv::divide(num, den, light);
    cv::Mat light8;
    light.convertTo(light8, CV_8U);
    cv::max(light8, 1, light8);
    return light8;
}

void paperLight(const cv::Mat &grey, cv::Mat &light)
{
    cv::resize(paperLightOfCopy(lightCopy(grey)), light, grey.size(), 0, 0, cv::INTER_LINEAR);
}

cv::Mat paperLight(const cv::Mat &grey)
{
    cv::Mat light;
    paperLight(grey, light);
    return light;
}

void localMean(const cv::Mat &grey, cv::Mat &mean)
{
    const cv::Size block(kLocalBlock, kLocalBlock);
    mean.create(grey.size(), CV_8UC1);
    // A picture of its own takes OpenCV's fixed-point filter, which runs on its threads. A
    // part of a larger one reads the pixels about it and takes the filter that doesn't; each
    // band of its rows, read the same way, gives the same pixels as the whole. A band costs
    // the kernel's height in extra rows, so there are only as many as the threads take.
    const int threads = cv::getNumThreads();
    const int bands = grey.isSubmatrix() && threads > 1 ? std::min(2 * threads, grey.rows / 64) : 1;
    if (bands <= 1) {
        cv::GaussianBlur(grey, mean, block, 0, 0, cv::BORDER_REPLICATE);
        return;
    }
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int b = range.start; b < range.end; ++b) {
            const cv::Range rows(grey.rows * b / bands, grey.rows * (b + 1) / bands);
            cv::Mat band = mean.rowRange(rows);
            cv::GaussianBlur(grey.rowRange(rows), band, block, 0, 0, cv::BORDER_REPLICATE);
        }
    });
}

} // namespace colour
