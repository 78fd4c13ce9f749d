/*
 * Extends broken laser lines in the red mask by following the red light in the laser picture
 * outwards from the ends of the larger blobs. For each end, redLineDetectEnhance sets a column
 * limit, asks targetPoint for a mask pixel that the trace should meet, and steps column by column
 * with getMaxRedPosition choosing the row. The finished path is judged by isInpainLineLegal, and
 * only the accepted part is painted. Painting goes straight into the caller's mask, so later
 * searches for a target see earlier traces.
 */
#include "laser/redlinedell.h"

#include "core/rotatedbox.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMaxMisses = 29; // a trace stops at the 31st rejected position in a row
// Labels are 50 plus the blob's index, so at most 150, which fits the 8-bit label picture.
constexpr int kMaxBlobs = 101;

bool inside(const cv::Mat &m, cv::Point p)
{
    return p.x >= 0 && p.y >= 0 && p.x < m.cols && p.y < m.rows;
}

} // namespace

void RedLineDell::redLineDetectEnhance(cv::Mat, cv::Mat redMask, cv::Mat laserFrame,
                                       cv::Mat fingerMask, cv::Mat work, cv::RotatedRect box)
{
    cv::Mat blobMask = redMask.clone();
    cv::dilate(blobMask, blobMask,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(12, 6), cv::Point(6, 3)),
               cv::Point(6, 3));

    // The book region at half scale and the first row of it in each column.
    cv::Mat region;
    cv::cvtColor(work, region, cv::COLOR_BGR2GRAY);
    cv::resize(region, region, cv::Size(work.cols / 2, work.rows / 2), 0, 0, cv::INTER_LINEAR);
    // Columns that the book region does not reach keep 0, so the distance test below then measures
    // from the top of the picture.
    std::vector<int> top(std::max(region.cols, 1), 0);
    if (work.rows >= 2 && work.cols >= 2) {
        cv::GaussianBlur(region, region, cv::Size(5, 5), 0);
        cv::threshold(region, region, 30, 255, cv::THRESH_BINARY);
        cv::erode(region, region, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)),
                  cv::Point(4, 4));
        const std::vector<cv::Point> outline = imageFun.getMaxCountourByMat(region.clone());
        region.setTo(0);
        if (!outline.empty()) {
            std::vector<cv::Point> hull;
            cv::convexHull(outline, hull);
            cv::fillPoly(region, std::vector<std::vector<cv::Point>> { hull }, cv::Scalar(255));
        }
        for (int c = 0; c < region.cols; ++c)
            for (int r = 0; r < region.rows; ++r)
                if (region.at<uchar>(r, c) == 255) {
                    top[c] = r;
                    break;
                }
    }
    auto topAt = [&](int x) {
        const int c = x / 2;
        return (c >= 0 && c < static_cast<int>(top.size())) ? top[c] : 0;
    };

    cv::Mat boxMask = cv::Mat::zeros(laserFrame.size(), CV_8UC1);
    {
        cv::Point2f corners[4];
        RotatedBox::points(box, corners);
        std::vector<cv::Point> poly;
        for (const cv::Point2f &p : corners)
            poly.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
        cv::fillPoly(boxMask, std::vector<std::vector<cv::Point>> { poly }, cv::Scalar(255));
    }

    std::vector<std::vector<cv::Point>> blobs;
    cv::findContours(blobMask, blobs, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cv::Mat labels = cv::Mat::zeros(redMask.size(), CV_8UC1);
    std::vector<BorderPoints> ends;
    for (const std::vector<cv::Point> &blob : blobs) {
        if (static_cast<int>(ends.size()) >= kMaxBlobs)
            break;
        // This counts outline points, not area; CHAIN_APPROX_NONE keeps each outline pixel, so the
        // limit is close to a perimeter.
        if (blob.size() < 301)
            continue;
        int lr[2];
        mathFun.getVectorHBorderPoint(blob, lr);
        const cv::Point pL = blob[lr[0]];
        const cv::Point pR = blob[lr[1]];
        // The top rows are at half scale, hence the factor 2. An end at row 260 below a top of 90
        // is 260 - 180 = 80 rows away, and the blob is skipped; one such end is enough.
        if (std::abs(pL.y - 2 * topAt(pL.x)) < 101 || std::abs(pR.y - 2 * topAt(pR.x)) < 101)
            continue;
        cv::drawContours(labels, std::vector<std::vector<cv::Point>> { blob }, 0,
                         cv::Scalar(50 + static_cast<double>(ends.size())), cv::FILLED);
        BorderPoints e;
        e.leftPt = pL;
        e.rightPt = pR;
        e.leftLimit = 0;
        e.leftStart = pL.x;
        e.rightStart = pR.x;
        e.rightLimit = laserFrame.cols;
        ends.push_back(e);
    }
    if (ends.empty())
        return;

    const int count = static_cast<int>(ends.size());
    // Limits are written to a copy while the neighbours are read from the untouched ends, so the
    // order of the blobs does not shift a midpoint.
    std::vector<BorderPoints> limited = ends;
    auto near = [&](cv::Point a, cv::Point b) {
        const int d = mathFun.getDistanceTwoPt(a, b);
        return d <= 149 || (d <= 299 && std::abs(a.y - b.y) <= 149);
    };
    for (int t = 0; t < count; ++t) {
        for (int u = 0; u < count; ++u)
            if (u != t && near(ends[u].rightPt, ends[t].leftPt)) {
                // Two facing ends share the gap: a right end at 400 and a left end at 460 give
                // 430. The first neighbour that qualifies is taken, not the nearest.
                limited[t].leftLimit = (ends[u].rightStart + ends[t].leftStart) / 2;
                break;
            }
        for (int u = 0; u < count; ++u)
            if (u != t && near(ends[u].leftPt, ends[t].rightPt)) {
                limited[t].rightLimit = (ends[u].leftStart + ends[t].rightStart) / 2;
                break;
            }
    }

    // A Gaussian with a sigma of 2 centred on [7][7], not normalised, since the sums are only
    // compared with one another. It is allocated after the early return, so the release at the end
    // is the only one needed.
    float **weights = pointFun.Init2floatPT(15, 15);
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            weights[i][j]
                = static_cast<float>(std::exp(-((i - 7) * (i - 7) + (j - 7) * (j - 7)) / 8.0));
    std::vector<char> leftDone(count, 0);
    std::vector<char> rightDone(count, 0);

    // One trace from a blob end; step is +1 (rightward) or -1 (leftward).
    auto trace
        = [&](int self, cv::Point start, int counter, int limit, int step, cv::Point target) {
              std::vector<cv::Point> path;
              int misses = 0;
              cv::Point cur = start;
              while (true) {
                  // Leaving the book box ends the trace; the path gathered so far is still judged
                  // below.
                  if (!inside(boxMask, cur) || boxMask.at<uchar>(cur) == 0)
                      break;
                  cv::Point out;
                  const bool ok = getMaxRedPosition(laserFrame, cv::Mat(), cur, weights, &out);
                  // The chosen row can lie outside the picture, because a window centred beyond
                  // the edge may still overlap it.
                  if (!inside(laserFrame, out))
                      break;
                  // A position outside the finger mask counts as free of fingers. A rejected
                  // position is not added to the path, but the trace goes on from it, so short
                  // dark stretches are crossed.
                  if (ok && (!inside(fingerMask, out) || fingerMask.at<uchar>(out) == 0)) {
                      path.push_back(out);
                      misses = 0;
                  } else {
                      if (misses > kMaxMisses)
                          break;
                      ++misses;
                  }
                  // This position was checked against the laser picture, while labels has the size
                  // of redMask, so both must be equally large.
                  const int label = labels.at<uchar>(out);
                  // Reaching another blob closes the gap, so the facing end of that blob is marked
                  // done and not traced back if its turn is still to come.
                  if (label >= 50 && label - 50 != self && label - 50 < count) {
                      (step > 0 ? leftDone : rightDone)[label - 50] = 1;
                      break;
                  }
                  if (step < 0 && out.x <= 0)
                      break;
                  cur = cv::Point(out.x + step, out.y);
                  counter += step;
                  // Tested for equality, so the start must lie on the proper side of the limit;
                  // the callers check this before they trace.
                  if (counter == limit)
                      break;
              }
              const int k = isInpainLineLegal(path, target);
              for (int i = 0; i < k && i < static_cast<int>(path.size()); ++i)
                  if (inside(redMask, path[i]))
                      redMask.at<uchar>(path[i]) = 255;
          };

    for (int i = 0; i < count; ++i) {
        const BorderPoints &b = limited[i];
        if (!rightDone[i]) {
            const cv::Point target
                = targetPoint(redMask, box, b.rightPt, b.rightStart, b.rightLimit, false);
            if (b.rightPt.x >= 0 && b.rightLimit > b.rightStart)
                trace(i, b.rightPt, b.rightStart, b.rightLimit, 1, target);
        }
        if (!leftDone[i]) {
            const cv::Point target
                = targetPoint(redMask, box, b.leftPt, b.leftLimit, b.leftStart, true);
            if (b.leftPt.x >= 0 && b.leftStart > b.leftLimit)
                trace(i, b.leftPt, b.leftStart, b.leftLimit, -1, target);
        }
    }
    pointFun.Release2FloatPT(15, 15, weights);
}

