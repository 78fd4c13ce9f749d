#include "colour/documentfront.h"

#include "colour/blendtables.h"
#include "colour/regionutil.h"
#include "colour/runmorph.h"
#include "colour/scratch.h"
#include "colour/sealpattern.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cfloat>
#include <vector>

namespace colour {

namespace {

// front's scale and work size: the picture's longer side at 1500 pixels.
void chooseWorkSize(DocumentFront &front, const cv::Size &size)
{
    front.scale = workScale(size);
    front.workSize = workSize(size, front.scale);
}

// The picture at its work size (bilinear).
cv::Mat workCopy(const cv::Mat &picture, DocumentFront &front)
{
    chooseWorkSize(front, picture.size());
    cv::Mat work;
    cv::resize(picture, work, front.workSize, 0, 0, cv::INTER_LINEAR);
    return work;
}

// The histogram of a CV_8UC1 picture (row bands in parallel, each with its own counts).
std::array<int, 256> countValues(const cv::Mat &picture)
{
    constexpr int kBandRows = 64;
    const int bands = (picture.rows + kBandRows - 1) / kBandRows;
    std::vector<std::array<int, 256>> counts(static_cast<size_t>(bands));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range &range) {
        for (int b = range.start; b < range.end; ++b) {
            // Four sets of counts, so that neighbouring equal pixels do not wait on each other.
            int h[4][256] = {};
            for (int r = b * kBandRows; r < std::min(picture.rows, (b + 1) * kBandRows); ++r) {
                const uchar *p = picture.ptr<uchar>(r);
                int c = 0;
                for (; c + 4 <= picture.cols; c += 4)
                    for (int k = 0; k < 4; ++k)
                        ++h[k][p[c + k]];
                for (; c < picture.cols; ++c)
                    ++h[0][p[c]];
            }
            std::array<int, 256> &sum = counts[static_cast<size_t>(b)];
            for (int v = 0; v < 256; ++v)
                sum[static_cast<size_t>(v)] = h[0][v] + h[1][v] + h[2][v] + h[3][v];
        }
    });
    std::array<int, 256> histogram {};
    for (const auto &band : counts)
        for (size_t v = 0; v < 256; ++v)
            histogram[v] += band[v];
    return histogram;
}

// The level above which the screen blend of the CV_8UC1 picture with itself (the diagonal
// of g_FilerColor) lies above Otsu's level of the blended picture or is at least 66. The
// blend only brightens and keeps order, so the blended picture is never written: its
// histogram is the picture's moved along the blend, and the level one of the picture.
int foregroundLevel(cv::Mat picture)
{
    std::array<uchar, 256> screen;
    bool rising = true;
    for (int v = 0; v < 256; ++v) {
        screen[static_cast<size_t>(v)] = g_FilerColor.at<uchar>(v, v);
        rising = rising
            && (v == 0 || screen[static_cast<size_t>(v)] >= screen[static_cast<size_t>(v - 1)]);
    }
    const std::array<int, 256> counts = countValues(picture);
    std::array<int, 256> blended {};
    for (size_t v = 0; v < 256; ++v)
        blended[screen[v]] += counts[v];
    // On whole numbers s > otsu || s >= 66 is s > min(otsu, 65).
    const int level = std::min(otsuLevel(blended), 65);
    if (!rising) {
        // The picture becomes its blend.
        cv::LUT(picture, cv::Mat(1, 256, CV_8UC1, screen.data()), picture);
        return level;
    }
    int below = -1; // the last value whose blend is at most level
    while (below < 255 && screen[static_cast<size_t>(below + 1)] <= level)
        ++below;
    return below;
}

} // namespace

int otsuLevel(const std::array<int, 256> &histogram)
{
    // Otsu's level as cv::threshold computes it, step for step in double precision: the
    // level with the largest between-class variance, the first of equals; levels that
    // leave either class (nearly) empty are skipped.
    long long total = 0;
    double mu = 0;
    for (int i = 0; i < 256; ++i) {
        total += histogram[static_cast<size_t>(i)];
        mu += i * static_cast<double>(histogram[static_cast<size_t>(i)]);
    }
    if (total == 0)
        return 0;
    const double scale = 1.0 / static_cast<double>(total);
    mu *= scale;
    double mu1 = 0, q1 = 0, maxSigma = 0;
    int level = 0;
    for (int i = 0; i < 256; ++i) {
        const double p = histogram[static_cast<size_t>(i)] * scale;
        mu1 *= q1;
        q1 += p;
        const double q2 = 1.0 - q1;
        if (std::min(q1, q2) < FLT_EPSILON || std::max(q1, q2) > 1.0 - FLT_EPSILON)
            continue;
        mu1 = (mu1 + i * p) / q1;
        const double mu2 = (mu - q1 * mu1) / q2;
        const double sigma = q1 * q2 * (mu1 - mu2) * (mu1 - mu2);
        if (sigma > maxSigma) {
            maxSigma = sigma;
            level = i;
        }
    }
    return level;
}

