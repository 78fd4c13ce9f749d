// The book-analysis object: the calibration of each scanner model, a tangent table for the
// laser path's tilt estimate, and the finger detectors that both book paths run.
//
// Caller's thread only: setMachineParam rewrites the calibration in place, and every
// detector writes into the pictures it is given (cv::Mat headers sharing the caller's
// pixels). The detectors keep no state between calls.
//
// Implemented by concern: bookdetectfun.cpp (object, calibration, mask clearing),
// bookdetectfun_cot.cpp (contour-based detectors), bookdetectfun_innerfinger.cpp (finger
// windows), bookdetectfun_projection.cpp (projection-based detectors),
// bookdetectfun_region.cpp (finger regions in the book's edge strips),
// bookdetectfun_fill.cpp (painting the regions out).
#pragma once

#include "core/imagedellfun1.h"
#include "core/mathfun.h"
#include "core/pointfun.h"
#include "laser/laserrecords.h"

#include <opencv2/core.hpp>

#include <vector>

// The finger strips of one book, handed from region detection to filling. Coordinates are
// in the deskewed frame (the book box upright) until a detector rescales them.
struct BookRectInfo
{
    float angle; // deskewing rotation in degrees
    int width; // book width and height in the deskewed frame
    int height;
    int left; // first book column
    int leftInner; // one past the left strip
    int rightInner; // first column of the right strip
    int right; // one past the last book column
    int top; // rows of both strips: [top, bottom)
    int bottom;
    float centerX; // book box centre, the centre of the deskewing
    float centerY;
};

class BookDetectFun
{
public:
    BookDetectFun();
    ~BookDetectFun();
    BookDetectFun(const BookDetectFun &) = delete;
    BookDetectFun &operator=(const BookDetectFun &) = delete;

    // --- calibration ---
    // Stores type; 0, 1 and 2 load that model's calibration, other values keep the last one.
    // Always ends by refreshing laserPlanesF.
    void setMachineParam(int type);
    void calScreenToSpaceParam();
    // Clears both masks (8-bit, at least fingerMask's size) where fingerMask is above 100.
    void eraseBookFingerRegion(cv::Mat fingerMask, cv::Mat clearMaskA, cv::Mat clearMaskB);

    // --- finger detectors ---
    // srcImage: the photo (8-bit BGR). smallImage: the photo at fingerMask's size.
    // fingerMask: 8-bit, allocated; its size sets the working size and it receives the
    // finger mask (non-zero on fingers). maskScale: fingerMask's size / srcImage's size.
    // fillMode 1 paints the fingers out of smallImage and srcImage.
    // Returns the book box without the fingers in fingerMask coordinates, angle in [-90, 0);
    // all zero when no book was found.
    cv::RotatedRect detectFingerCot(cv::Mat srcImage, cv::Mat smallImage, cv::Mat fingerMask,
                                    float maskScale, int fillMode);
    cv::RotatedRect detectFinger(cv::Mat srcImage, cv::Mat smallImage, cv::Mat fingerMask,
                                 float maskScale, int fillMode);
    // Machine type 2: the same with an Otsu front end.
    cv::RotatedRect detectFingerCot_K9Z(cv::Mat srcImage, cv::Mat smallImage, cv::Mat fingerMask,
                                        float maskScale, int fillMode);
    cv::RotatedRect detectFinger_K9Z(cv::Mat srcImage, cv::Mat smallImage, cv::Mat fingerMask,
                                     float maskScale, int fillMode);

    // --- steps of the contour-based detectors ---
    // Row where the filled gap contour is first met, scanning the columns of gapRect from
    // 7 pixels inside the chosen end; *borderRow is left alone when nothing is met.
    void getFingerTBBorder(cv::Mat gapImage, const std::vector<cv::Point> &gapContour,
                           cv::Rect gapRect, bool fromBottom, bool fromRight, int *borderRow);
    // Mask (innerImage's size) of the finger reaching into a window beside the book edge.
    cv::Mat getInnerFinger(cv::Mat innerImage, cv::Mat outerImage, bool cotColours, bool leftSide);
    // Minimum-area box of the contour with the largest upright bounding box; zero when none.
    cv::RotatedRect counterDetect(cv::Mat mask);

    // --- finger regions and filling ---
    // Deskews and relabels candidateMask in place; returns the deskewed finger mask of the
    // two edge strips, fills *rectInfo and sets fingerSides[0] / [1] for fingers found.
    cv::Mat fingerErase_RigionDetect(cv::Mat candidateMask, cv::RotatedRect bookBox,
                                     BookRectInfo *rectInfo, bool *fingerSides);
    // The label (1 .. labelCount-1) under most contour points; 0 under 10 % of them.
    int getFingerContourIndex(cv::Mat labelImage, const std::vector<cv::Point> &contour,
                              int offsetX, int offsetY, int labelCount);
    // Paints the regions of regionMask out of image (picture frame, regionMask's size /
    // fillScale) for the sides flagged in fingerSides, each connected region on its own.
    void fingerErase_RigionFill(cv::Mat image, cv::Mat regionMask, BookRectInfo rectInfo,
                                float fillScale, bool *fingerSides);
    // One repaired column: a colour ramp of spanLength pixels along the deskewed column
    // turned back into the picture frame; written pixels are appended to points. The ramp
    // runs between the colours at both ends, or, with paperSamples, between the paper colours
    // of that many pixels beyond each end.
    void interpolationY(cv::Mat image, int spanLength, int column, int topRow, int bottomRow,
                        BookRectInfo rectInfo, std::vector<cv::Point> *points,
                        int paperSamples = 0);
    // Softens the bounding box of points with a blurred copy, most at the box centre.
    void finderBoderSmooth(cv::Mat image, const std::vector<cv::Point> &points);

