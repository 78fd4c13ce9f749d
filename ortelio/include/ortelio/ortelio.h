// Ortelio: document and book image algorithms.
//
// The whole public surface of the library. Pictures cross as cv::Mat passed by value
// (the header is copied, the pixels are shared); outputs come back through references
// and caller-owned arrays. Results are int codes:
//    0  done
//   -1  an input picture is empty (findQuad: the work picture is empty)
//   -2  no output was produced (findQuad: the source picture is empty); also a picture
//       of a kind the export does not take (see each export) or an OpenCV failure
//   -3  bookSpreadWithLaser: no combined picture; CorrectQuad: no usable corners;
//       findQuad: no outline found; findDOCBorder: the box found is not a page's
//   -4  findQuad: fewer than four corner candidates
//   -5  findQuad: fewer than four corners after merging
//   -6  findQuad: no corner array
//   -7  findQuad: the quadrilateral found does not fit its outline (not a page)
// Door: each export that takes a picture first looks at its header and refuses one outside
// its bounds as it refuses a picture of another kind (-2, or an empty result; -1 stays the
// code of an empty picture where an export has it): 8-bit, BGR or BGRA (the colour modes
// one channel too), at most 120 megapixels and 30000 pixels a side, and
//   book exports (photo and both frames)        shorter side >= 120, longer/shorter <= 5,
//                                               photo at most 100 megapixels, frames 24
//   document exports (border, quadrilateral,
//   correction, black border)                   shorter side >= 16,  longer/shorter <= 16
//   inpainBorder                                shorter side >= 16,  longer/shorter <= 4
//   colour modes (imagePattern_*)               shorter side >= 16,  longer/shorter <= 64
// so that every call ends in bounded time and memory.
// No exception leaves an exported function. Pictures are 8-bit BGR; where an export takes
// BGRA too, alpha is dropped and the colour order kept; the caller's picture is unchanged
// except by tuvo_RL_blackBorderR.
//
// Border report (findDOCBorder, findDOCMultiBorder): an angle in degrees, in (0, 90] (the
// negated angle of the minimum-area box in its [-90, 0) convention), and four corners of
// the box P0..P3 (P0, P1, P2, P3 walk around it) as (x0, y0) = P0, (x1, y1) = P1,
// (x2, y2) = P3, (x3, y3) = P2: an outline joins the pairs in the order 0, 1, 3, 2.
//
// Threads: the book exports share library-wide workers and the machine type, so they run
// one call at a time (setMachineType not during bookSpreadWithLaser); every other export
// keeps no state and may run on several threads at once.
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
// The three outputs are released on entry; a null pageInfo is never written. src is not
// changed. Runs on the caller's thread; book calls of either path run one at a time (a second
// caller waits). Between calls the worker keeps a copy of the last photo and its work pictures
// (several times the photo's size), so that the next photo of that size costs no fresh memory;
// an empty src frees them (the next call makes them again, its outputs the same).
// Returns 0 (some output written), -1 (empty src: the kept pictures freed) or -2 (no output:
// src 800 columns wide or narrower, its middle too dark, no book found, or src not 8-bit with
// 3 or 4 channels).
ORTELIO_EXPORT int bookSpreadNoLaser(cv::Mat src, cv::Mat &outWhole, cv::Mat &outLeft,
                                     cv::Mat &outRight, int splitPages, int *pageInfo, int cutMode,
                                     int blankCheck, int isCot);

// As bookSpreadNoLaser, helped by a frame with the laser lines off (noLaserFrame) and one
// with them lit (laserFrame); photo is the full-resolution picture. Reloads the calibration
// of the machine type first. The outputs are released on entry. The pages flattened through
// the laser lines and those bookSpreadNoLaser makes of the photo alone are judged alike (the
// print's bend in each half of a page, its tilt, print or base at a side); the straighter
// result is given (of two about as straight, the laser lines' unless they have less than
// 0.6 of the photo's pages' pixels), none when neither is straight. Returns 0 (pages through the
// laser lines), 1 (pages from the photo alone), -1 (an input empty), -2 (no straight pages: both
// missing for splitPages 1, no output at all for splitPages other than 0 and 1, or a picture not
// 8-bit with 3 or 4 channels) or -3 (splitPages 0: no combined picture).
ORTELIO_EXPORT int bookSpreadWithLaser(cv::Mat photo, cv::Mat noLaserFrame, cv::Mat laserFrame,
                                       cv::Mat &outWhole, cv::Mat &outLeft, cv::Mat &outRight,
                                       int splitPages, int *pageInfo, int cutMode, int blankCheck,
                                       int isCot);

