// The document detectors on the desk gallery (deskgallery.h), judged as a user would: a
// result is wrong when a corner lies more than 20 pixels from the page's (at 1920 x 1080),
// when the corrected page's proportion is more than 8 % off, or when a reflection, a cloth's
// tile or an empty desk is reported as a page. A refusal is allowed, but the corrected page
// must come on nine in ten of the scenes where a person sees the whole edge of a page.
// The table of every detector, with corner errors, proportions and refusals, is printed.
#include "deskgallery.h"

#include "document/correctfun.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using deskgallery::Light;
using deskgallery::Scene;

constexpr double kTolerance = 20.0; // corner error, source pixels at 1080p
constexpr double kProportionTolerance = 0.08;

struct Outcome
{
    int code = 0;
    bool reported = false;
    double error = 0.0; // to the nearest page, when reported
    double proportion = 0.0; // height over width of a corrected page
    bool wrongProportion = false;
};

struct Tally
{
    int visible = 0, foundVisible = 0, refused = 0, wrong = 0, right = 0;
    std::vector<double> errors;
};

// needFound: the least share of the scenes with a page's whole edge in view where the page
// must be found; mustBeRight: a wrong result fails the test (else it is only counted).
void runTable(const char *title, const std::function<Outcome(const Scene &)> &detect,
              double needFound, bool mustBeRight = true,
              const std::vector<Scene> &scenes = deskgallery::gallery())
{
    Tally t;
    std::printf("\n%s on the desk gallery (wrong: corners over %.0f px off, proportion over "
                "%.0f %% off)\n  %-24s %-11s %-8s %5s %9s %7s\n",
                title, kTolerance, 100 * kProportionTolerance, "scene", "kind", "result", "code",
                "error", "h/w");
    for (const Scene &s : scenes) {
        const Outcome o = detect(s);
        const bool wrong = o.reported && (o.error > kTolerance || o.wrongProportion);
        const char *verdict = !o.reported ? "refused" : wrong ? "WRONG" : "right";
        t.visible += s.edgeVisible ? 1 : 0;
        if (!o.reported) {
            ++t.refused;
            std::printf("  %-24s %-11s %-8s %5d %9s %7s\n", s.name.c_str(), s.kind.c_str(), verdict,
                        o.code, "-", "-");
        } else {
            ++(wrong ? t.wrong : t.right);
            if (!wrong && s.edgeVisible)
                ++t.foundVisible;
            if (!wrong)
                t.errors.push_back(o.error);
            if (o.proportion > 0.0)
                std::printf("  %-24s %-11s %-8s %5d %6.1f px %7.3f\n", s.name.c_str(),
                            s.kind.c_str(), verdict, o.code, o.error, o.proportion);
            else
                std::printf("  %-24s %-11s %-8s %5d %6.1f px %7s\n", s.name.c_str(), s.kind.c_str(),
                            verdict, o.code, o.error, "-");
        }
        EXPECT_TRUE(!wrong || !mustBeRight)
            << title << " on " << s.name << ": " << o.error << " px off, h/w " << o.proportion
            << " (the page's " << s.proportion << ")";
    }
    std::sort(t.errors.begin(), t.errors.end());
    const double median = t.errors.empty() ? 0.0 : t.errors[t.errors.size() / 2];
    const double worst = t.errors.empty() ? 0.0 : t.errors.back();
    std::printf("  right %d, refused %d, wrong %d; page found on %d of %d scenes with its whole "
                "edge visible; corner error median %.1f px, largest %.1f px\n",
                t.right, t.refused, t.wrong, t.foundVisible, t.visible, median, worst);
    std::fflush(stdout);
    EXPECT_GE(t.foundVisible, needFound * t.visible) << title;
}

double nearestQuad(const Scene &s, const cv::Point *quad)
{
    double best = s.pages.empty() ? 1e9 : 1e30;
    for (const deskscene::Quad &q : s.pages)
        best = std::min(best, deskscene::orderedError(q, quad));
    return best;
}

double nearestBox(const Scene &s, const cv::Point2f *box)
{
    double best = s.pages.empty() ? 1e9 : 1e30;
    for (const deskscene::Quad &q : s.pages)
        best = std::min(best, deskscene::boxError(q, box));
    return best;
}

