#pragma once

#include <opencv2/core.hpp>

// The application's only road into Ortelio. Static functions, no state of their own.
//
// Each wrapper passes its arguments to the library function of the same name and returns its
// result code (0 done, negative: see ortelio/ortelio.h). No exception leaves a wrapper: an
// exception in the library is logged and reported as that function's "no result" code, with the
// outputs released. Outputs are released on entry, so a failure never leaves stale results.
//
// Threads: the book functions and setDeviceType work on state the library keeps between
// calls; they are serialised here and belong to the image pipeline thread. The colour modes,
// border inpainting and the detections keep no state and run on any thread.
class IAlgorithmApi
{
public:
    IAlgorithmApi() = delete;

    // The library's version text, valid for the life of the process ("" on failure).
    static const char *getVersion();
    // Selects the machine type (calibration of the laser book path).
    static void setDeviceType(int deviceType);

    // Book spread without laser lines. pageInfo: two ints (may be null).
    // Returns 0, -1 (empty src) or -2 (no output).
    static int cvBookSpreadNoLaser(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft,
                                   cv::Mat &outRight, int splitPages, int *pageInfo, int cutMode,
                                   int blankCheck, int isCot);
    // Book spread with laser lines, or from the photo alone where that is straighter. Returns
    // 0 (pages through the laser lines), 1 (pages from the photo alone), -1 (an input empty),
    // -2 (split pages missing: neither straight) or -3 (no combined picture).
    static int cvBookSpreadWithLaser(cv::Mat photo, cv::Mat noLaserFrame, cv::Mat laserFrame,
                                     cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                                     int splitPages, int *pageInfo, int cutMode, int blankCheck,
                                     int isCot);

    // Colour modes and border inpainting: the processed picture, empty on failure.
    static cv::Mat cvImagePattern_BlackWhite(cv::Mat src);
    static cv::Mat cvImagePattern_Seal(cv::Mat src);
    static cv::Mat cvImagePattern_IDcardBG(cv::Mat src);
    static cv::Mat cvInpainBorder(cv::Mat src);

    // One document: angle (degrees) and four corners in source pixels; with no document
    // the library reports a box of its own choosing and 0. Returns 0, -1 (empty src, a null
    // pointer, or an exception in the library) or the library's other negative codes.
    static int cvFindDOCBorder(cv::Mat src, float *angle, float *x1, float *y1, float *x2,
                               float *y2, float *x3, float *y3, float *x4, float *y4);
    // Up to ten documents; every array has room for ten entries. *count is 0 on failure.
    // Returns 0, -1 (empty src, a null pointer, or an exception in the library) or the
    // library's other negative codes.
    static int cvFindDOCMultiBorder(cv::Mat src, int *count, float *angles, float *x1s, float *y1s,
                                    float *x2s, float *y2s, float *x3s, float *y3s, float *x4s,
                                    float *y4s);
    // The document's quadrilateral into quad (four points). Returns 0, or the library's
    // -1 ... -6 (-3 also when the detection failed unexpectedly).
    static int cvFindQuad(cv::Mat src, cv::Point *quad);
    // Perspective correction of src to quad (four points) into dst. Returns 0, -1 (empty
    // src), -2 (no result) or -3 (no usable corners, or quad null).
    static int cvCorrectQuad(cv::Mat src, cv::Mat &dst, cv::Point *quad);
    // Finds the quadrilateral itself. Returns 0, -1 (empty src) or -2 (no result).
    static int cvCorrectQuadAuto(cv::Mat src, cv::Mat &dst);

    // Processing steps the library doesn't offer: the picture comes back unchanged (same buffer).
    static cv::Mat cvAncientBookinpain(cv::Mat src);
    static cv::Mat cvBillHoleFill(cv::Mat src);
    static void cvTakephotoFinish(int);
    static void usbInit();
    static int usbLineControl(int);
    static int usbBridgeControl(int);
    static int usbCrosslineControl(int);
    static int usbGetPagesizeStatus();
};
