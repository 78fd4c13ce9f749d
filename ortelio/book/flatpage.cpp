#include "book/flatpage.h"

#include "book/textcrossing.h"

#include "core/imagedellfun.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The print is followed in this many bands over the columns read.
constexpr int kBands = 12;
// A band whose ink profile varies less than this (grey levels) holds no print to follow.
constexpr double kLeastInk = 1.5;
// Neighbouring bands of print whose profiles agree less than this are not the same lines
// run straight on: the print is broken up.
constexpr double kLeastAgreement = 0.35;
// Peaks of agreement this close to the highest are alike.
constexpr double kNearlyAsHigh = 0.1;
// The paper's levels of grey.
constexpr int kLevels = 64;
// A page smaller than this is not judged.
constexpr int kSmallestSide = 80;
// The most a page's print may bend, as a share of its rows: its lines 3 px from straight on a
// page of 1300 rows, which the print's bend reads at 0.6 to 0.7 of that (the bands' centres
// stop short of the lines' ends). Pages of any size bent alike read alike; a small page's
// print reads to a row or so whatever its bend, so the limit is never under kLeastBendLimit.
constexpr double kBendShare = 0.0015;
constexpr double kLeastBendLimit = 2.4;

// Mean grey of each of grey's column bands over rows [y0, y1) into means[band][y - first],
// the bands' sums taken in one pass over the rows.
void bandMeans(const cv::Mat &grey, const std::vector<cv::Range> &columns, int first, int y0,
               int y1, std::vector<std::vector<double>> &means)
{
    for (int y = y0; y < y1; ++y) {
        const uchar *g = grey.ptr<uchar>(y);
        for (size_t b = 0; b < columns.size(); ++b) {
            unsigned sum = 0;
            int x = columns[b].start;
#if CV_SIMD128
            for (; x + 16 <= columns[b].end; x += 16)
                sum += cv::v_reduce_sad(cv::v_load(g + x), cv::v_setzero_u8());
#endif
            for (; x < columns[b].end; ++x)
                sum += g[x];
            // The mean as a reduction to the average gives it.
            means[b][static_cast<size_t>(y - first)]
                = static_cast<double>(sum) * (1.0 / columns[b].size());
        }
    }
}

// Ink row profile of a band from its mean grey by row: darkness less its running mean over
// `reach` rows on either side, so that shading does not count.
std::vector<double> inkProfile(const std::vector<double> &mean, int reach)
{
    const int n = static_cast<int>(mean.size());
    std::vector<double> out(static_cast<size_t>(n));
    std::vector<double> sum(static_cast<size_t>(n) + 1, 0.0);
    for (int y = 0; y < n; ++y)
        sum[static_cast<size_t>(y) + 1]
            = sum[static_cast<size_t>(y)] + (255.0 - mean[static_cast<size_t>(y)]);
    for (int y = 0; y < n; ++y) {
        const int a = std::max(0, y - reach);
        const int e = std::min(n, y + reach + 1);
        const double local = (sum[static_cast<size_t>(e)] - sum[static_cast<size_t>(a)]) / (e - a);
        out[static_cast<size_t>(y)] = (255.0 - mean[static_cast<size_t>(y)]) - local;
    }
    return out;
}

double spread(const std::vector<double> &v)
{
    double s = 0.0;
    for (double x : v)
        s += x * x;
    return v.empty() ? 0.0 : std::sqrt(s / static_cast<double>(v.size()));
}

// Normalised agreement of a and b shifted by s rows (b's row y + s against a's row y), of
// their product there. aa and bb hold the running sums of the squares of a and b (one entry
// more than rows).
double agreement(double product, const std::vector<double> &aa, const std::vector<double> &bb,
                 int n, int s)
{
    const int from = std::max(0, -s);
    const int to = std::min(n, n - s);
    if (to <= from)
        return 0.0;
    const double a2 = aa[static_cast<size_t>(to)] - aa[static_cast<size_t>(from)];
    const double b2 = bb[static_cast<size_t>(to + s)] - bb[static_cast<size_t>(from + s)];
    return a2 > 0.0 && b2 > 0.0 ? product / std::sqrt(a2 * b2) : 0.0;
}

