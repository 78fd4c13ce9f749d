// The worker of the book path without laser lines: from the upright cut of an open book it
// finds the spine, splits the spread into its pages, flattens each page in perspective-warped
// strips between its traced top and bottom edges, trims the borders, checks for blank pages
// and returns the pages apart or side by side.
//
// State: pageBox and sourceImage hold the current call's page region and photo; the library
// keeps one instance (gRoughDetect in ortelio.cpp) and calls it from one thread at a time.
// The object also keeps its large work pictures (page masks, canvases, enhancement planes)
// between calls and reuses them: a fresh picture of this size costs more in page faults
// than the work done on it. Nothing else is kept between calls.
//
// Edge profiles are int arrays with one row per page column (-1: no edge found). A left page
// has its outer edge at column 0 and the spine at its last column; a right page the reverse.
// Boxes follow the library's legacy angle convention (RotatedBox).
//
// Implemented by step: detect.cpp (front end: width gate, working picture, brightness test,
// the two finger paths), pagecut.cpp (page contour, cut and deskew), fingererase.cpp
// (finger erasing without finger cots), roughdetect.cpp (object, helpers), spread.cpp
// (spread analysis and split), flatten.cpp and flatten_edges.cpp (strip flattening), bells.cpp
// (edge smoothing), finaladjust.cpp (trimming and border cut), pagefinish.cpp (blank check,
// combination, enhancement).
#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

// Rotation record of the page box: where the unturned page region lies in the source photo.
struct ImageRotateInfo
{
    int halfWidth = 0;
    int halfHeight = 0;
    int originX = 0;
    int originY = 0;
    float rotation = 0.0f; // radians, [0, 6.2832)
    float sinRotation = 0.0f;
    float cosRotation = 1.0f;
};

// What the front end of one call found: the cut pictures and their rectangles. Working
// coordinates are those of the photo scaled by workScale; the cuts are upright.
struct PageCut
{
    int code = 0; // 0: fullCut holds the page region; -1: no page
    double workScale = 0.0;
    cv::Mat workImage;
    cv::Mat cutImage; // working cut (path without cots)
    cv::Rect cutRect; // working cut in its turned frame (path without cots)
    cv::Mat leftStrip; // finger masks of the edge strips, working size (path without cots)
    cv::Mat rightStrip;
    // The page region at full resolution, fingers painted out; from detectPageCut on the
    // worker's kept buffer, valid until its next call.
    cv::Mat fullCut;
    // Lean: the page region in grey, cut as the split cuts it (pageCutGrey); a kept buffer.
    cv::Mat greyCut;
    int fingerCount = 0;
};

class RoughDetect
{
public:
    RoughDetect();
    ~RoughDetect();

    // --- front end ---------------------------------------------------------------------------
    // photo (8-bit BGR or BGRA) copied into own (BGR, of its size), and with it, for a photo
    // of even sides, the half-size grey the spread is judged on, and the working picture where
    // it is a sample of the photo's pixels: detect on own takes them.
    void takePhoto(const cv::Mat &photo, cv::Mat own);
    // src: 8-bit BGR; its pixels become sourceImage and are written (finger repaint), so the
    // caller passes pixels of its own. Outputs and pageInfo are written only by bookSpread.
    // Returns 0 when the photo went through bookSpread or is 800 columns or narrower, -1 when
    // no page came out of the front end.
    int detect(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight, int splitPages,
               int *pageInfo, int cutMode, int blankCheck, int fillFingers, bool useCot);
    // The front end of detect after its width gate: boxes reset, sourceImage = src, the
    // working picture, brightness test, finger removal and both cuts.
    PageCut detectPageCut(cv::Mat src, int fillFingers, bool useCot);
    // detectPageCut, or with forErase the front end without finger cots: boxes kept, the mask of
    // binaryzation_Globle, no frame checks, an empty working cut not refused. lean: the full
    // cut holds only its finger strips (its other columns are left as they were) and greyCut
    // the page region for the spread, from the repaired photo (the cot path ignores it).
    PageCut pageCut(cv::Mat src, int fillFingers, bool useCot, bool forErase, bool lean);
    // Size of the working picture: 800 / cols times the photo's, truncated (1078 -> 799).
    static cv::Size workSize(cv::Size photo, double *workScale);
    // Share of bright pixels (max channel above 70) in the centre window, against 0.49 of
    // the picture's area.
    static float centreBrightness(cv::Mat workImage);
    // The cot detector's book box turned into the cut box (working units): a quarter turn
    // below -45 degrees (width truncated), 5 rows taller.
    static cv::RotatedRect cotCutBox(cv::RotatedRect bookBox);
    // False when the largest region of the working page mask is no book inside the frame: it
    // covers nearly the whole frame or touches all four borders (a light desk, a sheet or
    // white filling the frame).
    static bool bookShapedRegion(cv::Mat pageMask);
    // False when the page mask lies along a frame border for more than 3 % of it: the page
    // outline can't be traced on that side.
    static bool outlineInFrame(cv::Mat pageMask);
    // work(0) and work(1) (left and right), at once on OpenCV's threads when atOnce, else one
    // after the other.
    static void bothSides(bool atOnce, const std::function<void(int)> &work);

