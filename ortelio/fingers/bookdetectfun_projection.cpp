// Projection-based finger detectors: the hands reaching in from the sides are found from
// the heights and skin share of the columns of the book-and-hands region.
#include "fingers/bookdetectfun.h"

#include "fingers/fingerwork.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

// Finds the book's box and the hands beside it from column profiles of a reduced picture. Both
// public detectors run the same steps and differ in the variant they pass. A mask of book and
// hands is built and cleaned, the hand part is split off and cleared from the page mask, and only
// then is the book's box measured on what remains. The split finds a cut column on each side,
// checks the skin share of the outer zones and copies those zones into the hand mask. Masks are
// shared through cv::Mat headers, so the order of these calls matters.
cv::RotatedRect BookDetectFun::detectFinger(cv::Mat srcImage, cv::Mat smallImage,
                                            cv::Mat fingerMask, float maskScale, int fillMode)
{
    return detectProjection(srcImage, smallImage, fingerMask, maskScale, fillMode, Variant::Plain);
}

// Follows the same path as detectFinger; the variant changes only the flag given to
// markProjectionMask.
cv::RotatedRect BookDetectFun::detectFinger_K9Z(cv::Mat srcImage, cv::Mat smallImage,
                                                cv::Mat fingerMask, float maskScale, int fillMode)
{
    return detectProjection(srcImage, smallImage, fingerMask, maskScale, fillMode, Variant::K9Z);
}

cv::RotatedRect BookDetectFun::detectProjection(cv::Mat srcImage, cv::Mat smallImage,
                                                cv::Mat fingerMask, float maskScale, int fillMode,
                                                Variant variant)
{
    // Unusable input yields a box of zero size at the origin, so callers can tell from the size
    // that nothing was measured.
    if (!fingerwork::usableInput(srcImage, fingerMask))
        return cv::RotatedRect(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);

    // The working size comes from the finger mask, not from the source picture, and its factor
    // goes to finishDetection along with the results.
    const fingerwork::WorkSize work = fingerwork::workSize(fingerMask.size());
    cv::Mat workImage;
    cv::resize(srcImage, workImage, work.size, 0, 0, cv::INTER_LINEAR);
    cv::Mat mask;
    cv::cvtColor(workImage, mask, cv::COLOR_BGR2GRAY);
    fingerwork::markProjectionMask(workImage, mask, variant == Variant::K9Z);
    // The median and the erosion drop specks first; the larger dilation then regrows what is left
    // and joins close parts, which would also have enlarged the specks.
    cv::medianBlur(mask, mask, 3);
    fingerwork::erodeRect(mask, 3, 3);
    fingerwork::dilateRect(mask, 6, 4, 3, 2);

    cv::Mat pageMask = mask.clone();
    // Clears the hand pixels in pageMask through the shared header. It must run before
    // counterDetect, or the hands would count as part of the book's box.
    cv::Mat handMask = fingerErase_TotalRigion(workImage, pageMask);
    const cv::RotatedRect bookBox = counterDetect(pageMask);
    return finishDetection(handMask, bookBox, work.factor, srcImage, smallImage, fingerMask,
                           maskScale, fillMode);
}

