// SealPattern: the frame of a multi-scale reflectance estimate in the log domain.
// The colour modes normalise with mccann instead; these operations are kept for it.
#include "colour/sealpattern.h"

#include <cmath>

float SealPattern::imageTransLog(cv::Mat src, cv::Mat dst)
{
    src.convertTo(dst, CV_32F, 1.0, 0.0);
    cv::add(dst, cv::Mat::ones(src.rows, src.cols, CV_32FC1), dst);
    cv::log(dst, dst);
    double largest = 0.0;
    cv::minMaxIdx(dst, nullptr, &largest);
    const float m = static_cast<float>(largest);
    for (int r = 0; r < dst.rows; ++r) {
        float *d = dst.ptr<float>(r);
        for (int c = 0; c < dst.cols * dst.channels(); ++c)
            d[c] = d[c] / m;
    }
    return m;
}

void SealPattern::imageTransFormLog(cv::Mat src, cv::Mat dst, float scale)
{
    src.convertTo(src, -1, scale * 1.04, 0.0);
    cv::exp(src, src);
    cv::min(src, 255.0, src);
    src.convertTo(dst, CV_8U, 1.0, 0.0);
}

cv::Mat SealPattern::diffTranslate(cv::Mat a, cv::Mat b, cv::Mat c, cv::Mat d, float *weight)
{
    cv::Mat result = b - a;
    float g = 0.5f;
    // Column by column, so *weight ends with the g of the last row's last element.
    for (int x = 0; x < result.cols; ++x)
        for (int y = 0; y < result.rows; ++y) {
            const float e = result.at<float>(y, x);
            float k;
            if (std::fabs(e) < 0.045f) {
                g = 0.5f;
                k = 0.1f;
            } else {
                g = 0.7f;
                k = 1.2f;
            }
            const float gc = g * c.at<float>(y, x);
            const float gd = (1.0f - g) * d.at<float>(y, x);
            const float ke = static_cast<float>(static_cast<double>(k) * e);
            result.at<float>(y, x) = static_cast<float>(static_cast<double>(gd) + gc + 0.5 * ke);
            *weight = g;
        }
    return result;
}

void SealPattern::calImageReflect(cv::Mat image, cv::Mat estimate, cv::Mat out, McannRutine *,
                                  int levels, cv::Mat)
{
    estimate.create(image.rows, image.cols, CV_32FC1);
    estimate.setTo(1.0);
    for (int n = levels; n >= 0; --n) {
        const int s = static_cast<int>(std::ldexp(1.0f, n));
        if (s >= image.cols || s >= image.rows)
            continue; // no view at this shift
        calImageReflect_segMent(
            image.colRange(0, image.cols - s), image.colRange(s, image.cols),
            image.rowRange(0, image.rows - s), image.rowRange(s, image.rows),
            estimate.colRange(0, image.cols - s), estimate.colRange(s, image.cols),
            estimate.rowRange(0, image.rows - s), estimate.rowRange(s, image.rows), n);
    }
    estimate.copyTo(out);
}

// The per-level steps are empty: the estimate stays 1.0.
void SealPattern::calImageReflect_segMent(cv::Mat, cv::Mat, cv::Mat, cv::Mat, cv::Mat, cv::Mat,
                                          cv::Mat, cv::Mat, int)
{
}

void SealPattern::calImageReflect_segMentSSE(cv::Mat, cv::Mat, cv::Mat, cv::Mat) { }
