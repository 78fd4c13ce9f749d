// RoughDetect: spread analysis, spine search and page split.
#include "book/bookregion.h"
#include "book/flatpage.h"
#include "book/roughdetect.h"
#include "book/textcrossing.h"
#include "core/halfgrey.h"

#include "core/dipcrest.h"
#include "core/freshpicture.h"
#include "core/mathfun.h"
#include "core/smallphoto.h"
#include "core/warppart.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Smallest spread whose profile windows and spine search stay inside their arrays.
constexpr int kMinSpreadCols = 24;
constexpr int kMinSpreadRows = 10;

void copyInto(const cv::Mat &from, cv::Mat &to)
{
    if (from.empty()) {
        to.release();
        return;
    }
    if (to.size() != from.size() || to.type() != CV_8UC3 || !to.isContinuous())
        to = freshPicture(from.rows, from.cols, CV_8UC3);
    // Rows in parallel: the output is fresh memory, and faulting it in is most of the cost.
    cv::parallel_for_(cv::Range(0, from.rows), [&](const cv::Range &rows) {
        from.rowRange(rows.start, rows.end).copyTo(to.rowRange(rows.start, rows.end));
    });
}

// Turned sheets from small photos are drawn up to this much larger than the photo shows them
// (core/smallphoto.h).
constexpr double kSheetOversample = 1.6;

// The sheet cut from the upright cut (a part of the cut turned by degrees about its centre,
// the cut made from photo by toCut) drawn again from the photo itself in one bicubic pass,
// larger on small photos: turned twice and then enlarged again to be read, the print of a
// 3 MP photo (capitals about 14 px high) loses letters to each softening resample.
cv::Mat sheetFromPhoto(const cv::Mat &photo, const cv::Matx23f &toCut, cv::Size cutSize,
                       double degrees, const cv::Mat &sheet)
{
    cv::Size whole;
    cv::Point at;
    sheet.locateROI(whole, at);
    if (photo.empty() || whole != cutSize)
        return cv::Mat();
    const double s = smallphoto::drawScale(static_cast<double>(photo.total()), kSheetOversample);
    const auto square = [](const cv::Matx23d &m) {
        return cv::Matx33d(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), 0, 0, 1);
    };
    const cv::Matx23d turn = cv::getRotationMatrix2D(
        cv::Point2f(cutSize.width / 2.0f, cutSize.height / 2.0f), degrees, 1.0);
    // Pixel centres kept on pixel centres by the enlargement.
    const double o = 0.5 * (s - 1.0);
    const cv::Matx33d place(s, 0, o - s * at.x, 0, s, o - s * at.y, 0, 0, 1);
    const cv::Matx33d m = place * square(turn) * square(cv::Matx23d(toCut));
    const cv::Matx23d toSheet(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2));
    cv::Mat out;
    cv::warpAffine(photo, out, cv::Mat(toSheet),
                   cv::Size(cvRound(s * sheet.cols), cvRound(s * sheet.rows)), cv::INTER_CUBIC,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return out;
}

// Rows of the spread's top and bottom bands in which its edges are looked for: a page
// standing up from the gutter dips by more than a fifth of the rows at the spine.
int edgeBandRows(int rows)
{
    return static_cast<int>(0.3 * rows);
}

// The page mask of a spread of rows rows (at 1 / scale of its size) is made over rows
// [0, topTo) and [bottomFrom, rows): the edge bands and the rows their filters reach.
void maskBands(int rows, int scale, int *topTo, int *bottomFrom)
{
    const int band = edgeBandRows(rows);
    const int apron = 12 / scale;
    *topTo = std::min(rows, band + 1 + apron);
    *bottomFrom = std::max(0, rows - band - apron);
}

struct Segment
{
    int first = 0;
    int last = 0;
    int length = 0;
    bool valid = true;
};

// The first non-negative entry of values[from .. from + 14], or fallback. Negative entries
// are both "no edge" (-1) and the repair's unfilled marks (-2).
int firstEdgeRow(const int *values, int count, int from, int fallback)
{
    for (int k = std::max(from, 0); k < std::min(from + 15, count); ++k)
        if (values[k] >= 0)
            return values[k];
    return fallback;
}

// Grey of a row part of a picture (BGR or already grey) into grey.
void greyRow(const cv::Mat &part, cv::Mat &grey)
{
    if (part.channels() == 1)
        grey = part;
    else
        cv::cvtColor(part, grey, cv::COLOR_BGR2GRAY);
}

// Grey, Gaussian 9 x 9, threshold at 50, median 3, one erosion and two dilations; on a
// picture at half size the smoothing and the element at that size.
cv::Mat pageMask(const cv::Mat &picture, bool reduced)
{
    cv::Mat mask;
    if (picture.channels() == 1)
        picture.copyTo(mask);
    else
        cv::cvtColor(picture, mask, cv::COLOR_BGR2GRAY);
    if (reduced) {
        cv::GaussianBlur(mask, mask, cv::Size(5, 5), 0.6, 0.6, cv::BORDER_REPLICATE);
        cv::threshold(mask, mask, 50, 255, cv::THRESH_BINARY);
        cv::medianBlur(mask, mask, 3);
        const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));
        cv::erode(mask, mask, cross);
        cv::dilate(mask, mask, cross, cv::Point(-1, -1), 2);
        return mask;
    }
    cv::GaussianBlur(mask, mask, cv::Size(9, 9), 1.2, 1.2, cv::BORDER_REPLICATE);
    cv::threshold(mask, mask, 50, 255, cv::THRESH_BINARY);
    cv::medianBlur(mask, mask, 3);
    const cv::Mat element
        = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(4, 4), cv::Point(2, 2));
    cv::erode(mask, mask, element, cv::Point(2, 2), 1);
    cv::dilate(mask, mask, element, cv::Point(2, 2), 2);
    return mask;
}

// Columns [from, to) of a flat book's edge made the straight line that fits them, where they
// lie within tolerance of it: a flat page's edge is straight, and the trace's steps of a pixel
// or two would otherwise bend each strip of the remap its own way. A line fitted twice, the
// second time without the columns far from the first. False (the edge kept) where it is curved.
bool straightenEdge(int *edge, int from, int to, double tolerance)
{
    const int n = to - from;
    if (n < 20)
        return false;
    double slope = 0.0;
    double at = 0.0;
    const auto fit = [&](double keep) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0, k = 0;
        for (int j = from; j < to; ++j) {
            if (keep > 0.0 && std::abs(edge[j] - (at + slope * j)) > keep)
                continue;
            sx += j;
            sy += edge[j];
            sxx += static_cast<double>(j) * j;
            sxy += static_cast<double>(j) * edge[j];
            k += 1.0;
        }
        const double d = k * sxx - sx * sx;
        if (k < 0.8 * n || d == 0.0)
            return false;
        slope = (k * sxy - sx * sy) / d;
        at = (sy - slope * sx) / k;
        return true;
    };
    if (!fit(0.0) || !fit(tolerance))
        return false;
    int off = 0;
    for (int j = from; j < to; ++j)
        if (std::abs(edge[j] - (at + slope * j)) > tolerance)
            ++off;
    if (off > n / 10)
        return false;
    for (int j = from; j < to; ++j)
        edge[j] = static_cast<int>(std::lround(at + slope * j));
    return true;
}

