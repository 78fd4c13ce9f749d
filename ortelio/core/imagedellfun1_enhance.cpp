// ImageDellFun1: tone curve and whole-picture enhancement, all in place.
#include "core/imagedellfun1.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Blend building blocks on 8-bit values; the shifts divide by 128.
int highPass(int x, int blur)
{
    // 128 stands for "same as the surroundings": 200 over a blur of 180 gives 148, and equal
    // values give 128.
    return std::clamp(x - blur + 128, 0, 255);
}

int multiply(int a, int b)
{
    // A factor of 128 leaves the other value unchanged. Larger ones can overshoot, as 200 * 200 >>
    // 7 = 312, hence the cap.
    return std::min((a * b) >> 7, 255);
}

int screen(int a, int b)
{
    // Dividing by 128 rather than 255 lets dark inputs go below zero: two zeros give 255 - 508,
    // hence the floor at 0.
    return std::max(255 - (((255 - a) * (255 - b)) >> 7), 0);
}

int hardLight(int base, int blend)
{
    // With a high-pass blend, flat areas have blend 128 and keep their value. Base 200 with blend
    // 148 is screened to 210.
    return blend <= 128 ? multiply(base, blend) : screen(base, blend);
}

int contrast(int p)
{
    // Pushes values away from 128, which itself stays put: 64 becomes 32 and 200 becomes 232.
    return p <= 128 ? multiply(p, p) : screen(p, p);
}

// Value layer lifted by a high-pass hard-light blend and a contrast curve.
void enhanceValue(cv::Mat value)
{
    // Smooths the caller's layer itself. The wide blur below goes into its own picture, so the
    // loop can overwrite v without disturbing the surroundings it compares with.
    cv::GaussianBlur(value, value, cv::Size(3, 3), 0.7, 0.7, cv::BORDER_REPLICATE);
    cv::Mat blur;
    cv::GaussianBlur(value, blur, cv::Size(13, 13), 13, 13, cv::BORDER_REPLICATE);
    for (int y = 0; y < value.rows; ++y) {
        uchar *v = value.ptr<uchar>(y);
        const uchar *b = blur.ptr<uchar>(y);
        for (int x = 0; x < value.cols; ++x)
            v[x] = static_cast<uchar>(contrast(hardLight(v[x], highPass(v[x], b[x]))));
    }
}

uchar gain115(int v)
{
    // The cap takes effect early: inputs from 222 upwards all end at 255.
    return static_cast<uchar>(std::min(static_cast<int>(v * 1.15), 255));
}

} // namespace

std::vector<int> ImageDellFun1::lightCurveAdjust(cv::Point ctrl, cv::Mat img)
{
    const double px = ctrl.x;
    const double py = ctrl.y;
    // The curve is c * k * k + d * k with d chosen to pass through ctrl. For (180, 200), c is -20
    // / 13500 and d about 1.378, which leads back to 255 at k = 255. ctrl.x must lie strictly
    // between 0 and 255, or a divisor becomes 0.
    const float c = static_cast<float>((px - py) / (255.0 * px - px * px));
    const float d = static_cast<float>((py - c * px * px) / px);
    std::vector<int> curve(256);
    for (int k = 0; k < 256; ++k) {
        const float fk = static_cast<float>(k);
        curve[static_cast<size_t>(k)] = static_cast<int>(fk * d + c * fk * fk);
    }
    cv::Mat lut(1, 256, CV_8UC1);
    for (int k = 0; k < 256; ++k)
        lut.at<uchar>(0, k) = static_cast<uchar>(curve[static_cast<size_t>(k)] & 0xFF);
    // Size and type stay the same, so the result lands in the caller's pixels.
    cv::LUT(img, lut, img);
    return curve;
}

void ImageDellFun1::imageEnhance0(cv::Mat src)
{
    cv::Mat grey;
    cv::cvtColor(src, grey, cv::COLOR_BGR2GRAY);
    lightCurveAdjust(cv::Point(180, 200), grey);
    cv::Mat blur;
    cv::GaussianBlur(grey, blur, cv::Size(7, 7), 7, 7, cv::BORDER_REPLICATE);
    for (int y = 0; y < src.rows; ++y) {
        const uchar *g = grey.ptr<uchar>(y);
        const uchar *b = blur.ptr<uchar>(y);
        cv::Vec3b *s = src.ptr<cv::Vec3b>(y);
        for (int x = 0; x < src.cols; ++x) {
            // The grey value is the divisor of the colour ratio below, so zero is handled first.
            if (g[x] == 0) {
                s[x] = cv::Vec3b(0, 0, 0);
                continue;
            }
            const int h = highPass(g[x], b[x]);
            // The brightness of the surroundings picks the blend here, not h as in hardLight. Grey
            // 100 over a blur of 90 gives h = 138 and v = 107.
            const int v = b[x] > 128 ? screen(g[x], h) : multiply(g[x], h);
            for (int c = 0; c < 3; ++c) {
                const double out = v * std::pow(static_cast<double>(s[x][c]) / g[x], 0.7);
                s[x][c] = static_cast<uchar>(std::min(static_cast<int>(out), 255));
            }
        }
    }
}

void ImageDellFun1::imageEnhance_HP(cv::Mat src)
{
    cv::Mat hsv;
    cv::cvtColor(src, hsv, cv::COLOR_BGR2HSV);
    std::vector<cv::Mat> planes;
    cv::split(hsv, planes);
    // The plane is passed as a header on shared pixels, so the change is in planes when they are
    // merged. Hue is left as it was.
    enhanceValue(planes[2]);
    for (int y = 0; y < planes[1].rows; ++y) {
        uchar *s = planes[1].ptr<uchar>(y);
        for (int x = 0; x < planes[1].cols; ++x)
            s[x] = gain115(s[x]);
    }
    cv::merge(planes, hsv);
    cv::cvtColor(hsv, src, cv::COLOR_HSV2BGR); // same size and type: src's own pixels
}

void ImageDellFun1::imageEnhance_GRAY(cv::Mat src)
{
    // enhanceValue writes into its argument, so it gets a copy, and src receives only the final
    // values after the gain.
    cv::Mat work = src.clone();
    enhanceValue(work);
    for (int y = 0; y < src.rows; ++y) {
        const uchar *w = work.ptr<uchar>(y);
        uchar *s = src.ptr<uchar>(y);
        for (int x = 0; x < src.cols; ++x)
            s[x] = gain115(w[x]);
    }
}

void ImageDellFun1::imageEnhace(cv::Mat src)
{
    cv::Mat blur;
    cv::GaussianBlur(src, blur, cv::Size(5, 5), 0);
    cv::Mat diff(src.size(), src.type());
    // Counts bytes, not pixels, so each channel is treated on its own in the same way.
    const int width = src.cols * src.channels();
    for (int y = 0; y < src.rows; ++y) {
        uchar *s = src.ptr<uchar>(y);
        const uchar *b = blur.ptr<uchar>(y);
        uchar *dd = diff.ptr<uchar>(y);
        for (int x = 0; x < width; ++x) {
            const int d = (s[x] - b[x]) & 0xFF; // wraps below 0
            dd[x] = static_cast<uchar>(d);
            const int v = d <= 128 ? 255 - (((255 - s[x]) * (255 - d)) >> 7) : (s[x] * d) >> 7;
            s[x] = static_cast<uchar>(v & 0xFF);
        }
    }
    matScaleShow(diff, 0.5, "guassSmoothMat");
}