// Returns the hand mask and, when hands are found, clears them from pageMask. The early returns
// leave pageMask alone: a region too narrow to analyse is returned whole, and failed checks give
// an all-black mask.
cv::Mat BookDetectFun::fingerErase_TotalRigion(cv::Mat workImage, cv::Mat pageMask)
{
    const int rows = pageMask.rows;
    const int cols = pageMask.cols;
    cv::Mat handMask = cv::Mat::zeros(workImage.size(), CV_8UC1);
    cv::Mat pageRegion = pageMask.clone();

    // The largest region, holes filled.
    imageDellFun1.getMaxCountourByMat(pageRegion);

    // Paper: region pixels that are not skin-coloured.
    cv::Mat paperMask = cv::Mat::zeros(pageRegion.size(), CV_8UC1);
    for (int y = 0; y < rows; ++y) {
        const uchar *r = pageRegion.ptr<uchar>(y);
        const cv::Vec3b *c = workImage.ptr<cv::Vec3b>(y);
        uchar *p = paperMask.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
            if (r[x] == 0)
                continue;
            // One close pair of channels is enough for paper. (200, 205, 215) passes because red
            // and green differ by 10; (90, 120, 180) has differences of 30, 60 and 90 and fails.
            const int b = c[x][0], g = c[x][1], rd = c[x][2];
            p[x]
                = (std::abs(b - g) < 5 || std::abs(rd - g) < 22 || std::abs(rd - b) < 22) ? 255 : 0;
        }
    }
    fingerwork::erodeRect(paperMask, 7, 7, 3, 3);

    // Keep the region to the rows that hold paper.
    std::vector<int> rowPaperCounts;
    // Gives one count per row, indexed by y in the loops below.
    imageDellFun1.verticalProject(paperMask, &rowPaperCounts, 255);
    int firstRow = 0;
    for (int y = 0; y < rows; ++y) {
        if (rowPaperCounts[static_cast<size_t>(y)] > 5) {
            firstRow = y;
            break;
        }
    }
    int lastRow = rows;
    for (int y = rows - 1; y >= 1; --y) {
        if (rowPaperCounts[static_cast<size_t>(y)] > 5) {
            lastRow = y;
            break;
        }
    }
    // The trim applies only if the paper rows span at least 101; otherwise the region keeps its
    // full height. With firstRow 40 and lastRow 700, rows 40 to 699 stay.
    if (lastRow - firstRow >= 101) {
        if (firstRow > 0)
            pageRegion.rowRange(0, firstRow).setTo(0);
        if (lastRow < rows)
            pageRegion.rowRange(lastRow, rows).setTo(0);
    }

    // Per column: skin share, first and last region row, height.
    std::vector<float> columnSkinRatio(static_cast<size_t>(cols), 0.0f);
    std::vector<int> topLine(static_cast<size_t>(cols), 0);
    std::vector<int> bottomLine(static_cast<size_t>(cols), 0);
    std::vector<int> columnHeights(static_cast<size_t>(cols), 0);
    {
        // Starts at 1 so that a column without lit pixels divides by 1, not by zero. 60 skin
        // pixels among 80 lit ones give 60 / 81, about 0.74.
        std::vector<int> lit(static_cast<size_t>(cols), 1);
        std::vector<int> skin(static_cast<size_t>(cols), 0);
        std::vector<bool> seen(static_cast<size_t>(cols), false);
        for (int y = 0; y < rows; ++y) {
            const uchar *r = pageRegion.ptr<uchar>(y);
            const cv::Vec3b *c = workImage.ptr<cv::Vec3b>(y);
            for (int x = 0; x < cols; ++x) {
                const size_t i = static_cast<size_t>(x);
                if (r[x] != 0) {
                    const int b = c[x][0], g = c[x][1], rd = c[x][2];
                    // Nearly black pixels count neither as lit nor as skin, since their channel
                    // differences say little about colour.
                    if (b + g + rd > 32) {
                        ++lit[i];
                        if (std::abs(b - g) >= 6 && std::abs(rd - g) > 22 && std::abs(rd - b) > 22)
                            ++skin[i];
                    }
                }
                if (r[x] > 200) {
                    if (!seen[i]) {
                        topLine[i] = y;
                        seen[i] = true;
                    }
                    bottomLine[i] = y;
                    ++columnHeights[i];
                }
            }
        }
        for (size_t i = 0; i < columnSkinRatio.size(); ++i)
            columnSkinRatio[i] = static_cast<float>(skin[i]) / static_cast<float>(lit[i]);
    }

    // The region's bounds are the outermost columns with more than 30 region pixels, so thin
    // fringes are ignored. If no column qualifies, the bounds stay at the picture's full width.
    int regionLeft = 0;
    for (int x = 0; x < cols; ++x) {
        if (columnHeights[static_cast<size_t>(x)] > 30) {
            regionLeft = x;
            break;
        }
    }
    int regionRight = cols - 1;
    for (int x = cols - 1; x >= 0; --x) {
        if (columnHeights[static_cast<size_t>(x)] > 30) {
            regionRight = x;
            break;
        }
    }
    // Past this check W is at least 30 and k at least 3, which keeps the mean below from dividing
    // by zero.
    if (regionRight - regionLeft <= 29)
        return pageRegion;
    const int W = regionRight - regionLeft;

    // Height of a full book column: the mean of the k tallest columns.
    const int k = static_cast<int>(0.1 * W);
    // Leaves out the first k columns from the left. The W - k heights that remain always number at
    // least k, as partial_sort needs.
    std::vector<int> heights(columnHeights.begin() + regionLeft + k,
                             columnHeights.begin() + regionRight);
    std::partial_sort(heights.begin(), heights.begin() + k, heights.end(), std::greater<int>());
    double sum = 0.0;
    for (int i = 0; i < k; ++i)
        sum += heights[static_cast<size_t>(i)];
    const int fullHeight = static_cast<int>(sum / k);

    // The cuts: the first full column after more than 20 thin (hand) columns.
    const int low = static_cast<int>(0.42 * fullHeight);
    const int full = static_cast<int>(0.75 * fullHeight);
    const double mid = 0.65 * fullHeight;
    // A column is thin if it is short, or if it is mostly skin and of middling height. With a full
    // height of 410, a column of 250 rows is thin at a skin share of 0.74 but not at 0.5.
    const auto thin = [&](int x) {
        const int h = columnHeights[static_cast<size_t>(x)];
        return h < low || (columnSkinRatio[static_cast<size_t>(x)] > 0.7f && h < mid);
    };
    // The counter adds up thin columns without resetting, so they need not be adjacent. If no cut
    // is found the start column is returned, which means no hand zone on that side.
    const auto findCut = [&](int from, int to, int step) {
        int counter = 0;
        for (int x = from; x != to; x += step) {
            if (thin(x))
                ++counter;
            if (columnHeights[static_cast<size_t>(x)] > full && counter > 20)
                return x;
        }
        return from;
    };
    int leftCut = findCut(regionLeft, regionRight, 1);
    int rightCut = findCut(regionRight, regionLeft, -1);
    // A scan that meets no hand on its own side can run across the book and stop at the far one.
    // Such a cut is dropped: with W = 600, a left cut more than 360 columns from regionLeft goes
    // back to regionLeft.
    if (leftCut - regionLeft > 0.6 * W)
        leftCut = regionLeft;
    if (rightCut - regionLeft < 0.4 * W)
        rightCut = regionRight;

    const auto zoneShare = [&](int from, int to) {
        from = std::max(from, 0);
        to = std::min(to, cols);
        // An empty zone scores a full 1.0, so it can't be what fails the share check below.
        if (to <= from)
            return 1.0f;
        return fingerErase_TotalRigionRedRatio(workImage.colRange(from, to),
                                               pageRegion.colRange(from, to));
    };
    // Measures the outer 90 percent of the zone and leaves out the part next to the cut, where
    // book pixels mix in. With regionLeft 20 and leftCut 120, columns 20 to 110 are read.
    const float leftShare
        = zoneShare(regionLeft, static_cast<int>(regionLeft + 0.9 * (leftCut - regionLeft) + 1.0));
    const float rightShare
        = zoneShare(static_cast<int>(rightCut + 0.1 * (regionRight - rightCut)), regionRight);
    // Gives up when the cuts are under 200 columns apart or when neither side shows enough skin.
    // One side at 0.65 or more is enough for both to be processed.
    if (std::abs(leftCut - rightCut) < 200 || (leftShare < 0.65f && rightShare < 0.65f))
        return handMask;

    const int stripWidth = static_cast<int>(0.15 * (rightCut - leftCut));
    // Both calls write into the same handMask and trim the same pageRegion, using line positions
    // measured before any of this trimming.
    fingerErase_TotalRigionIn(workImage, pageRegion, handMask, topLine.data(), bottomLine.data(),
                              regionLeft, leftCut, stripWidth, true);
    fingerErase_TotalRigionIn(workImage, pageRegion, handMask, topLine.data(), bottomLine.data(),
                              regionRight, rightCut, stripWidth, false);

    // The erosion removes specks from the hand mask. Of the two dilations, one makes up for it and
    // the other adds a rim, so the hand's border leaves the page mask too.
    fingerwork::erodeRect(handMask, 7, 7, 3, 3);
    fingerwork::dilateRect(handMask, 7, 7, 3, 3);
    fingerwork::dilateRect(handMask, 7, 7, 3, 3);
    pageMask.setTo(0, handMask >= 201);
    return handMask;
}

