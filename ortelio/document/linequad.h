// A page's quadrilateral from its long straight edges: for pages on any desk where the
// paper's edge can be seen, light, patterned or dark.
#pragma once

#include <opencv2/core.hpp>

#include <cmath>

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

// A side of a quadrilateral: its ends, direction, unit direction, outward normal and length.
struct QuadSide
{
    cv::Point2f a, b, d, u, n;
    float length = 0.0f;
};

// Side i of the quadrilateral K (in order around it); false where it is under 8 pixels long
// (too short to judge).
inline bool quadSide(const cv::Point2f *K, int i, QuadSide *s)
{
    const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
    s->a = K[i];
    s->b = K[(i + 1) % 4];
    s->d = s->b - s->a;
    s->length = std::sqrt(s->d.dot(s->d));
    if (!(s->length >= 8.0f))
        return false;
    s->u = s->d / s->length;
    s->n = cv::Point2f(s->u.y, -s->u.x);
    if (s->n.dot((s->a + s->b) * 0.5f - centre) < 0.0f)
        s->n = -s->n;
    return true;
}
