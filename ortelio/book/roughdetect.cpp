// RoughDetect: the object and its small picture and geometry helpers.
#include "book/roughdetect.h"

#include "core/freshpicture.h"
#include "core/imagedellfun.h"
#include "core/imagedellfun1.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

RoughDetect::RoughDetect() = default;

RoughDetect::~RoughDetect()
{
    sourceImage.release();
}

// The returned picture is a bare header over the slot's bytes and holds no reference to them: it
// is valid until a larger request for the same slot replaces the buffer, or releaseKept() runs. A
// reused slot still has its old contents, so callers must write before they read.
cv::Mat RoughDetect::scratch(ScratchSlot slot, int rows, int cols, int type)
{
    // Slots are sized in bytes, so one buffer serves different shapes and types: after 100 x 200
    // of CV_8UC3 (60000 bytes), 200 x 300 of CV_8UC1 fits without a new buffer.
    const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(cols) * CV_ELEM_SIZE(type);
    cv::Mat &buffer = scratch_[slot];
    // Mapped in at once when made: a kept buffer's pages are faulted in once per process, and
    // in one call rather than page by page on the first book call.
    if (buffer.empty() || buffer.total() < bytes)
        buffer = keptPicture(1, static_cast<int>(std::max<size_t>(bytes, 1)), CV_8UC1);
    return cv::Mat(rows, cols, type, buffer.data);
}

void RoughDetect::releaseKept()
{
    for (cv::Mat &buffer : scratch_)
        buffer.release();
    sourceImage.release();
    workMade_.release();
    workMadeFor_ = nullptr;
    halfMadeFor_ = nullptr;
    halfWhole_ = false;
}

// With atOnce set, sides 0 and 1 may run on different threads in either order, so work must not
// write state that both sides touch. Either way both are done on return.
void RoughDetect::bothSides(bool atOnce, const std::function<void(int)> &work)
{
    if (!atOnce) {
        work(0);
        work(1);
        return;
    }
    cv::parallel_for_(cv::Range(0, 2), [&](const cv::Range &sides) {
        for (int side = sides.start; side < sides.end; ++side)
            work(side);
    });
}

cv::Point2f RoughDetect::getRotatePosition(float r, float a)
{
    return cv::Point2f(r * std::cos(a), r * std::sin(a));
}

ImageRotateInfo RoughDetect::getImageRotateInfo()
{
    ImageRotateInfo info;
    // Half sizes are cut to whole pixels, and the origin is the unrotated box's top left corner
    // relative to adjustBox's centre: width 101 and centres 300 and 20 give halfWidth 50 and
    // originX 230.
    info.halfWidth = static_cast<int>(0.5f * pageBox.size.width);
    info.halfHeight = static_cast<int>(0.5f * pageBox.size.height);
    info.originX = static_cast<int>(pageBox.center.x - static_cast<float>(info.halfWidth)
                                    - adjustBox.center.x);
    info.originY = static_cast<int>(pageBox.center.y - static_cast<float>(info.halfHeight)
                                    - adjustBox.center.y);
    float rotation = (pageBox.angle + adjustBox.angle) * 3.1416f / 180.0f;
    // fmod keeps the sign of its dividend, so a negative angle needs one more turn: -20 degrees is
    // about -0.349, which becomes 5.934.
    rotation = std::fmod(rotation, 6.2832f);
    if (rotation < 0.0f)
        rotation += 6.2832f;
    info.rotation = rotation;
    info.sinRotation = std::sin(rotation);
    info.cosRotation = std::cos(rotation);
    return info;
}

// Turns the point about the box's centre, then shifts it by the origin. With half sizes 50 and 40,
// origin 0 and a quarter turn, (60, 40) maps to (50, 50).
cv::Point2f RoughDetect::getMappedStartPoint(ImageRotateInfo info, float x, float y)
{
    const float u = x - static_cast<float>(info.halfWidth);
    const float v = y - static_cast<float>(info.halfHeight);
    return cv::Point2f(u * info.cosRotation - v * info.sinRotation
                           + static_cast<float>(info.halfWidth + info.originX),
                       u * info.sinRotation + v * info.cosRotation
                           + static_cast<float>(info.halfHeight + info.originY));
}

