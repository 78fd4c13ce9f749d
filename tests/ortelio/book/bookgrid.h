// The book paths judged as a user would judge their pages, on spreads of real typeset text
// (realtext.h) across the classes a user lays on the base: how full the frame is, the book's
// tilt and curl, what the pages hold, fingers, single sheets and covers, bright things at the
// frame's edge, the cut modes, the laser path of each machine type (laserscene.h), and the
// laser scenes' print on whiter paper through the path without laser lines ("soft"). Each
// case gives pages or not; each page is measured: its rules' largest distance from straight,
// a dark strip (base, band, spine shadow) along a side, the other page's paper inside it past
// a shadow, text cut at a side, and Tesseract's reading beside the unflattened half's: its
// character accuracy in the set text's order, and its word recall in any order. A book is framed as
// a user frames it, base showing about it (a strongly curled page rises towards the camera and
// grows) and beside the bright things at the frame's edge, not under them; a few cases run off the
// frame on purpose, and there a refusal is the right answer. The CI test runs a few cases;
// bench_book_grid runs the grid.
#pragma once

#include "../largestpicture.h"
#include "../laser/laserscene.h"
#include "realtext.h"
#include "textjudge.h"

#include "ortelio/ortelio.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bookgrid {

struct Case
{
    std::string name;
    std::string group; // the class it belongs to
    realtext::Options scene;
    int splitPages = 1;
    int cutMode = 0;
    int isCot = 0;
    int laserType = -1; // the laser scene of this machine type, through the laser path
    float laserCurl = 1.0f;
    float laserTurn = 0.0f; // degrees, the book turned on the base under the lasers
    // A laser case's photo through the path without laser lines, as a scanner without lasers
    // takes it: print on whiter paper than the other classes' scenes.
    bool photoAlone = false;
    // As a user frames it: the book made smaller until base shows about it on every side
    // (a strongly curled page rises towards the camera and grows past the frame).
    bool inFrame = true;
    // The book runs off the frame on purpose: no page can be whole, a refusal is right.
    bool offFrame = false;
    // The framed photo enlarged to this size (bicubic) before the call, as the largest
    // cameras would take it; its pages are judged scaled back to the photo's size.
    cv::Size enlarged;
};

// How much of Tesseract a case runs: none, the pages and raw halves read as they are, or also
// as the program's text recognition reads them (small print enlarged: three times the time).
enum Reading { kNoReading = 0, kReading = 1, kReadingAlsoAsTheProgram = 2 };

struct PageMeasure
{
    double rulesWorst = std::numeric_limits<double>::infinity(); // px from straight
    double turnDegrees = 0.0; // the rules' mean tilt
    bool darkSide = false; // base, band or shadow along a side
    bool otherPage = false; // the other page's paper past a shadow inside
    bool cutText = false; // print running into a side
    double accuracy = 0.0; // Tesseract's characters against the set text, in order
    double rawAccuracy = 0.0;
    double recall = 0.0; // the set words Tesseract finds, in any order
    double rawRecall = 0.0;
    // The same two, page and raw half each read as the program's text recognition reads it
    // (small print enlarged first by the program's rule for that picture).
    textjudge::Reading program;
    textjudge::Reading rawProgram;
    // As the program reads, settled: where the page's one reading falls short of the raw
    // half's, both read at five scales.
    textjudge::Settled settled;
    double printScale = 0.0; // the print's width over the raw half's, 0 where not measured
    double printHeightScale = 0.0; // and its height over the raw half's
    // The text block's width over its height against the set page's (glyphs squeezed across
    // below 1), and each text column's (0 the left one); 0 where not measured.
    double shape = 0.0;
    double columnShape[2] = { 0.0, 0.0 };
};

struct Result
{
    int code = 99;
    int laserCode = 99; // the laser call's code: 0 the laser lines' pages, 1 the photo alone's
    int pagesWanted = 2;
    std::vector<PageMeasure> pages;
    bool offFrame = false;
    double bookSize = 1.0; // the scene's book size, after framing
    double peakMb = 0.0; // the process's resident peak during an enlarged case's call
    bool gives() const { return code == 0 && static_cast<int>(pages.size()) == pagesWanted; }
    // What the user should get: pages, or a refusal for a book off the frame.
    bool right() const { return offFrame ? code != 0 : gives(); }
    // A page the user should not get: rules bent, the turn, foreign stuff, cut, less readable
    // (in order or by its words).
    bool clean(double rulesLimit = 3.0, double accuracySlack = 0.0) const
    {
        for (const PageMeasure &p : pages)
            if (!(p.rulesWorst <= rulesLimit) || p.darkSide || p.otherPage || p.cutText
                || p.accuracy + accuracySlack < p.rawAccuracy
                || p.recall + accuracySlack < p.rawRecall)
                return false;
        return true;
    }
};

