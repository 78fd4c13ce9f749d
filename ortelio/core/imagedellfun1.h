// The image class that the colour modes, the finger detection and the book paths hold.
//
// Holds a MathFun and a constant table of cubic-convolution weights; after construction an
// instance is read-only and may serve several threads that work on separate pictures.
// Pictures are cv::Mat passed by value (pixels shared with the caller); 8-bit one-channel
// unless stated. No arguments are checked: a wrong kind of picture raises cv::Exception.
//
// Implemented by concern: imagedellfun1.cpp (table, rotation, projection, binarisation),
// imagedellfun1_morph.cpp (morphology, contours, cutting), imagedellfun1_warp.cpp
// (sampling, piecewise warps, integral picture), imagedellfun1_enhance.cpp (enhancement).
#pragma once

#include "core/mathfun.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

class ImageDellFun1
{
public:
    // Entries of the cubic table: weights for distances 0, 0.01, ..., 2.00, times 100.
    static constexpr int kCubicTableSize = 201;

    ImageDellFun1();
    ~ImageDellFun1() = default;

    // The cubic-convolution kernel with parameter -1.
    double CatMullRomInterpolation(double x);
    // Table entry i: trunc(100 * kernel(i / 100)).
    int cubicWeight(int i) const { return cubicTable_[i]; }

    // --- rotation, projection, binarisation ---------------------------------------------
    // Fills the rotated box in place with (v, v, v); corners rounded, 8-connected.
    void drawCvBox2d(cv::Mat img, cv::RotatedRect box, int v);
    // count bright-pixel counts (> 200 at q, its right or its lower neighbour) along
    // scan lines start + i * dir1, each len steps along dir2 (directions rounded).
    std::vector<int> getProjectByDirect(cv::Mat img, cv::Point start, int count, int len,
                                        cv::Point2f dir1, cv::Point2f dir2);
    // Upright bounding box of the largest bright object of a BGR picture; empty when none.
    cv::Rect getObjectMinRect(cv::Mat src);
    // src turned by angle degrees (positive counter-clockwise on screen) about centre,
    // same size, bicubic, uncovered parts 0. imageRotate leaves src alone; imageRotateN
    // writes into src's pixels and returns a header on them.
    cv::Mat imageRotate(cv::Mat src, float angle, cv::Point2f centre);
    cv::Mat imageRotateN(cv::Mat src, float angle, cv::Point2f centre);
    void verticalProject(cv::Mat img, std::vector<int> *out, int v);
    void horizonProject(cv::Mat img, std::vector<int> *out, int v);
    // Appends one count per column: pixels greater than v.
    void horizonProjectHV(cv::Mat img, std::vector<int> *out, int v);
    void localBinary(cv::Mat src, cv::Mat dst, int blur, int block, int c);
    cv::Mat imageResize(cv::Mat src, double s);
    void matScaleShow(cv::Mat src, double s, const char *name); // does nothing
    cv::Mat getCannyMat(cv::Mat src, int t);
    // New mask of a BGR picture: grey > 23, median 3, erode 3x3, dilate 6x4.
    cv::Mat binaryzation_Globle(cv::Mat src);
    void getGlobleBinaryMat(cv::Mat src, int t);
    // Iterative intermeans threshold of hist[lo .. hi-1]; 0 for an empty histogram.
    int BasicGlobalThreshold(int *hist, int lo, int hi);
    // In place at the iterative intermeans threshold of the whole picture (not Otsu's,
    // despite the name).
    void getGlobleBinaryMat_OTSU(cv::Mat src);
    cv::Mat avrDistanceWeightInterPolation(cv::Mat src, cv::Mat other);
    void imagePrespectiveTransform(cv::Mat src, cv::Mat dst, const cv::Point2f *from,
                                   const cv::Point2f *to);
    void getSobelMat(cv::Mat src, cv::Mat dst, int ksize, int blur);