    // --- page contour, cut and deskew ----------------------------------------------------------
    // Minimum-area box (legacy angles) of the contour with the largest upright bounding box;
    // all zero without one. The mask's pixels may be overwritten.
    cv::RotatedRect counterDetect(cv::Mat mask);
    // Whole-degree deskew angle of a contour box: a in [-45, 45) truncated; *width and
    // *height receive the box's sides along and across that angle.
    static int cutAngle(cv::RotatedRect box, float *width, float *height);
    // The working cut: turns fingerLabels upright in place (but for the columns between the
    // cut's outer eighths, left 0: the finger strips read the labels beside the cut and in
    // those eighths only; pageMask is only read), returns the cut region turned likewise, a
    // picture of its own (empty when the cut is empty), and writes *cutBox (centre: the cut's
    // centre in workImage's unturned frame; angle: whole degrees) and *cutRect (the cut in the
    // frame turned about that centre).
    cv::Mat imageCutandAdjust(cv::Mat workImage, cv::Mat pageMask, cv::Mat fingerLabels,
                              cv::RotatedRect contourBox, cv::RotatedRect *cutBox,
                              cv::Rect *cutRect);
    // The page region of src turned about cutBox's centre, cut by cutRect (the photo's last
    // row and column never belong to it); sets pageBox. A picture of its own; src unchanged.
    cv::Mat imageCutandAdjustDirection(cv::Mat src, cv::RotatedRect cutBox, cv::Rect cutRect);
    // Not on the book path. Of a one-channel mask: *firstColumn and *lastColumn the first and
    // last columns holding a set pixel; *leftLine the first column from there (before the
    // last) set in both the top and the bottom 15 % band whose eight columns onwards hold more
    // than 25 * (cols / 600) + 25 band pixels, *rightLine the same from the last column
    // inwards; 0 for what is not found.
    void imageCutandAdjust_findLRBorderline(cv::Mat mask, int *leftLine, int *rightLine,
                                            int *firstColumn, int *lastColumn);
    // Not on the book path. The book of image cut out upright by its page mask (one channel,
    // image's size): the left and right page edges from the middle column outwards by the
    // mask's column heights, the tilt from the slanted outer side beyond the right edge
    // (mask and image turned about their centre by it, edges found again), then the rows
    // from the highest set row to the lowest between the edges. A picture of its own; empty
    // when the mask holds no page or the pictures don't match.
    cv::Mat getCounter(cv::Mat mask, cv::Mat image);
    // gray(r, c) = max(B, G, R) of colour(r, c), written into gray's pixels.
    void getMaxThroughValue(cv::Mat colour, cv::Mat gray);
    int getRectWhitePiexNum(cv::Mat mask, int x0, int x1, int y0, int y1);
    // Grey above 25, median 3, two erosions, two dilations with a 5 x 3 rectangle.
    cv::Mat binaryzation_Globle(cv::Mat image);
    // Iterative mean threshold of histogram bins first .. end - 1.
    int BasicGlobalThreshold(const int *histogram, int first, int end);
    // Deep copy of the box around the values above 30 of a one-channel picture; its left and
    // top go to *left and *top.
    cv::Mat cutImageBorder(cv::Mat grey, int *left, int *unusedRight, int *top, int *unusedBottom);

