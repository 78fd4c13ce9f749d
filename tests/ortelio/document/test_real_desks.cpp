// What each detector does on the desks of realdesks.h. Everywhere: a success (code 0) is
// never more than 3 % of the picture's diagonal away from the truth; a refusal is allowed.
// On the desks the thresholds are made for, the page is found, by the box detector also
// where part of the page lies in shade. The table is printed.
#include "realdesks.h"

#include "document/correctfun.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using deskscene::RealDesk;

struct Outcome
{
    int code = 0;
    bool found = false; // a result to compare (code 0 with something reported)
    double error = 0.0; // corner error in source pixels when found
};

// findsShaded: the detector must also find the pages in shade on the desks it is made for.
void runTable(const char *detector, const std::function<Outcome(const RealDesk &)> &detect,
              bool findsShaded = false)
{
    std::printf("\n%s on real desks (tolerance 3 %% of the diagonal)\n", detector);
    std::printf("  %-12s %-8s %6s %12s\n", "scene", "result", "code", "corner error");
    for (const RealDesk &d : deskscene::realDesks()) {
        const double diagonal = std::hypot(d.picture.cols, d.picture.rows);
        const Outcome o = detect(d);
        const char *verdict
            = !o.found ? "refused" : (o.error <= 0.03 * diagonal ? "found" : "WRONG");
        if (o.found)
            std::printf("  %-12s %-8s %6d %9.1f px\n", d.name.c_str(), verdict, o.code, o.error);
        else
            std::printf("  %-12s %-8s %6d %12s\n", d.name.c_str(), verdict, o.code, "-");
        if (o.found) {
            EXPECT_LE(o.error, 0.03 * diagonal) << detector << " reports success on " << d.name;
        }
        if (d.mustFind && (!d.shaded || findsShaded)) {
            EXPECT_TRUE(o.found) << detector << " misses the page on " << d.name;
        }
    }
    std::fflush(stdout);
}

TEST(RealDesks, FindQuad)
{
    runTable("findQuad", [](const RealDesk &d) {
        Outcome o;
        cv::Point quad[4];
        o.code = findQuad(d.picture, quad);
        o.found = o.code == 0;
        if (o.found)
            o.error = deskscene::orderedError(d.page, quad);
        return o;
    });
}

TEST(RealDesks, CorrectQuadAuto)
{
    runTable("CorrectQuadAuto", [](const RealDesk &d) {
        Outcome o;
        cv::Mat out;
        o.code = CorrectQuadAuto(d.picture, out);
        o.found = o.code == 0;
        if (o.found) {
            // The export keeps its corners to itself; the same correction hands them out.
            cv::Point quad[4];
            EXPECT_FALSE(CorrectFun().rectCorrect(d.picture, quad).empty()) << d.name;
            o.error = deskscene::orderedError(d.page, quad);
        }
        return o;
    });
}

TEST(RealDesks, FindDocBorder)
{
    runTable(
        "findDOCBorder",
        [](const RealDesk &d) {
            Outcome o;
            float r[9];
            o.code = findDOCBorder(d.picture, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
                                   &r[7], &r[8]);
            o.found = o.code == 0;
            if (o.found) {
                const cv::Point2f got[4]
                    = { { r[1], r[2] }, { r[3], r[4] }, { r[7], r[8] }, { r[5], r[6] } };
                o.error = deskscene::boxError(d.page, got);
            }
            return o;
        },
        true);
}

TEST(RealDesks, FindDocMultiBorder)
{
    runTable("findDOCMultiBorder", [](const RealDesk &d) {
        Outcome o;
        int count = 0;
        float f[9][10];
        o.code = findDOCMultiBorder(d.picture, &count, f[0], f[1], f[2], f[3], f[4], f[5], f[6],
                                    f[7], f[8]);
        o.found = o.code == 0 && count > 0;
        if (o.found) {
            // The page is the reported box nearest to it; other boxes (notes on the desk)
            // are documents in their own right.
            o.error = 1e30;
            for (int k = 0; k < count; ++k) {
                const cv::Point2f got[4] = { { f[1][k], f[2][k] },
                                             { f[3][k], f[4][k] },
                                             { f[7][k], f[8][k] },
                                             { f[5][k], f[6][k] } };
                o.error = std::min(o.error, deskscene::boxError(d.page, got));
            }
        }
        return o;
    });
}

} // namespace
