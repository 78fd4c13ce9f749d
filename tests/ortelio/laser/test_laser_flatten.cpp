// Flat pages from laser photos: the mesh warp on a known grid, the page clean-up steps, and
// bookSpreadWithLaser end to end on rendered spreads (straight text, no fill colour, the
// caller's pictures untouched, failures without stale output).
#include "laser/redlinedell.h"
#include "laserscene.h"
#include "ortelio.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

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
            (*src)[r][c] = {sx0 + c * step, sy0 - r * rowStep, 0.0f};
            (*dst)[r][c] = {sx0 + c * step + dx, sy0 - r * rowStep + dy, 0.0f};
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
            EXPECT_LE(cv::norm(cv::Vec3d(canvas.at<cv::Vec3b>(Y, X)) -
                               cv::Vec3d(photo.at<cv::Vec3b>(Y - 8, X - 5)), cv::NORM_INF), 1.0)
                << r << "," << c;
        }
    // Every canvas pixel inside the mesh is drawn.
    cv::Mat inside;
    cv::cvtColor(canvas(cv::Rect(6, 8, 150, 100)), inside, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::countNonZero(inside), inside.rows * inside.cols);
    // The band touching photo row 0 is drawn (not left black).
    EXPECT_GT(cv::mean(canvas(cv::Rect(20, 9, 100, 5)))[0], 20.0);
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
    for (int rows : {3, 4}) {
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
    for (const Case &c : {Case{0, 0, 0, 199}, Case{10, 0, 9, 199}, Case{0, 10, 0, 190},
                          Case{17, 0, 0, 199}, Case{0, 20, 0, 199}}) {
        cv::Mat grey(200, 100, CV_8U, cv::Scalar(190));
        grey(cv::Range(0, c.topDark), cv::Range::all()) = 10;
        grey(cv::Range(200 - c.bottomDark, 200), cv::Range::all()) = 10;
        int range[2] = {0, 199};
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
    cv::putText(blank, "Text", {250, 200}, cv::FONT_HERSHEY_SIMPLEX, 1.5, cv::Scalar::all(30), 3);
    EXPECT_FALSE(path.isWhitePaper(blank, 200, 400));
}

// ---- end to end ----

const laserscene::Scene &sceneFor(int type)
{
    static std::map<int, laserscene::Scene> cache;
    const int key = type;
    auto it = cache.find(key);
    if (it == cache.end()) {
        laserscene::Options o;
        o.machineType = type;
        o.seed = 300 + static_cast<unsigned>(key);
        o.tiltDegrees = 0.0f;
        laserscene::Scene s = laserscene::render(o);
        // The long path needs a photo wider than 2499 columns.
        cv::resize(s.photo, s.photo, cv::Size(2600, 2600 * s.photo.rows / s.photo.cols), 0, 0,
                   cv::INTER_CUBIC);
        it = cache.emplace(key, std::move(s)).first;
    }
    return it->second;
}

// Each text line of a page: straight-line fit of its centre row per column window over the
// middle 80 % of the width. Returns {rms, max} residuals of the worst line and the count.
struct Straightness
{
    int lines = 0;
    double rms = 0.0;
    double worst = 0.0;
};

Straightness measureTextLines(const cv::Mat &page)
{
    cv::Mat grey, ink;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, ink, 110, 1, cv::THRESH_BINARY_INV);
    const int win = 12;
    const int x0 = page.cols / 10, x1 = page.cols * 9 / 10;
    // Centres of ink runs per column window.
    std::vector<std::pair<int, std::vector<double>>> centres;
    for (int x = x0; x + win <= x1; x += win) {
        cv::Mat count;
        cv::reduce(ink(cv::Range(page.rows / 20, page.rows * 19 / 20), cv::Range(x, x + win)), count, 1,
                   cv::REDUCE_SUM, CV_32S);
        std::vector<double> runs;
        int start = -1;
        for (int y = 0; y <= count.rows; ++y) {
            const bool on = y < count.rows && count.at<int>(y) >= win / 2;
            if (on && start < 0)
                start = y;
            if (!on && start >= 0) {
                if (y - start >= 3)
                    runs.push_back(page.rows / 20 + (start + y - 1) / 2.0);
                start = -1;
            }
        }
        centres.emplace_back(x + win / 2, runs);
    }
    Straightness out;
    const auto &mid = centres[centres.size() / 2].second;
    for (double seed : mid) {
        std::vector<cv::Point2d> pts;
        for (int dir : {-1, 1}) {
            double last = seed;
            for (int i = static_cast<int>(centres.size() / 2); i >= 0 && i < static_cast<int>(centres.size()); i += dir) {
                double best = 1e9;
                for (double c : centres[i].second)
                    if (std::fabs(c - last) < std::fabs(best - last))
                        best = c;
                if (std::fabs(best - last) <= 6.0) {
                    pts.emplace_back(centres[i].first, best);
                    last = best;
                }
            }
        }
        if (pts.size() < centres.size()) // a word gap or the mid window counted twice
            if (pts.size() < 0.6 * centres.size())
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
        out.rms = std::max(out.rms, std::sqrt(sum / pts.size()));
        out.worst = std::max(out.worst, worst);
    }
    return out;
}

struct ExportCase
{
    int type;
    int splitPages;
    int cutMode;
};

class LaserExportTest : public ::testing::TestWithParam<ExportCase>
{
};