cv::Point RedLineDell::targetPoint(cv::Mat mask, cv::RotatedRect box, cv::Point endPt, int a, int b,
                                   bool leftSide)
{
    // At most 110 columns beside the end are searched. A right end at 400 with its limit at 900
    // covers 401-510; a left end at 400 with limit 0 covers 289-398.
    const int e = std::min(std::abs(b - a), 110);
    const int c0 = leftSide ? b - e - 1 : a + 1;
    const int c1 = leftSide ? b - 2 : a + e;
    // The search rows are kept inside the picture.
    const int r0 = std::max(endPt.y - 20, 0);
    const int r1 = std::min(endPt.y + 19, mask.rows - 1);
    cv::Point found(-1, 0);
    for (int c = std::max(c0, 0); c <= c1 && c < mask.cols && found.x < 0; ++c)
        for (int r = r0; r <= r1; ++r)
            if (mask.at<uchar>(r, c) > 200) {
                found = cv::Point(c, r);
                break;
            }
    if (found.x >= 0) {
        // Only a target near the middle of the book counts. With the centre at 600 and a long side
        // of 1000 it must lie strictly between 390 and 810; otherwise x = -1 reports no target.
        const int half = static_cast<int>(std::max(box.size.width, box.size.height)) / 2;
        if (!(found.x > static_cast<int>(box.center.x - 0.42 * half)
              && found.x < static_cast<int>(box.center.x + 0.42 * half)))
            found.x = -1;
    }
    return found;
}