    // --- finger erasing without finger cots ----------------------------------------------------
    // Skin regions of workImage away from the page's centre band (or touching a side) are cut
    // out of pageMask and numbered in the returned labels; *fingerCount counts them.
    cv::Mat fingerErase_TotalRigion(cv::Mat workImage, cv::Mat pageMask, int *fingerCount);
    // True when contour contourIndex reaches into pageMask's page box with more than 120
    // (eroded) pixels and under 35 % of itself.
    bool fingerLegalDetect(cv::Mat pageMask, const std::vector<std::vector<cv::Point>> &contours,
                           int contourIndex);
    // Finger mask of cutImage's columns startX .. endX - 1 (the strip's size).
    cv::Mat fingerErase_RigionDetect(cv::Mat cutImage, cv::Mat fingerLabels, cv::Rect *cutRect,
                                     int *fingerCount, int startX, int endX);
    // The label (0 counted too) under most contour points; 0 under 10 % of them.
    int getFingerContourIndex(cv::Mat fingerLabels, const std::vector<cv::Point> &contour,
                              int offsetX, int offsetY, int labelCount);
    // Paints each finger region of stripMask (mask columns from startX of fullCutImage, rows
    // of the middle search window) out of fullCutImage, and through pageBox out of
    // sourceImage: per column, the region grown by its own margin becomes a ramp between the
    // paper colours above and below it.
    void fingerErase_RigionFill(cv::Mat fullCutImage, cv::Mat stripMask, int startX, int endX);
    // One column span as a colour ramp from topRow's to bottomRow's colour, spanLength rows
    // from topRow, in image and in sourceImage.
    void interpolationY(cv::Mat image, int spanLength, int column, int topRow, int bottomRow);
    // Rows topRow .. lastRow of a column as a ramp from start to end (over spanLength rows;
    // 0: the span's own length), in image and through pageBox in sourceImage.
    void paintSpan(cv::Mat image, int column, int topRow, int lastRow, cv::Vec3b start,
                   cv::Vec3b end, int spanLength = 0);
    // Paper colour of rows fromRow .. toRow - 1 of a column: the mean of their brighter half.
    static cv::Vec3b paperBeside(cv::Mat image, int column, int fromRow, int toRow);
    float fingerErase_TotalRigionRedRatio(cv::Mat image, cv::Mat mask);
    void fingerErase_TotalRigionIn(cv::Mat workImage, cv::Mat pageRegion, cv::Mat handMask,
                                   int *topLine, int *bottomLine, int outerColumn, int cutColumn,
                                   int stripWidth, bool leftSide);

    // --- spread analysis and page split ------------------------------------------------------
    // spreadImage: upright cut of the open book (8-bit BGR). Writes the outputs (deep copies)
    // and, with blankCheck 1, pageInfo[0..1]. A spread under 24 columns or 10 rows writes
    // nothing, nor do pages that fail the flat page checks (book/flatpage.h). Reads pageBox
    // and sourceImage; neither is changed.
    void bookSpread(cv::Mat spreadImage, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                    int splitPages, int *pageInfo, int cutMode, int blankCheck);
    // Replaces short or far-off segments of a profile's middle window by neighbouring levels.
    void adjustIllegalPoint(int *values, int valueCount, float halfSpanRatio);
    // Spine column where the profile forms a V near the middle; 0 when none.
    int getBookMedianPosion(cv::Mat image, int *values, bool isTopEdge);
    // The same for a profile of cols entries.
    static int spineColumn(int cols, const int *values, bool isTopEdge);
    void imageSplitTwo(cv::Mat spreadMask, int spineTop, int spineBottom, int *topEdge,
                       int *bottomEdge, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                       int splitPages, int *pageInfo, int cutMode, int blankCheck);
    // True when the spine columns found on the two edges mark a gutter: the edges dip there
    // and no text line crosses a band about them.
    bool isGutter(cv::Mat spreadImage, const int *topEdge, const int *bottomEdge, int spineTop,
                  int spineBottom);
    // A cut without a gutter as one flat sheet: turned upright by its traced edges and cut
    // inside them (a view of a picture of its own); empty when the edges are not straight or
    // the text runs down the cut (a turned book). *turnedBy receives the turn in degrees.
    cv::Mat wholeSheet(cv::Mat spreadImage, const int *topEdge, const int *bottomEdge,
                       double *turnedBy = nullptr);
    // *box (a sheet's box in its upright picture) less the dark lines along its sides that
    // sheet, the picture in that box, holds: the desk, the corners of the turn.
    static void trimDarkSides(const cv::Mat &sheet, cv::Rect *box);
    // Spine of an already flat spread: first column with a dark gap at top and bottom.
    int getBookMedianPosion_AlreadySpread(cv::Mat image);

