// The laser book path: from a photo and two camera frames (lasers off, lasers lit) to the
// four laser curves of the open book, which the curve mapping turns into flat pages.
//
// One global object serves the library (laserPath()); it is not re-entrant, so its user
// holds laserPathMutex() for a whole run. Everything runs on the caller's thread.
//
// Implemented by step: redlinedell.cpp (object, driver, short path), redlinedell_mask.cpp
// (frame difference and red-line mask), redlinedell_enhance.cpp (bridging broken lines),
// redlinedell_border.cpp (book edge cut, black border), redlinedell_curves.cpp (curve
// detection), redlinedell_mapping.cpp (curve mapping driver and its input limits),
// redlinedell_rotate.cpp (page frame, trim, bevel), redlinedell_spread.cpp (unrolling),
// redlinedell_remap.cpp (remapping onto flat pages), redlinedell_pages.cpp (page clean-up and
// combination), redlinedell_checks.cpp (the results checked against the traced book box before they
// are reported). The line search, gap filling and centring and the curve geometry are
// BookDetectFun's (bookdetectfun_linesearch.cpp, bookdetectfun_gaps.cpp, bookdetectfun_space.cpp,
// bookdetectfun_spine.cpp, bookdetectfun_tilt.cpp, bookdetectfun_smooth.cpp,
// bookdetectfun_adjust.cpp).
#pragma once

#include "core/imagedellfun1.h"
#include "core/mathfun.h"
#include "core/pointfun.h"
#include "document/borderdetectfun.h"
#include "fingers/bookdetectfun.h"
#include "laser/laserrecords.h"

#include <opencv2/core.hpp>

#include <mutex>
#include <vector>

// The two ends of one kept red blob and the columns its traces may cover.
struct BorderPoints
{
    cv::Point leftPt;
    cv::Point rightPt;
    int leftLimit = 0;
    int leftStart = 0;
    int rightStart = 0;
    int rightLimit = 0;
};

class RedLineDell
{
public:
    RedLineDell();
    ~RedLineDell() = default;
    RedLineDell(const RedLineDell &) = delete;
    RedLineDell &operator=(const RedLineDell &) = delete;

    void setMachineParam(int type);

    // 0: four curves turned into flat pages, or (a photo of at most 2499 columns whose curves
    // give none, or no frames) a crop of the photo; -2: neither, or a crop or pages that fail
    // the checks against the traced book box and the straightness checks (outputs and
    // pageInfo untouched). The frames are resized in place and may be written into; the
    // photo's pixels are written by the finger fill.
    int imageDell_N(cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat photo, cv::Mat &outWhole,
                    cv::Mat &outLeft, cv::Mat &outRight, int splitPages, int *pageInfo, int cutMode,
                    int blankCheck, bool useCot, int fillMode);

    // The long path up to the curve detection: the curves (four on success) with the run's
    // working picture, mask2, book box, edge-cut flags (int[2]) and border entries (four).
    std::vector<std::vector<cv::Point>>
    detectLaserCurves(cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat photo, int cutMode,
                      bool useCot, int fillMode, cv::Mat *work, cv::Mat *mask2,
                      cv::RotatedRect *box, int *edgeCutFlags, BookHorizionLineInfo *borders);

    // The size both camera frames are scaled to first: the working height, at the no-laser
    // frame's proportions.
    cv::Size frameWorkSize(cv::Size frame) const;

    // The frames and photo at working size (work), their difference (diff) and its red
    // channel with fingers erased (mask2), the book box, and the red-line mask returned:
    // fingers erased and, for machine types 0 and 1, lines traced on where the mask lost them.
    cv::Mat laserLineMask(cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat photo, bool useCot,
                          int fillMode, cv::Mat *work, cv::Mat *mask2, cv::Mat *diff,
                          cv::RotatedRect *box);

    // --- red-line mask ---
    // Scales the V channel of noLaserFrame by the brightness ratio of the frames, taken
    // where the lit frame is darker; no such pixel leaves the frame unchanged.
    void equaliseBrightness(cv::Mat noLaserFrame, cv::Mat laserFrame);
    // Smooths both frames in place and returns their difference, red amplified by gain.
    cv::Mat framesDifference(cv::Mat noLaserFrame, cv::Mat laserFrame, double gain);
    void framsDiffDell(cv::Mat diff, cv::Mat redMask);
    void framsDiffDellTT(cv::Mat diff, cv::Mat redMask);
    // Marks, within framsDiffDell's rows, the laser red whose rise the paper's headroom keeps
    // under its thresholds: red clipped in the lit frame (smoothed, as framesDifference leaves
    // it) that rose by 16 levels or more and by 10 more than green and blue. Never clears.
    void markClippedRed(cv::Mat laserFrame, cv::Mat diff, cv::Mat redMask);
    void framsDiffDell_CZ(cv::Mat, cv::Mat) { }

