// The trim's counts over a flattened page's outer columns, taken a row at a time, are those of
// the columns walked one by one on the page's grey as cv::cvtColor makes it.
#include "book/pagecolumns.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

// Every 8-bit colour's grey is cvtColor's.
TEST(PageColumns, GreyIsCvtColorsForEveryColour)
{
    cv::Mat colours(4096, 4096, CV_8UC3);
    for (int y = 0; y < colours.rows; ++y)
        for (int x = 0; x < colours.cols; ++x) {
            const int c = y * 4096 + x;
            colours.at<cv::Vec3b>(y, x)
                = cv::Vec3b(static_cast<uchar>(c & 255), static_cast<uchar>((c >> 8) & 255),
                            static_cast<uchar>(c >> 16));
        }
    cv::Mat grey;
    cv::cvtColor(colours, grey, cv::COLOR_BGR2GRAY);
    int wrong = 0;
    for (int y = 0; y < colours.rows; ++y)
        for (int x = 0; x < colours.cols; ++x)
            wrong += pagecolumns::grey(colours.ptr<uchar>(y) + 3 * x) != grey.at<uchar>(y, x);
    EXPECT_EQ(wrong, 0);
}

// Column ranges of every width about the vectors' (and rows about the byte sums' 255), of a
// picture and of a part of a wider one; random colours, colours whose channels straddle the
// levels, the warp's red fill and colours next to it, flat greys at the levels.
TEST(PageColumns, CountsAreTheColumnsWalkedOnCvtColorsGrey)
{
    // clang-format off
    const struct { int rows; int cols; int x0; int x1; } cases[] = {
        { 2400, 1700,    2,   66 }, // a page's outer columns
        { 2400, 1700, 1634, 1698 },
        {  600,  200,    0,    1 },
        {  255,  200,    5,   20 },
        {  256,  200,    5,   21 },
        {  254,  200,    5,   22 },
        {    1,  200,   30,   93 },
        {   17,  200,  100,  164 },
        {  300,  200,  135,  200 },
        {  511,  129,    0,  129 },
        {  300,   12,    0,   12 },
    };
    // clang-format on
    cv::RNG rng(13);
    for (const auto &c : cases) {
        for (int content = 0; content < 5; ++content) {
            // The page, inside a wider picture for some.
            cv::Mat whole(c.rows, c.cols + 37, CV_8UC3);
            cv::Mat image
                = whole.colRange(content % 2 == 0 ? 0 : 37, (content % 2 == 0 ? 0 : 37) + c.cols);
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < c.cols; ++x) {
                    cv::Vec3b &px = image.at<cv::Vec3b>(y, x);
                    switch (content) {
                    case 0:
                        for (int k = 0; k < 3; ++k)
                            px[k] = static_cast<uchar>(rng.uniform(0, 256));
                        break;
                    case 1: // channels about the page's level and the dark level
                    {
                        const int level = rng.uniform(0, 2) == 0 ? 33 : 69;
                        for (int k = 0; k < 3; ++k)
                            px[k] = cv::saturate_cast<uchar>(level + rng.uniform(-30, 31));
                        break;
                    }
                    case 2: // the fill, and colours next to it
                    {
                        const cv::Vec3b near[]
                            = { { 0, 0, 255 },   { 0, 0, 254 },     { 40, 40, 255 },
                                { 90, 90, 255 }, { 255, 255, 255 }, { 20, 30, 200 } };
                        px = near[rng.uniform(0, 6)];
                        break;
                    }
                    case 3: // flat greys at the levels, by column
                    {
                        const uchar flat[] = { 33, 34, 69, 70, 0, 255 };
                        const uchar g = flat[(x + y / 100) % 6];
                        px = cv::Vec3b(g, g, g);
                        break;
                    }
                    default: // page over most rows, dark paper in a few
                        px = rng.uniform(0, 40) == 0 ? cv::Vec3b(10, 60, 30)
                                                     : cv::Vec3b(200, 210, 220);
                        break;
                    }
                }
            cv::Mat grey;
            cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
            const int n = c.x1 - c.x0;
            std::vector<int> counts(static_cast<size_t>(n), -1);
            pagecolumns::pagePixels(image, c.x0, c.x1, counts.data());
            std::vector<char> dark(static_cast<size_t>(n), 2);
            pagecolumns::darkColumns(image, c.x0, c.x1, reinterpret_cast<bool *>(dark.data()));
            for (int x = c.x0; x < c.x1; ++x) {
                int page = 0;
                bool anyDark = false;
                for (int y = 0; y < c.rows; ++y) {
                    page += grey.at<uchar>(y, x) > 33 && image.at<cv::Vec3b>(y, x)[2] != 255;
                    anyDark = anyDark || grey.at<uchar>(y, x) < 70;
                }
                const size_t i = static_cast<size_t>(x - c.x0);
                ASSERT_EQ(counts[i], page)
                    << c.rows << " x " << c.cols << ", content " << content << ", column " << x;
                ASSERT_EQ(dark[i] != 0, anyDark)
                    << c.rows << " x " << c.cols << ", content " << content << ", column " << x;
            }
        }
    }
}

} // namespace
