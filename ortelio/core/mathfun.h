// Plane and camera-space geometry helpers and the smoothing of sampled curves.
//
// Image coordinates: x to the right, y downwards. Point turns take radians; angles that
// come back in degrees say so. Degree conversions use 3.1416 for pi, and float-to-int
// conversions truncate toward zero: the book paths were tuned with exactly these values.
// Both classes are stateless; any instance serves any thread.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

// A point or vector in camera space; z is the depth. Plain record: fields are not
// initialised by construction.
struct SPACEPoint
{
    float x;
    float y;
    float z;
};

// The older geometry class, held by ImageDellFun1 and used by the no-laser book path.
// Each operation behaves exactly as the MathFun1 operation of the same name.
class MathFun
{
public:
    MathFun() = default;
    ~MathFun() = default;

    double degree2Radian(double degrees);
    cv::Point getVectorByTwoPt(cv::Point a, cv::Point b);
    cv::Point2f getVecReversePt(cv::Point2f v);
    float getTwoVecMult(cv::Point a, cv::Point b);
    float calVecCos(cv::Point a, cv::Point b);
    bool isClockWiseByVec(cv::Point a, cv::Point b);
    cv::Point2f pointReverseRatito(cv::Point2f p, cv::Point2f centre, float radians);
    cv::Point pointMoveByDirect(cv::Point p, cv::Point direction, int len);
    cv::Point getTowLineConnectPt(cv::Point a1, cv::Point a2, cv::Point b1, cv::Point b2);
    cv::Point getConnectPtByVertical_outPt(cv::Point a, cv::Point b, cv::Point p);
    int getDistanceSquare(cv::Point a, cv::Point b);
    int getDistanceTwoPt(cv::Point a, cv::Point b);
};

class MathFun1
{
public:
    MathFun1() = default;
    ~MathFun1() = default;

    // Clamps and scalars.
    int dataRangeDetect(int v, int lo, int hi); // lo wins when v < lo
    int legalValue(int v, int lo, int hi, int fallback);
    double degree2Radian(double degrees); // degrees * 3.1416 / 180
    // Overlap of the closed intervals [a.x, a.y] and [b.x, b.y]; (-1, 0) when disjoint.
    cv::Point twoIntervalMixed(cv::Point a, cv::Point b);

    // Plane vectors and angles.
    cv::Point getVectorByTwoPt(cv::Point a, cv::Point b);
    cv::Point2f getVectorByTwoPt2f(cv::Point2f a, cv::Point2f b);
    cv::Point2f getVectorByTwoPt2f(SPACEPoint a, SPACEPoint b);
    cv::Point2f getVecReversePt(cv::Point2f v);
    float getTwoVecMult(cv::Point a, cv::Point b);
    // Cosine of the angle between integer vectors; 0 for a zero vector.
    float calVecCos(cv::Point a, cv::Point b);
    float calVecCosf(cv::Point2f a, cv::Point2f b); // NaN for a zero vector
    float calVecSinValue(cv::Point2f v); // NaN for a zero vector
    // Direction of b - a in degrees, in [0, 360).
    float getDegreeTwoPt(cv::Point a, cv::Point b);
    // x: +1 or -1 by the sign of the cross product b.x a.y - b.y a.x; y: cosine.
    cv::Point2f calVecRotateDegree(cv::Point2f a, cv::Point2f b);
    // True when turning a by +3 degrees (clockwise on the image) does not move it away from b.
    bool isClockWiseByVec(cv::Point a, cv::Point b);
    bool isClockWiseByVecF(cv::Point2f a, cv::Point2f b);
    cv::Point2f calUnitVec(cv::Point2f v); // (-1, -1) for a zero vector
    cv::Point2d calUnitVec_excact(cv::Point2f v); // (-1, -1) for a zero vector
    cv::Point2d calNormal_exact(cv::Point2d v);

    // Points, lines and distances.
    cv::Point2f pointReverseRatito(cv::Point2f p, cv::Point2f centre, float radians);
    // Turns only x and y; z is carried over unchanged.
    SPACEPoint pointReverseRatitoSpace(SPACEPoint p, cv::Point2f centre, float radians);
    SPACEPoint pointReverseRatitoByCos(SPACEPoint p, cv::Point2f centre, float cosA, float sinA);
    // p moved len pixels along direction; the step is biased by 0.0001 per component, so
    // positive moves fall one pixel short after truncation. A zero direction returns p.
    cv::Point pointMoveByDirect(cv::Point p, cv::Point direction, int len);
    cv::Point getTowLineConnectPt(cv::Point a1, cv::Point a2, cv::Point b1, cv::Point b2);
    cv::Point getConnectPtByVertical_outPt(cv::Point a, cv::Point b, cv::Point p);
    // Horizontal distance |p.x - p1.x|; p2 is not used. The laser path scans this length.
    float calDistanceByPointToLine(cv::Point2f p1, cv::Point2f p2, cv::Point2f p);
    int getDistanceSquare(cv::Point a, cv::Point b);
    int getDistanceTwoPt(cv::Point a, cv::Point b);
    float getDistanceFTwoPt(cv::Point2f a, cv::Point2f b);
    // Integer points of segment a-b, one per unit of x, from a to b; empty when a.x == b.x.
    std::vector<cv::Point> getLineByTowPoint(cv::Point a, cv::Point b);
    // y of the line at unit steps of x from x1 toward x2; empty when x1 == x2.
    std::vector<float> getLineYByTowPoint(float x1, float y1, float x2, float y2);
    // out[0]: index of the first smallest x, out[1]: of the first largest x.
    void getVectorHBorderPoint(std::vector<cv::Point> pts, int *out);

    // Space points.
    SPACEPoint calSpaceVecByTwoPt(SPACEPoint a, SPACEPoint b);
    float calSpaceDistanceByTwoPt(SPACEPoint a, SPACEPoint b);
    float calSpaceVecCos(SPACEPoint a, SPACEPoint b);
    SPACEPoint calUnitSpaceVec(SPACEPoint v); // (-1, -1, 0) for a zero vector
    SPACEPoint getNormalSpacePtByVec(SPACEPoint a, SPACEPoint b);

    // Running median in place over windows of w values: takes element w/2 + 1 of the
    // window sorted in descending order (one past the median, on purpose). The first and
    // last w/2 values stay. Windows of fewer than 3 values leave the array unchanged.
    void smoothArray_Median(int *a, int n, int w);
    void smoothArray_Median(float *a, int n, int w);
    void smoothFloatArray_Median(float *a, int n, int w);
    void smoothArray_MedianPt(cv::Point *a, int n, int w); // points ordered by y
    // Gaussian smoothing in place, kernel radius rint(3 sigma), cut and renormalised at
    // both ends.
    void GaussianSmooth(float *a, int n, float sigma);
};