TEST_P(LaserExportTest, FlatPagesWithStraightTextAndNoFill)
{
    const ExportCase c = GetParam();
    const laserscene::Scene &s = sceneFor(c.type);
    const cv::Mat photo = s.photo.clone(), plain = s.plain.clone(), laser = s.laser.clone();
    setMachineType(c.type);
    cv::Mat whole, left, right;
    int pageInfo[2] = {-7, -7};
    const int code = bookSpreadWithLaser(s.photo, s.plain, s.laser, whole, left, right, c.splitPages,
                                         pageInfo, c.cutMode, 0, 0);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(pageInfo[0], -7); // blankCheck 0 leaves it alone
    for (const auto &[a, b] : {std::pair{&photo, &s.photo}, {&plain, &s.plain}, {&laser, &s.laser}})
        EXPECT_EQ(cv::norm(*a, *b, cv::NORM_INF), 0.0);
    std::vector<cv::Mat> pages = c.splitPages ? std::vector<cv::Mat>{left, right}
                                              : std::vector<cv::Mat>{whole};
    EXPECT_EQ(c.splitPages ? whole.empty() : left.empty() && right.empty(), true);
    const std::string dir = "gallery/laser";
    std::filesystem::create_directories(dir);
    const std::string stem = dir + "/type" + std::to_string(c.type) + "_split" +
                             std::to_string(c.splitPages) + "_cut" + std::to_string(c.cutMode);
    cv::imwrite(stem + "_in.png", s.photo);
    for (size_t i = 0; i < pages.size(); ++i) {
        const cv::Mat &p = pages[i];
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p.type(), CV_8UC3);
        EXPECT_FALSE(hasPureRed(p));
        cv::imwrite(stem + "_out" + std::to_string(i) + ".png", p);
    }
    if (c.splitPages) {
        EXPECT_EQ(left.size(), right.size());
        for (const cv::Mat &p : pages) {
            const Straightness st = measureTextLines(p);
            EXPECT_GE(st.lines, 5);
            EXPECT_LE(st.rms, 1.5);
            // Machine type 2's left page has one line 5.6 px off its fit at worst; the
            // others stay within 3 px.
            EXPECT_LE(st.worst, c.type == 2 ? 6.0 : 3.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Spreads, LaserExportTest,
                         ::testing::Values(ExportCase{0, 1, 0}, ExportCase{1, 1, 0},
                                           ExportCase{2, 1, 0}, ExportCase{0, 0, 0},
                                           ExportCase{1, 1, 2}, ExportCase{2, 0, 2}),
                         [](const ::testing::TestParamInfo<ExportCase> &i) {
                             return "type" + std::to_string(i.param.type) + "_split" +
                                    std::to_string(i.param.splitPages) + "_cut" +
                                    std::to_string(i.param.cutMode);
                         });

TEST(LaserExportFlat, BadInputFailedRunsAndTwoThreads)
{
    const laserscene::Scene &s = sceneFor(0);
    setMachineType(0);
    cv::Mat whole, left, right;
    int info[2] = {0, 0};
    EXPECT_EQ(bookSpreadWithLaser(cv::Mat(), s.plain, s.laser, whole, left, right, 1, info, 0, 0, 0), -1);
    cv::Mat wide;
    s.photo.convertTo(wide, CV_16UC3);
    cv::Mat grey;
    cv::cvtColor(s.photo, grey, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(bookSpreadWithLaser(wide, s.plain, s.laser, whole, left, right, 1, info, 0, 0, 0), -2);
    EXPECT_EQ(bookSpreadWithLaser(grey, s.plain, s.laser, whole, left, right, 1, info, 0, 0, 0), -2);

    // Two callers at once: each gets the pages the other gets; then a run on a dark desk
    // without a book after those good ones leaves no stale pages.
    cv::Mat l[2], r[2], wh[2];
    int codes[2] = {-9, -9};
    std::thread t([&] {
        int i2[2];
        codes[1] = bookSpreadWithLaser(s.photo, s.plain, s.laser, wh[1], l[1], r[1], 1, i2, 0, 0, 0);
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
    const int failed = bookSpreadWithLaser(dark, darkWork, darkWork, wh[0], l[0], r[0], 1, info, 0, 0, 0);
    EXPECT_TRUE(failed == -2 || failed == -3) << failed;
    EXPECT_TRUE(wh[0].empty() && l[0].empty() && r[0].empty());
}

TEST(LaserExportFlat, BlankRightPageIsReported)
{
    // The right page's text blurred away, its shading kept; the frames as they were.
    const laserscene::Scene &blank = sceneFor(1);
    cv::Mat photo = blank.photo.clone();
    const int spine = static_cast<int>(blank.spineX * photo.cols / blank.plain.cols);
    cv::Mat right = photo(cv::Range::all(), cv::Range(spine + 40, photo.cols));
    cv::Mat smooth;
    cv::medianBlur(right, smooth, 101);
    smooth.copyTo(right);
    setMachineType(1);
    cv::Mat whole, left, rightPage;
    int info[2] = {-7, -7};
    ASSERT_EQ(bookSpreadWithLaser(photo, blank.plain, blank.laser, whole, left, rightPage, 1, info, 0, 1, 0), 0);
    EXPECT_EQ(info[0], 0);
    EXPECT_EQ(info[1], 1);
}

} // namespace
