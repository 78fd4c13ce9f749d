// A page's quadrilateral from its long straight edges: for pages on any desk where the
// paper's edge can be seen, light, patterned or dark.
#pragma once

#include <opencv2/core.hpp>

// The page's four corners (in order around it, work pixels) in the 8-bit BGR work picture:
// four long straight edges, each covered by line segments over most of its side and none
// running on far past its corners, that meet at corners inside the picture, and that
// pageSides accepts. Of several, the one with the most edge along its sides that does not
// hold two such quadrilaterals side by side. False when there is none.
bool lineQuad(const cv::Mat &work, cv::Point2f *corners);

// Whether every side of the quadrilateral K (work pixels, in order around it) is a page's
// edge in the BGR work picture: just inside it an even band of paper along the side (no
// cloth's pattern, no grid or print across it; a rule printed along it may lie in the band),
// across it a step in colour from the band to what lies outside over most of its length,
// and no paper again a little way out (a side along a line of print).
bool pageSides(const cv::Mat &work, const cv::Point2f *K);

// Whether a side of K runs along the picture's frame (within a few pixels over a fifth of
// its length or more): the page goes on past the picture's edge there.
bool sideOnFrame(const cv::Point2f *K, cv::Size work);

// Whether beyond one side of K (in order around it, pixels of the 8-bit BGR picture bgr,
// sampled near to far pixels out) lies something of quite another colour than beyond the
// other three, which agree: the rest of the document (a card's coloured band) rather than
// the desk. beyond: the four sides' colours.
bool oddSideBeyond(const cv::Mat &bgr, const cv::Point2f *K, int near, int far);
bool oddSideBeyond(const cv::Vec3f *beyond);
