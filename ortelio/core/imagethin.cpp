/*
 * Reduces binary shapes to thin lines and follows such lines as lists of points. Both thinnings
 * leave the one-pixel frame alone and repeat until nothing more is removed; dell clears in
 * batches, while dell1 changes pixels as it meets them. The neighbour searches share the offset
 * table that the constructor fills, and counts of black neighbours tell line ends from forks.
 * getThinLine looks for end pixels and hands each to getThinLinePt, which walks on and marks its
 * way in a visited picture shared through the cv::Mat header. Those marks stop the walk from
 * turning back and keep a finished line from being traced again from its other end.
 */
#include "core/imagethin.h"

namespace {

// Deletion table of the black thinning, indexed by the white neighbours:
// SW 1, S 2, SE 4, W 8, E 16, NW 32, N 64, NE 128.
// clang-format off
const unsigned char kDeleteTable[256] = {
    0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1,
    1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1,
    1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
    1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1,
    1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1,
    1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0,
    1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0,
};
// clang-format on

bool inside(const cv::Mat &img, cv::Point p)
{
    return p.x >= 0 && p.y >= 0 && p.x < img.cols && p.y < img.rows;
}

// One pass of the white thinning: marks pixels of 255 by the picture as it was when the
// pass began, then clears them. Returns whether anything was marked.
bool whitePass(cv::Mat &img, bool first)
{
    // Clearing at once would let later pixels see a changed neighbourhood and make the result
    // depend on the scan order, so positions are collected first.
    std::vector<cv::Point> marked;
    for (int y = 1; y < img.rows - 1; ++y) {
        for (int x = 1; x < img.cols - 1; ++x) {
            if (img.at<uchar>(y, x) != 255)
                continue;
            auto set = [&](int dx, int dy) { return img.at<uchar>(y + dy, x + dx) == 255; };
            // N, NE, E, SE, S, SW, W, NW
            const bool ring[8] = { set(0, -1), set(1, -1), set(1, 0),  set(1, 1),
                                   set(0, 1),  set(-1, 1), set(-1, 0), set(-1, -1) };
            int b = 0;
            int a = 0;
            // b counts the white neighbours, a the steps from not white to white around the ring,
            // with NW followed by N again. N, NE and E white give b = 3, a = 1; only N and S white
            // give a = 2, and the pixel stays because removing it would cut the line.
            for (int i = 0; i < 8; ++i) {
                b += ring[i];
                a += !ring[i] && ring[(i + 1) % 8];
            }
            // Fewer than two white neighbours means a line end or a lone pixel, more than six
            // means the inside of the shape; both stay.
            if (b < 2 || b > 6 || a != 1)
                continue;
            const bool n = ring[0], e = ring[2], s = ring[4], w = ring[6];
            // The passes peel opposite sides. A pixel with N, S and W white but not E is kept by
            // the first pass and may go in the second; with N, E and S white but not W it is the
            // other way round.
            const bool keep
                = first ? ((n && w && s) || (e && s && w)) : ((n && e && w) || (n && e && s));
            if (!keep)
                marked.emplace_back(x, y);
        }
    }
    for (const cv::Point &p : marked)
        img.at<uchar>(p) = 0;
    return !marked.empty();
}

} // namespace

ImageThin::ImageThin()
{
    // The order is part of the results: it decides which neighbour getCloseLine leaves through and
    // which one getNextBlackPoint reports last.
    const int offsets[8][2]
        = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { -1, 0 }, { 1, 0 }, { -1, 1 }, { 0, 1 }, { 1, 1 } };
    for (int i = 0; i < 8; ++i) {
        neighbourOffsets[i][0] = offsets[i][0];
        neighbourOffsets[i][1] = offsets[i][1];
    }
}

cv::Mat ImageThin::dell(cv::Mat img)
{
    cv::Mat out = img.clone();
    if (out.rows < 3 || out.cols < 3)
        return out;
    // The second pass runs only if the first cleared something, and the loop ends at the first
    // pass that clears nothing. Each pass that continues it removes at least one white pixel, so
    // it must end.
    while (whitePass(out, true) && whitePass(out, false)) { }
    return out;
}

cv::Mat ImageThin::dell1(cv::Mat img)
{
    cv::Mat out = img.clone();
    if (img.rows < 3 || img.cols < 3)
        return out;
    auto visit = [&](int x, int y) {
        if (img.at<uchar>(y, x) != 0)
            return false;
        auto white = [&](int dx, int dy) { return img.at<uchar>(y + dy, x + dx) == 255; };
        if (!white(-1, 0) && !white(1, 0))
            return false;
        // Each white neighbour adds its own bit: white W, NW and SW give 8 + 32 + 1 = 41. A
        // nonzero entry at that index deletes the pixel.
        const int index = white(-1, 1) * 1 + white(0, 1) * 2 + white(1, 1) * 4 + white(-1, 0) * 8
            + white(1, 0) * 16 + white(-1, -1) * 32 + white(0, -1) * 64 + white(1, -1) * 128;
        if (!kDeleteTable[index])
            return false;
        // img is the working state, so the next visit already sees this change; out gets the same
        // write and stays equal to it.
        img.at<uchar>(y, x) = 255;
        out.at<uchar>(y, x) = 255;
        return true;
    };
    bool changed = true;
    while (changed) {
        changed = false;
        // visit stands first in the expression so that it runs even when changed is already true.
        // Pixels only go from black to white, which bounds the number of rounds.
        for (int x = 1; x < img.cols - 1; ++x)
            for (int y = 1; y < img.rows - 1; ++y)
                changed = visit(x, y) || changed;
        for (int y = 1; y < img.rows - 1; ++y)
            for (int x = 1; x < img.cols - 1; ++x)
                changed = visit(x, y) || changed;
    }
    return out;
}

