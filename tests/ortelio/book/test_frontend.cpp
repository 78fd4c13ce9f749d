// The front end's steps at the values where a fault shows: the width gate and working size,
// the brightness test, box turning, edge tightening, the finger rules, the fill window, and
// the working and full-resolution cuts showing one region.
#include "bookscene.h"

#include "book/roughdetect.h"
#include "core/warppart.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using Contours = std::vector<std::vector<cv::Point>>;

std::vector<cv::Point> rectangle(int x0, int y0, int x1, int y1) // corners, inclusive
{
    return { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } };
}

TEST(FrontEnd, WidthGateAndWorkingSize)
{
    // clang-format off
    const struct { cv::Size photo; cv::Size work; } cases[] = {
        {{1078, 800},  {799, 593}},
        {{4000, 3000}, {800, 600}},
        {{3000, 4000}, {800, 1066}},
        {{801, 601},   {800, 600}},
    };
    // clang-format on
    for (const auto &c : cases) {
        double scale = 0.0;
        EXPECT_EQ(RoughDetect::workSize(c.photo, &scale), c.work) << c.photo;
        EXPECT_DOUBLE_EQ(scale, 800.0 / c.photo.width);
    }
    // 800 columns: back at once, nothing done; 801 goes on (and this dark one is rejected).
    for (int cols : { 800, 801 }) {
        RoughDetect rd;
        rd.pageBox = cv::RotatedRect(cv::Point2f(5, 5), cv::Size2f(3, 3), -10.0f);
        const cv::Mat photo(600, cols, CV_8UC3, cv::Scalar::all(20));
        cv::Mat whole(2, 2, CV_8UC3);
        cv::Mat left;
        cv::Mat right;
        int info[2] = { 7, 7 };
        EXPECT_EQ(rd.detect(photo, whole, left, right, 1, info, 0, 1, 1, false),
                  cols == 800 ? 0 : -1);
        EXPECT_EQ(whole.size(), cv::Size(2, 2));
        EXPECT_EQ(info[0], 7);
        EXPECT_EQ(rd.pageBox.size.width, 0.0f);
        EXPECT_EQ(rd.sourceImage.data, photo.data);
    }
}

// The working picture is cv::resize's linear one, whatever the photo's size: photos an odd
// whole number of times its size both ways (taken pixel for pixel, with the export's copy or
// alone), and others.
TEST(FrontEnd, WorkingPictureIsTheLinearResize)
{
    // clang-format off
    const cv::Size photos[] = {
        { 4000, 3000 }, { 2400, 1800 }, { 5600, 4200 }, { 7200, 5400 }, // 5, 3, 7, 9 times
        { 4000, 2250 }, { 4000, 3005 },                                   // 5 times, odd rows
        { 3200, 2400 }, { 4800, 3600 },                                   // even: 4, 6 times
        { 2400, 3200 }, { 4001, 3000 }, { 3264, 2448 }, { 1601, 1203 },   // not whole
    };
    // clang-format on
    cv::RNG rng(11);
    for (const cv::Size &size : photos) {
        cv::Mat photo(size, CV_8UC3);
        rng.fill(photo, cv::RNG::UNIFORM, 0, 256);
        double scale = 0.0;
        const cv::Size work = RoughDetect::workSize(size, &scale);
        cv::Mat expected;
        cv::resize(photo, expected, work, 0, 0, cv::INTER_LINEAR);
        // Made alone, and made with the export's copy of the photo.
        RoughDetect alone;
        const PageCut cut = alone.pageCut(photo, 1, false, false, true);
        ASSERT_EQ(cut.workImage.size(), work) << size;
        EXPECT_EQ(cv::norm(cut.workImage, expected, cv::NORM_INF), 0.0) << size;
        RoughDetect copied;
        cv::Mat own(size, CV_8UC3);
        copied.takePhoto(photo, own);
        const PageCut withCopy = copied.pageCut(own, 1, false, false, true);
        ASSERT_EQ(withCopy.workImage.size(), work) << size;
        EXPECT_EQ(cv::norm(withCopy.workImage, expected, cv::NORM_INF), 0.0) << size << ", copy";
    }
}

