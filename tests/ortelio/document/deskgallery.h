// A gallery of 1920 x 1080 desk photographs for judging the document detectors as a user
// would: real typeset text on check and floral cloths, a glossy desk under a lamp, a green
// cutting mat, dark and light wood, grey, white and black desks, a cloth of card-sized
// checks; A4 pages, receipts, cards, newspaper cuttings printed with a grid, newspaper pages
// whose puzzle or table runs nearly to the paper's edge, pages with a photo; crumpled and
// curled sheets; two pages side by side; warm, low and vignetted light; JPEG at 85 or 60.
// Scenes without a page, with a page running off the frame and pages turned 40 to 45 degrees
// are there to be refused or got right. Every scene carries the true corners of its pages.
#pragma once

#include "deskscene.h"
#include "realdesks.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace deskgallery {

using deskscene::Quad;

// Each desk is drawn at this size, and make measures page positions, the lamp's place and the test
// for pages off the frame from it, so a change moves all of them together.
const cv::Size kFrame(1920, 1080);

// What make returns for one recipe. A scene without a page has an empty pages list, keeps
// proportion at 0 and has edgeVisible cleared, so check pages before using proportion.
struct Scene
{
    std::string name;
    std::string kind; // the class the scene counts in
    cv::Mat picture;
    std::vector<Quad> pages; // true corners (top-left, top-right, bottom-right, bottom-left)
    double proportion = 0.0; // height over width of the (first) page
    // One flag for the whole scene: with two pages, a single corner of either one at the frame's
    // rim clears it.
    bool edgeVisible = true; // a person sees the whole edge of a page
    bool reflection = false; // a lamp's reflection lies on the desk
};

// ---- desks -------------------------------------------------------------------------------

// A gingham cloth: stripes of ink across and along, their crossings darkest.
inline cv::Mat checkCloth(cv::Size size, cv::Scalar ink, cv::Scalar ground, int period, float turn)
{
    // The matrix starts with undefined pixels, which is fine because the loops below write every
    // one of them.
    cv::Mat out(size, CV_8UC3);
    const float c = std::cos(turn), s = std::sin(turn);
    for (int y = 0; y < size.height; ++y) {
        cv::Vec3b *o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) {
            // Pixel coordinates turned into the cloth's own axes, so the stripes run at the angle
            // turn (in radians) while the loop still goes row by row.
            const float u = c * x + s * y, v = -s * x + c * y;
            // fmod keeps the sign of its first argument, so a negative coordinate would always be
            // below half a period and give solid ink; fabs prevents that. With a period of 56, ink
            // covers 0 to 28 and ground 28 to 56.
            const bool a = std::fmod(std::fabs(u), static_cast<float>(period)) < period / 2.0f;
            const bool b = std::fmod(std::fabs(v), static_cast<float>(period)) < period / 2.0f;
            // Each direction adds half of the ink, which gives three tones: with ground 235 and
            // ink 60 in a channel, bare cloth is 235, a single stripe about 147 and a crossing 60.
            const float w = (a ? 0.5f : 0.0f) + (b ? 0.5f : 0.0f);
            for (int k = 0; k < 3; ++k)
                o[x][k] = cv::saturate_cast<uchar>(ground[k] * (1.0f - w) + ink[k] * w);
        }
    }
    // Each pixel was wholly inside or outside a stripe, so the edges are stair-stepped; the small
    // blur softens them.
    cv::GaussianBlur(out, out, cv::Size(3, 3), 0);
    return out;
}