std::vector<double> squareSums(const std::vector<double> &v)
{
    std::vector<double> sums(v.size() + 1, 0.0);
    for (size_t y = 0; y < v.size(); ++y)
        sums[y + 1] = sums[y] + v[y] * v[y];
    return sums;
}

// The shift of b against a within +-reach rows where they agree best, to a fraction of a
// row; *best receives the agreement there. Evenly spaced lines agree almost as well a line
// or two away: of the peaks nearly as high as the highest, the nearest is taken.
double bestShift(const std::vector<double> &a, const std::vector<double> &b, int reach,
                 double *best)
{
    std::vector<double> score(static_cast<size_t>(2 * reach + 1));
    const std::vector<double> aa = squareSums(a);
    const std::vector<double> bb = squareSums(b);
    flatpage::shiftProducts(a, b, -reach, 2 * reach + 1, score.data());
    double top = -1.0;
    for (int s = -reach; s <= reach; ++s) {
        double &v = score[static_cast<size_t>(s + reach)];
        v = agreement(v, aa, bb, static_cast<int>(a.size()), s);
        top = std::max(top, v);
    }
    int at = -1;
    for (int k = 0; k <= 2 * reach; ++k) {
        const double v = score[static_cast<size_t>(k)];
        const bool peak = (k == 0 || v >= score[static_cast<size_t>(k - 1)])
            && (k == 2 * reach || v >= score[static_cast<size_t>(k + 1)]);
        if (peak && v >= top - kNearlyAsHigh
            && (at < 0 || std::abs(k - reach) < std::abs(at - reach)))
            at = k;
    }
    *best = score[static_cast<size_t>(at)];
    double fine = 0.0;
    if (at > 0 && at < 2 * reach) {
        const double l = score[static_cast<size_t>(at - 1)];
        const double c = score[static_cast<size_t>(at)];
        const double r = score[static_cast<size_t>(at + 1)];
        const double d = l - 2.0 * c + r;
        if (d < 0.0)
            fine = 0.5 * (l - r) / d;
    }
    return at - reach + fine;
}

// Largest distance of the points from their least-squares line.
double offLine(const std::vector<cv::Point2d> &points)
{
    if (points.size() < 3)
        return 0.0;
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (const cv::Point2d &p : points) {
        sx += p.x;
        sy += p.y;
        sxx += p.x * p.x;
        sxy += p.x * p.y;
    }
    const double n = static_cast<double>(points.size());
    const double d = n * sxx - sx * sx;
    const double slope = d != 0.0 ? (n * sxy - sx * sy) / d : 0.0;
    const double offset = (sy - slope * sx) / n;
    double worst = 0.0;
    for (const cv::Point2d &p : points)
        worst = std::max(worst, std::fabs(p.y - (slope * p.x + offset)));
    return worst;
}

// The paper's grey: the level four fifths of a sample of the middle three fifths of grey's
// rows lie at or under.
int paperLevel(const cv::Mat &grey)
{
    std::vector<uchar> v;
    for (int y = grey.rows / 5; y < grey.rows - grey.rows / 5; y += 4) {
        const uchar *g = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; x += 4)
            v.push_back(g[x]);
    }
    if (v.empty())
        return 255;
    const auto at = v.begin() + static_cast<long>(v.size() * 4 / 5);
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

