/*
 * Computes retinex pictures, the logarithm of each pixel less the logarithm of its blurred
 * surround, and holds the Gaussian filters for such blurs. The retinex calls wrap the caller's
 * pixels in a cv::Mat header, blur a clone through FastFilter, subtract in float and write the
 * scaled result back over the input. The multi-scale calls share multiScaleLog, and the
 * colour-restoring one then weights each channel by its share of the pixel. FilterGaussian is a
 * separate direct convolution that the retinex calls do not use.
 */
#include "colour/msrcr1.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The logarithm of 0 is taken as this value: it saturates the output of a black pixel
// to black and leaves a black pixel in a black surround at the offset.
constexpr float kLogOfZero = -100.0f;

struct KernelShape
{
    double s;
    int size;
    int half;
};

KernelShape kernelShape(double sigma)
{
    KernelShape k;
    k.s = std::min(sigma, 200.0);
    // An odd size gives the kernel a centre: sigma 2 gives 12, so size 13 and half 6, while sigma
    // 2.5 gives 15, kept as it is.
    const int n = static_cast<int>(std::floor(6.0 * k.s));
    k.size = n % 2 == 1 ? n : n + 1;
    k.half = (k.size - 1) / 2;
    return k;
}

// ln of every element of a float picture, in place.
void logInPlace(cv::Mat &m)
{
    // The mask must be taken before the logarithm overwrites the zeros in place.
    const cv::Mat zero = m == 0;
    cv::log(m, m);
    m.setTo(kLogOfZero, zero);
}

cv::Mat logOf(const cv::Mat &picture)
{
    cv::Mat f;
    picture.convertTo(f, CV_32F, 1.0, 0.0);
    logInPlace(f);
    return f;
}

// Index reflected once about the edges, without repeating the edge pixel; kept inside
// pictures smaller than the kernel.
int reflect(int j, int n)
{
    if (j < 0)
        j = -j;
    else if (j >= n)
        j = 2 * n - 2 - j;
    // With n = 5, index -2 becomes 2 and 6 becomes 2; with n = 3, index 7 reflects to -3, which
    // the clamp brings to 0.
    return std::clamp(j, 0, n - 1);
}

// ln picture times the weights' sum, less the weighted ln of each surround (the picture
// blurred to the scale's sigma): the float picture both multi-scale retinexes scale back.
cv::Mat multiScaleLog(Msrcr1 &retinex, const cv::Mat &m, int scales, const double *weights,
                      const double *sigmas)
{
    cv::Mat l = logOf(m);
    double total = 0.0;
    for (int i = 0; i < scales; ++i)
        total += weights[i];
    if (total != 1.0)
        l *= total;
    for (int i = 0; i < scales; ++i) {
        // FastFilter overwrites its input, so each scale starts from a fresh clone; the IplImage
        // header shares the clone's pixels, which is how the result comes back.
        cv::Mat blurred = m.clone();
        IplImage d = cvIplImage(blurred);
        retinex.FastFilter(&d, sigmas[i]);
        cv::Mat c = logOf(blurred);
        c *= weights[i];
        l -= c;
    }
    return l;
}

} // namespace

double *Msrcr1::CreateKernel(double sigma)
{
    const KernelShape k = kernelShape(sigma);
    double *w = new double[k.size];
    const double twoS2 = (k.s + k.s) * k.s;
    double sum = 0.0;
    for (int i = 0; i < k.size; ++i) {
        const int d = (i - k.half) * (i - k.half);
        w[i] = std::exp(-d / twoS2);
        sum += w[i];
    }
    for (int i = 0; i < k.size; ++i)
        w[i] /= sum;
    return w;
}

int *Msrcr1::CreateFastKernel(double sigma)
{
    const KernelShape k = kernelShape(sigma);
    double *weights = CreateKernel(sigma);
    int *fixed = new int[k.size];
    for (int i = 0; i < k.size; ++i)
        fixed[i] = static_cast<int>(weights[i] * 1024.0 + 0.5);
    delete[] weights;
    return fixed;
}