DocumentFront findDocumentFront(SealPattern &pattern, const cv::Mat &picture, cv::Mat greyBuffer,
                                ScratchLease *scratch, bool coarse)
{
    DocumentFront front;
    front.grey = greyBuffer;
    cv::cvtColor(picture, front.grey, cv::COLOR_BGR2GRAY);

    const int longer = std::max(picture.cols, picture.rows);
    const bool half = coarse && longer > 1500 && longer <= 3000;
    if (half) {
        front.scale = 0.5f;
        front.workSize = cv::Size(picture.cols / 2, picture.rows / 2);
    } else {
        chooseWorkSize(front, picture.size());
    }
    cv::Mat workGrey;
    cv::Mat mask;
    if (scratch) {
        workGrey = scratch->take(ScratchLease::WorkGrey, front.workSize, CV_8UC1);
        mask = scratch->take(ScratchLease::WorkMask, front.workSize, CV_8UC1);
    }
    // The work copy in grey, reduced from the grey picture: reducing the colour picture and
    // converting that differs by a grey level here and there and costs four times as much.
    cv::resize(front.grey, workGrey, front.workSize, 0, 0,
               half ? cv::INTER_AREA : cv::INTER_LINEAR);
    // On the half-size copy the smoothing and the closing below shrink with the copy's scale
    // against the usual copy's at 1920 pixels (0.5 / 0.78125), the smoothing a little less
    // for the coarser grid.
    const double sigma = half ? 0.8 : 1.0;
    cv::GaussianBlur(workGrey, workGrey, cv::Size(5, 5), sigma, sigma, cv::BORDER_REPLICATE);

    // Foreground: light after the screen blend of each pixel with itself; closed with an
    // ellipse anchored right of and below its centre (front.element, front.anchor).
    const int level = foregroundLevel(workGrey);
    if (half) {
        front.element = cv::Size(6, 6);
        front.anchor = cv::Point(3, 3);
    }
    const cv::Mat ellipse = cv::getStructuringElement(cv::MORPH_ELLIPSE, front.element);
    closeAboveByRuns(workGrey, level, mask, ellipse, front.anchor);

    CvRect workRect = cvRect(0, 0, 0, 0);
    front.box = pattern.counterDetect(mask, &workRect, &front.notRectangular);
    front.rect = toFullSize(workRect, front.scale);

    const float coverage = (front.box.size.height * front.box.size.width)
        / static_cast<float>(front.workSize.width * front.workSize.height);
    if (static_cast<double>(coverage) >= 0.97)
        mask.setTo(255);
    front.mask = mask;
    return front;
}

DocumentFront findPlainFront(const cv::Mat &picture)
{
    DocumentFront front;
    const cv::Mat work = workCopy(picture, front);
    cv::Mat mask;
    cv::cvtColor(work, mask, cv::COLOR_BGR2GRAY);
    cv::threshold(mask, mask, 15, 255, cv::THRESH_BINARY);

    CvRect workRect = cvRect(0, 0, 0, 0);
    const cv::Mat maskCopy = mask.clone();
    front.box = largestRegion(mask, &workRect, &front.notRectangular);
    front.notRectangular = front.notRectangular && staysWholeWithoutRed(work, maskCopy, front.box);
    front.rect = toFullSize(workRect, front.scale);
    front.mask = mask;
    return front;
}

cv::Mat plainDocumentMask(const DocumentFront &front, const cv::Size &size, int squareSide)
{
    if (!front.notRectangular)
        return cv::Mat(size, CV_8UC1, cv::Scalar(255));
    const cv::Mat square
        = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(squareSide, squareSide));
    cv::Mat eroded;
    cv::erode(front.mask, eroded, square, cv::Point(3, 3), 1, cv::BORDER_REPLICATE);
    cv::Mat documentMask;
    cv::resize(eroded, documentMask, size, 0, 0, cv::INTER_LINEAR);
    return documentMask;
}

} // namespace colour
