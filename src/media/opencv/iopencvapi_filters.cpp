// Picture filters. Each returns an empty matrix for an empty input or when OpenCV refuses
// the input (logged); no exception leaves them.
#include "iopencvapi.h"

#include "hsl.h"
#include "imageopslog.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// OpenCV's exception texts span lines; a log entry is one line.
QString oneLine(const std::exception &e)
{
    return QString::fromUtf8(e.what()).simplified();
}

// Runs the filter at once, inside the try block, so the lambdas can capture the caller's arguments
// by reference. A failure of any std::exception kind, such as a failed allocation, becomes a log
// line starting with name and an empty matrix.
template<typename F> cv::Mat guarded(const char *name, const cv::Mat &mat, F &&filter)
{
    if (mat.empty())
        return cv::Mat();
    try {
        return filter();
    } catch (const cv::Exception &e) {
        qCCritical(lcImageOps).noquote() << name << "failed:" << oneLine(e);
    } catch (const std::exception &e) {
        qCCritical(lcImageOps).noquote() << name << "failed:" << oneLine(e);
    }
    return cv::Mat();
}

// One channel of luminance, weighted for blue-first matrices.
cv::Mat toGrey(const cv::Mat &mat)
{
    cv::Mat grey;
    // A one-channel matrix is cloned rather than shared, so callers can go on to filter the result
    // in place without touching the caller's pixels.
    switch (mat.channels()) {
    case 1:
        grey = mat.clone();
        break;
    case 4:
        cv::cvtColor(mat, grey, cv::COLOR_BGRA2GRAY);
        break;
    default:
        cv::cvtColor(mat, grey, cv::COLOR_BGR2GRAY);
        break;
    }
    return grey;
}

// 3x3 kernel: centre value, -1 above, below, left and right, 0 in the corners.
cv::Mat crossKernel(float centre)
{
    // clang-format off
    cv::Mat kernel = (cv::Mat_<float>(3, 3) <<
         0.f,   -1.f,  0.f,
        -1.f, centre, -1.f,
         0.f,   -1.f,  0.f);
    // clang-format on
    return kernel;
}

cv::Mat applyCross(const cv::Mat &mat, float centre)
{
    cv::Mat out;
    // The kernel's weights add up to centre - 4, which is the gain on flat areas: with centre 5 a
    // flat 100 stays 100, with centre 5.8 it becomes 180. Keeping mat's depth makes results
    // outside its range saturate.
    cv::filter2D(mat, out, mat.depth(), crossKernel(centre), cv::Point(-1, -1), 0,
                 cv::BORDER_DEFAULT);
    return out;
}

// A box of cv::minAreaRect (angle in (0, 90]) in the earlier convention the outline rules
// assume: angle in [-90, 0), width and height swapped with each quarter turn. The corner
// order of points() follows the angle.
cv::RotatedRect legacyBox(cv::RotatedRect box)
{
    if (!std::isfinite(box.angle))
        return box;
    // Turning a rectangle by 90 degrees and swapping its sides gives the same rectangle, so only
    // the description changes: 30 degrees with 40 x 20 becomes -60 with 20 x 40. Whole half turns
    // can be dropped first because they swap the sides twice.
    box.angle = static_cast<float>(std::fmod(static_cast<double>(box.angle), 180.0));
    // Zero itself is still turned, so 90 passes 0 and ends at -90 with its sides swapped twice,
    // that is, as they were.
    while (box.angle >= 0.f) {
        box.angle -= 90.f;
        std::swap(box.size.width, box.size.height);
    }
    while (box.angle < -90.f) {
        box.angle += 90.f;
        std::swap(box.size.width, box.size.height);
    }
    return box;
}

} // namespace

cv::Mat IOpencvApi::cvGrayscaleImage(cv::Mat mat)
{
    return guarded("cvGrayscaleImage", mat, [&] { return toGrey(mat); });
}

cv::Mat IOpencvApi::cvAlphaBetaImage(cv::Mat mat, int a, int b)
{
    return guarded("cvAlphaBetaImage", mat, [&] {
        cv::Mat out;
        // The depth -1 keeps the type of mat. With a = 2 and b = -1 a value of 100 becomes 100 *
        // 1.2 - 10 = 110; an alpha channel is scaled like the others.
        mat.convertTo(out, -1, 1.0 + 0.1 * a, 10.0 * b);
        return out;
    });
}

cv::Mat IOpencvApi::cvSharpenImage(cv::Mat mat, int s)
{
    // The result shares its pixels with the argument here, unlike the filtered results below.
    if (s == 0)
        return mat;
    return guarded("cvSharpenImage", mat, [&] {
        if (s >= 1)
            return applyCross(mat, static_cast<float>(4.8 + 0.1 * s));
        // Horizontal box blur; strength -1 gives width 1 (no change).
        const int width = static_cast<int>(std::abs(static_cast<double>(s)) * 0.1 * 15);
        cv::Mat out;
        // A strength of -3 gives 4.5, cut to a width of 4. The kernel is one row high, so rows do
        // not mix.
        cv::blur(mat, out, cv::Size(width, 1), cv::Point(-1, -1), cv::BORDER_DEFAULT);
        return out;
    });
}

