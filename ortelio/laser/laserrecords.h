// Plain records that carry the laser path's geometry from stage to stage within one run.
// Image coordinates are working-image pixels (x right, y down). Border entries are indexed
// from the top laser line, curves from the bottom one: curve c belongs to entry 3 - c.
#pragma once

#include "core/mathfun.h"

#include <opencv2/core.hpp>

#include <vector>

// One laser line's crossing with the book box.
struct BookHorizionLineInfo
{
    bool valid = false; // found, in the band where the book's lines are expected
    bool inside = false; // row between the box's upper edge and its lower left corner
    int leftX = 0; // column of the box's left side on the line's row
    int rightX = 10; // column of the box's right side on the line's row
    bool hugeDefect = false; // more than 200 columns of the line were filled in
};

// The spine of the open book and the text tilt of its pages, degrees unless named radians.
struct CenterLineInfo
{
    cv::Point centerPt;
    int centerIndex[4] = { 0, 0, 0, 0 };
    cv::Point2f borderCenterPt = cv::Point2f(-1.0f, 0.0f);
    float centerDegree = 0.0f;
    float leftPageDegree = 0.0f;
    float rightPageDegree = 0.0f;
    float centerBackRadian = 0.0f;
    float leftPageBackRadian = 0.0f;
    float rightPageBackRadian = 0.0f;
    float leftPageBackDegree = 0.0f;
    float rightPageBackDegree = 0.0f;
};

// The laser curves of both pages: on screen, in camera space and unrolled. Copies are deep.
struct CurveLinePostion
{
    std::vector<std::vector<SPACEPoint>> leftScreenLines;
    std::vector<std::vector<SPACEPoint>> rightScreenLines;
    std::vector<std::vector<SPACEPoint>> leftSpreadLines;
    std::vector<std::vector<SPACEPoint>> rightSpreadLines;
    std::vector<std::vector<SPACEPoint>> leftSpaceLines;
    std::vector<std::vector<SPACEPoint>> rightSpaceLines;
    std::vector<float> leftDepths;
    std::vector<float> rightDepths;
    // Rows between the outer curves and the book edges; -2000 when not measured.
    float leftTopBorderGap = -2000.0f;
    float leftBottomBorderGap = -2000.0f;
    float rightTopBorderGap = -2000.0f;
    float rightBottomBorderGap = -2000.0f;
};

// One mesh cell between curves r and r + 1: r left, r right, r + 1 right, r + 1 left.
struct QuadrangleSPoint
{
    SPACEPoint corner[4];
};

// One of the five column bands of the deskewed book and its search rows per laser line.
struct BookSearchPostionInfo
{
    int startX = 0;
    int endX = 0;
    std::vector<cv::Point> rowRanges; // x = first row, y = last row, top line first
};
