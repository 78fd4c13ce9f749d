// The book mask, and the two adjustments of the page curves before unrolling: by the tilt of
// a printed text line, and (pages without one) by the book's outline.
#include "fingers/bookdetectfun.h"

#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kSlopeCap = 0.019f; // largest text-line slope, rows per column
// The text line is measured on the photo at half size, with limits in pixels made for photos
// of this many columns or more. A smaller photo's print is too small there (a line's
// lowercase runs under the 7 rows a column must hold), so it is measured at full size.
constexpr int kHalvedFrom = 2500;

// 2499 columns give 1.0 and 2500 give 0.5. The caller converts its coordinates with this value and
// the measuring method resizes by it, so both must pass the same photo's column count.
double measureScale(int columns)
{
    return columns < kHalvedFrom ? 1.0 : 0.5;
}

// A half-open span of rows: start 10 and end 18 cover rows 10 to 17, with height 8 and centre 14.
struct Run
{
    int start;
    int end;
    int centre() const { return (start + end) / 2; }
    int height() const { return end - start; }
};

// The curves run a few columns past the book's outer side, where no edge is found (-1): there
// the edge keeps its distance from the curve that the nearest found columns show (their
// median: a turned book's corner may meet the first of them on its side), so the border goes
// on along the page's surface rather than reading row -1. Misses between found columns stay.
void extendPastBookEnds(std::vector<float> *edge, const std::vector<SPACEPoint> &curve)
{
    // At most this many found columns vote on the gap at each end. Columns still at -1 are passed
    // over and do not use up a vote.
    constexpr int kNearest = 17;
    std::vector<float> &e = *edge;
    const int n = static_cast<int>(std::min(e.size(), curve.size()));
    auto gapNear = [&](int from, int step) {
        std::vector<float> gaps;
        for (int i = from; i >= 0 && i < n && static_cast<int>(gaps.size()) < kNearest; i += step)
            if (e[static_cast<size_t>(i)] >= 0.0f)
                gaps.push_back(curve[static_cast<size_t>(i)].y - e[static_cast<size_t>(i)]);
        // The start column a or b is a found one, so gaps holds at least one value and the median
        // exists.
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        return gaps[gaps.size() / 2];
    };
    int a = 0;
    while (a < n && e[static_cast<size_t>(a)] < 0.0f)
        ++a;
    // Without a single found column there is no gap to carry on, and the -1 entries stay for the
    // caller to count as breaks.
    if (a == n)
        return;
    int b = n - 1;
    // Needs no bounds test: column a is known to be found, so the walk down ends there at the
    // latest.
    while (e[static_cast<size_t>(b)] < 0.0f)
        --b;
    if (a > 0) {
        // With a median gap of 40, a curve at row 500 gets its edge at row 460.
        const float gap = gapNear(a, 1);
        for (int i = 0; i < a; ++i)
            e[static_cast<size_t>(i)] = curve[static_cast<size_t>(i)].y - gap;
    }
    if (b < n - 1) {
        const float gap = gapNear(b, -1);
        for (int i = b + 1; i < n; ++i)
            e[static_cast<size_t>(i)] = curve[static_cast<size_t>(i)].y - gap;
    }
}

} // namespace

