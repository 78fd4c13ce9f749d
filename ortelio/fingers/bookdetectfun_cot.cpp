// Contour-based finger detectors: the book's outline, the dark gaps beside the hands at the
// book's corners, and finger windows just inside the book edge.
#include "fingers/bookdetectfun.h"

#include "fingers/fingerwork.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

using fingerwork::dilateRect;
using fingerwork::erodeRect;

namespace {

// The chosen dark gap at each corner of the centre band; rows are band rows.
struct CornerGaps
{
    // Each column starts at the value that loses to a real gap: 0 on the left, the band width on
    // the right. A side without gaps therefore fails the width test in detectCot.
    int leftTopEnd = 0;
    int leftBottomEnd = 0;
    int rightTopStart;
    int rightBottomStart;
    // A corner without a gap keeps its end of the band, 0 at the top and the band height at the
    // bottom, so the finger window then reaches to that end.
    int leftTopRow = 0;
    int rightTopRow = 0;
    int leftBottomRow;
    int rightBottomRow;

    explicit CornerGaps(cv::Size band)
        : rightTopStart(band.width)
        , rightBottomStart(band.width)
        , leftBottomRow(band.height)
        , rightBottomRow(band.height)
    {
    }
};

} // namespace

cv::RotatedRect BookDetectFun::detectFingerCot(cv::Mat srcImage, cv::Mat smallImage,
                                               cv::Mat fingerMask, float maskScale, int fillMode)
{
    return detectCot(srcImage, smallImage, fingerMask, maskScale, fillMode, Variant::Plain);
}

cv::RotatedRect BookDetectFun::detectFingerCot_K9Z(cv::Mat srcImage, cv::Mat smallImage,
                                                   cv::Mat fingerMask, float maskScale,
                                                   int fillMode)
{
    return detectCot(srcImage, smallImage, fingerMask, maskScale, fillMode, Variant::K9Z);
}

