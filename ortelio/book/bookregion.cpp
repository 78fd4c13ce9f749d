/*
 * Picks the largest connected region out of a mask, judges whether it can be a book, and supplies
 * the mask operations around that step. The central form is a table of runs: half-open column
 * spans of set pixels, stored row by row, with an index of where each row's spans begin. The book
 * search joins touching runs into regions and turns to OpenCV's labels only when the largest area
 * is shared. The grey painting takes the same kind of table and slides a window of rows over it.
 * The others work on the pixels directly: clearing boxes that stick in from the borders, filling
 * columns, keeping line pieces that leave a region, and finding the first bright row per column.
 */
#include "book/bookregion.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace bookregion {

namespace {

// Patterns for finding a zero byte or a zero 16-bit lane in a word. Subtracting one from each lane
// turns 0x00 into 0xFF and so sets its top bit; masking with ~w drops lanes whose top bit was set
// already, such as 0xFF.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
constexpr std::uint64_t kLaneOnes = 0x0001000100010001ull;
constexpr std::uint64_t kLaneHighs = 0x8000800080008000ull;

// The copy allows any alignment, which matters because the scans start at arbitrary columns.
std::uint64_t load(const void *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The first column from x on whose byte is set (not 0), or cols. Eight bytes a word at a time:
// the lowest byte a word flags is the first (x86 stores the lowest byte first).
int nextSet(const uchar *m, int x, int cols)
{
    // With bytes 0, 0, 0, 255 the lowest set bit is 24, and 24 / 8 gives column 3 of the word. The
    // plain loop below takes the last columns, so no load reads past the row.
    for (; x + 8 <= cols; x += 8)
        if (const std::uint64_t w = load(m + x))
            return x + __builtin_ctzll(w) / 8;
    for (; x < cols; ++x)
        if (m[x] != 0)
            return x;
    return cols;
}

// The first column from x on whose byte is 0, or cols. A borrow flags bytes above a zero
// byte too, never one below it.
int nextClear(const uchar *m, int x, int cols)
{
    for (; x + 8 <= cols; x += 8) {
        const std::uint64_t w = load(m + x);
        // A zero byte is flagged at its bit 7, so byte 2 gives bit 23 and 23 / 8 = 2. A byte 0x01
        // just above a zero byte is flagged wrongly through the borrow, but taking the lowest flag
        // passes over it.
        if (const std::uint64_t z = (w - kOnes) & ~w & kHighs)
            return x + __builtin_ctzll(z) / 8;
    }
    for (; x < cols; ++x)
        if (m[x] == 0)
            return x;
    return cols;
}

// The same two for 16-bit counts, four a word.
int nextCounted(const ushort *c, int x, int cols)
{
    for (; x + 4 <= cols; x += 4)
        if (const std::uint64_t w = load(c + x))
            return x + __builtin_ctzll(w) / 16;
    for (; x < cols; ++x)
        if (c[x] != 0)
            return x;
    return cols;
}

int nextUncounted(const ushort *c, int x, int cols)
{
    for (; x + 4 <= cols; x += 4) {
        const std::uint64_t w = load(c + x);
        // The flag is bit 15 of its lane: lane 1 gives bit 31, and 31 / 16 = 1.
        if (const std::uint64_t z = (w - kLaneOnes) & ~w & kLaneHighs)
            return x + __builtin_ctzll(z) / 16;
    }
    for (; x < cols; ++x)
        if (c[x] == 0)
            return x;
    return cols;
}

// Follows parents to the entry that names itself, pointing each entry it visits at its
// grandparent, which shortens later walks. It therefore changes the table even when it is used
// just to look up a root.
int find(std::vector<int> &parent, int i)
{
    while (parent[static_cast<size_t>(i)] != i) {
        int &p = parent[static_cast<size_t>(i)];
        p = parent[static_cast<size_t>(p)];
        i = p;
    }
    return i;
}

// Mask of runs, 255 on them.
cv::Mat runsMask(const Runs &runs)
{
    cv::Mat mask(runs.rows, runs.cols, CV_8UC1);
    for (int y = 0; y < runs.rows; ++y) {
        uchar *m = mask.ptr<uchar>(y);
        // A newly created matrix has undefined contents, so each row is zeroed before its runs are
        // drawn.
        std::memset(m, 0, static_cast<size_t>(runs.cols));
        for (int i = runs.first[static_cast<size_t>(y)]; i < runs.first[static_cast<size_t>(y) + 1];
             ++i)
            std::memset(m + runs.from[static_cast<size_t>(i)], 255,
                        static_cast<size_t>(runs.to[static_cast<size_t>(i)]
                                            - runs.from[static_cast<size_t>(i)]));
    }
    return mask;
}

} // namespace

// Lists the set pixels as spans from..to, with to one past the last. A row 0, 255, 255, 0, 255
// gives 1..3 and 4..5. Row y owns the entries first[y] up to first[y + 1], which are equal for an
// empty row; the extra entry pushed at the end closes the last row.
Runs maskRuns(const cv::Mat &mask)
{
    Runs runs;
    runs.rows = mask.rows;
    runs.cols = mask.cols;
    runs.first.reserve(static_cast<size_t>(mask.rows) + 1);
    for (int y = 0; y < mask.rows; ++y) {
        runs.first.push_back(static_cast<int>(runs.from.size()));
        const uchar *m = mask.ptr<uchar>(y);
        for (int x = nextSet(m, 0, mask.cols); x < mask.cols;) {
            const int end = nextClear(m, x, mask.cols);
            runs.from.push_back(x);
            runs.to.push_back(end);
            x = nextSet(m, end, mask.cols);
        }
    }
    runs.first.push_back(static_cast<int>(runs.from.size()));
    return runs;
}

// Labels the mask with 8-connectivity and fills stats in the layout of OpenCV's CC_STAT columns,
// one row per label with the background as label 0. Boxes and areas are gathered run by run
// instead of pixel by pixel.
int labelRegions(const cv::Mat &mask, cv::Mat &labels, cv::Mat &stats)
{
    const int n = cv::connectedComponents(mask, labels, 8, CV_32S);
    stats.create(n, cv::CC_STAT_MAX, CV_32S);
    for (int i = 0; i < n; ++i) {
        int *s = stats.ptr<int>(i);
        s[cv::CC_STAT_LEFT] = mask.cols;
        s[cv::CC_STAT_TOP] = mask.rows;
        s[cv::CC_STAT_WIDTH] = -1; // the last column until the widths are made
        s[cv::CC_STAT_HEIGHT] = -1; // the last row likewise
        s[cv::CC_STAT_AREA] = 0;
    }
    const auto run = [&](int label, int y, int from, int to) {
        int *s = stats.ptr<int>(label);
        s[cv::CC_STAT_LEFT] = std::min(s[cv::CC_STAT_LEFT], from);
        s[cv::CC_STAT_TOP] = std::min(s[cv::CC_STAT_TOP], y);
        s[cv::CC_STAT_WIDTH] = std::max(s[cv::CC_STAT_WIDTH], to - 1);
        // Rows are visited from the top down, so the latest y is the last row and needs no
        // maximum.
        s[cv::CC_STAT_HEIGHT] = y;
        s[cv::CC_STAT_AREA] += to - from;
    };
    for (int y = 0; y < mask.rows; ++y) {
        const uchar *m = mask.ptr<uchar>(y);
        const int *l = labels.ptr<int>(y);
        const uchar *end = m + mask.cols;
        for (const uchar *p = m; p < end;) {
            const bool set = *p != 0;
            const uchar *q = set ? std::find(p, end, uchar(0))
                                 : std::find_if(p, end, [](uchar v) { return v != 0; });
            const int from = static_cast<int>(p - m);
            // Pixels next to each other in a row share a label, so the label at the run's first
            // pixel stands for the whole run.
            run(set ? l[from] : 0, y, from, static_cast<int>(q - m));
            p = q;
        }
    }
    for (int i = 0; i < n; ++i) {
        int *s = stats.ptr<int>(i);
        // A fully set mask leaves the background without pixels; its start values are replaced by
        // zeros.
        if (s[cv::CC_STAT_AREA] == 0) {
            s[cv::CC_STAT_LEFT] = s[cv::CC_STAT_TOP] = s[cv::CC_STAT_WIDTH] = s[cv::CC_STAT_HEIGHT]
                = 0;
            continue;
        }
        // Turns the last column into a width: left 3 and last 7 give 7 - (3 - 1) = 5.
        s[cv::CC_STAT_WIDTH] -= s[cv::CC_STAT_LEFT] - 1;
        s[cv::CC_STAT_HEIGHT] -= s[cv::CC_STAT_TOP] - 1;
    }
    return n;
}

// Returns 0 when nothing is set, since the background doesn't compete. Of equal areas the lowest
// label stays, because a later one must be strictly larger.
int largestLabel(const cv::Mat &mask, cv::Mat &labels, cv::Mat &stats)
{
    const int n = labelRegions(mask, labels, stats);
    int largest = 0;
    for (int i = 1; i < n; ++i)
        if (largest == 0
            || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA))
            largest = i;
    return largest;
}