// Fills the outlines of everything brighter than grey 30, so dark print inside a page is white in
// the mask too. All pieces with both box sides over 300 pixels are filled, as a book may fall into
// several. A picture without contours gives an all-black mask.
cv::Mat BookDetectFun::calBookIMGBinary(cv::Mat photo)
{
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, grey, 30, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(grey, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::Mat mask = cv::Mat::zeros(photo.size(), CV_8UC1);
    bool filled = false;
    for (size_t i = 0; i < contours.size(); ++i) {
        const cv::RotatedRect r = RotatedBox::minAreaRect(contours[i]);
        if (r.size.width > 300 && r.size.height > 300) {
            cv::drawContours(mask, contours, static_cast<int>(i), cv::Scalar(255), -1, 8);
            filled = true;
        }
    }
    // No piece was large enough, so the longest outline is used alone. Point count stands for
    // length only because CHAIN_APPROX_NONE keeps all outline points; a simplified chain would
    // give a large rectangle as few points as a small one.
    if (!filled && !contours.empty()) {
        size_t most = 0;
        for (size_t i = 1; i < contours.size(); ++i)
            if (contours[i].size() > contours[most].size())
                most = i;
        cv::drawContours(mask, contours, static_cast<int>(most), cv::Scalar(255), -1, 8);
    }
    return mask;
}

// Rebuilds one page's screen curves from its spread curves and depths, then shears them by the
// slope of a printed line. It must run before accordBookborderAdjustRedLine_N, which works only on
// pages whose flag is false; this method clears the flag but does not set it, so the caller has to
// start with it true.
void BookDetectFun::accordCenterAdjustRedLine(cv::Mat photo, cv::Mat bookMask, CenterLineInfo,
                                              CurveLinePostion *curves, bool *pageFlags,
                                              bool leftPage)
{
    SpaceCurves &screen = leftPage ? curves->leftScreenLines : curves->rightScreenLines;
    const SpaceCurves &spread = leftPage ? curves->leftSpreadLines : curves->rightSpreadLines;
    const std::vector<float> &depths = leftPage ? curves->leftDepths : curves->rightDepths;
    if (screen.empty() || screen[0].empty())
        return;
    // Takes mask coordinates to the picture the slope is measured on. A photo of 4608 x 3456 with
    // a mask of 1728 rows gives 2 * 0.5 = 1. The same ratio serves columns, so mask and photo must
    // have the same proportions.
    const float ratio = static_cast<float>(static_cast<double>(photo.rows) / bookMask.rows
                                           * measureScale(photo.cols));
    // The principal-point row scaled to the mask. cy is calibrated at the machine type's own
    // working height: a fixed 1728 (type 0's) puts the rows' centre of scaling 93 rows too
    // high for type 1 and 113 too low for type 2, and the rebuilt curves bow with the depth.
    const double height = workHeight > 0.0 ? workHeight : bookMask.rows;
    const float m = static_cast<float>(cy * bookMask.rows / height);
    // The slope is rows per column and both axes are scaled alike, so s holds in mask coordinates
    // without conversion.
    const float s = accordCenterAdjustRedLine_ByPublish(
        photo, m * ratio, static_cast<int>(screen[0].front().x * ratio),
        static_cast<int>(screen[0].back().x * ratio));
    // Zero means no line could be measured, or an exactly level one; either way the page goes on
    // to the outline adjustment. The curves are still rebuilt below, just without shear.
    if (s == 0.0f)
        pageFlags[leftPage ? 0 : 1] = false;
    SpaceCurves rebuilt(spread.size());
    for (size_t t = 0; t < spread.size() && t < screen.size(); ++t) {
        if (spread[t].empty())
            continue;
        const size_t n = std::min({ spread[t].size(), screen[t].size(), depths.size() });
        // Height of the curve above the principal-point row, taken from its first point and used
        // for the whole curve.
        const float d = m - spread[t].front().y;
        rebuilt[t].reserve(n);
        for (size_t i = 0; i < n; ++i) {
            // Perspective: the height shrinks as depth grows. With m 800, a spread row of 500,
            // refDepth 1000 and depth 1200, d is 300, g is 250 and the point lands on row 550.
            const float g = static_cast<float>(refDepth * d / depths[i]);
            // The shear pivots at the spine, which is the left page's last point and the right
            // page's first. With s = 0.01 and 1000 points, the left page's outer point rises 10
            // rows, while the right page's outer point sinks by about as much, so both slope down
            // to the right.
            const float v = leftPage ? g + static_cast<float>(spread[t].size() - i) * s
                                     : g - static_cast<float>(i) * s;
            rebuilt[t].push_back({ screen[t][i].x, m - v, screen[t][i].z });
        }
    }
    // Replaced only at the end because x and z are read from the old curves. A curve whose spread
    // line is empty becomes empty here.
    screen = rebuilt;
}

// Measures the slope of one printed line near row centre, in rows per column, positive when it
// falls to the right. centre and the columns are in the measured picture's coordinates, already
// halved for a large photo. Any step that finds too little to measure returns 0.
float BookDetectFun::accordCenterAdjustRedLine_ByPublish(cv::Mat photo, float centre, int firstCol,
                                                         int lastCol)
{
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    if (measureScale(photo.cols) != 1.0)
        cv::resize(grey, grey, cv::Size(photo.cols / 2, photo.rows / 2), 0, 0, cv::INTER_LINEAR);
    // From here on the value 255 counts as ink.
    imageDellFun1.localBinary(grey, grey, 0, 11, 15);
    // The band is cut to the picture.
    const int r0 = std::max(static_cast<int>(centre - 60), 0);
    const int r1 = std::min(static_cast<int>(centre + 60), grey.rows);
    const int c0 = std::max(firstCol, 0);
    const int c1 = std::min(lastCol, grey.cols);
    if (r0 >= r1 || c0 >= c1)
        return 0.0f;
    const cv::Mat band = grey(cv::Range(r0, r1), cv::Range(c0, c1));
    // The one or two columns left over by the division belong to no third and are not searched for
    // runs.
    const int w = band.cols / 3;
    if (w == 0)
        return 0.0f;

    // Runs of rows holding ink in each third.
    std::vector<Run> runs[3];
    for (int k = 0; k < 3; ++k) {
        std::vector<int> counts;
        imageDellFun1.verticalProject(band(cv::Range::all(), cv::Range(k * w, (k + 1) * w)),
                                      &counts, 255);
        int start = -1;
        for (int r = 0; r < static_cast<int>(counts.size()); ++r) {
            const bool ink = counts[static_cast<size_t>(r)] >= 5;
            if (ink && start < 0)
                start = r;
            if (!ink && start >= 0) {
                // A run touching the band's first row is dropped since its line may be cut off
                // there. One still open at the last row is never closed and so is dropped as well.
                // Runs under 5 rows are too thin for text.
                if (start != 0 && r - start >= 5)
                    runs[k].push_back({ start, r });
                start = -1;
            }
        }
    }

    // Chains of runs at about the same height across the thirds.
    std::vector<std::vector<cv::Point>> chains; // (third, run index)
    std::vector<bool> marked[3];
    for (int k = 0; k < 3; ++k)
        marked[k].assign(runs[k].size(), false);
    // A chain starts at a run no earlier chain has used and takes the first fitting run in each
    // following third. Each link is compared with the one before it, so a tilted line can drift:
    // centres 50, 57 and 64 chain although the ends differ by 14.
    for (int k = 0; k < 3; ++k)
        for (size_t j = 0; j < runs[k].size(); ++j) {
            if (marked[k][j])
                continue;
            std::vector<cv::Point> chain { cv::Point(k, static_cast<int>(j)) };
            Run current = runs[k][j];
            for (int next = k + 1; next < 3; ++next) {
                bool found = false;
                for (size_t i = 0; i < runs[next].size(); ++i) {
                    const Run &r = runs[next][i];
                    if (std::abs(r.centre() - current.centre()) <= 7
                        && std::abs(r.height() - current.height()) <= 9) {
                        chain.emplace_back(next, static_cast<int>(i));
                        marked[next][i] = true;
                        current = r;
                        found = true;
                        break;
                    }
                }
                // A chain cannot skip a third; a line missing in the middle gives separate chains.
                if (!found)
                    break;
            }
            chains.push_back(chain);
        }
    if (chains.empty())
        return 0.0f;
    size_t chosen = 0;
    size_t longest = 0;
    int distance = 100000;
    for (size_t c = 0; c < chains.size(); ++c) {
        // Length comes first: a longer chain takes over whatever its distance from row 60.
        if (chains[c].size() > longest) {
            chosen = c;
            longest = chains[c].size();
        }
        if (chains[c].size() == longest) {
            const Run &head = runs[chains[c][0].x][static_cast<size_t>(chains[c][0].y)];
            const int e = std::abs(head.centre() - 60);
            if (e < distance)
                chosen = c;
            distance = std::min(distance, e);
        }
    }

    // Only the chosen line is copied, with up to 2 spare rows above and below, so that
    // neighbouring lines cannot widen the column extents measured next. A run of rows 10 to 17
    // copies rows 8 to 19.
    cv::Mat line = cv::Mat::zeros(band.size(), CV_8UC1);
    for (const cv::Point &link : chains[chosen]) {
        const Run &r = runs[link.x][static_cast<size_t>(link.y)];
        const cv::Range rows(std::max(r.start - 2, 0), std::min(r.end + 2, band.rows));
        const cv::Range cols(link.x * w, (link.x + 1) * w);
        band(rows, cols).copyTo(line(rows, cols));
    }
    // Thickens strokes by a pixel on each side, which joins small breaks before the columns are
    // measured.
    cv::dilate(line, line, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));

    std::vector<int> top(static_cast<size_t>(line.cols), -1),
        bottom(static_cast<size_t>(line.cols), -1);
    for (int x = 0; x < line.cols; ++x) {
        int t = -1, b = -1;
        for (int y = 0; y < line.rows; ++y)
            if (line.at<uchar>(y, x) == 255) {
                if (t < 0)
                    t = y;
                b = y;
            }
        // Columns with a smaller extent, such as those crossing only a dash or dot, stay at -1 and
        // do not count as text.
        if (t >= 0 && b - t >= 7) {
            top[static_cast<size_t>(x)] = t;
            bottom[static_cast<size_t>(x)] = b;
        }
    }
    std::vector<cv::Point2f> points;
    std::vector<int> heights;
    if (line.cols > 40) {
        int p = 20;
        while (p < line.cols - 20) {
            // The window is anchored on text at both ends. After a point the centre moves 11
            // columns, so windows overlap; without one it moves a single column to find the next
            // start.
            if (top[static_cast<size_t>(p - 20)] >= 0 && top[static_cast<size_t>(p + 20)] >= 0) {
                int t = 100000, b = -1;
                for (int x = p - 20; x < p + 20; ++x)
                    if (top[static_cast<size_t>(x)] >= 0) {
                        t = std::min(t, top[static_cast<size_t>(x)]);
                        b = std::max(b, bottom[static_cast<size_t>(x)]);
                    }
                // The middle of the window's envelope: a top of 30 and a bottom of 50 give row 40.
                // Taking 40 columns together evens out the shapes of single letters.
                points.emplace_back(static_cast<float>(p), (t + b) * 0.5f);
                heights.push_back(b - t);
                p += 11;
            } else {
                p += 1;
            }
        }
    }
    if (points.empty())
        return 0.0f;
    float mean = 0.0f;
    for (int h : heights)
        mean += static_cast<float>(h);
    mean /= static_cast<float>(heights.size());
    // Windows with an unusual height are left out because tall strokes shift their middle. Heights
    // 20, 20, 20, 20 and 25 have mean 21: the four stay and the 25 goes.
    std::vector<cv::Point2f> kept;
    for (size_t i = 0; i < points.size(); ++i)
        if (std::fabs(static_cast<float>(heights[i]) - mean) < 2.0f)
            kept.push_back(points[i]);
    if (kept.size() < 3)
        return 0.0f;
    // A long base keeps the slope steady: over 250 columns, one row of error already changes it by
    // 0.004.
    const float dx = kept.back().x - kept.front().x;
    if (std::fabs(dx) <= 250.0f)
        return 0.0f;
    // Only the first and last kept points set the slope: 12 rows over 1000 columns give 0.012. A
    // steeper one is cut to the cap with its sign kept, so 0.025 becomes 0.019.
    const float slope = (kept.back().y - kept.front().y) / dx;
    if (std::fabs(slope) > kSlopeCap)
        return slope > 0 ? kSlopeCap : -kSlopeCap;
    return slope;
}