    // --- strip flattening of one page --------------------------------------------------------
    // The flattened page (a view of this side's kept canvas, valid until the next call for
    // the same side), the page itself for a tall page whose
    // canvas would more than double its width, or empty when the page is too small or its
    // edges are not traced.
    cv::Mat bookspreadPiexMappedTest1(cv::Mat pageView, bool isLeftPage, int cutMode);
    void bookHorizionBorderCalByRake(int *topEdge, int *bottomEdge, int columnCount,
                                     bool isLeftPage, int *rakeColumn);
    // Running median taking element h + 1 of each descending window (MathFun1's).
    void smoothArray_Median(int *values, int valueCount, int windowSize);
    // Polyline through every fifth entry of the middle, trend-breaking samples left out.
    void smoothArray_Linear(int *values, int valueCount);
    void getLRBorderLegal(cv::Mat mask, int *topEdge, int *bottomEdge, bool isLeftPage);

    // --- bell-curve smoothing of page edges ----------------------------------------------------
    void smoothLineByBells(int *topEdge, int *bottomEdge, int columnCount, bool isLeftPage);
    // Profile with the outer edge at index 0 and the spine at the last index.
    void smoothLineByBell(int *edgeProfile, int columnCount, bool isBottom);
    // One point per integer column from the start to just before the end, then the end.
    std::vector<cv::Point2f> drawBellLine(cv::Point2f startPoint, cv::Point2f endPoint,
                                          cv::Point2f control1, cv::Point2f control2);
    void smoothArray_Guass(int *values, int valueCount, int aperture);

    // --- final adjustment and border cut -------------------------------------------------------
    // A view of pageImage; on the left page the last kept column of the first and last
    // markRows rows is painted black (in pageImage's pixels).
    cv::Mat bookFinalAdjust(cv::Mat pageImage, int edgeMargin, int markRows, bool isLeftPage,
                            int cutMode, bool rakeCutDone);
    // Column of pageGrey at the inner limit of the outer border zone. Blurs pageGrey's search
    // band in place.
    int bookBorderCut(cv::Mat pageGrey, bool isLeftPage);
    // Older border search; only the first picture and the flag are read.
    int bookBorderCut(cv::Mat grey, cv::Mat unused, int *unusedOut, bool isLeftPage);

    // --- blank check, combination, picture helpers ---------------------------------------------
    bool isWhitePaper(cv::Mat page, int firstColumn, int endColumn);
    cv::Mat conbineLRImage(cv::Mat leftPage, cv::Mat rightPage);
    // In place: brighter paper, deeper ink, saturation times 1.18.
    void lightEnhance(cv::Mat page);