// Compares 51 rows around p by weighted redness and always sets out, in the same column; if no sum
// is positive, out is p itself. The returned verdict concerns the colour at p, not at the chosen
// row.
bool RedLineDell::getMaxRedPosition(cv::Mat laserFrame, cv::Mat, cv::Point p, float **weights,
                                    cv::Point *out)
{
    auto redness = [](const cv::Vec3b &px) {
        return static_cast<float>((2.0 * px[2] - px[1] - px[0]) + 0.15 * px[2]);
    };
    int chosen = 0;
    float best = 0.0f;
    for (int d = -25; d <= 25; ++d) {
        float s = 0.0f;
        for (int dy = -6; dy <= 6; ++dy) {
            const int r = p.y + d + dy;
            if (r < 0 || r >= laserFrame.rows)
                continue;
            const cv::Vec3b *row = laserFrame.ptr<cv::Vec3b>(r);
            for (int dx = -5; dx <= 5; ++dx) {
                const int c = p.x + dx;
                if (c < 0 || c >= laserFrame.cols)
                    continue;
                s += weights[dy + 7][dx + 7] * redness(row[c]);
            }
        }
        if (s > best) {
            best = s;
            chosen = d;
        }
    }
    *out = cv::Point(p.x, p.y + chosen);
    if (!inside(laserFrame, p))
        return false;
    const cv::Vec3b px = laserFrame.at<cv::Vec3b>(p);
    // The last term lets brightness help: a grey of 80 gives 0 + 20 and fails, a grey of 100 gives
    // 25 and passes.
    return px[2] >= px[1] && px[2] >= px[0] && (2 * px[2] - px[1] - px[0]) + 0.25 * px[2] >= 25;
}

// Returns how many points from the start of the path may be painted; 0 rejects it. A target with a
// negative x skips the check that the path comes within 5 pixels of it.
int RedLineDell::isInpainLineLegal(const std::vector<cv::Point> &path, cv::Point target)
{
    const int n = static_cast<int>(path.size());
    if (n < 3)
        return 0;
    if (target.x >= 0) {
        bool passed = false;
        for (int i = 0; i < n - 1 && !passed; ++i)
            passed = mathFun.getDistanceFTwoPt(path[i], target) < 5.0f;
        if (!passed)
            return 0;
    }
    int state = 0;
    int turns = 0;
    for (int k = 1; k < n; ++k) {
        const int dy = path[k - 1].y - path[k].y;
        // Steps of one row count as level and do not reset the direction. Rows 50, 52, 50, 52 make
        // three turns, which is already too restless to be accepted whole.
        const int move = dy > 1 ? 1 : (dy < -1 ? -1 : 0);
        if (move != 0 && move != state) {
            ++turns;
            state = move;
        }
    }
    if (turns < 3)
        return n;
    // A restless path is kept only up to shortly before its first jump of more than 4 rows: a jump
    // between points 12 and 13 returns 11, so points 0 to 10 are painted. Without such a jump
    // nothing is.
    for (int j = 0; j + 1 < n; ++j)
        if (std::abs(path[j].y - path[j + 1].y) > 4)
            return std::max(j - 1, 0);
    return 0;
}