    // --- red-line enhancement (machine types 0 and 1) ---
    void redLineDetectEnhance(cv::Mat diff, cv::Mat redMask, cv::Mat laserFrame, cv::Mat fingerMask,
                              cv::Mat photo, cv::RotatedRect box);
    cv::Point targetPoint(cv::Mat mask, cv::RotatedRect box, cv::Point endPt, int a, int b,
                          bool leftSide);
    bool getMaxRedPosition(cv::Mat laserFrame, cv::Mat unused, cv::Point p, float **weights,
                           cv::Point *out);
    int isInpainLineLegal(const std::vector<cv::Point> &path, cv::Point target);

    // --- book edges ---
    bool useBookBoderCutEdge(cv::Mat work, cv::RotatedRect &box, int *edgeCutFlags);
    void bookHorizionBorderCalByRake(cv::Mat grey, int *top, int *bottom, int count, bool fromStart,
                                     int *result);
    void blackBorderDell(cv::Mat img, int *rect);
    int getBorderLen(std::vector<float> profile);
    void dell(cv::Mat) { }

    // --- curves ---
    std::vector<std::vector<cv::Point>> curveDetect(cv::Mat mask2, cv::Mat redMask,
                                                    cv::RotatedRect box,
                                                    BookHorizionLineInfo *borders, cv::Mat diff);
    // Segments of one traced line from its columns (found, point): a point 18 or more pixels
    // from the last one, or a column without one, ends a segment; segments under 9 points
    // are dropped.
    static std::vector<std::vector<cv::Point>>
    traceSegments(const std::vector<std::pair<bool, cv::Point>> &columns);
    // Each point of a traced line moved onto the middle of the laser stripe it lies on (or
    // beside, within 20 rows): the centre of the rows of its column (3 columns wide) where
    // mask2 shows the laser, each row weighed by mask2 up to a cap, so that ink under the
    // stripe, where the red rises furthest, weighs no more than the paper, where it clips.
    // A point with no stripe near it stays.
    static void centreOnStripe(cv::Mat mask2, std::vector<cv::Point> &line);
    // The line's row table (L entries for columns xs ..): the kept points, bridges over gaps
    // of 1 .. 39 columns (also drawn into redMask, 8 wide, when it is not empty), and the
    // head and tail when within 31 columns of xs and xe. Other entries stay as they are.
    static void writeLineTable(const std::vector<std::vector<cv::Point>> &kept, int xs, int xe,
                               int *table, int L, cv::Mat redMask);
    // Of three laser lines found (row ranges, top first), the plane (0 the top one) that is
    // missing: the one whose leaving out puts the others nearest the rows the calibration's
    // planes give a book at its reference depth.
    int missingPlane(const std::vector<cv::Point> &found) const;
    // Curve c (0 the bottom line, on plane 3 - c) drawn where its plane meets the pages, at
    // each column of curve near at the depth curve near (and curve other, when it covers
    // that column too, their mean) shows there. Empty when a depth is unusable.
    std::vector<cv::Point> lineOnPlane(const std::vector<std::vector<cv::Point>> &curves, int c,
                                       int near, int other);
    // Turns four curves into flat pages: the curve mapping (mapCurves), then the remapping.
    // 0, or -2 when the curves break the mapping's input limits or cannot be unrolled, the
    // spine lies outside the book box's spine band, text crosses the split, a page does not
    // look flat (book/flatpage.h), or the pages are not the size of the book box (outputs and
    // pageInfo then untouched).
    int curveMapped(cv::Mat work, cv::Mat mask2, std::vector<std::vector<cv::Point>> curves,
                    cv::RotatedRect box, BookHorizionLineInfo *borders, cv::Mat &outWhole,
                    cv::Mat &outLeft, cv::Mat &outRight, int cutMode, int blankCheck, int *pageInfo,
                    int splitPages, int *edgeCutFlags);

