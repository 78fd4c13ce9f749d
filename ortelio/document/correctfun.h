// Quadrilateral finding and perspective correction of a photographed document.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Groups corner candidates of a hull: a run of close candidates or a single one.
struct ConnectInfo
{
    int startIndex;
    int endIndex; // last candidate of the run whose successor is close to it
    int isRun; // 1 run, 0 single
};

// Built per call; not shared between threads.
class CorrectFun
{
public:
    // Four corners of the document (bottom-left, top-left, top-right, bottom-right, source
    // pixels) into quad. Returns 0, or -1 (work picture empty), -2 (src empty), -3 (no
    // outline, or only the frame of the levelled border band), -4 (fewer than four
    // candidates), -5 (fewer than four merged corners, or no quadrilateral from them);
    // quad is untouched on failure.
    int findQuad(cv::Mat src, cv::Point *quad);

    // External outlines of the two-level picture img; img becomes the largest one filled
    // (by minimum-area box). *maxIndex receives its index. Empty list: img unchanged.
    std::vector<std::vector<cv::Point>> getMaxContour(cv::Mat img, int *maxIndex);

    // Intersection of line p1-p2 with line p3-p4, rounded half to even. Parallel lines
    // give p3.
    cv::Point getLineCN(cv::Point p1, cv::Point p2, cv::Point p3, cv::Point p4);

    // Absolute polygon area; 0 for count <= 0.
    double ComputePolygonArea(const cv::Point *points, int count);

    // Ascending exchange sort in place.
    void sort(int *values, int count);

    // Width-to-height proportion of the real rectangle photographed as corners (bottom-left,
    // top-left, top-right, bottom-right); only src's size is used (principal point at its
    // centre, and the focal length assumed where the corners don't give it).
    float getWorldPs(cv::Mat src, cv::Point_<float> *corners);

    // Finds the quadrilateral (into quad) and corrects it to an upright page of the true
    // proportion. Empty on failure.
    cv::Mat rectCorrect(cv::Mat src, cv::Point *quad);

    // Corrects src to the four corners in quad (any order). orderedQuad (may be null)
    // receives them ordered. Empty when the page would not fit the source size.
    cv::Mat rectCorrectWithPs(cv::Mat src, cv::Point *quad, cv::Point *orderedQuad);

    float scale = 1.0f; // source width / 640, written by findQuad
};
