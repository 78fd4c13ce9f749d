// findDOCMultiBorder on desks where brightness alone does not part a page from the desk (a
// white desk, light wood, check, floral and tile cloths): the pages are found by their long
// straight edges, each as its own box, and nothing else is reported. Scenes are drawn from
// the desk gallery's recipes (deskgallery.h); a box is wrong when a corner lies more than
// 20 px from the page's minimum-area rectangle (at 1920 x 1080).
#include "deskgallery.h"

#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using deskgallery::Scene;

constexpr double kTolerance = 20.0;

// One recipe as the draw from firstSeed has it (moved: pages moved, scaled and turned
// further).
Scene drawn(const char *recipe, int firstSeed, bool moved = false)
{
    if (moved) {
        std::vector<Scene> one = deskgallery::jittered(firstSeed, recipe);
        if (one.empty()) {
            ADD_FAILURE() << "no recipe " << recipe;
            return {};
        }
        one[0].name += "_moved_" + std::to_string(firstSeed);
        return one[0];
    }
    const auto &list = deskgallery::recipes();
    for (std::size_t k = 0; k < list.size(); ++k)
        if (std::string(list[k].name) == recipe) {
            cv::RNG rng(firstSeed + static_cast<int>(k));
            Scene s = deskgallery::make(list[k], rng);
            s.name += "_" + std::to_string(firstSeed);
            return s;
        }
    ADD_FAILURE() << "no recipe " << recipe;
    return {};
}

struct Boxes
{
    int code = 0;
    std::vector<double> errors; // of each box, to the nearest page
};

Boxes multiBorder(const Scene &s)
{
    Boxes b;
    int count = 0;
    float f[9][10];
    b.code = findDOCMultiBorder(s.picture, &count, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7],
                                f[8]);
    for (int k = 0; b.code == 0 && k < count; ++k) {
        const cv::Point2f got[4] = {
            { f[1][k], f[2][k] }, { f[3][k], f[4][k] }, { f[7][k], f[8][k] }, { f[5][k], f[6][k] }
        };
        double best = 1e9;
        for (const deskscene::Quad &q : s.pages)
            best = std::min(best, deskscene::boxError(q, got));
        b.errors.push_back(best);
    }
    return b;
}

struct Case
{
    const char *recipe;
    int firstSeed;
    bool moved;
};

// Every page of each scene is found, each as its own box: a page on a white desk, light
// wood, a check, floral or tile cloth (none was found before), and two pages side by side.
void expectEveryPage(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        const Scene s = drawn(c.recipe, c.firstSeed, c.moved);
        const Boxes b = multiBorder(s);
        EXPECT_EQ(b.code, 0) << s.name;
        EXPECT_EQ(b.errors.size(), s.pages.size()) << s.name << ": a box for every page";
        for (double e : b.errors)
            EXPECT_LE(e, kTolerance) << s.name;
    }
}

TEST(FindDocMultiBorderDesks, PagesOnLightDesksAndCloths)
{
    expectEveryPage({
        { "white_a4", 10200, false },
        { "warm_white", 10200, false },
        { "photo_white", 10200, false },
        { "puzzle_white", 10200, false },
        { "curled_white", 10200, false },
        { "lightwood_a4", 10200, false },
        { "low_lightwood", 10200, false },
        { "card_lightwood", 10200, false },
        { "check_a4", 10200, false },
        { "check_a4_b", 10200, false },
        { "warm_check", 10200, false },
        { "puzzle_check", 10200, false },
        { "floral_a4", 10200, false },
        { "card_floral", 10200, false },
        { "tiles_a4", 90200, true },
        { "darkwood_a4", 10200, false },
    });
}

// Two pages side by side: two boxes. On the black desk of the moved draw from 96800 the
// pages' tops and bottoms lie in line and their long edges close one quadrilateral round
// both (527 px off), with the desk's band between them across it: each side of the band is
// looked at alone.
TEST(FindDocMultiBorderDesks, TwoPagesStayTwo)
{
    expectEveryPage({
        { "two_black", 96800, true },
        { "two_grey", 10200, false },
        { "two_floral", 12200, false },
        { "two_darkwood", 13200, false },
    });
}

// No box that is not a page: empty cloths and desks and a glossy desk's lamp reflection; a
// patch of the cutting mat closed by its printed lines and a page's side (the moved draw from
// 93500, 723 px off); a crumpled newspaper on light wood whose edge bows out between its
// corners and carries its side out past them (20.1 px off); a table on the cutting mat in low
// light whose outline's box stood 20.4 px off (the moved draw from 94600). Right or refused.
TEST(FindDocMultiBorderDesks, NothingButPages)
{
    const Case cases[] = {
        { "empty_check", 8200, false },
        { "empty_glossy_lamp", 8200, false },
        { "empty_floral", 10200, false },
        { "empty_darkwood", 11200, false },
        { "tiles_empty", 8200, false },
        { "tiles_empty_b", 13200, false },
        { "glossy_a4", 8200, false },
        { "vignette_glossy", 10200, false },
        { "table_greenmat", 93500, true },
        { "table_greenmat", 94600, true },
        { "news_lightwood_crumpled", 50200, false },
    };
    for (const Case &c : cases) {
        const Scene s = drawn(c.recipe, c.firstSeed, c.moved);
        const Boxes b = multiBorder(s);
        EXPECT_LE(b.errors.size(), s.pages.size()) << s.name;
        for (double e : b.errors)
            EXPECT_LE(e, kTolerance) << s.name;
    }
}

} // namespace