    // --- curve mapping ---
    using SpaceCurves = std::vector<std::vector<SPACEPoint>>;
    // Book mask, camera space, spine and page tilt, then mapCurvesOnSpine. Sets the pages'
    // upright frames (photoFromUpright). 0 with the filled record, or -2.
    int mapCurves(cv::Mat work, cv::Mat mask2, const std::vector<std::vector<cv::Point>> &curves,
                  cv::RotatedRect box, BookHorizionLineInfo *borders, int cutMode,
                  int *edgeCutFlags, CurveLinePostion *record, CenterLineInfo *spine,
                  float *bevelSlopes);
    // The steps after the spine and page tilt are known: rotation, adjustment, trim and
    // bevel, smoothing, both pages' upright frames, unrolling.
    int mapCurvesOnSpine(cv::Mat work, cv::Mat mask2, cv::Mat bookMask,
                         const std::vector<std::vector<cv::Point>> &curves, SpaceCurves spaceCurves,
                         CenterLineInfo *spine, cv::RotatedRect box, BookHorizionLineInfo *borders,
                         int cutMode, int *edgeCutFlags, CurveLinePostion *record,
                         float *bevelSlopes);

    // Trim window {start, end} of curves of N points moved onto the valid book edge cuts and
    // kept inside the curves.
    void edgeCutWindow(int *window, int N, const int *edgeCutFlags) const;
    SpaceCurves imageCurveRotate(const std::vector<std::vector<cv::Point>> &curves,
                                 cv::Point2f centre, int split, const CenterLineInfo &spine);
    void reAdjustCenterInfo(SpaceCurves rotated, SpaceCurves space, CenterLineInfo *spine,
                            cv::Point2f *imageSpine, cv::Point2f *spaceSpine, float angle);
    // Keeps the curves of valid lines, trimmed to a common window around the spine; returns
    // the spine index in every kept curve (100000 when none is kept).
    int curveAdjust(SpaceCurves *space, SpaceCurves *rotated, std::vector<int> *adjusted,
                    CenterLineInfo spine, BookHorizionLineInfo *borders);
    void calBookBeveledge(const std::vector<std::vector<float>> &depths, const SpaceCurves &rotated,
                          int *window, const std::vector<int> &adjusted,
                          BookHorizionLineInfo *borders, float *slopes);
    void getBorderOrgTanV(const std::vector<std::vector<cv::Point>> &curves, SpaceCurves space,
                          cv::Point spinePt, int, CenterLineInfo spine,
                          BookHorizionLineInfo *borders);

    // --- unrolling (left page: true) ---
    bool calSpaceCurveSpread(cv::Mat photo, cv::Mat bookMask, cv::RotatedRect box,
                             cv::Point2f imageSpine, CenterLineInfo spine, CurveLinePostion *record,
                             cv::Rect pageRect);
    bool calSpaceCurveSpread_Page(CurveLinePostion *record, bool leftPage);
    void adjustSpaceCurveStraight(CurveLinePostion *record, bool leftPage);
    void calBorderCurve(CurveLinePostion *record, cv::Rect pageRect, bool leftPage);
    void smoothScreenOriginCurve(CurveLinePostion *record, bool leftPage);
    void spreadLinePositonAdjust_Horizion(CurveLinePostion *record, bool leftPage);
    void spreadLinePositonAdjust_RightToLeft(CurveLinePostion *record);

