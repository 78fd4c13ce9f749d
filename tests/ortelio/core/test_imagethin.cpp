/*
 * Checks the classification, tracing and thinning of one-pixel strokes by ImageThin on small drawn
 * pictures. Classification looks at the black neighbours of a point, and tracing walks from
 * neighbour to neighbour while marking a visited mask of the picture's size. The caller owns that
 * mask and has to clear it before an independent trace. The strokes are black on white, except for
 * dell, which thins white shapes on black.
 */
#include "core/imagethin.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

cv::Mat whitePicture(int rows = 20, int cols = 20)
{
    return cv::Mat(rows, cols, CV_8UC1, cv::Scalar(255));
}

} // namespace

TEST(ImageThinClassify, NeighbourCounts)
{
    ImageThin t;
    cv::Mat img = whitePicture();
    // The middle of the run has two black neighbours and each end has one. The centre of the plus
    // has four and the lone pixel none, which gives one example for each kind of point.
    img(cv::Rect(3, 3, 3, 1)).setTo(0); // run (3..5, 3)
    cv::line(img, { 10, 8 }, { 14, 8 }, cv::Scalar(0)); // plus centred at (12, 8)
    cv::line(img, { 12, 6 }, { 12, 10 }, cv::Scalar(0));
    img.at<uchar>(16, 16) = 0; // isolated
    // clang-format off
    struct { cv::Point p; bool terminal; bool connect; bool fork; bool isolated; } cases[] = {
        {{4, 3},   false, true,  false, false},
        {{3, 3},   true,  false, false, false},
        {{5, 3},   true,  false, false, false},
        {{12, 8},  false, false, true,  false},
        {{16, 16}, false, false, false, true},
    };
    // clang-format on
    for (const auto &c : cases) {
        EXPECT_EQ(t.isTerminalPoint(img, c.p), c.terminal) << c.p;
        EXPECT_EQ(t.isConnectPoint(img, c.p), c.connect) << c.p;
        EXPECT_EQ(t.isForkPoint(img, c.p), c.fork) << c.p;
        EXPECT_EQ(t.isIsolatePoint(img, c.p), c.isolated) << c.p;
    }
    // Outside the picture counts as background.
    cv::Mat edge = whitePicture(5, 5);
    edge.at<uchar>(0, 1) = 0;
    // Pixel (0, 0) is itself white. Its one black neighbour at (1, 0) is enough to make it a
    // terminal point, and the five neighbours beyond the border add nothing.
    EXPECT_TRUE(t.isTerminalPoint(edge, { 0, 0 }));
}

TEST(ImageThinNeighbours, NextBlackPoints)
{
    ImageThin t;
    cv::Mat img = whitePicture(10, 10);
    img(cv::Rect(4, 5, 3, 1)).setTo(0); // (4, 5) (5, 5) (6, 5)
    cv::Mat visited = cv::Mat::zeros(img.size(), CV_8UC1);
    cv::Point p(5, 5);
    cv::Point out(-1, -1);
    EXPECT_EQ(t.getNextBlackPoint(img, visited, &p, &out), 2);
    EXPECT_EQ(out, cv::Point(6, 5)); // the last in neighbour order
    // The list starts with an entry of its own to show that the call appends and does not clear.
    std::vector<cv::Point> list { { 0, 0 } };
    t.getNextTwoBlackPoint(img, visited, &p, &list);
    EXPECT_EQ(list, (std::vector<cv::Point> { { 0, 0 }, { 4, 5 }, { 6, 5 } }));
    EXPECT_EQ(t.getSurroundPtVec(img, p), (std::vector<cv::Point> { { 4, 5 }, { 6, 5 } }));

    visited.at<uchar>(5, 6) = 255;
    // The result is still 2 although only (4, 5) is left unvisited, so it is not the number of
    // free neighbours.
    EXPECT_EQ(t.getNextBlackPoint(img, visited, &p, &out), 2);
    EXPECT_EQ(out, cv::Point(4, 5));
    visited.at<uchar>(5, 4) = 255;
    // With both neighbours visited the result is -1 and the output point is left alone. The odd
    // start value (-7, -7) would reveal a write.
    out = cv::Point(-7, -7);
    EXPECT_EQ(t.getNextBlackPoint(img, visited, &p, &out), -1);
    EXPECT_EQ(out, cv::Point(-7, -7));

    // The point now has four black neighbours, above, below, left and right, and the result is 3:
    // a code for the situation and not a count.
    img.at<uchar>(4, 5) = 0;
    img.at<uchar>(6, 5) = 0;
    visited.setTo(0);
    EXPECT_EQ(t.getNextBlackPoint(img, visited, &p, &out), 3);
}

