// RoughDetect: strip flattening of one page of a spread.
#include "book/pageenhance.h"
#include "book/remapfast.h"
#include "book/roughdetect.h"

#include "core/freshpicture.h"
#include "core/mathfun.h"
#include "core/warppart.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kStrips = 50;
// A page needs at least one column per strip, and rows for its edge bands.
constexpr int kMinPageCols = kStrips;
constexpr int kMinPageRows = 10;

using Profile = std::vector<int>;

// Rows [a, b) of the smoothed grey of a band of a page's rows (BGR, or already grey), written
// into those rows of grey, as the smoothing of the whole band gives them: made from the band's
// rows that far and as many more as the kernel reaches. Only the edge bands are traced; the
// few rows added around each band keep the smoothing and the edge test inside it as they are
// on the whole page.
void smoothRows(const cv::Mat &page, cv::Range band, bool darkLastRow, int a, int b, cv::Mat grey)
{
    constexpr int kReach = 3; // of the 7 x 7 kernel
    const int from = std::max(0, a - kReach);
    const int to = std::min(band.size(), b + kReach);
    thread_local cv::Mat part;
    thread_local cv::Mat smooth;
    const cv::Mat rows = page.rowRange(band.start + from, band.start + to);
    if (page.channels() == 3)
        cv::cvtColor(rows, part, cv::COLOR_BGR2GRAY);
    else
        rows.copyTo(part); // written below; the page may be shared
    if (darkLastRow && to == band.size()) {
        // A dark last row (desk under the page) takes its own mean.
        uchar *last = part.ptr<uchar>(part.rows - 1);
        int count = 0;
        long sum = 0;
        for (int x = 0; x < part.cols; ++x) {
            if (last[x] < 60) {
                ++count;
                sum += last[x];
            }
        }
        if (count > 30)
            std::fill(last, last + part.cols, static_cast<uchar>(sum / count));
    }
    cv::GaussianBlur(part, smooth, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REPLICATE);
    smooth.rowRange(a - from, b - from).copyTo(grey.rowRange(a, b));
}

// The page rows whose edges the trace of one edge reads: its band, or the whole page where
// the bands meet (then with its last row, under which the desk may lie, as a bottom band's).
cv::Range traceBand(int H, bool bottom, int topTo, int bottomFrom)
{
    if (topTo >= H)
        return cv::Range(0, H);
    return bottom ? cv::Range(bottomFrom, H) : cv::Range(0, topTo);
}

// Rows 0 .. band and H - band - 1 .. H - 1 hold the edges searched for.
int edgeBand(int H)
{
    return static_cast<int>(0.15 * H);
}

// Rows added below a top band and above a bottom band: they keep the smoothing and the edge
// test inside the band as they are on the whole page.
constexpr int kApron = 8;

// The edge rows of one edge of a page per column (top: first edge row from the top within
// the band; bottom: last from the bottom); -1 where none is found, and the row of the nearest
// column to the left found within the band where the edge lies only in the band's last row.
// edges: those of the rows traceBand names, of a page of H rows.
void traceEdgeRows(const cv::Mat &edges, int H, bool bottom, Profile &profile, int topTo,
                   int bottomFrom, int apron = kApron)
{
    const int W = edges.cols;
    const int band = edgeBand(H);
    const bool whole = topTo >= H;
    const int from = traceBand(H, bottom, topTo, bottomFrom).start;
    // The rows searched: the band, less the apron of a band cut short; nearest the page's
    // edge first.
    int nearest;
    int farthest;
    if (!bottom) {
        nearest = 0;
        farthest = std::min(whole ? band + 1 : topTo - 1 - apron, H - 1);
    } else {
        nearest = H - 1;
        farthest = std::max(whole ? H - band - 1 : bottomFrom + apron + 1, 0);
    }
    // The first edge row per column, found a row at a time.
    std::vector<int> first(static_cast<size_t>(W), -1);
    int left = W;
    const int step = bottom ? -1 : 1;
    for (int r = nearest; left > 0 && (bottom ? r >= farthest : r <= farthest); r += step) {
        const uchar *row = edges.ptr<uchar>(r - from);
        for (int j0 = 0; j0 < W; j0 += 16) {
            // Edges are few: sixteen columns without one are passed over at once.
            if (j0 + 16 <= W) {
                uint64_t a;
                uint64_t b;
                std::memcpy(&a, row + j0, 8);
                std::memcpy(&b, row + j0 + 8, 8);
                if ((a | b) == 0)
                    continue;
            }
            for (int j = j0; j < std::min(W, j0 + 16); ++j) {
                if (row[j] != 0 && first[static_cast<size_t>(j)] < 0) {
                    first[static_cast<size_t>(j)] = r;
                    --left;
                }
            }
        }
    }
    int carried = -1;
    for (int j = 0; j < W; ++j) {
        const int r = first[static_cast<size_t>(j)];
        if (r >= 0 && (bottom ? r >= H - band || r > farthest : r <= band || r < farthest))
            carried = r;
        profile[static_cast<size_t>(j)] = r >= 0 ? carried : -1;
    }
}

} // namespace

void RoughDetect::halfProfile(const Profile &half, int firstColumn, int rowBias, int rows,
                              Profile &full)
{
    const int n = static_cast<int>(half.size());
    const int halfStart = firstColumn / 2;
    for (size_t j = 0; j < full.size(); ++j) {
        // Half pixel i stands for full pixels 2i and 2i + 1.
        const double p = (static_cast<double>(j) + firstColumn - 0.5) / 2.0 - halfStart;
        const int i0 = std::clamp(static_cast<int>(std::floor(p)), 0, std::max(n - 1, 0));
        const int i1 = std::min(i0 + 1, n - 1);
        const double f = std::clamp(p - i0, 0.0, 1.0);
        const int a = n > 0 ? half[static_cast<size_t>(i0)] : -1;
        const int b = n > 0 ? half[static_cast<size_t>(i1)] : -1;
        double v;
        if (a < 0 && b < 0) {
            full[j] = -1;
            continue;
        }
        if (a < 0)
            v = b;
        else if (b < 0)
            v = a;
        else
            v = a + (b - a) * f;
        full[j] = std::clamp(static_cast<int>(std::lround(2.0 * v)) + rowBias, 0, rows - 1);
    }
}

