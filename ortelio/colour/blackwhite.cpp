// SealPattern: the black-and-white colour mode.
#include "colour/documentfront.h"
#include "colour/paperlight.h"
#include "colour/pixelloops.h"
#include "colour/regionutil.h"
#include "colour/scratch.h"
#include "colour/sealpattern.h"
#include "colour/zeroruns.h"
#include "core/freshpicture.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

// A stroke pixel next to print also lies this far below its neighbourhood's mean, as for a
// plain adaptive threshold.
constexpr int kStrokeContrast = 10;

// Marks of the print test, one byte a pixel.
constexpr uchar kPrint = 0;
constexpr uchar kDark = 1; // not print, but more than the stroke contrast below its mean
constexpr uchar kPaper = 255;

// marks (CV_8UC1, grey's size; holds the neighbourhood's mean on entry) = the print test of
// grey against light, rows in parallel. Plain loops, which the compiler runs a vector at a
// time.
void markPrint(const cv::Mat &grey, const cv::Mat &light, cv::Mat &marks)
{
    // The ink share of a level of light rounded as convertTo does: 18 / 25 of a whole number
    // never lies halfway between two.
    static_assert(colour::kInkLevel == 18.0 / 25.0, "the ink share in whole numbers");
    colour::forEachRow(grey.rows, [&](int r) {
        const int cols = grey.cols; // in a local, so that the loop's length is known
        const uchar *g = grey.ptr<uchar>(r);
        const uchar *l = light.ptr<uchar>(r);
        uchar *m = marks.ptr<uchar>(r); // the mean, overwritten pixel by pixel
        for (int c = 0; c < cols; ++c) {
            // Print lies below the ink share of the light and the light less the smallest
            // contrast (in the dark, as on a black picture, nothing is print), and below its
            // neighbourhood's mean, as for a local threshold: an even desk or the grain of
            // wood, darker than the paper but alike all about, stays white.
            const short lit = l[c], mean = m[c], value = g[c];
            const short share = static_cast<short>((18 * lit + 12) / 25);
            const short limit = std::min(std::min(share, short(lit - colour::kMinContrast)),
                                         short(mean - colour::kLocalContrast));
            const uchar other = mean - value > kStrokeContrast ? kDark : kPaper;
            m[c] = value < limit ? kPrint : other;
        }
    });
}

// out (CV_8UC1, marks' size) = black on print and on dark pixels next to print (in the 3 x 3
// square about them), white elsewhere; rows in parallel.
void growPrint(const cv::Mat &marks, cv::Mat out)
{
    cv::parallel_for_(cv::Range(0, marks.rows), [&](const cv::Range &range) {
        const int cols = marks.cols; // in a local, so that the loops' length is known
        // The least mark of each column's three rows, the edge columns repeated at both ends.
        std::vector<uchar> column(static_cast<size_t>(cols) + 2);
        for (int r = range.start; r < range.end; ++r) {
            const uchar *up = marks.ptr<uchar>(std::max(r - 1, 0));
            const uchar *mid = marks.ptr<uchar>(r);
            const uchar *down = marks.ptr<uchar>(std::min(r + 1, marks.rows - 1));
            uchar *least = column.data() + 1;
            for (int c = 0; c < cols; ++c)
                least[c] = std::min(std::min(up[c], mid[c]), down[c]);
            least[-1] = least[0];
            least[cols] = least[cols - 1];
            uchar *o = out.ptr<uchar>(r);
            for (int c = 0; c < cols; ++c) {
                const uchar around = std::min(std::min(least[c - 1], least[c]), least[c + 1]);
                o[c] = (around == kPrint) & (mid[c] <= kDark) ? 0 : 255;
            }
        }
    });
}

// grey (CV_8UC1) thresholded in place: print against the light on its paper, and its strokes
// grown to a plain adaptive threshold's width. In a small picture a stroke is a pixel or two
// wide and its edges, blurred by the lens and the sensor, fall short of the print's full
// contrast to the paper; the contrast to the neighbourhood carries them. Only pixels beside
// print grow, so the noise and grain of bare paper stay white.
void thresholdPage(const cv::Mat &grey, colour::ScratchLease &scratch)
{
    cv::Mat marks = scratch.take(colour::ScratchLease::Background, grey.size(), CV_8UC1);
    cv::Mat light = scratch.take(colour::ScratchLease::Copy, grey.size(), CV_8UC1);
    colour::localMean(grey, marks);
    colour::paperLight(grey, light);
    markPrint(grey, light, marks);
    cv::Mat out = grey; // a header on the caller's pixels
    growPrint(marks, out);
}

} // namespace

cv::Mat SealPattern::detectN_WhiteBlack(cv::Mat picture, char *)
{
    if (picture.channels() == 1) {
        cv::Mat bgr;
        cv::cvtColor(picture, bgr, cv::COLOR_GRAY2BGR);
        return detectN_WhiteBlack(bgr, nullptr);
    }
    if (picture.channels() < 3)
        return cv::Mat(picture.size(), CV_8UC1, cv::Scalar(255));

    colour::ScratchLease scratch;
    colour::DocumentFront front = colour::findDocumentFront(
        *this, picture, freshPicture(picture.rows, picture.cols, CV_8UC1), &scratch);
    cv::Mat page = front.grey; // the result; it starts as the grey picture
    CvRect rect = front.rect;
    const cv::Rect region = colour::effectRegion(page.size(), &rect);
    const bool fullSize = region.size() == page.size();
    // The region is thresholded in place; the grey outside it stays until whitened.
    thresholdPage(page(region), scratch);

    if (front.notRectangular) {
        // Everything outside the (eroded) document region becomes white.
        const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
        cv::erode(front.mask, front.mask, square, cv::Point(4, 4), 1, cv::BORDER_REPLICATE);
        const colour::ZeroRuns outside = colour::ZeroRuns::enlarged(front.mask, page.size());
        colour::forEachRow(page.rows, [&](int r) {
            uchar *p = page.ptr<uchar>(r);
            outside.forEach(r, [&](int c0, int c1) { std::fill(p + c0, p + c1, uchar(255)); });
        });
        return page;
    }

    if (!fullSize) {
        colour::forEachRow(page.rows, [&](int r) {
            uchar *p = page.ptr<uchar>(r);
            if (r < region.y || r >= region.y + region.height) {
                std::fill(p, p + page.cols, uchar(255));
                return;
            }
            std::fill(p, p + region.x, uchar(255));
            std::fill(p + region.x + region.width, p + page.cols, uchar(255));
        });
        return page;
    }
    // Only the inside of the rectangle (its first row and column excluded) stays.
    colour::forEachRow(page.rows, [&](int r) {
        uchar *n = page.ptr<uchar>(r);
        const bool rowInside = rect.y < r && r < rect.y + rect.height;
        for (int c = 0; c < page.cols; ++c)
            if (!(rowInside && rect.x < c && c < rect.x + rect.width))
                n[c] = 255;
    });
    return page;
}