TEST(DeskGallery, Scenes)
{
    const auto &scenes = deskgallery::gallery();
    EXPECT_GE(scenes.size(), 60u);
    int visible = 0, refuse = 0;
    for (const Scene &s : scenes) {
        visible += s.edgeVisible ? 1 : 0;
        refuse += s.edgeVisible ? 0 : 1;
        EXPECT_EQ(s.picture.size(), deskgallery::kFrame) << s.name;
    }
    std::printf("%zu scenes: %d with a page's whole edge in view, %d without\n", scenes.size(),
                visible, refuse);
}

Outcome findQuadOutcome(const Scene &s)
{
    Outcome o;
    cv::Point quad[4];
    o.code = findQuad(s.picture, quad);
    o.reported = o.code == 0;
    if (o.reported)
        o.error = nearestQuad(s, quad);
    return o;
}

TEST(DeskGallery, FindQuad)
{
    runTable("findQuad", findQuadOutcome, 0.92);
}

// One recipe drawn alone, as the draw from firstSeed has it.
Scene drawnAlone(const char *name, int firstSeed)
{
    const auto &list = deskgallery::recipes();
    for (std::size_t k = 0; k < list.size(); ++k)
        if (std::string(list[k].name) == name) {
            cv::RNG rng(firstSeed + static_cast<int>(k));
            Scene s = deskgallery::make(list[k], rng);
            s.name += "_" + std::to_string(firstSeed);
            return s;
        }
    ADD_FAILURE() << "no recipe " << name;
    return {};
}

Outcome correctQuadAutoOutcome(const Scene &s);

// Cards by their coloured band. On the green cutting mat the band has the mat's grey and its
// outer edge shows in the colour channels only, among the two lines of every rule of the mat's
// printed grid: the card is found. On the cloth of card-sized blue and white checks the band's
// edge shows only where it lies on a white check: the card below the band is no page, and the
// whole card, whose top steps from the band to the white checks and not at all to the blue
// ones, is found (refused on every draw before). On light wood a grain line runs beside the card's
// top, over a third of it, with wood on both sides: the card is found. On the mat of the moved draw
// from 93500 the grey picture's lines close the card below its band, and a rule of the mat's grid
// beside one of its sides lightens what lies beyond that side: still the band beyond the top is
// told from the mat, and the card is found whole (78.7 px off without its band before).
TEST(DeskGallery, CardsByTheirBand)
{
    std::vector<Scene> found, band;
    for (int firstSeed : { 10200, 11200, 13200, 14200, 40200, 50200, 60200 })
        found.push_back(drawnAlone("card_greenmat", firstSeed));
    for (Scene &s : deskgallery::jittered(93500, "card_greenmat")) {
        s.name += "_moved_93500";
        found.push_back(std::move(s));
    }
    found.push_back(drawnAlone("card_lightwood", 30200));
    found.push_back(drawnAlone("card_lightwood", 8200));
    runTable("findQuad, cards with a band of the desk's grey", findQuadOutcome, 1.0, true, found);
    for (int firstSeed : { 8200, 10200, 40200 })
        band.push_back(drawnAlone("tiles_card", firstSeed));
    runTable("findQuad, cards on a cloth of the band's blue", findQuadOutcome, 0.0, true, band);
    std::vector<Scene> onBlue { drawnAlone("tiles_card", 8200), drawnAlone("tiles_card", 20200) };
    for (Scene &s : deskgallery::jittered(92400, "tiles_card")) {
        s.name += "_moved_92400";
        onBlue.push_back(std::move(s));
    }
    runTable("CorrectQuadAuto, cards on a cloth of the band's blue", correctQuadAutoOutcome, 1.0,
             true, onBlue);
}

// Pages with one side along a desk of nearly the paper's shade, where the lines of the two
// sides next to it break off before their corners but the step they follow goes on: a page on
// the white checks of the cloth of card-sized checks, a crumpled page on the floral cloth whose
// fourth side is found where it steps straight across (and refused where that crosses a bowed
// part of the edge: 21 px off).
TEST(DeskGallery, FourthSideWhereStepsEnd)
{
    std::vector<Scene> scenes;
    scenes.push_back(drawnAlone("tiles_a4", 40200));
    scenes.push_back(drawnAlone("tiles_a4", 60200));
    scenes.push_back(drawnAlone("crumpled_floral", 11200));
    runTable("findQuad, a side along a desk of the paper's shade", findQuadOutcome, 1.0, true,
             scenes);
}

