// ImageDellFun1: one-pixel sampling, piecewise warps and the integral picture.
#include "core/imagedellfun1.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>

namespace {

// Corners are cut to whole pixels toward zero, so (10.9, 4.2) becomes (10, 4). The mask is passed
// by value, but the cv::Mat header shares its pixels, so the fill reaches the caller's picture.
// Edges are filled too, and a later fill overwrites the label of an earlier one.
void fillTriangle(cv::Mat mask, const cv::Point2f *corners, int label)
{
    const std::vector<std::vector<cv::Point>> polygon {
        { cv::Point(static_cast<int>(corners[0].x), static_cast<int>(corners[0].y)),
          cv::Point(static_cast<int>(corners[1].x), static_cast<int>(corners[1].y)),
          cv::Point(static_cast<int>(corners[2].x), static_cast<int>(corners[2].y)) }
    };
    cv::fillPoly(mask, polygon, cv::Scalar(label), cv::LINE_8);
}

bool insideMargin(float u, float v, const cv::Mat &img)
{
    // Both ends are inclusive. At u = cols - 3 the bilinear square still reads only columns cols -
    // 3 and cols - 2. A NaN coordinate fails the comparisons and is rejected.
    return u >= 3.0f && u <= img.cols - 3 && v >= 3.0f && v <= img.rows - 3;
}

} // namespace

// Works backwards from target to source: each pixel inside tri2 is mapped into img and sampled
// there, which leaves no holes in the result. Pixels outside tri2, on the one-pixel frame, or
// whose source falls outside the margin stay black.
cv::Mat ImageDellFun1::triangleWrapAffine(const cv::Point2f *tri1, const cv::Point2f *tri2,
                                          cv::Mat img)
{
    cv::Mat out = cv::Mat::zeros(img.size(), CV_8UC3);
    // Maps a pixel of the second triangle back to its source in the first.
    cv::Mat a;
    // OpenCV returns a matrix of doubles. The conversion must come before the float pointer below
    // is taken, or the six coefficients would be misread.
    cv::getAffineTransform(tri2, tri1).convertTo(a, CV_32F);
    const float *m = a.ptr<float>();
    cv::Mat mask = cv::Mat::zeros(img.size(), CV_8UC1);
    fillTriangle(mask, tri2, 100);
    for (int x = 1; x < img.cols - 1; ++x) {
        for (int y = 1; y < img.rows - 1; ++y) {
            if (mask.at<uchar>(y, x) == 0)
                continue;
            const float u = m[0] * x + m[1] * y + m[2];
            const float v = m[3] * x + m[4] * y + m[5];
            if (insideMargin(u, v, img))
                bilinearInterPolate(img, out, cv::Point(x, y), u, v);
        }
    }
    return out;
}

cv::Mat ImageDellFun1::trianglePrespectiveTransform(const cv::Point2f *, const cv::Point2f *,
                                                    cv::Mat img)
{
    // clang-format off
    const cv::Point2f firstFrom[4]  = {{0, 653},   {318, 0}, {318, 209}, {318, 418}};
    const cv::Point2f firstTo[4]    = {{0, 653},   {318, 0}, {318, 326}, {318, 653}};
    const cv::Point2f secondFrom[4] = {{653, 653}, {318, 0}, {318, 209}, {318, 418}};
    const cv::Point2f secondTo[4]   = {{653, 653}, {318, 0}, {318, 326}, {318, 653}};
    const cv::Point2f firstPiece[3]  = {{0, 653},   {318, 0}, {318, 418}};
    const cv::Point2f secondPiece[3] = {{653, 653}, {318, 0}, {318, 418}};
    // clang-format on
    cv::Mat first;
    cv::Mat second;
    cv::getPerspectiveTransform(firstFrom, firstTo).convertTo(first, CV_32F);
    cv::getPerspectiveTransform(secondFrom, secondTo).convertTo(second, CV_32F);

    cv::Mat out = cv::Mat::zeros(img.rows, img.cols * 2, CV_8UC3);
    cv::Mat labels = cv::Mat::zeros(img.size(), CV_8UC1);
    // The order of the two fills matters on the edge from (318, 0) to (318, 418), which both
    // pieces share: the second fill wins there, so those pixels carry 101 and use the second
    // matrix.
    fillTriangle(labels, firstPiece, 100);
    fillTriangle(labels, secondPiece, 101);
    for (int x = 1; x < img.cols - 1; ++x) {
        for (int y = 1; y < img.rows - 1; ++y) {
            const uchar label = labels.at<uchar>(y, x);
            if (label != 100 && label != 101)
                continue;
            const float *m = (label == 100 ? first : second).ptr<float>();
            // The third row of the matrix gives the divisor that turns homogeneous coordinates
            // into pixel positions, so it is worked out anew for each pixel.
            const float w = m[6] * x + m[7] * y + m[8];
            const float u = (m[0] * x + m[1] * y + m[2]) / w;
            const float v = (m[3] * x + m[4] * y + m[5]) / w;
            if (insideMargin(u, v, img))
                bilinearInterPolate(img, out, cv::Point(x, y), u, v);
        }
    }
    return out;
}