// textcrossing::crossedShare of columns [x0, x1) over the rows beside the pictures printed
// across them, or 1 when under half of the rows lie beside pictures. A picture is a block of
// rows, at least a twelfth of the page's height, in which four rows of five are crossed or
// dark (their brightest under half the paper's grey, or the band about them, a twenty-fifth of
// the page wide, under three quarters of it on average: a light patch of a picture at the
// columns themselves), with at most rows / 500 rows (one at least) between such rows: print
// far denser than lines of text, which leave clear rows between them.
double crossedBesidePictures(const cv::Mat &grey, int x0, int x1, int paper)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, grey.cols);
    const int y0 = grey.rows / 5;
    const int y1 = grey.rows - grey.rows / 5;
    if (x1 <= x0 || y1 <= y0)
        return 1.0;
    const int n = y1 - y0;
    const int reach = std::max(3 * (x1 - x0), grey.cols / 25);
    const int b0 = std::max(0, x0 - reach);
    const int b1 = std::min(grey.cols, x1 + reach);
    cv::Mat bandSums;
    cv::reduce(grey(cv::Range(y0, y1), cv::Range(b0, b1)), bandSums, 1, cv::REDUCE_SUM, CV_32S);
    const int darkBand = 3 * paper * (b1 - b0) / 4;
    std::vector<uchar> crossed(static_cast<size_t>(n));
    std::vector<uchar> busy(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const uchar *g = grey.ptr<uchar>(y0 + i);
        crossed[static_cast<size_t>(i)] = textcrossing::strokeAcross(g + x0, g + x1);
        busy[static_cast<size_t>(i)] = crossed[static_cast<size_t>(i)] != 0
            || 2 * *std::max_element(g + x0, g + x1) < paper || bandSums.at<int>(i) < darkBand;
    }
    const int gap = std::max(1, grey.rows / 500);
    const int least = grey.rows / 12;
    std::vector<uchar> picture(static_cast<size_t>(n), 0);
    for (int i = 0; i < n;) {
        if (busy[static_cast<size_t>(i)] == 0) {
            ++i;
            continue;
        }
        int last = i;
        int count = 1;
        for (int j = i + 1; j < n && j - last <= gap + 1; ++j)
            if (busy[static_cast<size_t>(j)] != 0) {
                last = j;
                ++count;
            }
        const int length = last - i + 1;
        if (length >= least && 5 * count >= 4 * length)
            std::fill(picture.begin() + i, picture.begin() + last + 1, uchar(1));
        i = last + 1;
    }
    int beside = 0;
    int crossedBeside = 0;
    for (int i = 0; i < n; ++i)
        if (picture[static_cast<size_t>(i)] == 0) {
            ++beside;
            crossedBeside += crossed[static_cast<size_t>(i)];
        }
    if (2 * beside < n)
        return 1.0;
    return static_cast<double>(crossedBeside) / beside;
}

cv::Mat greyOf(const cv::Mat &page)
{
    if (page.channels() == 1)
        return page;
    cv::Mat grey;
    cv::cvtColor(page, grey, page.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    return grey;
}

} // namespace