// Fits the outermost curves of pages without a measured text line to the book's outline. The mask
// is turned to match the curves, the outline is searched from just outside the book's box, and the
// curves move only when both borders were found cleanly enough.
void BookDetectFun::accordBookborderAdjustRedLine_N(cv::Mat bookMask, cv::RotatedRect box,
                                                    cv::Point2f imageSpine, CenterLineInfo spine,
                                                    CurveLinePostion *curves, bool *pageFlags)
{
    // Below -45 degrees the box's width is the side nearer the vertical, so it serves as the
    // book's height.
    const int H
        = box.angle < -45.0f ? static_cast<int>(box.size.width) : static_cast<int>(box.size.height);
    const cv::Point2f centre(static_cast<float>(spine.centerPt.x),
                             static_cast<float>(spine.centerPt.y));
    // Each page has its own tilt, so the mask is turned once per page about the spine. The left
    // part of the first result then replaces that of the second, giving one picture in which both
    // pages are upright.
    const cv::Mat leftImage
        = imageDellFun1.imageRotate(bookMask, spine.centerDegree + spine.leftPageDegree, centre);
    cv::Mat composite
        = imageDellFun1.imageRotate(bookMask, spine.centerDegree + spine.rightPageDegree, centre);
    // A spine outside the picture would make the column ranges invalid; at 0 nothing is taken from
    // the left picture.
    const int split = std::clamp(spine.centerPt.x, 0, composite.cols);
    leftImage(cv::Range::all(), cv::Range(0, split))
        .copyTo(composite(cv::Range::all(), cv::Range(0, split)));
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    // Erosion then dilation removes white specks thinner than 3 pixels; one lying outside the book
    // would otherwise be the first hit of the edge search.
    cv::erode(composite, composite, square);
    cv::dilate(composite, composite, square);

    const cv::Point2f c = mathFun1.pointReverseRatito(
        box.center, imageSpine, static_cast<float>(mathFun1.degree2Radian(-spine.centerDegree)));
    // Both searches begin 30 rows outside the box: a centre at row 800 and H 1000 give rows 270
    // and 1330.
    int rows[2] = { static_cast<int>(c.y - H / 2 - 30), static_cast<int>(c.y + H / 2 + 30) };
    for (int page = 0; page < 2; ++page) {
        const bool leftPage = page == 0;
        // A flag still true means the text line has already set this page's tilt.
        if (pageFlags[page])
            continue;
        const SpaceCurves &screen = leftPage ? curves->leftScreenLines : curves->rightScreenLines;
        if (screen.empty() || screen[0].empty())
            continue;
        std::vector<float> upper(screen[0].size()), lower(screen[0].size());
        // The two methods take the arrays in opposite order: upper first here, lower first in
        // calAllLineShift.
        if (calDiffBookBorderWithLastLine_N(composite, rows, upper.data(), lower.data(), 0, curves,
                                            leftPage))
            calAllLineShift(curves, lower.data(), upper.data(), leftPage);
    }
}

