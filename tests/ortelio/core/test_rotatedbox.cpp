/*
 * Checks that RotatedBox reports rectangles in the legacy form, with the angle from -90 up to but
 * not including 0. Moving an angle into that range goes in steps of 90 degrees, and each step
 * exchanges width and height, so the same rectangle is described. One table runs drawn corners
 * through minAreaRect and points, another feeds angles far outside the range to toLegacy. The last
 * test takes the pixels of a filled shape.
 */
#include "core/rotatedbox.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One drawn rectangle and the box expected for it. Drawn at 10 degrees as 80 x 40, it needs one
// step of 90, so -80 with 40 x 80 is expected. At 120 degrees it takes two steps, and -60 keeps 80
// x 40.
struct BoxCase
{
    float drawnAngle; // angle the rectangle is drawn at (degrees)
    float drawnW;
    float drawnH;
    float angle; // expected legacy angle
    float w; // expected legacy width / height
    float h;
};

class RotatedBoxTable : public ::testing::TestWithParam<BoxCase>
{
};

std::vector<cv::Point2f> drawnCorners(const BoxCase &c)
{
    cv::Point2f p[4];
    cv::RotatedRect(cv::Point2f(200, 150), cv::Size2f(c.drawnW, c.drawnH), c.drawnAngle).points(p);
    // Builds the vector from the range p to p + 4, so the corners are copied out of the local
    // array.
    return { p, p + 4 };
}

bool sameCorner(const cv::Point2f &a, const cv::Point2f &b)
{
    return std::hypot(a.x - b.x, a.y - b.y) < 0.05f;
}

} // namespace

TEST_P(RotatedBoxTable, MinAreaRectGivesLegacyBox)
{
    const BoxCase c = GetParam();
    const cv::RotatedRect box = RotatedBox::minAreaRect(drawnCorners(c));
    // The centre is the one fixed in drawnCorners; the two have to change together.
    EXPECT_NEAR(box.center.x, 200.0f, 0.01f);
    EXPECT_NEAR(box.center.y, 150.0f, 0.01f);
    EXPECT_NEAR(box.angle, c.angle, 0.01f);
    EXPECT_NEAR(box.size.width, c.w, 0.01f);
    EXPECT_NEAR(box.size.height, c.h, 0.01f);
    // The range is half open: an upright rectangle must come out as -90 and never as 0.
    EXPECT_GE(box.angle, -90.0f);
    EXPECT_LT(box.angle, 0.0f);

    // Corners are those of the legacy form, in cv::RotatedRect::points order, and
    // describe the drawn rectangle.
    cv::Point2f expect[4];
    cv::RotatedRect(cv::Point2f(200, 150), cv::Size2f(c.w, c.h), c.angle).points(expect);
    const std::vector<cv::Point2f> corners = RotatedBox::points(box);
    // Stops here on a wrong count, because the loop below indexes four corners.
    ASSERT_EQ(corners.size(), 4u);
    const std::vector<cv::Point2f> drawn = drawnCorners(c);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, expect[i].x, 0.05f) << i;
        EXPECT_NEAR(corners[i].y, expect[i].y, 0.05f) << i;
        // The order has been checked against the legacy box above. The drawn rectangle may start
        // at another corner, so here each corner only has to match one of the four.
        bool found = false;
        for (const cv::Point2f &d : drawn)
            found = found || sameCorner(d, corners[i]);
        EXPECT_TRUE(found) << "corner " << i << " is not a drawn corner";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Angles, RotatedBoxTable, ::testing::Values(
    //       drawn angle, w,   h,   legacy angle, w,   h
    BoxCase{   0.0f,  80.0f, 40.0f, -90.0f, 40.0f, 80.0f },  // upright, wide
    BoxCase{   0.0f,  40.0f, 80.0f, -90.0f, 80.0f, 40.0f },  // upright, tall
    BoxCase{  10.0f,  80.0f, 40.0f, -80.0f, 40.0f, 80.0f },
    BoxCase{  30.0f,  80.0f, 40.0f, -60.0f, 40.0f, 80.0f },
    BoxCase{  45.0f,  80.0f, 40.0f, -45.0f, 40.0f, 80.0f },
    BoxCase{  60.0f,  80.0f, 40.0f, -30.0f, 40.0f, 80.0f },
    BoxCase{  89.0f,  80.0f, 40.0f,  -1.0f, 40.0f, 80.0f },
    BoxCase{ -10.0f,  80.0f, 40.0f, -10.0f, 80.0f, 40.0f },
    BoxCase{ -30.0f,  80.0f, 40.0f, -30.0f, 80.0f, 40.0f },
    BoxCase{ -75.0f,  80.0f, 40.0f, -75.0f, 80.0f, 40.0f },
    BoxCase{ 120.0f,  80.0f, 40.0f, -60.0f, 80.0f, 40.0f },
    BoxCase{  20.0f,  50.0f, 50.0f, -70.0f, 50.0f, 50.0f }),  // square
    [](const ::testing::TestParamInfo<BoxCase> &info) {
        // Test names may hold only letters, digits and underscores, so the index is used and not
        // the angles with their signs and points.
        return "case" + std::to_string(info.index);
    });