cv::RotatedRect BookDetectFun::detectCot(cv::Mat srcImage, cv::Mat smallImage, cv::Mat fingerMask,
                                         float maskScale, int fillMode, Variant variant)
{
    if (!fingerwork::usableInput(srcImage, fingerMask))
        return cv::RotatedRect(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);

    // Detection runs at this size; work.factor takes its coordinates to those of fingerMask.
    const fingerwork::WorkSize work = fingerwork::workSize(fingerMask.size());
    cv::Mat workImage;
    cv::resize(srcImage, workImage, work.size, 0, 0, cv::INTER_LINEAR);
    cv::Mat pageMask;
    // Starts as the grey picture; after markContourMask it is read as a mask, with values above
    // 200 counting as book.
    cv::cvtColor(workImage, pageMask, cv::COLOR_BGR2GRAY);

    // Closed edges.
    cv::Mat edgeMap = imageDellFun1.getCannyMat(workImage, 120);
    dilateRect(edgeMap, 5, 5, 3, 3);
    erodeRect(edgeMap, 7, 7, 4, 4);
    // Growing before shrinking bridges small breaks in the edges. Only the plain variant grows
    // them once more; K9Z closes the page mask itself further down.
    if (variant == Variant::Plain)
        dilateRect(edgeMap, 7, 7, 4, 4);
    fingerwork::markContourMask(workImage, pageMask, edgeMap, variant == Variant::K9Z);
    cv::medianBlur(pageMask, pageMask, 3);
    if (variant == Variant::K9Z) {
        dilateRect(pageMask, 6, 4, 3, 2);
        erodeRect(pageMask, 6, 4, 3, 2);
    }
    // Shrinking first drops thin remains, which the growth after it can't bring back.
    erodeRect(pageMask, 3, 3);
    dilateRect(pageMask, 6, 4, 3, 2);

    const std::vector<cv::Point> bookContour = imageDellFun1.getMaxCountourByMat(pageMask);

    // Mean top and bottom rows of the book over the centre tenth of the columns.
    const int cols = pageMask.cols;
    const int rows = pageMask.rows;
    // With 400 columns half is 20, so columns 180 to 219 are measured and the sums are divided by
    // 40.
    const int half = static_cast<int>(0.05 * cols);
    double topSum = 0.0;
    double bottomSum = 0.0;
    for (int x = cols / 2 - half; x <= cols / 2 + half - 1; ++x) {
        for (int y = 0; y < rows; ++y) {
            if (pageMask.at<uchar>(y, x) > 200) {
                topSum += y;
                break;
            }
        }
        for (int y = rows - 1; y >= 2; --y) {
            if (pageMask.at<uchar>(y, x) > 200) {
                bottomSum += y;
                break;
            }
        }
    }
    // Under 20 columns there is no centre band to measure.
    const int meanTopRow = half > 0 ? static_cast<int>(topSum / (2 * half)) : 0;
    const int meanBottomRow = half > 0 ? static_cast<int>(bottomSum / (2 * half)) : 0;
    const int centreHeight = meanBottomRow - meanTopRow;
    // Too low a book for a corner search: the box of the whole page mask is returned, and
    // fingerMask and the pictures stay unwritten. At the limit of 101 rows the band below still
    // has about 80.
    if (centreHeight < 101 || half == 0)
        return fingerwork::scaleBox(counterDetect(pageMask), work.factor);
    // Fingers are taken out of this copy only. pageMask must stay as it is, since the difference
    // of the two gives the finger candidates at the end.
    cv::Mat keptMask = pageMask.clone();

    // Dark gaps of the centre band inside the book's horizontal extent.
    const cv::Rect bookRect = cv::boundingRect(bookContour);
    // A tenth of the height is left off at both ends. Rows of gapImage count from bandTop, which
    // has to be added back before indexing the working picture.
    const int bandTop = std::max(static_cast<int>(meanTopRow + 0.1 * centreHeight), 0);
    const int bandEnd = std::min(static_cast<int>(meanBottomRow - 0.1 * centreHeight), rows - 1);
    cv::Mat gapImage = 255 - pageMask.rowRange(bandTop, bandEnd);
    // The background beside the book is as white as a gap in the inverted mask, so it is blanked
    // together with two columns inside the book's box: for a box starting at 30, columns 0 to 31.
    gapImage.colRange(0, std::min(bookRect.x + 2, cols)).setTo(0);
    gapImage.colRange(std::max(bookRect.x + bookRect.width - 2, 0), cols).setTo(0);

    CornerGaps gaps(gapImage.size());
    for (const std::vector<cv::Point> &contour : imageDellFun1.getCountour(gapImage)) {
        if (contour.size() < 40)
            continue;
        const cv::Rect r = cv::boundingRect(contour);
        // A gap over more than 80 % of the band's height belongs to no single corner. Dropping it
        // also means that a gap touching the top can't touch the bottom as well.
        if (r.width < 20 || r.height > 0.8 * gapImage.rows)
            continue;
        const bool top = r.y <= 5;
        if (!top && r.y + r.height < gapImage.rows - 5)
            continue;
        // Left means ending before the middle column; a gap that crosses the middle is handled as
        // a right one.
        const bool left = r.x + r.width < gapImage.cols / 2;
        // Of several gaps at one corner the one reaching furthest towards the middle wins,
        // whatever order the contours come in.
        if (top && left && r.x + r.width > gaps.leftTopEnd) {
            // Preset to the end of the gap's rectangle, which stays in force when the scan meets
            // nothing. The scan starts at the side facing the page and moves towards the band's
            // edge.
            int row = r.y + r.height;
            getFingerTBBorder(gapImage, contour, r, true, true, &row);
            gaps.leftTopRow = row;
            gaps.leftTopEnd = r.x + r.width;
        } else if (top && !left && r.x < gaps.rightTopStart) {
            int row = r.y + r.height;
            getFingerTBBorder(gapImage, contour, r, true, false, &row);
            gaps.rightTopRow = row;
            gaps.rightTopStart = r.x;
        } else if (!top && left && r.x + r.width > gaps.leftBottomEnd) {
            int row = r.y;
            getFingerTBBorder(gapImage, contour, r, false, true, &row);
            gaps.leftBottomRow = row;
            gaps.leftBottomEnd = r.x + r.width;
        } else if (!top && !left && r.x < gaps.rightBottomStart) {
            int row = r.y;
            getFingerTBBorder(gapImage, contour, r, false, false, &row);
            gaps.rightBottomRow = row;
            gaps.rightBottomStart = r.x;
        }
    }
    const int leftEnd = std::max(gaps.leftTopEnd, gaps.leftBottomEnd);
    // The nearer right gap, as the left side takes the nearer left gap.
    const int rightStart = std::min(gaps.rightTopStart, gaps.rightBottomStart);

    // Replaces a finger window of keptMask by the inverse of the finger found in it.
    const auto window = [&](int topRow, int bottomRow, int firstCol, int endCol, bool leftSide) {
        // Allows 20 rows beyond the gaps, then changes from band to working rows: a gap ending at
        // row 100 with bandTop 60 gives 80 + 60 = 140.
        const int firstRow = std::max(topRow - 20, 0) + bandTop;
        const int endRow = std::min(bottomRow + 20, gapImage.rows - 1) + bandTop;
        const int innerEnd = std::min(endRow, rows - 1);
        if (endCol <= firstCol || innerEnd <= firstRow)
            return;
        const cv::Range colRange(firstCol, endCol);
        cv::Mat innerImage = workImage(cv::Range(firstRow, innerEnd), colRange);
        // The same columns with up to 40 more rows at both ends, cut off at the picture's border.
        cv::Mat outerImage = workImage(
            cv::Range(std::max(firstRow - 40, 0), std::min(endRow + 40, rows - 1)), colRange);
        const cv::Mat innerFinger = getInnerFinger(innerImage, outerImage, true, leftSide);
        // A view into keptMask: the subtraction writes through it because the finger mask has the
        // window's size.
        cv::Mat block = keptMask(cv::Range(firstRow, innerEnd), colRange);
        // The whole window is overwritten: finger pixels become 0 and the others 255, even where
        // the page mask was dark.
        cv::subtract(cv::Scalar(255), innerFinger, block);
    };
    if (leftEnd >= 11 && gaps.leftBottomRow - gaps.leftTopRow >= 6) {
        const int endCol
            = std::min(static_cast<int>(leftEnd + 0.12 * gapImage.cols), gapImage.cols - 1);
        // Clears full columns, beyond the band too, so book pixels left of the gap's inner end
        // become finger candidates. The window starts at leftEnd and doesn't overlap them.
        keptMask.colRange(0, std::min(leftEnd, cols)).setTo(0);
        window(gaps.leftTopRow, gaps.leftBottomRow, leftEnd, endCol, true);
    }
    if (gaps.rightBottomRow - gaps.rightTopRow > 5 && rightStart < gapImage.cols - 10) {
        // The window covers 12 % of the width on the page side of the gap: with 400 columns and
        // rightStart 350, it begins at column 302.
        const int firstCol = std::max(static_cast<int>(rightStart - 0.12 * gapImage.cols), 0);
        const int endCol = std::min(rightStart, gapImage.cols - 1);
        keptMask.colRange(endCol, cols).setTo(0);
        window(gaps.rightTopRow, gaps.rightBottomRow, firstCol, endCol, false);
    }

    cv::Mat candidateMask;
    // Leaves the book pixels that were removed. The subtraction saturates at 0, so window pixels
    // set to 255 over a dark page mask don't turn into candidates.
    cv::subtract(pageMask, keptMask, candidateMask);
    // Measured on the mask without fingers, so that a hand doesn't widen the box.
    const cv::RotatedRect bookBox = counterDetect(keptMask);
    return finishDetection(candidateMask, bookBox, work.factor, srcImage, smallImage, fingerMask,
                           maskScale, fillMode);
}