// Set pixels on the top, bottom, left and right border, in that order; a corner pixel counts for
// both of its borders. The mask needs at least one row and one column.
std::array<int, 4> borderTouch(const cv::Mat &mask)
{
    return { cv::countNonZero(mask.row(0)), cv::countNonZero(mask.row(mask.rows - 1)),
             cv::countNonZero(mask.col(0)), cv::countNonZero(mask.col(mask.cols - 1)) };
}

// All sizes are in pixels. In a frame of 800000 a box above 784000 or an area above 760000 is
// refused, and so is a region touching all four borders; touching three is accepted.
bool bookShaped(double box, int area, const std::array<int, 4> &touch, double frame)
{
    // A book may fill the frame as long as base shows about it somewhere.
    if (box > 0.98 * frame || area > 0.95 * frame)
        return false;
    return !(touch[0] > 0 && touch[1] > 0 && touch[2] > 0 && touch[3] > 0);
}

// Makes the same decisions as book() from OpenCV's labels, but leaves runs unfilled even when it
// cuts a region out.
Book bookByLabels(const cv::Mat &mask)
{
    Book out;
    out.region = mask;
    cv::Mat labels;
    cv::Mat stats;
    const int largest = largestLabel(mask, labels, stats);
    if (largest == 0)
        return out;
    const cv::Mat region = labels == largest;
    const int *s = stats.ptr<int>(largest);
    out.shaped
        = bookShaped(static_cast<double>(s[cv::CC_STAT_WIDTH]) * s[cv::CC_STAT_HEIGHT],
                     s[cv::CC_STAT_AREA], borderTouch(region), static_cast<double>(mask.total()));
    // The largest region holds all set pixels, so the mask itself already is the region.
    if (cv::countNonZero(mask) == s[cv::CC_STAT_AREA])
        return out;
    // If any region's box covers the whole frame, the mask is handed back whole, although shaped
    // was judged on the largest region.
    for (int i = 1; i < stats.rows; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT);
        const int y = stats.at<int>(i, cv::CC_STAT_TOP);
        if (x == 0 && y == 0 && x + stats.at<int>(i, cv::CC_STAT_WIDTH) == mask.cols
            && y + stats.at<int>(i, cv::CC_STAT_HEIGHT) == mask.rows)
            return out;
    }
    out.region = region;
    return out;
}

