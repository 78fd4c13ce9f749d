// The blend tables: exact entries, filled once, the same from concurrent first uses.
#include "colour/blendtables.h"
#include "colour/normalise.h"
#include "colour/sealpattern.h"

#include <opencv2/core/utility.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

int at(const cv::Mat &t, int r, int c)
{
    return t.at<uchar>(r, c);
}

} // namespace

TEST(BlendTables, FirstConstructionsFromEightThreadsFillOnce)
{
    // This process has not built a SealPattern yet: the tables are still empty.
    ASSERT_TRUE(g_FilerColor.empty());
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            SealPattern pattern;
            // Read right after construction: every table must already be complete.
            for (const cv::Mat *t :
                 { &g_FilerColor, &g_HightGKMat0, &g_HightGKMat1, &g_AddMat, &g_EnhanceMat })
                seen[i].push_back(static_cast<int>(cv::sum(*t)[0]));
        });
    for (auto &t : threads)
        t.join();
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(seen[i], seen[0]);
}

TEST(BlendTables, SecondConstructionChangesNothing)
{
    SealPattern first;
    const cv::Mat *tables[]
        = { &g_FilerColor, &g_HightGKMat0, &g_HightGKMat1, &g_AddMat, &g_EnhanceMat };
    std::vector<cv::Mat> copies;
    std::vector<const uchar *> buffers;
    for (const cv::Mat *t : tables) {
        ASSERT_EQ(t->size(), cv::Size(256, 256));
        ASSERT_EQ(t->type(), CV_8UC1);
        copies.push_back(t->clone());
        buffers.push_back(t->data);
    }
    SealPattern second;
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(tables[i]->data, buffers[i]);
        EXPECT_EQ(cv::norm(*tables[i], copies[i], cv::NORM_INF), 0);
    }
}

TEST(BlendTables, ScreenBlend)
{
    SealPattern p;
    EXPECT_EQ(at(g_FilerColor, 0, 0), 0);
    EXPECT_EQ(at(g_FilerColor, 0, 1), 0);
    EXPECT_EQ(at(g_FilerColor, 0, 2), 1);
    EXPECT_EQ(at(g_FilerColor, 0, 100), 99);
    EXPECT_EQ(at(g_FilerColor, 128, 128), 191);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(at(g_FilerColor, 255, i), 255);
        EXPECT_EQ(at(g_FilerColor, i, 255), 255);
    }
    EXPECT_EQ(cv::norm(g_FilerColor, g_FilerColor.t(), cv::NORM_INF), 0);
}

TEST(BlendTables, DifferenceBurnMixAndDivision)
{
    SealPattern p;
    // clang-format off
    struct Entry { const cv::Mat *table; int r, c, value; };
    const Entry entries[] = {
        {&g_HightGKMat0, 0, 0, 128},   {&g_HightGKMat0, 255, 0, 0},
        {&g_HightGKMat0, 0, 255, 255}, {&g_HightGKMat0, 10, 200, 255},
        {&g_HightGKMat1, 1, 254, 0},   {&g_HightGKMat1, 128, 200, 146},
        {&g_AddMat, 128, 255, 255},    {&g_AddMat, 129, 0, 4},
        {&g_AddMat, 255, 0, 255},      {&g_AddMat, 64, 200, 100},
        {&g_EnhanceMat, 100, 0, 255},  {&g_EnhanceMat, 200, 255, 199},
        {&g_EnhanceMat, 255, 255, 254},{&g_EnhanceMat, 128, 128, 254},
        {&g_EnhanceMat, 128, 255, 127},{&g_EnhanceMat, 64, 128, 63},
    };
    // clang-format on
    for (const Entry &e : entries)
        EXPECT_EQ(at(*e.table, e.r, e.c), e.value) << e.r << "," << e.c;
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(at(g_HightGKMat1, 0, c), 0);
        EXPECT_EQ(at(g_HightGKMat1, 255, c), c);
        EXPECT_EQ(at(g_AddMat, 0, c), 0);
        EXPECT_EQ(at(g_EnhanceMat, 0, c), 0);
    }
}

// The normalisation's division: the grey as a share of its background, darkened below half
// of it. Every pair, in a row long enough for the compiler's vector loop and with a tail for
// its scalar one, with OpenCV's optimised code allowed and not.
TEST(BlendTables, QuotientRowDividesByTheBackground)
{
    SealPattern pattern; // fills the tables
    std::vector<uchar> grey(65536 + 7), background(65536 + 7), out(65536 + 7);
    for (size_t i = 0; i < grey.size(); ++i) {
        grey[i] = static_cast<uchar>(i >> 8);
        background[i] = static_cast<uchar>(i);
    }
    const bool optimised = cv::useOptimized();
    for (bool use : { true, false }) {
        cv::setUseOptimized(use);
        std::fill(out.begin(), out.end(), 0);
        colour::quotientRow(grey.data(), background.data(), out.data(),
                            static_cast<int>(out.size()));
        int wrong = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const float q
                = static_cast<float>(grey[i]) / (static_cast<float>(background[i]) + 0.001f);
            const float level = q * 255.0f;
            const float s = level <= 128.0f ? level * (255.0f / 128.0f) : 255.0f;
            wrong += out[i] != static_cast<int>(std::min(q * s, 255.0f));
        }
        EXPECT_EQ(wrong, 0) << (use ? "optimised" : "baseline");
    }
    cv::setUseOptimized(optimised);
}
