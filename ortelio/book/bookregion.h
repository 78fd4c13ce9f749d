// The book's region of the working picture's page mask, found from the mask's runs: its
// largest 8-connected region alone, and the dark base painted about it.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace bookregion {

// Runs of set pixels along the rows of a mask: row y's are first[y] .. first[y + 1] - 1, each
// over columns from[i] .. to[i] - 1.
struct Runs
{
    int rows = 0;
    int cols = 0;
    std::vector<int> first;
    std::vector<int> from;
    std::vector<int> to;
};

// The runs of a one-channel 8-bit mask (set: not 0).
Runs maskRuns(const cv::Mat &mask);

// The 8-connected regions of mask: labels as connectedComponents gives them, and stats as
// connectedComponentsWithStats would. Returns the number of labels, the background's included.
int labelRegions(const cv::Mat &mask, cv::Mat &labels, cv::Mat &stats);

// Label of the largest 8-connected region of mask (labels and stats as above); 0 when the
// mask is empty.
int largestLabel(const cv::Mat &mask, cv::Mat &labels, cv::Mat &stats);

// Set pixels of the mask on each frame border: top, bottom, left, right.
std::array<int, 4> borderTouch(const cv::Mat &mask);

// Whether the largest region (its box, its area and its pixels on the frame borders) is
// book-shaped in a frame of frame pixels.
bool bookShaped(double box, int area, const std::array<int, 4> &touch, double frame);

// The book of a page mask: its largest region alone, without the bright things beside it. A
// region that reaches all four sides of the frame is a light desk about the book, not a thing
// beside it: then, and when the largest region is all of the mask, region is the mask itself
// (runs empty). shaped: whether the largest region is book-shaped.
struct Book
{
    cv::Mat region;
    bool shaped = false;
    Runs runs; // the region's, when it is not the mask
};
Book book(const cv::Mat &mask);

// The same by connectedComponents' labels (runs left empty): where two regions are largest
// alike, the first labelled.
Book bookByLabels(const cv::Mat &mask);

// The mask without the bright things that lie along the frame's borders (a light frame, a
// card in a corner, colour bars): each run of a border's set pixels that is the edge of a
// filled box hugging the border, set over the run on every line to a depth of at most a
// quarter of the frame and mostly clear on the line beyond, is cleared to that line. What
// touches the box there (a book's edge) stays; a run set at least as deep as a box a few
// pixels beside it on the border is a piece of it (a ruler split by its ticks, a hand reaching
// in across it), cleared to its depth. Returns mask itself when there is no such box,
// and when more than half of each border is set (a light desk).
// *boxes (if not null): 255 on the boxes' lines that are all set, 0 elsewhere (or empty).
cv::Mat withoutEdgeThings(const cv::Mat &mask, cv::Mat *boxes = nullptr);

// region (one-channel, 0 or 255) with each column's pixels between its first and last set one
// set too: the book's outline, with the holes and the bays at its sides that its page mask
// leaves where dark print lies inside it (a picture printed to the paper's outer edge)
// filled. A bay at the top or bottom edge is like the gutter's dip there, and stays out.
cv::Mat columnsFilled(const cv::Mat &region);

// The 8-connected pieces of lines (a one-channel mask) that reach further than reach pixels
// from region (in either direction, as a dilation by a square of 2 reach + 1 takes it): 255 on
// each such piece whole, its part near region too; 0 elsewhere.
cv::Mat piecesBeyond(const cv::Mat &lines, const cv::Mat &region, int reach);

// Paints picture (8-bit BGR, runs' size) grey where no run pixel lies within margin pixels
// (in both directions): what cv::dilate by a square of 2 margin + 1, inverted, gives as
// setTo's mask. *beside (if not null): that mask, 255 where painted.
void paintBeside(const Runs &runs, int margin, cv::Mat &picture, int grey, cv::Mat *beside);

// For each column of mask, the first of rows from, from + step, ... (count of them) whose
// byte is over level, written into hits where hits is still negative; other columns keep
// their entry. Columns are followed in blocks down the rows until all of the block is hit.
void firstOver(const cv::Mat &mask, int from, int step, int count, int level, int *hits);

} // namespace bookregion