// Side margin the rules are judged within: all but a page's outermost 2 % (the rules run from
// 2 % to 98 % of the set page), so a bend at the page's outer side shows.
constexpr double kRulesToTheSides = 0.02;

// Each rule's centre rows in 20-column bands within the side margin, fitted by a straight line:
// the largest distance from its fit over the rules seen in at least half the bands, and their
// mean tilt. Infinite when fewer than all rules are seen so.
inline double rulesFromStraight(const cv::Mat &page, double *degrees,
                                double margin = kRulesToTheSides)
{
    int bands = 0;
    std::vector<double> columns;
    const auto rows
        = realtext::ruleCentres(page, realtext::ruleFractions().size(), &bands, margin, &columns);
    double worst = 0.0, tilt = 0.0;
    int fitted = 0;
    for (const std::vector<double> &rule : rows) {
        if (rule.size() < 2 || static_cast<int>(rule.size()) * 2 < bands)
            continue;
        std::vector<cv::Point2d> pts;
        for (size_t i = 0; i < rule.size(); ++i)
            pts.emplace_back(columns[i], rule[i]);
        cv::Vec4d line;
        cv::fitLine(pts, line, cv::DIST_L2, 0, 0.01, 0.01);
        for (const cv::Point2d &p : pts)
            worst
                = std::max(worst, std::fabs((p.x - line[2]) * line[1] - (p.y - line[3]) * line[0]));
        tilt += std::atan2(line[1], line[0]) * 180.0 / CV_PI;
        ++fitted;
    }
    *degrees = fitted ? tilt / fitted : 0.0;
    if (fitted < static_cast<int>(realtext::ruleFractions().size()))
        return std::numeric_limits<double>::infinity();
    return worst;
}

// Paper level of each column (across: of each row): the 90th percentile of grey over the
// middle three fifths of the other direction.
inline std::vector<double> paperLevels(const cv::Mat &grey, bool columns)
{
    const cv::Mat g = columns ? grey : grey.t();
    const int r0 = g.rows / 5, r1 = g.rows * 4 / 5;
    std::vector<double> level(static_cast<size_t>(g.cols));
    std::vector<uchar> v;
    for (int x = 0; x < g.cols; ++x) {
        v.clear();
        for (int y = r0; y < r1; ++y)
            v.push_back(g.at<uchar>(y, x));
        if (v.empty())
            continue;
        const size_t k = v.size() * 9 / 10;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
        level[static_cast<size_t>(x)] = v[k];
    }
    return level;
}

// Ink of columns [x0, x1) at a side of ink (a mask; the side's columns lie at its left or
// right end) in the rows that are not a picture printed to the paper's edge: a picture is a
// run of at least a twentieth of the rows whose ink, read over a twentyfifth of the width from
// the side and smoothed over a fortieth of the rows, covers more than a third of it. Print
// cut at the side (text lines, a heading, a table's cells) covers far less, or fewer rows.
inline int inkAtSide(const cv::Mat &ink, int x0, int x1)
{
    const int depth = std::max(x1 - x0, ink.cols / 25);
    const cv::Range zone = x0 == 0 ? cv::Range(0, std::min(ink.cols, depth))
                                   : cv::Range(std::max(0, ink.cols - depth), ink.cols);
    cv::Mat share;
    cv::reduce(ink.colRange(zone) / 255, share, 1, cv::REDUCE_SUM, CV_64F);
    share /= zone.size();
    cv::blur(share, share, cv::Size(1, std::max(3, ink.rows / 40)), cv::Point(-1, -1),
             cv::BORDER_REPLICATE);
    int count = 0;
    for (int y = 0; y < ink.rows;) {
        int end = y;
        while (end < ink.rows && share.at<double>(end) > 1.0 / 3.0)
            ++end;
        if (end - y < std::max(1, ink.rows / 20))
            count += cv::countNonZero(ink(cv::Range(y, std::max(end, y + 1)), cv::Range(x0, x1)));
        y = std::max(end, y + 1);
    }
    return count;
}