void Msrcr1::FilterGaussian(IplImage *picture, double sigma)
{
    cv::Mat m = cv::cvarrToMat(picture);
    const KernelShape k = kernelShape(sigma);
    int *w = CreateFastKernel(sigma);
    const int channels = m.channels() > 1 ? 3 : 1;
    const int cn = m.channels();
    // The row pass writes to tmp and the column pass reads it, so no sum takes in pixels already
    // filtered in its own direction.
    cv::Mat tmp(m.size(), m.type());
    for (int y = 0; y < m.rows; ++y) {
        const uchar *src = m.ptr<uchar>(y);
        uchar *dst = tmp.ptr<uchar>(y);
        for (int x = 0; x < m.cols; ++x)
            for (int ch = 0; ch < channels; ++ch) {
                int sum = 0;
                for (int i = 0; i < k.size; ++i)
                    sum += w[i] * src[reflect(x + k.half - i, m.cols) * cn + ch];
                // Rounded weights can sum to more than 1024: at 1030 a flat 255 gives 256, which
                // the cast would wrap to 0 without the cap.
                dst[x * cn + ch] = static_cast<uchar>(std::min(sum / 1024, 255));
            }
    }
    for (int x = 0; x < m.cols; ++x)
        for (int y = 0; y < m.rows; ++y)
            for (int ch = 0; ch < channels; ++ch) {
                int sum = 0;
                for (int i = 0; i < k.size; ++i)
                    sum += w[i] * tmp.ptr<uchar>(reflect(y + k.half - i, m.rows))[x * cn + ch];
                m.ptr<uchar>(y)[x * cn + ch] = static_cast<uchar>(std::min(sum / 1024, 255));
            }
    delete[] w;
}

void Msrcr1::FastFilter(IplImage *picture, double sigma)
{
    const KernelShape k = kernelShape(sigma);
    if (k.size < 3)
        return;
    cv::Mat m = cv::cvarrToMat(picture);
    if (k.size <= 9) {
        // Sigma 0 makes OpenCV derive the width from the kernel size.
        cv::GaussianBlur(m, m, cv::Size(k.size, k.size), 0, 0, cv::BORDER_REPLICATE);
        return;
    }
    if (m.cols < 2 || m.rows < 2)
        return;
    cv::Mat halfSize;
    cv::pyrDown(m, halfSize, cv::Size(m.cols / 2, m.rows / 2));
    IplImage h = cvIplImage(halfSize);
    // Each level halves the sigma until the kernel has at most 9 taps: 10, 5, 2.5, then 1.25 with
    // size 7.
    FastFilter(&h, k.s * 0.5);
    cv::resize(halfSize, m, m.size(), 0, 0, cv::INTER_LINEAR);
}

void Msrcr1::Retinex(IplImage *picture, double sigma, int gain, int offset)
{
    cv::Mat m = cv::cvarrToMat(picture);
    const cv::Mat b = logOf(m);
    cv::Mat blurred = m.clone();
    IplImage d = cvIplImage(blurred);
    FastFilter(&d, sigma);
    const cv::Mat a = b - logOf(blurred);
    // A pixel equal to its surround lands on the offset; 100 over a surround of 50, with gain and
    // offset 128, gives 0.693 x 128 + 128, rounded to 217.
    a.convertTo(m, CV_8U, gain, offset);
}

void Msrcr1::MultiScaleRetinex(IplImage *picture, int scales, double *weights, double *sigmas,
                               int gain, int offset)
{
    cv::Mat m = cv::cvarrToMat(picture);
    cv::Mat l = multiScaleLog(*this, m, scales, weights, sigmas);
    l.convertTo(m, CV_8U, gain, offset);
}

void Msrcr1::MultiScaleRetinexCR(IplImage *picture, int scales, double *weights, double *sigmas,
                                 int gain, int offset, double restorationFactor, double colourGain)
{
    cv::Mat m = cv::cvarrToMat(picture);
    cv::Mat l = multiScaleLog(*this, m, scales, weights, sigmas);
    if (m.channels() > 1) {
        std::vector<cv::Mat> planes, logPlanes;
        cv::split(m, planes);
        cv::split(l, logPlanes);
        cv::Mat sum = cv::Mat::zeros(m.size(), CV_32FC1);
        for (cv::Mat &p : planes) {
            p.convertTo(p, CV_32F);
            sum += p;
        }
        for (size_t i = 0; i < planes.size(); ++i) {
            cv::Mat restore;
            cv::divide(planes[i], sum, restore, restorationFactor); // 0 where the sum is 0
            // Adding 1 makes the factor ln 1 = 0 for a zero channel in a pixel with other channels
            // lit, so that channel ends at the offset.
            restore += 1.0;
            cv::log(restore, restore);
            cv::multiply(logPlanes[i], restore, logPlanes[i], colourGain);
        }
        cv::merge(logPlanes, l);
    }
    l.convertTo(m, CV_8U, gain, offset);
}
