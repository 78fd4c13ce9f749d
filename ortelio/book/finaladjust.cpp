// RoughDetect: trimming of a flattened page and the search for its outer border zone.
#include "book/roughdetect.h"

#include "book/pagecolumns.h"

#include "core/imagedellfun.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// From this size on, the outer 130 columns and the 12 at the spine cannot meet, so the bounds
// found below stay in order.
constexpr int kMinTrimSize = 171;

// One half of the band: per-column means of the blurred grey and of the edge picture.
struct HalfMeans
{
    std::vector<float> grey;
    std::vector<float> edge;
};

// rowCount must be above 0, and firstRow + rowCount within both pictures, which share one size.
HalfMeans halfMeans(const cv::Mat &band, const cv::Mat &edges, int firstRow, int rowCount)
{
    HalfMeans m;
    m.grey.assign(static_cast<size_t>(band.cols), 0.0f);
    m.edge.assign(static_cast<size_t>(band.cols), 0.0f);
    for (int y = firstRow; y < firstRow + rowCount; ++y) {
        const uchar *g = band.ptr<uchar>(y);
        const uchar *e = edges.ptr<uchar>(y);
        for (int x = 0; x < band.cols; ++x) {
            m.grey[static_cast<size_t>(x)] += g[x];
            m.edge[static_cast<size_t>(x)] += e[x];
        }
    }
    for (int x = 0; x < band.cols; ++x) {
        m.grey[static_cast<size_t>(x)] /= static_cast<float>(rowCount);
        m.edge[static_cast<size_t>(x)] /= static_cast<float>(rowCount);
    }
    return m;
}

// Where the ink profile (index 0 outermost) first holds text: -1 when it never does.
int textStart(const std::vector<int> &ink)
{
    // Works in two phases. First more than 80 columns in a row must hold under 35 ink pixels,
    // which passes over dark matter at the edge; then 19 in a row must exceed the threshold. The
    // index returned is that of the 19th, so the text itself begins 18 columns further out.
    const int n = static_cast<int>(ink.size());
    int count = 0;
    bool phase2 = false;
    for (int t = 0; t < n; ++t) {
        if (!phase2) {
            count = ink[static_cast<size_t>(t)] < 35 ? count + 1 : 0;
            if (count <= 80)
                continue;
            phase2 = true;
            count = 0;
        }
        const int q = static_cast<int>(std::floor(3.0 * t / (n - 1)));
        // The demand falls by a fifth of 35 with each third of the profile: 35, then 28, then 21.
        const int threshold = static_cast<int>((1.0 - 0.2 * q) * 35);
        count = ink[static_cast<size_t>(t)] > threshold ? count + 1 : 0;
        if (count >= 19)
            return t;
    }
    return -1;
}

// Columns of the outer side counted at a time.
constexpr int kBlock = 64;

// Page pixels of each of image's columns [x0, x1) (at most kBlock) into counts, and the fewer
// of the same over their first and over their last rows / 20 rows into ends.
void pageColumns(const cv::Mat &image, int x0, int x1, int *counts, int *ends)
{
    const int n = x1 - x0;
    const int endRows = std::max(1, image.rows / 20);
    pagecolumns::pagePixels(image, x0, x1, counts);
    int bottom[kBlock];
    pagecolumns::pagePixels(image.rowRange(0, endRows), x0, x1, ends);
    pagecolumns::pagePixels(image.rowRange(image.rows - endRows, image.rows), x0, x1, bottom);
    // Taking the smaller count means a column passes the end test only if both its top and its
    // bottom are page.
    for (int i = 0; i < n; ++i)
        ends[i] = std::min(ends[i], bottom[i]);
}

} // namespace