TEST(FrontEnd, CentreBrightnessCountsAboveSeventy)
{
    for (int level : { 70, 71 }) {
        cv::Mat work(600, 800, CV_8UC3, cv::Scalar::all(0));
        work(cv::Rect(120, 90, 560, 420)).setTo(cv::Scalar(level, 0, 0));
        EXPECT_NEAR(RoughDetect::centreBrightness(work), level == 70 ? 0.0f : 1.0f, 0.01f);
    }
    // 0.13 of the area, just below and at it.
    cv::Mat work(600, 800, CV_8UC3, cv::Scalar::all(0));
    const int area = static_cast<int>(800 * 600 * 0.7 * 0.7);
    const int needed = static_cast<int>(std::ceil(0.13 * area));
    work(cv::Rect(120, 90, 560, needed / 560)).setTo(cv::Scalar::all(200));
    work(cv::Rect(120, 90 + needed / 560, needed % 560, 1)).setTo(cv::Scalar::all(200));
    EXPECT_GE(RoughDetect::centreBrightness(work), 0.13f);
    work.at<cv::Vec3b>(90, 120) = cv::Vec3b(0, 0, 0);
    EXPECT_LT(RoughDetect::centreBrightness(work), 0.13f);
    // Any one channel over 70 makes a pixel bright, up to 255, in every column of the window
    // (from the truncated 15 % to below 85 %; widths whose window is no multiple of 16 among
    // them).
    cv::RNG rng(5);
    for (const cv::Size size :
         { cv::Size(800, 600), cv::Size(803, 601), cv::Size(37, 29), cv::Size(799, 1066) }) {
        cv::Mat picture(size, CV_8UC3);
        const uchar levels[] = { 0, 69, 70, 71, 127, 128, 200, 255 };
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    picture.at<cv::Vec3b>(y, x)[ch]
                        = rng.uniform(0, 3) == 0 ? levels[rng.uniform(0, 8)] : 0;
        long bright = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (y >= static_cast<int>(0.15 * size.height) && y < 0.85 * size.height
                    && x >= static_cast<int>(0.15 * size.width) && x < 0.85 * size.width) {
                    const cv::Vec3b p = picture.at<cv::Vec3b>(y, x);
                    bright += std::max({ p[0], p[1], p[2] }) > 70;
                }
        const double area = static_cast<int>(size.width * size.height * 0.7 * 0.7);
        EXPECT_FLOAT_EQ(RoughDetect::centreBrightness(picture), static_cast<float>(bright / area))
            << size;
    }
}