    ImageRotateInfo getImageRotateInfo();
    cv::Point2f getMappedStartPoint(ImageRotateInfo info, float x, float y);
    cv::Point2d getMappedOrginPoint(float x, float y, ImageRotateInfo info);
    bool isColorMat(cv::Mat image, int margin);
    void colorTransArr(int *table, int a, int b);
    // Integer mean and mean absolute deviation of a block; 0 for an empty block.
    int blockAvr(cv::Mat image, int x, int y, int w, int h);
    int blockVariance(cv::Mat image, int x, int y, int w, int h, int mean);
    void imageCubMapped(cv::Mat image, int x, int y, double, double, int value);
    double CatMullRomInterpolation(double t);
    void bilinearInterPolate(cv::Mat src, cv::Mat dst, cv::Point p, float x, float y);
    // kernel: room for 2r + 1 taps, normalised to sum 1; left alone for sigma <= 0.
    void generateGaussianKeneral(int r, float sigma, float *kernel);
    void matScaleShow(cv::Mat image, double scale, char *title); // the library shows nothing
    cv::Mat test();
    void cutUnContentBorder(cv::Mat, cv::Mat, bool);
    cv::Point2f getRotatePosition(float r, float a);

    // Work pictures kept between calls, one per use.
    // The right page's slots follow the left page's: the two pages are worked on at once.
    enum ScratchSlot {
        kSpreadMask,
        kTurnedCut,
        kLeftCanvas,
        kRightCanvas,
        kValue,
        kBlankGrey,
        kValueRight,
        kBlankGreyRight,
        kFullCut,
        kFlatGrey,
        kFlatGreyRight,
        kGreyCut,
        kGreyPhoto,
        kHalfColour,
        kTurnGrey,
        kTraceGrey,
        kTraceEdges,
        kSlots
    };
    // A continuous rows x cols picture of type on the slot's buffer (grown when too small);
    // its contents are whatever the slot last held. Valid until the slot is asked for again.
    cv::Mat scratch(ScratchSlot slot, int rows, int cols, int type);
    // Frees everything kept between calls (work pictures, the photo and its working
    // picture); the next call makes them again.
    void releaseKept();
    // imageCutandAdjustDirection, the cut on the kFullCut buffer when kept. With parts, only
    // those rectangles of the cut are turned, its other pixels left as they were.
    cv::Mat turnedPageCut(cv::Mat src, cv::RotatedRect cutBox, cv::Rect cutRect, bool kept,
                          const std::vector<cv::Rect> &parts = {});

    // Deskewed page region of the current call in sourceImage (legacy convention).
    cv::RotatedRect pageBox;
    // Read only by getImageRotateInfo; zero on the book path.
    cv::RotatedRect adjustBox;
    // The current call's photo: the export's own copy. The finger repaint of the path
    // without cots writes into it; the split and the flattening read it.
    cv::Mat sourceImage;

private:
    // A page of a turned cut: toPage maps photo points to page points. Only the rows the
    // edge trace reads are turned ahead, in grey (traceRows); the strips are warped straight
    // from the photo, so the page's pixels are resampled once.
    struct TurnedPage
    {
        cv::Mat photo;
        cv::Matx23f toPage;
    };
    // Where a page's edges lie at most: its top edge above row top, its bottom edge below
    // row bottom (-1: anywhere in the edge bands).
    struct EdgeLimits
    {
        int top;
        int bottom;
        // The edge dips deepest at the spine (a page curled into the gutter): the trace band
        // follows it beyond its usual depth.
        bool deepTop;
        bool deepBottom;
    };
    // Rows [0, *topTo) and [*bottomFrom, rows) of a page are those its edge trace reads,
    // within limits; *topTo == *bottomFrom == rows when the bands meet.
    static void traceRows(int rows, int *topTo, int *bottomFrom,
                          EdgeLimits limits = { -1, -1, false, false });
    // The limits of the two pages of the cut toCut makes (photo to cut points), split at
    // splitColumn, from the spread's edge profiles (of pageBox's own cut) carried into it with
    // a margin.
    void edgeLimits(const cv::Matx23f &toCut, int splitColumn, int profileCount, const int *topEdge,
                    const int *bottomEdge, int rows, EdgeLimits *limits) const;
    // The box of source pixels that area (of target pixels) comes from through toSource
    // (target to source points), widened by reach pixels on every side.
    static cv::Rect sourceBox(const cv::Matx23d &toSource, const cv::Rect2d &area, int reach);
    // Rows [rowFrom, rowTo) of page (BGR) turned out of the photo (bicubic, black outside it).
    static void turnRows(const TurnedPage &turned, cv::Mat page, int rowFrom, int rowTo);
    // One page on its way through the flattening (bookspreadPiexMappedTest1). The caller fills
    // the first members; flattenPages fills the rest. With turned, view is grey and its rows
    // the edge trace reads (traceRows with limits) are turned out of the photo; the strips are
    // mapped straight from the photo. The edges are searched for within limits. With wantGrey,
    // grey receives the page's grey (on this side's kept buffer). With freshResult the result
    // is a new picture of its own, the enhancement writing into it; else a view of a kept
    // buffer.
    struct PageFlat
    {
        cv::Mat view; // BGR; with turned, grey and its trace rows still to be turned
        bool isLeft = true;
        int cutMode = 0;
        bool turned = false;
        TurnedPage source; // with turned
        EdgeLimits limits { -1, -1, false, false };
        bool wantGrey = false;
        bool freshResult = false;
        bool lyingFlat = false; // a book pressed flat: its strips are not widened
        bool turnOnly = false; // its lines a turn and shift of the photo (keepPixels)