// The crossword on the white desk: its grid's frame, printed a few pixels inside the paper's
// edge, gives the lines of three sides, and ends with the grid below the heading, where the
// paper's edge goes on beside it as a faint step the other way round. The page's top is found
// where that step ends. On the draw from 60200 a rule across the grid above its bottom is no
// side: the step beside the frame goes on past it (77 px off when taken).
TEST(DeskGallery, EdgeBesideAPrintedRule)
{
    std::vector<Scene> found, across;
    for (int firstSeed : { 10200, 11200, 13200, 14200 })
        found.push_back(drawnAlone("puzzle_white", firstSeed));
    runTable("findQuad, a crossword's top beside its heading", findQuadOutcome, 1.0, true, found);
    across.push_back(drawnAlone("puzzle_white", 60200));
    runTable("findQuad, a crossword with a rule across it", findQuadOutcome, 0.0, true, across);
}

// Crumpled sheets on check cloth, light wood and the floral cloth: their edges wander a few
// pixels off the straight course through the flatter parts of each side and come back onto it
// at the corners, so the steps along a side's line break off before its corners. And a page on
// the cloth of card-sized checks whose side runs on, nearly in line, as a blue tile's edge past
// its corner, with a white tile of the paper's shade inside it: not the paper going on.
TEST(DeskGallery, EdgesThatWander)
{
    struct Case
    {
        const char *recipe;
        int firstSeed;
    };
    const Case crumpled[]
        = { { "receipt_check", 11200 },       { "receipt_check", 12200 },
            { "receipt_check", 14200 },       { "news_check_crumpled", 14200 },
            { "news_check_crumpled", 30200 }, { "news_lightwood_crumpled", 13200 },
            { "crumpled_floral", 60200 } };
    std::vector<Scene> scenes;
    for (const Case &c : crumpled)
        scenes.push_back(drawnAlone(c.recipe, c.firstSeed));
    runTable("findQuad, crumpled edges", findQuadOutcome, 1.0, true, scenes);
    runTable("findQuad, a tile's edge in line with a side", findQuadOutcome, 1.0, true,
             { drawnAlone("tiles_a4", 50200) });
}

Outcome correctQuadAutoOutcome(const Scene &s);

// Crumpled sheets on the check cloths and the grey desk whose edges bend a few degrees between
// the sheet's facets: the edge comes as pieces that no straight line holds, followed from one
// to the next along the bends. A crumpled page on the cloth of card-sized checks in warm light
// (its top and left sides on checks of the paper's shade), newspapers and receipts on the
// gingham, where a receipt's small outline ranks behind hundreds of the cloth's own, and
// sheets on the grey desk: each refused before, found here. A line of small print followed
// from piece to piece onto a crossword's top rule closed the top of a crumpled newspaper on
// the gingham (the moved draw from 99400, 643 px off): print of the paper's own hue beyond
// that side, the cloth's checks beyond the three others, refused or right.
TEST(DeskGallery, EdgesFollowedAlongTheirBends)
{
    struct Case
    {
        const char *recipe;
        int firstSeed;
        bool moved;
    };
    const Case cases[]
        = { { "tiles_a4_crumpled", 90200, true },    { "tiles_a4_crumpled", 92400, true },
            { "news_check_crumpled", 50200, false }, { "news_check_crumpled", 70200, false },
            { "news_check_crumpled", 90200, true },  { "receipt_check", 20200, false },
            { "receipt_check", 95700, true },        { "crumpled_grey", 10200, false },
            { "crumpled_grey", 14200, false } };
    std::vector<Scene> scenes;
    for (const Case &c : cases) {
        if (!c.moved) {
            scenes.push_back(drawnAlone(c.recipe, c.firstSeed));
            continue;
        }
        for (Scene &s : deskgallery::jittered(c.firstSeed, c.recipe)) {
            s.name += "_moved_" + std::to_string(c.firstSeed);
            scenes.push_back(std::move(s));
        }
    }
    ASSERT_EQ(scenes.size(), std::size(cases));
    runTable("CorrectQuadAuto, crumpled edges followed along their bends", correctQuadAutoOutcome,
             1.0, true, scenes);
    std::vector<Scene> print = deskgallery::jittered(99400, "news_check_crumpled");
    ASSERT_EQ(print.size(), 1u);
    print[0].name += "_moved_99400";
    runTable("CorrectQuadAuto, print followed onto a rule", correctQuadAutoOutcome, 0.0, true,
             print);
}