// Joins runs of neighbouring rows with a union-find table, measures each region and keeps the
// largest. The returned region shares the input's pixels when the mask is empty, has one region,
// or has a region spanning the frame. Runs are filled only when a region was really cut out.
Book book(const cv::Mat &mask)
{
    Book out;
    out.region = mask;
    const Runs runs = maskRuns(mask);
    const int n = static_cast<int>(runs.from.size());
    if (n == 0)
        return out;
    const auto at = [](const std::vector<int> &v, int i) { return v[static_cast<size_t>(i)]; };

    // Runs of neighbouring rows that touch (diagonally too) are one region; each region's
    // root is its first run.
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    for (int y = 1; y < runs.rows; ++y) {
        const int pEnd = at(runs.first, y);
        int p = at(runs.first, y - 1);
        for (int c = pEnd; c < at(runs.first, y + 1); ++c) {
            // Because to is one past the run, a value equal to the other run's from means a
            // diagonal touch: pixels 2..4 above (to = 5) meet a run starting at 5. Runs skipped
            // here end before this one begins, so they can't touch later runs of the row either; p
            // need not go back.
            while (p < pEnd && at(runs.to, p) < at(runs.from, c))
                ++p;
            for (int q = p; q < pEnd && at(runs.from, q) <= at(runs.to, c); ++q) {
                const int a = find(parent, q);
                const int b = find(parent, c);
                // The higher root is hung under the lower, so parents don't exceed their own
                // index, no cycle can form, and the root ends up as the region's first run.
                if (a != b)
                    parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
            }
        }
    }

    // Each region's area and box (left, top, one past right, one past bottom).
    std::vector<int> root(static_cast<size_t>(n));
    std::vector<int> area(static_cast<size_t>(n), 0);
    // Starts inside out, so the first run of a region sets all four sides.
    std::vector<cv::Vec4i> box(static_cast<size_t>(n), cv::Vec4i(runs.cols, runs.rows, 0, 0));
    for (int y = 0; y < runs.rows; ++y)
        for (int i = at(runs.first, y); i < at(runs.first, y + 1); ++i) {
            // Roots are read only after all rows are joined; before that, two parts of one region
            // could still have different roots.
            const int r = find(parent, i);
            root[static_cast<size_t>(i)] = r;
            area[static_cast<size_t>(r)] += at(runs.to, i) - at(runs.from, i);
            cv::Vec4i &b = box[static_cast<size_t>(r)];
            b[0] = std::min(b[0], at(runs.from, i));
            b[1] = std::min(b[1], y);
            b[2] = std::max(b[2], at(runs.to, i));
            b[3] = y + 1;
        }
    int largest = -1;
    int regions = 0;
    bool tie = false;
    bool spans = false;
    for (int r = 0; r < n; ++r) {
        if (root[static_cast<size_t>(r)] != r)
            continue;
        ++regions;
        const cv::Vec4i &b = box[static_cast<size_t>(r)];
        spans = spans || (b[0] == 0 && b[1] == 0 && b[2] == runs.cols && b[3] == runs.rows);
        // A larger region also clears a tie among smaller ones: areas 5, 5, 9 set the flag at the
        // second and drop it at the third.
        if (largest < 0 || area[static_cast<size_t>(r)] > area[static_cast<size_t>(largest)]) {
            largest = r;
            tie = false;
        } else if (area[static_cast<size_t>(r)] == area[static_cast<size_t>(largest)]) {
            tie = true;
        }
    }
    // Which of two largest regions alike is kept goes by connectedComponents' labels.
    if (tie)
        return bookByLabels(mask);

    Runs region;
    region.rows = runs.rows;
    region.cols = runs.cols;
    region.first.reserve(static_cast<size_t>(runs.rows) + 1);
    std::array<int, 4> touch { 0, 0, 0, 0 };
    for (int y = 0; y < runs.rows; ++y) {
        region.first.push_back(static_cast<int>(region.from.size()));
        for (int i = at(runs.first, y); i < at(runs.first, y + 1); ++i) {
            if (root[static_cast<size_t>(i)] != largest)
                continue;
            const int from = at(runs.from, i);
            const int to = at(runs.to, i);
            region.from.push_back(from);
            region.to.push_back(to);
            // Gives the counts borderTouch would: pixels for the top and bottom rows, and for the
            // sides one per row, as a row has at most one run starting at 0 and one ending at the
            // last column.
            touch[0] += y == 0 ? to - from : 0;
            touch[1] += y == runs.rows - 1 ? to - from : 0;
            touch[2] += from == 0;
            touch[3] += to == runs.cols;
        }
    }
    region.first.push_back(static_cast<int>(region.from.size()));
    const cv::Vec4i &b = box[static_cast<size_t>(largest)];
    out.shaped
        = bookShaped(static_cast<double>(b[2] - b[0]) * (b[3] - b[1]),
                     area[static_cast<size_t>(largest)], touch, static_cast<double>(mask.total()));
    if (regions == 1 || spans)
        return out;
    out.region = runsMask(region);
    out.runs = std::move(region);
    return out;
}