TEST(ImageThinTrace, StraightRun)
{
    ImageThin t;
    cv::Mat img = whitePicture(10, 40);
    img(cv::Rect(5, 4, 30, 1)).setTo(0); // x 5 .. 34
    cv::Mat visited = cv::Mat::zeros(img.size(), CV_8UC1);
    std::vector<cv::Point> line = t.getThinLinePt(img, visited, { 5, 4 }, 0);
    ASSERT_EQ(line.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(line[static_cast<size_t>(i)], cv::Point(5 + i, 4));

    // The mask still holds the first trace; without clearing it, every pixel of the run would
    // count as used.
    visited.setTo(0);
    // From the middle both directions are free, so the trace ends with its start point alone. The
    // start and both neighbours are marked nevertheless, which makes the three marked pixels.
    line = t.getThinLinePt(img, visited, { 20, 4 }, 0); // a branch at once
    EXPECT_EQ(line, (std::vector<cv::Point> { { 20, 4 } }));
    EXPECT_EQ(visited.at<uchar>(4, 19), 255);
    EXPECT_EQ(visited.at<uchar>(4, 21), 255);
    EXPECT_EQ(cv::countNonZero(visited), 3);

    // Row 0 is never entered; the last column is.
    cv::Mat edge = whitePicture(6, 6);
    edge.at<uchar>(1, 3) = 0;
    edge.at<uchar>(0, 3) = 0;
    edge.at<uchar>(1, 4) = 0;
    edge.at<uchar>(1, 5) = 0;
    cv::Mat v2 = cv::Mat::zeros(edge.size(), CV_8UC1);
    // If (3, 0) counted as a way on, the start would have two free neighbours and the trace would
    // end at once, as in the case above.
    EXPECT_EQ(t.getThinLinePt(edge, v2, { 3, 1 }, 0),
              (std::vector<cv::Point> { { 3, 1 }, { 4, 1 }, { 5, 1 } }));
}

TEST(ImageThinTrace, ClosedDiamond)
{
    ImageThin t;
    cv::Mat img = whitePicture(6, 6);
    for (const cv::Point &p :
         { cv::Point(3, 1), cv::Point(4, 2), cv::Point(3, 3), cv::Point(2, 2) })
        img.at<uchar>(p) = 0;
    // Both (2, 2) and (4, 2) are free at the start, and the closed trace still picks one way
    // round. The start point is not repeated at the end.
    EXPECT_EQ(t.getCloseLine(img, { 3, 1 }, 0),
              (std::vector<cv::Point> { { 3, 1 }, { 2, 2 }, { 3, 3 }, { 4, 2 } }));
    cv::Mat lone = whitePicture(6, 6);
    lone.at<uchar>(2, 2) = 0;
    EXPECT_EQ(t.getCloseLine(lone, { 2, 2 }, 0), (std::vector<cv::Point> { { 2, 2 } }));
}

// A curve is kept only when it has more than 40 points: 40 are dropped, 41 are kept. A kept line
// is complete and begins at its left end.
TEST(ImageThinTrace, LineCollectionKeepsLongCurves)
{
    ImageThin t;
    // clang-format off
    struct { int length; size_t lines; } cases[] = {{40, 0}, {41, 1}, {60, 1}};
    // clang-format on
    for (const auto &c : cases) {
        cv::Mat img = whitePicture(10, 80);
        img(cv::Rect(5, 4, c.length, 1)).setTo(0);
        const auto lines = t.getThinLine(img, 0);
        // The assertion has to stop the test on a wrong count, because lines[0] is read below.
        ASSERT_EQ(lines.size(), c.lines) << c.length;
        if (c.lines == 1) {
            EXPECT_EQ(lines[0].size(), static_cast<size_t>(c.length));
            EXPECT_EQ(lines[0].front(), cv::Point(5, 4));
        }
    }
}

TEST(ImageThinThinning, WhiteThinningKeepsThinLinesAndThinsBlocks)
{
    ImageThin t;
    // clang-format off
    struct { cv::Point a; cv::Point b; } lines[] = {
        {{3, 10}, {25, 10}}, {{10, 3}, {10, 25}}, {{4, 4}, {24, 24}},
    };
    // clang-format on
    for (const auto &l : lines) {
        cv::Mat img = cv::Mat::zeros(30, 30, CV_8UC1);
        cv::line(img, l.a, l.b, cv::Scalar(255), 1, cv::LINE_8);
        const cv::Mat before = img.clone();
        const cv::Mat thin = t.dell(img);
        EXPECT_EQ(cv::norm(thin, before, cv::NORM_INF), 0.0) << l.a << l.b;
        EXPECT_EQ(cv::norm(img, before, cv::NORM_INF), 0.0); // input unchanged
    }

    cv::Mat block = cv::Mat::zeros(30, 40, CV_8UC1);
    block(cv::Rect(5, 10, 30, 9)).setTo(255);
    const cv::Mat thin = t.dell(block);
    EXPECT_GT(cv::countNonZero(thin), 10);
    EXPECT_LT(cv::countNonZero(thin), 60);
    // The block spans columns 5 to 34. Its ends shrink while it is thinned, so only columns 12 to
    // 27, well away from them, are held to exactly one pixel.
    for (int x = 12; x < 28; ++x) // one pixel thick along the middle
        EXPECT_EQ(cv::countNonZero(thin.col(x)), 1) << x;
    // The block covers rows 10 to 18, so row 14 is its middle. Equal counts mean that no white
    // pixel is left in another row.
    EXPECT_EQ(cv::countNonZero(thin.row(14)), cv::countNonZero(thin));

    // With two rows no pixel has neighbours on all sides, and the picture comes back as it was.
    cv::Mat tiny(2, 5, CV_8UC1, cv::Scalar(255));
    EXPECT_EQ(cv::norm(t.dell(tiny), tiny, cv::NORM_INF), 0.0);
}

TEST(ImageThinThinning, BlackThinningKeepsThinLinesAndThinsBlocks)
{
    ImageThin t;
    // clang-format off
    struct { cv::Point a; cv::Point b; } lines[] = {
        {{3, 10}, {25, 10}}, {{10, 3}, {10, 25}}, {{4, 4}, {24, 24}}, {{15, 15}, {15, 15}},
    };
    // clang-format on
    for (const auto &l : lines) {
        cv::Mat img = whitePicture(30, 30);
        cv::line(img, l.a, l.b, cv::Scalar(0), 1, cv::LINE_8);
        // The copy has to be a clone, since dell1 writes into the picture it is given; comparing
        // with img itself would prove nothing.
        const cv::Mat before = img.clone();
        const cv::Mat thin = t.dell1(img);
        EXPECT_EQ(cv::norm(thin, before, cv::NORM_INF), 0.0) << l.a << l.b;
    }

    cv::Mat block = whitePicture(30, 40);
    block(cv::Rect(5, 10, 30, 9)).setTo(0);
    // This shares the pixels of block and is not a copy, so it shows what the call does to the
    // caller's picture.
    const cv::Mat caller = block;
    const cv::Mat thin = t.dell1(block);
    // countNonZero counts the white pixels, so the black ones are the row's width minus that
    // count. One in each of the 9 rows and 9 in total leave none elsewhere.
    EXPECT_EQ(cv::norm(thin, caller, cv::NORM_INF), 0.0); // thinned in place as well
    // The sequential passes eat the block from one side down to a line one pixel thin.
    for (int y = 10; y < 19; ++y)
        EXPECT_EQ(thin.cols - cv::countNonZero(thin.row(y)), 1) << y;
    EXPECT_EQ(30 * 40 - cv::countNonZero(thin), 9);
}