// A page on the cloth of card-sized checks whose left side lies in line with a blue tile's
// edge, which runs on past the page's top corner with a white tile of the paper's shade beside
// it: the page's top edge, its contact shadow against that tile, closes the paper off at the
// corner, so the paper does not go on there (refused before on nine of twelve draws). And two
// pages on the floral cloth whose tops and bottoms lie in line, where a quadrilateral through
// both has the first page's paper running on past a corner with no edge across it: refused or
// right (553 px off when that corner was let pass).
TEST(DeskGallery, TileInLineWithASide)
{
    std::vector<Scene> found, twoPages;
    for (int firstSeed : { 8200, 10200, 13200, 70200 })
        found.push_back(drawnAlone("tiles_a4", firstSeed));
    runTable("CorrectQuadAuto, a tile's edge in line with a side past its corner",
             correctQuadAutoOutcome, 1.0, true, found);
    for (Scene &s : deskgallery::jittered(90200, "two_floral")) {
        s.name += "_moved_90200";
        twoPages.push_back(std::move(s));
    }
    runTable("CorrectQuadAuto, two pages in line", correctQuadAutoOutcome, 0.0, true, twoPages);
}

// Empty cloths of card-sized checks, where a column of checks between two of the cloth's lines,
// closed by two lines across it, has the cloth's blue inside one end and its white inside the
// other, each what lies beyond the other end: no page (the draw from 90700 gave that column).
TEST(DeskGallery, ColumnOfChecksIsNoPage)
{
    std::vector<Scene> empty;
    for (int firstSeed : { 8200, 90700 })
        empty.push_back(drawnAlone("tiles_empty", firstSeed));
    runTable("CorrectQuadAuto, empty cloths of card-sized checks", correctQuadAutoOutcome, 0.0,
             true, empty);
}

// Crumpled newspaper pages whose table or puzzle is framed by a rule a few millimetres inside
// the paper's edge: where the sheet crumples the strip of paper beyond the rule narrows to a
// pixel or two, and a side along the rule took the page 20 to 26 px short of its corner (the
// table on light wood of the moved draws from 94600 and 96800, and of the draw from 80200), the
// last two with their sides running from the paper's edge onto the rule towards one corner, on
// the draw from 80200 only over the quarter of a side nearest it. Refused or right there; the
// others are found.
TEST(DeskGallery, RuleAlongACrumpledEdge)
{
    std::vector<Scene> found, along;
    found.push_back(drawnAlone("table_lightwood_crumpled", 8200));
    found.push_back(drawnAlone("puzzle_grey_crumpled", 40200));
    runTable("CorrectQuadAuto, crumpled pages framed near their edge", correctQuadAutoOutcome, 1.0,
             true, found);
    for (int firstSeed : { 94600, 96800 })
        for (Scene &s : deskgallery::jittered(firstSeed, "table_lightwood_crumpled")) {
            s.name += "_moved_" + std::to_string(firstSeed);
            along.push_back(std::move(s));
        }
    along.push_back(drawnAlone("table_lightwood_crumpled", 80200));
    runTable("CorrectQuadAuto, a crumpled table's frame near its edge", correctQuadAutoOutcome, 0.0,
             true, along);
}

// A crumpled newspaper on light wood whose bottom side bends down off its line over the last
// fifth before its right corner (the moved draw from 99900): the lines meet inside the paper,
// 22 px above the corner, with paper beyond the bottom line up to where the right side's edge
// ends. Beside it a page on the floral cloth of that draw with a white flower right past its
// top left corner, in line with its top: the paper's shadow between them is the edge there.
TEST(DeskGallery, CornerWhereABentSideEnds)
{
    std::vector<Scene> scenes;
    for (const char *recipe : { "news_lightwood_crumpled", "floral_a4" })
        for (Scene &s : deskgallery::jittered(99900, recipe)) {
            s.name += "_moved_99900";
            scenes.push_back(std::move(s));
        }
    ASSERT_EQ(scenes.size(), 2u);
    runTable("CorrectQuadAuto, a side bent near its corner", correctQuadAutoOutcome, 1.0, true,
             scenes);
}

