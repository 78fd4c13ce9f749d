// Thinning of binary shapes and tracing of one-pixel-wide lines.
//
// Pictures are 8-bit, one channel, shared with the caller (cv::Mat by value). The
// classification tests and neighbour searches treat 0 as line and any other value as
// background; the tracers follow pixels equal to a value the caller gives. A visited
// picture has the traced picture's size and holds 0 (not visited) or 255 (visited).
// Neighbour order everywhere: the 3 x 3 neighbourhood in raster order without its centre.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

class ImageThin
{
public:
    ImageThin();
    ~ImageThin() = default;

    // Thinned copy of the pixels of value 255 (two-pass parallel thinning); img unchanged.
    cv::Mat dell(cv::Mat img);
    // Thinned copy of the pixels of value 0 (table-driven); img is thinned in place too.
    cv::Mat dell1(cv::Mat img);

    // Classification by the number k of neighbours of value 0 (the pixel itself is not
    // read): terminal k = 1, connect k = 2, fork k >= 3, isolated k = 0. Neighbours outside
    // the picture count as background.
    bool isTerminalPoint(cv::Mat img, cv::Point p);
    bool isConnectPoint(cv::Mat img, cv::Point p);
    bool isForkPoint(cv::Mat img, cv::Point p);
    bool isIsolatePoint(cv::Mat img, cv::Point p);

    // Writes the last unvisited black neighbour to *out. Returns -1 when there is none
    // (out untouched), else 1, 2 or 3 for one, two, three or more black neighbours.
    int getNextBlackPoint(cv::Mat img, cv::Mat visited, cv::Point *p, cv::Point *out);
    // Appends every unvisited black neighbour of *p to *list.
    void getNextTwoBlackPoint(cv::Mat img, cv::Mat visited, cv::Point *p,
                              std::vector<cv::Point> *list);
    // The black neighbours of p.
    std::vector<cv::Point> getSurroundPtVec(cv::Mat img, cv::Point p);

    // Follows pixels equal to value from start while exactly one unvisited one continues
    // the line; every candidate seen is marked in visited. Row 0 and column 0 are never
    // entered.
    std::vector<cv::Point> getThinLinePt(cv::Mat img, cv::Mat visited, cv::Point start, int value);
    // Traces a closed curve from start, leaving through its first black neighbour.
    std::vector<cv::Point> getCloseLine(cv::Mat img, cv::Point start, int value);
    // Every curve of at least 41 points that starts at a terminal pixel equal to value.
    std::vector<std::vector<cv::Point>> getThinLine(cv::Mat img, int value);

private:
    int blackNeighbours(const cv::Mat &img, cv::Point p) const;

    int neighbourOffsets[8][2];
};