// Clears box-like things that stick in from a border, and optionally returns them as a mask of
// their own. If none is found, the result shares the input's pixels and boxes stays empty.
cv::Mat withoutEdgeThings(const cv::Mat &mask, cv::Mat *boxes)
{
    cv::Mat out = mask;
    if (boxes != nullptr)
        boxes->release();
    const int rows = mask.rows;
    const int cols = mask.cols;
    if (rows < 8 || cols < 8)
        return out;
    // Each border more than half set: a light desk about the book, not things beside it (a
    // ruler down one side and an arm reaching another touch all four).
    const std::array<int, 4> touch = borderTouch(mask);
    if (2 * touch[0] > cols && 2 * touch[1] > cols && 2 * touch[2] > rows && 2 * touch[3] > rows)
        return out;
    // Border b: pixel (along i, depth d) from the top, bottom, left and right borders.
    const auto pixel = [&](int b, int i, int d) -> cv::Point {
        switch (b) {
        case 0:
            return { i, d };
        case 1:
            return { i, rows - 1 - d };
        case 2:
            return { d, i };
        default:
            return { cols - 1 - d, i };
        }
    };
    for (int b = 0; b < 4; ++b) {
        const int along = b < 2 ? cols : rows;
        const int deepest = (b < 2 ? rows : cols) / 4;
        // Reads the input and not the copy being cleared, so what is removed at one border doesn't
        // alter the runs found at the next.
        const auto set = [&](int i, int d) {
            const cv::Point p = pixel(b, i, d);
            return mask.at<uchar>(p) != 0;
        };
        const auto count = [&](int from, int to, int d) {
            int n = 0;
            for (int i = from; i < to; ++i)
                n += set(i, d);
            return n;
        };
        // The border's runs, each with the depth to which its every line is (almost) all set,
        // and whether it is a box of some depth that ends: beyond it at most half is set (a
        // book touching it).
        struct Run
        {
            int from;
            int to;
            int depth;
            bool box;
        };
        std::vector<Run> runs;
        for (int from = 0; from < along;) {
            if (!set(from, 0)) {
                ++from;
                continue;
            }
            int to = from;
            while (to < along && set(to, 0))
                ++to;
            const int n = to - from;
            int depth = 0;
            // A line counts as full from 95 % on: 38 of 40 pixels pass, while a run shorter than
            // 20 must be set completely. Depth ends as the number of full lines, or deepest + 1
            // when the thing reaches beyond a quarter of the frame, which the test below refuses.
            while (depth <= deepest && 20 * count(from, to, depth) >= 19 * n)
                ++depth;
            // The line at depth itself may be partly set, as a ragged end; the one after it
            // decides, capped at deepest so that the limit isn't passed.
            const bool box = n >= 4 && depth >= 2 && depth <= deepest
                && 2 * count(from, to, std::min(depth + 1, deepest)) <= n;
            runs.push_back({ from, to, depth, box });
            from = to;
        }
        // A run set at least as deep as a box a few pixels beside it is a piece of that box,
        // cleared to its depth: a ruler's ticks split its run along the border, and a hand
        // reaching in across it sets the lines beyond the pieces it covers.
        for (bool grown = true; grown;) {
            grown = false;
            for (size_t k = 0; k < runs.size(); ++k) {
                Run &r = runs[k];
                // For k = 0, k - 1 wraps to the largest size_t and is refused by the range test,
                // like k + 1 at the end.
                for (size_t j : { k - 1, k + 1 }) {
                    if (r.box || j >= runs.size() || !runs[j].box)
                        continue;
                    const Run &o = runs[j];
                    // The maximum is the number of clear pixels between the two runs. Beside a box
                    // 12 deep, a piece needs a depth of at least 10 and a gap of at most 3.
                    if (r.depth + 2 >= o.depth && std::max(o.from - r.to, r.from - o.to) <= 3) {
                        r.depth = std::min(r.depth, o.depth);
                        r.box = true;
                        grown = true;
                    }
                }
            }
        }
        for (const Run &r : runs) {
            if (!r.box)
                continue;
            // The copy is made at the first box found, so the caller's mask is left unchanged.
            if (out.data == mask.data) {
                out = mask.clone();
                if (boxes != nullptr)
                    *boxes = cv::Mat::zeros(mask.size(), CV_8UC1);
            }
            for (int d = 0; d <= r.depth; ++d)
                for (int i = std::max(0, r.from - 1); i < std::min(along, r.to + 1); ++i) {
                    out.at<uchar>(pixel(b, i, d)) = 0;
                    if (boxes != nullptr && d < r.depth && i >= r.from && i < r.to)
                        boxes->at<uchar>(pixel(b, i, d)) = 255;
                }
        }
    }
    return out;
}