// Writes one pixel of dst through the shared header. Both pictures must be 8-bit with three
// channels, because they are read and written as cv::Vec3b.
void ImageDellFun1::bilinearInterPolate(cv::Mat src, cv::Mat dst, cv::Point pt, float x, float y)
{
    const int col = static_cast<int>(x);
    const int row = static_cast<int>(y);
    // Callers stay inside; a sample whose 2 x 2 square leaves src is not read.
    if (row < 0 || col < 0 || row > src.rows - 2 || col > src.cols - 2 || pt.x < 0 || pt.y < 0
        || pt.x >= dst.cols || pt.y >= dst.rows)
        return;
    const float fx = x - col;
    const float fy = y - row;
    // The first digit is the row step, the second the column step. For x = 10.25, y = 4.5 the
    // fractions are 0.25 and 0.5, so p00 and p10 weigh 0.375 each, p01 and p11 0.125 each.
    const cv::Vec3b &p00 = src.at<cv::Vec3b>(row, col);
    const cv::Vec3b &p10 = src.at<cv::Vec3b>(row + 1, col);
    const cv::Vec3b &p01 = src.at<cv::Vec3b>(row, col + 1);
    const cv::Vec3b &p11 = src.at<cv::Vec3b>(row + 1, col + 1);
    cv::Vec3b &out = dst.at<cv::Vec3b>(pt);
    for (int c = 0; c < 3; ++c) {
        const float v = p00[c] * (1 - fx) * (1 - fy) + p10[c] * (1 - fx) * fy
            + p01[c] * fx * (1 - fy) + p11[c] * fx * fy;
        out[c] = static_cast<uchar>(std::min(static_cast<int>(v), 255));
    }
}

void ImageDellFun1::imageCubMapped(cv::Mat src, cv::Mat dst, cv::Point pt, float x, float y)
{
    // x0 is the second of the four columns read, x0 - 1 to x0 + 2; the limit of cols - 3 keeps the
    // last one inside.
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    // Callers keep the 4 x 4 neighbourhood inside; anything else is not read.
    if (x < 0 || y < 0 || x0 < 1 || y0 < 1 || x0 > src.cols - 3 || y0 > src.rows - 3 || pt.x < 0
        || pt.y < 0 || pt.x >= dst.cols || pt.y >= dst.rows)
        return;
    const float fx = x - x0;
    const float fy = y - y0;
    // Each index is the distance from the sample to a column, in hundredths: fx = 0.25 looks up
    // 125, 25, 75 and 175. With fx = 0 the last index is 200, so the table needs at least 201
    // entries.
    const int colW[4]
        = { cubicTable_[static_cast<int>((1 + fx) * 100)], cubicTable_[static_cast<int>(fx * 100)],
            cubicTable_[static_cast<int>((1 - fx) * 100)],
            cubicTable_[static_cast<int>((2 - fx) * 100)] };
    const int rowW[4]
        = { cubicTable_[static_cast<int>((1 + fy) * 100)], cubicTable_[static_cast<int>(fy * 100)],
            cubicTable_[static_cast<int>((1 - fy) * 100)],
            cubicTable_[static_cast<int>((2 - fy) * 100)] };
    cv::Vec3b &out = dst.at<cv::Vec3b>(pt);
    for (int c = 0; c < 3; ++c) {
        int64_t total = 0;
        for (int i = 0; i < 4; ++i) {
            int32_t column = 0;
            for (int j = 0; j < 4; ++j)
                column += src.at<cv::Vec3b>(y0 - 1 + j, x0 - 1 + i)[c] * rowW[j];
            total += static_cast<int64_t>(column) * colW[i];
        }
        // Takes out a factor of 100 for each axis. If the four weights of an axis add up to 100, a
        // flat area keeps its value. The clamp must precede the cast, which would otherwise wrap
        // results outside 0 to 255.
        const int64_t v = total / 10000;
        out[c] = static_cast<uchar>(std::clamp<int64_t>(v, 0, 255));
    }
}

cv::Mat ImageDellFun1::mat2IntegreMat(cv::Mat img)
{
    // Doubles hold every sum exactly (up to 2^53); 32-bit ints would overflow from about
    // 8.4 million white pixels on.
    if (img.empty())
        return cv::Mat();
    // The sums without their zero row and column: a view, not a copy of a picture of
    // doubles.
    cv::Mat sums;
    cv::integral(img, sums, CV_64F);
    // Entry (y, x) is the sum of the pixels from (0, 0) to (y, x) inclusive: rows 1 2 and 3 4 give
    // 1 3 and 4 10. The view keeps the buffer alive after return, but its rows are one element
    // apart in memory, so walk it by row pointer.
    return sums(cv::Rect(1, 1, img.cols, img.rows));
}