    // --- steps of the projection-based detectors ---
    // Finds the hand zones beside the book, clears them from pageMask and returns their mask.
    cv::Mat fingerErase_TotalRigion(cv::Mat workImage, cv::Mat pageMask);
    void fingerErase_TotalRigionIn(cv::Mat workImage, cv::Mat pageRegion, cv::Mat handMask,
                                   int *topLine, int *bottomLine, int outerColumn, int cutColumn,
                                   int stripWidth, bool leftSide);
    // Skin share of the pixels where mask >= 201; 1.0 for 299 pixels or fewer.
    float fingerErase_TotalRigionRedRatio(cv::Mat image, cv::Mat mask);

    // --- laser lines (ortelio/laser/bookdetectfun_*.cpp) ---
    // Search rows of each laser line in five column bands of the deskewed mask; empty when
    // no usable band was found. rows is not used.
    std::vector<BookSearchPostionInfo> calRedLineVerticalSearchPs(cv::Mat redMask,
                                                                  cv::RotatedRect box, int *rows);
    std::vector<cv::Point> calRedLineVerticalSearchPsPart(cv::Mat deskewed, int x0, int x1, int y0,
                                                          int y1, int, int);
    void getSearchPositionIn(const std::vector<cv::Point> &runs, const cv::Point *reference,
                             cv::Point *out, int count, int yTop, int yBottom);
    void calBookLineHorizionBorder(cv::Mat picture, int *rows, BookHorizionLineInfo *borders,
                                   cv::RotatedRect box);
    float calBoxDegree(cv::RotatedRect box);
    // Fills the unset (-1) rows of the four line tables; returns each table's gaps.
    std::vector<std::vector<cv::Point>> redLineHugeDefectCompation(cv::Mat redMask, int **tables,
                                                                   cv::RotatedRect box,
                                                                   BookHorizionLineInfo *borders);
    cv::Point2f getBoxshortLineVec(cv::RotatedRect box);
    int calEffectInterval(cv::Mat lines, int *reference, int refLeft, int refLength,
                          const std::vector<int> &profile, cv::Point start, int span,
                          cv::Point2f across, cv::Point2f along, float sine);
    std::vector<cv::Point> redLineCenterDetect(cv::Mat mask2, cv::Mat redMask,
                                               std::vector<cv::Point> curve,
                                               const std::vector<cv::Point> &gaps, int leftX);

    // --- laser curve geometry (ortelio/laser/bookdetectfun_*.cpp) ---
    // Camera space: X right, Y down, Z the depth along the optical axis, in the unit of the
    // laser planes. Curve c of a list lies on laser plane 3 - offset - c.
    using Curves2f = std::vector<std::vector<cv::Point2f>>;
    using SpaceCurves = std::vector<std::vector<SPACEPoint>>;
    Curves2f vecsPt2Vecpt2f(const std::vector<std::vector<cv::Point>> &curves);
    // Coordinates divided by coordScale and truncated toward zero.
    Curves2f enlargeCurvesF(const Curves2f &curves);
    // Curves that would need a plane above plane 0 come back empty. A ray parallel to its
    // plane gives an infinite depth; callers check the depths.
    SpaceCurves imageCoorToSpaceF(const Curves2f &curves, int planeOffset);
    // Point j of every curve at depth j; points beyond the depth list are dropped.
    SpaceCurves imageCoorToSpaceByHeight(const SpaceCurves &curves,
                                         const std::vector<float> &depths);
    // Points before spineIndex turn by the left page's back angle, the rest by the right's.
    void spaceCurveRotate(SpaceCurves *curves, cv::Point2f pivot, int spineIndex,
                          const CenterLineInfo &spine);
    Curves2f imageCurveBackRotate(const Curves2f &curves, cv::Point2f pivot, int spineIndex,
                                  const CenterLineInfo &spine);
    float screenToHeight(float u, float v, const float *plane);
    cv::Point2f screenToHeight_Space(float u, float v, const float *plane, int);
    std::vector<std::vector<float>> calScreenCurveHeight(const Curves2f &curves, int planeOffset);

    // Spine of the open book from four curves (at least 50 points each) and the book mask;
    // writes a band of 255 into the mask around the spine. The photo is not read.
    CenterLineInfo centerLineDetect(const std::vector<std::vector<cv::Point>> &curves,
                                    cv::Mat bookMask, cv::Mat photo);

