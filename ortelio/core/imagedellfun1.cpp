/*
 * Turns pictures, projects and thresholds them, and finds the largest bright object. The
 * constructor fills the cubic weight table once, and the methods here do not change the instance
 * afterwards. Operations that ImageDellFun already has are passed on to a temporary instance of
 * it, so a change there shows here too. The two mask methods share cleanForeground and differ in
 * level, passes and dilation size. The global threshold runs from a byte histogram through
 * BasicGlobalThreshold to cv::threshold.
 */
#include "core/imagedellfun1.h"

#include "core/imagedellfun.h"
#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Foreground of a BGR picture: grey above level, median-smoothed, then eroded with a 3x3
// square and dilated with a rectangle of size (anchor 3, 2), each iterations times.
cv::Mat cleanForeground(const cv::Mat &src, double level, int iterations, const cv::Size &size)
{
    cv::Mat grey;
    cv::cvtColor(src, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, grey, level, 255, cv::THRESH_BINARY);
    cv::medianBlur(grey, grey, 3);
    // The empty kernel stands for OpenCV's default 3x3 square.
    cv::erode(grey, grey, cv::Mat(), cv::Point(-1, -1), iterations, cv::BORDER_REPLICATE);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, size);
    // The anchor must lie inside the element, so size has to be at least 4 x 3. With 5 x 3 one
    // pass looks 3 pixels left but 1 right, and 2 up but none down, so the growth is not centred.
    cv::dilate(grey, grey, element, cv::Point(3, 2), iterations, cv::BORDER_REPLICATE);
    return grey;
}

} // namespace

ImageDellFun1::ImageDellFun1()
{
    // Weights are truncated towards zero: distance 0.50 gives 62 from 62.5, and distance 1.50
    // gives -12 from -12.5.
    for (int i = 0; i < kCubicTableSize - 1; ++i)
        cubicTable_[i] = static_cast<int>(100.0 * CatMullRomInterpolation(i * 0.01));
    // Entry 199 truncates to 0, which is also the kernel's value at distance 2.00, so copying it
    // is exact.
    cubicTable_[kCubicTableSize - 1] = cubicTable_[kCubicTableSize - 2];
}

double ImageDellFun1::CatMullRomInterpolation(double x)
{
    // The kernel is even, hence the absolute value. Its two pieces meet at 0 for distance 1, and
    // the outer one returns to 0 at distance 2.
    const double ax = std::fabs(x);
    if (ax < 1.0)
        return ax * ax * ax - 2.0 * x * x + 1.0;
    if (ax < 2.0)
        return -ax * ax * ax + 5.0 * x * x - 8.0 * ax + 4.0;
    return 0.0;
}

void ImageDellFun1::drawCvBox2d(cv::Mat img, cv::RotatedRect box, int v)
{
    cv::Point2f corners[4];
    RotatedBox::points(box, corners);
    std::vector<cv::Point> polygon;
    for (const cv::Point2f &c : corners)
        polygon.emplace_back(cvRound(c.x), cvRound(c.y));
    const std::vector<std::vector<cv::Point>> polygons { polygon };
    cv::fillPoly(img, polygons, cv::Scalar(v, v, v), cv::LINE_8);
}

std::vector<int> ImageDellFun1::getProjectByDirect(cv::Mat img, cv::Point start, int count, int len,
                                                   cv::Point2f dir1, cv::Point2f dir2)
{
    std::vector<int> counts;
    // Leaving before the cast matters: a negative count would become a huge size_t in reserve.
    if (count <= 0)
        return counts;
    counts.reserve(static_cast<size_t>(count));
    // Directions become whole pixel steps: (0.7, -0.7) turns into (1, -1). Under the default
    // rounding mode a component of 0.5 goes to 0.
    const cv::Point d1(static_cast<int>(std::nearbyint(dir1.x)),
                       static_cast<int>(std::nearbyint(dir1.y)));
    const cv::Point d2(static_cast<int>(std::nearbyint(dir2.x)),
                       static_cast<int>(std::nearbyint(dir2.y)));
    for (int i = 0; i < count; ++i) {
        const cv::Point s = mathFun_.pointMoveByDirect(start, d1, i);
        int n = 0;
        for (int j = 0; j < len; ++j) {
            const cv::Point q = mathFun_.pointMoveByDirect(s, d2, j);
            // The limit is size - 2 because the right and lower neighbours are read as well. A
            // point outside still uses up one of the len steps.
            if (q.x < 0 || q.x > img.cols - 2 || q.y < 0 || q.y > img.rows - 2)
                continue;
            if (img.at<uchar>(q.y, q.x) > 200 || img.at<uchar>(q.y, q.x + 1) > 200
                || img.at<uchar>(q.y + 1, q.x) > 200)
                ++n;
        }
        counts.push_back(n);
    }
    return counts;
}

