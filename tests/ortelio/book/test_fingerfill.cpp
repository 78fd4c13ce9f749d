// The finger fill against the fill as it was first written (its mask made whole, then
// labelled): the same cut and the same photo, byte for byte, for strips as the export makes
// them (fingers at the window's ends and at the strip's sides, several, none, the soft edges of
// an upscaled mask) under a turned page box.
#include "book/roughdetect.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

// The fill as first written.
void oldFill(RoughDetect &rd, cv::Mat fullCutImage, cv::Mat stripMask, int startX, int endX)
{
    if (fullCutImage.type() != CV_8UC3 || stripMask.type() != CV_8UC1)
        return;
    const int rows = fullCutImage.rows;
    const int fillUnit = rows / 800 + 1;
    const int searchMargin = static_cast<int>(std::max(80.0 * fillUnit, 0.15 * rows));
    if (rows - searchMargin <= searchMargin)
        return;
    startX = std::clamp(startX, 0, fullCutImage.cols);
    endX = std::clamp(endX, startX, fullCutImage.cols);
    const int maskRows = std::min(rows, stripMask.rows);
    const int maskCols = std::min(stripMask.cols, endX - startX);
    if (maskCols <= 0)
        return;

    // Finger pixels inside the search window, in cut columns startX ..
    cv::Mat fingers = cv::Mat::zeros(rows, maskCols, CV_8UC1);
    const cv::Range window(searchMargin, std::min(rows - searchMargin, maskRows));
    if (window.end <= window.start)
        return;
    fingers.rowRange(window) = stripMask(window, cv::Range(0, maskCols)) > 180;

    // Each finger region is repainted on its own, widened by its own margin (shadow and the
    // blocky edge of the working-size mask), with the paper colour sampled beside it in each
    // column: text between fingers, and lines crossing a finger beyond it, stay. Only the box
    // about the finger pixels is labelled: the strip is mostly paper.
    const cv::Rect any = cv::boundingRect(fingers);
    if (any.empty())
        return;
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centroids;
    const int n
        = cv::connectedComponentsWithStats(fingers(any), labels, stats, centroids, 8, CV_32S);
    std::vector<int> firstRow;
    std::vector<int> lastRow;
    for (int i = 1; i < n; ++i) {
        const cv::Rect inAny(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                             stats.at<int>(i, cv::CC_STAT_WIDTH),
                             stats.at<int>(i, cv::CC_STAT_HEIGHT));
        const cv::Rect box = inAny + any.tl();
        const int margin = std::max(3 * fillUnit, box.height / 6);
        // The region grown by its margin (a dilation by an ellipse), over the strip's columns
        // and clipped to them: per column its first and last row. Each column of the ellipse
        // is a run of rows about its centre, so a column's first row is the least of the
        // region's first rows beside it, each raised by the ellipse's reach in that column.
        const cv::Rect grown = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin,
                                        box.height + 2 * margin)
            & cv::Rect(0, 0, maskCols, rows);
        firstRow.assign(static_cast<size_t>(box.width), -1);
        lastRow.assign(static_cast<size_t>(box.width), -1);
        for (int r = 0; r < inAny.height; ++r) {
            const int *label = labels.ptr<int>(inAny.y + r) + inAny.x;
            for (int c = 0; c < inAny.width; ++c) {
                if (label[c] != i)
                    continue;
                if (firstRow[static_cast<size_t>(c)] < 0)
                    firstRow[static_cast<size_t>(c)] = box.y + r;
                lastRow[static_cast<size_t>(c)] = box.y + r;
            }
        }
        const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE,
                                                          cv::Size(2 * margin + 1, 2 * margin + 1));
        std::vector<int> reach(static_cast<size_t>(element.cols), -1);
        for (int j = 0; j < element.cols; ++j)
            for (int r = 0; r < element.rows; ++r)
                if (element.at<uchar>(r, j) != 0) {
                    reach[static_cast<size_t>(j)] = margin - r;
                    break;
                }
        const int sample = std::max(4, margin);
        for (int x = grown.x; x < grown.x + grown.width; ++x) {
            int top = rows;
            int bottom = -1;
            for (int j = 0; j < element.cols; ++j) {
                const int from = x + j - margin - box.x; // region column under element column j
                if (from < 0 || from >= box.width || reach[static_cast<size_t>(j)] < 0
                    || firstRow[static_cast<size_t>(from)] < 0)
                    continue;
                const int up = firstRow[static_cast<size_t>(from)] - reach[static_cast<size_t>(j)];
                const int down = lastRow[static_cast<size_t>(from)] + reach[static_cast<size_t>(j)];
                top = std::min(top, up);
                bottom = std::max(bottom, down);
            }
            if (bottom < 0)
                continue;
            const int topRow = std::max(top, grown.y);
            const int bottomRow = std::min(bottom, grown.y + grown.height - 1);
            const int column = startX + x;
            const cv::Vec3b above
                = RoughDetect::paperBeside(fullCutImage, column, topRow - sample, topRow);
            const cv::Vec3b below = RoughDetect::paperBeside(fullCutImage, column, bottomRow + 1,
                                                             bottomRow + 1 + sample);
            rd.paintSpan(fullCutImage, column, topRow, bottomRow, above, below);
        }
    }
}

struct Finger
{
    int x, y, w, h; // in strip pixels
};