// Pages moved and turned further that were given wrong, one of each kind (the moved draw from
// 95700), refused or right: two pages on the floral cloth whose tops and bottoms lie in line,
// 33 px apart, taken as one (576 px off); a crumpled crossword on the grey desk closed by a
// rule across its grid, the grid's cells beyond that side (489 px off); a card on the cloth of
// card-sized checks closed below its blue band, which lies on blue checks (92 px off). The top
// of a crumpled newspaper on the check cloth closed by its crossword's top rule (the moved draw
// from 98100): the cloth's pattern lies beyond three sides and the grid's, of the paper's own
// hue, beyond the fourth (602 px off). And the
// crossword on the check cloth of the moved draw from 90200, whose grid's rules cross it from
// side to side, is still found whole.
TEST(DeskGallery, PaperOrBandPastASide)
{
    std::vector<Scene> wrongBefore, found;
    for (const char *recipe : { "two_floral", "puzzle_grey_crumpled", "tiles_card" })
        for (Scene &s : deskgallery::jittered(95700, recipe)) {
            s.name += "_moved_95700";
            wrongBefore.push_back(std::move(s));
        }
    for (Scene &s : deskgallery::jittered(98100, "news_check_crumpled")) {
        s.name += "_moved_98100";
        wrongBefore.push_back(std::move(s));
    }
    runTable("CorrectQuadAuto, paper or a band past a side", correctQuadAutoOutcome, 0.0, true,
             wrongBefore);
    for (Scene &s : deskgallery::jittered(90200, "puzzle_check")) {
        s.name += "_moved_90200";
        found.push_back(std::move(s));
    }
    runTable("CorrectQuadAuto, a grid's rules across the page", correctQuadAutoOutcome, 1.0, true,
             found);
}

// Sheets curled along their lower side: it bows out between the corners and the paper darkens
// towards it, so the straight sides' lines end where the paper's shade meets the desk's and the
// bowed side is closed by the chord between the corners. On light wood the desk just past the
// bowed edge lies in the paper's shadow, and a page tilted towards one side shows the two
// straight sides up to a tenth apart in length: found. On the white desk the sides' lines end
// well above the curl, where the paper's grey crosses the desk's, and their edges go on past
// that chord across the print (226 to 250 px off when it was taken): the corners lie where the
// edges end, and the bowed side steps up from the darkened paper to the desk. Where one side's
// edge fades out well before the curl (moved 91300 and 94600: 100 to 150 px short), its corner
// lies where the line along the curled side ends on that side's course.
TEST(DeskGallery, CurledSheets)
{
    std::vector<Scene> found, white;
    for (int firstSeed : { 10200, 20200 })
        found.push_back(drawnAlone("curled_lightwood", firstSeed));
    const std::pair<const char *, int> moved[]
        = { { "curled_lightwood", 95700 }, { "curled_greenmat", 90200 } };
    for (const auto &[recipe, firstSeed] : moved)
        for (Scene &s : deskgallery::jittered(firstSeed, recipe)) {
            s.name += "_moved_" + std::to_string(firstSeed);
            found.push_back(std::move(s));
        }
    runTable("CorrectQuadAuto, curled sheets", correctQuadAutoOutcome, 1.0, true, found);
    for (int firstSeed : { 8200, 11200, 13200, 20200, 50200 })
        white.push_back(drawnAlone("curled_white", firstSeed));
    for (int firstSeed : { 92400, 91300, 94600 })
        for (Scene &s : deskgallery::jittered(firstSeed, "curled_white")) {
            s.name += "_moved_" + std::to_string(firstSeed);
            white.push_back(std::move(s));
        }
    runTable("CorrectQuadAuto, curled sheets on the white desk", correctQuadAutoOutcome, 1.0, true,
             white);
}

