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
// Implemented by step: roughdetect.cpp (object, helpers), spread.cpp (spread analysis and
// split), flatten.cpp and flatten_edges.cpp (strip flattening), bells.cpp (edge smoothing),
// finaladjust.cpp (trimming and border cut), pagefinish.cpp (blank check, combination,
// enhancement).
#pragma once

#include <opencv2/core.hpp>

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

class RoughDetect
{
public:
    RoughDetect();
    ~RoughDetect();

    // --- spread analysis and page split ------------------------------------------------------
    // spreadImage: upright cut of the open book (8-bit BGR). Writes the outputs (deep copies)
    // and, with blankCheck 1, pageInfo[0..1]. A spread under 24 columns or 10 rows writes
    // nothing. Reads pageBox and sourceImage; neither is changed.
    void bookSpread(cv::Mat spreadImage, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                    int splitPages, int *pageInfo, int cutMode, int blankCheck);
    // Replaces short or far-off segments of a profile's middle window by neighbouring levels.
    void adjustIllegalPoint(int *values, int valueCount, float halfSpanRatio);
    // Spine column where the profile forms a V near the middle; 0 when none.
    int getBookMedianPosion(cv::Mat image, int *values, bool isTopEdge);
    void imageSplitTwo(cv::Mat spreadMask, int spineTop, int spineBottom, int *topEdge,
                       int *bottomEdge, cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                       int splitPages, int *pageInfo, int cutMode, int blankCheck);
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
        kBackground,
        kBlankGrey,
        kValueRight,
        kBackgroundRight,
        kBlankGreyRight,
        kSlots
    };
    // A continuous rows x cols picture of type on the slot's buffer (grown when too small);
    // its contents are whatever the slot last held. Valid until the slot is asked for again.
    cv::Mat scratch(ScratchSlot slot, int rows, int cols, int type);

    // Deskewed page region of the current call in sourceImage (legacy convention).
    cv::RotatedRect pageBox;
    // Read only by getImageRotateInfo; zero on the book path.
    cv::RotatedRect adjustBox;
    // The current call's photo (shares the caller's pixels; the book path never writes it).
    cv::Mat sourceImage;

private:
    // lightEnhance and isWhitePaper on the buffers of one page side.
    void enhancePage(cv::Mat page, bool rightSide);
    bool whitePaper(cv::Mat page, int firstColumn, int endColumn, bool rightSide);

    cv::Mat scratch_[kSlots];
};
