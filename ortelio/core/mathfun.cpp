// MathFun: the older geometry class. Each operation is the MathFun1 operation of the
// same name; the arithmetic lives there once.
#include "core/mathfun.h"

// The temporary MathFun1 has no data members, so nothing carries over from one call to the next;
// the other methods here work the same way.
double MathFun::degree2Radian(double degrees)
{
    return MathFun1().degree2Radian(degrees);
}

cv::Point MathFun::getVectorByTwoPt(cv::Point a, cv::Point b)
{
    return MathFun1().getVectorByTwoPt(a, b);
}

cv::Point2f MathFun::getVecReversePt(cv::Point2f v)
{
    return MathFun1().getVecReversePt(v);
}

float MathFun::getTwoVecMult(cv::Point a, cv::Point b)
{
    return MathFun1().getTwoVecMult(a, b);
}

float MathFun::calVecCos(cv::Point a, cv::Point b)
{
    return MathFun1().calVecCos(a, b);
}

// The arguments are not interchangeable: a is the vector that gets turned, b the one it is
// compared with.
bool MathFun::isClockWiseByVec(cv::Point a, cv::Point b)
{
    return MathFun1().isClockWiseByVec(a, b);
}

cv::Point2f MathFun::pointReverseRatito(cv::Point2f p, cv::Point2f centre, float radians)
{
    return MathFun1().pointReverseRatito(p, centre, radians);
}

cv::Point MathFun::pointMoveByDirect(cv::Point p, cv::Point direction, int len)
{
    return MathFun1().pointMoveByDirect(p, direction, len);
}

// Works on the infinite lines through each pair, so the result may lie outside both segments.
cv::Point MathFun::getTowLineConnectPt(cv::Point a1, cv::Point a2, cv::Point b1, cv::Point b2)
{
    return MathFun1().getTowLineConnectPt(a1, a2, b1, b2);
}

// a and b give the line, p the point dropped onto it; the foot may fall beyond a or b.
cv::Point MathFun::getConnectPtByVertical_outPt(cv::Point a, cv::Point b, cv::Point p)
{
    return MathFun1().getConnectPtByVertical_outPt(a, b, p);
}

int MathFun::getDistanceSquare(cv::Point a, cv::Point b)
{
    return MathFun1().getDistanceSquare(a, b);
}

int MathFun::getDistanceTwoPt(cv::Point a, cv::Point b)
{
    return MathFun1().getDistanceTwoPt(a, b);
}
