// Flat pages from laser photos: the mesh warp on a known grid, the page clean-up steps, and
// bookSpreadWithLaser end to end on rendered spreads (straight text, no fill colour, the
// caller's pictures untouched, failures without stale output).
#include "../../testpath.h"
#include "../scenecache.h"
#include "laser/redlinedell.h"
#include "laserlines.h"
#include "laserscene.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>

namespace {

using Grid = RedLineDell::SpaceCurves;

// A grid of rows x cols points: source at (sx0 + c * step, sy0 - r * rowStep), target the
// same shifted by (dx, dy).
void makeGrids(int rows, int cols, float sx0, float sy0, float step, float rowStep, float dx,
               float dy, Grid *src, Grid *dst)
{
    src->assign(rows, std::vector<SPACEPoint>(cols));
    dst->assign(rows, std::vector<SPACEPoint>(cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            (*src)[r][c] = { sx0 + c * step, sy0 - r * rowStep, 0.0f };
            (*dst)[r][c] = { sx0 + c * step + dx, sy0 - r * rowStep + dy, 0.0f };
        }
}

bool hasPureRed(const cv::Mat &m)
{
    cv::Mat red;
    cv::inRange(m, cv::Scalar(0, 0, 255), cv::Scalar(0, 0, 255), red);
    return cv::countNonZero(red) > 0;
}

TEST(LaserMeshWarp, ShiftedGridCopiesThePhotoIncludingRowAndColumnZero)
{
    cv::RNG rng(7);
    cv::Mat photo(120, 160, CV_8UC3);
    rng.fill(photo, cv::RNG::UNIFORM, 0, 255);
    cv::GaussianBlur(photo, photo, cv::Size(5, 5), 0);
    Grid src, dst;
    // Columns from 0 and rows up to 0: cells touch the photo's first row and column.
    makeGrids(6, 16, 0.0f, 100.0f, 10.0f, 20.0f, 5.0f, 8.0f, &src, &dst);
    cv::Mat canvas(140, 180, CV_8UC3, cv::Scalar::all(0));
    RedLineDell::bookSpread_InterPlote(photo, canvas, src, dst);
    EXPECT_FALSE(hasPureRed(canvas));
    // Pure translation: each cell's first pixel samples its source corner exactly (5 left,
    // 8 up); the rest of the cell is stretched by at most a pixel.
    for (int r = 0; r + 1 < 6; ++r)
        for (int c = 0; c + 1 < 16; ++c) {
            const int X = 6 + 10 * c, Y = 100 - 20 * (r + 1) + 8;
            EXPECT_LE(cv::norm(cv::Vec3d(canvas.at<cv::Vec3b>(Y, X))
                                   - cv::Vec3d(photo.at<cv::Vec3b>(Y - 8, X - 5)),
                               cv::NORM_INF),
                      1.0)
                << r << "," << c;
        }
    // Every canvas pixel inside the mesh is drawn.
    cv::Mat inside;
    cv::cvtColor(canvas(cv::Rect(6, 8, 150, 100)), inside, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::countNonZero(inside), inside.rows * inside.cols);
    // The band touching photo row 0 is drawn (not left black).
    EXPECT_GT(cv::mean(canvas(cv::Rect(20, 9, 100, 5)))[0], 20.0);
}

TEST(LaserMeshWarp, CellsFollowAPerspectiveMesh)
{
    // The photo encodes its own coordinates (blue = column, green = row), so each canvas
    // pixel tells where it was sampled. The source grid is a perspective view of a regular
    // target grid; every sample must come from that view within the cells' rounding (a
    // wrong corner order or transform is off by tens of pixels).
    cv::Mat photo(256, 256, CV_8UC3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            photo.at<cv::Vec3b>(y, x)
                = cv::Vec3b(static_cast<uchar>(x), static_cast<uchar>(y), 128);
    const cv::Matx33d H(0.9, 0.08, 12.0, -0.05, 0.85, 20.0, 0.0004, 0.0006, 1.0);
    auto view = [&H](double x, double y) {
        const cv::Vec3d p = H * cv::Vec3d(x, y, 1.0);
        return cv::Point2d(p[0] / p[2], p[1] / p[2]);
    };
    Grid src, dst;
    src.assign(6, std::vector<SPACEPoint>(26));
    dst.assign(6, std::vector<SPACEPoint>(26));
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 26; ++c) {
            const float X = 20.0f + 8.0f * c, Y = 220.0f - 40.0f * r;
            const cv::Point2d q = view(X, Y);
            dst[r][c] = { X, Y, 0.0f };
            src[r][c] = { static_cast<float>(q.x), static_cast<float>(q.y), 0.0f };
        }
    cv::Mat canvas(240, 240, CV_8UC3, cv::Scalar::all(0));
    RedLineDell::bookSpread_InterPlote(photo, canvas, src, dst);
    double worst = 0.0;
    for (int Y = 22; Y < 218; ++Y)
        for (int X = 22; X < 218; ++X) {
            const cv::Vec3b v = canvas.at<cv::Vec3b>(Y, X);
            const cv::Point2d q = view(X, Y);
            worst = std::max({ worst, std::fabs(v[0] - q.x), std::fabs(v[1] - q.y) });
        }
    // A cell's canvas box reaches one column past its last one and its rows are whole, so a
    // sample drifts by up to a source pixel towards a cell's right end and one row across.
    EXPECT_LE(worst, 2.5);
}

TEST(LaserMeshWarp, CellsAndMinimumMesh)
{
    Grid src, dst;
    // Target steps of under a pixel merge two samples; the row's last step is one step.
    makeGrids(4, 12, 10.0f, 80.0f, 0.6f, 20.0f, 0.0f, 0.0f, &src, &dst);
    const auto bands = RedLineDell::meshCells(src, dst, false);
    ASSERT_EQ(bands.size(), 3u);
    for (const auto &band : bands) {
        ASSERT_FALSE(band.empty());
        EXPECT_LE(band.back().corner[1].x, dst[0][11].x);
    }
    // Fewer than 10 cells in the first band, or under 4 rows: nothing drawn.
    cv::Mat photo(100, 100, CV_8UC3, cv::Scalar::all(200));
    for (int rows : { 3, 4 }) {
        makeGrids(rows, rows == 3 ? 20 : 8, 5.0f, 80.0f, 4.0f, 20.0f, 0.0f, 0.0f, &src, &dst);
        cv::Mat canvas(100, 100, CV_8UC3, cv::Scalar::all(0));
        RedLineDell::bookSpread_InterPlote(photo, canvas, src, dst);
        EXPECT_EQ(cv::countNonZero(canvas.reshape(1)), 0) << rows << " rows";
    }
}

TEST(LaserPages, BlackBordersCombinationAndBlankTest)
{
    RedLineDell path;
    struct Case
    {
        int topDark, bottomDark, start, end;
    };
    // 200 rows: band 24, limit 16.
    for (const Case &c : { Case { 0, 0, 0, 199 }, Case { 10, 0, 9, 199 }, Case { 0, 10, 0, 190 },
                           Case { 17, 0, 0, 199 }, Case { 0, 20, 0, 199 } }) {
        cv::Mat grey(200, 100, CV_8U, cv::Scalar(190));
        grey(cv::Range(0, c.topDark), cv::Range::all()) = 10;
        grey(cv::Range(200 - c.bottomDark, 200), cv::Range::all()) = 10;
        int range[2] = { 0, 199 };
        path.getPageBlackBorder(grey, range);
        EXPECT_EQ(range[0], c.start) << c.topDark << "/" << c.bottomDark;
        EXPECT_EQ(range[1], c.end) << c.topDark << "/" << c.bottomDark;
    }
    // An odd height difference puts the extra black row below the shorter page.
    const cv::Mat whole = RedLineDell::conbineLRImage(cv::Mat(10, 4, CV_8UC3, cv::Scalar::all(90)),
                                                      cv::Mat(7, 3, CV_8UC3, cv::Scalar::all(90)));
    ASSERT_EQ(whole.size(), cv::Size(7, 10));
    EXPECT_EQ(whole.at<cv::Vec3b>(0, 5), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(whole.at<cv::Vec3b>(1, 5), cv::Vec3b(90, 90, 90));
    EXPECT_EQ(whole.at<cv::Vec3b>(8, 5), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(whole.at<cv::Vec3b>(7, 5), cv::Vec3b(90, 90, 90));

    cv::Mat blank(400, 600, CV_8UC3, cv::Scalar::all(200));
    EXPECT_TRUE(path.isWhitePaper(blank, 200, 400));
    cv::putText(blank, "Text", { 250, 200 }, cv::FONT_HERSHEY_SIMPLEX, 1.5, cv::Scalar::all(30), 3);
    EXPECT_FALSE(path.isWhitePaper(blank, 200, 400));
}

TEST(LaserPages, DarkColumnTopsWhitenedOnTheOuterSide)
{
    // A flattened page whose outer top corner shows the dark desk in a wedge, with a line of
    // print below it and a dark mark in the first row beyond the outer columns.
    for (const bool leftPage : { true, false }) {
        SCOPED_TRACE(leftPage ? "left page" : "right page");
        cv::Mat page(300, 200, CV_8UC3, cv::Scalar(214, 220, 224));
        const int x = leftPage ? 39 : 160; // last (first) outer column
        for (int k = 0; k < 40; ++k) {
            const int c = leftPage ? k : 199 - k;
            page(cv::Range(0, 40 - k), cv::Range(c, c + 1)) = cv::Scalar(20, 22, 21);
        }
        cv::putText(page, "Stations", cv::Point(4, 90), cv::FONT_HERSHEY_SIMPLEX, 1.4,
                    cv::Scalar(30, 30, 30), 3);
        const int inner = leftPage ? 60 : 140;
        page(cv::Range(0, 5), cv::Range(inner, inner + 1)) = cv::Scalar(20, 22, 21);
        const cv::Mat before = page.clone();
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        RedLineDell().bookBorderCompensate(page, grey, x, leftPage);
        for (int k = 0; k < 40; ++k) {
            const int c = leftPage ? k : 199 - k;
            for (int y = 0; y < 40 - k; ++y)
                ASSERT_EQ(page.at<cv::Vec3b>(y, c), cv::Vec3b(240, 240, 240)) << c << "," << y;
        }
        // Below the wedge (the print included) and beyond the outer columns nothing changed.
        cv::Mat changed;
        cv::absdiff(page, before, changed);
        cv::cvtColor(changed, changed, cv::COLOR_BGR2GRAY);
        EXPECT_EQ(cv::countNonZero(changed), 40 * 41 / 2);
    }
    // Pictures that don't match change nothing.
    cv::Mat page(50, 50, CV_8UC3, cv::Scalar::all(10));
    RedLineDell().bookBorderCompensate(page, cv::Mat(40, 50, CV_8UC1, cv::Scalar(0)), 20, true);
    EXPECT_EQ(cv::countNonZero(page.reshape(1) != 10), 0);
}

// A band of cells 10 columns wide from column x0: corners 0 (left) and 1 at row y01, 2 and 3
// (left) at row y23; depth z in every corner. reversed lists them right to left.
std::vector<QuadrangleSPoint> cellRow(int count, float x0, float y01, float y23, float z,
                                      bool reversed = false)
{
    std::vector<QuadrangleSPoint> row(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        const float a = x0 + 10.0f * c, b = a + 10.0f;
        QuadrangleSPoint &q = row[static_cast<size_t>(reversed ? count - 1 - c : c)];
        q.corner[0] = { a, y01, z };
        q.corner[1] = { b, y01, z };
        q.corner[2] = { b, y23, z };
        q.corner[3] = { a, y23, z };
    }
    return row;
}

TEST(LaserCells, RowsRunningLeftToRightShift)
{
    struct Case
    {
        float firstX; // first row's first cell starts here (its corner 1 ten further)
        float lastX; // last row's first cell starts here
        float shift;
    };
    // e - d = 12.4 -> 13; -7.5 -> -8; 0 -> 1.
    for (const Case &c : { Case { 100.0f, 122.4f, 13.0f }, Case { 100.0f, 102.5f, -8.0f },
                           Case { 100.0f, 110.0f, 1.0f } }) {
        RedLineDell::CellRows cells
            = { cellRow(5, c.firstX, 100, 60, 340), cellRow(5, 300.0f, 60, 20, 340, true),
                cellRow(5, c.lastX, 20, 0, 340) };
        const RedLineDell::CellRows before = cells;
        RedLineDell::rightClapSreenAdjust(&cells);
        for (size_t r = 0; r < cells.size(); ++r)
            for (size_t i = 0; i < cells[r].size(); ++i)
                for (int k = 0; k < 4; ++k) {
                    // The middle row runs right to left and stays.
                    const float expected = before[r][i].corner[k].x - (r == 1 ? 0.0f : c.shift);
                    ASSERT_FLOAT_EQ(cells[r][i].corner[k].x, expected) << c.lastX << " row " << r;
                    ASSERT_FLOAT_EQ(cells[r][i].corner[k].y, before[r][i].corner[k].y);
                }
    }
    // A row of one cell, or no rows: the list stays as it was.
    RedLineDell::CellRows shortRow
        = { cellRow(5, 100.0f, 100, 60, 340), cellRow(1, 130.0f, 60, 20, 340) };
    const RedLineDell::CellRows before = shortRow;
    RedLineDell::rightClapSreenAdjust(&shortRow);
    EXPECT_FLOAT_EQ(shortRow[0][0].corner[0].x, before[0][0].corner[0].x);
    RedLineDell::CellRows none;
    RedLineDell::rightClapSreenAdjust(&none);
    EXPECT_TRUE(none.empty());
}

TEST(LaserCells, MeshExtendedToTheBookEdge)
{
    RedLineDell path;
    path.setMachineParam(0);
    const float ref = static_cast<float>(path.bookDetect.refDepth);
    struct Case
    {
        bool fromLast;
        bool reversed;
        float edge;
    };
    // Upwards from the last row's corners 0 and 1 (row 300) to row 0, and downwards from the
    // first row's corners 3 and 2 (row 600) to row 900: 300 rows in three bands each.
    for (const Case &c :
         { Case { true, false, 0.0f }, Case { true, true, 0.0f }, Case { false, false, 900.0f } }) {
        SCOPED_TRACE(std::string(c.fromLast ? "from the last row" : "from the first row")
                     + (c.reversed ? ", right to left" : ""));
        const float edgeCorners = c.fromLast ? 300.0f : 600.0f;
        const float otherCorners = c.fromLast ? 340.0f : 560.0f;
        const float y01 = c.fromLast ? edgeCorners : otherCorners;
        const float y23 = c.fromLast ? otherCorners : edgeCorners;
        RedLineDell::CellRows source = { cellRow(8, 100.0f, y01, y23, 0.0f, c.reversed) };
        // The targets lie 50 rows lower on the flat page; the reference depths are half the
        // calibration's, so every source row of height stands for two on the page, except
        // one cell whose depth is off by a factor of ten.
        RedLineDell::CellRows target = { cellRow(8, 100.0f, y01 + 50, y23 + 50, 0.0f, c.reversed) };
        RedLineDell::CellRows reference = { cellRow(8, 100.0f, 0, 0, ref / 2.0f, c.reversed) };
        reference[0][3].corner[2].z = reference[0][3].corner[3].z = ref / 20.0f;
        path.calBookBorderSpreadRegion(&source, &target, reference, c.edge, 300.0f, c.fromLast,
                                       c.reversed, 0);
        ASSERT_EQ(source.size(), 4u);
        ASSERT_EQ(target.size(), 4u);
        const int a = c.fromLast ? 0 : 3, b = c.fromLast ? 1 : 2; // the new edge's corners
        const int in0 = c.fromLast ? 3 : 0, in1 = c.fromLast ? 2 : 1; // the corners it builds on
        const float step = c.fromLast ? -100.0f : 100.0f;
        for (int k = 1; k <= 3; ++k)
            for (size_t i = 0; i < 8; ++i) {
                const QuadrangleSPoint &s = source[static_cast<size_t>(k)][i];
                const QuadrangleSPoint &t = target[static_cast<size_t>(k)][i];
                const QuadrangleSPoint &sBefore = source[static_cast<size_t>(k - 1)][i];
                const QuadrangleSPoint &tBefore = target[static_cast<size_t>(k - 1)][i];
                // Bands of 100 rows, each built on the one before.
                EXPECT_FLOAT_EQ(s.corner[a].y, edgeCorners + k * step);
                EXPECT_FLOAT_EQ(s.corner[b].y, edgeCorners + k * step);
                EXPECT_FLOAT_EQ(s.corner[a].x, sBefore.corner[a].x);
                EXPECT_FLOAT_EQ(s.corner[in0].y, sBefore.corner[a].y);
                EXPECT_FLOAT_EQ(s.corner[in1].y, sBefore.corner[b].y);
                EXPECT_FLOAT_EQ(t.corner[in0].y, tBefore.corner[a].y);
                // Twice the height on the page; the wayward depth is smoothed away.
                EXPECT_NEAR(t.corner[a].y, edgeCorners + 50 + 2 * k * step, 0.01)
                    << "band " << k << " cell " << i;
                EXPECT_NEAR(t.corner[b].y, edgeCorners + 50 + 2 * k * step, 0.01)
                    << "band " << k << " cell " << i;
            }
    }
    // Rows that don't match, or a depth of 0: the mesh stays as it was.
    RedLineDell::CellRows source = { cellRow(8, 100.0f, 300, 340, 0.0f) };
    RedLineDell::CellRows target = { cellRow(6, 100.0f, 350, 390, 0.0f) };
    path.calBookBorderSpreadRegion(&source, &target, { cellRow(8, 100.0f, 0, 0, ref) }, 0.0f,
                                   300.0f, true, false, 0);
    EXPECT_EQ(source.size(), 1u);
    target = { cellRow(8, 100.0f, 350, 390, 0.0f) };
    path.calBookBorderSpreadRegion(&source, &target, { cellRow(8, 100.0f, 0, 0, 0.0f) }, 0.0f,
                                   300.0f, true, false, 0);
    EXPECT_EQ(source.size(), 1u);
    EXPECT_EQ(target.size(), 1u);
}

// ---- end to end ----

struct SceneKey
{
    int type;
    float spineTilt; // degrees
    float curl;
};

std::tuple<int, float, float> sceneKey(SceneKey key)
{
    return std::make_tuple(key.type, key.spineTilt, key.curl);
}

// Spreads with the photo drawn 2600 columns wide (the long path needs at least 2500).
const laserscene::Scene &sceneFor(SceneKey key)
{
    return scenecache::get<laserscene::Scene>("flatten", sceneKey(key), [&] {
        laserscene::Options o;
        o.machineType = key.type;
        o.seed = 300 + static_cast<unsigned>(key.type);
        o.tiltDegrees = 0.0f;
        o.spineTilt = key.spineTilt;
        o.curl = key.curl;
        o.printByArc = true;
        o.photoScale = laserscene::photoScaleFor(key.type, 2600);
        return laserscene::render(o);
    });
}

// Straightness of a page's text lines over the middle 80 % of its width: the centre row of
// each line is taken per 12-column window where the window sees the line's full height (a
// window half over a word's end sees a split run), lines are followed from the middle
// window outwards, and each gets a straight-line fit. rms and worst are the worst line's.
struct Straightness
{
    int lines = 0;
    double rms = 0.0;
    double worst = 0.0;
    double slope = 0.0; // largest |angle| of a line's fit, degrees
};

struct Run
{
    double centre;
    int length;
};

Straightness measureTextLines(const cv::Mat &page)
{
    cv::Mat grey, ink;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, ink, 110, 1, cv::THRESH_BINARY_INV);
    const int win = 12;
    const int x0 = page.cols / 10, x1 = page.cols * 9 / 10;
    const int top = page.rows / 20;
    std::vector<std::pair<int, std::vector<Run>>> windows;
    std::vector<int> lengths;
    for (int x = x0; x + win <= x1; x += win) {
        cv::Mat count;
        cv::reduce(ink(cv::Range(top, page.rows * 19 / 20), cv::Range(x, x + win)), count, 1,
                   cv::REDUCE_SUM, CV_32S);
        std::vector<Run> runs;
        int start = -1;
        for (int y = 0; y <= count.rows; ++y) {
            const bool on = y < count.rows && count.at<int>(y) >= win / 2;
            if (on && start < 0)
                start = y;
            if (!on && start >= 0) {
                runs.push_back({ top + (start + y - 1) / 2.0, y - start });
                lengths.push_back(y - start);
                start = -1;
            }
        }
        windows.emplace_back(x + win / 2, runs);
    }
    Straightness out;
    if (lengths.empty())
        return out;
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    const int full = lengths[lengths.size() / 2];
    for (auto &w : windows)
        w.second.erase(std::remove_if(w.second.begin(), w.second.end(),
                                      [full](const Run &r) {
                                          return r.length < 0.8 * full || r.length > 1.25 * full;
                                      }),
                       w.second.end());
    const int mid = static_cast<int>(windows.size() / 2);
    for (const Run &seed : windows[mid].second) {
        std::vector<cv::Point2d> pts;
        for (int dir : { -1, 1 }) {
            double last = seed.centre;
            for (int i = dir < 0 ? mid : mid + 1; i >= 0 && i < static_cast<int>(windows.size());
                 i += dir) {
                double best = 1e9;
                for (const Run &r : windows[i].second)
                    if (std::fabs(r.centre - last) < std::fabs(best - last))
                        best = r.centre;
                if (std::fabs(best - last) <= 6.0) {
                    pts.emplace_back(windows[i].first, best);
                    last = best;
                }
            }
        }
        if (pts.size() < 0.6 * windows.size()) // a line broken by word gaps
            continue;
        cv::Vec4d line;
        cv::fitLine(pts, line, cv::DIST_L2, 0, 0.01, 0.01);
        double sum = 0.0, worst = 0.0;
        for (const cv::Point2d &p : pts) {
            const double r = std::fabs((p.x - line[2]) * line[1] - (p.y - line[3]) * line[0]);
            sum += r * r;
            worst = std::max(worst, r);
        }
        ++out.lines;
        out.slope = std::max(out.slope, std::fabs(std::atan2(line[1], line[0]) * 180.0 / CV_PI));
        out.rms = std::max(out.rms, std::sqrt(sum / pts.size()));
        out.worst = std::max(out.worst, worst);
    }
    return out;
}

// The page's faint vertical grid: per band of rows, the upper quartile of each column (text
// covers a third of the rows, but up to half of a band that holds two of its lines, where a
// median flips between ink and paper from column to column), high-passed; grid columns are
// its dips (one line's neighbouring dips count once). Each grid line is followed from the middle
// band, fitted with a straight line, and the spacing of neighbouring lines compared with the median
// spacing (the print is laid out evenly along the paper, so flat pages show it evenly spaced).
struct GridLines
{
    int lines = 0;
    double worst = 0.0; // largest distance of a found column from its line's fit
    double spacingError = 0.0; // largest |spacing / median spacing - 1|
};

GridLines measureGrid(const cv::Mat &page)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    const int bands = 14;
    const int y0 = page.rows / 20, y1 = page.rows * 19 / 20;
    const int margin = page.cols / 12; // the inpainted outer strip and the spine side
    std::vector<std::vector<double>> found(bands);
    std::vector<double> bandY(bands);
    for (int b = 0; b < bands; ++b) {
        const int r0 = y0 + (y1 - y0) * b / bands, r1 = y0 + (y1 - y0) * (b + 1) / bands;
        bandY[b] = (r0 + r1) / 2.0;
        std::vector<double> m(page.cols);
        std::vector<uchar> col(r1 - r0);
        for (int x = 0; x < page.cols; ++x) {
            for (int y = r0; y < r1; ++y)
                col[y - r0] = grey.at<uchar>(y, x);
            std::nth_element(col.begin(), col.begin() + col.size() * 3 / 4, col.end());
            m[x] = col[col.size() * 3 / 4];
        }
        std::vector<double> d(page.cols, 0.0);
        for (int x = 8; x + 8 < page.cols; ++x) {
            double around = 0.0;
            for (int k = 3; k <= 8; ++k)
                around += m[x - k] + m[x + k];
            d[x] = m[x] - around / 12.0;
        }
        for (int x = std::max(margin, 9); x + 9 < page.cols - margin; ++x)
            if (d[x] < -5.0 && d[x] <= d[x - 1] && d[x] < d[x + 1]) {
                const double den = d[x - 1] - 2 * d[x] + d[x + 1];
                found[b].push_back(x + (den > 0 ? 0.5 * (d[x - 1] - d[x + 1]) / den : 0.0));
            }
    }
    GridLines out;
    std::vector<double> centres;
    double lastSeed = -1e9;
    for (double seed : found[bands / 2]) {
        if (seed - lastSeed < 4.0)
            continue;
        lastSeed = seed;
        std::vector<cv::Point2d> pts;
        for (int dir : { -1, 1 }) {
            double last = seed;
            for (int b = dir < 0 ? bands / 2 : bands / 2 + 1; b >= 0 && b < bands; b += dir) {
                double best = 1e9;
                for (double x : found[b])
                    if (std::fabs(x - last) < std::fabs(best - last))
                        best = x;
                if (std::fabs(best - last) <= 6.0) {
                    pts.emplace_back(bandY[b], best);
                    last = best;
                }
            }
        }
        if (pts.size() < 0.7 * bands)
            continue;
        cv::Vec4d line;
        cv::fitLine(pts, line, cv::DIST_L2, 0, 0.01, 0.01);
        for (const cv::Point2d &p : pts)
            out.worst = std::max(out.worst,
                                 std::fabs((p.x - line[2]) * line[1] - (p.y - line[3]) * line[0]));
        centres.push_back(line[3]); // column at the fit's centre row
        ++out.lines;
    }
    std::sort(centres.begin(), centres.end());
    std::vector<double> gaps;
    for (size_t i = 1; i < centres.size(); ++i)
        gaps.push_back(centres[i] - centres[i - 1]);
    if (!gaps.empty()) {
        std::vector<double> sorted = gaps;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        // A line the search missed leaves a double gap, measured as two.
        for (double g : gaps)
            out.spacingError
                = std::max(out.spacingError,
                           std::fabs(g / (std::max(1.0, std::round(g / median)) * median) - 1.0));
    }
    return out;
}

struct ExportCase
{
    SceneKey scene;
    int splitPages;
    int cutMode;
};

class LaserExportTest : public ::testing::TestWithParam<ExportCase>
{
};

// clang-format off
const ExportCase kExportCases[] = {
    {{0, 0.0f, 1.0f}, 1, 0},
    {{1, 0.0f, 1.0f}, 1, 2},
    {{2, 0.0f, 1.0f}, 1, 0},
    {{2, 0.0f, 1.0f}, 0, 2},
    {{1, 3.0f, 1.0f}, 1, 0},
    {{0, -3.0f, 1.0f}, 0, 0},
    {{1, 0.0f, 1.6f}, 1, 2},
    {{0, 0.0f, 0.5f}, 1, 0},
};
// clang-format on

// Whether no case after the one at c draws on c's scene (the other tests of the program
// run before these cases).
bool lastOfItsScene(const ExportCase &c)
{
    const ExportCase *end = std::end(kExportCases);
    const ExportCase *at = std::find_if(std::begin(kExportCases), end, [&c](const ExportCase &e) {
        return sceneKey(e.scene) == sceneKey(c.scene) && e.splitPages == c.splitPages
            && e.cutMode == c.cutMode;
    });
    return at == end || std::none_of(at + 1, end, [&c](const ExportCase &e) {
               return sceneKey(e.scene) == sceneKey(c.scene);
           });
}

TEST_P(LaserExportTest, FlatPagesWithStraightTextAndGrid)
{
    const ExportCase &c = GetParam();
    // The scene's memory serves the next cases' scenes once no later case needs it.
    const struct Drop
    {
        const ExportCase &c;
        ~Drop()
        {
            if (lastOfItsScene(c))
                scenecache::drop<laserscene::Scene>("flatten", sceneKey(c.scene));
        }
    } drop { c };
    const laserscene::Scene &s = sceneFor(c.scene);
    const cv::Mat photo = s.photo.clone(), plain = s.plain.clone(), laser = s.laser.clone();
    setMachineType(c.scene.type);
    cv::Mat whole, left, right;
    int pageInfo[2] = { -7, -7 };
    const int code = bookSpreadWithLaser(s.photo, s.plain, s.laser, whole, left, right,
                                         c.splitPages, pageInfo, c.cutMode, 0, 0);
    // The laser lines' pages, or the photo alone's where those are straighter or keep no print
    // at a side. The flattening is judged on the laser lines' own pages.
    ASSERT_TRUE(code == 0 || code == 1) << code;
    EXPECT_EQ(pageInfo[0], -7); // blankCheck 0 leaves it alone
    for (const auto &[a, b] :
         { std::pair { &photo, &s.photo }, { &plain, &s.plain }, { &laser, &s.laser } })
        EXPECT_EQ(cv::norm(*a, *b, cv::NORM_INF), 0.0);
    EXPECT_EQ(c.splitPages ? whole.empty() : left.empty() && right.empty(), true);
    if (code == 1) {
        whole.release();
        left.release();
        right.release();
        ASSERT_EQ(laserLinesOnly(c.scene.type, s.photo, s.plain, s.laser, whole, left, right,
                                 pageInfo, c.splitPages, c.cutMode, 0),
                  0);
    }
    const cv::Mat &first = c.splitPages ? left : whole;
    ASSERT_FALSE(first.empty());
    const std::string dir = std::string(testPath("TEST_GALLERY_DIR")) + "/laser";
    std::filesystem::create_directories(dir);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string stem = dir + "/" + name.substr(name.find('/') + 1);
    cv::imwrite(stem + "_in.png", s.photo);
    const std::pair<const char *, const cv::Mat *> outputs[]
        = { { "whole", &whole }, { "left", &left }, { "right", &right } };
    for (const auto &[name, p] : outputs)
        if (!p->empty()) {
            EXPECT_EQ(p->type(), CV_8UC3);
            EXPECT_FALSE(hasPureRed(*p));
            cv::imwrite(stem + "_" + name + ".png", *p);
        }
    // Each page keeps its own size (neither stretched to the other's); of one book, the two
    // differ by little. The combined picture is two halves of one size side by side.
    if (c.splitPages == 0) {
        ASSERT_EQ(whole.cols % 2, 0);
        left = whole.colRange(0, whole.cols / 2);
        right = whole.colRange(whole.cols / 2, whole.cols);
    } else {
        EXPECT_NEAR(left.rows, right.rows, 0.02 * left.rows);
        EXPECT_NEAR(left.cols, right.cols, 0.03 * left.cols);
    }
    // Bends judged in the photo's pixels: the pages of this photo are drawn larger than it
    // shows them.
    const double drawn = RedLineDell::oversampleFor(s.photo);
    for (const cv::Mat &page : { left, right }) {
        const bool isLeft = page.data == left.data;
        SCOPED_TRACE(isLeft ? "left page" : "right page");
        const Straightness st = measureTextLines(page);
        EXPECT_GE(st.lines, 8);
        EXPECT_LE(st.rms / drawn, 1.2);
        EXPECT_LE(st.worst / drawn, 2.5);
        EXPECT_LE(st.slope, 0.5); // upright text comes out level
        const GridLines grid = measureGrid(page);
        EXPECT_GE(grid.lines, 5);
        EXPECT_LE(grid.worst / drawn, 2.5);
        EXPECT_LE(grid.spacingError, 0.05);
    }
}

std::string exportCaseName(const ::testing::TestParamInfo<ExportCase> &i)
{
    const SceneKey &k = i.param.scene;
    return "type" + std::to_string(k.type) + "_tilt" + (k.spineTilt < 0 ? "m" : "")
        + std::to_string(static_cast<int>(std::fabs(k.spineTilt))) + "_curl"
        + std::to_string(static_cast<int>(k.curl * 10)) + "_split"
        + std::to_string(i.param.splitPages) + "_cut" + std::to_string(i.param.cutMode);
}

INSTANTIATE_TEST_SUITE_P(Spreads, LaserExportTest, ::testing::ValuesIn(kExportCases),
                         exportCaseName);

TEST(LaserExportFlat, BadInputFailedRunsAndTwoThreads)
{
    const laserscene::Scene &s = sceneFor({ 0, 0.0f, 1.0f });
    setMachineType(0);
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    EXPECT_EQ(
        bookSpreadWithLaser(cv::Mat(), s.plain, s.laser, whole, left, right, 1, info, 0, 0, 0), -1);
    cv::Mat wide;
    s.photo.convertTo(wide, CV_16UC3);
    cv::Mat grey;
    cv::cvtColor(s.photo, grey, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(bookSpreadWithLaser(wide, s.plain, s.laser, whole, left, right, 1, info, 0, 0, 0),
              -2);
    EXPECT_EQ(bookSpreadWithLaser(grey, s.plain, s.laser, whole, left, right, 1, info, 0, 0, 0),
              -2);

    // Two callers at once: each gets the pages the other gets; then a run on a dark desk
    // without a book after those good ones leaves no stale pages.
    cv::Mat l[2], r[2], wh[2];
    int codes[2] = { -9, -9 };
    std::thread t([&] {
        int i2[2];
        codes[1]
            = bookSpreadWithLaser(s.photo, s.plain, s.laser, wh[1], l[1], r[1], 1, i2, 0, 0, 0);
    });
    int i1[2];
    codes[0] = bookSpreadWithLaser(s.photo, s.plain, s.laser, wh[0], l[0], r[0], 1, i1, 0, 0, 0);
    t.join();
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    ASSERT_FALSE(l[0].empty());
    EXPECT_EQ(cv::norm(l[0], l[1], cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(r[0], r[1], cv::NORM_INF), 0.0);

    const cv::Mat dark(s.photo.size(), CV_8UC3, cv::Scalar(15, 15, 16));
    const cv::Mat darkWork(s.plain.size(), CV_8UC3, cv::Scalar(15, 15, 16));
    const int failed
        = bookSpreadWithLaser(dark, darkWork, darkWork, wh[0], l[0], r[0], 1, info, 0, 0, 0);
    EXPECT_TRUE(failed == -2 || failed == -3) << failed;
    EXPECT_TRUE(wh[0].empty() && l[0].empty() && r[0].empty());
}

TEST(LaserExportFlat, BlankRightPageIsReported)
{
    // The right page's text blurred away, its shading kept; the frames as they were.
    const laserscene::Scene &blank = sceneFor({ 1, 0.0f, 1.0f });
    cv::Mat photo = blank.photo.clone();
    const int spine = static_cast<int>(blank.spineX * photo.cols / blank.plain.cols);
    cv::Mat right = photo(cv::Range::all(), cv::Range(spine + 40, photo.cols));
    cv::Mat smooth;
    cv::medianBlur(right, smooth, 101);
    smooth.copyTo(right);
    setMachineType(1);
    cv::Mat whole, left, rightPage;
    int info[2] = { -7, -7 };
    // The laser lines' own pages (the export may give the photo alone's, cleaner at their sides).
    ASSERT_EQ(laserLinesOnly(1, photo, blank.plain, blank.laser, whole, left, rightPage, info), 0);
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(info[1], 1);
    const int code = bookSpreadWithLaser(photo, blank.plain, blank.laser, whole, left, rightPage, 1,
                                         info, 0, 1, 0);
    EXPECT_TRUE(code == 0 || code == 1) << code;
}

} // namespace