// Paints the surround of the paper in a document photo (8-bit BGR, or BGRA: alpha dropped)
// with colours continued from the paper's edge and cuts 5 pixels from every side:
// (cols - 10) x (rows - 10), 8UC3. With too little paper found, an unchanged BGR copy of
// src. Empty for an empty src or one that is not 8-bit with 3 or 4 channels. Works on its
// own copy: src's pixels are not changed.
ORTELIO_EXPORT cv::Mat inpainBorder(cv::Mat src);

// Black-and-white document: one 8-bit channel, the size of src; empty for an empty src
// or one refused at the door.
ORTELIO_EXPORT cv::Mat imagePattern_BlackWhite(cv::Mat src);

// Colour document that keeps red seals; empty for an empty src or one refused at the door.
ORTELIO_EXPORT cv::Mat imagePattern_Seal(cv::Mat src);

// ID-card background whitening; empty for an empty src or one refused at the door.
ORTELIO_EXPORT cv::Mat imagePattern_IDcardBG(cv::Mat src);

// Finds the document with the largest box (8-bit BGR or BGRA): angle and four corners in
// source pixels (border report above). With no outline at all, angle 0 and the frame of the
// picture rounded down to even sizes. Returns 0; -1 for an empty src or a null pointer;
// -2 for a picture of another kind; -3 when the box found is not a page's (a side does not
// stand out as paper against a darker desk: a light desk, a shadow across the page, the
// picture's own frame). Nothing is written unless the result is 0.
ORTELIO_EXPORT int findDOCBorder(cv::Mat src, float *angle, float *x0, float *y0, float *x1,
                                 float *y1, float *x2, float *y2, float *x3, float *y3);

// Finds up to ten documents (8-bit BGR or BGRA) of at least 15 % by 10 % of the width.
// Each array has room for ten entries; entry k < *count holds document k (border report
// above), corners in whole source pixels; later entries are not touched. Boxes whose sides
// do not stand out as paper against a darker desk are not reported. Returns 0; -1 for
// an empty src or a null pointer (nothing written); -2 for a picture of another kind
// (*count 0).
ORTELIO_EXPORT int findDOCMultiBorder(cv::Mat src, int *count, float *angles, float *x0s,
                                      float *y0s, float *x1s, float *y1s, float *x2s, float *y2s,
                                      float *x3s, float *y3s);

// Trims dark strips along the edges of a page picture (8-bit BGR or BGRA): img becomes a
// view of the kept region of its own pixels (at most 7.5 % plus one line per side; the last
// row and column always go). Returns 0; -1 for an empty img, -2 for another kind (img
// unchanged). A picture without any light region is left as it is.
ORTELIO_EXPORT int tuvo_RL_blackBorderR(cv::Mat &img);

// Finds the document (as findQuad) and corrects its perspective into out: an upright page
// of the document's true proportion, as wide as its bottom side, with src's type; taller
// than src when the page is. Returns 0, -1 (empty src) or -2 (no document, no usable
// size, or src not 8-bit with 3 or 4 channels); out is unchanged unless the result is 0.
ORTELIO_EXPORT int CorrectQuadAuto(cv::Mat src, cv::Mat &out);

// Corrects src to the quadrilateral quad (four corners in source pixels, any order) into
// out, as CorrectQuadAuto does (taller or wider than src when the page is). Returns 0, -1
// (empty src), -2 (no usable size, a size no page could have, or src not 8-bit with 3 or 4
// channels) or -3 (quad null, or all four corners at x <= 0); out is unchanged unless the
// result is 0.
ORTELIO_EXPORT int CorrectQuad(cv::Mat src, cv::Mat &out, cv::Point *quad);

// Finds the quadrilateral of a document lying on a darker desk (8-bit BGR or BGRA): four
// corners ordered bottom-left, top-left, top-right, bottom-right, in source pixels. Returns
// 0, -6 (quad null), -2 (empty src, or another kind of picture), -1 (work picture empty),
// -3 (no outline but the picture's own frame), -4 (fewer than four corner candidates) or
// -5 (no quadrilateral from the corners) or -7 (the quadrilateral does not fit the outline
// it came from: a word, a text block or corners far off, not the page); quad is untouched
// unless the result is 0.
ORTELIO_EXPORT int findQuad(cv::Mat src, cv::Point *quad);