cv::Mat IOpencvApi::cvHSLImage(cv::Mat mat, int h, int s, int l)
{
    return guarded("cvHSLImage", mat,
                   [&] { return cv::HSL::instance().adjust(mat, 18 * h, 10 * s, 10 * l); });
}

cv::Mat IOpencvApi::cvBlackWhiteImage(cv::Mat &mat)
{
    return guarded("cvBlackWhiteImage", mat, [&] {
        cv::Mat out;
        // The comparison is strict: grey 145 becomes 0 and 146 becomes 255.
        cv::threshold(toGrey(mat), out, 145, 255, cv::THRESH_BINARY);
        return out;
    });
}

cv::Mat IOpencvApi::cvSharpenImage(cv::Mat mat)
{
    return guarded("cvSharpenImage", mat, [&] { return applyCross(toGrey(mat), 5.f); });
}

cv::Mat IOpencvApi::cvSketchImage(cv::Mat mat)
{
    return guarded("cvSketchImage", mat, [&] {
        cv::Mat grey = toGrey(mat);
        // In place, which is fine because toGrey() returned a buffer of its own. Smoothing comes
        // before the Laplacian, which would otherwise draw noise as lines.
        cv::medianBlur(grey, grey, 7);
        cv::Mat edges;
        // The 8-bit output clips negative responses to 0, so only the positive side of an edge is
        // left for the threshold. Responses above 127 then turn black and the rest white.
        cv::Laplacian(grey, edges, CV_8U, 5, 1, 0, cv::BORDER_DEFAULT);
        cv::Mat out;
        cv::threshold(edges, out, 127, 255, cv::THRESH_BINARY_INV);
        return out;
    });
}

cv::Mat IOpencvApi::cvEmbossImage(cv::Mat mat)
{
    return guarded("cvEmbossImage", mat, [&] {
        cv::Mat src;
        // The loop below reads pixels as cv::Vec3b, so other depths are turned away with an empty
        // matrix and no log entry.
        if (mat.depth() != CV_8U)
            return cv::Mat();
        if (mat.channels() == 1)
            cv::cvtColor(mat, src, cv::COLOR_GRAY2BGR);
        else if (mat.channels() == 4)
            cv::cvtColor(mat, src, cv::COLOR_BGRA2BGR);
        else
            src = mat;
        // The outermost rows and columns stay flat grey.
        cv::Mat embossed(src.size(), CV_8UC3, cv::Scalar::all(128));
        // Both loops leave out the border so that y + 1, x - 1 and x + 1 stay inside. A picture
        // with fewer than 3 rows or columns comes out flat grey.
        for (int y = 1; y < src.rows - 1; ++y) {
            const auto *below = src.ptr<cv::Vec3b>(y + 1);
            const auto *row = src.ptr<cv::Vec3b>(y);
            auto *out = embossed.ptr<cv::Vec3b>(y);
            for (int x = 1; x < src.cols - 1; ++x) {
                // The subtraction is done in int, so it can go below zero before saturating: 50 -
                // 200 + 128 = -22 gives 0, while equal neighbours give 128.
                for (int k = 0; k < 3; ++k)
                    out[x][k] = cv::saturate_cast<uchar>(below[x + 1][k] - row[x - 1][k] + 128);
            }
        }
        cv::Mat grey;
        cv::cvtColor(embossed, grey, cv::COLOR_BGR2GRAY);
        return grey;
    });
}

