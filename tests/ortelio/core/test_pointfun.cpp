/*
 * Exercises the allocation, filling, copying, clearing and release of one-, two- and three-level
 * arrays by PointFUN. The caller owns what an Init or COPY call returns and hands it back to the
 * release function for that element type, with the row counts it was created with. Releases return
 * nothing to compare, so a leak would show only under a memory checker.
 */
#include "core/pointfun.h"

#include <gtest/gtest.h>

#include <new>

TEST(PointFUN, AllocatesFillsAndReleases)
{
    PointFUN p;
    int *one = p.Init1intPT(5, -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(one[i], -1);
    p.Clear1Array(one, 5);
    EXPECT_EQ(one[4], 0);
    p.Release1PT(one);

    int **a = p.Init2intPT(2, 3, 7);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(a[r][c], 7);
    int **copy = p.COPY2PT(a, 2, 3);
    EXPECT_NE(copy[0], a[0]);
    EXPECT_NE(copy[1], a[1]);
    EXPECT_EQ(copy[1][2], 7);
    // If either size is 0 nothing is cleared, so the 7 must survive both calls.
    p.Clear2Array(a, 0, 5);
    p.Clear2Array(a, 5, 0);
    EXPECT_EQ(a[0][0], 7);
    p.Clear2Array(a, 2, 3);
    EXPECT_EQ(a[1][2], 0);
    // The copy has rows of its own, so clearing the source leaves it as it was.
    EXPECT_EQ(copy[1][2], 7);
    p.Release2PT(2, 0, a); // the column count is not needed
    p.Release2PT(2, 3, copy);

    cv::Point **pts = p.Init2ptPT(3, 4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(pts[r][c], cv::Point(0, 0));
    p.Release2ptPT(3, 4, pts);

    float **f = p.Init2floatPT(2, 2);
    f[1][1] = 2.5f;
    p.Release2FloatPT(2, 2, f);
    // Clearing writes zeros and takes no ownership, so an array on the stack will do.
    float line[3] = { 1, 2, 3 };
    p.Clear1Array_float(line, 3);
    EXPECT_EQ(line[2], 0.0f);

    SPACEPoint **s = p.Init2SPACEPointPT(2, 3);
    s[1][2] = { 1, 2, 3 };
    p.Release2SPT(2, 3, s);

    int ***cube = p.Init3intPT(2, 3, 4);
    cube[1][2][3] = 9;
    p.ReleasePT(2, 3, 4, cube);
    float ***fcube = p.Init3floatPT(2, 1, 5);
    fcube[1][0][4] = 1.0f;
    p.ReleaseFloatPT(2, 1, fcube);
}

TEST(PointFUN, EmptyShapesAndNulls)
{
    PointFUN p;
    // An empty shape still yields a pointer that is not null and has to be released.
    int **none = p.Init2intPT(0, 5);
    EXPECT_NE(none, nullptr);
    p.Release2PT(0, 5, none);
    cv::Point **emptyRows = p.Init2ptPT(3, 0);
    EXPECT_NE(emptyRows, nullptr);
    p.Release2ptPT(3, 0, emptyRows);
    SPACEPoint **noRows = p.Init2SPACEPointPT(0, 3);
    p.Release2SPT(0, 3, noRows);
    int ***noOuter = p.Init3intPT(0, 2, 2);
    EXPECT_NE(noOuter, nullptr);
    p.ReleasePT(0, 2, 2, noOuter);

    // Releasing null does nothing, even when the sizes say that there are rows.
    p.Release1PT(nullptr);
    p.Release2PT(3, 3, nullptr);
    p.Release2FloatPT(3, 3, nullptr);
    p.Release2ptPT(3, 3, nullptr);
    p.Release2SPT(3, 3, nullptr);
    p.ReleasePT(3, 3, 3, nullptr);
    p.ReleaseFloatPT(3, 3, nullptr);

    // Rows may be handed on by themselves: null rows are skipped on release.
    int **a = p.Init2intPT(2, 2, 1);
    // This works because each row is an allocation of its own. The entry must be set to null
    // afterwards, or the release would delete the row a second time.
    delete[] a[0];
    a[0] = nullptr;
    p.Release2PT(2, 2, a);

    // EXPECT_THROW also accepts types derived from std::bad_alloc, such as the one that new[]
    // throws for a negative length.
    EXPECT_THROW(p.Init2intPT(-1, 3), std::bad_alloc);
    EXPECT_THROW(p.Init1intPT(-1, 0), std::bad_alloc);
    EXPECT_THROW(p.Init2floatPT(2, -3), std::bad_alloc);
}
