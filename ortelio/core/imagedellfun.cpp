/*
 * Counts pixels along rows and columns, and thresholds, resizes, warps and recolours pictures,
 * mostly through single OpenCV calls. No state is kept between calls, so the methods can be used
 * in any order. Results come back as a new picture, in dst's pixels or in src's own pixels. The
 * last two ways need a destination that already has the right size and type, because OpenCV would
 * otherwise allocate new pixels behind the local header and the caller would not see them.
 */
#include "core/imagedellfun.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

void ImageDellFun::verticalProject(cv::Mat img, std::vector<int> *out, int v)
{
    for (int y = 0; y < img.rows; ++y) {
        const uchar *row = img.ptr<uchar>(y);
        int count = 0;
        for (int x = 0; x < img.cols; ++x)
            count += row[x] == v;
        out->push_back(count);
    }
}

void ImageDellFun::horizonProject(cv::Mat img, std::vector<int> *out, int v)
{
    // Counting all columns in one pass over the rows reads memory in order. The counts are then
    // added after whatever out already holds.
    std::vector<int> counts(static_cast<size_t>(std::max(img.cols, 0)), 0);
    for (int y = 0; y < img.rows; ++y) {
        const uchar *row = img.ptr<uchar>(y);
        for (int x = 0; x < img.cols; ++x)
            counts[static_cast<size_t>(x)] += row[x] == v;
    }
    out->insert(out->end(), counts.begin(), counts.end());
}

void ImageDellFun::localBinary(cv::Mat src, cv::Mat dst, int blur, int block, int c)
{
    // The smoothed pixels replace the caller's src. OpenCV needs blur to be odd, and block to be
    // odd and above 1.
    if (blur > 0)
        cv::GaussianBlur(src, src, cv::Size(blur, blur), 0, 0, cv::BORDER_REPLICATE);
    CV_Assert(dst.size() == src.size() && dst.type() == CV_8UC1);
    cv::adaptiveThreshold(src, dst, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block,
                          c);
}

cv::Mat ImageDellFun::imageResize(cv::Mat src, double s)
{
    // Truncation can reach 0: 5 pixels at s = 0.1 give 0, which the check below turns into an
    // exception.
    const cv::Size size(static_cast<int>(src.cols * s), static_cast<int>(src.rows * s));
    CV_Assert(size.width > 0 && size.height > 0);
    cv::Mat out;
    cv::resize(src, out, size, 0, 0, cv::INTER_LINEAR);
    return out;
}

void ImageDellFun::matScaleShow(cv::Mat, double, const char *) { }

cv::Mat ImageDellFun::getCannyMat(cv::Mat src, int t)
{
    cv::Mat edges;
    cv::Canny(src, edges, t, 3 * t, 3);
    return edges;
}

void ImageDellFun::getGlobleBinaryMat(cv::Mat src, int t)
{
    cv::threshold(src, src, t, 255, cv::THRESH_BINARY);
}

cv::Mat ImageDellFun::avrDistanceWeightInterPolation(cv::Mat src, cv::Mat)
{
    return cv::Mat(src.rows, src.cols, CV_8UC(src.channels()));
}

void ImageDellFun::imagePrespectiveTransform(cv::Mat src, cv::Mat dst, const cv::Point2f *from,
                                             const cv::Point2f *to, const cv::Scalar &fill)
{
    // The transform is held in single precision, as the warp always was.
    // dst must already have src's type: the warp writes into dst's own pixels.
    CV_Assert(!dst.empty() && dst.type() == src.type());
    cv::Mat m;
    cv::getPerspectiveTransform(from, to).convertTo(m, CV_32F);
    cv::warpPerspective(src, dst, m, dst.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, fill);
}

void ImageDellFun::getSobelMat(cv::Mat src, cv::Mat dst, int ksize, int blur)
{
    cv::Mat work; // new pixels: src itself stays as it is
    if (blur > 0)
        cv::GaussianBlur(src, work, cv::Size(blur, blur), 0, 0, cv::BORDER_REPLICATE);
    else
        work = src;
    cv::Mat dx;
    // Depth -1 keeps src's 8 bits, so a fall from 200 to 50 is already clipped to 0 before
    // convertScaleAbs takes absolute values.
    cv::Sobel(work, dx, -1, 1, 0, ksize, 1, 0, cv::BORDER_DEFAULT);
    cv::convertScaleAbs(dx, dst, 1, 0);
}

void ImageDellFun::colorTransArr(int *lut, int x0, int y0)
{
    // Solves v = k * i * i + (1 - 255 * k) * i for the point (x0, y0); the form itself fixes (0,
    // 0) and (255, 255). For (100, 150), k is 50 / (100 * -155), about -0.00323. An x0 of 0 or 255
    // would make the divisor 0.
    const float k
        = static_cast<float>(static_cast<double>(y0 - x0) / static_cast<double>(x0 * (x0 - 255)));
    for (int i = 0; i < 256; ++i) {
        const float fi = static_cast<float>(i);
        const int v = static_cast<int>(fi * (1.0f - 255.0f * k) + k * fi * fi);
        lut[i] = std::clamp(v, 0, 255);
    }
}

cv::Mat ImageDellFun::addColor(cv::Mat colour, cv::Mat base, cv::Mat target)
{
    cv::Mat out(colour.size(), CV_8UC3);
    for (int y = 0; y < colour.rows; ++y) {
        const cv::Vec3b *c = colour.ptr<cv::Vec3b>(y);
        const uchar *b = base.ptr<uchar>(y);
        const uchar *t = target.ptr<uchar>(y);
        cv::Vec3b *o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < colour.cols; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                // A zero base would be a division by zero, so the pixel becomes black.
                if (b[x] == 0) {
                    o[x][ch] = 0;
                    continue;
                }
                // The power 0.7 pulls the colour ratio towards 1. Target 200, colour 50 and base
                // 100 give 200 * 0.616, stored as 123.
                const double v = t[x] * std::pow(static_cast<double>(c[x][ch]) / b[x], 0.7);
                o[x][ch] = static_cast<uchar>(std::min(static_cast<int>(v), 255));
            }
        }
    }
    return out;
}