// Finds the outer bound from page-like columns and the spine bound from dark ones, trims
// edgeMargin rows at top and bottom, and may then move the outer bound further in with
// bookBorderCut. Unsuitable or small pictures come back as they are, and an empty Mat means
// nothing was left. Otherwise the result is a view on pageImage's pixels, not a copy.
cv::Mat RoughDetect::bookFinalAdjust(cv::Mat pageImage, int edgeMargin, int markRows,
                                     bool isLeftPage, int cutMode, bool rakeCutDone)
{
    if (pageImage.empty() || pageImage.type() != CV_8UC3)
        return pageImage;
    if (pageImage.cols < kMinTrimSize || pageImage.rows < kMinTrimSize)
        return pageImage;
    const int rows = pageImage.rows;
    const int cols = pageImage.cols;
    const int full = static_cast<int>(rows * 0.95);
    // The bounds look at the outer 130 columns and the spine-side 12, read a row at a time:
    // the outer ones a block at a time from the outside, up to the first that is page.
    constexpr int kSpine = 12;
    int counts[kBlock];
    int ends[kBlock];
    bool dark[kSpine];
    // A column is page where nearly all its rows are; or where its first and last rows are
    // and most of the rest, the others enclosed between them: a picture printed to the
    // paper's edge (the base beside a page is dark to the column's ends).
    const int endRows = std::max(1, rows / 20);
    // With 1000 rows, a column needs over 950 page pixels, or over 500 with at least 46 of the 50
    // rows at each end. endRows must be worked out as in pageColumns, or the end counts are
    // measured against the wrong height.
    const auto isPage = [&](int count, int atEnds) {
        return count > full || (count > rows / 2 && atEnds * 10 > endRows * 9);
    };
    bool found = false;

    int leftBound = 0;
    int rightBound = cols;
    if (isLeftPage) {
        // Stands when no column passes: the same bound as a hit at column 129, the last one tried.
        leftBound = 131;
        // Two blocks, columns 2-65 and 66-129; the second is counted only if the first holds no
        // page column.
        for (int c0 = 2; c0 <= 129 && !found; c0 += kBlock) {
            const int c1 = std::min(130, c0 + kBlock);
            pageColumns(pageImage, c0, c1, counts, ends);
            for (int c = c0; c < c1; ++c) {
                if (isPage(counts[c - c0], ends[c - c0])) {
                    leftBound = c + 2;
                    found = true;
                    break;
                }
            }
        }
        pagecolumns::darkColumns(pageImage, cols - kSpine, cols, dark);
        int k = 0;
        while (k < 12 && dark[kSpine - 1 - k])
            ++k;
        // The bound is exclusive, so the dark run and one more column go: with k = 3 the last
        // column kept is cols - 5.
        rightBound = cols - 1 - k;
    } else {
        rightBound = cols - 132;
        // Mirrors the left page from column cols - 2 inward; the third block is the single column
        // cols - 130.
        for (int c1 = cols - 1; c1 > cols - 130 && !found; c1 -= kBlock) {
            const int c0 = std::max(cols - 130, c1 - kBlock);
            pageColumns(pageImage, c0, c1, counts, ends);
            for (int c = c1 - 1; c >= c0; --c) {
                if (isPage(counts[c - c0], ends[c - c0])) {
                    // Exclusive, so the last column kept is c - 3.
                    rightBound = c - 2;
                    found = true;
                    break;
                }
            }
        }
        pagecolumns::darkColumns(pageImage, 0, kSpine, dark);
        int k = 0;
        while (k < 11 && dark[1 + k])
            ++k;
        // Column 0 goes whatever it holds, along with the dark run that follows it.
        leftBound = k + 1;
    }

    // A margin too large for the picture gives an empty range here instead of a reversed one, and
    // the check before the crop turns it into an empty result.
    const int rowFrom = std::min(edgeMargin, rows);
    const int rowTo = std::max(rowFrom, rows - edgeMargin);
    if (cutMode == 2 && !rakeCutDone && rightBound > leftBound && rowTo > rowFrom) {
        cv::Mat pageGrey;
        cv::cvtColor(pageImage(cv::Range(rowFrom, rowTo), cv::Range(leftBound, rightBound)),
                     pageGrey, cv::COLOR_BGR2GRAY);
        // The answer counts from leftBound, as the picture passed starts there. For a right page
        // it is the new exclusive end; when nothing is found it is the width less 1, so one column
        // still goes.
        const int b = bookBorderCut(pageGrey, isLeftPage);
        if (isLeftPage)
            leftBound += b;
        else if (leftBound + b < cols)
            rightBound = leftBound + b;
    }
    if (rightBound <= leftBound || rowTo <= rowFrom)
        return cv::Mat();

    cv::Mat result = pageImage(cv::Range(rowFrom, rowTo), cv::Range(leftBound, rightBound));
    if (isLeftPage && markRows > 0) {
        const int last = result.cols - 1;
        // Written through the view, so the marks also land in the caller's picture. The limits
        // keep both runs inside it when markRows exceeds its height.
        for (int y = 0; y < std::min(markRows, result.rows); ++y)
            result.at<cv::Vec3b>(y, last) = cv::Vec3b(0, 0, 0);
        for (int y = std::max(0, result.rows - markRows); y < result.rows; ++y)
            result.at<cv::Vec3b>(y, last) = cv::Vec3b(0, 0, 0);
    }
    return result;
}