namespace {

// Each column but the first and last w / 2 takes the middle row of the w columns centred on
// it. A steep edge (a page standing up from the gutter rises a few rows a column) must not
// move: a value taken from beside the middle would shift it sideways, by rows there.
void centredMedian(Profile &C, int w)
{
    const int h = w / 2;
    const int W = static_cast<int>(C.size());
    if (w < 3 || W <= 2 * h)
        return;
    const Profile in = C;
    Profile window(static_cast<size_t>(w));
    for (int x = h; x < W - h; ++x) {
        std::copy(in.begin() + (x - h), in.begin() + (x + h + 1), window.begin());
        std::nth_element(window.begin(), window.begin() + h, window.end());
        C[static_cast<size_t>(x)] = window[static_cast<size_t>(h)];
    }
}

// The first four steady columns in a row near an end carry their level out to that end. At
// the spine's end only if they lie about level (2 rows a column or less): an edge running
// steeply into the gutter (a page standing up from it rises 3 or 4 rows a column) keeps its
// trace there, as its level carried on would lay the dip's last columns flat, below the paper.
void repairEnds(Profile &C, int e, bool spineRight)
{
    constexpr int kStep = 3; // rows between steady columns
    constexpr int kLevel = 8; // rows over a run of steady columns at the spine's end
    const int W = static_cast<int>(C.size());
    int steady = 0;
    for (int j = 0; j < e && j + 1 < W; ++j) {
        steady = (C[j] > 0 && std::abs(C[j] - C[j + 1]) <= kStep) ? steady + 1 : 0;
        if (steady == 4) {
            if (spineRight || std::abs(C[j + 1] - C[j - 3]) <= kLevel)
                std::fill(C.begin(), C.begin() + j, C[j]);
            break;
        }
    }
    steady = 0;
    for (int x = W - 1; x > W - 1 - e && x > 0; --x) {
        steady = (C[x] > 0 && std::abs(C[x] - C[x - 1]) <= kStep) ? steady + 1 : 0;
        if (steady == 4) {
            if (!spineRight || std::abs(C[x - 1] - C[x + 3]) <= kLevel)
                std::fill(C.begin() + x, C.end(), C[x - 1]);
            break;
        }
    }
}

// -1 entries take the line between their traced neighbours (the nearest one at an end), so
// no strip corner lies above the picture.
void fillMissing(Profile &C)
{
    const int W = static_cast<int>(C.size());
    int prev = -1;
    for (int j = 0; j <= W; ++j) {
        if (j < W && C[j] < 0)
            continue;
        const int gapStart = prev + 1;
        if (j > gapStart) {
            for (int k = gapStart; k < j; ++k) {
                if (prev < 0 && j < W)
                    C[k] = C[j];
                else if (j >= W && prev >= 0)
                    C[k] = C[prev];
                else if (prev >= 0)
                    C[k] = C[prev] + (C[j] - C[prev]) * (k - prev) / (j - prev);
            }
        }
        prev = j;
    }
}

// Sum and count of the traced rows of an edge between its ends (the e columns at either end
// left out).
void edgeMean(const Profile &C, int e, long *sum, int *count)
{
    const int W = static_cast<int>(C.size());
    *sum = 0;
    *count = 0;
    for (int j = e; j < W - e; ++j) {
        if (C[j] != -1) {
            *sum += C[j];
            ++*count;
        }
    }
}

// A column jumping 13 rows or more beyond every accepted point (above them on the top edge,
// below them on the bottom edge) is pulled back to its neighbour when it lies farther from
// the edge's mean.
void repairSpikes(Profile &C, int e, int mean, bool bottom)
{
    const int W = static_cast<int>(C.size());
    int accepted = bottom ? 0 : 100000;
    for (int j = std::max(e, 1); j < W - e; ++j) {
        if (C[j] == -1 || (bottom ? C[j] <= accepted : C[j] >= accepted))
            continue;
        if (std::abs(C[j - 1] - C[j]) < 13)
            accepted = C[j];
        else if (std::abs(C[j] - mean) > std::abs(C[j - 1] - mean))
            C[j] = C[j - 1];
    }
}

} // namespace

void RoughDetect::traceRows(int rows, int *topTo, int *bottomFrom, EdgeLimits limits)
{
    const int band = edgeBand(rows);
    *topTo = std::min(rows, band + 2 + kApron);
    *bottomFrom = std::max(0, rows - band - 2 - kApron);
    if (*topTo >= *bottomFrom) {
        *topTo = rows;
        *bottomFrom = rows;
        return;
    }
    // Rows past where an edge can lie hold nothing the trace would take. Where the page
    // mask's edge runs deepest at the spine (a strongly curled page dipping into the gutter)
    // the band follows it, up to a third of the rows.
    const int deepest = rows / 3 + 2 + kApron;
    if (limits.top >= 0)
        *topTo = std::clamp(limits.top + 1 + kApron, 1 + kApron,
                            limits.deepTop ? std::max(*topTo, deepest) : *topTo);
    if (limits.bottom >= 0)
        *bottomFrom
            = std::clamp(limits.bottom - kApron,
                         limits.deepBottom ? std::min(*bottomFrom, rows - deepest) : *bottomFrom,
                         rows - 1 - kApron);
}

