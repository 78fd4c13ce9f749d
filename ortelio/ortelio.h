// Ortelio: document and book image algorithms.
//
// The whole public surface of the library. Pictures cross as cv::Mat passed by value
// (the header is copied, the pixels are shared); outputs come back through references
// and caller-owned arrays. Results are int codes:
//    0  done
//   -1  an input picture is empty (findQuad: the work picture is empty)
//   -2  no output was produced (findQuad: the source picture is empty)
//   -3  bookSpreadWithLaser: no combined picture; CorrectQuad: no usable corners;
//       findQuad: no outline found
//   -4  findQuad: fewer than four corner candidates
//   -5  findQuad: fewer than four corners after merging
//   -6  findQuad: no corner array
// No exception leaves an exported function.
#pragma once

#include <opencv2/core.hpp>

#if defined(ORTELIO_BUILDING)
#define ORTELIO_EXPORT __attribute__((visibility("default")))
#else
#define ORTELIO_EXPORT
#endif

// Version text "20251030"; valid for the life of the library.
ORTELIO_EXPORT const char *getVesion();

// Selects the laser-path calibration (0, 1 or 2) used by the next bookSpreadWithLaser.
// Any other value keeps the calibration loaded last. Returns 0.
ORTELIO_EXPORT int setMachineType(int machineType);

// Flattens a photographed book spread (8-bit BGR or BGRA).
// splitPages != 0 gives the pages in outLeft/outRight, 0 both side by side in outWhole.
// pageInfo: two ints, blank-page verdicts (1 blank) when blankCheck is 1.
// cutMode 2 adds the extra edge cut; isCot 1 selects the finger-cot detector.
// Returns 0, -1 (empty src) or -2 (no output).
ORTELIO_EXPORT int bookSpreadNoLaser(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft,
                                     cv::Mat &outRight, int splitPages, int *pageInfo,
                                     int cutMode, int blankCheck, int isCot);

// As bookSpreadNoLaser, helped by a frame with the laser lines off and one with them lit.
// Returns 0, -1 (an input empty), -2 (split pages missing) or -3 (no combined picture).
ORTELIO_EXPORT int bookSpreadWithLaser(cv::Mat photo, cv::Mat noLaserFrame, cv::Mat laserFrame,
                                       cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                                       int splitPages, int *pageInfo, int cutMode,
                                       int blankCheck, int isCot);

// Fills the dark border around a document; returns the result (empty for an empty src).
ORTELIO_EXPORT cv::Mat inpainBorder(cv::Mat src);

// Black-and-white document: one 8-bit channel, the size of src; empty for an empty src.
ORTELIO_EXPORT cv::Mat imagePattern_BlackWhite(cv::Mat src);

// Colour document that keeps red seals; empty for an empty src.
ORTELIO_EXPORT cv::Mat imagePattern_Seal(cv::Mat src);

// ID-card background whitening; empty for an empty src.
ORTELIO_EXPORT cv::Mat imagePattern_IDcardBG(cv::Mat src);

// Finds one document: angle in degrees and four float corners in source pixels.
// All nine pointers must be valid. Returns 0, or -1 for an empty src.
ORTELIO_EXPORT int findDOCBorder(cv::Mat src, float *angle, float *x0, float *y0, float *x1,
                                 float *y1, float *x2, float *y2, float *x3, float *y3);

// Finds up to ten documents; each array has room for ten entries, *count receives the number.
// Returns 0, or -1 for an empty src (nothing written).
ORTELIO_EXPORT int findDOCMultiBorder(cv::Mat src, int *count, float *angles, float *x0s,
                                      float *y0s, float *x1s, float *y1s, float *x2s,
                                      float *y2s, float *x3s, float *y3s);

// Removes the black border around a scanned page, in place. Returns 0 (-1 for empty img).
ORTELIO_EXPORT int tuvo_RL_blackBorderR(cv::Mat &img);

// Finds the document and corrects its perspective into out.
// Returns 0, -1 (empty src) or -2 (no correction; out unchanged).
ORTELIO_EXPORT int CorrectQuadAuto(cv::Mat src, cv::Mat &out);

// Corrects src to the quadrilateral quad (four corners, any order) into out.
// Returns 0, -1 (empty src), -2 (no correction) or -3 (no usable corners); out unchanged on error.
ORTELIO_EXPORT int CorrectQuad(cv::Mat src, cv::Mat &out, cv::Point *quad);

// Finds the document's quadrilateral: four corners ordered bottom-left, top-left,
// top-right, bottom-right, in source pixels. Returns 0 or -1 ... -6 (quad untouched).
ORTELIO_EXPORT int findQuad(cv::Mat src, cv::Point *quad);