// Sets everything between the topmost and the lowest set pixel of each column, closing holes and
// gaps in a copy of the region.
cv::Mat columnsFilled(const cv::Mat &region)
{
    cv::Mat out = region.clone();
    const int rows = region.rows;
    const int cols = region.cols;
    std::vector<int> top(static_cast<size_t>(cols), rows);
    std::vector<int> bottom(static_cast<size_t>(cols), -1);
    for (int y = 0; y < rows; ++y) {
        const uchar *m = region.ptr<uchar>(y);
        const int first = nextSet(m, 0, cols);
        if (first == cols)
            continue;
        for (int x = first; x < cols;) {
            const int end = nextClear(m, x, cols);
            for (int c = x; c < end; ++c) {
                top[static_cast<size_t>(c)] = std::min(top[static_cast<size_t>(c)], y);
                bottom[static_cast<size_t>(c)] = y;
            }
            x = nextSet(m, end, cols);
        }
    }
    // An empty column has top = rows and bottom = -1 and is skipped. The bottom pixel is already
    // set, so the loop stops before it.
    for (int x = 0; x < cols; ++x)
        for (int y = top[static_cast<size_t>(x)]; y < bottom[static_cast<size_t>(x)]; ++y)
            out.ptr<uchar>(y)[x] = 255;
    return out;
}