        bool failed = false; // no page comes out
        bool finished = false; // result is final (a tall page left unflattened)
        cv::Mat page; // the columns flattened
        int H = 0;
        int W = 0;
        int firstColumn = 0; // of page in view
        int topTo = 0;
        int bottomFrom = 0;
        cv::Mat traceGrey[2]; // smoothed, of the rows each edge's trace reads
        cv::Mat edges[2]; // of traceGrey
        std::vector<int> top;
        std::vector<int> bottom;
        long edgeSum[2] = { 0, 0 }; // of the traced rows of each edge, between the ends
        int edgeCount[2] = { 0, 0 };
        bool rakeCutDone = false;
        // Per canvas column x and y of the line it is mapped from: the point at row 0 and
        // the step per row.
        std::vector<float> lineStart[2];
        std::vector<float> lineStep[2];
        std::vector<int> uncovered; // canvas columns no strip reaches
        cv::Mat canvas;
        cv::Mat value; // the canvas's largest channel
        cv::Mat result; // the trimmed page, a view of canvas (or with freshResult its own)
        cv::Mat enhanced; // where the enhancement writes result
        cv::Mat resultValue;
        cv::Mat grey; // the grey the checks read (enhancefast.h), with wantGrey
    };
    // The flattening of count pages, each step for all of them at once: the trace rows'
    // turn, the edge traces, the strip lines, the remap, the trim and the enhancement.
    void flattenPages(PageFlat *pages, int count);
    // One edge of a page (0 top, 1 bottom) traced, and smoothed as far as it goes alone.
    void traceEdge(PageFlat &p, int edge);
    // A traced edge of a page's columns mended and smoothed as far as it goes alone; sum and
    // count receive its traced rows' between the ends (too few: the rest is left undone).
    void smoothTrace(std::vector<int> &C, bool bottom, bool isLeft, int cutMode, long *sum,
                     int *count);
    // Both edges finished together, then the strip lines and the canvas.
    void stripLines(PageFlat &p);
    // A page lying flat whose lines (over the canvas's h rows, columns squared to the rows)
    // all stay within a few pixels of one turn and shift of the photo: its lines set to that
    // motion (a whole-pixel shift where the lines as they are stay as near one).
    static void keepPixels(PageFlat &p, double h);
    // Canvas rows [r0, r1) mapped from the page, with their largest channel.
    static void remapRows(const PageFlat &p, int r0, int r1);
    // Rows [r0, r1) of an enhanced page (see enhancePage); value is the page's largest
    // channel, grey (when of the page's size) receives the grey the checks read.
    static void enhanceRows(cv::Mat page, const cv::Mat &value, cv::Mat grey, int r0, int r1);
    // A profile of a half-size picture (rows per column, -1 none) carried over to the columns
    // of full from firstColumn on (full column j lies at half column (j + firstColumn - 0.5) / 2
    // - firstColumn / 2) and to its rows (doubled, plus rowBias, within [0, rows)).
    static void halfProfile(const std::vector<int> &half, int firstColumn, int rowBias, int rows,
                            std::vector<int> &full);
    // sourceImage at half size in grey (area mean), on a kept buffer of the half photo's size
    // of which only part (in half photo pixels) is made; empty for a photo under 2 x 2.
    cv::Mat halfPhoto(cv::Rect part);
    // Half photo pixels of part (within the half photo of an even-sided sourceImage) made.
    void halfGreyPart(cv::Rect part);
    // The half rectangle about the photo pixels the finger fill repaints for the cut's columns
    // [x0, x1) and rows rows: made again from the repaired photo.
    void halfGreyRepaint(int x0, int x1, cv::Range rows);
    // Paints the photo (the worker's own) and, when halfGrey, its half grey in the base's dark
    // outside the book's region of the working picture and a pixel about it, and on the
    // working pixels of things (if not empty) whatever lies about them.
    void paintAboutBook(cv::Mat photo, const cv::Mat &region, bool halfGrey,
                        const cv::Mat &things = cv::Mat());
    // The part of the page cut toCut makes (photo to cut points) at half size in grey, turned
    // out of the half photo into cut (of the half cut's size).
    void halfCutPart(const cv::Matx23f &toCut, cv::Mat cut, cv::Rect part);
    // bookSpread on spreadImage (BGR), or with pageFrameGrey on pageCutGrey's picture (the
    // colour cut then made when needed); the pages' edges are traced at full size either way.
    void spreadPages(cv::Mat spreadImage, cv::Mat colour, bool pageFrameGrey, cv::Mat &outWhole,
                     cv::Mat &outLeft, cv::Mat &outRight, int splitPages, int *pageInfo,
                     int cutMode, int blankCheck);
    // imageSplitTwo for a spread of spreadSize; lyingFlat for a book pressed flat (split at
    // its gutter's shadow, its edges straight).
    void splitTwo(cv::Size spreadSize, int spineTop, int spineBottom, int *topEdge, int *bottomEdge,
                  cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight, int splitPages,
                  int *pageInfo, int cutMode, int blankCheck, bool lyingFlat = false);
    // The split's page cut of sourceImage by pageBox turned by angle degrees about pageBox's
    // truncated centre: *region its rows and columns in the photo, *toCut the map from photo
    // to cut points. False when the region is empty.
    bool pageFrame(double angle, cv::Rect *region, cv::Matx23f *toCut) const;
    // That cut at pageBox's own angle, at half size in grey (on a kept buffer; half pixel i
    // stands for pixels 2i and 2i + 1), or at full size in colour (a picture of its own);
    // empty when there is none.
    cv::Mat pageCutGrey();
    cv::Mat pageCutColour();
    // lightEnhance and isWhitePaper on the buffers of one page side. enhancePage takes the
    // page's largest channel from value when it is a plane of the page's size (else works it
    // out) and writes the enhanced page's grey into grey when that is of the page's size.
    void enhancePage(cv::Mat page, bool rightSide, cv::Mat value = cv::Mat(),
                     cv::Mat grey = cv::Mat());
    // value(r, c) = max(B, G, R) of colour(r, c).
    static void largestChannel(const cv::Mat &colour, cv::Mat value);
    bool whitePaper(cv::Mat page, int firstColumn, int endColumn, bool rightSide);

    cv::Mat scratch_[kSlots];
    // The photo whose half grey takePhoto made, until pageCut takes it; then whether the half
    // photo buffer holds sourceImage's half grey whole (while pageCutGrey reads it).
    const uchar *halfMadeFor_ = nullptr;
    bool halfWhole_ = false;
    // The working picture takePhoto made with the copy, for the photo it copied into.
    cv::Mat workMade_;
    const uchar *workMadeFor_ = nullptr;
    // pageCut's second try on a book whose outline ran into the frame's border: the page mask
    // without the bright things along the borders (bookregion::withoutEdgeThings).
    bool withoutEdgeThings_ = false;
    // detect's second try on a photo that gave no page: the page mask without thin lines.
    bool thinThingsApart_ = false;
};