int ImageThin::blackNeighbours(const cv::Mat &img, cv::Point p) const
{
    int k = 0;
    for (const auto &o : neighbourOffsets) {
        const cv::Point q(p.x + o[0], p.y + o[1]);
        k += inside(img, q) && img.at<uchar>(q) == 0;
    }
    return k;
}

bool ImageThin::isTerminalPoint(cv::Mat img, cv::Point p)
{
    return blackNeighbours(img, p) == 1;
}

bool ImageThin::isConnectPoint(cv::Mat img, cv::Point p)
{
    return blackNeighbours(img, p) == 2;
}

bool ImageThin::isForkPoint(cv::Mat img, cv::Point p)
{
    // Diagonal neighbours count too, so a pixel beside a square corner can be a fork: with black
    // at left, right and lower right, k is 3.
    return blackNeighbours(img, p) > 2;
}

bool ImageThin::isIsolatePoint(cv::Mat img, cv::Point p)
{
    return blackNeighbours(img, p) == 0;
}

int ImageThin::getNextBlackPoint(cv::Mat img, cv::Mat visited, cv::Point *p, cv::Point *out)
{
    int black = 0;
    bool found = false;
    for (const auto &o : neighbourOffsets) {
        // p is read again for each offset, so out must not point to the same object, or the search
        // would move on with it.
        const cv::Point q(p->x + o[0], p->y + o[1]);
        if (!inside(img, q) || img.at<uchar>(q) != 0)
            continue;
        ++black;
        if (visited.at<uchar>(q) == 0) {
            *out = q;
            found = true;
        }
    }
    if (!found)
        return -1;
    // Visited neighbours are counted as well: in the middle of a line, with one visited pixel
    // behind and one new ahead, the result is 2 and out holds the one ahead.
    return black >= 3 ? 3 : black;
}

void ImageThin::getNextTwoBlackPoint(cv::Mat img, cv::Mat visited, cv::Point *p,
                                     std::vector<cv::Point> *list)
{
    // Neither clears the list nor marks what it finds; both are left to the caller.
    for (const auto &o : neighbourOffsets) {
        const cv::Point q(p->x + o[0], p->y + o[1]);
        if (inside(img, q) && img.at<uchar>(q) == 0 && visited.at<uchar>(q) == 0)
            list->push_back(q);
    }
}

std::vector<cv::Point> ImageThin::getSurroundPtVec(cv::Mat img, cv::Point p)
{
    std::vector<cv::Point> out;
    for (const auto &o : neighbourOffsets) {
        const cv::Point q(p.x + o[0], p.y + o[1]);
        if (inside(img, q) && img.at<uchar>(q) == 0)
            out.push_back(q);
    }
    return out;
}

std::vector<cv::Point> ImageThin::getThinLinePt(cv::Mat img, cv::Mat visited, cv::Point start,
                                                int value)
{
    std::vector<cv::Point> line { start };
    if (inside(visited, start))
        visited.at<uchar>(start) = 255;
    cv::Point current = start;
    for (;;) {
        int candidates = 0;
        cv::Point last;
        for (const auto &o : neighbourOffsets) {
            const cv::Point q(current.x + o[0], current.y + o[1]);
            if (q.x <= 0 || q.y <= 0 || q.x >= img.cols || q.y >= img.rows)
                continue;
            if (img.at<uchar>(q) != value || visited.at<uchar>(q) != 0)
                continue;
            // Marked before the number of candidates is known. At a fork the first pixel of each
            // branch is therefore marked although none joins the line.
            visited.at<uchar>(q) = 255;
            ++candidates;
            last = q;
        }
        // No candidate means the line ended, several mean it forks; either way the current pixel
        // is the last one returned.
        if (candidates != 1)
            return line;
        line.push_back(last);
        current = last;
    }
}

std::vector<cv::Point> ImageThin::getCloseLine(cv::Mat img, cv::Point start, int value)
{
    cv::Mat visited = cv::Mat::zeros(img.size(), CV_8UC1);
    const std::vector<cv::Point> around = getSurroundPtVec(img, start);
    if (around.empty() || !inside(img, start))
        return { start };
    // Marking start keeps the walk from stepping back onto it. On a simple ring the walk stops
    // beside start, and the list does not repeat start at its end.
    visited.at<uchar>(start) = 255;
    visited.at<uchar>(around.front()) = 255;
    std::vector<cv::Point> line = getThinLinePt(img, visited, around.front(), value);
    line.insert(line.begin(), start);
    return line;
}

std::vector<std::vector<cv::Point>> ImageThin::getThinLine(cv::Mat img, int value)
{
    std::vector<std::vector<cv::Point>> lines;
    cv::Mat visited = cv::Mat::zeros(img.size(), CV_8UC1);
    for (int x = 1; x < img.cols - 1; ++x) {
        for (int y = 1; y < img.rows - 1; ++y) {
            const cv::Point p(x, y);
            if (img.at<uchar>(p) != value || visited.at<uchar>(p) != 0 || !isTerminalPoint(img, p))
                continue;
            std::vector<cv::Point> line = getThinLinePt(img, visited, p, value);
            // The count includes the starting pixel: 40 points are dropped, 41 kept. A dropped
            // line keeps its marks, so its far end does not start another trace.
            if (line.size() >= 41)
                lines.push_back(std::move(line));
        }
    }
    return lines;
}