// Keeps whole connected pieces of lines, provided at least one pixel lies more than reach from the
// region, measured in a square. With reach 3 a piece that strays 4 columns away is kept entirely,
// including its part over the region. Both masks must have the same size.
cv::Mat piecesBeyond(const cv::Mat &lines, const cv::Mat &region, int reach)
{
    cv::Mat out = cv::Mat::zeros(lines.size(), CV_8UC1);
    cv::Mat labels;
    const int n = cv::connectedComponents(lines, labels, 8, CV_32S);
    if (n <= 1)
        return out;
    cv::Mat near;
    cv::dilate(region, near,
               cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * reach + 1, 2 * reach + 1)));
    // Entry 0 stays 0 because background pixels are passed over below, so the background comes out
    // black.
    std::vector<uchar> beyond(static_cast<size_t>(n), 0);
    for (int y = 0; y < lines.rows; ++y) {
        const int *l = labels.ptr<int>(y);
        const uchar *m = near.ptr<uchar>(y);
        for (int x = 0; x < lines.cols; ++x)
            if (l[x] != 0 && m[x] == 0)
                beyond[static_cast<size_t>(l[x])] = 1;
    }
    for (int y = 0; y < lines.rows; ++y) {
        const int *l = labels.ptr<int>(y);
        uchar *o = out.ptr<uchar>(y);
        for (int x = 0; x < lines.cols; ++x)
            o[x] = beyond[static_cast<size_t>(l[x])] != 0 ? 255 : 0;
    }
    return out;
}