    // Text tilt of both pages next to the spine, into the record's page degree fields.
    void calExactDegreeForPage(cv::Mat photo, CenterLineInfo *info, cv::RotatedRect box);
    void calExactDegreeForPage_Center(cv::Mat feature, cv::Mat otsu, cv::Point2f spinePt,
                                      const cv::Point2f *corners, float *deg);
    float calLRPageDegree_Center(cv::Mat feature, int col, int top, int bottom, bool leftPage);
    void calExactDegreeForPage_Border(cv::Mat feature, cv::Mat, cv::Point2f spinePt,
                                      const cv::Point2f *corners, float *deg);
    // Tenths of a degree of the best edge line, positive leaning right going down; 10000
    // when not measured.
    float calLRPageDegree_Border(cv::Mat feature, int col, int top, int bottom, bool leftPage);
    float combineDegreeCenterAndBorder(float centre, float border);

    // Smoothing and per-column resampling of the rotated curves into the record.
    void redLineCB_Smooth(cv::Mat, SpaceCurves *imageCurves, SpaceCurves *spaceCurves,
                          cv::Point2f imageSpine, cv::Point2f spaceSpine, int spineIndex,
                          BookHorizionLineInfo *borders, CenterLineInfo spine,
                          CurveLinePostion *record);
    SpaceCurves redLine_Smooth(const SpaceCurves &curves, int spineIndex,
                               BookHorizionLineInfo *borders);
    std::vector<int> calDiffMoreOneVec(const std::vector<SPACEPoint> &curve, float *ys, int a,
                                       int b, int c);
    // The pages part at fold (a column of curves), or around spineIndex when fold is negative.
    void screenLineToInter(const Curves2f &curves, const SpaceCurves &spaceCurves,
                           CurveLinePostion *record, int spineIndex, float fold = -1.0f);
    void screenLineToInter_PerPage(const Curves2f &curves, const SpaceCurves &spaceCurves,
                                   SpaceCurves *out, std::vector<float> *depths, int, int first,
                                   int end);
    void smoothLineCenterRegion(float *ys, int, int spineIndex, bool left);

    // Book mask, text-line adjustment and book-outline adjustment of the page curves.
    cv::Mat calBookIMGBinary(cv::Mat photo);
    void accordCenterAdjustRedLine(cv::Mat photo, cv::Mat bookMask, CenterLineInfo,
                                   CurveLinePostion *curves, bool *pageFlags, bool leftPage);
    float accordCenterAdjustRedLine_ByPublish(cv::Mat photo, float centreRow, int firstCol,
                                              int lastCol);
    void accordBookborderAdjustRedLine_N(cv::Mat bookMask, cv::RotatedRect box,
                                         cv::Point2f imageSpine, CenterLineInfo spine,
                                         CurveLinePostion *curves, bool *pageFlags);
    bool calDiffBookBorderWithLastLine_N(cv::Mat mask, int *searchRows, float *upperDiff,
                                         float *lowerDiff, int, CurveLinePostion *curves,
                                         bool leftPage);
    void calAllLineShift(CurveLinePostion *curves, float *lowerDiff, float *upperDiff,
                         bool leftPage);

    // --- state ---
    int machineType = 0; // the value last given to setMachineParam
    cv::Mat bookImage;
    int tanTable[20][2000]; // [i][j] = trunc(j * tan(i * 0.1 degree))
    float laserPlanesF[4][4]; // float copy of laserPlanes
    ImageDellFun1 imageDellFun1;
    MathFun1 mathFun1;
    PointFUN pointFun;
    // Calibration, loaded as one block by setMachineParam.
    double lineRatios[4] = {}; // laser line rows as fractions of workHeight
    double refDepth = 0.0; // Z0
    double fx = 0.0; // focal lengths, pixels
    double fy = 0.0;
    double cx = 0.0; // principal point, pixels
    double cy = 0.0;
    double workHeight = 0.0; // height the laser path scales its frames to
    double workHeight2 = 0.0;
    double coordScale = 0.0; // curve coordinates to picture coordinates
    double distanceScale = 0.0; // factor on pixel distances
    double laserPlanes[4][4] = {}; // A, B, C, D of A X + B Y + C Z + D = 0, camera space

private:
    enum class Variant { Plain, K9Z };
    cv::RotatedRect detectCot(cv::Mat srcImage, cv::Mat smallImage, cv::Mat fingerMask,
                              float maskScale, int fillMode, Variant variant);
    cv::RotatedRect detectProjection(cv::Mat srcImage, cv::Mat smallImage, cv::Mat fingerMask,
                                     float maskScale, int fillMode, Variant variant);
    // Region search, finger mask, record scaling and filling shared by the four detectors.
    cv::RotatedRect finishDetection(cv::Mat candidateMask, cv::RotatedRect bookBox,
                                    float maskFactor, cv::Mat srcImage, cv::Mat smallImage,
                                    cv::Mat fingerMask, float maskScale, int fillMode);
};