// Column of the darkest band (mean grey of every fourth row of the middle three fifths,
// averaged over 1 % of the width) within 12 % of the middle: where a flat spread's gutter
// shadow lies. 0 for a picture too small to search.
int shadowColumn(const cv::Mat &picture)
{
    const int rows = picture.rows;
    const int cols = picture.cols;
    const int lo = cols / 2 - static_cast<int>(0.12 * cols);
    const int hi = cols / 2 + static_cast<int>(0.12 * cols);
    const int half = std::max(1, cols / 200);
    if (lo - half < 0 || rows < 10)
        return 0;
    std::vector<double> mean(static_cast<size_t>(cols), 0.0);
    cv::Mat grey;
    int sampled = 0;
    for (int y = rows / 5; y < rows - rows / 5; y += 4, ++sampled) {
        greyRow(picture.row(y).colRange(lo - half, hi + half), grey);
        const uchar *g = grey.ptr<uchar>(0);
        for (int x = lo - half; x < hi + half; ++x)
            mean[static_cast<size_t>(x)] += g[x - lo + half];
    }
    int best = 0;
    double bestSum = 0.0;
    for (int x = lo; x < hi; ++x) {
        double sum = 0.0;
        for (int k = -half; k <= half; ++k)
            sum += mean[static_cast<size_t>(x + k)];
        if (best == 0 || sum < bestSum) {
            best = x;
            bestSum = sum;
        }
    }
    return sampled > 0 ? best : 0;
}

// A column's paper: its 90th percentile over rows y0 to y1 (at most 256 of them read).
int columnPaper(const cv::Mat &grey, int x, int y0, int y1)
{
    const int step = std::max(1, (y1 - y0) / 256);
    int hist[256] = {};
    int n = 0;
    for (int y = y0; y < y1; y += step, ++n)
        ++hist[grey.ptr<uchar>(y)[x]];
    int level = 255;
    for (int above = 0; level > 0; --level) {
        above += hist[level];
        if (above * 10 >= n)
            break;
    }
    return level;
}

// A page's paper: the median column paper over the middle half of its columns and the middle
// three fifths of its rows.
int middlePaper(const cv::Mat &grey)
{
    const int R = grey.rows;
    const int C = grey.cols;
    std::vector<int> middle;
    for (int x = C / 4; x < C - C / 4; x += std::max(1, C / 64))
        middle.push_back(columnPaper(grey, x, R / 5, R - R / 5));
    std::nth_element(middle.begin(), middle.begin() + static_cast<long>(middle.size() / 2),
                     middle.end());
    return middle[middle.size() / 2];
}

// Columns of a flattened page's grey to take off at its spine side (the last columns of a
// left page, the first of a right one): the gutter's shadow, and the strip of the other page
// beyond it. A column's paper is its 90th percentile over rows; the shadow is clearly below the
// page's own paper (under six tenths of it) and starts within a sixteenth of the width from the
// spine side; its lighter edge stays. The columns are read over the middle three fifths of the
// rows and over each quarter of the rows between the outer tenths, so that a shadow that
// widens towards the top or the bottom (a book not quite upright) goes as far as it reaches.
// Nothing where no column there is that dark.
int gutterShadow(const cv::Mat &grey, bool spineRight)
{
    constexpr int kWedgeColumns = 3;
    const int R = grey.rows;
    const int C = grey.cols;
    if (R < 50 || C < 64)
        return 0;
    const auto paperOf = [&](int x, int y0, int y1) { return columnPaper(grey, x, y0, y1); };
    const int paper = middlePaper(grey);
    const int reach = C / 8;
    const auto shadowOver = [&](int y0, int y1) {
        std::vector<int> level(static_cast<size_t>(reach));
        for (int k = 0; k < reach; ++k)
            level[static_cast<size_t>(k)] = paperOf(spineRight ? C - 1 - k : k, y0, y1);
        // The shadow's first clearly dark column, near the spine side.
        int first = -1;
        for (int k = 0; k < C / 16 && first < 0; ++k)
            if (level[static_cast<size_t>(k)] * 10 < paper * 6)
                first = k;
        if (first < 0)
            return 0;
        // Through it, while the columns stay clearly dark.
        int k = first;
        while (k < reach && level[static_cast<size_t>(k)] * 10 < paper * 6)
            ++k;
        return k < reach ? k : 0;
    };
    // A quarter's own reach counts where it is clearly wider than the middle's (a wedge); an
    // even shadow is judged on the middle rows alone, as a column or two either way is noise.
    const int even = shadowOver(R / 5, R - R / 5);
    int most = even;
    const int from = R / 10;
    const int quarter = (R - 2 * from) / 4;
    for (int q = 0; q < 4; ++q) {
        const int k = shadowOver(from + q * quarter, from + (q + 1) * quarter);
        if (k > even + kWedgeColumns)
            most = std::max(most, k);
    }
    return most;
}

// Columns [from, to) of a page as a picture of its own. A whole picture the page owns keeps
// them in place, packed row after row at its start: no second page-sized picture.
cv::Mat keepColumns(const cv::Mat &page, int from, int to)
{
    if (page.u == nullptr || page.isSubmatrix() || !page.isContinuous() || from < 0
        || to > page.cols || to <= from)
        return page.colRange(from, to).clone();
    const size_t pixel = page.elemSize();
    const size_t row = static_cast<size_t>(to - from) * pixel;
    uchar *data = page.data;
    // Each row lands at or before where it was, so rows taken in order never overwrite one
    // not yet moved.
    for (int y = 0; y < page.rows; ++y)
        std::memmove(data + y * row, page.ptr<uchar>(y) + from * pixel, row);
    return page.reshape(0, 1).colRange(0, page.rows * (to - from)).reshape(0, page.rows);
}

// The lighter edge of the gutter's shadow that stays on a page (paper falling from the page's
// own level towards the spine side) lifted back to the page's paper, column by column, in the
// page and in its grey. Only a ramp: the columns' paper must rise from the spine side to the
// page's level within an eighth of the width (a figure or a photo by the spine is no ramp)
// and no column is lifted by more than twice.
void liftGutterRamp(cv::Mat &page, const cv::Mat &grey, bool spineRight, bool shared)
{
    const int R = grey.rows;
    const int C = grey.cols;
    if (R < 50 || C < 64 || page.size() != grey.size() || page.type() != CV_8UC3)
        return;
    const int paper = middlePaper(grey);
    if (paper < 96)
        return;
    const int reach = C / 8;
    std::vector<int> level(static_cast<size_t>(reach));
    int end = -1;
    for (int k = 0; k < reach && end < 0; ++k) {
        level[static_cast<size_t>(k)]
            = columnPaper(grey, spineRight ? C - 1 - k : k, R / 5, R - R / 5);
        if (level[static_cast<size_t>(k)] * 100 >= paper * 97)
            end = k;
    }
    if (end <= 0)
        return;
    // Rising outwards, but for noise: a column clearly above a later one is no ramp.
    int falls = 0;
    for (int k = 0; k + 1 < end; ++k)
        if (level[static_cast<size_t>(k)] > level[static_cast<size_t>(k + 1)] + 6)
            ++falls;
    if (falls * 10 > end)
        return;
    if (shared)
        page = page.clone();
    // Paper takes the whole gain, ink less the darker it is: print by the spine stays as dark.
    uchar lut[256];
    for (int k = 0; k < end; ++k) {
        const int x = spineRight ? C - 1 - k : k;
        const double l = std::max(1, level[static_cast<size_t>(k)]);
        const double gain = std::min(2.0, paper / l);
        for (int v = 0; v < 256; ++v)
            lut[v] = cv::saturate_cast<uchar>(v * (1.0 + (gain - 1.0) * std::min(1.0, v / l)));
        for (int y = 0; y < page.rows; ++y) {
            uchar *p = page.ptr<uchar>(y) + x * 3;
            p[0] = lut[p[0]];
            p[1] = lut[p[1]];
            p[2] = lut[p[2]];
        }
    }
}
} // namespace