    // --- morphology, contours, cutting ------------------------------------------------------
    // Outer contours, all points; the picture is not changed.
    std::vector<std::vector<cv::Point>> getCountour(cv::Mat img);
    // The outer contour with most points (first of equals); img is redrawn in place to hold
    // only that shape, filled with 255. Empty contour and all-0 img when there is none.
    std::vector<cv::Point> getMaxCountourByMat(cv::Mat img);
    // The names are historical: closeOperal erodes then dilates (an opening), openOperal
    // dilates then erodes, erodeOperal dilates. k x k or w x h rectangles anchored at the
    // halves, edges replicated, in place.
    void closeOperal(cv::Mat img, int k);
    void openOperal(cv::Mat img, int k);
    void erodeOperal(cv::Mat img, int w, int h);
    // Appends the points of the skeleton's curves of at least 11 points (lines of 0 on a
    // non-zero background); junctions, specks and traced pixels become 255 in place.
    // The int has no effect.
    void sampleMatPtVec(cv::Mat img, int unused, std::vector<cv::Point> *out);
    // View of the rows and columns holding at least minCount pixels equal to v, with a
    // margin of 3 before and 2 after; the whole picture when no line qualifies.
    cv::Mat cutValidMatBorder(cv::Mat img, int minCount, int v);
    // Copies srcRoi of src into dstRoi of dst (same sizes), in place. Regions not wholly
    // inside their pictures copy nothing.
    void copyMatRoiToOtherMat(cv::Mat src, cv::Mat dst, cv::Rect srcRoi, cv::Rect dstRoi);
    // grey = max channel of colour, times 1.2 unless near grey, capped at 255.
    void getMaxColorThrough(cv::Mat colour, cv::Mat grey);
    // The box's content, turned upright (box in the legacy angle convention), clipped to
    // the picture.
    cv::Mat cutImageByCvBox(cv::Mat img, cv::RotatedRect box);
    // Would write cutImageByCvBox to a file; the library writes no files, so does nothing.
    void cutAndSaveImageByCvBox(cv::Mat img, cv::RotatedRect box, const std::string &path);

    // --- sampling, piecewise warps -----------------------------------------------------------
    // Content of triangle tri1 moved into triangle tri2 (3 points each) of a BGR picture;
    // black elsewhere. Returns the new picture.
    cv::Mat triangleWrapAffine(const cv::Point2f *tri1, const cv::Point2f *tri2, cv::Mat img);
    // Two-piece perspective warp over fixed quadrilaterals; the point arrays are not read.
    // Returns a new BGR picture of img's rows and twice its columns. Each fixed
    // quadrilateral has three collinear corners, so both transforms are degenerate and
    // the picture stays black.
    cv::Mat trianglePrespectiveTransform(const cv::Point2f *from, const cv::Point2f *to,
                                         cv::Mat img);
    // Bilinear / cubic sample of the BGR src at (x, y) written into dst at pt. No range
    // test: 0 <= x0 <= cols-2 (bilinear), 1 <= x0 <= cols-3 (cubic), likewise for y.
    void bilinearInterPolate(cv::Mat src, cv::Mat dst, cv::Point pt, float x, float y);
    void imageCubMapped(cv::Mat src, cv::Mat dst, cv::Point pt, float x, float y);
    // Integral picture of img's size (sum over rows 0..r, columns 0..c), CV_64F so that
    // large pictures cannot overflow.
    cv::Mat mat2IntegreMat(cv::Mat img);

    // --- enhancement (in place) ---------------------------------------------------------------
    // Maps img through the parabola through (0, 0), ctrl, (255, 255); returns the curve.
    std::vector<int> lightCurveAdjust(cv::Point ctrl, cv::Mat img);
    void imageEnhance0(cv::Mat src);
    void imageEnhance_HP(cv::Mat src);
    void imageEnhance_GRAY(cv::Mat src);
    void imageEnhace(cv::Mat src);
    void colorTransArr(int *lut, int x0, int y0);

private:
    MathFun mathFun_;
    int cubicTable_[kCubicTableSize];
};
