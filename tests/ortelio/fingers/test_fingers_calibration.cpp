// The book object's calibration tables, tangent table and mask clearing.
#include "fingers/bookdetectfun.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// No setMachineParam call comes first, so the zeros sampled here are what construction alone
// leaves in the scalars and in both plane tables.
TEST(BookCalibration, StartsZeroed)
{
    const auto f = std::make_unique<BookDetectFun>(); // 160 KB of tables: not on the stack
    EXPECT_EQ(f->machineType, 0);
    EXPECT_EQ(f->workHeight, 0.0);
    EXPECT_EQ(f->distanceScale, 0.0);
    EXPECT_EQ(f->laserPlanes[3][3], 0.0);
    EXPECT_EQ(f->laserPlanesF[1][2], 0.0f);
    EXPECT_TRUE(f->bookImage.empty());
}

TEST(BookCalibration, MachineTypeOne)
{
    const auto f = std::make_unique<BookDetectFun>();
    f->setMachineParam(1);
    EXPECT_EQ(f->machineType, 1);
    EXPECT_EQ(f->workHeight, 1536.0);
    EXPECT_EQ(f->workHeight2, 1536.0);
    EXPECT_EQ(f->lineRatios[3], 0.75);
    // The ratios are fractions of the 1536 working height; 468 / 1536 is 0.3046875, exact in
    // binary, so plain equality holds.
    EXPECT_EQ(f->lineRatios[0], 468.0 / 1536.0);
    EXPECT_EQ(f->coordScale, 1.0);
    EXPECT_EQ(f->distanceScale, 2.0);
    EXPECT_EQ(f->fx, 1456.018);
    // The f suffix matters: a double literal would be compared with the widened float and differ
    // in the last digits.
    EXPECT_EQ(f->laserPlanesF[3][0], -2.953384f);
    EXPECT_EQ(f->laserPlanesF[3][1], 1060.681763f);
    EXPECT_EQ(f->laserPlanesF[3][2], -728.767273f);
    EXPECT_EQ(f->laserPlanesF[3][3], 160808.171875f);
}

// An unknown type is stored, the calibration stays that of the last known type.
TEST(BookCalibration, UnknownTypeKeepsCalibration)
{
    const auto f = std::make_unique<BookDetectFun>();
    f->setMachineParam(2);
    // A second object that only ever sees type 2 serves as the reference for every table entry
    // after f is given type 7.
    const auto two = std::make_unique<BookDetectFun>();
    two->setMachineParam(2);
    f->setMachineParam(7);
    EXPECT_EQ(f->machineType, 7);
    EXPECT_EQ(f->workHeight, 1944.0);
    EXPECT_EQ(f->refDepth, 353.0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f->lineRatios[k], two->lineRatios[k]);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(f->laserPlanes[k][c], two->laserPlanes[k][c]);
            EXPECT_EQ(f->laserPlanesF[k][c], two->laserPlanesF[k][c]);
        }
    }
}

TEST(BookCalibration, ReloadIsIdentical)
{
    const auto f = std::make_unique<BookDetectFun>();
    f->setMachineParam(0);
    const auto once = std::make_unique<BookDetectFun>();
    once->setMachineParam(0);
    // The second load must overwrite: a table scaled or accumulated in place would now differ from
    // the object loaded once.
    f->setMachineParam(0);
    EXPECT_EQ(f->cy, 682.6);
    EXPECT_EQ(f->fy, once->fy);
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(f->laserPlanesF[k][c], once->laserPlanesF[k][c]);
}

// The table is filled by construction, without a machine type. The expected entries fit column
// times the tangent of row / 10 degrees: 1000 * tan(1.0) is 17.46, stored as 17, and 1999 *
// tan(1.9) is 66.3, stored as 66.
TEST(BookCalibration, TangentTable)
{
    const auto f = std::make_unique<BookDetectFun>();
    for (int j = 0; j < 2000; ++j)
        ASSERT_EQ(f->tanTable[0][j], 0) << j;
    EXPECT_EQ(f->tanTable[10][1000], 17);
    EXPECT_EQ(f->tanTable[19][1999], 66);
    EXPECT_EQ(f->tanTable[19][0], 0);
}

// Views with strides of their own: only the pixels under finger values above 100 clear.
TEST(BookCalibration, EraseUnderFingerMask)
{
    const auto f = std::make_unique<BookDetectFun>();
    cv::Mat fingerParent = cv::Mat::zeros(20, 30, CV_8UC1);
    cv::Mat a = cv::Mat(40, 50, CV_8UC1, cv::Scalar(9));
    cv::Mat b = cv::Mat(25, 35, CV_8UC1, cv::Scalar(7));
    cv::Mat finger = fingerParent(cv::Rect(5, 5, 10, 8));
    // 100 sits on the threshold and must not clear, 101 is the first value that does, and (7, 9)
    // is the view's last pixel.
    finger.at<uchar>(2, 3) = 100;
    finger.at<uchar>(4, 6) = 101;
    finger.at<uchar>(7, 9) = 255;
    f->eraseBookFingerRegion(finger, a(cv::Rect(10, 10, 10, 8)), b(cv::Rect(1, 2, 10, 8)));
    // Rect takes x before y, at takes row before column: finger (2, 3) lands at (12, 13) in a and
    // at (4, 4) in b.
    EXPECT_EQ(a.at<uchar>(12, 13), 9);
    EXPECT_EQ(b.at<uchar>(4, 4), 7);
    EXPECT_EQ(a.at<uchar>(14, 16), 0);
    EXPECT_EQ(b.at<uchar>(6, 7), 0);
    EXPECT_EQ(a.at<uchar>(17, 19), 0);
    EXPECT_EQ(b.at<uchar>(9, 10), 0);
    // Counted over the whole parents, so a write outside the views would show too.
    EXPECT_EQ(cv::countNonZero(a == 0), 2);
    EXPECT_EQ(cv::countNonZero(b == 0), 2);
}

} // namespace