inline void measureSides(const cv::Mat &page, int innerSide, PageMeasure *m)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    for (const bool columns : { true, false }) {
        const std::vector<double> level = paperLevels(grey, columns);
        const int n = static_cast<int>(level.size());
        if (n < 20)
            continue;
        std::vector<double> middle(level.begin() + n / 4, level.begin() + n * 3 / 4);
        std::nth_element(middle.begin(), middle.begin() + static_cast<long>(middle.size() / 2),
                         middle.end());
        const double paper = middle[middle.size() / 2];
        for (int side = 0; side < 2; ++side) {
            const auto at = [&](int i) { return level[static_cast<size_t>(side ? n - 1 - i : i)]; };
            // A dark run along the side: more than 1 % of the page (4 px at least).
            int dark = 0;
            while (dark < n / 2 && at(dark) < 0.6 * paper)
                ++dark;
            if (dark > std::max(4, n / 100))
                m->darkSide = true;
            // The inner side: paper, then a shadow, within its sixth: the other page.
            if (columns && side == innerSide) {
                int i = 0;
                while (i < n / 6 && at(i) < 0.8 * paper)
                    ++i;
                for (int j = i; j < n / 6; ++j)
                    if (at(j) < 0.6 * paper && i < j && j - i > 2) {
                        m->otherPage = i < n / 6;
                        break;
                    }
            }
        }
    }
    // Print cut: ink in the outermost 1.5 % of a side across more than a twentieth of it, a
    // picture printed to the paper's edge left out.
    const cv::Mat ink = grey < 100;
    const int cx = std::max(2, page.cols * 15 / 1000), cy = std::max(2, page.rows * 15 / 1000);
    const cv::Mat inkT = ink.t();
    const int inkLeft = inkAtSide(ink, 0, cx);
    const int inkRight = inkAtSide(ink, page.cols - cx, page.cols);
    const int inkTop = inkAtSide(inkT, 0, cy);
    const int inkBottom = inkAtSide(inkT, page.rows - cy, page.rows);
    if (!m->darkSide
        && (inkLeft > cx * page.rows / 20 || inkRight > cx * page.rows / 20
            || inkTop > cy * page.cols / 20 || inkBottom > cy * page.cols / 20))
        m->cutText = true;
}

// Columns from the first to the last that hold print (ink in more than 1 % of the rows and
// less than half, rows of rules left out; a shadow or the desk is dark all the way down): the
// text block's width.
inline int printWidth(const cv::Mat &page)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat ink = grey < 100;
    std::vector<int> count(static_cast<size_t>(ink.cols), 0);
    int rows = 0;
    for (int y = 0; y < ink.rows; ++y) {
        if (cv::countNonZero(ink.row(y)) > ink.cols / 2)
            continue; // a rule
        ++rows;
        const uchar *v = ink.ptr<uchar>(y);
        for (int x = 0; x < ink.cols; ++x)
            count[static_cast<size_t>(x)] += v[x] != 0;
    }
    int first = -1;
    int last = -1;
    // The outermost columns left out: a left page keeps the split's marks in its last one.
    for (int x = 2; x < ink.cols - 2; ++x)
        if (count[static_cast<size_t>(x)] * 100 > rows
            && count[static_cast<size_t>(x)] * 2 < rows) {
            first = first < 0 ? x : first;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}