// Pages on the cutting mat whose sides lie in line with the mat's grid: a grid line runs on
// past a corner where the other side's edge ends, and the desk lies on both sides of it there
// (moved 90200 and 96800: the top and bottom in line with a grid line each). A sheet curled on
// the mat with a grid line to the picture's frame beyond its side, and the mat's squares
// beside it taken for a card's part (another colour beyond the sheet's side) that then kept
// the curled sheet from being looked for (moved 93500 and 96800). Refused or right: a grid
// line run on past a corner where no side's edge ends (191 px off on the gallery's draw), or
// where it runs to the frame past its other corner too (moved 95700, 126 px off), and a
// crossword whose frame runs on past the end of a rule across its grid (421 px off).
TEST(DeskGallery, MatGridInLineWithASide)
{
    std::vector<Scene> found, refusedOrRight;
    const std::pair<const char *, int> moved[] = { { "greenmat_a4", 90200 },
                                                   { "greenmat_a4", 96800 },
                                                   { "curled_greenmat", 93500 },
                                                   { "curled_greenmat", 96800 } };
    for (const auto &[recipe, firstSeed] : moved)
        for (Scene &s : deskgallery::jittered(firstSeed, recipe)) {
            s.name += "_moved_" + std::to_string(firstSeed);
            found.push_back(std::move(s));
        }
    ASSERT_EQ(found.size(), 4u);
    runTable("CorrectQuadAuto, a mat's grid in line with a side", correctQuadAutoOutcome, 1.0, true,
             found);
    refusedOrRight.push_back(drawnAlone("greenmat_a4", 8200));
    refusedOrRight.push_back(drawnAlone("puzzle_white", 8200));
    for (Scene &s : deskgallery::jittered(95700, "greenmat_a4_b")) {
        s.name += "_moved_95700";
        refusedOrRight.push_back(std::move(s));
    }
    runTable("CorrectQuadAuto, lines run on past a corner", correctQuadAutoOutcome, 0.0, true,
             refusedOrRight);
}

Outcome correctQuadAutoOutcome(const Scene &s)
{
    Outcome o;
    cv::Mat out;
    o.code = CorrectQuadAuto(s.picture, out);
    o.reported = o.code == 0;
    if (o.reported) {
        // The export keeps its corners to itself; the same correction hands them out.
        cv::Point quad[4];
        EXPECT_FALSE(CorrectFun().rectCorrect(s.picture, quad).empty()) << s.name;
        o.error = nearestQuad(s, quad);
        o.proportion = static_cast<double>(out.rows) / out.cols;
        o.wrongProportion = s.pages.empty()
            || std::fabs(o.proportion - s.proportion) > kProportionTolerance * s.proportion;
    }
    return o;
}

TEST(DeskGallery, CorrectQuadAuto)
{
    runTable("CorrectQuadAuto", correctQuadAutoOutcome, 0.92);
}

// Pages moved and turned further, among them a page on the check cloth in warm light whose
// right side has cream checks of the paper's shade beside it for most of its length: a short
// stretch of a check's edge, drawn out along the cloth's stripe, met the page's edge near its
// lower corner only and gave a page 27 px off at the upper one.
TEST(DeskGallery, CorrectQuadAutoOnMovedPages)
{
    runTable("CorrectQuadAuto, pages moved, drawn from seed 92400", correctQuadAutoOutcome, 0.9,
             true, deskgallery::jittered(92400));
}

Outcome findDocBorderOutcome(const Scene &s)
{
    Outcome o;
    float r[9];
    o.code
        = findDOCBorder(s.picture, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]);
    o.reported = o.code == 0;
    if (o.reported) {
        const cv::Point2f got[4]
            = { { r[1], r[2] }, { r[3], r[4] }, { r[7], r[8] }, { r[5], r[6] } };
        o.error = nearestBox(s, got);
    }
    return o;
}

// Every box reported must be a page; the error is the worst of them.
Outcome findDocMultiBorderOutcome(const Scene &s)
{
    Outcome o;
    int count = 0;
    float f[9][10];
    o.code = findDOCMultiBorder(s.picture, &count, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7],
                                f[8]);
    o.reported = o.code == 0 && count > 0;
    for (int k = 0; o.reported && k < count; ++k) {
        const cv::Point2f got[4] = {
            { f[1][k], f[2][k] }, { f[3][k], f[4][k] }, { f[7][k], f[8][k] }, { f[5][k], f[6][k] }
        };
        o.error = std::max(o.error, nearestBox(s, got));
    }
    return o;
}

