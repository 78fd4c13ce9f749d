// Whether a box found by a document detector lies on the page's own edges.
#pragma once

#include <opencv2/core.hpp>

// The step across side i of the box P[0..3] (corners in order around it, in grey's pixels;
// side i runs from corner i to corner i + 1): the median over samples along its middle 80 %
// of (brightest grey up to 24 pixels inside) - (mean grey 3 to 6 pixels outside). A sample
// whose outside leaves the picture counts 0; INT_MIN for a side shorter than a pixel.
int sideStep(const cv::Mat &grey, const cv::Point2f *P, int i);

// The level just outside side i: the median over the same samples of the mean grey 3 to 6
// pixels outside; a sample whose outside leaves the picture counts 255. INT_MIN for a side
// shorter than a pixel.
int sideOutside(const cv::Mat &grey, const cv::Point2f *P, int i);

// How clearly the box's sides next to side i go on as edges past its ends (the larger of
// the two): a box that ends at a shadow's edge across a page has the page's sides going on
// into the shade; a page's own end has desk on both sides of them. INT_MIN when it can't be
// told (the picture ends there).
int sideContinued(const cv::Mat &grey, const cv::Point2f *P, int i);

// How far past side i the edges of the sides next to it end (the mean of the two, in
// pixels), or -1 when they don't end about equally far out within the picture: where a
// page's end lies beyond a shadow's edge across it.
float sideEnd(const cv::Mat &grey, const cv::Point2f *P, int i);

// The contrast right at side i: the median over the same samples of (mean grey 1 to 3
// pixels inside) - (mean 1 to 3 outside); largest where the side lies on the page's edge,
// not a few pixels off it on either side. INT_MIN for a side shorter than a pixel.
int sideContrast(const cv::Mat &grey, const cv::Point2f *P, int i);

// How sharp the step across side i of the box P is, in percent: the median over samples along
// its middle 80 % of the largest grey step down over 3 pixels from reach pixels inside the
// side to 4 outside (a box's side lies off a page seen in perspective), over the step from 7 pixels
// inside it to 7 outside it (0 where that is under 20 levels or leaves the picture). A page's cut
// edge steps at once (80 and more); a lamp's reflection on a glossy desk or a blurred blob fades
// over tens of pixels (30 and less). INT_MIN for a side shorter than a pixel.
int sideSharpness(const cv::Mat &grey, const cv::Point2f *P, int i, int reach);

// The number of sides of the box P with a sharp step (sideSharpness at least kSharpEdge).
int sharpSides(const cv::Mat &grey, const cv::Point2f *P, int reach);

constexpr int kSharpEdge = 50;

// The number of sides of the box P with the paper's brightness just inside and a darker desk
// just outside (a step of at least kEdgeStep) where the sides next to it end (sideContinued
// below kContinuedStep: not a shadow's edge across the page). A side on or beyond the picture's
// border has no outside and does not count. unsupported, when given, gets the index of a side that
// does not count (untouched when all do). The detectors' thresholds assume a page lighter
// than the desk; a box that follows a shadow, a desk's texture, a text block or the
// picture's frame has sides that fail.
int supportedSides(const cv::Mat &grey, const cv::Point2f *P, int *unsupported = nullptr);

// Grey levels: a page edge on the darkest desk the detectors handle (paper about 200 under
// uneven light against a desk of about 75) steps by well over 100; a shadow's soft edge
// crossing the page, or wood grain, by less than 40 over the same distances.
constexpr int kEdgeStep = 50;

// A page's side going on past a box's end steps by 60 or more in the shade of a band across
// page and desk; desks, wood grain included, by less than 20.
constexpr int kContinuedStep = 30;