struct FillCase
{
    const char *name;
    int rows; // of the cut
    int cols;
    int maskRows; // of the strip mask (rows down from the cut's top)
    int maskCols;
    int startX; // the strip's columns in the cut
    int endX;
    float angle; // of the page box
    std::vector<Finger> fingers;
    bool soft = false; // the mask upscaled from a small one: values between 0 and 255
};

void PrintTo(const FillCase &c, std::ostream *os)
{
    *os << c.name;
}

// clang-format off
const FillCase kCases[] = {
    { "none",              1200, 400, 1200, 80, 0, 80,     2.0f, {} },
    { "one_left",          1200, 400, 1200, 80, 0, 80,     2.0f, { { 0, 500, 50, 120 } } },
    { "one_right",         1200, 400, 1200, 80, 320, 400, -1.5f, { { 30, 520, 50, 110 } } },
    { "window_top",        1200, 400, 1200, 80, 0, 80,     0.0f, { { 0, 150, 40, 100 } } },
    { "window_bottom",     1200, 400, 1200, 80, 0, 80,     3.0f, { { 10, 960, 40, 120 } } },
    { "whole_window",      1200, 400, 1200, 80, 0, 80,     1.0f, { { 5, 100, 30, 1000 } } },
    { "several",           1600, 500, 1600, 90, 410, 500,  2.0f,
      { { 40, 300, 50, 90 }, { 0, 600, 60, 100 }, { 20, 700, 30, 60 }, { 70, 1000, 20, 200 } } },
    { "touching_columns",  1200, 400, 1200, 80, 0, 80,    -2.0f,
      { { 0, 400, 80, 40 }, { 60, 600, 20, 90 } } },
    { "mask_short",        1200, 400, 700, 80, 0, 80,      2.0f, { { 0, 500, 50, 300 } } },
    { "mask_wide",         1200, 400, 1200, 120, 0, 80,    2.0f, { { 50, 500, 60, 120 } } },
    { "soft_edges",        1500, 450, 1500, 90, 0, 90,     2.0f,
      { { 0, 500, 45, 150 }, { 30, 800, 40, 90 } }, true },
    { "soft_right",        1500, 450, 1500, 90, 360, 450, -2.5f, { { 40, 600, 50, 140 } }, true },
};
// clang-format on

cv::Mat stripMask(const FillCase &c)
{
    cv::Mat mask = cv::Mat::zeros(c.maskRows, c.maskCols, CV_8UC1);
    if (!c.soft) {
        for (const Finger &f : c.fingers)
            mask(cv::Rect(f.x, f.y, f.w, f.h) & cv::Rect(0, 0, c.maskCols, c.maskRows)).setTo(255);
        return mask;
    }
    // Drawn at a fifth of the size, round, then made full size as the export does.
    cv::Mat small = cv::Mat::zeros(c.maskRows / 5, c.maskCols / 5, CV_8UC1);
    for (const Finger &f : c.fingers)
        cv::ellipse(small, cv::Point((f.x + f.w / 2) / 5, (f.y + f.h / 2) / 5),
                    cv::Size(f.w / 10, f.h / 10), 0.0, 0.0, 360.0, cv::Scalar(255), cv::FILLED);
    cv::resize(small, mask, mask.size(), 0, 0, cv::INTER_LINEAR);
    return mask;
}

// Paper with lines of print, and skin where the fingers are.
cv::Mat cutPicture(const FillCase &c)
{
    cv::Mat cut(c.rows, c.cols, CV_8UC3);
    cv::RNG rng(static_cast<uint64>(c.rows * 13 + c.cols));
    rng.fill(cut, cv::RNG::UNIFORM, cv::Scalar(200, 205, 210), cv::Scalar(236, 240, 244));
    for (int y = 20; y < c.rows; y += 23)
        cut.rowRange(y, std::min(y + 3, c.rows)).setTo(cv::Scalar(40, 40, 45));
    for (const Finger &f : c.fingers)
        cut(cv::Rect(c.startX + f.x, f.y, f.w, f.h) & cv::Rect(0, 0, c.cols, c.rows))
            .setTo(cv::Scalar(110, 150, 215));
    return cut;
}

class FingerFill : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(FingerFill, PaintsWhatTheFirstFillPainted)
{
    const FillCase &c = GetParam();
    const cv::Mat mask = stripMask(c);
    cv::Mat photo(c.rows + 200, c.cols + 200, CV_8UC3);
    cv::RNG(5).fill(photo, cv::RNG::UNIFORM, 0, 256);
    const cv::RotatedRect box(cv::Point2f(c.cols / 2.0f + 100.0f, c.rows / 2.0f + 100.0f),
                              cv::Size2f(static_cast<float>(c.cols), static_cast<float>(c.rows)),
                              c.angle);
    RoughDetect expected;
    expected.sourceImage = photo.clone();
    expected.pageBox = box;
    cv::Mat expectedCut = cutPicture(c);
    oldFill(expected, expectedCut, mask, c.startX, c.endX);

    RoughDetect rd;
    rd.sourceImage = photo.clone();
    rd.pageBox = box;
    cv::Mat cut = cutPicture(c);
    rd.fingerErase_RigionFill(cut, mask, c.startX, c.endX);
    EXPECT_EQ(cv::norm(cut, expectedCut, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(rd.sourceImage, expected.sourceImage, cv::NORM_INF), 0.0);
    if (!c.fingers.empty()) { // the case paints something
        EXPECT_GT(cv::norm(cut, cutPicture(c), cv::NORM_INF), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FingerFill, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