TEST(DeskGallery, FindDocBorder)
{
    runTable("findDOCBorder", findDocBorderOutcome, 0.5);
}

// Pages on dark wood and other coloured desks are found too.
TEST(DeskGallery, FindDocMultiBorder)
{
    runTable("findDOCMultiBorder", findDocMultiBorderOutcome, 0.35);
}

// Flowers joined to a page seen in perspective on the floral cloth. Drawn from seed 90700: the
// outline's smallest box lay along the page's top side, not along its bottom side as the page's
// own does (31.7 px off); the page is found. Moved, from seed 98100: a side moved in from the
// flowers to the page's edge in parallel cut off the page's turned corner (51.9 px off).
TEST(DeskGallery, FlowersBesideAPageInPerspective)
{
    std::vector<Scene> scenes { drawnAlone("floral_a4", 90700) };
    for (Scene &s : deskgallery::jittered(98100, "photo_floral")) {
        s.name += "_moved_98100";
        scenes.push_back(std::move(s));
    }
    runTable("findDOCBorder, flowers beside a page in perspective", findDocBorderOutcome, 0.5, true,
             scenes);
}

struct Draw
{
    int firstSeed;
    bool moved; // pages moved, scaled, turned and tilted further
};

// Other draws of the gallery's recipes, so that a rule fitted to the gallery's own pictures
// shows: no page or box may be wrong there either. Each draw is a test of its own, so that
// the draws run side by side and each stays within its time on a busy machine.
// - 11200: a crumpled page on the floral cloth whose edge bows out past the end of a straight
//   side.
// - 10200, 12200, 50200, 60200: a card on the floral cloth whose box ended at its blue band,
//   the band left outside; 12200, 14200, 50200: pages there with flowers joined along a side,
//   so that their box ran through the cloth.
// - Pages moved, 90200: two pages on the floral cloth where the second page's top runs on
//   across the first one, and a page on light wood whose box took in desk beside it; 91300:
//   a crumpled newspaper on the check cloth whose puzzle's top rule crosses the page; both: a
//   card on the cutting mat whose blue band has the mat's grey.
class DeskGalleryDraw : public ::testing::TestWithParam<Draw>
{
protected:
    static std::string seedText()
    {
        return (GetParam().moved ? "pages moved, drawn from seed " : "drawn from seed ")
            + std::to_string(GetParam().firstSeed);
    }
    // Drawn once for the cases of a process that judge the same draw; the last draw asked for
    // is kept.
    static const std::vector<Scene> &scenes()
    {
        static Draw kept { 0, false };
        static std::vector<Scene> keptScenes;
        const Draw d = GetParam();
        if (keptScenes.empty() || kept.firstSeed != d.firstSeed || kept.moved != d.moved) {
            keptScenes.clear();
            keptScenes
                = d.moved ? deskgallery::jittered(d.firstSeed) : deskgallery::drawn(d.firstSeed);
            kept = d;
        }
        return keptScenes;
    }
};

TEST_P(DeskGalleryDraw, FindQuad)
{
    runTable(("findQuad, scenes " + seedText()).c_str(), findQuadOutcome, 0.85, true, scenes());
}

TEST_P(DeskGalleryDraw, FindDocBorders)
{
    const std::vector<Scene> &drawn = scenes();
    runTable(("findDOCBorder, scenes " + seedText()).c_str(), findDocBorderOutcome, 0.45, true,
             drawn);
    runTable(("findDOCMultiBorder, scenes " + seedText()).c_str(), findDocMultiBorderOutcome, 0.35,
             true, drawn);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeskGalleryDraw,
                         ::testing::Values(Draw { 10200, false }, Draw { 11200, false },
                                           Draw { 12200, false }, Draw { 13200, false },
                                           Draw { 14200, false }, Draw { 40200, false },
                                           Draw { 50200, false }, Draw { 60200, false },
                                           Draw { 90200, true }, Draw { 91300, true }),
                         [](const ::testing::TestParamInfo<Draw> &info) {
                             return (info.param.moved ? "moved_" : "drawn_")
                                 + std::to_string(info.param.firstSeed);
                         });