// Looks for the step from a darker, busier outer zone to clean paper, in the middle 74 % of the
// rows and the outer third of the columns. Candidate columns lie between the edge and the first
// text; each half of the band votes for its best, and the votes are averaged.
int RoughDetect::bookBorderCut(cv::Mat pageGrey, bool isLeftPage)
{
    const int R = pageGrey.rows;
    const int C = pageGrey.cols;
    const int none = isLeftPage ? 0 : C - 1;
    const int rowFrom = static_cast<int>(0.13f * static_cast<float>(R));
    const int rowTo = static_cast<int>(0.87f * static_cast<float>(R));
    const float rightShare = 1.0f - 0.33f;
    const int colFrom = isLeftPage ? 0 : static_cast<int>(rightShare * static_cast<float>(C));
    const int colTo = isLeftPage ? static_cast<int>(0.33 * C) : C;
    const int n = colTo - colFrom;
    const int h = (rowTo - rowFrom) / 2;
    // The half means divide by h - 1 rows and the text scan by n - 1 columns.
    if (pageGrey.empty() || n < 2 || h < 2)
        return std::max(none, 0);

    cv::Mat band = pageGrey(cv::Range(rowFrom, rowTo), cv::Range(colFrom, colTo));
    cv::Mat mask(band.size(), CV_8UC1);
    ImageDellFun fun;
    fun.localBinary(band, mask, 3, 9, 13);
    cv::Mat edges(band.size(), CV_8UC1);
    fun.getSobelMat(band, edges, 5, 7);

    std::vector<int> columnInk(static_cast<size_t>(n), 0); // by band column
    for (int x = 0; x < n; ++x)
        columnInk[static_cast<size_t>(x)] = cv::countNonZero(mask.col(x) == 255);
    std::vector<int> ink(static_cast<size_t>(n)); // index 0 outermost
    for (int i = 0; i < n; ++i)
        ink[static_cast<size_t>(i)] = columnInk[static_cast<size_t>(isLeftPage ? i : n - 1 - i)];
    const int t = textStart(ink);

    std::vector<int> positions;
    if (isLeftPage) {
        // Also covers -1, no text found. Below 201 there is no room for a 99-column window on each
        // side of a candidate.
        if (t < 201)
            return 0;
        // Keeps both windows inside the band and short of t: for t = 300, p runs from 199 to 102,
        // and at 199 the inner window ends at 298.
        for (int p = t - 101; p >= 102; --p)
            positions.push_back(p);
    } else {
        // Turns the outermost-first index back into a band column. Without text s is -1, and the
        // candidates then run from column 100 to n - 103.
        const int s = t < 0 ? -1 : n - t;
        if (s >= n - 200)
            return C - 1;
        for (int p = s + 101; p <= n - 103; ++p)
            positions.push_back(p);
    }

    std::vector<int> candidates;
    for (int half = 0; half < 2; ++half) {
        const HalfMeans m = halfMeans(band, edges, half * h, h - 1);
        float best = -100000000.0f;
        float bestW = 0.0f;
        int bestP = -1;
        for (int p : positions) {
            float edgeSum = 0.0f;
            float greySum = 0.0f;
            float inkSum = 0.0f;
            for (int d = 1; d <= 99; ++d) {
                const size_t outer = static_cast<size_t>(isLeftPage ? p - d : p + d);
                const size_t inner = static_cast<size_t>(isLeftPage ? p + d : p - d);
                // Both differences grow at the wanted step: more edges outside, brighter paper
                // inside.
                edgeSum += m.edge[outer] - m.edge[inner];
                greySum += m.grey[inner] - m.grey[outer];
                inkSum += static_cast<float>(columnInk[inner]);
            }
            const float w = static_cast<float>(0.2 * (greySum / 99.0f));
            const float score = edgeSum / 99.0f + w;
            // Candidates run from the text outward and the comparison is strict, so a tie goes to
            // the one nearest the text. An inner window averaging 12 or more ink pixels per column
            // is no blank margin.
            if (score > best && inkSum / 99.0f < 12.0f) {
                best = score;
                bestW = w;
                bestP = p;
            }
        }
        // bestW above 1 means the inner side is over 5 grey levels brighter. It is asked of the
        // winner only: if that fails, the half gives no vote, even where a lower score would have
        // passed.
        if (bestP >= 0 && best > 5.0f && bestW > 1.0f)
            candidates.push_back(bestP);
    }
    if (candidates.empty())
        return none;
    int sum = 0;
    for (int c : candidates)
        sum += c;
    const int m = sum / static_cast<int>(candidates.size());
    if (isLeftPage)
        return m;
    // Band columns start at rightShare * C, so that share is added back; it must stay the one used
    // for colFrom.
    return static_cast<int>(static_cast<float>(m) + rightShare * static_cast<float>(C));
}

