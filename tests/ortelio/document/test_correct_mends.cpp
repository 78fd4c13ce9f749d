// Wrong crops are refused, pages larger than the picture are corrected whole, corners far
// apart do not overflow, and BGRA pictures are painted like BGR.
#include "realdesks.h"

#include "document/correctfun.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

namespace {

using deskscene::Quad;

// A page whose left side fades into the desk's own grey (a shadow across it): its left edge
// leaves no trace in the edge map, the rest of its outline is open.
cv::Mat shadedLeftEdge(cv::Size size, const Quad &q, cv::RNG &rng)
{
    const cv::Scalar deskColour(52, 56, 60);
    cv::Mat scene = deskscene::desk(size, rng, deskColour, 0.3);
    // Dense small print up to narrow margins: its edges merge into solid blocks that touch
    // what is left of the page's outline.
    cv::Mat pg(1100, 850, CV_8UC3, cv::Scalar(232, 238, 240));
    for (int y = 14; y + 12 < pg.rows - 14; y += 18)
        for (int x = 12; x < pg.cols - 12;) {
            const int end = std::min(x + rng.uniform(20, 70), pg.cols - 12);
            cv::rectangle(pg, cv::Point(x, y), cv::Point(end, y + 10), cv::Scalar(40, 40, 45),
                          cv::FILLED);
            x = end + 9;
        }
    const double paper = 236.0, desk = 56.0;
    for (int y = 0; y < pg.rows; ++y) {
        cv::Vec3b *p = pg.ptr<cv::Vec3b>(y);
        for (int x = 0; x < pg.cols; ++x) {
            const double t = std::min(1.0, x / (0.35 * pg.cols));
            const double k = (desk + (paper - desk) * t * t * (3 - 2 * t)) / paper;
            for (int c = 0; c < 3; ++c)
                p[x][c] = cv::saturate_cast<uchar>(p[x][c] * k);
        }
    }
    deskscene::place(scene, pg, q);
    return deskscene::finish(scene, rng);
}

TEST(FindQuadRefuses, ShadedLeftEdgeGivesThePageOrARefusalNeverAWord)
{
    // clang-format off
    const struct { const char *name; double scale, tiltX, tiltY, yaw; } cases[] = {
        {"on_the_desk", 3.0, 12, 10, 4},
        {"fills_view",  3.9, 8, -6, -3},
        {"turned",      3.2, -15, 12, 11},
    };
    // clang-format on
    const cv::Size size(1600, 1200);
    for (const auto &c : cases) {
        cv::RNG rng(4242);
        const Quad q = deskscene::photographed(size, 210 * c.scale, 297 * c.scale, c.tiltX, c.tiltY,
                                               c.yaw, 2000.0, 1900.0);
        const cv::Mat scene = shadedLeftEdge(size, q, rng);
        cv::Point quad[4] = { { -1, -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 } };
        const int code = findQuad(scene, quad);
        if (code == 0) {
            EXPECT_LE(deskscene::orderedError(q, quad), 0.03 * std::hypot(size.width, size.height))
                << c.name;
        } else {
            EXPECT_EQ(quad[0], cv::Point(-1, -1)) << c.name; // untouched
        }
        cv::Mat out(3, 3, CV_8UC3, cv::Scalar::all(7));
        const int autoCode = CorrectQuadAuto(scene, out);
        EXPECT_EQ(autoCode == 0, code == 0) << c.name;
        if (autoCode != 0) {
            EXPECT_EQ(out.size(), cv::Size(3, 3)) << c.name; // untouched
        }
        std::printf("%-12s findQuad %d%s\n", c.name, code,
                    code == 0 ? " (the page)" : " (refused)");
    }
}

TEST(FindQuadRefuses, WordsLeftInAnOpenPageOutline)
{
    // The page's edge survives on three sides only (a thin bright rim, left side missing);
    // bold print touching it keeps solid blobs through the opening. The first of them used
    // to come back as the document.
    cv::RNG rng(77);
    cv::Mat scene(960, 1280, CV_8UC3, cv::Scalar(30, 32, 34));
    const cv::Rect page(260, 120, 760, 720);
    cv::rectangle(scene, page, cv::Scalar(70, 72, 74), 4);
    cv::rectangle(scene, cv::Rect(page.x - 6, page.y - 6, 14, page.height + 12),
                  cv::Scalar(30, 32, 34), cv::FILLED);
    for (const cv::Rect &word : { cv::Rect(700, 126, 110, 70), cv::Rect(900, 500, 114, 90),
                                  cv::Rect(420, 770, 150, 66) }) {
        cv::Mat print(word.size(), CV_8UC3);
        rng.fill(print, cv::RNG::UNIFORM, 0, 256); // dense strokes: edges everywhere
        print.copyTo(scene(word));
    }
    scene = deskscene::finish(scene, rng, 2.0);
    cv::Point quad[4] = { { -1, -1 }, { -1, -1 }, { -1, -1 }, { -1, -1 } };
    EXPECT_LT(findQuad(scene, quad), 0);
    EXPECT_EQ(quad[0], cv::Point(-1, -1));
    cv::Mat out;
    EXPECT_LT(CorrectQuadAuto(scene, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(CorrectQuadWhole, TiltedPageFillingTheFrame)
{
    // An A4 page tilted towards the camera spans the 1080p frame's height; at its true
    // proportion it is taller than the frame.
    const cv::Size size(1920, 1080);
    const Quad q = deskscene::photographed(size, 210 * 4.8, 297 * 4.8, -38, 6, 3, 2000.0, 1600.0);
    cv::RNG rng(90);
    cv::Mat scene = deskscene::desk(size, rng);
    deskscene::place(scene, deskscene::page(cv::Size(850, 1100), rng), q);
    scene = deskscene::finish(scene, rng);
    ASSERT_GT(cv::boundingRect(std::vector<cv::Point2f>(q.begin(), q.end())).height,
              0.88 * size.height);
    cv::Point corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = cv::Point(cvRound(q[i].x), cvRound(q[i].y));
    cv::Mat out;
    ASSERT_EQ(CorrectQuad(scene, out, corners), 0);
    EXPECT_GT(out.rows, size.height);
    EXPECT_NEAR(static_cast<double>(out.cols) / out.rows, 210.0 / 297.0, 0.03);
    // Its far corner lies below the frame: found corners are refused or right, never the
    // frame's edge taken for the page's.
    cv::Point got[4];
    if (findQuad(scene, got) == 0) {
        EXPECT_LT(deskscene::orderedError(q, got), 20.0);
    }
}

// The largest corner distance of quad from page, whichever corner quad starts from.
double anyOrderError(const Quad &page, const cv::Point *quad)
{
    double best = 1e9;
    for (int shift = 0; shift < 4; ++shift)
        for (int step : { 1, 3 }) {
            double worst = 0.0;
            for (int i = 0; i < 4; ++i)
                worst = std::max(worst,
                                 cv::norm(cv::Point2f(quad[(shift + step * i) % 4]) - page[i]));
            best = std::min(best, worst);
        }
    return best;
}

// Pages of typeset text running off one edge of a 1080p frame, upright and turned: the page's
// corners are not all in view, so findQuad and CorrectQuadAuto refuse, or give the page's own
// corners (never the frame's edge taken for the page's, a page of the wrong proportion).
TEST(FindQuadRefuses, PageRunningOffTheFrameIsRefusedOrRight)
{
    // clang-format off
    const struct { const char *name; cv::Point2f centre; float angle; } cases[] = {
        {"off_left",    {250, 540}, 0},
        {"off_right",   {1700, 540}, 3},
        {"off_bottom",  {960, 900}, 90},
        {"off_top",     {900, 180}, 88},
        {"off_right_turned", {1720, 600}, 12},
    };
    // clang-format on
    const cv::Size size(1920, 1080);
    for (const auto &c : cases) {
        cv::RNG rng(77);
        const Quad q = deskscene::rotatedRect(c.centre, cv::Size2f(700, 990), c.angle);
        cv::Mat scene = deskscene::desk(size, rng);
        deskscene::place(scene, deskscene::typesetPage(cv::Size(850, 1202), rng), q);
        scene = deskscene::finish(scene, rng);
        cv::Point quad[4];
        const int code = findQuad(scene, quad);
        if (code == 0) {
            EXPECT_LT(anyOrderError(q, quad), 20.0) << c.name;
        }
        cv::Mat out;
        const int corrected = CorrectQuadAuto(scene, out);
        if (corrected == 0) {
            const double proportion
                = std::min(out.cols, out.rows) / double(std::max(out.cols, out.rows));
            EXPECT_NEAR(proportion, 700.0 / 990.0, 0.08 * 700.0 / 990.0) << c.name;
        }
    }
}

TEST(InpainBorderChannels, BgraIsPaintedLikeBgr)
{
    cv::RNG rng(31);
    cv::Mat scene(1200, 1600, CV_8UC3, cv::Scalar(18, 20, 22));
    const Quad q = { cv::Point2f(110, 90), cv::Point2f(1480, 120), cv::Point2f(1500, 1110),
                     cv::Point2f(120, 1090) };
    deskscene::place(scene, deskscene::page(cv::Size(850, 1100), rng), q);
    scene = deskscene::finish(scene, rng);
    cv::Mat bgra;
    cv::cvtColor(scene, bgra, cv::COLOR_BGR2BGRA);
    const cv::Mat before = bgra.clone();
    const cv::Mat fromBgr = inpainBorder(scene);
    const cv::Mat fromBgra = inpainBorder(bgra);
    ASSERT_EQ(fromBgra.size(), cv::Size(1590, 1190));
    ASSERT_EQ(fromBgra.type(), CV_8UC3);
    EXPECT_EQ(cv::norm(fromBgra, fromBgr, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(bgra, before, cv::NORM_INF), 0.0); // the caller's picture stays
}

} // namespace