// Moves one side's hand from pageRegion into handMask. Both sides share the code, and leftSide
// mirrors the column order. topLine and bottomLine need an entry for every column of pageRegion.
void BookDetectFun::fingerErase_TotalRigionIn(cv::Mat workImage, cv::Mat pageRegion,
                                              cv::Mat handMask, int *topLine, int *bottomLine,
                                              int outerColumn, int cutColumn, int stripWidth,
                                              bool leftSide)
{
    const int rows = pageRegion.rows;
    const int cols = pageRegion.cols;
    const auto columns = [&](int a, int b) { // [a, b) clipped to the picture
        return cv::Range(std::clamp(a, 0, cols), std::clamp(b, 0, cols));
    };
    // Column where a page line jumps by more than 50 rows within five columns of the cut.
    const auto jump = [&](const int *line, int w) {
        if (leftSide) {
            // Scans from the cut outward and returns the outer column of the pair that jumps. With
            // the cut at 120 and a top line of 100 from column 110 on but 300 before it, x = 114
            // is the first hit and 109 is returned.
            for (int x = cutColumn; x >= cutColumn - w + 1; --x)
                if (x - 5 >= 0 && x < cols && std::abs(line[x] - line[x - 5]) > 50)
                    return x - 5;
        } else {
            for (int x = cutColumn + 5; x <= cutColumn + w + 4; ++x)
                if (x - 5 >= 0 && x < cols && std::abs(line[x - 5] - line[x]) > 50)
                    return x;
        }
        return cutColumn;
    };
    const auto between
        = [&](int xc) { return leftSide ? columns(xc, cutColumn) : columns(cutColumn, xc); };

    // The search covers 30 percent of the zone, 30 columns for a zone of 100. Below 21 columns the
    // trim is skipped, and both line positions are read at the cut itself.
    const int w = static_cast<int>(0.3 * std::abs(cutColumn - outerColumn));
    int xc = cutColumn;
    int xb = cutColumn;
    if (w >= 21) {
        // Trim the zone above the top page line and below the bottom one.
        xc = jump(topLine, w);
        const cv::Range upperCols = between(xc);
        const int upperEnd = (xc >= 0 && xc < cols) ? std::min(topLine[xc], rows) : 0;
        // Without a jump in the top line xc equals the cut, the range is empty, and the method
        // ends here with handMask untouched.
        if (upperCols.end <= upperCols.start || upperEnd <= 0)
            return;
        // Removes the page corner that overhangs the hand. With xc 109, the cut at 120 and the top
        // line at 300, rows 0 to 299 of columns 109 to 119 are cleared.
        pageRegion(cv::Range(0, upperEnd), upperCols).setTo(0);
        xb = jump(bottomLine, w);
        const cv::Range lowerCols = between(xb);
        const int lowerStart = (xb >= 0 && xb < cols) ? std::max(bottomLine[xb], 0) : rows;
        // Same trim below the hand, but here an empty range only skips the clearing and the copy
        // still follows.
        if (lowerCols.end > lowerCols.start && lowerStart < rows)
            pageRegion(cv::Range(lowerStart, rows), lowerCols).setTo(0);
    }

    // The hand zone between the outer bound and the cut.
    const cv::Range zone
        = leftSide ? columns(outerColumn, cutColumn) : columns(cutColumn, outerColumn);
    // Must come after the trimming, since it copies pageRegion as it stands at this point.
    if (zone.end > zone.start)
        pageRegion.colRange(zone).copyTo(handMask.colRange(zone));

    // Skin just inside the book next to the cut.
    if (xc < 0 || xc >= cols || xb < 0 || xb >= cols)
        return;
    const int stripTop = std::clamp(topLine[xc], 0, rows);
    const int stripEnd = std::clamp(bottomLine[xb], 0, rows);
    // The strip lies on the book side of the cut, where a finger rests on the page. Its rows run
    // from the top line at xc to the bottom line at xb.
    const cv::Range strip = leftSide ? columns(cutColumn, cutColumn + stripWidth)
                                     : columns(cutColumn - stripWidth, cutColumn);
    if (stripEnd <= stripTop || strip.end <= strip.start)
        return;
    for (int y = stripTop; y < stripEnd; ++y) {
        const cv::Vec3b *c = workImage.ptr<cv::Vec3b>(y);
        uchar *h = handMask.ptr<uchar>(y);
        // Writes 0 as well as 255, so the strip's earlier content in handMask is replaced.
        for (int x = strip.start; x < strip.end; ++x)
            h[x] = fingerwork::isSkin(c[x]) ? 255 : 0;
    }
}

// Counts skin among the pixels where the mask is at least 201 and divides by the number of such
// pixels; 700 skin pixels out of 1000 give 0.7.
float BookDetectFun::fingerErase_TotalRigionRedRatio(cv::Mat image, cv::Mat mask)
{
    if (image.empty())
        return 1.0f;
    long count = 0;
    long skin = 0;
    for (int y = 0; y < image.rows && y < mask.rows; ++y) {
        const cv::Vec3b *c = image.ptr<cv::Vec3b>(y);
        const uchar *m = mask.ptr<uchar>(y);
        for (int x = 0; x < image.cols && x < mask.cols; ++x) {
            if (m[x] < 201)
                continue;
            ++count;
            if (fingerwork::isSkin(c[x]))
                ++skin;
        }
    }
    // Fewer than 300 pixels are too few to judge, so a tiny zone scores 1.0 and passes the
    // caller's limit of 0.65.
    if (count <= 299)
        return 1.0f;
    return static_cast<float>(static_cast<double>(skin) / static_cast<double>(count));
}