cv::Rect ImageDellFun1::getObjectMinRect(cv::Mat src)
{
    const cv::Mat grey = cleanForeground(src, 25, 2, cv::Size(5, 3));

    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(grey, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    // The value contours.size() means "none yet". The strict comparison keeps the first of equals,
    // and size here is the number of outline points, not the enclosed area.
    size_t best = contours.size();
    for (size_t i = 0; i < contours.size(); ++i)
        if (best == contours.size() || contours[i].size() > contours[best].size())
            best = i;
    if (best == contours.size())
        return cv::Rect(); // no object
    return cv::boundingRect(contours[best]);
}

cv::Mat ImageDellFun1::imageRotate(cv::Mat src, float angle, cv::Point2f centre)
{
    cv::Mat m;
    cv::getRotationMatrix2D(centre, angle, 1.0).convertTo(m, CV_32F);
    cv::Mat out(src.size(), CV_8UC(src.channels()));
    cv::warpAffine(src, out, m, src.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar());
    return out;
}

// The turned copy has src's size and channel count in 8 bits, so copyTo reuses src's buffer and
// the caller sees the result.
cv::Mat ImageDellFun1::imageRotateN(cv::Mat src, float angle, cv::Point2f centre)
{
    // The warp cannot read and write one buffer; turn into a scratch picture, copy back.
    imageRotate(src, angle, centre).copyTo(src);
    return src;
}

void ImageDellFun1::verticalProject(cv::Mat img, std::vector<int> *out, int v)
{
    ImageDellFun().verticalProject(img, out, v);
}

void ImageDellFun1::horizonProject(cv::Mat img, std::vector<int> *out, int v)
{
    ImageDellFun().horizonProject(img, out, v);
}

void ImageDellFun1::horizonProjectHV(cv::Mat img, std::vector<int> *out, int v)
{
    // Differs from horizonProject in the test: pixels above v count, not those equal to it, so v =
    // 0 counts the non-zero pixels.
    std::vector<int> counts(static_cast<size_t>(std::max(img.cols, 0)), 0);
    for (int y = 0; y < img.rows; ++y) {
        const uchar *row = img.ptr<uchar>(y);
        for (int x = 0; x < img.cols; ++x)
            counts[static_cast<size_t>(x)] += row[x] > v;
    }
    out->insert(out->end(), counts.begin(), counts.end());
}

void ImageDellFun1::localBinary(cv::Mat src, cv::Mat dst, int blur, int block, int c)
{
    ImageDellFun().localBinary(src, dst, blur, block, c);
}

cv::Mat ImageDellFun1::imageResize(cv::Mat src, double s)
{
    return ImageDellFun().imageResize(src, s);
}

void ImageDellFun1::matScaleShow(cv::Mat, double, const char *) { }

cv::Mat ImageDellFun1::getCannyMat(cv::Mat src, int t)
{
    return ImageDellFun().getCannyMat(src, t);
}

cv::Mat ImageDellFun1::binaryzation_Globle(cv::Mat src)
{
    return cleanForeground(src, 23, 1, cv::Size(6, 4));
}

void ImageDellFun1::getGlobleBinaryMat(cv::Mat src, int t)
{
    ImageDellFun().getGlobleBinaryMat(src, t);
}

// Starts from the mean level, then moves to the midpoint of the mean at or below t and the mean
// above t until it stands still. With three pixels at 10 and one at 200 it starts at 57, moves to
// 105 and stays there.
int ImageDellFun1::BasicGlobalThreshold(int *hist, int lo, int hi)
{
    double n = 0.0;
    double m = 0.0;
    for (int i = lo; i < hi; ++i) {
        n += hist[i];
        m += static_cast<double>(i) * hist[i];
    }
    // An empty range is caught here, before the division.
    if (n <= 0.0)
        return 0;
    int t = static_cast<int>(m / n);
    // The intermeans iteration settles within a few steps; the bound only guards against
    // a two-value cycle that truncation could make.
    for (int iteration = 0; iteration < 256; ++iteration) {
        double n1 = 0.0, m1 = 0.0, n2 = 0.0, m2 = 0.0;
        for (int i = lo; i < hi; ++i) {
            if (i <= t) {
                n1 += hist[i];
                m1 += static_cast<double>(i) * hist[i];
            } else {
                n2 += hist[i];
                m2 += static_cast<double>(i) * hist[i];
            }
        }
        // An empty class counts as mean 0. When all pixels are 100, t goes from 100 to 50 and
        // settles there, so thresholding such a picture makes it all 255.
        const double mean1 = n1 > 0.0 ? m1 / n1 : 0.0;
        const double mean2 = n2 > 0.0 ? m2 / n2 : 0.0;
        const int next = static_cast<int>((mean1 + mean2) / 2.0);
        if (next == t)
            break;
        t = next;
    }
    return t;
}

void ImageDellFun1::getGlobleBinaryMat_OTSU(cv::Mat src)
{
    int hist[256] = {};
    // Channels are counted together as plain bytes, so one threshold serves them all. Going
    // through a row pointer keeps this right for views with padding between rows.
    const int width = src.cols * src.channels();
    for (int y = 0; y < src.rows; ++y) {
        const uchar *row = src.ptr<uchar>(y);
        for (int x = 0; x < width; ++x)
            ++hist[row[x]];
    }
    const int t = BasicGlobalThreshold(hist, 0, 256);
    cv::threshold(src, src, t, 255, cv::THRESH_BINARY);
}

cv::Mat ImageDellFun1::avrDistanceWeightInterPolation(cv::Mat src, cv::Mat other)
{
    return ImageDellFun().avrDistanceWeightInterPolation(src, other);
}

void ImageDellFun1::imagePrespectiveTransform(cv::Mat src, cv::Mat dst, const cv::Point2f *from,
                                              const cv::Point2f *to)
{
    // No fill is passed on, so uncovered pixels get the default red of ImageDellFun.
    ImageDellFun().imagePrespectiveTransform(src, dst, from, to);
}

void ImageDellFun1::getSobelMat(cv::Mat src, cv::Mat dst, int ksize, int blur)
{
    ImageDellFun().getSobelMat(src, dst, ksize, blur);
}

void ImageDellFun1::colorTransArr(int *lut, int x0, int y0)
{
    ImageDellFun().colorTransArr(lut, x0, y0);
}
