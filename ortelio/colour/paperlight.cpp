#include "colour/paperlight.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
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
    cv::GaussianBlur(around, around, cv::Size(), 8.0);
    const int level = paperLevel(top);
    if (paper)
        *paper = level;
    cv::Mat aroundF, topF;
    around.convertTo(aroundF, CV_32F, 0.6);
    top.convertTo(topF, CV_32F);
    cv::Mat isPaper = (topF >= aroundF) & (top >= 0.3 * level);
    // Paper is what joins the best-lit paper: a desk far from the page is brighter than all
    // around it too, but a darker band along the page's edge parts it from the paper.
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
    cv::Mat num, den;
    cv::GaussianBlur(topF.mul(weight), num, cv::Size(), sigma);
    cv::GaussianBlur(weight, den, cv::Size(), sigma);
    num += kFill * static_cast<float>(level);
    den += kFill;
    cv::Mat light;
    cv::divide(num, den, light);
    cv::Mat light8;
    light.convertTo(light8, CV_8U);
    cv::max(light8, 1, light8);
    return light8;
}

cv::Mat paperLight(const cv::Mat &grey)
{
    cv::Mat full;
    cv::resize(paperLightOfCopy(lightCopy(grey)), full, grey.size(), 0, 0, cv::INTER_LINEAR);
    return full;
}

void thresholdAgainstLight(const cv::Mat &grey, const cv::Mat &light, cv::Mat out)
{
    // Print lies below both the ink share of the light and the light less the smallest
    // contrast: in the dark (a black picture) nothing is print.
    // It also lies below its own neighbourhood's mean, as for a local threshold: an even desk
    // or grain in the wood, darker than the paper but alike all about, stays white.
    cv::Mat level, less, mean;
    light.convertTo(level, CV_8U, kInkLevel);
    cv::subtract(light, cv::Scalar(kMinContrast), less);
    cv::min(level, less, level);
    cv::boxFilter(grey, mean, CV_8U, cv::Size(kLocalBlock, kLocalBlock), cv::Point(-1, -1), true,
                  cv::BORDER_REPLICATE);
    cv::subtract(mean, cv::Scalar(kLocalContrast), mean);
    cv::min(level, mean, level);
    cv::compare(grey, level, out, cv::CMP_GE);
}

cv::Mat evenLight(const cv::Mat &picture)
{
    int level = 0;
    const cv::Mat small = lightCopy(picture);
    const cv::Mat light = paperLightOfCopy(small, &level);
    // Even already: the paper's light nowhere below 0.85 of its level.
    double lowest = 0.0;
    cv::minMaxLoc(light, &lowest);
    if (lowest >= 0.85 * level)
        return picture;
    // Gains in 1/256 for each light level, at most 8 times.
    std::array<std::uint16_t, 256> gain {};
    for (int l = 1; l < 256; ++l)
        gain[l] = static_cast<std::uint16_t>(std::min(8 * 256, 256 * level / l));
    gain[0] = gain[1];
    cv::Mat full;
    cv::resize(light, full, picture.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat out(picture.size(), picture.type());
    const int channels = picture.channels();
    cv::parallel_for_(cv::Range(0, picture.rows), [&](const cv::Range &rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            const uchar *s = picture.ptr<uchar>(r);
            const uchar *l = full.ptr<uchar>(r);
            uchar *d = out.ptr<uchar>(r);
            for (int c = 0; c < picture.cols; ++c) {
                const unsigned g = gain[l[c]];
                for (int k = 0; k < channels; ++k, ++s, ++d)
                    *d = static_cast<uchar>(std::min(255u, (*s * g + 128) >> 8));
            }
        }
    });
    return out;
}

} // namespace colour