// clang-format on

TEST(RotatedBox, ToLegacyNormalisesAnyAngle)
{
    // clang-format off
    struct { float in; float w; float h; float angle; float ow; float oh; } cases[] = {
        {   90.0f, 30.0f, 10.0f, -90.0f, 30.0f, 10.0f },
        {    0.0f, 30.0f, 10.0f, -90.0f, 10.0f, 30.0f },
        {  -90.0f, 30.0f, 10.0f, -90.0f, 30.0f, 10.0f },
        {  -45.0f, 30.0f, 10.0f, -45.0f, 30.0f, 10.0f },
        {   45.0f, 30.0f, 10.0f, -45.0f, 10.0f, 30.0f },
        { -153.4f, 30.0f, 10.0f, -63.4f, 10.0f, 30.0f },
        {  270.0f, 30.0f, 10.0f, -90.0f, 30.0f, 10.0f },
        {  725.0f, 30.0f, 10.0f, -85.0f, 10.0f, 30.0f },
    };
    // clang-format on
    for (const auto &c : cases) {
        // 725 degrees needs nine steps down to -85, an odd number, so 30 x 10 becomes 10 x 30. 270
        // needs four steps to -90 and keeps its sides.
        const cv::RotatedRect out
            = RotatedBox::toLegacy(cv::RotatedRect(cv::Point2f(5, 6), cv::Size2f(c.w, c.h), c.in));
        EXPECT_NEAR(out.angle, c.angle, 1e-3f) << c.in;
        // The sides are only exchanged and never recomputed, so they are compared more strictly
        // than the angle.
        EXPECT_FLOAT_EQ(out.size.width, c.ow) << c.in;
        EXPECT_FLOAT_EQ(out.size.height, c.oh) << c.in;
        EXPECT_FLOAT_EQ(out.center.x, 5.0f);
        EXPECT_FLOAT_EQ(out.center.y, 6.0f);
    }
}

TEST(RotatedBox, PixelContourOfFilledRectangle)
{
    // A filled rectangle found through its pixel contour, as the detectors do.
    cv::Mat img = cv::Mat::zeros(300, 400, CV_8UC1);
    cv::Point2f p[4];
    cv::RotatedRect(cv::Point2f(200, 150), cv::Size2f(200, 100), 25.0f).points(p);
    std::vector<cv::Point> poly;
    for (const cv::Point2f &q : p)
        poly.emplace_back(cvRound(q.x), cvRound(q.y));
    cv::fillConvexPoly(img, poly, 255);
    std::vector<cv::Point> pts;
    // All filled pixels are passed on, not only the outline; inner points do not change the
    // smallest enclosing rectangle.
    cv::findNonZero(img, pts);
    const cv::RotatedRect box = RotatedBox::minAreaRect(pts);
    // Drawn at 25 degrees as 200 x 100, the box is expected at 25 - 90 = -65 with the sides
    // exchanged. Corners rounded to whole pixels shift the result a little, hence the tolerances
    // of one degree and three pixels.
    EXPECT_NEAR(box.angle, -65.0f, 1.0f);
    EXPECT_NEAR(box.size.width, 100.0f, 3.0f);
    EXPECT_NEAR(box.size.height, 200.0f, 3.0f);
}