// Counts, per column of the outer 30 %, the rows where the picture brightens inward, then takes
// the outermost column followed inward by 35 quiet ones. With no such column, or an unsuitable
// picture, it gives 0 for a left page and cols for a right one, which cuts nothing.
int RoughDetect::bookBorderCut(cv::Mat grey, cv::Mat, int *, bool isLeftPage)
{
    if (grey.empty() || grey.type() != CV_8UC1)
        return isLeftPage ? 0 : std::max(grey.cols, 0);
    const int rows = grey.rows;
    const int cols = grey.cols;
    const int w = static_cast<int>(0.3 * cols);
    std::vector<int> count(static_cast<size_t>(std::max(w, 0)), 0);
    // Mask column j stands for picture column j (left) or cols - w + j (right).
    const int jFrom = isLeftPage ? 2 : 0;
    const int jTo = isLeftPage ? w : w - 1;
    for (int j = jFrom; j < jTo; ++j) {
        const int x = isLeftPage ? j : cols - w + j;
        const int inward = isLeftPage ? x + 1 : x - 1;
        const int outward = isLeftPage ? x - 1 : x + 1;
        if (inward < 0 || inward >= cols || outward < 0 || outward >= cols)
            continue;
        for (int r = 6; r <= rows - 7 && r + 3 < rows; ++r) {
            int in = 0;
            int out = 0;
            for (int q = 1; q <= 3; ++q) {
                in += grey.at<uchar>(r + q, inward);
                out += grey.at<uchar>(r + q, outward);
            }
            // Adds 1 for a row where the mean of three pixels inward beats the outward one by more
            // than 8: 120 against 110 counts, 118 against 110 does not.
            count[static_cast<size_t>(j)] += in / 3 - out / 3 > 8;
        }
    }
    auto quiet = [&](int from, int to) { // columns [from, to)
        bool allLow = true;
        int sum = 0;
        for (int k = from; k < to; ++k) {
            allLow = allLow && count[static_cast<size_t>(k)] <= 60;
            sum += count[static_cast<size_t>(k)];
        }
        // The sum lets a single strong line pass: one column of 500 among 34 empty ones is over 60
        // but within 524.
        return allLow || sum <= 524;
    };
    if (isLeftPage) {
        // The limit w - 37 keeps the 35 columns after j inside count.
        for (int j = 5; j < w - 37; ++j)
            if (count[static_cast<size_t>(j)] <= 59 && quiet(j + 1, j + 36))
                return j;
        return 0;
    }
    // The same search mirrored: from the outside inward, with the 35 columns before j as the inner
    // side.
    for (int j = w - 6; j >= 37; --j)
        if (count[static_cast<size_t>(j)] <= 59 && quiet(j - 35, j))
            return cols - w + j;
    return cols;
}