cv::Mat IOpencvApi::cvAutoEdge(cv::Mat mat)
{
    if (mat.empty())
        return mat;
    try {
        // The steps up to the drawing work in place on this separate grey copy. mat shares its
        // pixels with the caller, so it must not be changed before the outline is known.
        cv::Mat grey = mat.channels() == 1 ? mat.clone() : toGrey(mat);
        // A pixel turns white only when it is brighter than the mean of the 27 x 27 square around
        // it; a perfectly flat area turns black.
        cv::adaptiveThreshold(grey, grey, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 27,
                              0);
        cv::medianBlur(grey, grey, 3);
        // Two 3x3 erosions remove white patches up to 4 pixels wide. The single dilation gives
        // back one of the two lost pixels on each side of what remains.
        cv::erode(grey, grey, cv::Mat(), cv::Point(-1, -1), 2);
        cv::dilate(grey, grey, cv::Mat(), cv::Point(-1, -1), 1);

        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(grey, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        if (contours.empty())
            return mat;

        size_t best = 0;
        double bestArea = -1.0;
        // Size is the area of the upright bounding box, not of the contour itself: 10 x 4 beats 6
        // x 6. The start value of -1 lets the first contour win, and ties keep the earlier one.
        for (size_t i = 0; i < contours.size(); ++i) {
            const cv::Rect r = cv::boundingRect(contours[i]);
            const double area = static_cast<double>(r.width) * r.height;
            if (area > bestArea) {
                bestArea = area;
                best = i;
            }
        }
        cv::Point2f corners[4];
        legacyBox(cv::minAreaRect(contours[best])).points(corners);
        // Corners 1 and 3 are opposite each other. The one lower in the picture, where y is
        // larger, moves down by a pixel; on a tie it is corner 3.
        if (corners[1].y > corners[3].y)
            corners[1].y += 1.f;
        else
            corners[3].y += 1.f;

        cv::Point p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = cv::Point(cvRound(corners[i].x), cvRound(corners[i].y));
        const cv::Scalar red(0, 0, 255);
        for (int i = 0; i < 4; ++i)
            cv::line(mat, p[i], p[(i + 1) % 4], red, 4, cv::LINE_8);
    } catch (const std::exception &e) {
        qCCritical(lcImageOps).noquote() << "cvAutoEdge failed:" << oneLine(e);
    }
    return mat;
}

cv::Mat IOpencvApi::cvAutoEdge(cv::Mat mat, float *, float *, float *, float *, float *, float *,
                               float *, float *, float *)
{
    return cvAutoEdge(mat);
}

cv::Mat IOpencvApi::cvBitwise_not(cv::Mat mat)
{
    return guarded("cvBitwise_not", mat, [&] {
        cv::Mat out;
        // Flips every bit, so an 8-bit value v becomes 255 - v, in an alpha channel too.
        cv::bitwise_not(mat, out);
        return out;
    });
}

cv::Mat IOpencvApi::cvMatRotate(cv::Mat mat, int const &angle)
{
    if (mat.empty() || (angle != 90 && angle != 180 && angle != 270))
        return mat;
    return guarded("cvMatRotate", mat, [&] {
        cv::Mat out;
        if (angle == 180) {
            cv::flip(mat, out, -1);
        } else {
            // Transposing moves row r, column c to row c, column r; mirroring the columns then
            // completes a clockwise turn, mirroring the rows a counter-clockwise one. In a 2 x 3
            // matrix turned by 90, the top left pixel ends at the top right of a 3 x 2 one.
            cv::transpose(mat, out);
            cv::flip(out, out, angle == 90 ? 1 : 0);
        }
        return out;
    });
}

bool IOpencvApi::cvShowImage(QString const &path)
{
    static std::once_flag logged;
    std::call_once(logged, [&] {
        qCDebug(lcImageOps) << "cvShowImage: no debug windows here; not showing" << path;
    });
    return true;
}

bool IOpencvApi::cvYuv2Rgb(unsigned char *yuv, unsigned char *bgr, int width, int height)
{
    // Sizes must be even because each 2 x 2 block of pixels shares one sample of each chroma
    // plane.
    if (!yuv || !bgr || width < 1 || height < 1 || width % 2 || height % 2)
        return false;
    try {
        const cv::Mat src(height + height / 2, width, CV_8UC1, yuv);
        cv::Mat dst(height, width, CV_8UC3, bgr);
        cv::cvtColor(src, dst, cv::COLOR_YUV2BGR_YV12);
        // cvtColor would allocate a new buffer if dst did not fit the result. An unchanged pointer
        // shows that the pixels went into the caller's memory.
        return dst.data == bgr;
    } catch (const cv::Exception &e) {
        qCCritical(lcImageOps).noquote() << "cvYuv2Rgb failed:" << oneLine(e);
        return false;
    }
}

cv::Mat IOpencvApi::cvYuv2Rgb(unsigned char *y, unsigned char *u, unsigned char *v, int width,
                              int height)
{
    if (!y || !u || !v || width < 1 || height < 1 || width % 2 || height % 2)
        return cv::Mat();
    try {
        // Widened before multiplying, so the product is not formed in int. For 640 x 480 this
        // gives 307200 luma bytes and 76800 for each chroma plane, together the 720 rows of 640
        // below.
        const size_t lumaBytes = static_cast<size_t>(width) * height;
        const size_t chromaBytes = lumaBytes / 4;
        cv::Mat planes(height * 3 / 2, width, CV_8UC1);
        // A newly created matrix has no gaps between rows, so the planes can be laid end to end:
        // Y, U, then V as I420 expects. The source planes must be tightly packed as well.
        std::memcpy(planes.data, y, lumaBytes);
        std::memcpy(planes.data + lumaBytes, u, chromaBytes);
        std::memcpy(planes.data + lumaBytes + chromaBytes, v, chromaBytes);
        cv::Mat bgr;
        cv::cvtColor(planes, bgr, cv::COLOR_YUV2BGR_I420);
        return bgr;
    } catch (const cv::Exception &e) {
        qCCritical(lcImageOps).noquote() << "cvYuv2Rgb failed:" << oneLine(e);
        return cv::Mat();
    }
}