void RoughDetect::bookSpread(cv::Mat spreadImage, cv::Mat &outWhole, cv::Mat &outLeft,
                             cv::Mat &outRight, int splitPages, int *pageInfo, int cutMode,
                             int blankCheck)
{
    if (spreadImage.empty() || spreadImage.type() != CV_8UC3)
        return;
    spreadPages(spreadImage, spreadImage, false, outWhole, outLeft, outRight, splitPages, pageInfo,
                cutMode, blankCheck);
}

void RoughDetect::spreadPages(cv::Mat spreadImage, cv::Mat colour, bool pageFrameGrey,
                              cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                              int splitPages, int *pageInfo, int cutMode, int blankCheck)
{
    if (spreadImage.empty() || spreadImage.depth() != CV_8U)
        return;
    // The spread's own size; a page-frame grey picture is the cut at half size.
    cv::Size full = spreadImage.size();
    const int scale = pageFrameGrey ? 2 : 1;
    if (pageFrameGrey) {
        cv::Rect region;
        cv::Matx23f toCut;
        if (!pageFrame(pageBox.angle, &region, &toCut))
            return;
        full = region.size();
    }
    if (full.width < kMinSpreadCols || full.height < kMinSpreadRows
        || spreadImage.cols < kMinSpreadCols / scale || spreadImage.rows < kMinSpreadRows / scale)
        return;
    const int rows = full.height;
    const int cols = full.width;

    // Page mask: the bright page block. Only the two edge bands are traced, so only they
    // (with a few rows for the filters to reach) are computed; the rows between stay 0.
    const int aRows = spreadImage.rows;
    const int aCols = spreadImage.cols;
    const int band = edgeBandRows(aRows);
    cv::Mat spreadMask = scratch(kSpreadMask, aRows, aCols, CV_8UC1);
    int topTo = 0;
    int bottomFrom = 0;
    maskBands(aRows, scale, &topTo, &bottomFrom);
    const bool reduced = scale > 1;
    if (topTo >= bottomFrom) {
        pageMask(spreadImage, reduced).copyTo(spreadMask);
    } else {
        // The two bands in pieces, as many as the threads take: each piece made with the rows
        // the filters reach about it within its band (6 rows at half size, 11 at full size) and
        // only its own rows kept, so it comes out as its band's whole mask makes it.
        const int reach = reduced ? 8 : 12;
        const int pieces = std::max(1, cv::getNumThreads() / 2);
        const cv::Range bands[2] = { cv::Range(0, topTo), cv::Range(bottomFrom, aRows) };
        cv::parallel_for_(cv::Range(0, 2 * pieces), [&](const cv::Range &range) {
            for (int k = range.start; k < range.end; ++k) {
                const cv::Range b = bands[k / pieces];
                const int n = b.size();
                const cv::Range own(b.start + n * (k % pieces) / pieces,
                                    b.start + n * (k % pieces + 1) / pieces);
                if (own.empty())
                    continue;
                const cv::Range made(std::max(b.start, own.start - reach),
                                     std::min(b.end, own.end + reach));
                pageMask(spreadImage.rowRange(made), reduced)
                    .rowRange(own.start - made.start, own.end - made.start)
                    .copyTo(spreadMask.rowRange(own));
            }
        });
        spreadMask.rowRange(topTo, bottomFrom).setTo(0);
    }
    // A thin bright thing standing on the book's edge (a line across the base, a pen) is no
    // page: runs along a row narrower than the mask's widened 4 px line are taken out, or its
    // stub below the edge would read as the gutter's dip.
    cv::morphologyEx(spreadMask, spreadMask, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reduced ? 11 : 17, 1)));

    // Edge profiles: the first mask row over 30 from the top and from the bottom within the
    // bands, found a block of columns at a time; a column without a hit keeps the last row
    // found to its left.
    std::vector<int> aTop(static_cast<size_t>(aCols), -1);
    std::vector<int> aBottom(static_cast<size_t>(aCols), -1);
    bookregion::firstOver(spreadMask, 0, 1, std::min(band + 1, aRows), 30, aTop.data());
    bookregion::firstOver(spreadMask, aRows - 1, -1, std::min(band, aRows), 30, aBottom.data());
    int carriedTop = static_cast<int>(0.1 * aRows);
    int carriedBottom = static_cast<int>(0.9 * aRows);
    for (size_t j = 0; j < static_cast<size_t>(aCols); ++j) {
        carriedTop = aTop[j] < 0 ? carriedTop : aTop[j];
        carriedBottom = aBottom[j] < 0 ? carriedBottom : aBottom[j];
        aTop[j] = carriedTop;
        aBottom[j] = carriedBottom;
    }
    std::vector<int> topEdge = aTop;
    std::vector<int> bottomEdge = aBottom;
    if (reduced) {
        topEdge.assign(static_cast<size_t>(cols), -1);
        bottomEdge.assign(static_cast<size_t>(cols), -1);
        halfProfile(aTop, 0, 0, rows, topEdge);
        halfProfile(aBottom, 0, 1, rows, bottomEdge);
    }
    adjustIllegalPoint(bottomEdge.data(), cols, 0.25f);
    adjustIllegalPoint(topEdge.data(), cols, 0.25f);

    // Margin test over the middle 60 %: a page block that fills the picture is not flattened.
    const int off = static_cast<int>(0.2 * cols);
    const int n = cols - 2 * off;
    long topSum = 0;
    long bottomSum = 0;
    for (int j = off; j < cols - off; ++j) {
        topSum += topEdge[static_cast<size_t>(j)];
        bottomSum += bottomEdge[static_cast<size_t>(j)];
    }
    const long topMean = topSum / n;
    const long bottomMean = bottomSum / n;
    // A page block that fills the cut has no traced outline: nothing to flatten.
    if (topMean + (rows - bottomMean) < 14)
        return;

    int spineTop = spineColumn(cols, topEdge.data(), true);
    int spineBottom = spineColumn(cols, bottomEdge.data(), false);
    // The split must fall in the gutter: where the edges dip, or else (a book pressed flat)
    // in the shadow near the middle. Without one (a single sheet, a book turned across the
    // frame) the cut is not a spread: one page comes back whole, or nothing. Judged on the
    // picture at hand, with the profiles at its size.
    std::vector<int> gTop = topEdge;
    std::vector<int> gBottom = bottomEdge;
    if (reduced) {
        for (int i = 0; i < aCols; ++i) {
            const size_t at = static_cast<size_t>(std::min(2 * i, cols - 1));
            gTop[static_cast<size_t>(i)] = topEdge[at] / 2;
            gBottom[static_cast<size_t>(i)] = bottomEdge[at] / 2;
        }
        gTop.resize(static_cast<size_t>(aCols));
        gBottom.resize(static_cast<size_t>(aCols));
    }
    // Where neither edge dips at its spine column (a book lying flat) the two columns are
    // only where the edges happen to peak: the line between them leans at random, and the
    // gutter is looked for in the shadow.
    const auto dips = [&](const std::vector<int> &edge, int at, int sign) {
        const int d = cols / 10;
        return at - d >= 0 && at + d < cols
            && sign * (edge[at] - 0.5 * (edge[at - d] + edge[at + d]))
            >= std::max(2.0, 0.004 * rows);
    };
    bool gutter = (dips(topEdge, spineTop, 1) || dips(bottomEdge, spineBottom, -1))
        && isGutter(spreadImage, gTop.data(), gBottom.data(), spineTop / scale,
                    spineBottom / scale);
    bool lyingFlat = false;
    if (!gutter) {
        const int shadow = shadowColumn(spreadImage);
        gutter = shadow > 0 && isGutter(spreadImage, gTop.data(), gBottom.data(), shadow, shadow);
        spineTop = spineBottom = shadow * scale;
        // Each page of a book lying flat has straight edges.
        if (gutter) {
            const double tolerance = std::max(2.0, 0.004 * rows);
            lyingFlat = true;
            for (int *edge : { topEdge.data(), bottomEdge.data() }) {
                lyingFlat = straightenEdge(edge, 0, spineTop, tolerance) && lyingFlat;
                lyingFlat = straightenEdge(edge, spineTop, cols, tolerance) && lyingFlat;
            }
        }
    }
    if (!gutter) {
        // A single sheet or a cover is one page: whole, or the left page when split.
        if (colour.empty())
            colour = pageCutColour();
        double turnedBy = 0.0;
        const cv::Mat sheet = colour.size() == full
            ? wholeSheet(colour, topEdge.data(), bottomEdge.data(), &turnedBy)
            : cv::Mat();
        if (!flatpage::looksFlat(sheet, flatpage::Split::None))
            return;
        cv::Mat &out = splitPages == 0 ? outWhole : outLeft;
        // A sheet turned upright (with its cut, or here) is softened by the turn's
        // interpolation, as a flattened page is by its remap: it is drawn again from the photo
        // in one pass, and the page enhancement sharpens it back. One that lay upright keeps
        // the photo's own pixels, which the sharpening would overdo.
        const bool turned = std::fmod(pageBox.angle, 360.0) != 0.0 || std::abs(turnedBy) >= 0.5;
        cv::Rect region;
        cv::Matx23f toCut;
        cv::Mat drawn;
        if (turned && !sheet.empty() && pageFrame(pageBox.angle, &region, &toCut))
            drawn = sheetFromPhoto(sourceImage, toCut, region.size(), turnedBy, sheet);
        copyInto(drawn.empty() ? sheet : drawn, out);
        if (turned)
            enhancePage(out, false);
        if (!sheet.empty() && blankCheck == 1 && pageInfo != nullptr)
            pageInfo[0] = pageInfo[1] = whitePaper(out, 0, out.cols, false);
        return;
    }
    splitTwo(full, spineTop, spineBottom, topEdge.data(), bottomEdge.data(), outWhole, outLeft,
             outRight, splitPages, pageInfo, cutMode, blankCheck, lyingFlat);
}

