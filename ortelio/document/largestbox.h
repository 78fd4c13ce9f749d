// The contour choice shared by the border operations.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Index of the contour whose minimum-area box has the largest area (width x height
// truncated to int). A later contour replaces the choice only when strictly larger, so
// the first wins ties and contour 0 is chosen when no area exceeds 0. contours must not
// be empty.
int largestBoxContour(const std::vector<std::vector<cv::Point>> &contours);

// The upright bounding rectangle of every contour, and each contour's minimum-area box
// (RotatedBox::minAreaRect) computed the first time it is asked for. Holds a reference to
// the contours, which must outlive it.
class ContourBoxes
{
public:
    explicit ContourBoxes(const std::vector<std::vector<cv::Point>> &contours);
    int size() const { return static_cast<int>(m_bounds.size()); }
    const cv::Rect &bound(int i) const { return m_bounds[i]; }
    const cv::RotatedRect &box(int i);

private:
    const std::vector<std::vector<cv::Point>> &m_contours;
    std::vector<cv::Rect> m_bounds;
    std::vector<cv::RotatedRect> m_boxes;
    std::vector<bool> m_haveBox;
};

// As above, on boxes already (partly) computed.
int largestBoxContour(ContourBoxes &boxes);