// Paints grey wherever no run lies within margin rows and columns, and marks those pixels 255 in
// beside. The picture must have three 8-bit channels and be at least as large as the run table's
// frame.
void paintBeside(const Runs &runs, int margin, cv::Mat &picture, int grey, cv::Mat *beside)
{
    const int rows = runs.rows;
    const int cols = runs.cols;
    if (beside != nullptr)
        beside->create(rows, cols, CV_8UC1);
    // Per column, how many runs of the rows within margin reach it when each is widened by
    // margin to either side (those of a row that then overlap made one).
    std::vector<ushort> counts(static_cast<size_t>(cols), 0);
    // Adds or removes one row. Widened runs that meet are merged, so a row counts once per column:
    // with margin 2, runs 3..5 and 8..10 become 1..12. Counts thus stay at or below 2 * margin +
    // 1, which has to fit a ushort, and removal must use the same margin as adding.
    const auto count = [&](int y, int add) {
        int i = runs.first[static_cast<size_t>(y)];
        const int end = runs.first[static_cast<size_t>(y) + 1];
        while (i < end) {
            const int from = std::max(0, runs.from[static_cast<size_t>(i)] - margin);
            int to = std::min(cols, runs.to[static_cast<size_t>(i)] + margin);
            for (++i; i < end && runs.from[static_cast<size_t>(i)] - margin <= to; ++i)
                to = std::min(cols, runs.to[static_cast<size_t>(i)] + margin);
            ushort *c = counts.data();
            for (int x = from; x < to; ++x)
                c[x] = static_cast<ushort>(c[x] + add);
        }
    };
    // Preloads all but the last row of the first window. With margin 2, rows 0 and 1 are counted
    // here, row 0 adds row 2, and row 3 adds row 5 and drops row 0.
    for (int y = 0; y < std::min(margin, rows); ++y)
        count(y, 1);
    for (int y = 0; y < rows; ++y) {
        if (y + margin < rows)
            count(y + margin, 1);
        if (y - margin - 1 >= 0)
            count(y - margin - 1, -1);
        uchar *p = picture.ptr<uchar>(y);
        uchar *b = beside != nullptr ? beside->ptr<uchar>(y) : nullptr;
        if (b != nullptr)
            std::memset(b, 0, static_cast<size_t>(cols));
        for (int x = nextUncounted(counts.data(), 0, cols); x < cols;) {
            const int end = nextCounted(counts.data(), x, cols);
            std::memset(p + 3 * x, grey, 3 * static_cast<size_t>(end - x));
            if (b != nullptr)
                std::memset(b + x, 255, static_cast<size_t>(end - x));
            x = nextUncounted(counts.data(), end, cols);
        }
    }
}

// For each column whose hit is negative, stores the first of the rows from, from + step, ... that
// is brighter than level. Columns with a hit of 0 or more are left alone, so the caller must
// preset hits; a column without a bright row keeps its negative value. A negative step searches
// upwards, and all count rows must lie inside the mask.
void firstOver(const cv::Mat &mask, int from, int step, int count, int level, int *hits)
{
    const int cols = mask.cols;
    // A level below 0 becomes 0 and one above 255 becomes 255, which no pixel exceeds.
    const uchar limit = cv::saturate_cast<uchar>(level);
    int j = 0;
#if CV_SIMD128
    const cv::v_uint8x16 over = cv::v_setall_u8(limit);
    for (; j + 16 <= cols; j += 16) {
        // One bit per column that is still searching; the row loop stops early once all 16 have
        // their hit.
        unsigned open = 0;
        for (int k = 0; k < 16; ++k)
            open |= (hits[j + k] < 0 ? 1u : 0u) << k;
        for (int n = 0, r = from; n < count && open != 0; ++n, r += step) {
            const cv::v_uint8x16 v = cv::v_load(mask.ptr<uchar>(r) + j);
            // Masking with open keeps a later bright row from overwriting the first hit.
            unsigned hit = static_cast<unsigned>(cv::v_signmask(v > over)) & open;
            open &= ~hit;
            // Visits the set bits from the lowest: 0110 writes column 1, becomes 0100, and writes
            // column 2.
            for (; hit != 0; hit &= hit - 1)
                hits[j + __builtin_ctz(hit)] = r;
        }
    }
#endif
    // Handles the last columns, fewer than 16, or all of them where SIMD is unavailable, by the
    // same rule.
    for (; j < cols; ++j)
        for (int n = 0, r = from; n < count && hits[j] < 0; ++n, r += step)
            if (mask.ptr<uchar>(r)[j] > limit)
                hits[j] = r;
}

} // namespace bookregion
