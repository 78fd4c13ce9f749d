// SealPattern: the black-and-white and seal-preserving colour modes of documents.
//
// An object lives for one call of one operation and is used by one thread. Operations keep
// no state of their own; building an object makes sure the shared blend tables exist.
// cv::Mat arguments are headers sharing the caller's pixels: an operation that writes an
// argument in place changes the caller's picture (said at each such operation).
#pragma once

#include "core/imagedellfun1.h"

#include <opencv2/core.hpp>
#include <opencv2/core/types_c.h>

// Settings record of the reflectance estimate; no operation reads it.
struct McannRutine
{
};

class SealPattern
{
public:
    SealPattern();
    ~SealPattern();

    // --- Colour modes ---------------------------------------------------------------

    // Seal-preserving mode of an 8-bit BGR picture: even white paper, dark writing, red
    // seals kept and strengthened, in a new CV_8UC3 picture; picture (BGR or BGRA) is only
    // read. Fewer than three channels: an unchanged copy.
    cv::Mat detectN(cv::Mat picture, char *name);

    // Black-and-white mode: a new CV_8UC1 page of the picture's size, 0 for print and 255
    // for paper and the desk around it, thresholded against the light on the paper. The
    // picture is only read. A one-channel picture is taken as grey.
    cv::Mat detectN_WhiteBlack(cv::Mat picture, char *name);

    // Earlier seal-preserving variant: writes the result into picture's pixels; path is not
    // read. Returns 0, or -1 for fewer than three channels (nothing changed).
    int detectO(cv::Mat picture, char *path);

    // Re-colours picture (in place) from the normalised grey of its region rect and
    // whitens dark surroundings where documentMask is 0 (an empty documentMask: nowhere).
    // Returns a header of picture.
    cv::Mat addColor(cv::Mat picture, cv::Mat grey, cv::Mat normalised, cv::Mat, CvRect *rect,
                     cv::Mat documentMask, bool);

    // Pushes the channels below each pixel's maximum away from it (negative amount) or
    // towards it; CV_8UC3, in place.
    void VibranceAlgorithm_FLOAT(cv::Mat picture, int amount);

    // --- Document region -------------------------------------------------------------

    // Largest region of a CV_8UC1 foreground mask: *rect its bounding rectangle,
    // *notRectangular whether it fills less than 0.99999 of its box, foreground rewritten
    // to that region alone, filled. Returns its minimum-area box; with no region the zero
    // box, nothing written.
    CvBox2D counterDetect(cv::Mat foreground, CvRect *rect, bool *notRectangular);

    // Whether the document region of mask keeps more than 0.93 of box's area once its
    // red pixels in colour are taken away.
    bool isClearOutRegion(cv::Mat colour, cv::Mat mask, CvBox2D box);

    // New CV_8UC1 mask of picture's size with box (work coordinates, work = full x scale)
    // filled at full size.
    cv::Mat clearRectOutPiex(cv::Mat picture, cv::Mat, cv::Mat, CvBox2D box, float scale, cv::Mat);

    // --- Background normalisation ----------------------------------------------------

    // Even light background and crisp dark writing for a CV_8UC1 picture. Works on *rect
    // enlarged by 10 pixels (written back) when it is at least 501 x 501, else on the whole
    // picture; returns a new CV_8UC1 picture of the region worked on.
    cv::Mat mccann(cv::Mat grey, cv::Mat, cv::Mat, CvRect *rect);

    // --- Reflectance estimate in the log domain ---------------------------------------

    // dst = log(1 + src) / m; returns m, the largest log(1 + src).
    float imageTransLog(cv::Mat src, cv::Mat dst);
    // dst = 8-bit min(255, exp(src x scale x 1.04)); src is changed.
    void imageTransFormLog(cv::Mat src, cv::Mat dst, float scale);
    cv::Mat diffTranslate(cv::Mat a, cv::Mat b, cv::Mat c, cv::Mat d, float *weight);
    void calImageReflect(cv::Mat image, cv::Mat estimate, cv::Mat out, McannRutine *routine,
                         int levels, cv::Mat extra);
    void calImageReflect_segMent(cv::Mat, cv::Mat, cv::Mat, cv::Mat, cv::Mat, cv::Mat, cv::Mat,
                                 cv::Mat, int);
    void calImageReflect_segMentSSE(cv::Mat, cv::Mat, cv::Mat, cv::Mat);

    // --- Further picture operations ---------------------------------------------------

    void detectBlackPiex(cv::Mat grey); // < 100 becomes 255
    void getMaxThroughValue(cv::Mat colour, cv::Mat target); // largest channel
    cv::Mat getSealMat(cv::Mat colour); // red pixels as 255
    void clearOutRegion(cv::Mat size, cv::Mat picture, cv::Mat mask, CvRect rect);
    void counterDetect_Large(cv::Mat mask);
    cv::Mat binaryzation_Globle(cv::Mat colour);
    void wordEnhance(cv::Mat grey, cv::Mat source, int rowOffset, int colOffset);
    void imageEnhance(cv::Mat colour);
    // Display aid; the library opens no windows, so this does nothing.
    void matScaleShow(cv::Mat picture, float scale, char *title);

private:
    cv::Mat m_unused;
    ImageDellFun1 m_dellFun;
};
