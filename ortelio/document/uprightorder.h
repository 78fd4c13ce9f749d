// The order a page's corners are corrected in.
#pragma once

#include <opencv2/core.hpp>

#include <array>

// The corners (in order around the page) as bottom-left, top-left, top-right, bottom-right,
// the bottom side the one nearest to running left to right across the picture. A page turned
// by about 45 degrees stands as its print's lines run across it, read in src (corner k at
// source pixel (k + 0.5) * toSource - 0.5); without src, or where the print shows no lines,
// on its shorter side (upright) when two sides lie within 5 degrees of level alike.
std::array<cv::Point2d, 4> uprightOrder(std::array<cv::Point2d, 4> c, const cv::Mat &src = {},
                                        double toSource = 1.0);

// How much more the ink of the page with corners c (as uprightOrder gives them, in src's
// pixels) changes from row to row than from column to column: lines of print running across
// the page make it well over 1, lines running down well under.
double rowsOverColumns(const cv::Mat &src, const std::array<cv::Point2d, 4> &c);