namespace flatpage {

void shiftProducts(const std::vector<double> &a, const std::vector<double> &b, int first, int count,
                   double *products)
{
    const int n = static_cast<int>(std::min(a.size(), b.size()));
    // A few shifts at a time: their sums don't wait on one another.
    constexpr int kAtOnce = kShiftsAtOnce;
    for (int j0 = 0; j0 < count; j0 += kAtOnce) {
        const int m = std::min(kAtOnce, count - j0);
        const double *pa[kAtOnce];
        const double *pb[kAtOnce];
        int length[kAtOnce];
        int together = n;
        for (int j = 0; j < m; ++j) {
            const int s = first + j0 + j;
            const int from = std::max(0, -s);
            length[j] = std::max(0, std::min(n, n - s) - from);
            pa[j] = length[j] > 0 ? a.data() + from : a.data();
            pb[j] = length[j] > 0 ? b.data() + from + s : b.data();
            together = std::min(together, length[j] / 4 * 4);
        }
        double sums[kAtOnce][4] = {};
        int done[kAtOnce] = {};
        if (m == kAtOnce && ORTELIO_SIMD_CALL(flatpage, shiftSums, pa, pb, together, sums))
            std::fill(done, done + m, together);
        for (int j = 0; j < m; ++j) {
            double *ab = sums[j];
            const double *u = pa[j];
            const double *v = pb[j];
            int y = done[j];
            for (; y + 4 <= length[j]; y += 4)
                for (int k = 0; k < 4; ++k)
                    ab[k] += u[y + k] * v[y + k];
            for (; y < length[j]; ++y)
                ab[0] += u[y] * v[y];
            products[j0 + j] = (ab[0] + ab[1]) + (ab[2] + ab[3]);
        }
    }
}

double bendLimit(int rows)
{
    return std::max(kLeastBendLimit, kBendShare * rows);
}

BendPieces::BendPieces(const cv::Mat &grey, double across)
    : grey_(grey)
{
    const int R = grey.rows;
    const int C = grey.cols;
    if (R < kSmallestSide || C < kSmallestSide)
        return;
    y0_ = R / 20;
    y1_ = R - R / 20;
    reach_ = std::max(4, R / 60);
    search_ = std::max(6, R / 20);
    const int x0 = static_cast<int>(0.5 * (1.0 - across) * C);
    const double width = across * C / kBands;
    for (int b = 0; b < kBands; ++b) {
        const int a = x0 + static_cast<int>(b * width);
        const int e = x0 + static_cast<int>((b + 1) * width);
        if (e <= a)
            continue;
        columns_.emplace_back(a, e);
        centres_.push_back(0.5 * (a + e));
    }
    const size_t n = columns_.size();
    means_.assign(n, std::vector<double>(static_cast<size_t>(y1_ - y0_)));
    spread_.assign(n, 0.0);
    shift_.assign(n, 0.0);
    agree_.assign(n, 0.0);
}

int BendPieces::rowBands() const
{
    return columns_.empty() ? 0 : (y1_ - y0_ + kRowBandRows - 1) / kRowBandRows;
}

void BendPieces::rowBand(int i)
{
    const int from = y0_ + i * kRowBandRows;
    bandMeans(grey_, columns_, y0_, from, std::min(y1_, from + kRowBandRows), means_);
}

int BendPieces::bands() const
{
    return static_cast<int>(columns_.size());
}

void BendPieces::band(int b)
{
    const std::vector<double> profile = inkProfile(means_[static_cast<size_t>(b)], reach_);
    spread_[static_cast<size_t>(b)] = spread(profile);
    if (b == 0 || spread_[static_cast<size_t>(b)] < kLeastInk)
        return;
    // The band before, made again here: each band is a piece of its own.
    const std::vector<double> before = inkProfile(means_[static_cast<size_t>(b) - 1], reach_);
    if (spread(before) < kLeastInk)
        return;
    shift_[static_cast<size_t>(b)]
        = bestShift(before, profile, search_, &agree_[static_cast<size_t>(b)]);
}

double BendPieces::bend() const
{
    // Followed from band to band; a band without print starts a new run. The bend is the
    // worst run's.
    double worst = 0.0;
    std::vector<cv::Point2d> run;
    bool following = false;
    for (size_t b = 0; b < columns_.size(); ++b) {
        if (spread_[b] < kLeastInk) {
            worst = std::max(worst, offLine(run));
            run.clear();
            following = false;
            continue;
        }
        if (!following) {
            run.assign(1, cv::Point2d(centres_[b], 0.0));
            following = true;
            continue;
        }
        if (agree_[b] < kLeastAgreement)
            return std::numeric_limits<double>::infinity();
        run.emplace_back(centres_[b], run.back().y + shift_[b]);
    }
    return std::max(worst, offLine(run));
}

double printBend(const cv::Mat &grey, double across)
{
    BendPieces pieces(grey, across);
    for (int i = 0; i < pieces.rowBands(); ++i)
        pieces.rowBand(i);
    for (int b = 0; b < pieces.bands(); ++b)
        pieces.band(b);
    return pieces.bend();
}

bool printCutAtSplit(const cv::Mat &grey, Split split)
{
    if (split == Split::None || grey.cols < kSmallestSide || grey.rows < kSmallestSide)
        return false;
    // The columns next to the split (past the edge's own two) must hold a clear band.
    const int zone = std::max(14, grey.cols * 3 / 100);
    constexpr int kWindow = 7;
    for (int k = 2; k + kWindow <= zone; ++k) {
        const int x = split == Split::Right ? grey.cols - k - kWindow : k;
        if (textcrossing::crossedShare(grey, x, x + kWindow) <= textcrossing::kMostCrossed)
            return false;
    }
    return true;
}

bool printCutAtOuterSide(const cv::Mat &grey, Split split)
{
    if (split == Split::None || grey.cols < kSmallestSide || grey.rows < kSmallestSide)
        return false;
    // As at the split, but a picture printed to the paper's edge is no print cut: the columns
    // next to the side may be clear of text beside it. The crop that cuts into the page cuts
    // the text lines above and below such a picture too.
    const int paper = paperLevel(grey);
    const int zone = std::max(14, grey.cols * 3 / 100);
    constexpr int kWindow = 7;
    for (int k = 2; k + kWindow <= zone; ++k) {
        const int x = split == Split::Left ? grey.cols - k - kWindow : k;
        if (std::min(textcrossing::crossedShare(grey, x, x + kWindow),
                     crossedBesidePictures(grey, x, x + kWindow, paper))
            <= textcrossing::kMostCrossed)
            return false;
    }
    return true;
}

void paperBins(const cv::Mat &grey, int x0, int x1, uchar *bins)
{
    const int y0 = grey.rows / 5;
    const int y1 = grey.rows - grey.rows / 5;
    const int least = (y1 - y0 + 2) / 3 / 4;
    int x = x0;
#if CV_SIMD128
    // Per column the highest level at or above which `least` rows lie, found a bit at a time
    // from the top one: levels are counted in 16 columns by 8-bit sums of up to 255 rows.
    constexpr int kAtOnce = 4;
    constexpr int kWidth = kAtOnce * 16;
    if (y1 - y0 <= 3 * 65535) {
        const cv::v_uint16x8 most = cv::v_setall_u16(static_cast<ushort>(least));
        const auto block = [&](int left) {
            // Four times the bin.
            cv::v_uint8x16 bin[kAtOnce];
            for (int j = 0; j < kAtOnce; ++j)
                bin[j] = cv::v_setzero_u8();
            for (int step = kLevels / 2; step > 0; step /= 2) {
                // Columns whose grey is at least 4 (bin + step).
                const cv::v_uint8x16 up = cv::v_setall_u8(static_cast<uchar>(4 * step));
                cv::v_uint8x16 at[kAtOnce];
                cv::v_uint16x8 low[kAtOnce];
                cv::v_uint16x8 high[kAtOnce];
                for (int j = 0; j < kAtOnce; ++j) {
                    at[j] = bin[j] + up;
                    low[j] = cv::v_setzero_u16();
                    high[j] = cv::v_setzero_u16();
                }
                for (int r0 = y0; r0 < y1; r0 += 3 * 255) {
                    const int r1 = std::min(y1, r0 + 3 * 255);
                    cv::v_uint8x16 count[kAtOnce];
                    for (int j = 0; j < kAtOnce; ++j)
                        count[j] = cv::v_setzero_u8();
                    for (int y = r0; y < r1; y += 3) {
                        const uchar *g = grey.ptr<uchar>(y) + left;
                        for (int j = 0; j < kAtOnce; ++j)
                            count[j] = cv::v_sub_wrap(count[j], cv::v_load(g + 16 * j) >= at[j]);
                    }
                    for (int j = 0; j < kAtOnce; ++j) {
                        cv::v_uint16x8 l, h;
                        cv::v_expand(count[j], l, h);
                        low[j] += l;
                        high[j] += h;
                    }
                }
                for (int j = 0; j < kAtOnce; ++j) {
                    const cv::v_uint8x16 enough = cv::v_pack_b(low[j] >= most, high[j] >= most);
                    bin[j] += enough & up;
                }
            }
            uchar four[kWidth];
            for (int j = 0; j < kAtOnce; ++j)
                cv::v_store(four + 16 * j, bin[j]);
            for (int i = 0; i < kWidth; ++i)
                bins[left - x0 + i] = static_cast<uchar>(four[i] / 4);
        };
        for (; x + kWidth <= x1; x += kWidth)
            block(x);
        // The last columns with some before them again.
        if (x < x1 && x1 - x0 >= kWidth) {
            block(x1 - kWidth);
            x = x1;
        }
    }
#endif
    // The rest from a histogram of each column, from the top level down.
    if (x >= x1)
        return;
    const int n = x1 - x;
    std::vector<int> histogram(static_cast<size_t>(n) * kLevels, 0);
    for (int y = y0; y < y1; y += 3) {
        const uchar *g = grey.ptr<uchar>(y) + x;
        for (int i = 0; i < n; ++i)
            ++histogram[static_cast<size_t>(i) * kLevels + g[i] / (256 / kLevels)];
    }
    for (int i = 0; i < n; ++i) {
        const int *h = &histogram[static_cast<size_t>(i) * kLevels];
        int above = 0;
        int bin = kLevels - 1;
        for (; bin > 0 && (above += h[bin]) < least; --bin) { }
        bins[x - x0 + i] = static_cast<uchar>(bin);
    }
}

bool shadowInside(const cv::Mat &grey)
{
    const int R = grey.rows;
    const int C = grey.cols;
    if (R < kSmallestSide || C < kSmallestSide)
        return false;
    // Paper level of each column: where the brighter quarter of its middle rows begins.
    std::vector<uchar> bins(static_cast<size_t>(C));
    paperBins(grey, 0, C, bins.data());
    std::vector<double> level(static_cast<size_t>(C));
    for (int x = 0; x < C; ++x)
        level[static_cast<size_t>(x)] = (bins[static_cast<size_t>(x)] + 0.5) * (256 / kLevels);
    cv::Mat smooth;
    cv::blur(cv::Mat(1, C, CV_64F, level.data()), smooth, cv::Size(9, 1), cv::Point(-1, -1),
             cv::BORDER_REPLICATE);
    const double *l = smooth.ptr<double>(0);
    std::vector<double> sorted(l, l + C);
    std::nth_element(sorted.begin(), sorted.begin() + C / 2, sorted.end());
    const double paper = sorted[static_cast<size_t>(C / 2)];
    if (paper < 60.0)
        return false;
    const double dark = std::min(0.72 * paper, paper - 25.0);
    const double bright = 0.9 * paper;
    // Brightest paper seen so far from the left; a dark column with bright paper before it
    // and after it lies inside the page.
    const int from = C / 100 + 1;
    const int to = C - C / 100 - 1;
    std::vector<char> brightBefore(static_cast<size_t>(C), 0);
    bool seen = false;
    for (int x = from; x < to; ++x) {
        seen = seen || l[x] >= bright;
        brightBefore[static_cast<size_t>(x)] = seen;
    }
    seen = false;
    for (int x = to - 1; x >= from; --x) {
        seen = seen || l[x] >= bright;
        if (l[x] < dark && seen && brightBefore[static_cast<size_t>(x)])
            return true;
    }
    return false;
}

int blankInk(const cv::Mat &region, int y0, int y1, cv::Mat work)
{
    const int rowFrom = std::max(0, y0 - kBlankReach);
    const int rowTo = std::min(region.rows, y1 + kBlankReach);
    // A picture of its own rows: the filters read no rows of the buffer beyond it.
    cv::Mat grey(rowTo - rowFrom, region.cols, CV_8UC1, work.data);
    if (region.channels() == 3)
        cv::cvtColor(region.rowRange(rowFrom, rowTo), grey, cv::COLOR_BGR2GRAY);
    else
        region.rowRange(rowFrom, rowTo).copyTo(grey);
    static const cv::Mat dilateElement = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    static const cv::Mat erodeElement = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
    ImageDellFun().localBinary(grey, grey, 5, 13, 13);
    cv::dilate(grey, grey, dilateElement, cv::Point(3, 3));
    cv::erode(grey, grey, erodeElement, cv::Point(4, 4));
    return cv::countNonZero(grey.rowRange(y0 - rowFrom, y1 - rowFrom)); // 0 and 255 only
}

BlankPieces::BlankPieces(const cv::Mat &page, int firstColumn, int endColumn)
{
    // Narrow, short and empty pages are blank.
    judged_ = endColumn <= firstColumn || page.empty() || page.rows - 100 < 101;
    const int from = std::max(firstColumn, 0);
    const int to = std::min(endColumn, page.cols);
    judged_ = judged_ || to <= from;
    if (!judged_)
        region_ = page(cv::Range(100, page.rows - 100), cv::Range(from, to));
}

int BlankPieces::pieces() const
{
    return judged_ ? 0 : (region_.rows + kPieceRows - 1) / kPieceRows;
}

void BlankPieces::piece(int i)
{
    if (ink_.load(std::memory_order_relaxed) > kMostBlankInk)
        return;
    const int y0 = i * kPieceRows;
    const int y1 = std::min(region_.rows, y0 + kPieceRows);
    cv::Mat work(std::min(region_.rows, kPieceRows + 2 * kBlankReach), region_.cols, CV_8UC1);
    ink_ += blankInk(region_, y0, y1, work);
}

bool BlankPieces::blank() const
{
    return judged_ || ink_.load() <= kMostBlankInk;
}

bool looksFlat(const cv::Mat &page, Split split)
{
    if (page.empty())
        return false;
    const cv::Mat grey = greyOf(page);
    return printStraight(grey) && sidesClear(grey, split);
}

bool printStraight(const cv::Mat &grey)
{
    return printBend(grey) <= bendLimit(grey.rows);
}

bool sidesClear(const cv::Mat &grey, Split split)
{
    return !printCutAtSplit(grey, split) && !shadowInside(grey);
}

} // namespace flatpage