    // --- remapping onto flat pages ---
    // Source (photo pixels) and target (unrolled) grids of one page from the record.
    void calEnlargeCurvePts(const CurveLinePostion &record, SpaceCurves *source,
                            SpaceCurves *target, bool leftPage) const;
    // The mesh cells of a grid pair, one list per band between neighbouring rows: source
    // cells in the photo (sourceCells) or target cells on the canvas.
    static std::vector<std::vector<QuadrangleSPoint>>
    meshCells(const SpaceCurves &source, const SpaceCurves &target, bool sourceCells);
    // Writes, for every canvas pixel a cell covers, the photo point it samples (CV_32FC2).
    // A mesh under 4 rows or with fewer than 10 cells in its first band writes nothing.
    static void bookSpreadMap(cv::Size photoSize, cv::Mat map, const SpaceCurves &source,
                              const SpaceCurves &target);
    // Warps one page's cells from the photo onto the canvas (in place), bilinear.
    static void bookSpread_InterPlote(cv::Mat photo, cv::Mat canvas, const SpaceCurves &source,
                                      const SpaceCurves &target);
    // The photo warped onto one flat canvas by both pages' meshes; *splitX is the left page's
    // last column there. 0, or -2 for a broken record.
    int spreadCanvas(cv::Mat photo, const CurveLinePostion &record, cv::Mat *canvas, float *splitX);
    // The flat pages from the record: 0, or -2 when the record or the pages are too small
    // or broken, or a page is not flat, is cut through its print or holds the gutter
    // (outputs and pageInfo then untouched).
    int bookSpread(cv::Mat photo, CurveLinePostion record, CenterLineInfo spine, cv::Mat &outWhole,
                   cv::Mat &outLeft, cv::Mat &outRight, int blankCheck, int *pageInfo,
                   int splitPages, const float *bevelSlopes);
    // range {start, end} narrowed to the rows between a page's black top and bottom bands.
    void getPageBlackBorder(cv::Mat grey, int *range);
    // Repaints the page's top, bottom and outer strips in place; the page without 10 px per
    // side. Needs more than 20 rows and columns.
    cv::Mat imageInpain(cv::Mat page, bool leftPage);
    // Blank between columns x0 .. x1 - 1 (rows 100 .. R - 101); needs R > 201, x0 < x1.
    bool isWhitePaper(cv::Mat page, int x0, int x1);
    // Side by side, the shorter page centred on black.
    static cv::Mat conbineLRImage(cv::Mat left, cv::Mat right);
    // Not on the laser path. Whitens the dark tops of the outer columns: in columns 0 .. x of
    // a left page (x .. last of a right one), the rows from the top down to the first whose
    // grey (one channel, the page's size) is 40 or more become (240, 240, 240).
    void bookBorderCompensate(cv::Mat page, cv::Mat grey, int x, bool leftPage);

    // --- cell lists (redlinedell_cells.cpp); not on the laser path ---
    using CellRows = std::vector<std::vector<QuadrangleSPoint>>;
    // Shifts the rows whose cells run left to right (cell 0 before cell 1) by the distance
    // from the first row's first cell (corner 1) to the last row's first cell (corner 0),
    // rounded away from zero. Rows of fewer than two cells, and an empty first or last row,
    // leave the list as it was.
    static void rightClapSreenAdjust(CellRows *cells);
    // Extends a mesh band by band up to a book edge at row edgeRow, extent rows away, in bands
    // of at most 150 rows: with fromLast the last source row beyond its corners 0 and 1 (each
    // band built on the one before), else the first row beyond its corners 3 and 2. Each new
    // source cell runs from the row's edge corners to the band's row; the target cell rises
    // from the target's edge corners by the same height in the page's depth (refDepth over
    // the reference cell's corner depth), and the new target edge is made continuous and
    // median-smoothed (reversedPairs: each cell's pair taken in the other order). Source and
    // target must have as many rows and cells per row, reference at least those cells.
    void calBookBorderSpreadRegion(CellRows *source, CellRows *target, CellRows reference,
                                   float edgeRow, float extent, bool fromLast, bool reversedPairs,
                                   int unused);