cv::Mat RoughDetect::wholeSheet(cv::Mat spreadImage, const int *topEdge, const int *bottomEdge,
                                double *turnedBy)
{
    const int rows = spreadImage.rows;
    const int cols = spreadImage.cols;
    const int off = static_cast<int>(0.2 * cols);
    const int n = cols - 2 * off;
    if (n < 10)
        return cv::Mat();
    // The edges' lean over the middle three fifths; a sheet's edges are straight.
    const auto fit = [&](const int *edge, double *slope) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int j = off; j < cols - off; ++j) {
            sx += j;
            sy += edge[j];
            sxx += static_cast<double>(j) * j;
            sxy += static_cast<double>(j) * edge[j];
        }
        *slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double at = (sy - *slope * sx) / n;
        double worst = 0.0;
        for (int j = off; j < cols - off; ++j)
            worst = std::max(worst, std::abs(edge[j] - (at + *slope * j)));
        return worst;
    };
    double topSlope = 0.0;
    double bottomSlope = 0.0;
    if (fit(topEdge, &topSlope) > 0.01 * rows || fit(bottomEdge, &bottomSlope) > 0.01 * rows)
        return cv::Mat();
    // Text lines must run across: the grey profile down the middle varies from row to row
    // (lines and the gaps between them) far more than across it from column to column.
    cv::Mat grey;
    cv::cvtColor(spreadImage(cv::Range(rows / 5, rows - rows / 5), cv::Range(off, cols - off)),
                 grey, cv::COLOR_BGR2GRAY);
    cv::resize(grey, grey, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
    cv::Mat down;
    cv::Mat across;
    cv::reduce(grey, down, 1, cv::REDUCE_AVG, CV_64F);
    cv::reduce(grey, across, 0, cv::REDUCE_AVG, CV_64F);
    const auto variation = [](const cv::Mat &profile) {
        const double *v = profile.ptr<double>(0);
        double sum = 0.0;
        for (size_t k = 1; k < profile.total(); ++k)
            sum += std::abs(v[k] - v[k - 1]);
        return sum;
    };
    if (variation(down) < 2.0 * variation(across))
        return cv::Mat();

    // Turned upright by the edges' mean lean, without the desk about it: rows inside both
    // traced edges, columns inside the sheet at half height.
    const double degrees = std::atan(0.5 * (topSlope + bottomSlope)) * 180.0 / CV_PI;
    if (turnedBy != nullptr)
        *turnedBy = degrees;
    cv::Mat upright;
    cv::warpAffine(spreadImage, upright,
                   cv::getRotationMatrix2D(cv::Point2f(cols / 2.0f, rows / 2.0f), degrees, 1.0),
                   spreadImage.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    const int inset = std::max(2, rows / 200);
    long topSum = 0;
    long bottomSum = 0;
    for (int j = off; j < cols - off; ++j) {
        topSum += topEdge[j];
        bottomSum += bottomEdge[j];
    }
    const int top = std::clamp(static_cast<int>(topSum / n) + inset, 0, rows - 1);
    const int bottom = std::clamp(static_cast<int>(bottomSum / n) - inset, top + 1, rows);
    cv::Mat middle;
    cv::cvtColor(upright.rowRange(rows / 2, rows / 2 + 1), middle, cv::COLOR_BGR2GRAY);
    int left = 0;
    int right = cols;
    while (left < cols - 1 && middle.at<uchar>(0, left) <= 50)
        ++left;
    while (right > left + 1 && middle.at<uchar>(0, right - 1) <= 50)
        --right;
    if (right - left > 2 * inset) {
        left += inset;
        right -= inset;
    }
    cv::Rect box(left, top, right - left, bottom - top);
    trimDarkSides(upright(box), &box);
    return upright(box);
}

void RoughDetect::trimDarkSides(const cv::Mat &sheet, cv::Rect *box)
{
    // A side's outer line is dark where it holds the desk or the turn's black corners: more
    // than a fiftieth of it under the checks' ink level (a rule or a line of print crosses
    // far less). Up to a thirtieth of the sheet comes off a side; a side dark further in
    // (a picture that runs off the sheet) is kept as it is.
    cv::Mat grey;
    cv::cvtColor(sheet, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat ink = grey < 100;
    int l = 0;
    int r = ink.cols;
    int t = 0;
    int b = ink.rows;
    const auto darkCol
        = [&](int x) { return cv::countNonZero(ink.col(x).rowRange(t, b)) > (b - t) / 50; };
    const auto darkRow
        = [&](int y) { return cv::countNonZero(ink.row(y).colRange(l, r)) > (r - l) / 50; };
    const int reachX = ink.cols / 30;
    const int reachY = ink.rows / 30;
    for (int pass = 0; pass < 2; ++pass) {
        int k = l;
        while (k < reachX && k < r - 1 && darkCol(k))
            ++k;
        if (k < reachX)
            l = k;
        k = r;
        while (k > ink.cols - reachX && k > l + 1 && darkCol(k - 1))
            --k;
        if (k > ink.cols - reachX)
            r = k;
        k = t;
        while (k < reachY && k < b - 1 && darkRow(k))
            ++k;
        if (k < reachY)
            t = k;
        k = b;
        while (k > ink.rows - reachY && k > t + 1 && darkRow(k - 1))
            --k;
        if (k > ink.rows - reachY)
            b = k;
    }
    *box = cv::Rect(box->x + l, box->y + t, r - l, b - t);
}

bool RoughDetect::isGutter(cv::Mat spreadImage, const int *topEdge, const int *bottomEdge,
                           int spineTop, int spineBottom)
{
    const int rows = spreadImage.rows;
    const int cols = spreadImage.cols;
    const int d = cols / 10;
    if (spineTop - d < 0 || spineTop + d >= cols || spineBottom - d < 0 || spineBottom + d >= cols)
        return false;
    // The split line as imageSplitTwo draws it: along the spine when its lean is corrected,
    // else straight down from the top edge's spine column.
    const int topY = firstEdgeRow(topEdge, cols, spineTop, 0);
    const int bottomY = firstEdgeRow(bottomEdge, cols, spineBottom, rows);
    const int dx = spineTop == spineBottom ? 1 : spineTop - spineBottom;
    const double tilt = 90.0
        - std::abs(std::atan(std::abs(topY - bottomY) / static_cast<double>(dx)) * 180.0 / 3.1416);
    const bool leaned = tilt > 0.2 && tilt <= 8.0;
    const int lineBottom = leaned ? spineBottom : spineTop;
    const auto lineAt = [&](int y) {
        return bottomY == topY ? spineTop
                               : spineTop + (lineBottom - spineTop) * (y - topY) / (bottomY - topY);
    };

    // A gutter: the pages rise from it (each edge is deepest there, against a tenth of the
    // width to either side), or it lies in shadow (a book pressed flat).
    const auto depth = [&](const int *edge, int at, int sign) {
        return sign * (edge[at] - 0.5 * (edge[at - d] + edge[at + d]));
    };
    const double minDepth = std::max(2.0, 0.004 * rows);
    const bool dips
        = depth(topEdge, spineTop, 1) >= minDepth || depth(bottomEdge, spineBottom, -1) >= minDepth;

    // Along the line in the middle three fifths: rows whose narrow band about it holds a dark
    // stroke against its own paper (a text line crossing), and the brightness there and a
    // tenth of the width to either side.
    const int w = std::max(2, cols / 400);
    const int y0 = rows / 5;
    const int y1 = rows - rows / 5;
    int crossed = 0;
    std::vector<uchar> line;
    std::vector<uchar> leftPaper;
    std::vector<uchar> rightPaper;
    cv::Mat grey;
    for (int y = y0; y < y1; ++y) {
        const int x = lineAt(y);
        const int from = std::clamp(x - d, 0, cols - 1);
        const int to = std::clamp(x + d + 1, from + 1, cols);
        greyRow(spreadImage.row(y).colRange(from, to), grey);
        const uchar *g = grey.ptr<uchar>(0);
        const int at = x - from;
        const int b0 = std::clamp(at - w, 0, grey.cols - 1);
        const int b1 = std::clamp(at + w + 1, b0 + 1, grey.cols);
        crossed += textcrossing::strokeAcross(g + b0, g + b1);
        line.push_back(*std::max_element(g + b0, g + b1));
        leftPaper.push_back(*std::max_element(g, g + std::max(1, b0)));
        rightPaper.push_back(*std::max_element(g + std::min(b1, grey.cols - 1), g + grey.cols));
    }
    if (line.empty() || crossed > textcrossing::kMostCrossed * (y1 - y0))
        return false;
    if (dips)
        return true;
    const auto median = [](std::vector<uchar> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return median(line) < 0.85 * std::min(median(leftPaper), median(rightPaper));
}

void RoughDetect::adjustIllegalPoint(int *values, int valueCount, float halfSpanRatio)
{
    if (values == nullptr || valueCount < 2)
        return;
    const int half = valueCount / 2;
    const float a = static_cast<float>(valueCount) * halfSpanRatio;
    const int first = std::max(0, static_cast<int>(static_cast<float>(half) - a));
    // The jump at k reads k + 1: the window ends before the last entry.
    const int end = std::min(valueCount - 1, static_cast<int>(static_cast<float>(half) + a));
    const int w = end - first;
    if (w < 1)
        return;

    std::vector<int> jump(static_cast<size_t>(w), 0);
    int jumps = 0;
    for (int k = first; k < end; ++k) {
        const int d = values[k] - values[k + 1];
        if (std::abs(d) > 18) {
            jump[static_cast<size_t>(k - first)] = d;
            ++jumps;
        }
    }
    jump[static_cast<size_t>(w - 1)] = 1;
    if (jumps == 0 || jumps > 40)
        return;

    std::vector<Segment> seg(static_cast<size_t>(jumps + 1));
    int s = 0;
    bool inside = false;
    for (int l = 0; l < w && s <= jumps; ++l) {
        Segment &cur = seg[static_cast<size_t>(s)];
        if (jump[static_cast<size_t>(l)] != 0 && inside) {
            cur.last = first + l;
            ++s;
            inside = false;
        } else if (jump[static_cast<size_t>(l)] != 0 && l > 0
                   && jump[static_cast<size_t>(l - 1)] != 0) {
            cur.first = first + l;
            cur.last = first + l;
            ++s;
        } else if (jump[static_cast<size_t>(l)] == 0 && !inside) {
            cur.first = first + l;
            inside = true;
        }
    }
    for (int m = 0; m <= jumps; ++m) {
        Segment &g = seg[static_cast<size_t>(m)];
        g.length = g.last - g.first;
        if (m >= 1 && m <= jumps - 1 && g.length <= 49)
            g.valid = false;
    }

    int longest = 0;
    for (int m = 1; m <= jumps; ++m)
        if (seg[static_cast<size_t>(m)].length > seg[static_cast<size_t>(longest)].length)
            longest = m;
    if (seg[static_cast<size_t>(longest)].length <= 0)
        return;
    const int F = seg[static_cast<size_t>(longest)].first;
    const int G = seg[static_cast<size_t>(longest)].last;

    // Groups of valid segments between level breaks of 26 rows or more; -1 separates.
    std::vector<int> list;
    for (int m = 0; m < jumps; ++m) {
        if (!seg[static_cast<size_t>(m)].valid)
            continue;
        list.push_back(m);
        if (std::abs(values[seg[static_cast<size_t>(m)].last]
                     - values[seg[static_cast<size_t>(m + 1)].first])
            >= 26)
            list.push_back(-1);
    }
    list.push_back(jumps);
    list.push_back(-1);
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != -1)
            continue;
        if (i > start) {
            const int g1 = list[start];
            const int g2 = list[i - 1];
            const bool holdsLongest
                = longest == g1 || longest == g2 || (g1 < longest && longest < g2);
            bool far = false;
            if (!holdsLongest && longest < g1)
                far = std::abs(values[G] - values[seg[static_cast<size_t>(g1)].first]) >= 201;
            else if (!holdsLongest && longest > g2)
                far = std::abs(values[F] - values[seg[static_cast<size_t>(g2)].last]) >= 201;
            if (far)
                for (size_t k = start; k < i; ++k)
                    seg[static_cast<size_t>(list[k])].valid = false;
        }
        start = i + 1;
    }

    long covered = 0;
    for (const Segment &g : seg)
        if (g.valid)
            covered += g.length;
    if (static_cast<double>(covered) < 0.4 * w)
        return;

    for (const Segment &g : seg)
        if (!g.valid && g.last >= g.first)
            for (int k = g.first; k <= g.last; ++k)
                values[k] = -2;

    // Runs of marks take the next positive level; a run reaching the window's end takes the
    // level before it, or the middle of the longest segment.
    int run = -1;
    for (int k = first; k < end; ++k) {
        if (values[k] == -2 && run < 0)
            run = k;
        if (run < 0)
            continue;
        if (values[k] > 0) {
            std::fill(values + run, values + k, values[k]);
            run = -1;
        } else if (values[k] == -2 && k == end - 1) {
            int fill = run > 0 ? values[run - 1] : -1;
            if (fill < 0)
                fill = values[(F + G) / 2];
            std::fill(values + run, values + end, fill);
            run = -1;
        }
    }
}

int RoughDetect::getBookMedianPosion(cv::Mat image, int *values, bool isTopEdge)
{
    return spineColumn(image.cols, values, isTopEdge);
}

int RoughDetect::spineColumn(int cols, const int *values, bool isTopEdge)
{
    const int c = cols / 2;
    const int d = static_cast<int>(0.12 * cols);
    // Each candidate reads 9 columns to either side.
    const int lo = std::max(c - d, 9);
    const int hi = std::min(c + d, cols - 9);
    auto v = [&](int x) { return values[x]; };
    auto sharp = [&](int p) { return std::abs(v(p) - v(p - 9)) + std::abs(v(p) - v(p + 9)); };
    int best = -1;
    for (int x = lo; x < hi; ++x) {
        int count = 0;
        for (int k = -9; k <= -1; ++k)
            count += isTopEdge ? v(x + k + 1) >= v(x + k) : v(x + k) >= v(x + k + 1);
        for (int k = 0; k <= 8; ++k)
            count += isTopEdge ? v(x + k) >= v(x + k + 1) : v(x + k + 1) >= v(x + k);
        if (static_cast<float>(count / 18.0) < 0.8f)
            continue;
        if (best < 0) {
            best = x;
            continue;
        }
        const int s = sharp(x) - sharp(best);
        if (s >= 2) {
            if (std::abs(v(x) - v(x + 9)) < 120 && std::abs(v(x) - v(x - 9)) < 120)
                best = x;
        } else if (s >= -1) {
            if (isTopEdge ? v(x) > v(best) : v(x) < v(best))
                best = x;
        }
    }
    if (best < 0)
        return 0;
    if (best == c + d - 1)
        return c;
    const auto deeper = [&](int a, int b) { return isTopEdge ? v(a) > v(b) : v(a) < v(b); };
    const int reach = std::max(9, cols / 25);
    return crestOfDip(best, std::max(lo, best - reach), std::min(hi - 1, best + reach), 9, deeper,
                      v);
}

bool RoughDetect::pageFrame(double angle, cv::Rect *region, cv::Matx23f *toCut) const
{
    const float cx = static_cast<float>(static_cast<int>(pageBox.center.x));
    const float cy = static_cast<float>(static_cast<int>(pageBox.center.y));
    const float halfW = pageBox.size.width / 2.0f;
    const float halfH = pageBox.size.height / 2.0f;
    const int y0 = static_cast<int>(std::max(0.0f, cy - halfH));
    const int y1 = static_cast<int>(std::min(static_cast<float>(sourceImage.rows - 1), cy + halfH));
    const int x0 = static_cast<int>(std::max(0.0f, cx - halfW));
    const int x1 = static_cast<int>(std::min(static_cast<float>(sourceImage.cols - 1), cx + halfW));
    if (y1 <= y0 || x1 <= x0)
        return false;
    *region = cv::Rect(x0, y0, x1 - x0, y1 - y0);
    cv::getRotationMatrix2D(cv::Point2f(cx, cy), angle, 1.0).convertTo(*toCut, CV_32F);
    (*toCut)(0, 2) -= static_cast<float>(x0);
    (*toCut)(1, 2) -= static_cast<float>(y0);
    return true;
}

cv::Mat RoughDetect::halfPhoto(cv::Rect part)
{
    if (sourceImage.type() != CV_8UC3 || sourceImage.cols < 2 || sourceImage.rows < 2)
        return cv::Mat();
    const cv::Size half(sourceImage.cols / 2, sourceImage.rows / 2);
    cv::Mat grey = scratch(kGreyPhoto, half.height, half.width, CV_8UC1);
    if (halfWhole_)
        return grey;
    // Each half pixel of a photo of even sides is the mean of its own two by two pixels, so
    // a part is made as the whole would make it; other photos are made whole.
    if (sourceImage.cols % 2 == 0 && sourceImage.rows % 2 == 0) {
        halfGreyPart(part);
        return grey;
    }
    cv::Mat colour = scratch(kHalfColour, half.height, half.width, CV_8UC3);
    cv::resize(sourceImage, colour, half, 0, 0, cv::INTER_AREA);
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

void RoughDetect::halfGreyPart(cv::Rect part)
{
    const cv::Size half(sourceImage.cols / 2, sourceImage.rows / 2);
    part &= cv::Rect(cv::Point(0, 0), half);
    if (part.empty())
        return;
    cv::Mat grey = scratch(kGreyPhoto, half.height, half.width, CV_8UC1);
    cv::parallel_for_(cv::Range(part.y, part.y + part.height), [&](const cv::Range &rows) {
        for (int y = rows.start; y < rows.end; ++y)
            halfgrey::row(sourceImage.ptr<uchar>(2 * y) + 6 * part.x,
                          sourceImage.ptr<uchar>(2 * y + 1) + 6 * part.x,
                          grey.ptr<uchar>(y) + part.x, part.width);
    });
}

void RoughDetect::halfCutPart(const cv::Matx23f &toCut, cv::Mat cut, cv::Rect part)
{
    part &= cv::Rect(0, 0, cut.cols, cut.rows);
    if (part.empty())
        return;
    // Half pixel i stands for full pixels 2i and 2i + 1 (centre 2i + 0.5), in the photo and in
    // the cut alike: half photo -> photo -> cut -> half cut.
    const cv::Matx33d up(2, 0, 0.5, 0, 2, 0.5, 0, 0, 1);
    const cv::Matx33d down(0.5, 0, -0.25 - part.x, 0, 0.5, -0.25 - part.y, 0, 0, 1);
    const cv::Matx33d turn(toCut(0, 0), toCut(0, 1), toCut(0, 2), toCut(1, 0), toCut(1, 1),
                           toCut(1, 2), 0, 0, 1);
    const cv::Matx33d m = down * turn * up;
    const cv::Matx23d affine(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2));
    cv::Mat rows = cut(part);
    // Only the part of the half photo the pixels come from (and the interpolation's reach) is
    // made.
    const cv::Matx33d back = m.inv();
    constexpr int kReach = 3;
    const cv::Mat photo = halfPhoto(sourceBox(
        cv::Matx23d(back(0, 0), back(0, 1), back(0, 2), back(1, 0), back(1, 1), back(1, 2)),
        cv::Rect2d(0.0, 0.0, rows.cols, rows.rows), kReach));
    if (photo.empty()) {
        rows.setTo(0);
        return;
    }
    warpAffinePart(photo, rows, cv::Mat(affine), cv::Rect(0, 0, rows.cols, rows.rows));
}

cv::Mat RoughDetect::pageCutGrey()
{
    cv::Rect region;
    cv::Matx23f toCut;
    if (sourceImage.empty() || !pageFrame(pageBox.angle, &region, &toCut))
        return cv::Mat();
    cv::Mat cut = scratch(kGreyCut, (region.height + 1) / 2, (region.width + 1) / 2, CV_8UC1);
    // The spread is judged on its edge bands, whole, and between them on the middle half of
    // the columns, where the gutter is looked for; the rest is never read and stays black.
    int topTo = 0;
    int bottomFrom = 0;
    maskBands(cut.rows, 2, &topTo, &bottomFrom);
    if (topTo >= bottomFrom) {
        halfCutPart(toCut, cut, cv::Rect(0, 0, cut.cols, cut.rows));
        return cut;
    }
    halfCutPart(toCut, cut, cv::Rect(0, 0, cut.cols, topTo));
    halfCutPart(toCut, cut, cv::Rect(0, bottomFrom, cut.cols, cut.rows - bottomFrom));
    const int from = std::max(0, cut.cols / 4 - 2);
    const int to = std::max(from, std::min(cut.cols, cut.cols - cut.cols / 4 + 2));
    const cv::Range middle(topTo, bottomFrom);
    cut(middle, cv::Range(0, from)).setTo(0);
    cut(middle, cv::Range(to, cut.cols)).setTo(0);
    halfCutPart(toCut, cut, cv::Rect(from, topTo, to - from, bottomFrom - topTo));
    return cut;
}

cv::Mat RoughDetect::pageCutColour()
{
    cv::Rect region;
    cv::Matx23f toCut;
    if (sourceImage.empty() || !pageFrame(pageBox.angle, &region, &toCut))
        return cv::Mat();
    cv::Mat cut;
    warpAffinePart(sourceImage, cut, cv::Mat(toCut), cv::Rect(cv::Point(0, 0), region.size()),
                   cv::Scalar::all(0));
    return cut;
}

void RoughDetect::imageSplitTwo(cv::Mat spreadMask, int spineTop, int spineBottom, int *topEdge,
                                int *bottomEdge, cv::Mat &outWhole, cv::Mat &outLeft,
                                cv::Mat &outRight, int splitPages, int *pageInfo, int cutMode,
                                int blankCheck)
{
    splitTwo(spreadMask.size(), spineTop, spineBottom, topEdge, bottomEdge, outWhole, outLeft,
             outRight, splitPages, pageInfo, cutMode, blankCheck);
}

void RoughDetect::edgeLimits(const cv::Matx23f &toCut, int splitColumn, int profileCount,
                             const int *topEdge, const int *bottomEdge, int rows,
                             EdgeLimits *limits) const
{
    for (int side = 0; side < 2; ++side)
        limits[side] = EdgeLimits { -1, -1, false, false };
    cv::Rect region;
    cv::Matx23f toSpread;
    if (!pageFrame(pageBox.angle, &region, &toSpread))
        return;
    // Spread points to cut points: through the photo.
    cv::Matx23f toPhoto;
    cv::invertAffineTransform(toSpread, toPhoto);
    const cv::Matx33f a(toCut(0, 0), toCut(0, 1), toCut(0, 2), toCut(1, 0), toCut(1, 1),
                        toCut(1, 2), 0, 0, 1);
    const cv::Matx33f b(toPhoto(0, 0), toPhoto(0, 1), toPhoto(0, 2), toPhoto(1, 0), toPhoto(1, 1),
                        toPhoto(1, 2), 0, 0, 1);
    const cv::Matx33f m = a * b;
    // A point this close to the split counts for both pages.
    constexpr float kNearSplit = 8.0f;
    int deepestTop[2] = { 0, 0 };
    int highestBottom[2] = { rows, rows };
    // The same within a twentieth of the profile's columns of the split, and the least deep
    // in the twentieth beyond (the rim of a dip at the spine).
    int spineTop[2] = { 0, 0 };
    int spineBottom[2] = { rows, rows };
    int rimTop[2] = { rows, rows };
    int rimBottom[2] = { 0, 0 };
    const float nearSpine = std::max(kNearSplit, 0.05f * profileCount);
    bool known[2] = { true, true };
    for (int j = 0; j < profileCount; ++j) {
        for (int edge = 0; edge < 2; ++edge) {
            const int y = edge == 0 ? topEdge[j] : bottomEdge[j];
            const float x = m(0, 0) * j + m(0, 1) * y + m(0, 2);
            const float row = m(1, 0) * j + m(1, 1) * y + m(1, 2);
            for (int side = 0; side < 2; ++side) {
                if (side == 0 ? x >= splitColumn + kNearSplit : x < splitColumn - kNearSplit)
                    continue;
                const float off = std::fabs(x - static_cast<float>(splitColumn));
                const bool spine = off < nearSpine;
                const bool rim = !spine && off < 2.0f * nearSpine;
                if (y < 0) {
                    known[side] = false;
                } else if (edge == 0) {
                    const int at = static_cast<int>(std::ceil(row));
                    deepestTop[side] = std::max(deepestTop[side], at);
                    spineTop[side] = spine ? std::max(spineTop[side], at) : spineTop[side];
                    rimTop[side] = rim ? std::min(rimTop[side], at) : rimTop[side];
                } else {
                    const int at = static_cast<int>(std::floor(row));
                    highestBottom[side] = std::min(highestBottom[side], at);
                    spineBottom[side] = spine ? std::min(spineBottom[side], at) : spineBottom[side];
                    rimBottom[side] = rim ? std::max(rimBottom[side], at) : rimBottom[side];
                }
            }
        }
    }
    // The edge the trace finds lies within a few rows of the page mask's.
    const int margin = std::max(16, rows / 100);
    for (int side = 0; side < 2; ++side) {
        if (!known[side])
            continue;
        limits[side].top = deepestTop[side] + margin;
        limits[side].bottom = std::max(0, highestBottom[side] - margin);
        // The edge dips at the spine: as deep as anywhere, or by more than 3 % of the rows
        // below its rim.
        const int dip = rows * 3 / 100;
        limits[side].deepTop
            = spineTop[side] >= deepestTop[side] - 2 || spineTop[side] - rimTop[side] > dip;
        limits[side].deepBottom = spineBottom[side] <= highestBottom[side] + 2
            || rimBottom[side] - spineBottom[side] > dip;
    }
}

void RoughDetect::splitTwo(cv::Size spreadSize, int spineTop, int spineBottom, int *topEdge,
                           int *bottomEdge, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                           int splitPages, int *pageInfo, int cutMode, int blankCheck,
                           bool lyingFlat)
{
    if (sourceImage.empty())
        return;
    const int profileCount = spreadSize.width;
    const int topY = firstEdgeRow(topEdge, profileCount, spineTop, 0);
    const int bottomY = firstEdgeRow(bottomEdge, profileCount, spineBottom, spreadSize.height);

    // Lean of the spine line from the vertical; corrected only between 0.2 and 8 degrees.
    const int dx = spineTop == spineBottom ? 1 : spineTop - spineBottom;
    const double theta
        = std::atan(std::abs(topY - bottomY) / static_cast<double>(dx)) * 180.0 / 3.1416;
    const double spineTilt = 90.0 - std::abs(theta);
    const double corr = theta > 0 ? 90.0 - theta : 270.0 - theta;
    const bool correct = spineTilt > 0.2 && spineTilt <= 8.0;

    // The page cut of the turned photo, turned region only (the photo itself is not touched).
    const double angle = pageBox.angle + (correct ? corr : 0.0);
    cv::Rect region;
    cv::Matx23f toCut;
    if (!pageFrame(angle, &region, &toCut))
        return;
    // A turned cut is grey and holds only the rows the edge trace reads (each page turns its
    // own); the flattening maps the pages straight from the photo.
    cv::Mat cut;
    const bool turned = std::fmod(angle, 360.0) != 0.0;
    if (!turned)
        cut = sourceImage(region); // read only below
    else
        cut = scratch(kTurnedCut, region.height, region.width, CV_8UC1);
    int splitColumn = spineTop;
    if (correct) {
        const cv::Point2f centre(static_cast<float>(cut.cols / 2),
                                 static_cast<float>(cut.rows / 2));
        const float radians = static_cast<float>(corr / -180.0 * 3.14156);
        splitColumn
            = static_cast<int>(MathFun()
                                   .pointReverseRatito(cv::Point2f(static_cast<float>(spineTop),
                                                                   static_cast<float>(topY)),
                                                       centre, radians)
                                   .x);
    }
    if (splitColumn < 10 || splitColumn > cut.cols - 10)
        splitColumn = cut.cols / 2;
    EdgeLimits limits[2] = { { -1, -1, false, false }, { -1, -1, false, false } };
    edgeLimits(toCut, splitColumn, profileCount, topEdge, bottomEdge, cut.rows, limits);
    // Both pages go through each step of the flattening at once. Every buffer a page writes
    // is its side's own.
    PageFlat flat[2];
    for (int side = 0; side < 2; ++side) {
        PageFlat &p = flat[side];
        p.isLeft = side == 0;
        p.view = p.isLeft ? cut.colRange(0, splitColumn) : cut.colRange(splitColumn, cut.cols);
        p.cutMode = cutMode;
        p.turned = turned;
        p.source = TurnedPage { sourceImage, toCut };
        p.source.toPage(0, 2) -= static_cast<float>(p.isLeft ? 0 : splitColumn);
        p.limits = limits[side];
        p.wantGrey = true;
        // Split pages are handed out as they are enhanced: each into a picture of its own.
        p.freshResult = splitPages != 0;
        p.lyingFlat = lyingFlat;
    }
    flattenPages(flat, 2);
    cv::Mat pages[2];
    cv::Mat greys[2];
    for (int side = 0; side < 2; ++side) {
        if (!flat[side].failed) {
            pages[side] = flat[side].result;
            greys[side] = flat[side].grey;
        }
    }
    // The gutter's shadow taken off each page's spine side; a left page keeps its marks in
    // its last column.
    for (int side = 0; side < 2; ++side) {
        if (pages[side].empty() || greys[side].size() != pages[side].size())
            continue;
        // Read on the page's own grey: the checks' grey lifts a light shadow more.
        cv::Mat own;
        cv::cvtColor(pages[side], own, cv::COLOR_BGR2GRAY);
        const int k = gutterShadow(own, side == 0);
        // Whether the page is a part of another picture (the columns kept are a picture of the
        // page's own).
        const bool part = k <= 0 && (pages[side].u == nullptr || pages[side].isSubmatrix());
        const int cols = pages[side].cols;
        if (k <= 0) {
        } else if (side == 0) {
            cv::Mat page = pages[side];
            const int marks = std::min(20, page.rows);
            page.col(cols - 1).rowRange(0, marks).copyTo(page.col(cols - 1 - k).rowRange(0, marks));
            page.col(cols - 1)
                .rowRange(page.rows - marks, page.rows)
                .copyTo(page.col(cols - 1 - k).rowRange(page.rows - marks, page.rows));
            pages[side] = keepColumns(page, 0, cols - k);
            greys[side] = greys[side].colRange(0, cols - k);
        } else {
            pages[side] = keepColumns(pages[side], k, cols);
            greys[side] = greys[side].colRange(k, cols);
        }
        // What stays of the shadow is lifted on the page only (the checks read it as it was),
        // on a picture of its own: a page that is a part of another picture is copied first.
        liftGutterRamp(pages[side], side == 0 ? own.colRange(0, cols - k) : own.colRange(k, cols),
                       side == 0, part);
    }
    const bool checkBlank = blankCheck == 1 && pageInfo != nullptr;
    const cv::Mat &left = pages[0];
    const cv::Mat &right = pages[1];
    // Pages that are not flat, cut through their print at either side, or hold the gutter are
    // no pages. Each
    // is judged, and checked for blank paper, on its grey, which the flattening made. The
    // checks run in pieces at once: the sides, the blank check's first rows, the print's row
    // bands and the blank check's other rows; then each band of print against the one before.
    bool have[2];
    for (int side = 0; side < 2; ++side)
        have[side] = !pages[side].empty() && greys[side].size() == pages[side].size();
    const auto blankOf = [&](int side) {
        const cv::Mat &grey = greys[side];
        if (!have[side] || !checkBlank)
            return flatpage::BlankPieces(cv::Mat(), 0, 0);
        return side == 0
            ? flatpage::BlankPieces(grey, static_cast<int>(0.3 * grey.cols), grey.cols - 200)
            : flatpage::BlankPieces(grey, 200, static_cast<int>(0.7 * grey.cols));
    };
    flatpage::BlankPieces blanks[2] = { blankOf(0), blankOf(1) };
    flatpage::BendPieces bends[2] = { flatpage::BendPieces(have[0] ? greys[0] : cv::Mat()),
                                      flatpage::BendPieces(have[1] ? greys[1] : cv::Mat()) };
    bool clear[2] = { false, false };
    constexpr int kBlankFirst = 4;
    const int blankFirst[2]
        = { std::min(kBlankFirst, blanks[0].pieces()), std::min(kBlankFirst, blanks[1].pieces()) };
    std::vector<std::pair<int, int>> pieces; // (what, piece): 0 sides, 1 blank, 2 print rows
    for (int side = 0; side < 2; ++side)
        if (have[side])
            pieces.emplace_back(0, side);
    for (int i = 0; i < kBlankFirst; ++i)
        for (int side = 0; side < 2; ++side)
            if (i < blankFirst[side])
                pieces.emplace_back(1, 2 * i + side);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < bends[side].rowBands(); ++i)
            pieces.emplace_back(2, 2 * i + side);
    for (int side = 0; side < 2; ++side)
        for (int i = blankFirst[side]; i < blanks[side].pieces(); ++i)
            pieces.emplace_back(1, 2 * i + side);
    cv::parallel_for_(cv::Range(0, static_cast<int>(pieces.size())), [&](const cv::Range &range) {
        for (int k = range.start; k < range.end; ++k) {
            const auto [what, piece] = pieces[static_cast<size_t>(k)];
            const int side = piece % 2;
            if (what == 0) {
                const flatpage::Split split
                    = side == 0 ? flatpage::Split::Right : flatpage::Split::Left;
                clear[side] = flatpage::sidesClear(greys[side], split)
                    && !flatpage::printCutAtOuterSide(greys[side], split);
            } else if (what == 1)
                blanks[side].piece(piece / 2);
            else
                bends[side].rowBand(piece / 2);
        }
    });
    const int leftBands = bends[0].bands();
    cv::parallel_for_(cv::Range(0, leftBands + bends[1].bands()), [&](const cv::Range &range) {
        for (int k = range.start; k < range.end; ++k)
            k < leftBands ? bends[0].band(k) : bends[1].band(k - leftBands);
    });
    bool straight[2] = { false, false };
    bool blank[2] = { false, false };
    for (int side = 0; side < 2; ++side) {
        if (!have[side])
            continue;
        straight[side] = bends[side].bend() <= flatpage::bendLimit(greys[side].rows);
        blank[side] = checkBlank && blanks[side].blank();
    }
    const bool flats[2] = { straight[0] && clear[0], straight[1] && clear[1] };
    if (!flats[0] || !flats[1])
        return;
    if (checkBlank) {
        pageInfo[0] = blank[0];
        pageInfo[1] = blank[1];
    }
    if (splitPages != 0) {
        // The pages are pictures of their own already (rejected ones go with flat).
        outLeft = left;
        outRight = right;
    } else {
        outWhole = conbineLRImage(left, right); // a new picture of its own
    }
}

int RoughDetect::getBookMedianPosion_AlreadySpread(cv::Mat image)
{
    if (image.empty())
        return 0;
    cv::Mat grey;
    if (image.channels() > 1)
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    else
        grey = image.clone();
    cv::threshold(grey, grey, 20, 255, cv::THRESH_BINARY_INV);
    const int margin = static_cast<int>(0.25 * grey.cols);
    for (int x = margin; x < grey.cols - margin; ++x) {
        int count = 0;
        for (int y = 0; y < std::min(19, grey.rows); ++y)
            count += grey.at<uchar>(y, x) != 0;
        for (int y = std::max(19, grey.rows - 15); y < grey.rows; ++y)
            count += grey.at<uchar>(y, x) != 0;
        if (count > 32)
            return x;
    }
    return grey.cols / 2;
}