// A glossy desk with the lamp's glare beside the page, touching it or a little way off: the
// box is the page's alone or none at all. Pages turned this way and that, glare on every side.
TEST(DeskGallery, GlareBesidePage)
{
    struct Case
    {
        const char *name;
        float pageX, turn; // page centre x, turn in degrees
        cv::Point2f glare; // glare centre relative to the page centre, in page half-sizes
        cv::Size axes;
        Light light;
    };
    const Case cases[] = {
        { "right, touching", 900, 2, { 1.35f, -0.45f }, { 150, 110 }, Light::Even },
        { "right, overlapping", 1000, -6, { 1.15f, 0.1f }, { 200, 140 }, Light::Vignette },
        { "left, touching", 1100, 5, { -1.3f, 0.1f }, { 120, 160 }, Light::Even },
        { "left, near", 1150, -10, { -1.5f, -0.3f }, { 140, 90 }, Light::Even },
        { "right, turned", 800, 12, { 1.4f, 0.3f }, { 170, 120 }, Light::Vignette },
        { "left, turned", 1150, -14, { -1.35f, 0.4f }, { 130, 130 }, Light::Even },
    };
    std::vector<Scene> scenes;
    int seed = 120100;
    for (const Case &c : cases) {
        cv::RNG rng(seed++);
        cv::Mat desk = deskgallery::deskPicture(deskgallery::Desk::Glossy, rng);
        const cv::Size2f page(560, 792);
        const cv::Point2f centre(c.pageX, 540);
        const cv::Point glareAt(cvRound(centre.x + c.glare.x * page.width / 2),
                                cvRound(centre.y + c.glare.y * page.height / 2));
        deskgallery::lampReflection(desk, glareAt, c.axes, 30);
        const cv::Mat sheet = deskscene::typesetPage(cv::Size(850, 1202), rng);
        const deskscene::Quad quad = deskscene::rotatedRect(centre, page, c.turn);
        const cv::Mat alpha(sheet.size(), CV_8UC1, cv::Scalar(255));
        deskgallery::lay(desk, sheet, alpha, 0, quad);
        Scene s;
        s.name = c.name;
        s.kind = "glare";
        s.pages.push_back(quad);
        s.proportion = page.height / page.width;
        s.reflection = true;
        s.picture = deskgallery::shoot(desk, c.light, 85, rng);
        scenes.push_back(std::move(s));
    }
    runTable("findDOCBorder, glare beside the page", findDocBorderOutcome, 0.0, true, scenes);
    runTable("findDOCMultiBorder, glare beside the page", findDocMultiBorderOutcome, 0.0, true,
             scenes);
}

// Plain pages on dark wood, whose colour covers the whole desk: several documents are found
// there as on a grey desk.
TEST(DeskGallery, FindDocMultiBorderOnDarkWood)
{
    using deskgallery::Desk;
    using deskgallery::Doc;
    using deskgallery::Light;
    using deskgallery::Shape;
    struct Case
    {
        Doc doc;
        Light light;
        int quality;
        float cx, height, yaw, tiltX, tiltY;
        int pages;
    };
    const Case cases[] = {
        { Doc::A4, Light::Even, 85, 0.45f, 820, 8, 4, -5, 1 },
        { Doc::A4, Light::Warm, 60, 0.55f, 760, -15, -6, 3, 1 },
        { Doc::Photo, Light::Even, 85, 0.5f, 700, 4, 2, 2, 1 },
        { Doc::A4, Light::Vignette, 85, 0.48f, 880, -3, 8, -2, 1 },
        { Doc::Receipt, Light::Even, 60, 0.5f, 800, 12, -3, 5, 1 },
        { Doc::A4, Light::Even, 85, 0.5f, 720, 2, 3, -3, 2 },
    };
    std::vector<Scene> scenes;
    int seed = 121100;
    for (const Case &c : cases) {
        const deskgallery::Recipe r { "darkwood", "dark wood", Desk::DarkWood, c.doc,   Shape::Flat,
                                      c.light,    c.quality,   c.cx,           0.5f,    c.height,
                                      c.yaw,      c.tiltX,     c.tiltY,        c.pages, false };
        cv::RNG rng(seed);
        scenes.push_back(deskgallery::make(r, rng));
        scenes.back().name = "darkwood_" + std::to_string(seed++);
    }
    runTable("findDOCMultiBorder on dark wood", findDocMultiBorderOutcome, 0.8, true, scenes);
}

} // namespace
