// The hull side of a contour: cv::minAreaRect gives it the box it gives the whole contour, to
// the bit, for page outlines at every turn, blobs of boxes, ellipses and holes, with ragged
// edges, lines one pixel wide, single pixels and shapes touching the picture's sides.
#include "fingers/fingerwork.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

// The numeric value goes into each case's random seed, so inserting or reordering kinds changes
// the pictures drawn.
enum class Shape {
    Page, // one turned rectangle, large
    Blobs, // boxes, ellipses and cut-outs at random
    Ragged, // blobs with pixels knocked out at random
    Thin, // lines one pixel wide, single pixels, pairs
};

struct HullCase
{
    const char *name;
    Shape shape;
    int pictures;
};

// GoogleTest picks this up by argument-dependent lookup and prints the name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const HullCase &c, std::ostream *os)
{
    *os << c.name;
}

const HullCase kCases[] = {
    { "pages", Shape::Page, 200 },
    { "blobs", Shape::Blobs, 400 },
    { "ragged", Shape::Ragged, 300 },
    { "thin", Shape::Thin, 300 },
};

// Draws one white-on-black picture. The generator is carried on from picture to picture, so adding
// or removing a single draw here changes all the pictures after it in the case.
cv::Mat picture(Shape shape, cv::RNG &rng)
{
    cv::Mat m = cv::Mat::zeros(rng.uniform(10, 320), rng.uniform(10, 320), CV_8UC1);
    // Points may fall up to five pixels outside the picture, so that shapes get clipped and their
    // contours run along its sides.
    const auto point
        = [&] { return cv::Point(rng.uniform(-5, m.cols + 5), rng.uniform(-5, m.rows + 5)); };
    switch (shape) {
    case Shape::Page: {
        // Turns of whole and odd degrees, quarter turns among them.
        const float angle = rng.uniform(0, 4) == 0
            ? 90.0f * rng.uniform(-1, 2)
            : static_cast<float>(rng.uniform(-900, 900)) / 10.0f;
        // The box can leave the picture once turned: at 300 by 100 it measures 240 by 70, and a
        // quarter turn stands 240 pixels in 100 rows, so the fill clips it.
        const cv::RotatedRect box(cv::Point2f(m.cols / 2.0f, m.rows / 2.0f),
                                  cv::Size2f(m.cols * 0.8f, m.rows * 0.7f), angle);
        cv::Point2f corners[4];
        box.points(corners);
        std::vector<cv::Point> poly;
        for (const cv::Point2f &p : corners)
            poly.emplace_back(cvRound(p.x), cvRound(p.y));
        cv::fillConvexPoly(m, poly, cv::Scalar(255));
        break;
    }
    case Shape::Blobs:
    case Shape::Ragged:
        for (int k = rng.uniform(1, 6); k > 0; --k) {
            const cv::RotatedRect box(cv::Point2f(point()),
                                      cv::Size2f(rng.uniform(1, m.cols), rng.uniform(1, m.rows)),
                                      rng.uniform(-90.0f, 90.0f));
            // About one shape in four is black and cuts into those drawn before it; as the first
            // shape it leaves no mark.
            const cv::Scalar colour(rng.uniform(0, 4) == 0 ? 0 : 255);
            if (rng.uniform(0, 2) == 0) {
                cv::ellipse(m, box, colour, cv::FILLED);
            } else {
                cv::Point2f corners[4];
                box.points(corners);
                std::vector<cv::Point> poly;
                for (const cv::Point2f &p : corners)
                    poly.emplace_back(cvRound(p.x), cvRound(p.y));
                cv::fillConvexPoly(m, poly, colour);
            }
        }
        if (shape == Shape::Ragged) {
            cv::Mat noise(m.size(), CV_8UC1);
            rng.fill(noise, cv::RNG::UNIFORM, 0, 100);
            // The noise runs from 0 to 99, so about 4 % of the pixels are cleared.
            m.setTo(0, noise < 4);
        }
        break;
    case Shape::Thin:
        for (int k = rng.uniform(1, 5); k > 0; --k) {
            // Kind 1 moves the end by 0 or 1 each way, giving a single pixel or a touching pair;
            // kind 2 stays in one row, so its contour encloses no area.
            const int kind = rng.uniform(0, 3);
            const cv::Point a = point();
            if (kind == 0)
                cv::line(m, a, point(), cv::Scalar(255), 1, cv::LINE_8);
            else if (kind == 1)
                cv::line(m, a, a + cv::Point(rng.uniform(0, 2), rng.uniform(0, 2)),
                         cv::Scalar(255));
            else
                cv::line(m, a, cv::Point(rng.uniform(0, m.cols), a.y), cv::Scalar(255));
        }
        break;
    }
    return m;
}

class HullSide : public ::testing::TestWithParam<HullCase>
{
};

TEST_P(HullSide, GivesTheWholeContoursMinimumAreaBox)
{
    const HullCase &c = GetParam();
    cv::RNG rng(static_cast<uint64>(c.pictures * 17 + static_cast<int>(c.shape)));
    int contours = 0;
    for (int k = 0; k < c.pictures; ++k) {
        const cv::Mat m = picture(c.shape, rng);
        Contours found;
        // Without chain approximation every border pixel stays in the contour, so hullSide gets
        // the long runs of collinear points too.
        cv::findContours(m, found, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        for (const std::vector<cv::Point> &contour : found) {
            const std::vector<cv::Point> side = fingerwork::hullSide(contour);
            ASSERT_LE(side.size(), contour.size());
            const cv::RotatedRect expected = cv::minAreaRect(contour);
            const cv::RotatedRect got = cv::minAreaRect(side);
            // The bytes are compared because no tolerance is allowed: even 0.0 against -0.0 would
            // fail.
            ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                << "picture " << k << ": " << contour.size() << " points";
            ++contours;
        }
    }
    // Pictures can come out empty, and the loop above would pass with no contours at all; 200
    // pages must yield more than 100.
    EXPECT_GT(contours, c.pictures / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, HullSide, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HullSideEmpty, NoPointsGiveNone)
{
    EXPECT_TRUE(fingerwork::hullSide({}).empty());
}

} // namespace