    // --- result checks (redlinedell_checks.cpp) ---
    // The book box of src as the finger detector of this machine type traces it on src
    // scaled to workSize (nothing painted), in workSize pixels.
    cv::RotatedRect traceBookBox(cv::Mat src, cv::Size workSize, bool useCot);
    // A book box's width (its long side) and height scaled by the given factors.
    static cv::Size2f bookSize(cv::RotatedRect box, double scaleX, double scaleY);
    // Column x lies in the spine band of the book box: within 6 % of its width of its centre.
    static bool inSpineBand(float x, cv::RotatedRect box);
    // The outputs are the size of a book of size book: the combined picture (splitPages 0)
    // or each page 0.6 to 1.6 times the book's (half) width and its height.
    static bool pagesFitBook(const cv::Mat &whole, const cv::Mat &left, const cv::Mat &right,
                             int splitPages, cv::Size2f book);
    // Text lines cross every 7-column band centred within reach of column, in the middle three
    // fifths of the picture's rows: no gutter lies at the split.
    static bool textCrossesSplit(cv::Mat picture, int column, int reach);
    // The print's tilt on a page (8-bit grey), in degrees (positive: lines fall to the right):
    // the shift that best matches the ink's row profile of the page's second fifth of columns
    // to that of its fourth fifth. 0 for a page with too little print to match.
    static double printTurn(const cv::Mat &grey);
    // The turn (degrees, as printTurn) both pages' print shares when it lies between 0.4 and 2
    // degrees (their mean; each page's at least 0.2) and the two agree within 0.3 degrees;
    // else 0. A spine line taken
    // a little off upright turns both pages alike; a page with a block printed at an angle
    // turns only its own reading.
    static double commonTurn(const cv::Mat &left, const cv::Mat &right);
    // The page (BGR) turned by degrees about its centre (positive turns the picture
    // anticlockwise on the screen, undoing a printTurn of the same value); its corners repeat
    // the page's edge.
    static void turnPage(cv::Mat &page, double degrees);
    // The larger of the print's bends (rows) in the top and the bottom half of a page (8-bit
    // grey), followed to 2 % of each side: lines that bow one way in one half and the other
    // way in the other read about half their largest distance from straight here, and nearly
    // none over the whole height.
    static double halvesBend(const cv::Mat &grey);
    // The same within each side's strip (from 2 % to 26 % of the width in from it), followed
    // in narrower bands: the larger of the two. A bend that only a side holds (the page
    // standing up from the gutter) reads fully here.
    static double sidesBend(const cv::Mat &grey);
    // A page's bend by halves (rows per 1000 rows of the page, for pages of over 1000 rows), or
    // infinity when the page may not be reported: its print bent over the whole height, in
    // either half or in either half of a side's strip, or turned, past the laser path's limits
    // (which grow with pages over about 1000 rows; a crop, which is not flattened, has
    // stricter ones for its halves).
    static double pageBend(const cv::Mat &page, bool crop = false);
    // pageBend is finite.
    static bool laserPageStraight(const cv::Mat &page, bool crop = false);
    // Dark pixels (base, shadow or print) in more than a twentieth of a strip 1.5 % of the page
    // wide along any side, past the side's own 3 pixels (an edge may graze the base): the
    // base inside a page's corners, or print cut at a side.
    static bool darkAtSides(const cv::Mat &page);
    // The worst pageBend of the pages of a result: left and right, or without them the two
    // halves of whole; infinity with no picture. *darkSides (when given): darkAtSides of any
    // of them. Results of either book path are judged alike by it.
    static double pagesBend(const cv::Mat &whole, const cv::Mat &left, const cv::Mat &right,
                            bool *darkSides = nullptr);

    // Single-point depth forms with this object's calibration.
    float calSreenHeight(float u, float v, const float *plane);
    float screenToHeight_SpaceH(float u, float v, const float *plane);
    SPACEPoint screenToSpace_OnePt(float u, float v, float Z);
    SPACEPoint screenHeight_XYSpace(float u, float v, float Z);

    cv::Mat photo; // the current long-path run's photo (shared pixels)
    float workScale = 0.0f; // working height / photo rows
    // The pages' upright frames: a point of the upright picture left of uprightSplit is the
    // left page's, and photoFromUpright[page] takes it back into the photo. The remap reads
    // the photo through them rather than a turned copy of it (one resampling less). No turn
    // when uprightSplit is below 0.
    cv::Matx23d photoFromUpright[2];
    float uprightSplit = -1.0f;
    // How much larger than the photo shows them the last remap drew the pages.
    float oversample = 1.0f;
    // How much larger than the photo shows them its pages are drawn: twice on photos up to
    // 3 MP, falling to the photo's own scale at 7.7 MP.
    static float oversampleFor(const cv::Mat &photo);
    PointFUN pointFun;
    MathFun1 mathFun;
    ImageDellFun1 imageFun;
    BookDetectFun bookDetect;
    BorderDetectFun borderDetect;
    int leftEdgeCut = 0; // valid only where the run's edgeCutFlags element is 0
    int rightEdgeCut = 0;

private:
    // The flattening through the laser curves (imageDell_N without the crop).
    int longPath(cv::Mat noLaserFrame, cv::Mat laserFrame, cv::Mat photo, cv::Mat &outWhole,
                 cv::Mat &outLeft, cv::Mat &outRight, int splitPages, int *pageInfo, int cutMode,
                 int blankCheck, bool useCot, int fillMode);
    int shortPath(cv::Mat photo, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                  bool useCot, bool *noContour);
    void refineMaskK9Z(cv::Mat redMask, cv::Mat diff);
};

// The library's one laser path object, and the lock that both book exports (with and without
// laser lines) hold for a whole run.
RedLineDell &laserPath();
std::mutex &laserPathMutex();