cv::Point2d RoughDetect::getMappedOrginPoint(float x, float y, ImageRotateInfo info)
{
    // Sine and cosine are made anew from rotation in the local copy, so callers need not fill them
    // in.
    info.sinRotation = std::sin(info.rotation);
    info.cosRotation = std::cos(info.rotation);
    const cv::Point2f p = getMappedStartPoint(info, x, y);
    return cv::Point2d(p.x, p.y);
}

// One pixel whose blue or red differs from green by more than 40 is enough. The margin trims
// columns only, every row being scanned.
bool RoughDetect::isColorMat(cv::Mat image, int margin)
{
    if (image.empty() || image.type() != CV_8UC3)
        return false;
    for (int y = 0; y < image.rows; ++y) {
        const cv::Vec3b *row = image.ptr<cv::Vec3b>(y);
        for (int x = std::max(margin, 0); x < image.cols - margin; ++x)
            if (std::abs(row[x][0] - row[x][1]) > 40 || std::abs(row[x][2] - row[x][1]) > 40)
                return true;
    }
    return false;
}

void RoughDetect::colorTransArr(int *table, int a, int b)
{
    // The parabola needs 0 < a < 255; any other point leaves the identity.
    if (table == nullptr)
        return;
    if (a <= 0 || a >= 255) {
        for (int i = 0; i < 256; ++i)
            table[i] = i;
        return;
    }
    ImageDellFun().colorTransArr(table, a, b);
}

int RoughDetect::blockAvr(cv::Mat image, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0 || image.empty())
        return 0;
    const cv::Rect block = cv::Rect(x, y, w, h) & cv::Rect(0, 0, image.cols, image.rows);
    if (block.area() == 0)
        return 0;
    // Dividing by the full w * h makes the part off the picture count as black: a block half
    // outside, over a level 200, gives 100.
    return static_cast<int>(cv::sum(image(block))[0]) / (w * h);
}

// The mean absolute deviation from mean, with nothing squared: levels 10, 20, 30, 40 about 25 give
// 40 / 4 = 10. The picture must be 8-bit with one channel.
int RoughDetect::blockVariance(cv::Mat image, int x, int y, int w, int h, int mean)
{
    if (w <= 0 || h <= 0 || image.empty())
        return 0;
    const cv::Rect block = cv::Rect(x, y, w, h) & cv::Rect(0, 0, image.cols, image.rows);
    long sum = 0;
    for (int r = block.y; r < block.y + block.height; ++r)
        for (int c = block.x; c < block.x + block.width; ++c)
            sum += std::abs(mean - image.at<uchar>(r, c));
    return static_cast<int>(sum / (static_cast<long>(w) * h));
}

void RoughDetect::imageCubMapped(cv::Mat image, int x, int y, double, double, int value)
{
    if (image.type() != CV_8UC3 || x < 0 || y < 0 || x >= image.cols || y >= image.rows)
        return;
    // A quarter of value, limited to a byte: 400 gives 100, and 1020 or more gives 255.
    const uchar v = static_cast<uchar>(std::clamp(static_cast<int>(value * 0.25), 0, 255));
    image.at<cv::Vec3b>(y, x) = cv::Vec3b(v, v, v);
}

double RoughDetect::CatMullRomInterpolation(double t)
{
    return ImageDellFun1().CatMullRomInterpolation(t);
}

void RoughDetect::bilinearInterPolate(cv::Mat src, cv::Mat dst, cv::Point p, float x, float y)
{
    ImageDellFun1().bilinearInterPolate(src, dst, p, x, y);
}

// kernel must hold 2 * r + 1 floats, its centre at index r; bad arguments leave it untouched.
void RoughDetect::generateGaussianKeneral(int r, float sigma, float *kernel)
{
    if (kernel == nullptr || r < 0 || !(sigma > 0.0f))
        return;
    float sum = 0.0f;
    for (int i = -r; i <= r; ++i) {
        kernel[i + r]
            = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma)) / (sigma * 39.4786f);
        sum += kernel[i + r];
    }
    // Dividing by the sum cancels the constant factor above, so the weights add up to about 1: r =
    // 1 and sigma = 1 give 0.274, 0.452, 0.274.
    for (int i = 0; i <= 2 * r; ++i)
        kernel[i] /= sum;
}

void RoughDetect::matScaleShow(cv::Mat, double, char *) { }

cv::Mat RoughDetect::test()
{
    return cv::Mat();
}

void RoughDetect::cutUnContentBorder(cv::Mat, cv::Mat, bool) { }