TEST(FrontEnd, BoxesTurnByTheirRules)
{
    // Cot detector's box: quarter turn below -45 with the width truncated, 5 rows taller.
    const cv::RotatedRect turned
        = RoughDetect::cotCutBox(cv::RotatedRect({ 10, 20 }, { 300.7f, 500.4f }, -60.0f));
    EXPECT_FLOAT_EQ(turned.angle, 30.0f);
    EXPECT_FLOAT_EQ(turned.size.width, 500.0f);
    EXPECT_FLOAT_EQ(turned.size.height, 305.7f);
    const cv::RotatedRect kept
        = RoughDetect::cotCutBox(cv::RotatedRect({ 10, 20 }, { 300.7f, 500.4f }, -45.0f));
    EXPECT_FLOAT_EQ(kept.angle, -45.0f);
    EXPECT_FLOAT_EQ(kept.size.width, 300.7f);
    EXPECT_FLOAT_EQ(kept.size.height, 505.4f);

    // Page contour box: whole degrees, sides swapped with the quarter turn.
    // clang-format off
    const struct { float angle; int degrees; bool swapped; } cases[] = {
        {-45.0f, -45, false}, {-60.7f, 29, true}, {-0.9f, 0, false}, {-89.5f, 0, true}, {-44.6f, -44, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        float w = 0.0f;
        float h = 0.0f;
        EXPECT_EQ(
            RoughDetect::cutAngle(cv::RotatedRect({ 0, 0 }, { 300.0f, 200.0f }, c.angle), &w, &h),
            c.degrees)
            << c.angle;
        EXPECT_EQ(w, c.swapped ? 200.0f : 300.0f) << c.angle;
    }
}

TEST(FrontEnd, EdgeTighteningFromTwoHundredAndOneColumns)
{
    // Page pixels from column 20; the box starts at column 0 and is 200 or 201 columns wide.
    for (int width : { 200, 201 }) {
        cv::Mat work(600, 800, CV_8UC3, cv::Scalar::all(200));
        cv::Mat mask(600, 800, CV_8UC1, cv::Scalar(0));
        mask.colRange(20, 800).setTo(255);
        cv::Mat labels = cv::Mat::zeros(600, 800, CV_8UC1);
        RoughDetect rd;
        cv::RotatedRect cutBox;
        cv::Rect cutRect;
        const float boxWidth = 2.0f * static_cast<float>(width - 50) + 0.5f; // half: width - 50
        const cv::Mat cut = rd.imageCutandAdjust(
            work, mask, labels, cv::RotatedRect({ 50, 300 }, { boxWidth, 400 }, 0.0f), &cutBox,
            &cutRect);
        EXPECT_EQ(cutRect.x, width == 201 ? 18 : 0) << width;
        EXPECT_EQ(cutRect.y, 94);
        EXPECT_EQ(cutRect.height, 412);
        EXPECT_EQ(cut.size(), cutRect.size());
        EXPECT_FLOAT_EQ(cutBox.angle, 0.0f);
    }
}

TEST(FrontEnd, FingerLegalDetectThresholds)
{
    // A page block and a candidate over its left edge: overlap is the eroded part inside the
    // page box, (inside columns - 4) x (rows - 4).
    // clang-format off
    const struct { int inside; int width; int rows; bool legal; } cases[] = {
        {14, 40, 16, false}, // overlap 10 x 12 = 120
        {15, 40, 15, true},  // 121 of 600
        {18, 32, 20, true},  // 224 of 640: exactly 0.35, below it as a float
        {18, 30, 20, false}, // 224 of 600
    };
    // clang-format on
    for (const auto &c : cases) {
        cv::Mat page = cv::Mat::zeros(500, 600, CV_8UC1);
        page(cv::Rect(100, 100, 400, 300)).setTo(255);
        const int x1 = 99 + c.inside - 1;
        const Contours contours { rectangle(x1 - c.width + 1, 200, x1, 200 + c.rows - 1) };
        EXPECT_EQ(RoughDetect().fingerLegalDetect(page, contours, 0), c.legal)
            << c.inside << " " << c.width;
    }
}

// A strip of warm paper-coloured skin: the loose rule alone up to a fifth of the pixels,
// the strict rule above.
TEST(FrontEnd, StripShareOfTwentyPercentSwitchesToTheStrictRule)
{
    for (int pixels : { 1999, 2000 }) {
        cv::Mat cut(200, 400, CV_8UC3, cv::Scalar(230, 232, 234));
        cv::Mat strip = cut.colRange(0, 50);
        strip(cv::Rect(0, 60, 50, 40)).setTo(cv::Scalar(80, 80, 100));
        if (pixels == 1999)
            strip.at<cv::Vec3b>(80, 25) = cv::Vec3b(230, 232, 234);
        int count = 0;
        cv::Rect rect(0, 0, 400, 200);
        const cv::Mat labels = cv::Mat::zeros(200, 400, CV_8UC1);
        const cv::Mat mask
            = RoughDetect().fingerErase_RigionDetect(cut, labels, &rect, &count, 0, 50);
        EXPECT_EQ(cv::countNonZero(mask) > 0, pixels == 1999) << pixels;
    }
}

TEST(FrontEnd, StripContoursMustReachTheOuterSide)
{
    // clang-format off
    const struct { bool right; int edge; bool kept; } cases[] = {
        {false, 10, true}, {false, 11, false}, {true, 60 - 10, true}, {true, 60 - 11, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        cv::Mat cut(200, 480, CV_8UC3, cv::Scalar(230, 232, 234));
        const int startX = c.right ? 420 : 0;
        const int x0 = c.right ? startX + c.edge - 19 : startX + c.edge; // 20 columns wide
        cut(cv::Rect(x0, 60, 20, 40)).setTo(cv::Scalar(100, 150, 220));
        int count = 0;
        cv::Rect rect(0, 0, 480, 200);
        const cv::Mat labels = cv::Mat::zeros(200, 480, CV_8UC1);
        const cv::Mat mask = RoughDetect().fingerErase_RigionDetect(cut, labels, &rect, &count,
                                                                    startX, startX + 60);
        EXPECT_EQ(cv::countNonZero(mask) > 0, c.kept) << (c.right ? "right " : "left ") << c.edge;
    }
}

TEST(FrontEnd, FillNeedsRoomForItsSearchWindow)
{
    for (int rows : { 100, 1000 }) {
        cv::Mat cut(rows, 300, CV_8UC3, cv::Scalar(230, 232, 234));
        cut(cv::Rect(0, rows / 2 - 10, 40, 20)).setTo(cv::Scalar(100, 150, 220));
        const cv::Mat before = cut.clone();
        cv::Mat mask = cv::Mat::zeros(rows, 60, CV_8UC1);
        mask(cv::Rect(0, rows / 2 - 10, 40, 20)).setTo(255);
        RoughDetect rd;
        rd.sourceImage = cv::Mat(rows, 300, CV_8UC3, cv::Scalar::all(0));
        rd.pageBox = cv::RotatedRect(cv::Point2f(150.0f, rows / 2.0f),
                                     cv::Size2f(300.0f, static_cast<float>(rows)), 0.0f);
        rd.fingerErase_RigionFill(cut, mask, 0, 60);
        const double changed = cv::norm(cut, before, cv::NORM_INF);
        if (rows == 100) {
            EXPECT_EQ(changed, 0.0);
        } else {
            // Painted with the paper colour, and the same into the source through the page box.
            EXPECT_GT(changed, 0.0);
            EXPECT_EQ(cut.at<cv::Vec3b>(rows / 2, 20), cv::Vec3b(230, 232, 234));
            EXPECT_EQ(rd.sourceImage.at<cv::Vec3b>(rows / 2, 20), cv::Vec3b(230, 232, 234));
        }
    }
}

// Centre of the left page's square mark: the compact dark component filling its box.
cv::Point2d squareCentre(const cv::Mat &image, int side)
{
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(grey < 60, labels, stats, centroids, 8);
    for (int i = 1; i < n; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (w < side / 2 || h < side / 2 || w > 2 * side || h > 2 * side)
            continue;
        if (stats.at<int>(i, cv::CC_STAT_AREA) > 0.8 * w * h)
            return cv::Point2d(centroids.at<double>(i, 0), centroids.at<double>(i, 1));
    }
    return cv::Point2d(-1000.0, -1000.0);
}

TEST(FrontEnd, WorkingAndFullCutShowOneRegion)
{
    for (double rotation : { 4.0, -3.0 }) {
        bookscene::Options o;
        o.photo = cv::Size(2000, 1500);
        o.curl = 0.0;
        o.rotation = rotation;
        o.hands = 1;
        o.seed = 3;
        o.finishSpread = false;
        const bookscene::Scene s = bookscene::make(o);
        // A 40-pixel mark on the left page, away from the lines and the book's own marks.
        cv::Mat own = s.photo.clone();
        own(cv::Rect(680, 700, 40, 40)).setTo(cv::Scalar::all(15));
        RoughDetect rd;
        const PageCut cut = rd.detectPageCut(own, 1, false);
        ASSERT_EQ(cut.code, 0);
        const cv::Point2d work = squareCentre(cut.cutImage, static_cast<int>(40 * cut.workScale));
        const cv::Point2d full = squareCentre(cut.fullCut, 40);
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        EXPECT_NEAR(work.x, full.x * cut.workScale, 2.0);
        EXPECT_NEAR(work.y, full.y * cut.workScale, 2.0);
        // Whole degrees, turning the book back.
        EXPECT_EQ(rd.pageBox.angle, std::round(rd.pageBox.angle));
        EXPECT_LE(std::abs(rd.pageBox.angle + rotation), 1.0);
    }
}

// The erasing writes the repaired cut, fingers painted out, through a partial file renamed
// into place; a folder that isn't there gets no file and -2.

TEST(FrontEnd, ContourBoxOfAnEmptyMaskIsZero)
{
    const cv::RotatedRect box = RoughDetect().counterDetect(cv::Mat::zeros(100, 100, CV_8UC1));
    EXPECT_EQ(box.size.width, 0.0f);
    EXPECT_EQ(box.center.x, 0.0f);
}

// The page's box comes from its outline alone: text holes, a desk speck and a smaller block
// leave it as the filled page gives it, where the page lies inside the frame and where it runs
// against the frame's corner.
TEST(FrontEnd, ContourBoxIsThePageOutlines)
{
    // clang-format off
    const struct { cv::Point2f centre; float angle; } cases[] = {
        { { 400.0f, 300.0f },  3.0f },
        { { 390.0f, 300.0f }, -5.0f },
        { { 300.0f, 200.0f },  2.0f }, // against the top left corner
    };
    // clang-format on
    cv::RNG rng(9);
    for (const auto &c : cases) {
        cv::Point2f corners[4];
        cv::RotatedRect(c.centre, cv::Size2f(640.0f, 440.0f), c.angle).points(corners);
        std::vector<cv::Point> page;
        for (const cv::Point2f &p : corners)
            page.emplace_back(cvRound(p.x), cvRound(p.y));
        cv::Mat filled = cv::Mat::zeros(600, 800, CV_8UC1);
        cv::fillPoly(filled, std::vector<std::vector<cv::Point>> { page }, cv::Scalar(255));
        cv::Mat mask = filled.clone();
        // Lines of text as holes (each word a dark run), a speck and a card beside the page.
        for (int y = 150; y < 450; y += 12)
            for (int x = 150; x < 650; x += rng.uniform(20, 40)) {
                const cv::Rect word(x, y, rng.uniform(8, 18), 5);
                const cv::Rect around(word.x - 2, word.y - 2, word.width + 4, word.height + 4);
                if (cv::countNonZero(filled(around)) == around.area()) // inside the page
                    mask(word).setTo(0);
            }
        for (cv::Mat *m : { &filled, &mask }) {
            cv::circle(*m, cv::Point(780, 20), 3, cv::Scalar(255), cv::FILLED);
            cv::rectangle(*m, cv::Rect(760, 500, 30, 80), cv::Scalar(255), cv::FILLED);
        }
        const cv::RotatedRect expected = RoughDetect().counterDetect(filled.clone());
        const cv::RotatedRect box = RoughDetect().counterDetect(mask);
        SCOPED_TRACE("angle " + std::to_string(c.angle));
        const cv::Rect frame(0, 0, 800, 600);
        if (std::all_of(page.begin(), page.end(), [&](cv::Point p) { return frame.contains(p); })) {
            EXPECT_NEAR(expected.size.area(), 640.0 * 440.0, 0.02 * 640.0 * 440.0);
            EXPECT_NEAR(expected.center.x, c.centre.x, 1.5);
            EXPECT_NEAR(expected.center.y, c.centre.y, 1.5);
        }
        EXPECT_EQ(box.center, expected.center);
        EXPECT_EQ(box.size, expected.size);
        EXPECT_EQ(box.angle, expected.angle);
    }
}

} // namespace

namespace {

// Border lines of a page mask: a block with a thin stalk left of it (set in one band only) and
// a column of desk noise right of it (too few band pixels).
TEST(FrontEnd, BorderLinesNeedBothBandsAndEnoughPixels)
{
    // clang-format off
    struct Case { const char *name; int cols; int blockFrom; int blockTo; int leftLine; int rightLine; int first; int last; };
    const Case cases[] = {
        {"block",        300, 40, 250, 40, 249, 40, 249},
        {"wide_limit",  1300, 40, 1250, 40, 1249, 20, 1290},
        {"empty",        300, 0,  0,   0,  0,   0,  0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat mask = cv::Mat::zeros(200, c.cols, CV_8UC1);
        if (c.blockTo > c.blockFrom) {
            mask.colRange(c.blockFrom, c.blockTo).setTo(255);
            if (c.cols > 1000) {
                mask(cv::Rect(20, 0, 2, 30)).setTo(255); // top band only
                mask(cv::Rect(1290, 0, 1, 200)).setTo(255); // one column: 60 band pixels
            }
        }
        int left = -1, right = -1, first = -1, last = -1;
        RoughDetect().imageCutandAdjust_findLRBorderline(mask, &left, &right, &first, &last);
        EXPECT_EQ(left, c.leftLine);
        EXPECT_EQ(right, c.rightLine);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

} // namespace

namespace {

// An open book 560 x 400 with lines of print and a rule across each page, a gutter shadow
// down the middle, turned by degrees on a dark desk of 800 x 600; noisy and JPEG-compressed.
// The page mask is the picture above grey 50.
void turnedBook(double degrees, cv::Mat *photo, cv::Mat *mask)
{
    cv::Mat book(400, 560, CV_8UC3, cv::Scalar(222, 228, 232));
    for (int y = 40; y < 370; y += 18)
        for (int side = 0; side < 2; ++side)
            cv::putText(book, "the charts were drawn again", cv::Point(24 + side * 290, y),
                        cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(40, 38, 38), 1, cv::LINE_AA);
    for (int side = 0; side < 2; ++side)
        cv::line(book, cv::Point(14 + side * 290, 200), cv::Point(266 + side * 290, 200),
                 cv::Scalar(170, 60, 10), 3);
    for (int x = 270; x < 290; ++x)
        book.col(x) *= 0.6 + 0.02 * std::abs(x - 279.5);
    cv::Mat desk(600, 800, CV_8UC3, cv::Scalar(22, 23, 22));
    cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(280.0f, 200.0f), degrees, 1.0);
    turn.at<double>(0, 2) += 120.0;
    turn.at<double>(1, 2) += 100.0;
    cv::warpAffine(book, desk, turn, desk.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    cv::RNG rng(static_cast<uint64_t>(degrees * 10 + 100));
    bookscene::noiseAndJpeg(desk, rng, 2.5, 90);
    *photo = desk;
    cv::Mat grey;
    cv::cvtColor(desk, grey, cv::COLOR_BGR2GRAY);
    *mask = grey > 50;
}

// Row of the blue rule in columns [x0, x1) of a picture: the mean row of its blue excess.
double ruleRow(const cv::Mat &picture, int x0, int x1)
{
    double sum = 0.0, weight = 0.0;
    for (int y = 0; y < picture.rows; ++y)
        for (int x = x0; x < x1; ++x) {
            const cv::Vec3b p = picture.at<cv::Vec3b>(y, x);
            const double w = std::max(0.0, static_cast<double>(p[0]) - p[2] - 40.0);
            sum += w * y;
            weight += w;
        }
    return weight > 0.0 ? sum / weight : -1.0;
}

TEST(PageContour, BookCutOutUprightByItsMask)
{
    for (double degrees : { 0.0, 3.5, -4.0, 7.0 }) {
        SCOPED_TRACE(degrees);
        cv::Mat photo, mask;
        turnedBook(degrees, &photo, &mask);
        const cv::Mat book = RoughDetect().getCounter(mask, photo);
        ASSERT_FALSE(book.empty());
        EXPECT_NEAR(book.cols, 560, 12);
        EXPECT_NEAR(book.rows, 400, 12);
        // Upright: each page's rule lies level, at its height in the book.
        for (int side = 0; side < 2; ++side) {
            const int x0 = book.cols * (1 + 10 * side) / 20;
            const int x1 = book.cols * (9 + 10 * side) / 20;
            const double a = ruleRow(book, x0, x0 + 20);
            const double b = ruleRow(book, x1 - 20, x1);
            EXPECT_NEAR(a, b, 2.0) << "side " << side;
            EXPECT_NEAR(0.5 * (a + b), book.rows / 2.0, 10.0) << "side " << side;
        }
        // No desk left at the sides of the cut, nor at its ends beyond the few rows that the
        // lean the whole-degree turn leaves (half a degree over the width) takes.
        cv::Mat grey;
        cv::cvtColor(book, grey, cv::COLOR_BGR2GRAY);
        for (const cv::Rect &edge :
             { cv::Rect(0, book.rows / 4, 3, book.rows / 2),
               cv::Rect(book.cols - 3, book.rows / 4, 3, book.rows / 2),
               cv::Rect(book.cols / 8, 6, book.cols * 3 / 4, 3),
               cv::Rect(book.cols / 8, book.rows - 9, book.cols * 3 / 4, 3) })
            EXPECT_GT(cv::mean(grey(edge))[0], 120.0) << edge;
    }
    // No page, or pictures that don't match: nothing.
    cv::Mat photo, mask;
    turnedBook(0.0, &photo, &mask);
    EXPECT_TRUE(RoughDetect().getCounter(cv::Mat::zeros(mask.size(), CV_8UC1), photo).empty());
    EXPECT_TRUE(RoughDetect().getCounter(mask(cv::Rect(0, 0, 400, 300)), photo).empty());
}

// A part of a warp is made alone, and must match the whole warp's pixels exactly: the cut,
// the mask's bands and the turned labels are read as if the whole picture had been turned.
TEST(FrontEnd, WarpPartMatchesTheWholeWarp)
{
    bookscene::Options o;
    o.photo = cv::Size(800, 600);
    o.rotation = 3.0;
    o.hands = 1;
    o.seed = 5;
    o.finishSpread = false;
    const cv::Mat photo = bookscene::make(o).photo;
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat mask = grey > 50;
    // clang-format off
    const struct { double degrees; cv::Point2f centre; cv::Rect part; } cases[] = {
        {  -3, { 400.0f, 300.0f }, { 108,  63, 582, 472 } }, // a cut
        {   7, { 412.5f, 287.2f }, {  90,  70, 600,  94 } }, // an edge band
        {  -1, { 390.0f, 310.0f }, {   0, 159, 800, 261 } }, // full rows
        {  44, {  10.0f, 590.0f }, {   0,   0, 800, 600 } }, // much of it outside
        {  12, { 400.0f, 300.0f }, { 799, 599,   1,   1 } }, // a corner pixel
        { -45, { 633.3f,  51.9f }, { 131,   7, 129,  33 } }, // across block edges
    };
    // clang-format on
    for (const auto &c : cases) {
        cv::Mat m;
        cv::getRotationMatrix2D(c.centre, c.degrees, 1.0).convertTo(m, CV_32F);
        for (const cv::Mat &picture : { photo, mask }) {
            for (const cv::Scalar &border : { cv::Scalar::all(0), cv::Scalar(20, 40, 60) }) {
                cv::Mat whole;
                cv::warpAffine(picture, whole, m, picture.size(), cv::INTER_LINEAR,
                               cv::BORDER_CONSTANT, border);
                cv::Mat part;
                warpAffinePart(picture, part, m, c.part, border);
                ASSERT_EQ(part.size(), c.part.size());
                ASSERT_EQ(part.type(), picture.type());
                EXPECT_EQ(cv::norm(part, whole(c.part), cv::NORM_INF), 0.0)
                    << c.degrees << " degrees, part " << c.part << ", " << picture.channels()
                    << " channels";
            }
        }
    }
}

} // namespace
