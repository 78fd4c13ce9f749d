// A flattened book page checked before either book path reports it: its text lines and rules
// run straight across the page, no text line runs into the side where the book was split, and
// no gutter shadow lies inside it with paper on both sides.
#pragma once

#include "book/shiftsums.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <vector>

namespace flatpage {

// The side of a page where the book was split.
enum class Split { None, Left, Right };

// Share of a page's width the print is followed over: to 2 % of each side.
constexpr double kAcross = 0.96;

// Largest distance, in rows, of the print's rows from a straight (possibly tilted) line across
// the middle `across` of the page's width, followed from band to band by the ink's row profile
// (grey, 8-bit). 0 for a page with too little print to follow; infinite where neighbouring
// bands of print don't match at all (lines broken up).
double printBend(const cv::Mat &grey, double across = kAcross);

// printBend in pieces that may run at once: every row band, then every column band, then the
// bend. The grey must outlive the pieces.
class BendPieces
{
public:
    explicit BendPieces(const cv::Mat &grey, double across = kAcross);
    // The column bands' mean grey over a band of rows.
    int rowBands() const;
    void rowBand(int i);
    // A column band's ink profile, and its shift against the band before where both hold print.
    int bands() const;
    void band(int b);
    double bend() const;

private:
    static constexpr int kRowBandRows = 256;
    cv::Mat grey_;
    int y0_ = 0;
    int y1_ = 0;
    int reach_ = 0;
    int search_ = 0;
    std::vector<cv::Range> columns_;
    std::vector<double> centres_;
    std::vector<std::vector<double>> means_;
    std::vector<double> spread_;
    std::vector<double> shift_;
    std::vector<double> agree_;
};

// Whether print runs into the page's split side: no clear column within the few next to it.
bool printCutAtSplit(const cv::Mat &grey, Split split);

// Whether print runs into the page's outer side, the one away from split (the crop cut the
// page's print there): no clear column within the few next to it. False for Split::None.
bool printCutAtOuterSide(const cv::Mat &grey, Split split);

// Paper level, of 64 (grey / 4), of each of grey's columns [x0, x1) into bins[0 .. x1 - x0 - 1]:
// where the brighter quarter of the column's every third row over the middle three fifths
// begins, the highest level at or above which at least a quarter of those rows (rounded down)
// lie, or 0. shadowInside's paper.
void paperBins(const cv::Mat &grey, int x0, int x1, uchar *bins);

// Whether a dark band of paper (a gutter shadow) lies between columns of bright paper.
bool shadowInside(const cv::Mat &grey);

// The blank check's ink (RoughDetect::whitePaper) in rows [y0, y1) of region (8-bit, grey or
// BGR): pixels left by a local threshold, a dilation and an erosion, made on those rows and
// kBlankReach about them in work (at least that many rows and region's columns, 8-bit), which
// are all the filters read: any rows of a region give the ink they give on the whole region.
constexpr int kBlankReach = 16;
int blankInk(const cv::Mat &region, int y0, int y1, cv::Mat work);

// More ink than this and a page is not blank.
constexpr int kMostBlankInk = 150;

// RoughDetect::whitePaper's check of a page's columns [firstColumn, endColumn) in pieces of
// rows that may run at once; pieces that start after enough ink is found are skipped.
class BlankPieces
{
public:
    BlankPieces(const cv::Mat &page, int firstColumn, int endColumn);
    int pieces() const;
    void piece(int i);
    bool blank() const;

private:
    static constexpr int kPieceRows = 64;
    cv::Mat region_;
    bool judged_ = false;
    std::atomic<int> ink_ { 0 };
};

// Sums of a[y] * b[y + s] over the rows both have, for the shifts s = first .. first +
// count - 1, into products[0 .. count - 1]. Each is summed along the rows both have in four
// running sums (their k-th row into sum k mod 4, the rows past the last multiple of four into
// the first), added as (0 + 1) + (2 + 3); kShiftsAtOnce shifts at a time in vector registers.
void shiftProducts(const std::vector<double> &a, const std::vector<double> &b, int first, int count,
                   double *products);

// Largest bend printBend may find in a page of rows rows: the same share of the rows at any
// size (a row or two on the smallest pages).
double bendLimit(int rows);

// All three checks on a page (8-bit BGR or grey): true when it may be reported.
bool looksFlat(const cv::Mat &page, Split split);

// The same in two parts on a page's grey, each of which can run by itself: the print's bend
// is within its limit; no print runs into the split side and no shadow lies inside.
bool printStraight(const cv::Mat &grey);
bool sidesClear(const cv::Mat &grey, Split split);

} // namespace flatpage