// Measures how far the last curve lies from the book's upper edge and the first curve from its
// lower edge. On true the arrays hold deviations from the mean distance; on false they hold raw
// distances and must not be used as shifts. Each clean border stores its mean gap even when the
// other one fails.
bool BookDetectFun::calDiffBookBorderWithLastLine_N(cv::Mat mask, int *searchRows, float *upperDiff,
                                                    float *lowerDiff, int, CurveLinePostion *curves,
                                                    bool leftPage)
{
    const SpaceCurves &screen = leftPage ? curves->leftScreenLines : curves->rightScreenLines;
    const std::vector<SPACEPoint> &first = screen.front();
    const std::vector<SPACEPoint> &last = screen.back();
    // The arrays hold one entry per point of curve 0; every page curve has as many points.
    const int n = static_cast<int>(std::min(last.size(), first.size()));
    const int upper = std::max(searchRows[0], 0);
    const int lower = searchRows[1] < mask.rows ? searchRows[1] : mask.rows - 1;
    auto maskAt = [&](int r, int x) {
        return r >= 0 && r < mask.rows && x >= 0 && x < mask.cols && mask.at<uchar>(r, x) != 0;
    };
    std::vector<float> U(static_cast<size_t>(n), -1.0f), L(static_cast<size_t>(n), -1.0f);
    for (int i = 0; i < n; ++i) {
        const int xu = static_cast<int>(last[static_cast<size_t>(i)].x);
        // The first white pixel going inwards is the edge. The search gives up after 150 rows and
        // leaves -1.
        for (int r = upper; r < upper + 150; ++r)
            if (maskAt(r, xu)) {
                U[static_cast<size_t>(i)] = static_cast<float>(r);
                break;
            }
        const int xl = static_cast<int>(first[static_cast<size_t>(i)].x);
        for (int r = lower; r > lower - 150; --r)
            if (maskAt(r, xl)) {
                L[static_cast<size_t>(i)] = static_cast<float>(r);
                break;
            }
    }
    // Filling comes before smoothing: the median would otherwise mix the -1 entries with real
    // rows, and negative samples count as breaks below.
    extendPastBookEnds(&U, last);
    extendPastBookEnds(&L, first);
    mathFun1.smoothArray_Median(U.data(), n, 17);
    mathFun1.smoothArray_Median(L.data(), n, 17);
    // Compares every third column with the next sample. A jump from row 300 to 306 is a break, one
    // to 305 is not. The bound keeps 3k + 3 below n, and a curve with fewer than 6 points gives no
    // breaks.
    auto breaks = [&](const std::vector<float> &a) {
        int count = 0;
        for (int k = 0; k <= n / 3 - 2; ++k) {
            const int v = static_cast<int>(a[static_cast<size_t>(3 * k)]);
            if (v < 0 || std::abs(v - static_cast<int>(a[static_cast<size_t>(3 * k + 3)])) > 5)
                ++count;
        }
        return count;
    };
    const int upperBreaks = breaks(U);
    const int lowerBreaks = breaks(L);
    float upperMean = 0.0f, lowerMean = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Positive where the curve lies below the edge: row 330 against an edge at 300 gives 30.
        upperDiff[i] = last[static_cast<size_t>(i)].y - U[static_cast<size_t>(i)];
        lowerDiff[i] = first[static_cast<size_t>(i)].y - L[static_cast<size_t>(i)];
        upperMean += upperDiff[i];
        lowerMean += lowerDiff[i];
    }
    if (n > 0) {
        upperMean /= static_cast<float>(n);
        lowerMean /= static_cast<float>(n);
    }
    if (upperBreaks <= 2)
        (leftPage ? curves->leftTopBorderGap : curves->rightTopBorderGap) = upperMean;
    if (lowerBreaks <= 2)
        (leftPage ? curves->leftBottomBorderGap : curves->rightBottomBorderGap) = lowerMean;
    if (upperBreaks > 2 || lowerBreaks > 2)
        return false;
    // Removing the mean leaves only the difference in shape, so the margin to the edge survives
    // the shift. Distances 30, 34 and 26 become 0, 4 and -4.
    for (int i = 0; i < n; ++i) {
        upperDiff[i] -= upperMean;
        lowerDiff[i] -= lowerMean;
    }
    return true;
}

// Moves only the first and last curves; those between keep their place. The page must have at
// least one curve, and both arrays need an entry for each shifted point.
void BookDetectFun::calAllLineShift(CurveLinePostion *curves, float *lowerDiff, float *upperDiff,
                                    bool leftPage)
{
    SpaceCurves &screen = leftPage ? curves->leftScreenLines : curves->rightScreenLines;
    const int n = static_cast<int>(std::min(screen.back().size(), screen.front().size()));
    std::vector<float> lower(lowerDiff, lowerDiff + n), upper(upperDiff, upperDiff + n);
    // Smoothed twice, on copies, so that small steps in the outline do not reach the curves as
    // ripples.
    for (std::vector<float> *a : { &lower, &upper }) {
        mathFun1.GaussianSmooth(a->data(), n, 5.0f);
        mathFun1.GaussianSmooth(a->data(), n, 25.0f);
    }
    for (int i = 0; i < n; ++i) {
        // A deviation of 4 means the point sits 4 rows further down from the edge than average, so
        // it moves up by 4.
        screen.front()[static_cast<size_t>(i)].y -= lower[static_cast<size_t>(i)];
        screen.back()[static_cast<size_t>(i)].y -= upper[static_cast<size_t>(i)];
    }
}