// Rows from the first to the last that hold print (ink in more than 1 % of the middle 80 % of
// the columns and less than half, rules left out; a shadow or the base at a side is outside
// them): the text block's height.
inline int printHeight(const cv::Mat &page)
{
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    const cv::Mat ink = grey.colRange(page.cols / 10, page.cols - page.cols / 10) < 100;
    int first = -1;
    int last = -1;
    for (int y = 0; y < ink.rows; ++y) {
        const int count = cv::countNonZero(ink.row(y));
        if (count * 100 > ink.cols && count * 2 < ink.cols) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The print's width against its height, from the page's own marks: the first to the last
// rule's rows, and the two justified text columns between the first two rules (each from
// its first to its last column of ink). Zeros where they are not found.
struct PrintShape
{
    double block = 0.0; // the text block's width over the rules' span
    double column[2] = { 0.0, 0.0 };
};

inline PrintShape printShape(const cv::Mat &page)
{
    PrintShape shape;
    int bands = 0;
    const auto rules = realtext::ruleCentres(page, realtext::ruleFractions().size(), &bands, 0.1);
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (rules.front().size() < 3 || rules.back().size() < 3 || rules[1].size() < 3)
        return shape;
    const double first = median(rules.front());
    const double second = median(rules[1]);
    const double span = median(rules.back()) - first;
    const int y0 = static_cast<int>(first + 0.02 * span);
    const int y1 = static_cast<int>(second - 0.02 * span);
    if (span <= 0.0 || y1 - y0 < 10)
        return shape;
    cv::Mat grey;
    cv::cvtColor(page.rowRange(y0, y1), grey, cv::COLOR_BGR2GRAY);
    cv::Mat ink;
    cv::reduce((grey < 110) / 255, ink, 0, cv::REDUCE_SUM, CV_32S);
    const int need = std::max(3, (y1 - y0) / 40);
    const auto inked = [&](int x) { return ink.at<int>(0, x) >= need; };
    int c0 = -1;
    int c3 = -1;
    for (int x = 3; x < page.cols - 3; ++x)
        if (inked(x)) {
            c0 = c0 < 0 ? x : c0;
            c3 = x;
        }
    // The columns' gap: the widest run of columns without ink between them.
    int gapFrom = -1;
    int gapTo = -1;
    for (int x = c0; c0 >= 0 && x < c3;) {
        int end = x;
        while (end < c3 && !inked(end))
            ++end;
        if (end - x > gapTo - gapFrom) {
            gapFrom = x;
            gapTo = end;
        }
        x = std::max(end, x + 1);
    }
    if (c0 < 0 || gapTo - gapFrom < 3)
        return shape;
    shape.block = (c3 + 1 - c0) / span;
    shape.column[0] = (gapFrom - c0) / span;
    shape.column[1] = (c3 + 1 - gapTo) / span;
    return shape;
}

// The print's shape on a page against the set page's.
inline void measureShape(const cv::Mat &page, const cv::Mat &set, PageMeasure *m)
{
    const PrintShape got = printShape(page);
    const PrintShape want = printShape(set);
    if (got.block > 0.0 && want.block > 0.0) {
        m->shape = got.block / want.block;
        for (int k = 0; k < 2; ++k)
            m->columnShape[k] = got.column[k] / want.column[k];
    }
}

inline PageMeasure measurePage(const cv::Mat &page, int innerSide,
                               const std::vector<std::string> &set, const cv::Mat &raw, int read)
{
    PageMeasure m;
    m.rulesWorst = rulesFromStraight(page, &m.turnDegrees);
    measureSides(page, innerSide, &m);
    if (const int rawWidth = raw.empty() ? 0 : printWidth(raw))
        m.printScale = printWidth(page) / static_cast<double>(rawWidth);
    if (const int rawHeight = raw.empty() ? 0 : printHeight(raw))
        m.printHeightScale = printHeight(page) / static_cast<double>(rawHeight);
    if (read) {
        const textjudge::Reading got = textjudge::pageReading(page, set);
        const textjudge::Reading before = textjudge::pageReading(raw, set);
        m.accuracy = got.accuracy;
        m.rawAccuracy = before.accuracy;
        m.recall = got.recall;
        m.rawRecall = before.recall;
        if (read >= kReadingAlsoAsTheProgram) {
            m.program = textjudge::pageReading(page, set, textjudge::Scale::AsTheProgramReads);
            m.rawProgram = textjudge::pageReading(raw, set, textjudge::Scale::AsTheProgramReads);
            m.settled = textjudge::settle(page, raw, set, m.program, m.rawProgram);
        }
    }
    return m;
}

// The laser scene of a case: real text under its machine type's planes.
inline laserscene::Scene laserScene(const Case &c)
{
    laserscene::Options o;
    o.machineType = c.laserType;
    o.seed = c.scene.seed;
    o.tiltDegrees = 0.0f;
    o.printByArc = true;
    o.realText = true;
    o.curl = c.laserCurl;
    o.spineTilt = c.laserTurn;
    o.photoScale = laserscene::photoScaleFor(c.laserType, c.scene.photo.width);
    return laserscene::render(o);
}

// The text set on a laser scene's page, as laserscene::render sets it.
inline std::vector<std::string> laserText(const laserscene::Scene &s, unsigned seed, int side)
{
    const int texH = 1400;
    const int texW = static_cast<int>(texH * (s.arc.back() - s.arc.front()) / (2.0 * s.halfHeight));
    std::vector<std::string> lines;
    realtext::page(side == 0 ? cv::Size(texW / 2, texH) : cv::Size(texW - texW / 2, texH),
                   side == 0, seed + static_cast<unsigned>(side), realtext::Content::Text, &lines);
    return lines;
}

// The page a laser scene sets on a side, as laserscene::render sets it.
inline cv::Mat laserSetPage(const laserscene::Scene &s, unsigned seed, int side)
{
    const int texH = 1400;
    const int texW = static_cast<int>(texH * (s.arc.back() - s.arc.front()) / (2.0 * s.halfHeight));
    return realtext::page(side == 0 ? cv::Size(texW / 2, texH) : cv::Size(texW - texW / 2, texH),
                          side == 0, seed + static_cast<unsigned>(side));
}

// A laser photo's unflattened half: the bright book's box cut at the spine's column.
inline cv::Mat laserRawHalf(const laserscene::Scene &s, int side)
{
    cv::Mat grey;
    cv::cvtColor(s.photo, grey, cv::COLOR_BGR2GRAY);
    const cv::Rect book = cv::boundingRect(grey > 90);
    const int spine = cvRound(s.spineX * s.photo.cols / static_cast<double>(s.workSize.width));
    const cv::Rect half = side == 0
        ? cv::Rect(book.x, book.y, spine - book.x, book.height)
        : cv::Rect(spine, book.y, book.x + book.width - spine, book.height);
    return s.photo(half & cv::Rect(0, 0, s.photo.cols, s.photo.rows)).clone();
}

// The machine type is the library's between calls: cases run side by side take turns.
inline std::mutex &libraryLock()
{
    static std::mutex lock;
    return lock;
}

// Whether paper (bright, about neutral) lies on a border of the photo.
inline bool paperOnBorder(const cv::Mat &photo)
{
    const auto paper = [&](int y, int x) {
        const cv::Vec3b p = photo.at<cv::Vec3b>(y, x);
        return std::min({ p[0], p[1], p[2] }) > 120 && std::abs(p[0] - p[2]) < 40;
    };
    for (int x = 0; x < photo.cols; ++x)
        if (paper(0, x) || paper(photo.rows - 1, x))
            return true;
    for (int y = 0; y < photo.rows; ++y)
        if (paper(y, 0) || paper(y, photo.cols - 1))
            return true;
    return false;
}

// Where bookscene paints a bright thing at the frame's edge, in a photo of size.
inline cv::Rect edgeArea(bookscene::Options::Edge edge, cv::Size size)
{
    const int w = size.width, h = size.height;
    switch (edge) {
    case bookscene::Options::Edge::Band:
        return cv::Rect(0, h * 88 / 100, w, h - h * 88 / 100);
    case bookscene::Options::Edge::Ruler:
        return cv::Rect(0, 0, w / 22, h);
    case bookscene::Options::Edge::Card:
        return cv::Rect(w - w / 10, h - h / 8, w / 10, h / 8);
    case bookscene::Options::Edge::Frame:
        return cv::Rect(0, 0, w, h / 18);
    case bookscene::Options::Edge::None:
        break;
    }
    return cv::Rect();
}

// Whether paper lies inside area, 2 px in from its sides (touching it is not lying under it).
inline bool paperUnder(const cv::Mat &photo, cv::Rect area)
{
    area = cv::Rect(area.x + 2, area.y + 2, area.width - 4, area.height - 4)
        & cv::Rect(0, 0, photo.cols, photo.rows);
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const cv::Vec3b p = photo.at<cv::Vec3b>(y, x);
            if (std::min({ p[0], p[1], p[2] }) > 120 && std::abs(p[0] - p[2]) < 40)
                return true;
        }
    return false;
}

// The case's scene as a user frames it: a book under a bright thing at the frame's edge is
// moved away from it until it only touches it (within a pixel or two), and a book
// with paper on the photo's border (or with no room to move) is made smaller by steps of 5 %.
// A book inside the frame and beside the things is left as it is.
inline Case framed(const Case &c)
{
    Case out = c;
    if (!c.inFrame || c.offFrame || c.laserType >= 0)
        return out;
    const cv::Rect area = edgeArea(c.scene.edge, c.scene.photo);
    const cv::Point2d away = c.scene.edge == bookscene::Options::Edge::Band ? cv::Point2d(0, -1)
        : c.scene.edge == bookscene::Options::Edge::Ruler                   ? cv::Point2d(1, 0)
        : c.scene.edge == bookscene::Options::Edge::Card                    ? cv::Point2d(-1, -1)
                                                                            : cv::Point2d(0, 1);
    const double coarse = 0.005 * std::min(c.scene.photo.width, c.scene.photo.height);
    double step = coarse;
    for (int k = 0; k < 100; ++k) {
        realtext::Options o = out.scene;
        o.edge = bookscene::Options::Edge::None;
        const cv::Mat photo = realtext::make(o).photo;
        const bool border = paperOnBorder(photo);
        const bool under = !area.empty() && paperUnder(photo, area);
        if (!border && !under && (step == 1.0 || out.scene.shift == c.scene.shift))
            break;
        if (!border && !under) {
            // Clear of it by up to a coarse step: back, and on by single pixels.
            out.scene.shift -= coarse * away;
            step = 1.0;
        }
        if (!border
            && std::hypot(out.scene.shift.x, out.scene.shift.y) < 0.1 * c.scene.photo.height) {
            out.scene.shift += step * away;
            continue;
        }
        out.scene.size *= 0.95;
        out.scene.shift = c.scene.shift;
        step = coarse;
    }
    return out;
}

// The lines set on a page, one a line, into a dumped case's file.
inline void dumpText(const std::string &path, const std::vector<std::string> &lines)
{
    if (FILE *f = std::fopen(path.c_str(), "w")) {
        for (const std::string &line : lines)
            std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// The folder BOOKGRID_DUMP names and the case's name ('/' as '_'), the start of its dumped
// files' paths; empty when nothing is dumped.
inline std::string dumpPrefix(const Case &c)
{
    const char *dump = std::getenv("BOOKGRID_DUMP");
    if (dump == nullptr)
        return {};
    std::string name = c.name.empty() ? std::string("case") : c.name;
    std::replace(name.begin(), name.end(), '/', '_');
    return std::string(dump) + "/" + name;
}

// Runs one case; read: measure text accuracy too (a Reading; Tesseract, about a second a page
// read as it is).
inline Result run(const Case &given, int read = kReading)
{
    const Case c = framed(given);
    Result r;
    r.offFrame = c.offFrame;
    r.bookSize = c.scene.size;
    r.pagesWanted = c.splitPages ? (c.scene.singlePage ? 1 : 2) : 1;
    cv::Mat whole, left, right;
    int info[2] = { 0, 0 };
    if (c.laserType >= 0) {
        const laserscene::Scene s = laserScene(c);
        if (c.photoAlone) {
            std::lock_guard<std::mutex> lock(libraryLock());
            r.code = bookSpreadNoLaser(s.photo, whole, left, right, c.splitPages, info, c.cutMode,
                                       1, c.isCot);
        } else {
            std::lock_guard<std::mutex> lock(libraryLock());
            setMachineType(c.laserType);
            // As the Scanner page does: the call gives the laser lines' pages (0), or the
            // photo alone's where they are straighter (1), or none.
            r.laserCode = bookSpreadWithLaser(s.photo, s.plain, s.laser, whole, left, right,
                                              c.splitPages, info, c.cutMode, 1, c.isCot);
            r.code = r.laserCode == 1 ? 0 : r.laserCode;
        }
        if (r.code != 0)
            return r;
        if (const std::string at = dumpPrefix(c); !at.empty()) {
            cv::imwrite(at + "_left.png", left);
            cv::imwrite(at + "_right.png", right);
            cv::imwrite(at + "_rawleft.png", laserRawHalf(s, 0));
            cv::imwrite(at + "_rawright.png", laserRawHalf(s, 1));
            dumpText(at + "_left.txt", laserText(s, c.scene.seed, 0));
            dumpText(at + "_right.txt", laserText(s, c.scene.seed, 1));
        }
        for (int side = 0; side < 2; ++side) {
            const cv::Mat &page = side == 0 ? left : right;
            if (page.empty())
                continue;
            r.pages.push_back(measurePage(page, side == 0 ? 1 : 0, laserText(s, c.scene.seed, side),
                                          laserRawHalf(s, side), read));
            measureShape(page, laserSetPage(s, c.scene.seed, side), &r.pages.back());
        }
        return r;
    }
    const realtext::Scene s = realtext::make(c.scene);
    if (c.enlarged.empty()) {
        std::lock_guard<std::mutex> lock(libraryLock());
        r.code = bookSpreadNoLaser(s.photo, whole, left, right, c.splitPages, info, c.cutMode, 1,
                                   c.isCot);
    } else {
        cv::Mat photo;
        cv::resize(s.photo, photo, c.enlarged, 0, 0, cv::INTER_CUBIC);
        {
            std::lock_guard<std::mutex> lock(libraryLock());
            largest::resetPeak();
            r.code = bookSpreadNoLaser(photo, whole, left, right, c.splitPages, info, c.cutMode, 1,
                                       c.isCot);
            r.peakMb = largest::statusMb("VmHWM:");
        }
        const double back = static_cast<double>(s.photo.cols) / photo.cols;
        for (cv::Mat *page : { &whole, &left, &right })
            if (!page->empty())
                cv::resize(cv::Mat(*page), *page, cv::Size(), back, back, cv::INTER_AREA);
    }
    if (r.code != 0) {
        // A refused case's photo, to see what was refused.
        if (const std::string at = dumpPrefix(c); !at.empty()) {
            cv::imwrite(at + "_refused.jpg", s.photo);
        }
        return r;
    }
    if (c.scene.singlePage || !c.splitPages) {
        // One page: the sheet (or the spread whole) against the sheet's text.
        const cv::Mat &page = c.splitPages ? (left.empty() ? right : left) : whole;
        if (page.empty())
            return r;
        if (c.scene.singlePage) {
            const cv::Mat raw = textjudge::rawHalf(s, c.scene, 1);
            if (const std::string at = dumpPrefix(c); !at.empty()) {
                cv::imwrite(at + "_photo.jpg", s.photo);
                cv::imwrite(at + "_page.png", page);
                cv::imwrite(at + "_raw.png", raw);
                dumpText(at + "_page.txt", realtext::setText(c.scene, 1));
            }
            r.pages.push_back(measurePage(page, -1, realtext::setText(c.scene, 1), raw, read));
        } else {
            PageMeasure m;
            m.rulesWorst = rulesFromStraight(page, &m.turnDegrees);
            r.pages.push_back(m);
        }
        if (c.scene.singlePage && c.splitPages && !left.empty() && !right.empty())
            r.pages.push_back(PageMeasure()); // a sheet split in two: a page too many
        return r;
    }
    if (const std::string at = dumpPrefix(c); !at.empty()) {
        // Each case's photo, pages and raw halves, named after the case.
        cv::imwrite(at + "_photo.jpg", s.photo);
        cv::imwrite(at + "_left.png", left);
        cv::imwrite(at + "_right.png", right);
        cv::imwrite(at + "_rawleft.png", textjudge::rawHalf(s, c.scene, 0));
        cv::imwrite(at + "_rawright.png", textjudge::rawHalf(s, c.scene, 1));
        for (int side = 0; side < 2; ++side)
            dumpText(at + (side ? "_right.txt" : "_left.txt"), realtext::setText(c.scene, side));
    }
    for (int side = 0; side < 2; ++side) {
        const cv::Mat &page = side == 0 ? left : right;
        if (page.empty())
            continue;
        r.pages.push_back(measurePage(page, side == 0 ? 1 : 0, realtext::setText(c.scene, side),
                                      textjudge::rawHalf(s, c.scene, side), read));
        measureShape(page,
                     realtext::page(realtext::pageSize(c.scene), side == 0,
                                    realtext::pageSeed(c.scene, side), c.scene.content),
                     &r.pages.back());
    }
    return r;
}

// Runs the cases on threads side by side (each case on one thread, OpenCV's own threads set to
// one for the run and back after): results[i] is case i's; done(i) is called as each ends.
// The thread count is set once, before the threads start: OpenCV's is one for the process,
// and setting it while another thread runs its parallel loops pulls the loops' threads away
// under them.
inline std::vector<Result> runAll(const std::vector<Case> &cases, int threads, int read,
                                  const std::function<void(size_t)> &done = {})
{
    std::vector<Result> results(cases.size());
    const int before = cv::getNumThreads();
    cv::setNumThreads(1);
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, threads); ++t)
        pool.emplace_back([&] {
            for (size_t i = next++; i < cases.size(); i = next++) {
                results[i] = run(cases[i], read);
                if (done)
                    done(i);
            }
        });
    for (std::thread &t : pool)
        t.join();
    cv::setNumThreads(before);
    return results;
}

// --- the grid --------------------------------------------------------------------------------

// Book size (times realtext's usual) for a share of the frame's width the spread fills.
inline double sizeForFill(double fill)
{
    // At size 1 the spread with its margins spans about 0.78 of a 4:3 frame's width.
    return fill / 0.78;
}

// The grid's spreads; another first seed draws the same classes with other text, desks and
// clutter (a held-out check).
inline std::vector<Case> grid(cv::Size photo = cv::Size(2000, 1500), unsigned firstSeed = 400)
{
    std::vector<Case> cases;
    unsigned seed = firstSeed;
    const auto add = [&](const std::string &group, const std::string &name,
                         const realtext::Options &o) -> Case & {
        Case c;
        c.group = group;
        c.name = group + "/" + name;
        c.scene = o;
        c.scene.photo = photo;
        c.scene.seed = seed += 3;
        cases.push_back(c);
        return cases.back();
    };
    const auto fmt = [](const char *f, double a, double b) {
        char s[64];
        std::snprintf(s, sizeof s, f, a, b);
        return std::string(s);
    };
    // Fill of the frame and tilt, gentle curl.
    for (double fill : { 0.60, 0.70, 0.80, 0.88, 0.95 })
        for (double tilt : { -5.0, -2.0, 0.0, 2.0, 5.0 }) {
            realtext::Options o;
            o.size = sizeForFill(fill);
            o.rotation = tilt;
            o.curl = 0.15;
            add("fill", fmt("fill%.2f_tilt%+.0f", fill, tilt), o);
        }
    // A full frame with a strong curl.
    for (double tilt : { -3.0, 0.0, 3.0 }) {
        realtext::Options o;
        o.size = sizeForFill(0.95);
        o.rotation = tilt;
        o.curl = 0.8;
        add("fill", fmt("fill0.95_curl0.8_tilt%+.0f", tilt, 0), o);
    }
    // Curl and tilt at the usual fill.
    for (double curl : { 0.0, 0.3, 0.6, 0.9, 1.2 })
        for (double tilt : { -4.0, 0.0, 1.0, 4.0 }) {
            realtext::Options o;
            o.curl = curl;
            o.rotation = tilt;
            add("curl", fmt("curl%.1f_tilt%+.0f", curl, tilt), o);
        }
    // What the pages hold, at gentle and medium curl and tilt.
    const std::pair<realtext::Content, const char *> contents[]
        = { { realtext::Content::TiltedBlock, "tilted_block" },
            { realtext::Content::Figure, "figure" },
            { realtext::Content::Photo, "photo" },
            { realtext::Content::Table, "table" } };
    for (const auto &[content, name] : contents)
        for (const auto &[curl, tilt] :
             { std::pair { 0.3, 1.0 }, std::pair { 0.6, -2.0 }, std::pair { 0.15, 0.0 } }) {
            realtext::Options o;
            o.content = content;
            o.curl = curl;
            o.rotation = tilt;
            add("content", fmt((std::string(name) + "_curl%.1f_tilt%+.0f").c_str(), curl, tilt), o);
        }
    // Fingers over the outer edges, bare and in cots.
    for (int cots = 0; cots < 2; ++cots)
        for (int k = 0; k < 3; ++k) {
            realtext::Options o;
            o.fingers
                = { { 0, -0.2 + 0.1 * k, 0.06, 1.0, 1 }, { 1, 0.15 - 0.1 * k, 0.06, 1.0, 1 } };
            o.cots = cots != 0;
            o.curl = 0.2 + 0.2 * k;
            Case &c = add("fingers", fmt(cots ? "cots_%.0f" : "bare_%.0f", k, 0), o);
            c.isCot = cots;
        }
    // A single sheet and a cover (a sheet that is mostly a picture), one page asked for.
    for (int k = 0; k < 3; ++k) {
        realtext::Options o;
        o.singlePage = true;
        o.rotation = -2.0 + 2.0 * k;
        add("single", fmt("sheet_tilt%+.0f", o.rotation, 0), o);
        o.content = realtext::Content::Photo;
        o.size = 1.15;
        add("single", fmt("cover_tilt%+.0f", o.rotation, 0), o);
    }
    // Bright things at the frame's edge: the camera's band, a ruler, a card, the frame.
    for (int k = 0; k < 6; ++k) {
        realtext::Options o;
        o.edge = bookscene::Options::Edge::Band;
        o.size = sizeForFill(0.70 + 0.05 * k);
        o.curl = 0.1 * k;
        o.rotation = k - 2.5;
        add("edge", fmt("band_fill%.2f_curl%.1f", 0.70 + 0.05 * k, 0.1 * k), o);
    }
    for (const auto &[edge, name] : { std::pair { bookscene::Options::Edge::Ruler, "ruler" },
                                      std::pair { bookscene::Options::Edge::Card, "card" },
                                      std::pair { bookscene::Options::Edge::Frame, "frame" } })
        for (double fill : { 0.78, 0.92 }) {
            realtext::Options o;
            o.edge = edge;
            o.size = sizeForFill(fill);
            add("edge", fmt((std::string(name) + "_fill%.2f").c_str(), fill, 0), o);
        }
    // The cut modes.
    for (int mode : { 1, 2 })
        for (double curl : { 0.1, 0.4 }) {
            realtext::Options o;
            o.curl = curl;
            Case &c = add("cutmode", fmt("mode%.0f_curl%.1f", mode, curl), o);
            c.cutMode = mode;
        }
    // The laser path, each machine type.
    for (int type = 0; type < 3; ++type)
        for (const auto &[curl, turn] :
             { std::pair { 0.2f, 0.0f }, std::pair { 0.5f, 0.0f }, std::pair { 1.0f, 0.0f },
               std::pair { 0.3f, 1.5f }, std::pair { 1.0f, -2.0f } }) {
            realtext::Options o;
            Case &c = add(
                "laser",
                fmt(("type" + std::to_string(type) + "_curl%.1f_turn%+.1f").c_str(), curl, turn),
                o);
            c.laserType = type;
            c.laserCurl = curl;
            c.laserTurn = turn;
        }
    // A book running off the frame (a strong curl at full size): its pages can't be whole.
    for (const auto &[fill, curl] : { std::pair { 0.78, 0.9 }, std::pair { 0.95, 0.8 } }) {
        realtext::Options o;
        o.size = sizeForFill(fill);
        o.curl = curl;
        Case &c = add("offframe", fmt("fill%.2f_curl%.1f", fill, curl), o);
        c.offFrame = true;
    }
    // A halftone photo printed to the paper's outer edge (after the others, whose seeds stay).
    for (const auto &[curl, tilt] :
         { std::pair { 0.3, 1.0 }, std::pair { 0.6, -2.0 }, std::pair { 0.15, 0.0 } }) {
        realtext::Options o;
        o.content = realtext::Content::BleedPhoto;
        o.curl = curl;
        o.rotation = tilt;
        add("content", fmt("bleed_photo_curl%.1f_tilt%+.0f", curl, tilt), o);
    }
    // The laser class's scenes without laser lines (the same seeds).
    const size_t count = cases.size();
    for (size_t i = 0; i < count; ++i)
        if (cases[i].laserType >= 0) {
            Case c = cases[i];
            c.group = "soft";
            c.name = "soft/" + c.name.substr(c.name.find('/') + 1);
            c.photoAlone = true;
            cases.push_back(c);
        }
    return cases;
}

} // namespace bookgrid