cv::Rect RoughDetect::sourceBox(const cv::Matx23d &toSource, const cv::Rect2d &area, int reach)
{
    double xMin = 1e300;
    double xMax = -1e300;
    double yMin = 1e300;
    double yMax = -1e300;
    for (const cv::Point2d c : { area.tl(), cv::Point2d(area.x + area.width, area.y),
                                 cv::Point2d(area.x, area.y + area.height), area.br() }) {
        const double x = toSource(0, 0) * c.x + toSource(0, 1) * c.y + toSource(0, 2);
        const double y = toSource(1, 0) * c.x + toSource(1, 1) * c.y + toSource(1, 2);
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    return cv::Rect(cv::Point(static_cast<int>(std::floor(xMin)) - reach,
                              static_cast<int>(std::floor(yMin)) - reach),
                    cv::Point(static_cast<int>(std::ceil(xMax)) + reach + 1,
                              static_cast<int>(std::ceil(yMax)) + reach + 1));
}

void RoughDetect::turnRows(const TurnedPage &turned, cv::Mat page, int rowFrom, int rowTo)
{
    if (rowTo <= rowFrom)
        return;
    cv::Matx23f m = turned.toPage;
    m(1, 2) -= static_cast<float>(rowFrom);
    cv::Mat rows = page.rowRange(rowFrom, rowTo);
    cv::warpAffine(turned.photo, rows, m, rows.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                   cv::Scalar(0, 0, 0));
}

cv::Mat RoughDetect::bookspreadPiexMappedTest1(cv::Mat pageView, bool isLeftPage, int cutMode)
{
    PageFlat p;
    p.view = pageView;
    p.isLeft = isLeftPage;
    p.cutMode = cutMode;
    flattenPages(&p, 1);
    return p.failed ? cv::Mat() : p.result;
}

namespace {

// Tasks over pages, each page's share of them given by count(page); work(page, index) runs
// them, all in one parallel range.
template<typename Count, typename Work> void pageTasks(int pages, Count count, Work work)
{
    std::vector<std::pair<int, int>> tasks;
    for (int page = 0; page < pages; ++page)
        for (int i = 0, n = count(page); i < n; ++i)
            tasks.emplace_back(page, i);
    if (tasks.empty())
        return;
    cv::parallel_for_(cv::Range(0, static_cast<int>(tasks.size())), [&](const cv::Range &range) {
        for (int t = range.start; t < range.end; ++t)
            work(tasks[static_cast<size_t>(t)].first, tasks[static_cast<size_t>(t)].second);
    });
}

// Tasks run in one parallel range, each once the tasks it needs are done: a free thread takes
// the first ready task in the order they were added, so that steps on which others wait can
// come first and one page's steps run beside the other's. No barriers between steps.
class TaskGraph
{
public:
    // A task, its index returned.
    int add(std::function<void()> work)
    {
        tasks_.push_back({ std::move(work), {}, 0 });
        return static_cast<int>(tasks_.size()) - 1;
    }
    // task runs after tasks [first, last).
    void need(int task, int first, int last)
    {
        for (int t = first; t < last; ++t) {
            tasks_[static_cast<size_t>(t)].next.push_back(task);
            ++tasks_[static_cast<size_t>(task)].needs;
        }
    }
    // All tasks run; the first exception a task throws is thrown here once the others stop.
    void run()
    {
        const int n = static_cast<int>(tasks_.size());
        if (n == 0)
            return;
        std::unique_ptr<std::atomic<int>[]> waiting(new std::atomic<int>[static_cast<size_t>(n)]);
        std::unique_ptr<std::atomic<bool>[]> taken(new std::atomic<bool>[static_cast<size_t>(n)]);
        for (int t = 0; t < n; ++t) {
            waiting[t].store(tasks_[static_cast<size_t>(t)].needs, std::memory_order_relaxed);
            taken[t].store(false, std::memory_order_relaxed);
        }
        std::atomic<int> done { 0 };
        std::atomic<bool> stop { false };
        std::exception_ptr error;
        std::mutex errorLock;
        const int threads = std::clamp(cv::getNumThreads(), 1, n);
        cv::parallel_for_(cv::Range(0, threads), [&](const cv::Range &) {
            int idle = 0;
            while (done.load(std::memory_order_acquire) < n
                   && !stop.load(std::memory_order_relaxed)) {
                int task = -1;
                for (int t = 0; t < n && task < 0; ++t)
                    if (!taken[t].load(std::memory_order_relaxed)
                        && waiting[t].load(std::memory_order_acquire) == 0
                        && !taken[t].exchange(true, std::memory_order_acq_rel))
                        task = t;
                if (task < 0) {
                    // What is left waits for tasks under way.
                    if (++idle > 64)
                        std::this_thread::yield();
                    continue;
                }
                idle = 0;
                try {
                    tasks_[static_cast<size_t>(task)].work();
                } catch (...) {
                    std::lock_guard<std::mutex> lock(errorLock);
                    if (!error)
                        error = std::current_exception();
                    stop.store(true, std::memory_order_relaxed);
                }
                for (int next : tasks_[static_cast<size_t>(task)].next)
                    waiting[next].fetch_sub(1, std::memory_order_acq_rel);
                done.fetch_add(1, std::memory_order_acq_rel);
            }
        });
        if (error)
            std::rethrow_exception(error);
    }

private:
    struct Task
    {
        std::function<void()> work;
        std::vector<int> next; // tasks that need this one
        int needs; // tasks this one needs
    };
    std::vector<Task> tasks_;
};

// Rows of one trace band of a turned page, and the grey part of the photo they come from.
struct TurnBand
{
    int page = 0;
    int rowFrom = 0;
    int rowTo = 0;
    cv::Rect reach; // in the photo; empty: the rows are black
    cv::Mat grey;
    double toGrey[6] = { 0, 0, 0, 0, 0, 0 }; // band points to grey points
};

constexpr int kTurnChunk = 32; // rows turned per task
constexpr int kGreyChunk = 64; // photo rows made grey per task
constexpr int kSmoothRows = 64; // trace band rows smoothed per task
constexpr int kRemapRows = 64; // canvas rows mapped per task
// Page rows enhanced per task: about this many tasks per thread, within these bounds.
constexpr int kEnhanceTasks = 4;
constexpr int kEnhanceRowsLeast = 96;
constexpr int kEnhanceRowsMost = 512;

int chunks(int rows, int chunk)
{
    return rows > 0 ? (rows + chunk - 1) / chunk : 0;
}

} // namespace

void RoughDetect::flattenPages(PageFlat *pages, int count)
{
    for (int i = 0; i < count; ++i) {
        PageFlat &p = pages[i];
        p.failed = true;
        p.finished = false;
        if (p.view.empty() || p.view.type() != (p.turned ? CV_8UC1 : CV_8UC3)
            || p.view.cols < kMinPageCols || p.view.rows < kMinPageRows)
            continue;
        p.failed = false;
        p.page = p.view;
        p.H = p.view.rows;
        p.W = p.view.cols;
        p.firstColumn = 0;
        p.rakeCutDone = false;
        traceRows(p.H, &p.topTo, &p.bottomFrom, p.limits);
        p.top.assign(static_cast<size_t>(p.W), -1);
        p.bottom.assign(static_cast<size_t>(p.W), -1);
    }

    // The trace rows of turned pages, turned out of the photo in grey: the part of the photo
    // each band comes from (and the kernel's reach) made grey first, then the band's rows in
    // chunks, each as the band's whole turn gives it.
    std::vector<TurnBand> bands;
    for (int i = 0; i < count; ++i) {
        const PageFlat &p = pages[i];
        if (p.failed || !p.turned)
            continue;
        bands.push_back({ i, 0, p.topTo, {}, {}, {} });
        if (p.bottomFrom < p.H)
            bands.push_back({ i, p.bottomFrom, p.H, {}, {}, {} });
    }
    if (!bands.empty()) {
        size_t bytes = 0;
        for (TurnBand &band : bands) {
            const PageFlat &p = pages[band.page];
            cv::Matx23f toPhoto;
            cv::invertAffineTransform(p.source.toPage, toPhoto);
            constexpr int kReach = 3;
            band.reach
                = sourceBox(toPhoto, cv::Rect2d(0.0, band.rowFrom, p.W, band.rowTo - band.rowFrom),
                            kReach)
                & cv::Rect(0, 0, p.source.photo.cols, p.source.photo.rows);
            bytes += static_cast<size_t>(band.reach.area());
            cv::Matx23f m = p.source.toPage;
            m(1, 2) -= static_cast<float>(band.rowFrom);
            m(0, 2) += m(0, 0) * static_cast<float>(band.reach.x)
                + m(0, 1) * static_cast<float>(band.reach.y);
            m(1, 2) += m(1, 0) * static_cast<float>(band.reach.x)
                + m(1, 1) * static_cast<float>(band.reach.y);
            warpAffineInverse(cv::Mat(m), band.toGrey);
        }
        const cv::Mat buffer
            = scratch(kTurnGrey, 1, static_cast<int>(std::max<size_t>(bytes, 1)), CV_8UC1);
        size_t at = 0;
        for (TurnBand &band : bands) {
            if (band.reach.empty())
                continue;
            band.grey = cv::Mat(band.reach.height, band.reach.width, CV_8UC1, buffer.data + at);
            at += static_cast<size_t>(band.reach.area());
        }
        const int n = static_cast<int>(bands.size());
        pageTasks(
            n, [&](int b) { return chunks(bands[static_cast<size_t>(b)].grey.rows, kGreyChunk); },
            [&](int b, int chunk) {
                const TurnBand &band = bands[static_cast<size_t>(b)];
                const cv::Mat &photo = pages[band.page].source.photo;
                const int r0 = chunk * kGreyChunk;
                const int r1 = std::min(band.grey.rows, r0 + kGreyChunk);
                cv::Mat to = band.grey.rowRange(r0, r1);
                cv::cvtColor(
                    photo(cv::Rect(band.reach.x, band.reach.y + r0, band.reach.width, r1 - r0)), to,
                    cv::COLOR_BGR2GRAY);
            });
        pageTasks(
            n,
            [&](int b) {
                const TurnBand &band = bands[static_cast<size_t>(b)];
                return chunks(band.rowTo - band.rowFrom, kTurnChunk);
            },
            [&](int b, int chunk) {
                const TurnBand &band = bands[static_cast<size_t>(b)];
                const PageFlat &p = pages[band.page];
                const int r0 = band.rowFrom + chunk * kTurnChunk;
                const int r1 = std::min(band.rowTo, r0 + kTurnChunk);
                cv::Mat rows = p.view.rowRange(r0, r1);
                if (band.grey.empty()) {
                    rows.setTo(0);
                    return;
                }
                // The band's map with its rows counted from this chunk's first.
                const double offset = r0 - band.rowFrom;
                double M[6];
                std::copy(band.toGrey, band.toGrey + 6, M);
                M[2] = band.toGrey[1] * offset + band.toGrey[2];
                M[5] = band.toGrey[4] * offset + band.toGrey[5];
                cv::warpAffine(band.grey, rows, cv::Mat(2, 3, CV_64F, M), rows.size(),
                               cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                               cv::Scalar(0));
            });
    }

    // The trace bands' smoothed grey and edges: made in the steps below.
    size_t traceBytes = 0;
    for (int i = 0; i < count; ++i)
        for (int edge = 0; edge < 2 && !pages[i].failed; ++edge)
            traceBytes += static_cast<size_t>(pages[i].W)
                * traceBand(pages[i].H, edge == 1, pages[i].topTo, pages[i].bottomFrom).size();
    if (traceBytes > 0) {
        const cv::Mat greys = scratch(kTraceGrey, 1, static_cast<int>(traceBytes), CV_8UC1);
        const cv::Mat edges = scratch(kTraceEdges, 1, static_cast<int>(traceBytes), CV_8UC1);
        size_t at = 0;
        for (int i = 0; i < count; ++i) {
            PageFlat &p = pages[i];
            for (int edge = 0; edge < 2 && !p.failed; ++edge) {
                const cv::Range rows = traceBand(p.H, edge == 1, p.topTo, p.bottomFrom);
                p.traceGrey[edge] = cv::Mat(rows.size(), p.W, CV_8UC1, greys.data + at);
                p.edges[edge] = cv::Mat(rows.size(), p.W, CV_8UC1, edges.data + at);
                at += static_cast<size_t>(p.W) * rows.size();
            }
        }
    }
    // From the trace bands' smoothing on, each page's steps wait only for that page's: the
    // smoothing in bands of rows; the edges, each traced and smoothed on its own, then
    // finished with the other one; the remap in bands of rows; the trim; the enhancement in
    // bands. The steps one thread takes come first, and one
    // page's remap before the other's, so that the first page's trim runs beside the second
    // page's remap, and the second page's trim beside the first page's enhancement.
    const auto mapped = [&](int i) { return !pages[i].failed && !pages[i].finished; };
    // The enhancement's bands: each reads a few rows about it again, so not too many of them.
    int pageRows = 0;
    for (int i = 0; i < count; ++i)
        pageRows += pages[i].failed ? 0 : pages[i].H;
    const int bandRows = std::clamp(chunks(pageRows, kEnhanceTasks * cv::getNumThreads()),
                                    kEnhanceRowsLeast, kEnhanceRowsMost);
    TaskGraph graph;
    struct Steps
    {
        int smooth[2] = { 0, 0 }; // of each edge's band
        int smooths[2] = { 0, 0 };
        int trace = 0; // two tasks
        int strip = 0;
        int trim = 0;
        int remap = 0;
        int remaps = 0;
        int enhance = 0;
        int enhances = 0;
    };
    std::vector<Steps> steps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (pages[i].failed)
            continue;
        Steps &s = steps[static_cast<size_t>(i)];
        s.trace = graph.add([this, &pages, i] { traceEdge(pages[i], 0); });
        graph.add([this, &pages, i] { traceEdge(pages[i], 1); });
    }
    for (int i = 0; i < count; ++i)
        if (!pages[i].failed)
            steps[static_cast<size_t>(i)].strip
                = graph.add([this, &pages, i] { stripLines(pages[i]); });
    for (int i = 0; i < count; ++i) {
        if (pages[i].failed)
            continue;
        steps[static_cast<size_t>(i)].trim = graph.add([this, &pages, &mapped, i] {
            PageFlat &p = pages[i];
            if (!mapped(i))
                return;
            p.result = bookFinalAdjust(p.canvas, 12, 20, p.isLeft, p.cutMode, p.rakeCutDone);
            if (p.result.empty()) {
                p.failed = true;
                return;
            }
            // The trim's marks lie in the result's last column.
            cv::Size whole;
            cv::Point at;
            p.result.locateROI(whole, at);
            p.resultValue = p.value(cv::Rect(at, p.result.size()));
            largestChannel(p.result.col(p.result.cols - 1), p.resultValue.col(p.result.cols - 1));
            if (p.wantGrey)
                p.grey = scratch(p.isLeft ? kFlatGrey : kFlatGreyRight, p.result.rows,
                                 p.result.cols, CV_8UC1);
            // The enhancement reads the canvas and writes the page there, or into its own
            // picture.
            p.enhanced
                = p.freshResult ? freshPicture(p.result.rows, p.result.cols, CV_8UC3) : p.result;
        });
    }
    for (int i = 0; i < count; ++i) {
        if (pages[i].failed)
            continue;
        Steps &s = steps[static_cast<size_t>(i)];
        const PageFlat &p = pages[i];
        for (int edge = 0; edge < 2; ++edge) {
            const cv::Range band = traceBand(p.H, edge == 1, p.topTo, p.bottomFrom);
            const bool darkLastRow = edge == 1 || p.topTo >= p.H;
            s.smooths[edge] = chunks(band.size(), kSmoothRows);
            for (int chunk = 0; chunk < s.smooths[edge]; ++chunk) {
                const int t = graph.add([&p, band, darkLastRow, chunk, edge] {
                    const int a = chunk * kSmoothRows;
                    smoothRows(p.page, band, darkLastRow, a, std::min(band.size(), a + kSmoothRows),
                               p.traceGrey[edge]);
                });
                if (chunk == 0)
                    s.smooth[edge] = t;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (pages[i].failed)
            continue;
        Steps &s = steps[static_cast<size_t>(i)];
        s.remaps = chunks(pages[i].H, kRemapRows);
        for (int band = 0; band < s.remaps; ++band) {
            const int t = graph.add([&pages, &mapped, i, band] {
                if (!mapped(i))
                    return;
                // The canvas has no more rows than the page.
                const int r0 = band * kRemapRows;
                remapRows(pages[i], r0, std::min(pages[i].canvas.rows, r0 + kRemapRows));
            });
            if (band == 0)
                s.remap = t;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (pages[i].failed)
            continue;
        Steps &s = steps[static_cast<size_t>(i)];
        s.enhances = chunks(pages[i].H, bandRows); // the trimmed page has no more rows
        for (int band = 0; band < s.enhances; ++band) {
            const int t = graph.add([&pages, &mapped, i, band, bandRows] {
                const PageFlat &p = pages[i];
                const int r0 = band * bandRows;
                if (!mapped(i) || r0 >= p.result.rows)
                    return;
                pageenhance::enhanceRows(p.result, p.resultValue, p.enhanced, p.grey, r0,
                                         std::min(p.result.rows, r0 + bandRows));
            });
            if (band == 0)
                s.enhance = t;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (pages[i].failed)
            continue;
        const Steps &s = steps[static_cast<size_t>(i)];
        for (int edge = 0; edge < 2; ++edge)
            graph.need(s.trace + edge, s.smooth[edge], s.smooth[edge] + s.smooths[edge]);
        graph.need(s.strip, s.trace, s.trace + 2);
        for (int band = 0; band < s.remaps; ++band)
            graph.need(s.remap + band, s.strip, s.strip + 1);
        graph.need(s.trim, s.remap, s.remap + s.remaps);
        for (int band = 0; band < s.enhances; ++band)
            graph.need(s.enhance + band, s.trim, s.trim + 1);
    }
    graph.run();
    for (int i = 0; i < count; ++i)
        if (mapped(i))
            pages[i].result = pages[i].enhanced;
}

namespace {

// Pages up to this many rows are traced at their own size; a taller one (the largest photos)
// on blocks of f x f pixels, f the least that brings it under: its edges, softer by as much,
// would slip under the edge test's thresholds where they run level, and the trace's steps
// count rows and columns of a page of about this size.
constexpr int kTraceRowsMost = 3000;

int traceScale(int H)
{
    return std::max(1, (H + kTraceRowsMost - 1) / kTraceRowsMost);
}

// A profile traced on blocks of f x f pixels carried over to the page's W columns and rows:
// block column i stands for columns i f to i f + f - 1, block row v for rows offset + v f on.
void blockProfile(const Profile &blocks, int f, int offset, int H, Profile &full)
{
    const int n = static_cast<int>(blocks.size());
    const double centre = 0.5 * (f - 1);
    for (size_t j = 0; j < full.size(); ++j) {
        const double at = (static_cast<double>(j) - centre) / f;
        const int i0 = std::clamp(static_cast<int>(std::floor(at)), 0, n - 1);
        const int i1 = std::min(i0 + 1, n - 1);
        const double t = std::clamp(at - i0, 0.0, 1.0);
        const double v
            = blocks[static_cast<size_t>(i0)] * (1.0 - t) + blocks[static_cast<size_t>(i1)] * t;
        full[j] = std::clamp(static_cast<int>(std::lround(offset + v * f + centre)), 0, H - 1);
    }
}

} // namespace

void RoughDetect::traceEdge(PageFlat &p, int edge)
{
    const bool bottom = edge == 1;
    Profile &C = bottom ? p.bottom : p.top;
    const int f = traceScale(p.H);
    if (f == 1) {
        cv::Canny(p.traceGrey[edge], p.edges[edge], 80, 240, 3, false);
        traceEdgeRows(p.edges[edge], p.H, bottom, C, p.topTo, p.bottomFrom);
        smoothTrace(C, bottom, p.isLeft, p.cutMode, &p.edgeSum[edge], &p.edgeCount[edge]);
        return;
    }
    // The page in blocks: the top edge's rows counted from the top, the bottom edge's from the
    // bottom, each band's rows that fill whole blocks.
    const int H = p.H / f;
    const int W = p.W / f;
    const bool whole = p.topTo >= p.H;
    const int offset = bottom ? p.H - H * f : 0;
    const int topTo = whole ? H : p.topTo / f;
    const int bottomFrom = whole ? H : (p.bottomFrom - offset + f - 1) / f;
    const cv::Range band = traceBand(p.H, bottom, p.topTo, p.bottomFrom);
    const cv::Range blocks = traceBand(H, bottom, topTo, bottomFrom);
    if (W < kMinPageCols || blocks.size() < 1)
        return; // the page fails in stripLines
    thread_local cv::Mat grey;
    thread_local cv::Mat edges;
    const int from = offset + blocks.start * f - band.start;
    cv::resize(p.traceGrey[edge](cv::Rect(0, from, W * f, blocks.size() * f)), grey,
               cv::Size(W, blocks.size()), 0, 0, cv::INTER_AREA);
    cv::Canny(grey, edges, 80, 240, 3, false);
    Profile traced(static_cast<size_t>(W), -1);
    traceEdgeRows(edges, H, bottom, traced, topTo, bottomFrom, (kApron + f - 1) / f);
    long sum = 0;
    int count = 0;
    smoothTrace(traced, bottom, p.isLeft, p.cutMode, &sum, &count);
    // The count as the page's own columns would give it.
    p.edgeCount[edge] = count * f;
    if (count < W / 5 || count <= 0)
        return; // the page fails in stripLines
    blockProfile(traced, f, offset, p.H, C);
}

void RoughDetect::smoothTrace(Profile &C, bool bottom, bool isLeft, int cutMode, long *sum,
                              int *count)
{
    const int W = static_cast<int>(C.size());
    const int e = static_cast<int>(0.1 * W);
    repairEnds(C, e, isLeft);
    edgeMean(C, e, sum, count);
    if (*count < W / 5 || *count <= 0)
        return; // the page fails in stripLines
    repairSpikes(C, e, static_cast<int>(*sum / *count), bottom);
    fillMissing(C);
    centredMedian(C, 17);
    if (cutMode == 2)
        return; // the rake cut comes first
    smoothArray_Linear(C.data(), W);
    // Bells from the outer edge: the right page's profile is turned round for them.
    if (!isLeft)
        std::reverse(C.begin(), C.end());
    smoothLineByBell(C.data(), W, bottom);
    if (!isLeft)
        std::reverse(C.begin(), C.end());
}

namespace {

// The sheet under a page's columns as the camera sees it: each edge's distance from the
// camera's axis is the camera's distance to the sheet there, inverted, so that between two
// columns the sheet runs across (their offsets from the axis, each over the page's height
// there) and towards the camera (the focal length over each height), in page heights. The
// two edges must agree: a column where only one of them moves (a thing along the edge, an
// edge traced astray) moves the sheet no more than the other edge does.
struct SheetSpan
{
    bool known = false;
    double axis = 0.0; // the camera's axis, a page column
    double middle = 0.0; // and row
    double focal = 0.0; // in picture rows

    // Columns x0 to x1 of the sheet laid flat at the page's H rows, in columns; at most
    // kMostWidening times their width.
    float width(int x0, int x1, const std::vector<int> &top, const std::vector<int> &bottom,
                int H) const
    {
        const auto at = [](const std::vector<int> &edge, int x) {
            return static_cast<double>(edge[static_cast<size_t>(x)]);
        };
        const double h0 = std::max(1.0, at(bottom, x0) - at(top, x0));
        // The height at x1 as the edges agree on it: each edge's change of distance from the
        // axis, the smaller one, none where they go opposite ways.
        const double above0 = middle - at(top, x0);
        const double below0 = at(bottom, x0) - middle;
        double h1 = std::max(1.0, at(bottom, x1) - at(top, x1));
        if (above0 > 0.1 * h0 && below0 > 0.1 * h0) {
            const double up = std::log(std::max(1.0, middle - at(top, x1)) / above0);
            const double down = std::log(std::max(1.0, at(bottom, x1) - middle) / below0);
            const double change
                = up * down <= 0.0 ? 0.0 : (std::fabs(up) < std::fabs(down) ? up : down);
            h1 = h0 * std::exp(change);
        }
        const double across = (x1 - axis) / h1 - (x0 - axis) / h0;
        const double towards = focal / h1 - focal / h0;
        const double w = H * std::hypot(across, towards);
        return static_cast<float>(std::min(w, kMostWidening * (x1 - x0)));
    }
    static constexpr double kMostWidening = 8.0;
};

// The camera stands over the photo's middle, about this many page heights over the gutter
// (a book framed to fill the picture); its focal length in rows is that times the page's
// height at the gutter, where the sheet lies on the base.
constexpr double kCameraHeight = 1.3;

// photo: the picture the page comes from, toPage its points to page columns (past
// firstColumn) and rows; top and bottom the page's W columns of edges, H its rows.
SheetSpan sheetSpan(cv::Size photo, const cv::Matx23f &toPage, int firstColumn, bool isLeft,
                    const Profile &top, const Profile &bottom, int W, int H)
{
    SheetSpan span;
    if (photo.empty() || W < 2)
        return span;
    const double cx = 0.5 * photo.width;
    const double cy = 0.5 * photo.height;
    span.axis = toPage(0, 0) * cx + toPage(0, 1) * cy + toPage(0, 2) - firstColumn;
    span.middle = toPage(1, 0) * cx + toPage(1, 1) * cy + toPage(1, 2);
    // The gutter: the lowest column of the spine's tenth of the page.
    const int n = std::max(1, W / 10);
    int lowest = H;
    for (int k = 0; k < n; ++k) {
        const size_t j = static_cast<size_t>(isLeft ? W - 1 - k : k);
        lowest = std::min(lowest, bottom[j] - top[j]);
    }
    // Every curled page takes its sheet's width: each strip is laid out to the page's rows
    // (its height in the photo stretched to them), so it is widened in the same measure and
    // the print keeps its shape (the even widening alone left a gently curled page's outer
    // text a fifth narrower than the sheet's, its letters squeezed across).
    if (lowest < H / 8)
        return span;
    span.focal = kCameraHeight * lowest;
    span.known = true;
    return span;
}

} // namespace

void RoughDetect::stripLines(PageFlat &p)
{
    const int H = p.H;
    for (int edge = 0; edge < 2; ++edge) {
        if (p.edgeCount[edge] < p.W / 5 || p.edgeCount[edge] <= 0) {
            p.failed = true;
            return;
        }
    }
    Profile &top = p.top;
    Profile &bottom = p.bottom;
    const bool isLeftPage = p.isLeft;
    if (p.cutMode == 2) {
        int W = p.W;
        int rakeColumn = -1;
        bookHorizionBorderCalByRake(top.data(), bottom.data(), W, isLeftPage, &rakeColumn);
        if (rakeColumn > 0 && W - rakeColumn >= kMinPageCols && rakeColumn >= kMinPageCols) {
            if (isLeftPage) {
                p.page = p.page.colRange(rakeColumn, W);
                p.firstColumn = rakeColumn;
                top.erase(top.begin(), top.begin() + rakeColumn);
                bottom.erase(bottom.begin(), bottom.begin() + rakeColumn);
                W -= rakeColumn;
            } else {
                p.page = p.page.colRange(0, rakeColumn);
                W = rakeColumn;
                top.resize(static_cast<size_t>(W));
                bottom.resize(static_cast<size_t>(W));
            }
            p.rakeCutDone = true;
        }
        p.W = W;
        smoothArray_Linear(top.data(), W);
        smoothArray_Linear(bottom.data(), W);
        smoothLineByBells(top.data(), bottom.data(), W, isLeftPage);
    }
    const int W = p.W;
    for (int j = 0; j < W; ++j) {
        top[j] = std::clamp(top[j], 0, H - 1);
        bottom[j] = std::clamp(bottom[j], top[j], H - 1);
    }

    // The canvas is as tall as the page's tallest columns are in the photo (the edges map to
    // its first row and its last): a page lying flat keeps its proportions, and no column is
    // stretched into the margin of base the cut leaves above and below the book.
    std::vector<int> heights(static_cast<size_t>(W));
    for (int j = 0; j < W; ++j)
        heights[static_cast<size_t>(j)] = bottom[j] - top[j];
    const auto tallest = heights.begin() + static_cast<long>(heights.size() * 9 / 10);
    std::nth_element(heights.begin(), tallest, heights.end());
    const int canvasRows = std::clamp(*tallest, std::min(H, kMinPageRows), H);

    // Extra width per strip from the top edge's slope and the margins over it, clamped to
    // the source columns the strip can take; or, where more, the width the strip's span of
    // the sheet has (SheetSpan).
    const int s = W / kStrips;
    const SheetSpan sheet = sheetSpan(p.source.photo.size(), p.source.toPage, p.firstColumn,
                                      isLeftPage, top, bottom, W, H);
    // A page's strips run from the spine out until they reach its outer end: the columns the
    // even strips leave (fewer than kStrips) take strips of their own, a right page's last one
    // narrower than the others and widened in the same measure.
    const int leftStrips = isLeftPage && s > 0 ? std::max(kStrips + 1, (W + s - 1) / s) : 0;
    const int rightStrips = !isLeftPage && s > 0 ? std::max(kStrips, (W + s - 1) / s) : 0;
    const int strips = isLeftPage ? leftStrips : rightStrips;
    MathFun math;
    std::vector<float> extra(static_cast<size_t>(std::max(kStrips, strips) + 1));
    float total = 0.0f;
    for (int i = 0; i < strips; ++i) {
        int x0;
        int x1;
        if (isLeftPage) {
            x1 = W - 1 - i * s;
            x0 = std::max(0, W - 1 - (i + 1) * s);
        } else {
            x0 = i * s;
            x1 = std::min((i + 1) * s, W - 1);
        }
        const cv::Point v = math.getVectorByTwoPt(cv::Point(x0, top[x0]), cv::Point(x1, top[x1]));
        const float cosine = math.calVecCos(v, cv::Point(20, 0));
        const float angle = std::acos(std::fabs(cosine)) / 3.1416f * 180.0f;
        float marginSum = 0.0f;
        for (int k = x0; k < x1; ++k)
            marginSum += static_cast<float>(top[k] + std::abs(H - 1 - bottom[k]));
        const double margin = marginSum / (2.0 * (x1 - x0) + 0.00001);
        float ex = static_cast<float>((angle * 0.018 + margin * 0.0008) * s);
        ex = std::clamp(ex, 0.0f, 70.0f);
        if (!isLeftPage)
            ex = std::min(ex, static_cast<float>(std::max(0, W - 2 - std::min(i * s, W - 2))));
        if (sheet.known && x1 > x0)
            ex = std::max(ex, sheet.width(x0, x1, top, bottom, canvasRows) * s / (x1 - x0) - s);
        // A page lying flat is as wide as the photo shows it.
        if (p.lyingFlat)
            ex = 0.0f;
        extra[i] = ex;
        total += ex;
    }
    for (size_t i = static_cast<size_t>(std::max(strips, 1)); i < extra.size(); ++i)
        extra[i] = extra[static_cast<size_t>(std::max(strips, 1) - 1)];

    // A right page's outermost strip holds the columns the others leave (up to s), widened as
    // its own columns are.
    const float outerExtra = rightStrips > 0 ? extra[static_cast<size_t>(rightStrips - 1)] : 0.0f;
    const auto outerWidth = [&](int columns) {
        return static_cast<int>(std::lround(columns * (s + outerExtra) / s));
    };
    std::vector<float> offset(extra.size());
    float pos = 0.0f;
    for (int i = 0; i < (isLeftPage ? leftStrips : rightStrips + 1); ++i) {
        if (isLeftPage) {
            // Each strip ends where the one nearer the spine begins.
            offset[i] = static_cast<float>(static_cast<int>(pos));
            pos += static_cast<float>(static_cast<int>(extra[i]));
        } else {
            offset[i] = pos;
            pos += extra[i];
        }
    }
    // A right page's canvas ends with its outermost strip.
    const int canvasCols = rightStrips > 0
        ? static_cast<int>(static_cast<float>((rightStrips - 1) * s) + offset[rightStrips - 1])
            + outerWidth(W - std::min((rightStrips - 1) * s, W - 2))
        : W + static_cast<int>(total) + 3;
    if (static_cast<float>(static_cast<double>(canvasCols) / W) > 2.0f && H >= 4451) {
        cv::Mat whole = p.page;
        if (p.turned) {
            cv::Mat colour(H, p.view.cols, CV_8UC3);
            turnRows(p.source, colour, 0, H);
            whole = colour.colRange(p.firstColumn, p.firstColumn + W);
        }
        if (p.wantGrey)
            cv::cvtColor(whole, p.grey, cv::COLOR_BGR2GRAY);
        if (p.freshResult) {
            p.result = freshPicture(whole.rows, whole.cols, CV_8UC3);
            whole.copyTo(p.result);
        } else {
            p.result = whole;
        }
        p.finished = true;
        return;
    }
    p.canvas = scratch(isLeftPage ? kLeftCanvas : kRightCanvas, canvasRows, canvasCols, CV_8UC3);
    p.value = scratch(isLeftPage ? kValue : kValueRight, canvasRows, canvasCols, CV_8UC1);

    // Strips first, then the canvas: columns that no strip covers are set black, the rest
    // is written by the warps.
    struct Strip
    {
        cv::Range source;
        cv::Range target;
        cv::Point2f from[4];
    };
    std::vector<Strip> jobs;
    for (int i = 0; i < strips && s > 0; ++i) {
        int x0;
        int x1;
        float tl;
        float bl;
        float tr;
        float br;
        int dstFrom;
        int dstTo; // end excluded
        if (isLeftPage) {
            const int ei = static_cast<int>(extra[i]);
            x0 = std::max(0, W - (i + 1) * s);
            x1 = std::max(1, W - i * s);
            if (x0 >= x1)
                continue;
            const int l = std::max(0, x0 - 1);
            int r = x1 - 1;
            if (i == 0 && W - 6 > 0)
                r = W - 6;
            tl = static_cast<float>(top[l]);
            bl = static_cast<float>(bottom[l]);
            tr = static_cast<float>(top[r]);
            br = static_cast<float>(bottom[r]);
            const int R = canvasCols - static_cast<int>(offset[i]);
            dstTo = R - i * s;
            // The outermost strip may hold fewer than s columns: widened in the same measure.
            dstFrom = x1 - x0 < s
                ? std::max(0,
                           dstTo - static_cast<int>(std::lround((x1 - x0) * (s + ei) / double(s))))
                : std::max(0, R - (i + 1) * s - ei);
        } else {
            const float ex = extra[i];
            // The outermost strip also takes the columns the even strips leave.
            const bool outermost = i == rightStrips - 1;
            x0 = std::min(i * s, W - 2);
            const int x1n = outermost ? W - 1 : std::min((i + 1) * s, W - 1);
            x1 = static_cast<int>(
                std::min(static_cast<float>(W - 1), static_cast<float>(x1n) + ex));
            if (outermost)
                x1 = W;
            if (x0 >= x1)
                continue;
            const int l = (i == 0 && W >= 9) ? 8 : x0;
            tl = static_cast<float>(top[l]);
            bl = static_cast<float>(bottom[l]);
            tr = static_cast<float>(top[x1n]);
            br = static_cast<float>(bottom[x1n]);
            dstFrom = static_cast<int>(static_cast<float>(i * s) + offset[i]);
            if (outermost)
                dstTo = dstFrom + outerWidth(W - x0);
            else
                // Where the next strip begins, reckoned as it reckons it: no column between.
                dstTo = static_cast<int>(static_cast<float>((i + 1) * s) + offset[i + 1]);
        }
        dstTo = std::min(dstTo, canvasCols);
        if (dstFrom >= dstTo)
            continue;
        const float sx = isLeftPage ? static_cast<float>(x1 - x0 - 1)
            : i == rightStrips - 1  ? static_cast<float>(W - 1 - x0)
                                    : static_cast<float>(s - 1);
        if (sx <= 0.0f || dstTo - dstFrom < 2)
            continue; // one column: no quadrilateral
        jobs.push_back({ cv::Range(x0, x1),
                         cv::Range(dstFrom, dstTo),
                         { { 0.0f, tl }, { sx, tr }, { 0.0f, bl }, { sx, br } } });
    }
    // Each strip maps a rectangle of the canvas onto a quadrilateral with upright sides, so
    // every canvas column comes from one straight line of the page, walked evenly down the
    // rows: a start point and a step per row for each column. A later strip overwrites an
    // overlap. A turned page's lines move into the photo (an affine map keeps them straight
    // and even); what lies outside the photo is black, as in the turned cut.
    cv::Matx33d toSource = cv::Matx33d::eye();
    if (p.turned) {
        cv::Matx23f toPhoto;
        cv::invertAffineTransform(p.source.toPage, toPhoto);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                toSource(r, c) = toPhoto(r, c);
    }
    const double pageShift = p.turned ? p.firstColumn : 0;
    for (int k = 0; k < 2; ++k) {
        p.lineStart[k].assign(static_cast<size_t>(canvasCols), -100.0f);
        p.lineStep[k].assign(static_cast<size_t>(canvasCols), 0.0f);
    }
    std::vector<bool> covered(static_cast<size_t>(canvasCols), false);
    const double h = static_cast<double>(canvasRows);
    for (const Strip &job : jobs) {
        const double dx = static_cast<double>(job.target.size() - 1);
        const cv::Point2f to[4] = { { 0.0f, 0.0f },
                                    { static_cast<float>(dx), 0.0f },
                                    { 0.0f, static_cast<float>(h) },
                                    { static_cast<float>(dx), static_cast<float>(h) } };
        cv::Matx33f forward;
        cv::getPerspectiveTransform(job.from, to).convertTo(forward, CV_32F);
        const cv::Matx33d back
            = cv::Matx33d(cv::Matx33d(1, 0, job.source.start + pageShift, 0, 1, 0, 0, 0, 1))
            * cv::Matx33d(forward).inv();
        const cv::Matx33d m = toSource * back;
        const auto at = [&m](double x, double y) {
            const double w = m(2, 0) * x + m(2, 1) * y + m(2, 2);
            return cv::Vec2d((m(0, 0) * x + m(0, 1) * y + m(0, 2)) / w,
                             (m(1, 0) * x + m(1, 1) * y + m(1, 2)) / w);
        };
        for (int X = job.target.start; X < job.target.end; ++X) {
            const double x = X - job.target.start;
            const cv::Vec2d top = at(x, 0.0);
            const cv::Vec2d step = (at(x, h) - top) / h;
            for (int k = 0; k < 2; ++k) {
                p.lineStart[k][static_cast<size_t>(X)] = static_cast<float>(top[k]);
                p.lineStep[k][static_cast<size_t>(X)] = static_cast<float>(step[k]);
            }
            covered[static_cast<size_t>(X)] = true;
        }
    }
    p.uncovered.clear();
    for (int x = 0; x < canvasCols; ++x)
        if (!covered[static_cast<size_t>(x)])
            p.uncovered.push_back(x); // lines left outside the page
    if (p.lyingFlat)
        keepPixels(p, h);
}

namespace {

using Lines = std::array<std::vector<float>, 4>; // start x, start y, step x, step y

// A covered column's point at canvas row y.
cv::Vec2d linePoint(const Lines &l, size_t x, double y)
{
    return { l[0][x] + l[2][x] * y, l[1][x] + l[3][x] * y };
}

double crossOf(const cv::Vec2d &a, const cv::Vec2d &b)
{
    return a[0] * b[1] - a[1] * b[0];
}

// The straight line through points (least squares): a point and a unit direction, or false
// where a point lies more than tolerance from it.
bool straightThrough(const std::vector<cv::Point2f> &points, double tolerance, cv::Vec2d *at,
                     cv::Vec2d *along)
{
    if (points.size() < 2)
        return false;
    cv::Vec4f line;
    cv::fitLine(points, line, cv::DIST_L2, 0, 0.01, 0.01);
    *along = cv::Vec2d(line[0], line[1]);
    *at = cv::Vec2d(line[2], line[3]);
    for (const cv::Point2f &q : points) {
        if (std::abs(crossOf(cv::Vec2d(q.x, q.y) - *at, *along)) > tolerance)
            return false;
    }
    return true;
}

// A flat page's rows follow its edges, while each strip's sides stand upright in the cut: a
// page turned by less than the cut's whole degrees comes out sheared. Its columns turned
// square to the rows, each through its own middle point and from edge to edge, undo that.
// False (lines unchanged) where an edge strays more than near pixels from a straight line.
bool squareColumns(Lines &l, double h, const std::vector<bool> &outside, double near)
{
    std::vector<cv::Point2f> ends[2];
    std::vector<size_t> columns;
    for (size_t x = 0; x < outside.size(); ++x) {
        if (outside[x])
            continue;
        columns.push_back(x);
        for (int e = 0; e < 2; ++e) {
            const cv::Vec2d q = linePoint(l, x, e * h);
            ends[e].emplace_back(static_cast<float>(q[0]), static_cast<float>(q[1]));
        }
    }
    cv::Vec2d at[2], along[2];
    for (int e = 0; e < 2; ++e)
        if (!straightThrough(ends[e], near, &at[e], &along[e]))
            return false;
    // Rows run from the first column to the last, columns from the top edge to the bottom.
    const cv::Point2f span = ends[0].back() - ends[0].front();
    for (int e = 0; e < 2; ++e)
        if (along[e][0] * span.x + along[e][1] * span.y < 0.0)
            along[e] = -along[e];
    cv::Vec2d row = along[0] + along[1];
    row /= cv::norm(row);
    cv::Vec2d down(-row[1], row[0]);
    if (down.dot(at[1] - at[0]) < 0.0)
        down = -down;
    // An edge more than 60° off the rows meets no column where it should.
    for (int e = 0; e < 2; ++e)
        if (std::abs(crossOf(down, along[e])) < 0.5)
            return false;
    for (const size_t x : columns) {
        const cv::Vec2d middle = linePoint(l, x, 0.5 * h);
        // Where the column through the middle point meets each edge.
        double v[2];
        for (int e = 0; e < 2; ++e)
            v[e] = crossOf(at[e] - middle, along[e]) / crossOf(down, along[e]);
        const cv::Vec2d start = middle + v[0] * down;
        const cv::Vec2d step = (v[1] - v[0]) / h * down;
        l[0][x] = static_cast<float>(start[0]);
        l[1][x] = static_cast<float>(start[1]);
        l[2][x] = static_cast<float>(step[0]);
        l[3][x] = static_cast<float>(step[1]);
    }
    return true;
}

} // namespace

// A page lying flat whose lines (their columns squared to the rows, where not at a whole-pixel
// shift) all stay within a few pixels of one turn and shift of the photo is drawn through that
// motion alone: the edges' whole-row steps would have stretched each column by a row or two
// and set every row between the photo's. Square, at a whole-pixel shift, its print keeps the
// photo's own pixels.
void RoughDetect::keepPixels(PageFlat &p, double h)
{
    constexpr double kNear = 2.0; // pixels the page may move anywhere
    const size_t cols = p.lineStart[0].size();
    std::vector<bool> outside(cols, false); // columns left black
    for (const int x : p.uncovered)
        outside[static_cast<size_t>(x)] = true;
    Lines lines { p.lineStart[0], p.lineStart[1], p.lineStep[0], p.lineStep[1] };
    // Each covered column's ends: canvas point and photo point.
    std::vector<cv::Vec2d> from;
    for (size_t x = 0; x < cols; ++x)
        if (!outside[x])
            for (const double y : { 0.0, h })
                from.emplace_back(static_cast<double>(x), y);
    if (from.empty())
        return;
    const auto endsOf = [&](const Lines &l) {
        std::vector<cv::Vec2d> to;
        for (size_t x = 0; x < cols; ++x)
            if (!outside[x])
                for (const double y : { 0.0, h })
                    to.push_back(linePoint(l, x, y));
        return to;
    };
    const auto farthest = [&](double cs, double sn, const cv::Vec2d &t,
                              const std::vector<cv::Vec2d> &to) {
        double worst = 0.0;
        for (size_t i = 0; i < from.size(); ++i) {
            const cv::Vec2d moved(cs * from[i][0] - sn * from[i][1] + t[0],
                                  sn * from[i][0] + cs * from[i][1] + t[1]);
            worst
                = std::max({ worst, std::abs(moved[0] - to[i][0]), std::abs(moved[1] - to[i][1]) });
        }
        return worst;
    };
    // The whole-pixel shift midmost in the columns' own shifts.
    std::vector<cv::Vec2d> to = endsOf(lines);
    cv::Vec2d lo(1e9, 1e9), hi(-1e9, -1e9);
    for (size_t i = 0; i < from.size(); ++i)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], to[i][k] - from[i][k]);
            hi[k] = std::max(hi[k], to[i][k] - from[i][k]);
        }
    cv::Vec2d shift(std::round(0.5 * (lo[0] + hi[0])), std::round(0.5 * (lo[1] + hi[1])));
    double cs = 1.0, sn = 0.0;
    if (farthest(cs, sn, shift, to) > kNear) {
        // Else the turn and shift nearest the lines squared, in the least squares.
        if (!squareColumns(lines, h, outside, kNear))
            return;
        to = endsOf(lines);
        cv::Vec2d meanFrom(0, 0), meanTo(0, 0);
        for (size_t i = 0; i < from.size(); ++i) {
            meanFrom += from[i];
            meanTo += to[i];
        }
        meanFrom /= static_cast<double>(from.size());
        meanTo /= static_cast<double>(from.size());
        double dot = 0.0, cross = 0.0;
        for (size_t i = 0; i < from.size(); ++i) {
            const cv::Vec2d a = from[i] - meanFrom;
            const cv::Vec2d b = to[i] - meanTo;
            dot += a.dot(b);
            cross += crossOf(a, b);
        }
        const double angle = std::atan2(cross, dot);
        cs = std::cos(angle);
        sn = std::sin(angle);
        shift = meanTo
            - cv::Vec2d(cs * meanFrom[0] - sn * meanFrom[1], sn * meanFrom[0] + cs * meanFrom[1]);
        if (farthest(cs, sn, shift, to) > kNear)
            return;
        p.turnOnly = true;
    }
    for (size_t x = 0; x < cols; ++x) {
        if (outside[x])
            continue;
        const double X = static_cast<double>(x);
        p.lineStart[0][x] = static_cast<float>(cs * X + shift[0]);
        p.lineStart[1][x] = static_cast<float>(sn * X + shift[1]);
        p.lineStep[0][x] = static_cast<float>(-sn);
        p.lineStep[1][x] = static_cast<float>(cs);
    }
}

// A page whose lines are a turn of the photo is drawn bicubic, as sharp as the photo turned,
// where the bilinear kernel softens every row set between pixels. Points too near the
// picture's edge keep the kernel's pixel and its fill.
static void sharpRows(const cv::Mat &source, const remapfast::Lines &lines, cv::Mat &canvas, int r0,
                      int r1)
{
    r1 = std::min(r1, canvas.rows);
    if (r0 >= r1)
        return;
    const int cols = canvas.cols;
    cv::Mat mapX(r1 - r0, cols, CV_32FC1);
    cv::Mat mapY(r1 - r0, cols, CV_32FC1);
    for (int y = r0; y < r1; ++y) {
        float *mx = mapX.ptr<float>(y - r0);
        float *my = mapY.ptr<float>(y - r0);
        const float fy = static_cast<float>(y);
        for (int x = 0; x < cols; ++x) {
            mx[x] = lines.x0[x] + lines.dx[x] * fy;
            my[x] = lines.y0[x] + lines.dy[x] * fy;
        }
    }
    cv::Mat sharp;
    cv::remap(source, sharp, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    const float right = static_cast<float>(source.cols - 3);
    const float bottom = static_cast<float>(source.rows - 3);
    const cv::Mat inside = (mapX >= 1.0f) & (mapY >= 1.0f) & (mapX <= right) & (mapY <= bottom);
    cv::Mat rows = canvas.rowRange(r0, r1);
    sharp.copyTo(rows, inside);
}

void RoughDetect::remapRows(const PageFlat &p, int r0, int r1)
{
    const cv::Mat source = p.turned ? p.source.photo : p.page;
    const uchar fill[3] = { 0, 0, static_cast<uchar>(p.turned ? 0 : 255) };
    const remapfast::Lines lines { p.lineStart[0].data(), p.lineStart[1].data(),
                                   p.lineStep[0].data(), p.lineStep[1].data() };
    cv::Mat canvas = p.canvas;
    cv::Mat values = p.value;
    // Each row with its largest channel (for the enhancement) while it is at hand.
    remapfast::remapRows(source, lines, fill, canvas, values, r0, r1);
    if (p.turnOnly) {
        sharpRows(source, lines, canvas, r0, r1);
        const int end = std::min(r1, canvas.rows);
        if (r0 < end)
            largestChannel(canvas.rowRange(r0, end), values.rowRange(r0, end));
    }
    for (int y = r0; y < r1; ++y) {
        uchar *row = canvas.ptr<uchar>(y);
        uchar *value = values.ptr<uchar>(y);
        for (int x : p.uncovered) {
            std::fill(row + 3 * x, row + 3 * x + 3, 0);
            value[x] = 0;
        }
    }
}