void BookDetectFun::getFingerTBBorder(cv::Mat gapImage, const std::vector<cv::Point> &gapContour,
                                      cv::Rect gapRect, bool fromBottom, bool fromRight,
                                      int *borderRow)
{
    // Only this contour is drawn, so that the scan can't stop at a neighbouring gap in the same
    // columns.
    cv::Mat filled = cv::Mat::zeros(gapImage.size(), CV_8UC1);
    cv::drawContours(filled, std::vector<std::vector<cv::Point>> { gapContour }, 0, cv::Scalar(255),
                     cv::FILLED, cv::LINE_8);
    // Below 8 columns nothing lies 7 pixels inside, and borderRow keeps the caller's preset.
    if (gapRect.width < 8 || gapRect.height <= 0)
        return;
    for (int i = 0; i <= gapRect.width - 8; ++i) {
        // For a gap at x = 100 and 20 wide, the scan runs from column 113 down to 101, or from 107
        // up to 119. Starting inside skips the ragged tip of the gap.
        const int x = fromRight ? gapRect.x + gapRect.width - 7 - i : gapRect.x + 7 + i;
        if (x < 0 || x >= filled.cols)
            continue;
        for (int j = 0; j < gapRect.height; ++j) {
            // Going up starts one row past the rectangle, which can lie outside the picture; the
            // check below skips it.
            const int y = fromBottom ? gapRect.y + gapRect.height - j : gapRect.y + j;
            if (y < 0 || y >= filled.rows)
                continue;
            if (filled.at<uchar>(y, x) == 255) {
                *borderRow = y;
                // The first column with a filled pixel decides, so later columns don't change the
                // row even if the gap reaches further there.
                return;
            }
        }
    }
}