// A cloth printed with flowers: petals of several colours with leaves on a ground.
inline cv::Mat floralCloth(cv::Size size, cv::RNG &rng, cv::Scalar ground)
{
    cv::Mat out(size, CV_8UC3, ground);
    const cv::Scalar petals[4] = { cv::Scalar(60, 60, 200), cv::Scalar(200, 120, 230),
                                   cv::Scalar(40, 200, 240), cv::Scalar(235, 235, 240) };
    // One flower for every 9000 pixels, so the density stays the same at any size: 1920 x 1080
    // gives 2073600 / 9000 = 230 flowers. They may overlap, and those at the rim are clipped.
    const int count = size.area() / 9000;
    for (int i = 0; i < count; ++i) {
        const cv::Point c(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const int r = rng.uniform(10, 26);
        const cv::Scalar colour = petals[rng.uniform(0, 4)];
        // The leaf goes down before the petals, so that they cover its inner end and it seems to
        // come from under the flower.
        cv::ellipse(out, c + cv::Point(r, r / 2), cv::Size(r, r / 3), rng.uniform(0, 180), 0, 360,
                    cv::Scalar(50, 120, 60), cv::FILLED, cv::LINE_AA);
        // Five petals 72 degrees apart, their centres 0.6 r from the middle and each r / 2 in
        // radius. Neighbouring centres are about 0.7 r apart, less than a petal's width of r, so
        // the petals overlap into one flower.
        for (int p = 0; p < 5; ++p) {
            const double a = p * 2 * CV_PI / 5;
            cv::circle(
                out, c + cv::Point(cvRound(r * 0.6 * std::cos(a)), cvRound(r * 0.6 * std::sin(a))),
                r / 2, colour, cv::FILLED, cv::LINE_AA);
        }
        cv::circle(out, c, r / 4, cv::Scalar(30, 160, 220), cv::FILLED, cv::LINE_AA);
    }
    return out;
}

// A green cutting mat with its printed grid of light lines (every 10 mm, stronger every 50).
inline cv::Mat cuttingMat(cv::Size size, cv::RNG &rng)
{
    cv::Mat out = deskscene::desk(size, rng, cv::Scalar(60, 112, 40), 0.3);
    // A line every 36 pixels stands for 10 mm, and every fifth, 180 pixels apart, is the stronger
    // one. The count follows the longer side so that one loop serves both directions; lines past
    // the shorter side fall outside the picture and are clipped.
    for (int k = 0; k * 36 < std::max(size.width, size.height); ++k) {
        const int t = k % 5 == 0 ? 2 : 1;
        cv::line(out, cv::Point(k * 36 + 20, 0), cv::Point(k * 36 + 20, size.height),
                 cv::Scalar(150, 190, 140), t, cv::LINE_AA);
        cv::line(out, cv::Point(0, k * 36 + 12), cv::Point(size.width, k * 36 + 12),
                 cv::Scalar(150, 190, 140), t, cv::LINE_AA);
    }
    return out;
}

// A glossy desk's lamp reflection: a bright, burnt-out patch with a soft rim at centre.
inline void lampReflection(cv::Mat &scene, cv::Point centre, cv::Size axes, double angle)
{
    // The patch is first drawn as a mask of its own and blurred there, so the desk under the soft
    // rim keeps its sharp texture and is only mixed with light.
    cv::Mat glow = cv::Mat::zeros(scene.size(), CV_8UC1);
    cv::ellipse(glow, centre, axes, angle, 0, 360, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    // With a kernel size of zero OpenCV derives it from the sigma, here 0.35 of the shorter
    // half-axis: axes of 170 x 110 give 38.5 pixels, so the rim grows with the patch.
    cv::GaussianBlur(glow, glow, cv::Size(0, 0), std::min(axes.width, axes.height) * 0.35);
    for (int y = 0; y < scene.rows; ++y) {
        const uchar *g = glow.ptr<uchar>(y);
        cv::Vec3b *p = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < scene.cols; ++x) {
            // The gain of 1.4 before the clamp makes a flat, burnt-out core: every glow value from
            // about 183 up gets weight 1 and becomes 252 in all channels, while lower values blend
            // into the desk.
            const float w = std::min(1.0f, 1.4f * g[x] / 255.0f);
            for (int c = 0; c < 3; ++c)
                p[x][c] = cv::saturate_cast<uchar>(p[x][c] * (1.0f - w) + 252.0f * w);
        }
    }
}

// ---- documents ---------------------------------------------------------------------------

// A till receipt: narrow paper, monospaced lines, a total.
inline cv::Mat receipt(cv::RNG &rng)
{
    // The proportion, 1100 / 400 = 2.75, is that of the 80 x 220 mm given in docPicture. The whole
    // sheet is stretched onto the page's quad, so changing one without the other would distort the
    // print.
    const cv::Size size(400, 1100);
    cv::Mat out(size, CV_8UC3, cv::Scalar(236, 240, 242));
    static const char *const kItems[] = { "BREAD 1.20", "MILK 0.89", "APPLES 2.35", "TEA 3.10",
                                          "SOAP 1.75",  "RICE 2.05", "PAPER 4.50",  "PENS 2.80" };
    cv::putText(out, "CORNER MARKET", cv::Point(60, 70), cv::FONT_HERSHEY_DUPLEX, 0.9,
                cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    // The baselines go from 140 in steps of 42 while below 900, which makes 19 items, the last at
    // 896. The loop leaves y at 938, so the total lands at 978, well inside the 1100 rows.
    int y = 140;
    for (int i = 0; y < 900; ++i, y += 42)
        cv::putText(out, kItems[rng.uniform(0, 8)], cv::Point(40, y), cv::FONT_HERSHEY_SIMPLEX,
                    0.75, cv::Scalar(45, 45, 45), 1, cv::LINE_AA);
    cv::putText(out, "TOTAL 18.64", cv::Point(40, y + 40), cv::FONT_HERSHEY_DUPLEX, 1.0,
                cv::Scalar(20, 20, 20), 2, cv::LINE_AA);
    return out;
}

// A plastic card: a coloured band, a name and a number.
inline cv::Mat card()
{
    // Ten pixels to the millimetre of the 85.6 x 54 mm in docPicture. The card takes no random
    // numbers, so its print is the same in every draw; only the desk, the pose and the noise
    // around it can differ.
    const cv::Size size(856, 540);
    cv::Mat out(size, CV_8UC3, cv::Scalar(238, 236, 230));
    cv::rectangle(out, cv::Rect(0, 0, size.width, 120), cv::Scalar(140, 80, 30), cv::FILLED);
    cv::putText(out, "LIBRARY CARD", cv::Point(40, 80), cv::FONT_HERSHEY_DUPLEX, 1.6,
                cv::Scalar(250, 250, 250), 3, cv::LINE_AA);
    cv::rectangle(out, cv::Rect(40, 170, 200, 250), cv::Scalar(150, 160, 170), cv::FILLED);
    cv::putText(out, "Mara Ellison", cv::Point(280, 230), cv::FONT_HERSHEY_COMPLEX, 1.2,
                cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    cv::putText(out, "No. 4471 0082 19", cv::Point(280, 320), cv::FONT_HERSHEY_SIMPLEX, 1.1,
                cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
    return out;
}

// A newspaper cutting: greyish paper, a column of text and a printed grid (a puzzle or a
// table) over most of it, its frame a few millimetres inside the paper's edge.
inline cv::Mat newspaper(cv::RNG &rng)
{
    // About four pixels to the millimetre on a 210 x 297 mm page, with the same proportion (1.414)
    // to within rounding.
    const cv::Size size(850, 1202);
    cv::Mat out = deskscene::typesetPage(size, rng, cv::Scalar(205, 214, 216));
    const cv::Rect grid(230, 260, 560, 760);
    // The page comes back already typeset, so the grid's area is wiped to the paper's colour
    // first; otherwise lines of text would show through the cells.
    cv::rectangle(out, grid, cv::Scalar(205, 214, 216), cv::FILLED);
    const int cells = 14;
    for (int k = 0; k <= cells; ++k) {
        // Multiplying before dividing spreads the rounding over the cells and puts the last line
        // exactly on the frame. The height of 760 over 14 cells ends at 14 * 760 / 14 = 760, where
        // a fixed step of 54 would stop at 756.
        const int x = grid.x + k * grid.width / cells, y = grid.y + k * grid.height / cells;
        cv::line(out, cv::Point(x, grid.y), cv::Point(x, grid.br().y), cv::Scalar(25, 25, 25), 3);
        cv::line(out, cv::Point(grid.x, y), cv::Point(grid.br().x, y), cv::Scalar(25, 25, 25), 3);
    }
    // The draws may hit the same cell twice, so 40 is the largest number of black cells, not the
    // exact one.
    for (int i = 0; i < 40; ++i) {
        const int cx = rng.uniform(0, cells), cy = rng.uniform(0, cells);
        cv::rectangle(out,
                      cv::Rect(grid.x + cx * grid.width / cells, grid.y + cy * grid.height / cells,
                               grid.width / cells, grid.height / cells),
                      cv::Scalar(25, 25, 25), cv::FILLED);
    }
    // Drawn last, so the thick frame lies over the ends of the lines and over black cells at the
    // rim.
    cv::rectangle(out, grid, cv::Scalar(20, 20, 20), 6);
    return out;
}

// A newspaper page whose print is a grid nearly to the paper's edge: a crossword (puzzle)
// or a ruled table of figures (otherwise), its outer rule about 3 mm inside the paper, a
// heading above it.
inline cv::Mat gridPage(cv::RNG &rng, bool puzzle)
{
    const cv::Size size(850, 1202);
    const cv::Scalar paper(205, 214, 216), ink(25, 25, 25);
    cv::Mat out(size, CV_8UC3, paper);
    const int inset = 12; // about 3 mm
    cv::putText(out, puzzle ? "Saturday Crossword" : "Tide Tables and Harbour Fees",
                cv::Point(inset + 20, 70), cv::FONT_HERSHEY_TRIPLEX, 1.2, ink, 2, cv::LINE_AA);
    // The grid is 826 x 1080 pixels at (12, 110), which leaves 12 pixels of bare paper at the
    // left, right and bottom, and room for the heading only at the top. This makes the grid's rule
    // a strong rival to the paper's own edge.
    const cv::Rect grid(inset, 110, size.width - 2 * inset, size.height - 110 - inset);
    if (puzzle) {
        const int cols = 15, rows = 21;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const cv::Rect cell(grid.x + c * grid.width / cols, grid.y + r * grid.height / rows,
                                    grid.width / cols, grid.height / rows);
                // About one cell in six is black, and of the others about one in four gets a
                // number. The second and third draws happen only when needed, so a change in these
                // odds alters everything drawn later from the same generator.
                if (rng.uniform(0, 6) == 0)
                    cv::rectangle(out, cell, ink, cv::FILLED);
                else if (rng.uniform(0, 4) == 0)
                    cv::putText(out, std::to_string(rng.uniform(1, 99)),
                                cell.tl() + cv::Point(3, 14), cv::FONT_HERSHEY_PLAIN, 0.8, ink, 1,
                                cv::LINE_AA);
            }
        // One line more than there are columns, so both outer edges are ruled. The positions use
        // the same multiply-then-divide as the cells, which keeps the lines on the cells' corners.
        for (int k = 0; k <= cols; ++k) {
            const int x = grid.x + k * grid.width / cols;
            cv::line(out, cv::Point(x, grid.y), cv::Point(x, grid.br().y), ink, 2);
        }
        for (int k = 0; k <= rows; ++k) {
            const int y = grid.y + k * grid.height / rows;
            cv::line(out, cv::Point(grid.x, y), cv::Point(grid.br().x, y), ink, 2);
        }
    } else {
        static const char *const kPorts[] = { "Harwick", "Oldmere", "Saltby", "Penrose",
                                              "Carrow",  "Dunley",  "Kestle", "Brannock" };
        // Left edges of the five columns, measured from the grid's left side, with the grid's
        // width as the closing entry. The first column holds the names and the other four the
        // figures.
        const int colsX[] = { 0, 230, 380, 530, 680, grid.width };
        const int lead = 34;
        // The first rule lies one row below the grid's top, leaving an empty head row, and is
        // drawn thicker. Each pass then rules the top of a row and writes in it, with the baseline
        // 24 pixels down in a row of 34.
        for (int y = grid.y + lead, i = 0; y < grid.br().y; y += lead, ++i) {
            cv::line(out, cv::Point(grid.x, y), cv::Point(grid.br().x, y), ink, i == 0 ? 3 : 1);
            // The rule is already drawn, but a row that would cross the bottom gets no text. With
            // the bottom at 1190, the row at 1130 is the last one filled; the one at 1164 would
            // end at 1198.
            if (y + lead > grid.br().y)
                break;
            cv::putText(out, kPorts[rng.uniform(0, 8)], cv::Point(grid.x + 10, y + 24),
                        cv::FONT_HERSHEY_SIMPLEX, 0.7, ink, 1, cv::LINE_AA);
            // Minutes are drawn from 10 to 59, so they always have two digits and need no padding.
            for (int c = 1; c < 5; ++c)
                cv::putText(out,
                            std::to_string(rng.uniform(0, 24)) + ":"
                                + std::to_string(rng.uniform(10, 60)),
                            cv::Point(grid.x + colsX[c] + 18, y + 24), cv::FONT_HERSHEY_SIMPLEX,
                            0.7, ink, 1, cv::LINE_AA);
        }
        for (int c = 0; c < 6; ++c)
            cv::line(out, cv::Point(grid.x + colsX[c], grid.y),
                     cv::Point(grid.x + colsX[c], grid.br().y), ink, c == 0 || c == 5 ? 3 : 1);
    }
    cv::rectangle(out, grid, ink, 3);
    return out;
}

// A cloth of large checks, each about the size of a card: light and coloured oblongs side
// by side, turned a little.
inline cv::Mat tileCloth(cv::Size size, cv::Scalar ink, cv::Scalar ground, cv::Size2f tile,
                         float turn)
{
    cv::Mat out(size, CV_8UC3);
    const float c = std::cos(turn), s = std::sin(turn);
    for (int y = 0; y < size.height; ++y) {
        cv::Vec3b *o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x) {
            // The shift by 1000 keeps both coordinates positive. The cast to int cuts towards
            // zero, so without it the tiles on either side of zero would both get number 0 and
            // merge into one of double width. On a 1920-wide frame turned by 0.09, v goes down to
            // about -173, well within the shift.
            const float u = c * x + s * y + 1000.0f, v = -s * x + c * y + 1000.0f;
            // The parity of the tile's number in each direction: where both agree the tile is ink,
            // otherwise ground, which gives a chequerboard. The gallery's tiles of 250 x 160 have
            // a proportion of 1.56, close to the 1.59 of a card.
            const bool a = static_cast<int>(u / tile.width) % 2 == 0;
            const bool b = static_cast<int>(v / tile.height) % 2 == 0;
            const cv::Scalar &k = a == b ? ink : ground;
            o[x] = cv::Vec3b(cv::saturate_cast<uchar>(k[0]), cv::saturate_cast<uchar>(k[1]),
                             cv::saturate_cast<uchar>(k[2]));
        }
    }
    cv::GaussianBlur(out, out, cv::Size(3, 3), 0);
    return out;
}

// A typeset page with a photograph set in its upper half.
inline cv::Mat photoPage(cv::RNG &rng)
{
    cv::Mat out = deskscene::typesetPage(cv::Size(850, 1202), rng);
    const cv::Rect photo(120, 180, 610, 420);
    // A view into the page and not a copy, so what is painted here lands on the page. Coordinates
    // count from the photograph's corner, and shapes are clipped at its edges.
    cv::Mat sky = out(photo);
    for (int y = 0; y < sky.rows; ++y)
        sky.row(y).setTo(cv::Scalar(170 - y / 6, 140 - y / 5, 90 - y / 8));
    // The centre is on the photograph's bottom edge and, with y pointing down, angles 180 to 360
    // are the upper half, so this is a hill rising from the bottom to row 240 and cut off at both
    // sides.
    cv::ellipse(sky, cv::Point(300, 420), cv::Size(420, 180), 0, 180, 360, cv::Scalar(40, 80, 50),
                cv::FILLED);
    cv::circle(sky, cv::Point(480, 90), 40, cv::Scalar(200, 230, 250), cv::FILLED, cv::LINE_AA);
    return out;
}

// ---- sheets off the flat -------------------------------------------------------------------

enum class Shape { Flat, Crumpled, Curled };

// The page bent in its own plane (corners kept in place) with the shading of its folds:
// a crumpled sheet's edges wander and its facets catch light unevenly; a curled one bows
// along its lower side and darkens towards it. alpha is the paper's coverage (255 paper).
inline void bend(cv::Mat &sheet, cv::Mat &alpha, Shape shape, cv::RNG &rng)
{
    // A flat sheet leaves with its size unchanged and no random numbers used. The other shapes
    // return it with a margin on every side, and the caller has to tell lay which of the two it
    // got.
    if (shape == Shape::Flat)
        return;
    const int w = sheet.cols, h = sheet.rows;
    // The margin must exceed the largest shift, which is 26 pixels for a curled sheet, or the bent
    // edge would be cut off. make passes the same 40 to lay, so the two numbers have to change
    // together.
    const int m = 40; // margin around the sheet for its wandering edges
    cv::Mat big(h + 2 * m, w + 2 * m, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat bigAlpha = cv::Mat::zeros(big.size(), CV_8UC1);
    sheet.copyTo(big(cv::Rect(m, m, w, h)));
    alpha.copyTo(bigAlpha(cv::Rect(m, m, w, h)));
    // fx and fy hold, for each pixel of the result, the place in the old picture to read it from;
    // light holds the brightness factor for the same pixel of the result.
    cv::Mat fx(big.size(), CV_32F), fy(big.size(), CV_32F), light(big.size(), CV_32F);
    // A few random values, stretched to the full size below, give slow changes over the sheet
    // instead of noise from pixel to pixel. The cubic stretch makes smooth waves for the shifts.
    cv::Mat nx(6, 5, CV_32F), ny(6, 5, CV_32F), nl(12, 9, CV_32F);
    rng.fill(nx, cv::RNG::UNIFORM, -1.0, 1.0);
    rng.fill(ny, cv::RNG::UNIFORM, -1.0, 1.0);
    rng.fill(nl, cv::RNG::UNIFORM, -1.0, 1.0);
    cv::resize(nx, nx, big.size(), 0, 0, cv::INTER_CUBIC);
    cv::resize(ny, ny, big.size(), 0, 0, cv::INTER_CUBIC);
    cv::resize(nl, nl, big.size(), 0, 0, cv::INTER_LINEAR); // creases: facets with sharp folds
    for (int y = 0; y < big.rows; ++y) {
        for (int x = 0; x < big.cols; ++x) {
            // Position on the paper from 0 to 1. In the margin it is clamped to the nearest edge,
            // so the ground just outside moves with the paper's edge and the outline shifts
            // without a tear.
            const float u = std::clamp((x - m) / static_cast<float>(w), 0.0f, 1.0f);
            const float v = std::clamp((y - m) / static_cast<float>(h), 0.0f, 1.0f);
            // Zero at the four corners, largest along the middles of the sides.
            const float k = std::min(1.0f, 4.0f * std::min(u, 1 - u) + 4.0f * std::min(v, 1 - v));
            float dx = 0.0f, dy = 0.0f, l = 1.0f;
            if (shape == Shape::Crumpled) {
                // Up to about 9 pixels each way, scaled by k so that the corners stay put. On the
                // top side, a tenth of the way from a corner, k is 0.4; from a quarter of the way
                // on it is 1.
                dx = 9.0f * k * nx.at<float>(y, x);
                dy = 9.0f * k * ny.at<float>(y, x);
                l = 1.0f + 0.09f * nl.at<float>(y, x);
            } else {
                // Reading from higher up moves the print down. In the middle of the lower side (u
                // = 0.5, v = 1) the shift is the full 26 pixels, so the edge bows downwards; at
                // the left and right sides and along the top it is zero, which keeps the corners.
                dy = -26.0f * std::sin(static_cast<float>(CV_PI) * u) * v * v;
                // The cube holds the shading back until near the lower side: the factor is about
                // 0.97 half way down and 0.78 at the edge.
                l = 1.0f - 0.22f * v * v * v;
            }
            fx.at<float>(y, x) = x + dx;
            fy.at<float>(y, x) = y + dy;
            light.at<float>(y, x) = l;
        }
    }
    cv::Mat warped, warpedAlpha;
    // Both pictures go through the same map, so the coverage follows the bent outline exactly.
    // Whatever is read from outside comes back as 0, which in the coverage means no paper.
    cv::remap(big, warped, fx, fy, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::remap(bigAlpha, warpedAlpha, fx, fy, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    for (int y = 0; y < warped.rows; ++y) {
        cv::Vec3b *p = warped.ptr<cv::Vec3b>(y);
        for (int x = 0; x < warped.cols; ++x)
            for (int c = 0; c < 3; ++c)
                p[x][c] = cv::saturate_cast<uchar>(p[x][c] * light.at<float>(y, x));
    }
    // Both now carry the margin: an 850 x 1202 sheet comes back as 930 x 1282.
    sheet = warped;
    alpha = warpedAlpha;
}

// Draws sheet (with its coverage alpha, m pixels of margin around the paper) so that the
// paper's corners land on quad, with a soft contact shadow on the desk beside it.
inline void lay(cv::Mat &scene, const cv::Mat &sheet, const cv::Mat &alpha, int m, const Quad &quad)
{
    // The paper's size without its margin. m must be the margin really present in sheet, since the
    // quad's corners are matched to the paper and not to the picture's corners.
    const float w = static_cast<float>(sheet.cols - 2 * m),
                h = static_cast<float>(sheet.rows - 2 * m);
    // The order, top-left, top-right, bottom-right, bottom-left, has to match that of Quad;
    // another order would mirror or twist the page.
    const cv::Point2f from[4]
        = { { float(m), float(m) }, { m + w, float(m) }, { m + w, m + h }, { float(m), m + h } };
    const cv::Mat M = cv::getPerspectiveTransform(from, quad.data());
    cv::Mat warped, mask;
    // The margin is carried along and lands just outside the quad, so a bent edge can reach beyond
    // the straight line between two corners. Pixels the sheet doesn't reach get coverage 0.
    cv::warpPerspective(sheet, warped, M, scene.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::warpPerspective(alpha, mask, M, scene.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat shadow;
    // Blurring the coverage spreads it a little past the paper's edge, and that spill is the
    // shadow.
    cv::GaussianBlur(mask, shadow, cv::Size(0, 0), 5.0);
    for (int y = 0; y < scene.rows; ++y) {
        const uchar *a = mask.ptr<uchar>(y);
        const uchar *sh = shadow.ptr<uchar>(y);
        const cv::Vec3b *p = warped.ptr<cv::Vec3b>(y);
        cv::Vec3b *s = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < scene.cols; ++x) {
            // The desk keeps at least 0.82 of its brightness. At a straight edge the blurred
            // coverage is about half, which gives a factor near 0.91, fading to 1 a few pixels
            // further out.
            const float dark = 1.0f - 0.18f * sh[x] / 255.0f;
            // Full coverage shows the paper alone, none shows the shaded desk, and values between
            // blend the two for a smooth edge. As the scene is changed in place, a second page is
            // laid over the first and its shadow falls on it.
            const float t = a[x] / 255.0f;
            for (int c = 0; c < 3; ++c)
                s[x][c] = cv::saturate_cast<uchar>(p[x][c] * t + s[x][c] * dark * (1.0f - t));
        }
    }
}

// ---- light and camera ----------------------------------------------------------------------

enum class Light { Even, Warm, Low, Vignette };

// The camera's picture: the light's colour and fall-off, sensor noise, JPEG at quality.
inline cv::Mat shoot(const cv::Mat &scene, Light light, int quality, cv::RNG &rng)
{
    // Worked in floats so that light and noise are applied without rounding or clipping in
    // between; the values are cut to 0 to 255 only once, before the JPEG.
    cv::Mat f;
    scene.convertTo(f, CV_32FC3);
    const float cx = scene.cols / 2.0f, cy = scene.rows / 2.0f;
    // The squared distance from the middle to a corner, so that d below runs from 0 in the middle
    // to 1 in the corners.
    const float r2 = cx * cx + cy * cy;
    // The channels are in OpenCV's order of blue, green, red: warm light takes most from blue,
    // some from green and nothing from red.
    const cv::Vec3f tint
        = light == Light::Warm ? cv::Vec3f(0.62f, 0.86f, 1.0f) : cv::Vec3f(1, 1, 1);
    const float level = light == Light::Low ? 0.42f : 1.0f;
    for (int y = 0; y < f.rows; ++y) {
        cv::Vec3f *p = f.ptr<cv::Vec3f>(y);
        for (int x = 0; x < f.cols; ++x) {
            // Every light, Even too, falls off sideways from full strength at the right to 0.84 at
            // the left, so no scene is lit quite uniformly.
            float k = level * (0.84f + 0.16f * static_cast<float>(x) / f.cols);
            if (light == Light::Vignette) {
                const float d = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2;
                // The corners keep 0.45 of the light and the middle of the frame all of it, on top
                // of the sideways fall-off.
                k *= 1.0f - 0.55f * d;
            }
            for (int c = 0; c < 3; ++c)
                p[x][c] *= k * tint[c];
        }
    }
    // The noise is added after the dimming, so it isn't dimmed with the scene. In low light it is
    // also stronger, which makes it much larger compared with the picture.
    cv::Mat noise(f.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, light == Light::Low ? 6.0 : 3.5);
    f += noise;
    cv::Mat out;
    f.convertTo(out, CV_8UC3);
    // A real trip through the encoder and back, so the picture carries the block and colour
    // artefacts of that quality. It comes back as a three-channel, 8-bit picture.
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", out, jpeg, { cv::IMWRITE_JPEG_QUALITY, quality });
    return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

// ---- the gallery -----------------------------------------------------------------------------

enum class Desk { Check, Floral, Glossy, GreenMat, DarkWood, LightWood, Grey, White, Black, Tiles };
// A new kind needs a case in docPicture with its size in millimetres; without one it falls through
// to the typeset A4 page.
enum class Doc { A4, Receipt, Card, Newspaper, Photo, Puzzle, Table };

// The table below fills this by position, so the order of the members is part of the table's
// format. A new member belongs at the end, or every row has to change.
struct Recipe
{
    const char *name;
    const char *kind;
    Desk desk;
    Doc doc;
    Shape shape;
    Light light;
    int quality;
    // Where the page lies: centre (share of the frame), height in pixels, turn, tilts.
    float cx, cy, height, yaw, tiltX, tiltY;
    // With 0 the document, shape and pose are not used at all, which is why those rows can hold a
    // height of 0 without a division or scaling going wrong.
    int pages; // 0: an empty desk, 2: two pages side by side
    bool reflection;
};

// The check and tile cloths take nothing from rng, so they look the same in every draw; the floral
// cloth, the mat and the plain desks get the generator and leave it in a different state for what
// follows.
inline cv::Mat deskPicture(Desk d, cv::RNG &rng)
{
    switch (d) {
    case Desk::Check:
        return checkCloth(kFrame, cv::Scalar(60, 50, 190), cv::Scalar(235, 238, 240), 56, 0.12f);
    case Desk::Floral:
        return floralCloth(kFrame, rng, cv::Scalar(120, 150, 90));
    case Desk::Glossy:
        return deskscene::desk(kFrame, rng, cv::Scalar(52, 58, 66), 0.15);
    case Desk::GreenMat:
        return cuttingMat(kFrame, rng);
    case Desk::DarkWood:
        return deskscene::desk(kFrame, rng, cv::Scalar(30, 52, 84), 1.2);
    case Desk::LightWood:
        return deskscene::desk(kFrame, rng, cv::Scalar(120, 168, 202), 1.2);
    case Desk::Grey:
        return deskscene::desk(kFrame, rng, cv::Scalar(128, 130, 130), 0.3);
    case Desk::White:
        return deskscene::desk(kFrame, rng, cv::Scalar(200, 204, 206), 0.2);
    case Desk::Black:
        return deskscene::desk(kFrame, rng, cv::Scalar(28, 28, 30), 0.2);
    case Desk::Tiles:
        return tileCloth(kFrame, cv::Scalar(150, 90, 40), cv::Scalar(226, 230, 232),
                         cv::Size2f(250, 160), 0.09f);
    }
    // Reached only by a value outside the listed desks, as every case returns.
    return {};
}

// Paper size in millimetres and the sheet's picture.
inline cv::Mat docPicture(Doc d, cv::RNG &rng, cv::Size2f *mm)
{
    // Each path sets mm, so it must point to a real size. make takes both the scale and the true
    // proportion from it, for example 54 / 85.6 = 0.63 for a card lying on its long side.
    switch (d) {
    case Doc::Receipt:
        *mm = { 80, 220 };
        return receipt(rng);
    case Doc::Card:
        *mm = { 85.6f, 54 };
        return card();
    case Doc::Newspaper:
        *mm = { 210, 297 };
        return newspaper(rng);
    case Doc::Photo:
        *mm = { 210, 297 };
        return photoPage(rng);
    case Doc::Puzzle:
    case Doc::Table:
        *mm = { 210, 297 };
        return gridPage(rng, d == Doc::Puzzle);
    case Doc::A4:
        break;
    }
    *mm = { 210, 297 };
    return deskscene::typesetPage(cv::Size(850, 1202), rng);
}

// Builds a scene from the bottom up: desk, lamp, pages, then the camera. All steps draw from the
// same rng one after another, so adding, dropping or moving a draw in one step changes all that
// come after it, even with the same seed.
inline Scene make(const Recipe &r, cv::RNG &rng)
{
    Scene s;
    s.name = r.name;
    s.kind = r.kind;
    s.reflection = r.reflection;
    cv::Mat scene = deskPicture(r.desk, rng);
    // Put on the desk before the pages, so that the paper covers the reflection where they meet.
    // It lies at (1498, 324), in the upper right of the frame, and the recipes with a lamp keep
    // their page left of the middle.
    if (r.reflection)
        lampReflection(scene, cv::Point(cvRound(kFrame.width * 0.78), cvRound(kFrame.height * 0.3)),
                       cv::Size(170, 110), 20);
    for (int k = 0; k < r.pages; ++k) {
        cv::Size2f mm;
        cv::Mat sheet = docPicture(r.doc, rng, &mm);
        // An A4 page of height 860 gets 860 / 297 = 2.9 pixels per millimetre and so a width of
        // about 608; the tilts then change the outline around that size.
        const double scale = r.height / mm.height; // pixels per millimetre at the page's centre
        cv::Point2f centre(r.cx * kFrame.width, r.cy * kFrame.height);
        // The two centres are 1.04 page widths apart. For A4 at height 760 the width is about 537,
        // which leaves a gap of some 21 pixels before turn and tilt.
        if (r.pages == 2)
            centre.x += (k == 0 ? -0.52f : 0.52f) * static_cast<float>(mm.width * scale);
        Quad q = deskscene::photographed(kFrame, mm.width * scale, mm.height * scale, r.tiltX,
                                         r.tiltY, r.yaw, 2000.0, 1900.0);
        // The quad is taken to lie around the middle of the frame, so that middle is subtracted as
        // the page is moved to its own centre. The shift comes after the perspective, and so
        // leaves the quad's shape as it is.
        for (cv::Point2f &p : q)
            p += centre - cv::Point2f(kFrame.width / 2.0f, kFrame.height / 2.0f);
        // Full coverage at first; bend then gives it the same outline as the sheet.
        cv::Mat alpha(sheet.size(), CV_8UC1, cv::Scalar(255));
        bend(sheet, alpha, r.shape, rng);
        // The margin has to agree with what bend did: none for a flat sheet, 40 for a bent one.
        // Otherwise the paper's corners would miss the quad that is recorded as the truth.
        lay(scene, sheet, alpha, r.shape == Shape::Flat ? 0 : 40, q);
        // The quad serves as the truth for bent sheets too, because bend leaves the corners in
        // place; between them the real edge may stray from the straight line.
        s.pages.push_back(q);
        s.proportion = mm.height / mm.width;
        // A corner within two pixels of the rim counts as off the frame, as the edge there can't
        // be told from the picture's own border. For x that means below 2 or above 1917.
        for (const cv::Point2f &p : q)
            if (p.x < 2 || p.y < 2 || p.x > kFrame.width - 3 || p.y > kFrame.height - 3)
                s.edgeVisible = false;
    }
    if (r.pages == 0)
        s.edgeVisible = false;
    // The camera comes last and acts on desk and pages alike, so light, noise and JPEG don't stop
    // at the paper's edge.
    s.picture = shoot(scene, r.light, r.quality, rng);
    return s;
}

// The recipes: every desk with plain pages in two poses, then the documents, shapes, lights
// and the scenes to be refused.
inline const std::vector<Recipe> &recipes()
{
    using D = Desk;
    using P = Doc;
    using S = Shape;
    using L = Light;
    // clang-format off
    static const std::vector<Recipe> list = {
        // name                kind          desk         doc           shape       light        q   cx    cy    height yaw  tX   tY  pages refl
        {"check_a4",          "plain",      D::Check,    P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"check_a4_b",        "plain",      D::Check,    P::A4,        S::Flat,    L::Even,     60, 0.45f,0.52f,800, -12, 10,  -6, 1, false},
        {"floral_a4",         "plain",      D::Floral,   P::A4,        S::Flat,    L::Even,     85, 0.52f,0.50f,860, 4,   -10, 8,  1, false},
        {"floral_a4_b",       "plain",      D::Floral,   P::A4,        S::Flat,    L::Even,     60, 0.40f,0.48f,780, -18, 6,   12, 1, false},
        {"glossy_a4",         "plain",      D::Glossy,   P::A4,        S::Flat,    L::Even,     85, 0.42f,0.50f,860, 5,   -8,  10, 1, true},
        {"glossy_a4_b",       "plain",      D::Glossy,   P::A4,        S::Flat,    L::Even,     60, 0.38f,0.52f,800, -10, 8,   -10,1, true},
        {"greenmat_a4",       "plain",      D::GreenMat, P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,860, 7,   -9,  8,  1, false},
        {"greenmat_a4_b",     "plain",      D::GreenMat, P::A4,        S::Flat,    L::Even,     60, 0.55f,0.50f,760, -15, 12,  -8, 1, false},
        {"darkwood_a4",       "plain",      D::DarkWood, P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"darkwood_a4_b",     "plain",      D::DarkWood, P::A4,        S::Flat,    L::Even,     60, 0.45f,0.50f,800, -14, 10,  -10,1, false},
        {"lightwood_a4",      "plain",      D::LightWood,P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,860, 5,   -8,  10, 1, false},
        {"lightwood_a4_b",    "plain",      D::LightWood,P::A4,        S::Flat,    L::Even,     60, 0.55f,0.52f,780, -11, 9,   -7, 1, false},
        {"grey_a4",           "plain",      D::Grey,     P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,860, 8,   -10, 9,  1, false},
        {"grey_a4_b",         "plain",      D::Grey,     P::A4,        S::Flat,    L::Even,     60, 0.46f,0.48f,800, -9,  12,  -11,1, false},
        {"white_a4",          "plain",      D::White,    P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"white_a4_b",        "plain",      D::White,    P::A4,        S::Flat,    L::Even,     60, 0.52f,0.50f,800, -13, 9,   -9, 1, false},
        {"black_a4",          "plain",      D::Black,    P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"black_a4_b",        "plain",      D::Black,    P::A4,        S::Flat,    L::Even,     60, 0.48f,0.52f,800, -16, 10,  -8, 1, false},
        {"receipt_darkwood",  "receipt",    D::DarkWood, P::Receipt,   S::Flat,    L::Even,     85, 0.50f,0.50f,900, 8,   -6,  6,  1, false},
        {"receipt_grey",      "receipt",    D::Grey,     P::Receipt,   S::Flat,    L::Warm,     60, 0.45f,0.50f,880, -12, 8,   -6, 1, false},
        {"receipt_check",     "receipt",    D::Check,    P::Receipt,   S::Crumpled,L::Even,     85, 0.55f,0.50f,900, 5,   -6,  8,  1, false},
        {"receipt_black",     "receipt",    D::Black,    P::Receipt,   S::Curled,  L::Low,      60, 0.50f,0.50f,880, -6,  6,   -6, 1, false},
        {"card_lightwood",    "card",       D::LightWood,P::Card,      S::Flat,    L::Even,     85, 0.50f,0.50f,420, 10,  -8,  8,  1, false},
        {"card_greenmat",     "card",       D::GreenMat, P::Card,      S::Flat,    L::Even,     60, 0.45f,0.55f,400, -20, 8,   -8, 1, false},
        {"card_floral",       "card",       D::Floral,   P::Card,      S::Flat,    L::Vignette, 85, 0.55f,0.50f,420, 12,  -6,  10, 1, false},
        {"card_grey",         "card",       D::Grey,     P::Card,      S::Flat,    L::Low,      60, 0.50f,0.45f,380, -8,  10,  -6, 1, false},
        {"news_darkwood",     "newspaper",  D::DarkWood, P::Newspaper, S::Flat,    L::Even,     85, 0.50f,0.50f,860, 5,   -8,  9,  1, false},
        {"news_grey",         "newspaper",  D::Grey,     P::Newspaper, S::Flat,    L::Even,     60, 0.48f,0.50f,840, -8,  9,   -8, 1, false},
        {"news_black",        "newspaper",  D::Black,    P::Newspaper, S::Flat,    L::Warm,     85, 0.52f,0.50f,860, 7,   -7,  10, 1, false},
        {"news_check_crumpled","newspaper", D::Check,    P::Newspaper, S::Crumpled,L::Even,     60, 0.50f,0.50f,840, -6,  8,   -8, 1, false},
        {"news_lightwood_crumpled","newspaper",D::LightWood,P::Newspaper,S::Crumpled,L::Even,   85, 0.50f,0.50f,840, 9,   -8,  8,  1, false},
        {"photo_floral",      "photo",      D::Floral,   P::Photo,     S::Flat,    L::Even,     85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"photo_white",       "photo",      D::White,    P::Photo,     S::Flat,    L::Even,     60, 0.50f,0.50f,840, -9,  9,   -8, 1, false},
        {"photo_darkwood",    "photo",      D::DarkWood, P::Photo,     S::Flat,    L::Vignette, 85, 0.48f,0.50f,860, 11,  -8,  9,  1, false},
        {"crumpled_darkwood", "crumpled",   D::DarkWood, P::A4,        S::Crumpled,L::Even,     85, 0.50f,0.50f,840, 6,   -8,  10, 1, false},
        {"crumpled_grey",     "crumpled",   D::Grey,     P::A4,        S::Crumpled,L::Even,     60, 0.50f,0.50f,840, -10, 8,   -8, 1, false},
        {"crumpled_floral",   "crumpled",   D::Floral,   P::A4,        S::Crumpled,L::Warm,     85, 0.50f,0.50f,840, 4,   -9,  9,  1, false},
        {"crumpled_black",    "crumpled",   D::Black,    P::A4,        S::Crumpled,L::Even,     60, 0.50f,0.50f,840, -6,  8,   -10,1, false},
        {"curled_lightwood",  "curled",     D::LightWood,P::A4,        S::Curled,  L::Even,     85, 0.50f,0.50f,840, 5,   -8,  10, 1, false},
        {"curled_greenmat",   "curled",     D::GreenMat, P::A4,        S::Curled,  L::Even,     60, 0.50f,0.50f,840, -8,  8,   -8, 1, false},
        {"curled_white",      "curled",     D::White,    P::A4,        S::Curled,  L::Vignette, 85, 0.50f,0.50f,840, 7,   -8,  9,  1, false},
        {"curled_glossy",     "curled",     D::Glossy,   P::A4,        S::Curled,  L::Even,     60, 0.42f,0.50f,840, -6,  8,   -9, 1, true},
        {"two_darkwood",      "two pages",  D::DarkWood, P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,760, 3,   -6,  4,  2, false},
        {"two_floral",        "two pages",  D::Floral,   P::A4,        S::Flat,    L::Even,     60, 0.50f,0.50f,760, -3,  6,   -4, 2, false},
        {"two_grey",          "two pages",  D::Grey,     P::A4,        S::Flat,    L::Warm,     85, 0.50f,0.50f,740, 2,   -6,  5,  2, false},
        {"two_black",         "two pages",  D::Black,    P::A4,        S::Flat,    L::Vignette, 60, 0.50f,0.50f,760, -2,  5,   -5, 2, false},
        {"warm_darkwood",     "warm light", D::DarkWood, P::A4,        S::Flat,    L::Warm,     85, 0.50f,0.50f,860, 7,   -8,  9,  1, false},
        {"warm_white",        "warm light", D::White,    P::A4,        S::Flat,    L::Warm,     60, 0.50f,0.50f,840, -7,  9,   -8, 1, false},
        {"warm_check",        "warm light", D::Check,    P::A4,        S::Flat,    L::Warm,     85, 0.50f,0.50f,840, 9,   -8,  8,  1, false},
        {"low_grey",          "low light",  D::Grey,     P::A4,        S::Flat,    L::Low,      85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"low_lightwood",     "low light",  D::LightWood,P::A4,        S::Flat,    L::Low,      60, 0.50f,0.50f,840, -8,  9,   -8, 1, false},
        {"low_greenmat",      "low light",  D::GreenMat, P::A4,        S::Flat,    L::Low,      85, 0.50f,0.50f,840, 5,   -8,  9,  1, false},
        {"vignette_black",    "vignette",   D::Black,    P::A4,        S::Flat,    L::Vignette, 85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"vignette_grey",     "vignette",   D::Grey,     P::A4,        S::Flat,    L::Vignette, 60, 0.50f,0.50f,840, -9,  8,   -8, 1, false},
        {"vignette_glossy",   "vignette",   D::Glossy,   P::A4,        S::Flat,    L::Vignette, 85, 0.40f,0.50f,840, 6,   -8,  9,  1, true},
        {"turn40_darkwood",   "turned",     D::DarkWood, P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,700, 40,  -6,  6,  1, false},
        {"turn45_grey",       "turned",     D::Grey,     P::A4,        S::Flat,    L::Even,     60, 0.50f,0.50f,680, 45,  6,   -6, 1, false},
        {"turn43_black",      "turned",     D::Black,    P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,700, -43, -6,  6,  1, false},
        {"turn35_lightwood",  "turned",     D::LightWood,P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,720, 35,  6,   -6, 1, false},
        {"offframe_bottom",   "off frame",  D::DarkWood, P::A4,        S::Flat,    L::Even,     85, 0.50f,0.68f,980, 4,   -6,  6,  1, false},
        {"offframe_left",     "off frame",  D::Black,    P::A4,        S::Flat,    L::Even,     60, 0.11f,0.50f,900, -6,  6,   -6, 1, false},
        {"offframe_corner",   "off frame",  D::Grey,     P::A4,        S::Flat,    L::Even,     85, 0.80f,0.30f,900, 10,  -6,  6,  1, false},
        {"empty_check",       "no page",    D::Check,    P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,0,   0,   0,   0,  0, false},
        {"empty_glossy_lamp", "no page",    D::Glossy,   P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,0,   0,   0,   0,  0, true},
        {"empty_floral",      "no page",    D::Floral,   P::A4,        S::Flat,    L::Warm,     60, 0.50f,0.50f,0,   0,   0,   0,  0, false},
        {"empty_darkwood",    "no page",    D::DarkWood, P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,0,   0,   0,   0,  0, false},
        {"puzzle_darkwood",   "grid print", D::DarkWood, P::Puzzle,    S::Flat,    L::Even,     85, 0.50f,0.50f,860, 5,   -8,  9,  1, false},
        {"puzzle_grey_crumpled","grid print",D::Grey,    P::Puzzle,    S::Crumpled,L::Even,     60, 0.48f,0.50f,840, -8,  9,   -8, 1, false},
        {"puzzle_check",      "grid print", D::Check,    P::Puzzle,    S::Flat,    L::Warm,     85, 0.52f,0.50f,840, 7,   -7,  10, 1, false},
        {"puzzle_white",      "grid print", D::White,    P::Puzzle,    S::Flat,    L::Even,     85, 0.50f,0.50f,860, -6,  8,   -8, 1, false},
        {"table_black",       "grid print", D::Black,    P::Table,     S::Flat,    L::Even,     85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"table_lightwood_crumpled","grid print",D::LightWood,P::Table,S::Crumpled,L::Even,     60, 0.50f,0.50f,840, 9,   -8,  8,  1, false},
        {"table_greenmat",    "grid print", D::GreenMat, P::Table,     S::Flat,    L::Low,      85, 0.50f,0.50f,840, -5,  8,   -9, 1, false},
        {"tiles_empty",       "no page",    D::Tiles,    P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,0,   0,   0,   0,  0, false},
        {"tiles_empty_b",     "no page",    D::Tiles,    P::A4,        S::Flat,    L::Vignette, 60, 0.50f,0.50f,0,   0,   0,   0,  0, false},
        {"tiles_a4",          "tile cloth", D::Tiles,    P::A4,        S::Flat,    L::Even,     85, 0.50f,0.50f,860, 6,   -8,  10, 1, false},
        {"tiles_a4_crumpled", "tile cloth", D::Tiles,    P::A4,        S::Crumpled,L::Warm,     60, 0.46f,0.50f,820, -9,  8,   -8, 1, false},
        {"tiles_card",        "tile cloth", D::Tiles,    P::Card,      S::Flat,    L::Even,     85, 0.52f,0.50f,420, 10,  -8,  8,  1, false},
    };
    // clang-format on
    return list;
}

// Every scene drawn with seeds from firstSeed on, one a scene in the recipes' order: the
// same desks, documents, shapes and lights with other texts, cloths, creases and noise.
inline std::vector<Scene> drawn(int firstSeed)
{
    std::vector<Scene> out;
    // A generator of its own for each scene means that one scene's draws can't disturb the next.
    // The seed depends on the row's place in the table, so a recipe added in the middle changes
    // the look of all those after it; one added at the end changes none.
    int seed = firstSeed;
    for (const Recipe &r : recipes()) {
        cv::RNG rng(seed++);
        out.push_back(make(r, rng));
    }
    return out;
}

// Every scene with its page moved, scaled, turned and tilted a little further (a turned
// page by 36 to 47 degrees, a page off the frame only sideways), drawn from firstSeed on;
// with only given, just the scene of that recipe, as that draw has it.
inline std::vector<Scene> jittered(int firstSeed, const char *only = nullptr)
{
    std::vector<Scene> out;
    // A generator for the poses alone, which runs on through all recipes, while each scene's
    // content has its own below. A change in how a scene is drawn therefore leaves the poses as
    // they were.
    cv::RNG g(firstSeed * 7 + 1);
    int seed = firstSeed;
    // A copy, because the pose is changed below and the table is shared by all callers.
    for (Recipe r : recipes()) {
        if (r.pages > 0) {
            const bool off = std::string(r.kind) == "off frame";
            const bool turned = std::string(r.kind) == "turned";
            // A page off the frame keeps its height and its place up and down, and moves sideways
            // by at most 0.02 of the width (38 pixels), so that it doesn't slip fully into view.
            // The others also move vertically and change size.
            if (!off) {
                r.cx += g.uniform(-0.05f, 0.05f);
                r.cy += g.uniform(-0.04f, 0.04f);
                r.height *= g.uniform(0.88f, 1.04f);
            } else {
                r.cx += g.uniform(-0.02f, 0.02f);
            }
            // A turned page gets a fresh angle of 36 to 47 degrees and keeps only its direction:
            // -43 may become -38 but never +38. The other pages turn by at most 6 degrees from
            // their recipe.
            r.yaw = turned ? (r.yaw > 0 ? 1 : -1) * g.uniform(36.f, 47.f)
                           : r.yaw + g.uniform(-6.f, 6.f);
            r.tiltX += g.uniform(-4.f, 4.f);
            r.tiltY += g.uniform(-4.f, 4.f);
        }
        // The seed moves on for scenes that are skipped as well, and their pose has already been
        // drawn from g. That is why a scene asked for by name equals the one in the full run;
        // skipping earlier in the loop would break this.
        cv::RNG rng(seed++);
        // Only the drawing itself is left out, which is the slow part. The names are compared by
        // content, and one that matches no recipe gives an empty list.
        if (!only || std::string(r.name) == only)
            out.push_back(make(r, rng));
    }
    return out;
}

// Every scene, drawn once (seeded per scene, so one scene can be drawn alone).
inline const std::vector<Scene> &gallery()
{
    // Drawn at the first call and kept until the program ends, so the returned reference stays
    // valid. Each picture takes about 6 MB (1920 x 1080 x 3), all held at the same time.
    static const std::vector<Scene> scenes = drawn(8200);
    return scenes;
}

} // namespace deskgallery
