#include "linequad.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Segments shorter than this (work pixels) are texture or print, not a page's edge.
constexpr float kMinSegment = 10.0f;
// A line needs this much segment length in all.
constexpr float kMinSupport = 24.0f;
constexpr std::size_t kMaxLines = 48;
// With the colour channels' lines too: a printed grid (a cutting mat's) gives two lines for each
// of its rules in every channel, and may crowd out a card's edge of the desk's grey.
constexpr std::size_t kMaxColourLines = 64;
// A line on another's course counts where it carries on past a corner with a quarter of that
// one's support or this much, whichever is less.
constexpr float kCourseSupport = 48.0f;
// Segments on one line: directions within 3 degrees (the same way round), end points within 2
// pixels of it, gaps up to 60 pixels (a page's edge fades where it lies on a desk of its own
// brightness).
const float kSameDirection = std::sin(3.0f * static_cast<float>(CV_PI) / 180.0f);
constexpr float kOnLine = 2.0f;
constexpr float kMaxGap = 60.0f;
// The share of a side's step (15 pixels across) made over 3 pixels, under which the side fades
// rather than steps: a shadow's edge.
constexpr float kSoftShare = 0.4f;

float cross(cv::Point2f a, cv::Point2f b)
{
    return a.x * b.y - a.y * b.x;
}

struct Line
{
    cv::Point2f p; // the centroid of its segments
    cv::Point2f u; // unit direction
    float support = 0.0f;
    std::vector<cv::Vec4f> segments;
    std::vector<std::pair<float, float>> spans; // covered stretches, positions along u from p
    // The stretches of every line on the same course, either way round, of a quarter of this
    // one's support or more (or kCourseSupport): what carries on past a corner whatever lies
    // beside it; a page's edge in a shadow across it steps the other way. In order, apart.
    std::vector<std::pair<float, float>> course;
    // Followed along a wandering edge (followedLines): its pieces run on no straight course.
    bool followed = false;
    // Length-weighted moments of the segments' points, for the fit.
    double w = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    // Where the picture steps across the line the way its segments do, pixel by pixel along
    // it from position first: stepped[k] counts the marks before position first + k (trace).
    float first = 0.0f;
    std::vector<int> stepped, against;
    // What trace saw, for the steps beside the line, looked for only where a corner needs
    // them: the picture followed, the way round, the step on the line at each position.
    cv::Mat traced;
    signed char way = 0;
    std::vector<signed char> marks;
    // At each position, the step within kWander pixels beside the line, or kUnseen.
    mutable std::vector<signed char> beside;
    // quiet[k]: the positions before first + k with no step on the line.
    std::vector<int> quiet;

    // How much of [from, to] (positions along u) the picture steps across the line.
    float steps(float from, float to) const { return across(stepped, from, to); }
    // Whether the same with the step anywhere within kWander pixels of the line comes to
    // need: a crumpled sheet's edge wanders about the straight course through its flatter
    // parts.
    bool wanders(float from, float to, float need) const;
    // The same with the step the other way round.
    float stepsAgainst(float from, float to) const { return across(against, from, to); }
    // The count of a running sum over [from, to].
    float across(const std::vector<int> &sums, float from, float to) const
    {
        int a = 0, b = 0;
        return positions(from, to, &a, &b) ? static_cast<float>(sums[b] - sums[a]) : 0.0f;
    }
    // The traced positions [*a, *b) within [from, to]; false when there are none.
    bool positions(float from, float to, int *a, int *b) const
    {
        if (stepped.size() < 2)
            return false;
        const int last = static_cast<int>(stepped.size()) - 1;
        *a = std::clamp(static_cast<int>(std::ceil(from - first)), 0, last);
        *b = std::clamp(static_cast<int>(std::floor(to - first)) + 1, 0, last);
        return *b > *a;
    }

    void add(const cv::Vec4f &s, float length)
    {
        segments.push_back(s);
        support += length;
        // Each segment as its two ends and its middle, a third of its length each.
        const cv::Point2f pts[3]
            = { { s[0], s[1] }, { s[2], s[3] }, { (s[0] + s[2]) / 2, (s[1] + s[3]) / 2 } };
        for (const cv::Point2f &q : pts) {
            const double k = length / 3.0;
            w += k;
            sx += k * q.x;
            sy += k * q.y;
            sxx += k * q.x * q.x;
            sxy += k * q.x * q.y;
            syy += k * q.y * q.y;
        }
        const double mx = sx / w, my = sy / w;
        const double cxx = sxx / w - mx * mx, cxy = sxy / w - mx * my, cyy = syy / w - my * my;
        const double angle = 0.5 * std::atan2(2.0 * cxy, cxx - cyy);
        cv::Point2f d(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        const cv::Point2f first(s[2] - s[0], s[3] - s[1]);
        if (segments.size() > 1 && d.dot(u) < 0.0f)
            d = -d;
        else if (segments.size() == 1 && d.dot(first) < 0.0f)
            d = -d;
        u = d;
        p = cv::Point2f(static_cast<float>(mx), static_cast<float>(my));
        spans.clear();
        for (const cv::Vec4f &g : segments) {
            const float t0 = (cv::Point2f(g[0], g[1]) - p).dot(u);
            const float t1 = (cv::Point2f(g[2], g[3]) - p).dot(u);
            spans.emplace_back(std::min(t0, t1), std::max(t0, t1));
        }
    }

    // Distance of q from the line, less the slack its fit leaves far from its centre.
    float off(cv::Point2f q) const
    {
        return std::fabs(cross(q - p, u)) - 0.015f * std::fabs((q - p).dot(u));
    }
};

// Grey at q by bilinear interpolation (q at least a pixel inside the picture).
float greyAt(const cv::Mat &grey, cv::Point2f q)
{
    const int x = static_cast<int>(q.x), y = static_cast<int>(q.y);
    const float fx = q.x - x, fy = q.y - y;
    const uchar *r0 = grey.ptr<uchar>(y) + x;
    const uchar *r1 = grey.ptr<uchar>(y + 1) + x;
    return (r0[0] * (1.0f - fx) + r0[1] * fx) * (1.0f - fy)
        + (r1[0] * (1.0f - fx) + r1[1] * fx) * fy;
}

// Smallest grey step across a line (over two pixels, smoothed picture) that still shows a
// page's edge: paper against a desk of its own shade leaves a step of a few levels and the
// contact shadow; the smoothed sensor noise steps by one or two.
constexpr float kFaintStep = 5.0f;
// How far (pixels) a crumpled sheet's edge may wander off the line through its flatter parts.
constexpr int kWander = 3;
// Line::beside not yet looked at.
constexpr signed char kUnseen = 2;

// The grey across line l at position t along it, from reach + 4 pixels on one side to as many
// on the other, into v[d + 4 + kWander] for d pixels across; reach is kWander, or 0 near the
// picture's border. Returns reach.
int acrossAt(const Line &l, const cv::Mat &smooth, float t, bool wide, float *v)
{
    const cv::Point2f n(-l.u.y, l.u.x);
    const cv::Point2f q = l.p + l.u * t;
    const float room = 4.0f + kWander;
    const int reach = wide && q.x >= room && q.y >= room && q.x + room < smooth.cols - 1
            && q.y + room < smooth.rows - 1
        ? kWander
        : 0;
    for (int d = -4 - reach; d <= 4 + reach; ++d)
        v[d + 4 + kWander] = greyAt(smooth, q + n * static_cast<float>(d));
    return reach;
}

// The step centred o pixels across in v (acrossAt): from one level to another, not a thin line
// (a mat's printed grid) that has the same level on both sides; 1 or -1 by its way, else 0.
signed char stepIn(const float *v, int o)
{
    const float *w = v + kWander + o;
    float g[7]; // g[d + 3]: the step from d + 1 to d - 1
    for (int d = -3; d <= 3; ++d)
        g[d + 3] = w[d + 3] - w[d + 5];
    const float rise = (w[1] + w[2]) / 2.0f - (w[6] + w[7]) / 2.0f;
    const float up = std::max({ g[2], g[3], g[4] }), down = -std::min({ g[2], g[3], g[4] });
    if (rise >= kFaintStep && up >= std::max({ g[0], g[1], g[5], g[6] }))
        return 1;
    if (-rise >= kFaintStep && down >= -std::min({ g[0], g[1], g[5], g[6] }))
        return -1;
    return 0;
}

bool Line::wanders(float from, float to, float need) const
{
    int a = 0, b = 0;
    if (!positions(from, to, &a, &b))
        return need <= 0.0f;
    int count = stepped[b] - stepped[a];
    for (int k = a; k < b; ++k) {
        if (static_cast<float>(count) >= need
            || static_cast<float>(count + quiet[b] - quiet[k]) < need)
            break;
        if (marks[k] != 0)
            continue;
        if (beside[k] == kUnseen) {
            float v[9 + 2 * kWander];
            const int reach = acrossAt(*this, traced, first + static_cast<float>(k), true, v);
            signed char m = 0;
            for (int o = 1; o <= reach && m == 0; ++o)
                m = stepIn(v, -o) != 0 ? stepIn(v, -o) : stepIn(v, o);
            beside[k] = m;
        }
        count += beside[k] == way ? 1 : 0;
    }
    return static_cast<float>(count) >= need;
}

// Follows line l across the smoothed grey picture pixel by pixel and marks where the
// picture steps across it, the step peaking on the line and not a pixel or more beside it,
// the same way round as over most of its segments (or as forceWay says): the page's edge goes
// on where its segments break off (against a desk's light patches, say), print or a cloth's
// stripes across it step along it instead. Such a step peaking up to kWander pixels beside
// the line is looked for when asked for (Line::wanders).
void trace(Line &l, const cv::Mat &smooth, int forceWay = 0)
{
    l.stepped.clear();
    // The line's stretch at least five pixels inside the picture.
    float lo = -1e9f, hi = 1e9f;
    const float bounds[2][2] = { { 5.0f, smooth.cols - 6.0f }, { 5.0f, smooth.rows - 6.0f } };
    for (int k = 0; k < 2; ++k) {
        const float p = k == 0 ? l.p.x : l.p.y, u = k == 0 ? l.u.x : l.u.y;
        if (std::fabs(u) < 1e-6f) {
            if (p < bounds[k][0] || p > bounds[k][1])
                return;
            continue;
        }
        const float a = (bounds[k][0] - p) / u, b = (bounds[k][1] - p) / u;
        lo = std::max(lo, std::min(a, b));
        hi = std::min(hi, std::max(a, b));
    }
    if (!(hi > lo + 2.0f))
        return;
    std::vector<signed char> &mark = l.marks;
    mark.clear();
    int along = 0, against = 0;
    float v[9 + 2 * kWander];
    for (float t = std::ceil(lo); t <= hi; t += 1.0f) {
        acrossAt(l, smooth, t, false, v);
        const signed char m = stepIn(v, 0);
        mark.push_back(m);
        for (const auto &[a, b] : l.spans)
            if (t >= a && t <= b) {
                along += m > 0 ? 1 : 0;
                against += m < 0 ? 1 : 0;
                break;
            }
    }
    l.way = forceWay != 0 ? static_cast<signed char>(forceWay) : along >= against ? 1 : -1;
    l.first = std::ceil(lo);
    l.traced = smooth;
    l.beside.assign(mark.size(), kUnseen);
    l.stepped.assign(mark.size() + 1, 0);
    l.against.assign(mark.size() + 1, 0);
    l.quiet.assign(mark.size() + 1, 0);
    for (std::size_t k = 0; k < mark.size(); ++k) {
        l.stepped[k + 1] = l.stepped[k] + (mark[k] == l.way ? 1 : 0);
        l.against[k + 1] = l.against[k] + (mark[k] == -l.way ? 1 : 0);
        l.quiet[k + 1] = l.quiet[k] + (mark[k] == 0 ? 1 : 0);
    }
}

// Length of spans inside [from, to].
float covered(const std::vector<std::pair<float, float>> &spans, float from, float to)
{
    std::vector<std::pair<float, float>> parts;
    for (const auto &[lo, hi] : spans) {
        const float a = std::max(lo, from), b = std::min(hi, to);
        if (b > a)
            parts.emplace_back(a, b);
    }
    std::sort(parts.begin(), parts.end());
    float sum = 0.0f, end = from;
    for (const auto &[a, b] : parts) {
        if (b <= end)
            continue;
        sum += b - std::max(a, end);
        end = b;
    }
    return sum;
}

// A crumpled sheet's edge bends a few pixels off its straight course between the sheet's
// facets: the detector gives it as pieces a few degrees apart, each too short and too far
// off the others' course for a line of its own. Pieces that follow on from one another, end
// to start, the same way round and bending by up to kFollowBend each, are followed along the
// edge as one line where every piece lies within kWander + 1 pixels of the line fitted to
// them all. segments: by length, longest first. Pieces the same as one followed (the
// smoothed picture's) go into its line too.
constexpr float kPieceGaps[2] = { 20.0f, 60.0f };
const float kFollowBend = std::sin(10.0f * static_cast<float>(CV_PI) / 180.0f);
constexpr std::size_t kMaxFollowed = 16;

std::vector<Line> followedLines(const std::vector<std::pair<float, cv::Vec4f>> &segments,
                                float pieceGap)
{
    const std::size_t count = segments.size();
    std::vector<char> used(count, 0);
    std::vector<Line> out;
    auto ends = [&](std::size_t k, cv::Point2f *a, cv::Point2f *b) {
        const cv::Vec4f &g = segments[k].second;
        *a = cv::Point2f(g[0], g[1]);
        *b = cv::Point2f(g[2], g[3]);
    };
    // Whether every piece of chain lies near line l.
    auto near = [&](const Line &l, const std::vector<std::size_t> &chain) {
        for (const std::size_t k : chain) {
            cv::Point2f c, d;
            ends(k, &c, &d);
            if (std::fabs(cross(c - l.p, l.u)) > kWander + 1.0f
                || std::fabs(cross(d - l.p, l.u)) > kWander + 1.0f)
                return false;
        }
        return true;
    };
    for (std::size_t seed = 0; seed < count; ++seed) {
        if (used[seed])
            continue;
        used[seed] = 1;
        std::vector<std::size_t> chain { seed };
        Line l;
        l.add(segments[seed].second, segments[seed].first);
        for (const int way : { 1, -1 }) {
            // The chain's end this way round and the direction of its piece there.
            cv::Point2f a, b;
            ends(seed, &a, &b);
            cv::Point2f end = way > 0 ? b : a, u = (b - a) / segments[seed].first;
            for (;;) {
                // The pieces that may follow on, nearest first.
                std::vector<std::pair<float, std::size_t>> next;
                for (std::size_t k = 0; k < count; ++k) {
                    if (used[k])
                        continue;
                    cv::Point2f c, d;
                    ends(k, &c, &d);
                    const cv::Point2f v = (d - c) / segments[k].first;
                    if (v.dot(u) <= 0.0f || std::fabs(cross(v, u)) > kFollowBend)
                        continue;
                    // Its near end just past the chain's end, its far end well beyond.
                    const cv::Point2f nearEnd = way > 0 ? c : d, farEnd = way > 0 ? d : c;
                    const float gap = static_cast<float>(way) * (nearEnd - end).dot(u);
                    const float reach = static_cast<float>(way) * (farEnd - end).dot(u);
                    if (gap >= -3.0f && gap < pieceGap && reach >= 0.5f * segments[k].first
                        && std::fabs(cross(nearEnd - end, u)) <= 1.5f + 0.06f * std::max(gap, 0.0f))
                        next.emplace_back(gap, k);
                }
                std::sort(next.begin(), next.end());
                std::size_t taken = count;
                for (const auto &[gap, k] : next) {
                    Line more = l;
                    more.add(segments[k].second, segments[k].first);
                    chain.push_back(k);
                    if (near(more, chain)) {
                        l = std::move(more);
                        taken = k;
                        break;
                    }
                    chain.pop_back();
                }
                if (taken == count)
                    break;
                used[taken] = 1;
                cv::Point2f c, d;
                ends(taken, &c, &d);
                end = way > 0 ? d : c;
                u = (d - c) / segments[taken].first;
            }
        }
        if (chain.size() < 2)
            continue;
        // The whole well longer than its longest piece.
        float lo = 1e9f, hi = -1e9f, longest = 0.0f;
        for (const std::size_t k : chain) {
            cv::Point2f c, d;
            ends(k, &c, &d);
            longest = std::max(longest, segments[k].first);
            for (const cv::Point2f &q : { c, d }) {
                lo = std::min(lo, (q - l.p).dot(l.u));
                hi = std::max(hi, (q - l.p).dot(l.u));
            }
        }
        if (hi - lo < 1.3f * longest)
            continue;
        for (std::size_t k = 0; k < count; ++k) {
            if (used[k])
                continue;
            cv::Point2f c, d;
            ends(k, &c, &d);
            const cv::Point2f v = (d - c) / segments[k].first;
            bool on = v.dot(l.u) > 0.0f && std::fabs(cross(v, l.u)) <= kFollowBend;
            for (const cv::Point2f &q : { c, d })
                on = on && std::fabs(cross(q - l.p, l.u)) <= kWander + 1.0f
                    && (q - l.p).dot(l.u) >= lo - 2.0f && (q - l.p).dot(l.u) <= hi + 2.0f;
            if (!on)
                continue;
            used[k] = 1;
            l.add(segments[k].second, segments[k].first);
        }
        l.followed = true;
        out.push_back(std::move(l));
    }
    std::sort(out.begin(), out.end(),
              [](const Line &a, const Line &b) { return a.support > b.support; });
    if (out.size() > kMaxFollowed)
        out.resize(kMaxFollowed);
    return out;
}

// The long lines of the grey picture; with colour (its BGR picture) given, also those of its
// blue and red channels; with follow, also the edges that wander (followedLines).
std::vector<Line> longLines(const cv::Mat &grey, const cv::Mat *colour = nullptr,
                            bool follow = false)
{
    std::vector<cv::Vec4f> found;
    const cv::Ptr<cv::LineSegmentDetector> detector
        = cv::createLineSegmentDetector(cv::LSD_REFINE_STD);
    detector->detect(grey, found);
    // Noise and a desk's grain break a faint edge (paper on a white or grey desk) into short
    // pieces; on the picture smoothed it comes whole. Both: the smoothing merges fine print.
    cv::Mat smooth;
    cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 1.2);
    std::vector<cv::Vec4f> more;
    detector->detect(smooth, more);
    found.insert(found.end(), more.begin(), more.end());
    if (colour) {
        cv::Mat channels[3];
        cv::split(*colour, channels);
        for (int c : { 0, 2 }) {
            cv::GaussianBlur(channels[c], channels[c], cv::Size(5, 5), 1.2);
            detector->detect(channels[c], more);
            found.insert(found.end(), more.begin(), more.end());
        }
    }
    std::vector<std::pair<float, cv::Vec4f>> segments;
    for (const cv::Vec4f &s : found) {
        const float length = std::hypot(s[2] - s[0], s[3] - s[1]);
        if (length >= kMinSegment)
            segments.emplace_back(length, s);
    }
    std::sort(segments.begin(), segments.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<Line> lines;
    for (const auto &[length, s] : segments) {
        const cv::Point2f a(s[0], s[1]), b(s[2], s[3]);
        const cv::Point2f u = (b - a) / length;
        Line *into = nullptr;
        for (Line &l : lines) {
            // The same way round too: LSD orients a segment by its gradient, so a page's edge
            // keeps the paper on one side while a desk's grain goes either way.
            if (std::fabs(cross(u, l.u)) > kSameDirection || u.dot(l.u) <= 0.0f)
                continue;
            if (l.off(a) > kOnLine || l.off(b) > kOnLine)
                continue;
            float t0 = (a - l.p).dot(l.u), t1 = (b - l.p).dot(l.u);
            if (t0 > t1)
                std::swap(t0, t1);
            float gap = 1e9f;
            for (const auto &[lo, hi] : l.spans)
                gap = std::min(gap, std::max({ 0.0f, lo - t1, t0 - hi }));
            if (gap <= kMaxGap) {
                into = &l;
                break;
            }
        }
        if (!into) {
            lines.emplace_back();
            into = &lines.back();
        }
        into->add(s, length);
    }
    // Pieces of one edge begun apart, before what lies between joined either.
    std::sort(lines.begin(), lines.end(),
              [](const Line &a, const Line &b) { return a.support > b.support; });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            Line &l = lines[i];
            const Line &m = lines[j];
            if (m.segments.empty() || std::fabs(cross(m.u, l.u)) > kSameDirection
                || m.u.dot(l.u) <= 0.0f)
                continue;
            bool on = true;
            float gap = 1e9f;
            for (const cv::Vec4f &g : m.segments) {
                const cv::Point2f a(g[0], g[1]), b(g[2], g[3]);
                on = on && l.off(a) <= kOnLine && l.off(b) <= kOnLine;
                const float t0 = std::min((a - l.p).dot(l.u), (b - l.p).dot(l.u));
                const float t1 = std::max((a - l.p).dot(l.u), (b - l.p).dot(l.u));
                for (const auto &[lo, hi] : l.spans)
                    gap = std::min(gap, std::max({ 0.0f, lo - t1, t0 - hi }));
            }
            if (!on || gap > kMaxGap)
                continue;
            for (const cv::Vec4f &g : m.segments)
                l.add(g, std::hypot(g[2] - g[0], g[3] - g[1]));
            lines[j].segments.clear();
            lines[j].support = 0.0f;
        }
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const Line &l) { return l.support < kMinSupport; }),
                lines.end());
    std::sort(lines.begin(), lines.end(),
              [](const Line &a, const Line &b) { return a.support > b.support; });
    // Those that a straight line holds already add nothing.
    std::vector<Line> followed;
    for (int k = 0; follow && k < 2; ++k)
        for (Line &f : followedLines(segments, kPieceGaps[k])) {
            float lo = 1e9f, hi = -1e9f;
            for (const auto &[a, b] : f.spans) {
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
            const cv::Point2f a = f.p + f.u * lo, b = f.p + f.u * hi;
            bool held = false;
            for (std::size_t i = 0; i < lines.size() && !held; ++i) {
                const Line &l = lines[i];
                if (std::fabs(cross(f.u, l.u)) > kSameDirection || l.off(a) > kOnLine
                    || l.off(b) > kOnLine)
                    continue;
                const float t0 = (a - l.p).dot(l.u), t1 = (b - l.p).dot(l.u);
                held = covered(l.spans, std::min(t0, t1), std::max(t0, t1))
                    >= 0.9f * std::fabs(t1 - t0);
            }
            if (!held)
                followed.push_back(std::move(f));
        }
    const std::size_t most = colour ? kMaxColourLines : kMaxLines;
    if (lines.size() > most)
        lines.resize(most);
    for (Line &f : followed)
        lines.push_back(std::move(f));
    for (Line &l : lines) {
        for (const Line &m : lines) {
            if (std::fabs(cross(m.u, l.u)) > kSameDirection
                || m.support < std::min(0.25f * l.support, kCourseSupport)
                || (m.followed && &m != &l))
                continue;
            for (const auto &[lo, hi] : m.spans) {
                const cv::Point2f a = m.p + m.u * lo, b = m.p + m.u * hi;
                if (std::fabs(cross(a - l.p, l.u)) > kOnLine
                    || std::fabs(cross(b - l.p, l.u)) > kOnLine)
                    continue;
                const float t0 = (a - l.p).dot(l.u), t1 = (b - l.p).dot(l.u);
                l.course.emplace_back(std::min(t0, t1), std::max(t0, t1));
            }
        }
        std::sort(l.course.begin(), l.course.end());
        std::size_t kept = 0;
        for (const auto &[lo, hi] : l.course) {
            if (kept > 0 && lo <= l.course[kept - 1].second)
                l.course[kept - 1].second = std::max(l.course[kept - 1].second, hi);
            else
                l.course[kept++] = { lo, hi };
        }
        l.course.resize(kept);
        trace(l, smooth);
    }
    return lines;
}

// The same for spans in order and apart.
float coveredApart(const std::vector<std::pair<float, float>> &spans, float from, float to)
{
    float sum = 0.0f;
    for (const auto &[lo, hi] : spans) {
        if (lo >= to)
            break;
        const float a = std::max(lo, from), b = std::min(hi, to);
        if (b > a)
            sum += b - a;
    }
    return sum;
}

bool meet(const Line &a, const Line &b, cv::Point2f *at)
{
    const float den = cross(a.u, b.u);
    if (std::fabs(den) < 1e-3f)
        return false;
    const float t = cross(b.p - a.p, b.u) / den;
    *at = a.p + a.u * t;
    return true;
}

// The least share of a side over which its line's segments must spread where the desk beyond
// it is patterned: there the steps along a line drawn out from a short piece may be the
// pattern's (a cloth's stripe that meets the page's edge at one end).
constexpr float kMeasured = 0.25f;
// The stretch (pixels) before a corner over half of which a wandering edge must reach it.
constexpr float kAtCorner = 7.0f;

// Where line l's segments run on past the corners of its side from c0 to c1: more than a
// quarter of the stretch just beyond a corner covered. Bit 0 past c0, bit 1 past c1.
int runsPast(const Line &l, cv::Point2f c0, cv::Point2f c1)
{
    const float t0 = (c0 - l.p).dot(l.u), t1 = (c1 - l.p).dot(l.u);
    const float length = std::fabs(t1 - t0), way = t1 >= t0 ? 1.0f : -1.0f;
    const float margin = 0.04f * length + 4.0f, reach = 0.25f * length;
    auto past = [&](float t, float out) {
        return (out < 0.0f ? coveredApart(l.course, t - margin - reach, t - margin)
                           : coveredApart(l.course, t + margin, t + margin + reach))
            > 0.25f * reach;
    };
    return (past(t0, -way) ? 1 : 0) | (past(t1, way) ? 2 : 0);
}

// The share of the side of line l from corner c0 to c1 covered by its segments, or a
// negative value when the corners are not where its edge ends: its segments run on past a
// corner (a cloth's stripe, a grid's rule, the coloured band of a card), or no edge on its
// course comes near one (a tangent to a bowed edge). Near a corner the edge may step the
// other way: a card's dark band against a lighter desk. A crumpled sheet's edge wanders off
// the line towards a corner and comes back onto it at the corner itself: there the steps
// beside the line count too if they reach the corner. measured: whether its segments spread
// over kMeasured of the side or more. pastJudged: where the segments run on past the corners
// has been judged by the caller (runsPast).
float sideCover(const Line &l, cv::Point2f c0, cv::Point2f c1, bool *measured = nullptr,
                bool pastJudged = false)
{
    float t0 = (c0 - l.p).dot(l.u), t1 = (c1 - l.p).dot(l.u);
    if (t0 > t1)
        std::swap(t0, t1);
    const float length = t1 - t0;
    if (!(length > 1.0f))
        return -1.0f;
    // Past each corner: little of the stretch just beyond it covered.
    if (!pastJudged && runsPast(l, c0, c1) != 0)
        return -1.0f;
    const float end = 0.2f * length;
    auto wandering = [&](float from, float to, float need) {
        return coveredApart(l.course, from, to) >= need || l.wanders(from, to, need);
    };
    for (const bool first : { true, false }) {
        const float a = first ? t0 : t1 - end, b = first ? t0 + end : t1;
        if (std::max(coveredApart(l.course, a, b), l.steps(a, b)) >= 0.2f * end)
            continue;
        const float k0 = first ? t0 : t1 - kAtCorner, k1 = first ? t0 + kAtCorner : t1;
        if (wandering(k0, k1, 0.5f * kAtCorner) && wandering(a, b, 0.2f * end))
            continue;
        // A card's dark band against a lighter desk steps the other way up to the corner.
        if (l.stepsAgainst(k0, k1) < 0.5f * kAtCorner || l.stepsAgainst(a, b) < 0.5f * end)
            return -1.0f;
    }
    if (measured) {
        float lo = t1, hi = t0;
        for (const auto &[a, b] : l.spans) {
            lo = std::min(lo, std::max(a, t0));
            hi = std::max(hi, std::min(b, t1));
        }
        *measured = hi - lo >= kMeasured * length;
    }
    return std::max(covered(l.spans, t0, t1), l.steps(t0, t1)) / length;
}

// What a side whose line runs on past a corner counts for in an outline's score, against one
// whose line ends at both.
constexpr float kRunOnWeight = 0.5f;

// Line l's segments reach corner c coming from "from": they cover most of the last few pixels
// before it.
constexpr float kEndsAt = 8.0f;
bool endsAt(const Line &l, cv::Point2f c, cv::Point2f from)
{
    const float tc = (c - l.p).dot(l.u), tf = (from - l.p).dot(l.u);
    const float a = tf < tc ? tc - kEndsAt : tc, b = tf < tc ? tc : tc + kEndsAt;
    return covered(l.spans, a, b) >= 0.6f * kEndsAt;
}

// Lines are found no nearer to the picture's frame than this (pixels), and a line running
// past a side's ends up to there over this much in all is one across the whole view.
constexpr float kFrameInset = 8.0f, kFrameRunOn = 8.0f;

// The positions t along the course o + u t that lie at least kFrameInset inside a picture of
// the given size, from *lo to *hi; false where there are none.
bool withinFrame(cv::Point2f o, cv::Point2f u, cv::Size size, float *lo, float *hi)
{
    *lo = -1e9f;
    *hi = 1e9f;
    const float from[2] = { o.x, o.y }, way[2] = { u.x, u.y };
    const float last[2] = { size.width - 1 - kFrameInset, size.height - 1 - kFrameInset };
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(way[k]) < 1e-6f) {
            if (from[k] < kFrameInset || from[k] > last[k])
                return false;
            continue;
        }
        const float t0 = (kFrameInset - from[k]) / way[k], t1 = (last[k] - from[k]) / way[k];
        *lo = std::max(*lo, std::min(t0, t1));
        *hi = std::min(*hi, std::max(t0, t1));
    }
    return *hi > *lo;
}

// Whether line l's course runs on past corner c (coming from "from") up to the picture's frame
// where that lies nearer than sideCover looks: over most of what lies between a little past
// the corner and the frame (a mat's grid line across the whole view).
bool runsToFrame(const Line &l, cv::Point2f c, cv::Point2f from, cv::Size size)
{
    const float length = static_cast<float>(cv::norm(c - from));
    const float margin = 0.04f * length + 4.0f, reach = 0.25f * length;
    float lo = 0.0f, hi = 0.0f;
    if (!withinFrame(l.p, l.u, size, &lo, &hi))
        return false;
    const float tc = (c - l.p).dot(l.u);
    const bool on = (c - from).dot(l.u) >= 0.0f;
    const float a = on ? tc + margin : lo, b = on ? hi : tc - margin;
    return b - a >= 2.0f && b - a < reach && coveredApart(l.course, a, b) >= 0.75f * (b - a);
}

double area(const cv::Point2f *K)
{
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += static_cast<double>(K[i].x) * K[(i + 1) % 4].y
            - static_cast<double>(K[(i + 1) % 4].x) * K[i].y;
    return sum / 2.0;
}

bool convex(const cv::Point2f *K)
{
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const float c = cross(K[(i + 1) % 4] - K[i], K[(i + 2) % 4] - K[(i + 1) % 4]);
        positive += c > 0.0f ? 1 : 0;
        negative += c < 0.0f ? 1 : 0;
    }
    return positive == 4 || negative == 4;
}

// Mean BGR over a band of the work picture (BGR or BGRA): depths near..far along n from p, three
// pixels wide along u. False when it leaves the picture.
bool bandMean(const cv::Mat &work, cv::Point2f p, cv::Point2f n, cv::Point2f u, int near, int far,
              cv::Vec3f *mean)
{
    cv::Vec3f sum(0, 0, 0);
    int count = 0;
    for (int d = near; d <= far; ++d) {
        for (int t = -1; t <= 1; ++t) {
            const cv::Point2f q = p + n * static_cast<float>(d) + u * static_cast<float>(t);
            const int x = cvRound(q.x), y = cvRound(q.y);
            if (x < 0 || y < 0 || x >= work.cols || y >= work.rows)
                return false;
            const uchar *v = work.ptr<uchar>(y) + static_cast<std::size_t>(x) * work.channels();
            sum += cv::Vec3f(v[0], v[1], v[2]);
            ++count;
        }
    }
    *mean = sum / static_cast<float>(count);
    return true;
}

float greyOf(const cv::Vec3f &v)
{
    return 0.114f * v[0] + 0.587f * v[1] + 0.299f * v[2];
}

// Step of a page's edge in any colour channel; a desk of paper's own shade still gives the
// contact shadow along the edge.
constexpr float kPageStep = 14.0f;
// Neighbouring samples of the paper band along a side differ by less on paper (noise, light
// fall-off, the facets of a crumpled sheet) and by more where the band crosses a pattern.
constexpr float kEvenBand = 8.0f;

// Print (a rule) is darker than the paper by this much or more.
constexpr float kInk = 3.0f * kPageStep;
// Paper beyond a side within this of the paper inside it, in every channel: the same paper
// past a line of print; a desk of nearly the paper's shade differs by more.
constexpr float kSamePaper = 7.0f;
// A strip beyond a side within this of the paper, with the desk right past it: paper.
constexpr float kNearPaper = 14.0f;
// Pages whose corners all lie within this (work pixels) of each other's are the same page.
constexpr double kSamePage = 10.0;
// The shortest a page's width or height may be against the other.
constexpr float kThinnest = 0.2f;
// The median paper inside a side and the median beyond it this close: the same paper.
constexpr float kSameLevel = 4.0f;
// A page's edge on such a desk: the paper this much lighter than the desk just outside.
constexpr float kFaintPaperStep = 6.0f;

// Grey levels between the lower and upper quartile of what lies outside a side: wood grain,
// a desk's mottling and a lamp's fall-off spread them by less; a cloth's checks by more.
constexpr float kPatternSpread = 30.0f;

enum class SideVerdict { Edge, PaperDarker, NoEdge };

// Two colours of a cloth this far apart (in some channel), and the most changes between them
// along a side.
constexpr float kTwoTones = 60.0f;
constexpr int kMostTurns = 4;

float apartOf(const cv::Vec3f &x, const cv::Vec3f &y);
float greyOf(const cv::Vec3f &v);

cv::Vec3f medianOf(const std::vector<cv::Vec3f> &v)
{
    cv::Vec3f m;
    for (int c = 0; c < 3; ++c) {
        std::vector<float> ch;
        for (const cv::Vec3f &x : v)
            ch.push_back(x[c]);
        std::nth_element(ch.begin(), ch.begin() + ch.size() / 2, ch.end());
        m[c] = ch[ch.size() / 2];
    }
    return m;
}

// Side i of a quadrilateral K (in order around it): from a to b (d), its length, the unit
// vector along it (u) and the normal pointing out of K (n).
// beyond: the median colour just outside the side; paper: the median of the paper band inside;
// patterned: whether what lies outside changes along the side as a cloth's pattern does.
SideVerdict judgeSide(const cv::Mat &work, const cv::Point2f *K, int i, cv::Vec3f *beyond,
                      cv::Vec3f *paper = nullptr, bool *patterned = nullptr,
                      int *ruledEnds = nullptr)
{
    QuadSide side;
    if (!quadSide(K, i, &side))
        return SideVerdict::NoEdge;
    const cv::Point2f a = side.a, d = side.d, u = side.u, n = side.n;
    const float length = side.length;
    const int count = std::clamp(static_cast<int>(length / 4.0f), 12, 60);
    int valid = 0, steps = 0, even = 0, pairs = 0, paperBeyond = 0;
    // Samples, and paper strips beyond a rule on or just past the side, in each half of it
    // and in each end quarter.
    int halfValid[2] = { 0, 0 }, halfBeyond[2] = { 0, 0 };
    int endValid[2] = { 0, 0 }, endBeyond[2] = { 0, 0 };
    std::vector<float> signedSteps;
    // What lies beyond where the side steps and where it does not, what lies inside where it
    // steps, and how often the one turns into the other along the side.
    std::vector<cv::Vec3f> steppedOut, unsteppedOut, steppedIn;
    int turns = 0;
    bool wasStepped = false;
    std::vector<float> outside[3], inside[3], outsideGrey;
    float previous = -1.0f;
    for (int k = 0; k < count; ++k) {
        const cv::Point2f p = a + d * (0.1f + 0.8f * (k + 0.5f) / count);
        cv::Vec3f in, out;
        // The paper just inside: the brightest of the band's rows, so that a rule printed
        // along the side a few millimetres in (a puzzle's or a table's frame) is not taken
        // for a pattern; one across the side, or a cloth, darkens every row.
        float brightest = -1.0f;
        for (int depth = 1; depth <= 4; ++depth) {
            cv::Vec3f row;
            if (!bandMean(work, p, -n, u, depth, depth, &row))
                return SideVerdict::NoEdge;
            if (greyOf(row) > brightest) {
                brightest = greyOf(row);
                in = row;
            }
        }
        const float g = greyOf(in);
        if (previous >= 0.0f) {
            ++pairs;
            even += std::fabs(g - previous) <= kEvenBand ? 1 : 0;
        }
        previous = g;
        if (!bandMean(work, p, n, u, 2, 5, &out))
            continue;
        ++valid;
        const int half = 2 * k < count ? 0 : 1;
        const int end = 4 * k < count ? 0 : 4 * k >= 3 * count ? 1 : -1;
        ++halfValid[half];
        if (end >= 0)
            ++endValid[end];
        // Paper again a little way out (between lines of print): the side runs along a
        // line of text, not along the page's edge.
        // Or a strip of nearly the paper's shade and the desk right past it: the side runs
        // along a rule printed a few millimetres inside the paper's edge. Right past a dark
        // rule on the side itself, that strip may narrow to a pixel or two (a crumpled sheet's
        // edge wanders nearer to the rule).
        int from = 3;
        bool ruled = false;
        for (int depth = 0; depth <= 3; ++depth) {
            cv::Vec3f row;
            if (bandMean(work, p, n, u, depth, depth, &row) && greyOf(row) <= g - kInk) {
                from = depth < 3 ? depth + 1 : from;
                ruled = true;
            }
        }
        for (int depth = from; depth <= 10; ++depth) {
            cv::Vec3f row;
            if (!bandMean(work, p, n, u, depth, depth, &row))
                break;
            const cv::Vec3f diff = in - row;
            const float apart
                = std::max({ std::fabs(diff[0]), std::fabs(diff[1]), std::fabs(diff[2]) });
            bool again = apart <= kSamePaper;
            if (!again && apart <= kNearPaper) {
                for (int more = depth + 1; more <= depth + 4 && !again; ++more) {
                    cv::Vec3f next;
                    again = bandMean(work, p, n, u, more, more, &next)
                        && greyOf(next) <= g - kPageStep;
                }
            }
            if (again) {
                ++paperBeyond;
                halfBeyond[half] += ruled ? 1 : 0;
                if (ruled && end >= 0)
                    ++endBeyond[end];
                break;
            }
        }
        for (int c = 0; c < 3; ++c) {
            outside[c].push_back(out[c]);
            inside[c].push_back(in[c]);
        }
        outsideGrey.push_back(greyOf(out));
        const cv::Vec3f diff = in - out;
        const float step = std::max({ std::fabs(diff[0]), std::fabs(diff[1]), std::fabs(diff[2]) });
        // A faint step in grey with the paper brighter counts too: paper on a desk of nearly
        // its own shade.
        const bool stepped = step >= kPageStep || g - greyOf(out) >= kFaintPaperStep;
        const bool any = !steppedOut.empty() || !unsteppedOut.empty();
        turns += any && stepped != wasStepped ? 1 : 0;
        wasStepped = stepped;
        steps += stepped ? 1 : 0;
        (stepped ? steppedOut : unsteppedOut).push_back(out);
        if (stepped)
            steppedIn.push_back(in);
        signedSteps.push_back(g - greyOf(out));
    }
    // On a cloth of large checks of two colours, one of them about the inside's (a card's dark
    // band on checks of its blue), the edge steps only against the other, lighter one, over
    // four tenths of the side or more: beyond where it does not lies the cloth's one colour,
    // beyond where it does quite another, each over long stretches (a puzzle's small cells
    // beyond a rule across it change every few samples). Paper lighter than what lies beyond
    // may as well go on where it does not step (a check of the paper's shade).
    const bool twoTones = 10 * steps < 6 * valid && 10 * steps >= 4 * valid && turns <= kMostTurns
        && !steppedOut.empty() && !unsteppedOut.empty()
        && apartOf(medianOf(steppedOut), medianOf(unsteppedOut)) > kTwoTones
        && greyOf(medianOf(steppedOut)) - greyOf(medianOf(steppedIn)) >= kPageStep;
    if (2 * valid < count || (10 * steps < 6 * valid && !twoTones) || 10 * even < 7 * pairs
        || 10 * paperBeyond >= 6 * valid)
        return SideVerdict::NoEdge;
    // A strip of paper beyond a rule on nearly all of one half, or of the quarter at one end:
    // the line runs onto a rule printed along the edge towards that end.
    if (ruledEnds) {
        *ruledEnds = 0;
        for (int h = 0; h < 2; ++h)
            *ruledEnds |= (halfValid[h] >= 6 && 4 * halfBeyond[h] >= 3 * halfValid[h])
                    || (endValid[h] >= 5 && 3 * endBeyond[h] >= 2 * endValid[h])
                ? 1 << h
                : 0;
    }
    std::nth_element(signedSteps.begin(), signedSteps.begin() + signedSteps.size() / 2,
                     signedSteps.end());
    for (int c = 0; c < 3; ++c) {
        std::nth_element(outside[c].begin(), outside[c].begin() + outside[c].size() / 2,
                         outside[c].end());
        (*beyond)[c] = outside[c][outside[c].size() / 2];
        std::nth_element(inside[c].begin(), inside[c].begin() + inside[c].size() / 2,
                         inside[c].end());
        if (paper)
            (*paper)[c] = inside[c][inside[c].size() / 2];
    }
    // The same paper beyond the side as inside it, the side's step no more than a rule or a
    // line of print: the paper goes on past it.
    cv::Vec3f within(0, 0, 0);
    for (int c = 0; c < 3; ++c)
        within[c] = inside[c][inside[c].size() / 2];
    const cv::Vec3f gap = within - *beyond;
    if (std::max({ std::fabs(gap[0]), std::fabs(gap[1]), std::fabs(gap[2]) }) <= kSameLevel)
        return SideVerdict::NoEdge;
    if (patterned) {
        // The middle half of the outside's grey levels spans more than a desk's grain.
        std::sort(outsideGrey.begin(), outsideGrey.end());
        const std::size_t m = outsideGrey.size();
        *patterned = outsideGrey[3 * m / 4] - outsideGrey[m / 4] > kPatternSpread;
    }
    return signedSteps[signedSteps.size() / 2] > 0.0f ? SideVerdict::Edge
                                                      : SideVerdict::PaperDarker;
}

bool inside(const cv::Point2f *K, cv::Point2f p)
{
    const std::vector<cv::Point2f> poly(K, K + 4);
    return cv::pointPolygonTest(poly, p, false) > 0;
}

struct Candidate
{
    cv::Point2f K[4];
    float score;
    double area;
    int unmeasured = 0; // bit i: side i's line measured over less than kMeasured of it
    // Bit j: side j's line runs on past K[j]; bit 4 + j: side j - 1's runs on past K[j].
    int ranOn = 0;
};

// True when c holds two of the others side by side, each of a quarter of its area or more,
// or one such that ends at two of its corners: two pages on the desk, not one.
bool holdsTwo(const Candidate &c, const std::vector<Candidate> &all)
{
    std::vector<const Candidate *> held;
    for (const Candidate &o : all) {
        if (&o == &c || o.area < 0.25 * c.area || o.area > 0.75 * c.area)
            continue;
        const cv::Point2f centre = (o.K[0] + o.K[1] + o.K[2] + o.K[3]) * 0.25f;
        if (!inside(c.K, centre))
            continue;
        held.push_back(&o);
        int shared = 0;
        for (const cv::Point2f &p : c.K)
            for (const cv::Point2f &q : o.K)
                shared += cv::norm(p - q) <= 4.0 ? 1 : 0;
        if (shared >= 2)
            return true;
    }
    for (std::size_t i = 0; i < held.size(); ++i)
        for (std::size_t j = i + 1; j < held.size(); ++j) {
            const cv::Point2f ci
                = (held[i]->K[0] + held[i]->K[1] + held[i]->K[2] + held[i]->K[3]) * 0.25f;
            const cv::Point2f cj
                = (held[j]->K[0] + held[j]->K[1] + held[j]->K[2] + held[j]->K[3]) * 0.25f;
            if (!inside(held[i]->K, cj) && !inside(held[j]->K, ci))
                return true;
        }
    return false;
}

float apartOf(const cv::Vec3f &x, const cv::Vec3f &y)
{
    const cv::Vec3f d = x - y;
    return std::max({ std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2]) });
}

// The least share of a side a band's outer edge must show along.
constexpr float kStripPart = 0.34f;
// Samples of a band along a side this close to their median colour (each channel): one
// colour.
constexpr float kEvenStrip = 24.0f;
// A band's outer edge steps by this much in some channel (the desk's grain by less).
constexpr float kBandEdge = 40.0f;

// Whether the strip beyond the side from c0 to c1 (outward normal n) up to gap pixels out has
// one colour all along the side, and past its outer edge, where that shows (spans: positions
// along the side from c0), quite another one: a band's edge, not a desk's grain.
bool evenStrip(const cv::Mat &work, cv::Point2f c0, cv::Point2f c1, cv::Point2f n, float gap,
               const std::vector<std::pair<float, float>> &spans)
{
    const int near = 2, far = static_cast<int>(gap) - 2;
    if (far < near)
        return false;
    const cv::Point2f d = c1 - c0;
    const cv::Point2f u = d / static_cast<float>(cv::norm(d));
    constexpr int kSamples = 16;
    std::vector<cv::Vec3f> samples;
    std::vector<float> across;
    // Each sample the median of its rows across the strip: print on the band (a card's
    // title) is left out.
    for (int k = 0; k < kSamples; ++k) {
        const cv::Point2f p = c0 + d * (0.1f + 0.8f * (k + 0.5f) / kSamples);
        std::vector<float> rows[3];
        for (int depth = near; depth <= far; ++depth) {
            cv::Vec3f v;
            if (!bandMean(work, p, n, u, depth, depth, &v))
                break;
            for (int c = 0; c < 3; ++c)
                rows[c].push_back(v[c]);
        }
        if (static_cast<int>(rows[0].size()) <= far - near)
            continue;
        cv::Vec3f median;
        for (int c = 0; c < 3; ++c) {
            std::nth_element(rows[c].begin(), rows[c].begin() + rows[c].size() / 2, rows[c].end());
            median[c] = rows[c][rows[c].size() / 2];
        }
        samples.push_back(median);
        const float t = (p - c0).dot(u);
        bool edged = false;
        for (const auto &[lo, hi] : spans)
            edged = edged || (t >= lo && t <= hi);
        cv::Vec3f past;
        if (edged && bandMean(work, p, n, u, far + 4, far + 7, &past))
            across.push_back(apartOf(past, median));
    }
    if (across.empty())
        return false;
    std::nth_element(across.begin(), across.begin() + across.size() / 2, across.end());
    if (across[across.size() / 2] < kBandEdge)
        return false;
    if (2 * samples.size() < kSamples)
        return false;
    for (int c = 0; c < 3; ++c) {
        std::vector<float> channel;
        for (const cv::Vec3f &v : samples)
            channel.push_back(v[c]);
        std::nth_element(channel.begin(), channel.begin() + channel.size() / 2, channel.end());
        const float median = channel[channel.size() / 2];
        for (const cv::Vec3f &v : samples)
            if (std::fabs(v[c] - median) > kEvenStrip)
                return false;
    }
    return true;
}

// True when beyond the side of line s from corner c0 to c1 (away from the quadrilateral's
// centre, depth its distance to the opposite side) another line runs alongside it, a tenth
// to nearly half the depth out, over most of its length and ending where it ends: a strip
// that belongs to the thing (a card's coloured band), so the side is not its edge. With the
// BGR work picture given, also where the line shows over a third of the side only (the band's
// edge lost where the desk has the band's colour) if between the two lies one even colour all
// along the side: a desk's pattern beyond a side changes along it.
bool stripBeyond(const std::vector<Line> &lines, int s, cv::Point2f c0, cv::Point2f c1,
                 cv::Point2f centre, const cv::Mat *work = nullptr)
{
    const Line &l = lines[s];
    const cv::Point2f mid = (c0 + c1) * 0.5f;
    const cv::Point2f d = c1 - c0;
    const float length = std::sqrt(d.dot(d));
    if (!(length > 1.0f))
        return false;
    const cv::Point2f u = d / length;
    cv::Point2f n(u.y, -u.x);
    if (n.dot(mid - centre) < 0.0f)
        n = -n;
    const float depth = 2.0f * std::fabs((mid - centre).dot(n));
    const float sin5 = std::sin(5.0f * static_cast<float>(CV_PI) / 180.0f);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const Line &m = lines[k];
        if (static_cast<int>(k) == s || std::fabs(cross(m.u, l.u)) > sin5)
            continue;
        // m's distance out from the side at the side's middle.
        const float along = (mid - m.p).dot(m.u);
        const float gap = (m.p + m.u * along - mid).dot(n);
        if (gap < 0.1f * depth || gap > 0.45f * depth)
            continue;
        std::vector<std::pair<float, float>> spans;
        for (const auto &[lo, hi] : m.spans) {
            const float t0 = (m.p + m.u * lo - c0).dot(u), t1 = (m.p + m.u * hi - c0).dot(u);
            spans.emplace_back(std::min(t0, t1), std::max(t0, t1));
        }
        const float margin = 0.1f * length + 4.0f;
        const float cover = covered(spans, 0.0f, length);
        if (cover < kStripPart * length
            || covered(spans, -length, -margin) + covered(spans, length + margin, 2.0f * length)
                >= 0.1f * length)
            continue;
        // Nor where it runs on past both ends up to the picture's frame: a line across the
        // whole view (a mat's grid), whatever room the frame leaves past the side.
        if (work) {
            float lo = 0.0f, hi = 0.0f;
            const cv::Point2f o = c0 + n * gap;
            if (withinFrame(o, u, work->size(), &lo, &hi)) {
                const float before = -margin - std::max(lo, -length),
                            after = std::min(hi, 2.0f * length) - length - margin;
                if (lo > -length && hi < 2.0f * length && before + after >= kFrameRunOn
                    && covered(spans, -margin - std::max(before, 0.0f), -margin)
                        >= 0.75f * std::max(before, 0.0f)
                    && covered(spans, length + margin, length + margin + std::max(after, 0.0f))
                        >= 0.75f * std::max(after, 0.0f))
                    continue;
            }
        }
        if (cover >= 0.6f * length || (work && evenStrip(*work, c0, c1, n, gap, spans)))
            return true;
    }
    return false;
}

// Where line l's segments end farthest from position t along it.
cv::Point2f farEnd(const Line &l, cv::Point2f from)
{
    const float t = (from - l.p).dot(l.u);
    float lo = 1e9f, hi = -1e9f;
    for (const auto &[a, b] : l.spans) {
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    return l.p + l.u * (std::fabs(hi - t) > std::fabs(lo - t) ? hi : lo);
}

// A fourth side put where the steps end must step across over this share of its length.
constexpr float kStraightEdge = 0.6f;

// Where the picture's step across line l ends farthest from point from, followed on from the
// end of its segments over gaps of up to kTraceGap pixels: a page's edge along a desk of
// nearly its shade (a heading's margin on a white desk) shows as a step a few grey levels
// high after its segments break off.
constexpr int kTraceGap = 4;

cv::Point2f tracedEnd(const Line &l, cv::Point2f from)
{
    const cv::Point2f end = farEnd(l, from);
    if (l.stepped.size() < 2)
        return end;
    const float t = (end - l.p).dot(l.u);
    const int way = t >= (from - l.p).dot(l.u) ? 1 : -1;
    const int last = static_cast<int>(l.stepped.size()) - 2; // marks 0..last
    int k = static_cast<int>(std::lround(t - l.first));
    if (k < 0 || k > last)
        return end;
    int reached = k;
    for (int gap = 0; k >= 0 && k <= last && gap <= kTraceGap; k += way) {
        if (l.stepped[k + 1] > l.stepped[k]) {
            reached = k;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return l.p + l.u * (l.first + static_cast<float>(reached));
}

// Whether the picture steps across the chord from a to b (smoothed grey) over most of it: a
// straight edge there, not a bowed or wandering one (a crumpled sheet's) that it cuts across.
bool straightEdge(const cv::Mat &smooth, cv::Point2f a, cv::Point2f b)
{
    const float length = static_cast<float>(cv::norm(b - a));
    if (!(length >= 8.0f))
        return false;
    Line chord;
    chord.add(cv::Vec4f(a.x, a.y, b.x, b.y), length);
    trace(chord, smooth);
    const float t0 = (a - chord.p).dot(chord.u), t1 = (b - chord.p).dot(chord.u);
    return chord.steps(std::min(t0, t1), std::max(t0, t1)) >= kStraightEdge * length;
}

// Shifts (work pixels, across the line) at which a line is followed on for the paper's edge:
// a rule printed a few pixels inside the edge (a crossword's grid) gives the line, and ends
// where the print does while the paper's edge goes on beside it.
constexpr float kEdgeShifts[] = { -2.0f, -1.0f, 0.0f, 1.0f, 2.0f };
// A shifted line is taken where its step goes on this much farther (work pixels).
constexpr float kFartherOn = 6.0f;

// Line l moved across itself by shift and followed on the smoothed grey picture again, its
// steps counted either way round (way): beside a rule the paper's edge steps the other way.
Line shifted(const Line &l, float shift, int way, const cv::Mat &smooth)
{
    Line m = l;
    m.p += cv::Point2f(-l.u.y, l.u.x) * shift;
    trace(m, smooth, way);
    return m;
}

// Whether the steps along line l go on past corner c, away from the side's other end "other",
// over 0.4 of the tenth of the side's length just beyond it: the paper's edge (or a rule
// along it) runs on, c is no corner of the page.
bool stepsRunOn(const Line &l, cv::Point2f c, cv::Point2f other)
{
    const float tc = (c - l.p).dot(l.u), to = (other - l.p).dot(l.u);
    const float length = std::fabs(tc - to);
    const float margin = 3.0f, reach = 0.1f * length;
    const float from = tc < to ? tc - margin - reach : tc + margin;
    return l.steps(from, from + reach) > 0.4f * reach;
}

// With three lines of a page, its fourth side where the two opposite ones end: where their
// segments end, and (smooth given, the smoothed grey picture) where the steps they follow end
// when the fourth side steps straight across there; beside: only where the steps beside them
// end, either way round (a rule printed along a side ends short of the page's corner).
void threeSided(const cv::Mat &work, const std::vector<Line> &lines,
                const std::vector<std::pair<int, int>> &pairs, std::vector<Candidate> *out,
                const cv::Mat *smooth = nullptr, bool beside = false)
{
    const cv::Size size = work.size();
    const double frameArea = static_cast<double>(size.area());
    std::vector<std::vector<Line>> moved(beside ? lines.size() : 0);
    // The choice for each line, followed towards its two ends (-1: none yet).
    std::vector<std::array<int, 2>> chosen(moved.size(), { -1, -1 });
    // Line k, or the copy of it shifted across whose step goes on farthest from corner
    // "from" past where the steps along k end.
    auto farthest = [&](int k, cv::Point2f from) -> const Line & {
        if (moved[k].empty())
            for (float shift : kEdgeShifts)
                for (int way : { -1, 1 })
                    moved[k].push_back(shifted(lines[k], shift, way, *smooth));
        const int end = (farEnd(lines[k], from) - from).dot(lines[k].u) >= 0.0f ? 1 : 0;
        if (chosen[k][end] < 0) {
            chosen[k][end] = static_cast<int>(moved[k].size());
            float reach
                = static_cast<float>(cv::norm(tracedEnd(lines[k], from) - from)) + kFartherOn;
            for (std::size_t j = 0; j < moved[k].size(); ++j) {
                const float r = static_cast<float>(cv::norm(tracedEnd(moved[k][j], from) - from));
                if (r > reach) {
                    reach = r;
                    chosen[k][end] = static_cast<int>(j);
                }
            }
        }
        return chosen[k][end] < static_cast<int>(moved[k].size()) ? moved[k][chosen[k][end]]
                                                                  : lines[k];
    };
    for (const auto &[a, b] : pairs) {
        for (int c = 0; c < static_cast<int>(lines.size()); ++c) {
            if (c == a || c == b || std::fabs(lines[a].u.dot(lines[c].u)) > 0.64f)
                continue;
            cv::Point2f K[4];
            if (!meet(lines[a], lines[c], &K[0]) || !meet(lines[b], lines[c], &K[3]))
                continue;
            // The fourth side where the segments of the two opposite lines end, and where
            // the steps they follow end.
            for (int traced = beside ? 2 : 0; traced < (beside ? 3 : smooth ? 2 : 1); ++traced) {
                const Line *la = &lines[a], *lb = &lines[b];
                if (traced == 0) {
                    K[1] = farEnd(lines[a], K[0]);
                    K[2] = farEnd(lines[b], K[3]);
                } else if (traced == 1) {
                    const cv::Point2f k1 = tracedEnd(lines[a], K[0]),
                                      k2 = tracedEnd(lines[b], K[3]);
                    if (cv::norm(k1 - K[1]) <= 2.0 && cv::norm(k2 - K[2]) <= 2.0)
                        continue;
                    K[1] = k1;
                    K[2] = k2;
                } else {
                    // The edge beside a rule printed along the sides, where the rule ends.
                    if (!meet(lines[a], lines[c], &K[0]) || !meet(lines[b], lines[c], &K[3]))
                        continue;
                    la = &farthest(a, K[0]);
                    lb = &farthest(b, K[3]);
                    if (la == &lines[a] && lb == &lines[b])
                        continue;
                    if (!meet(*la, lines[c], &K[0]) || !meet(*lb, lines[c], &K[3]))
                        continue;
                    K[1] = tracedEnd(*la, K[0]);
                    K[2] = tracedEnd(*lb, K[3]);
                    // Nor where the edge (beside the rule or along it) goes on past the third
                    // side (a rule across the print, the page going on below it).
                    if (stepsRunOn(*la, K[0], K[1]) || stepsRunOn(*lb, K[3], K[2])
                        || stepsRunOn(lines[a], K[0], K[1]) || stepsRunOn(lines[b], K[3], K[2]))
                        continue;
                }
                const float da = static_cast<float>(cv::norm(K[1] - K[0]));
                const float db = static_cast<float>(cv::norm(K[2] - K[3]));
                if (std::fabs(da - db) > 0.25f * std::max(da, db))
                    continue;
                bool within = true;
                for (const cv::Point2f &p : K)
                    within = within && p.x >= 0.0f && p.y >= 0.0f && p.x <= size.width - 1
                        && p.y <= size.height - 1;
                if (!within || !convex(K))
                    continue;
                const double quadArea = std::fabs(area(K));
                if (quadArea < 0.01 * frameArea)
                    continue;
                bool measured[3] = { true, true, true };
                const float cover[3] = { sideCover(*la, K[0], K[1], &measured[0]),
                                         sideCover(*lb, K[2], K[3], &measured[1]),
                                         sideCover(lines[c], K[3], K[0], &measured[2]) };
                const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
                if (cover[0] < 0.5f || cover[1] < 0.5f || cover[2] < 0.5f
                    || stripBeyond(lines, a, K[0], K[1], centre, &work)
                    || stripBeyond(lines, b, K[2], K[3], centre, &work)
                    || stripBeyond(lines, c, K[3], K[0], centre, &work))
                    continue;
                // Nor one along the fourth side, where the two opposite ones end (a card's band).
                bool strip = false;
                for (int k = 0; k < static_cast<int>(lines.size()) && !strip; ++k)
                    strip = lines[k].off(K[1]) <= 2.0f * kOnLine
                        && lines[k].off(K[2]) <= 2.0f * kOnLine
                        && stripBeyond(lines, k, K[1], K[2], centre, &work);
                if (strip || (traced >= 1 && !straightEdge(*smooth, K[1], K[2])))
                    continue;
                out->push_back(
                    { { K[0], K[1], K[2], K[3] },
                      cover[0] * da + cover[1] * db
                          + cover[2] * static_cast<float>(cv::norm(K[0] - K[3])),
                      quadArea,
                      (measured[0] ? 0 : 1) | (measured[1] ? 0 : 4) | (measured[2] ? 0 : 8) });
            }
        }
    }
}

} // namespace

namespace {

// Just past a paper's edge the desk may lie in its contact shadow: darker than the desk, by up
// to this much grey, but far lighter than print.
constexpr float kShadowDepth = 55.0f;

// Whether side i of K (its chord) closes a sheet curled along it: at every sample along the
// chord the paper's edge lies near it, bowed a little way out or in, paper on its inner side
// and desk like that beyond the other sides (their colours in beyond) on its outer, in the
// paper's shadow right at the edge. A line of print across the page has paper beyond it for
// far longer.
bool bowedSide(const cv::Mat &work, const cv::Point2f *K, int i, cv::Vec3f *beyond)
{
    QuadSide side;
    if (!quadSide(K, i, &side))
        return false;
    const cv::Point2f a = side.a, d = side.d, u = side.u, n = side.n;
    const float length = side.length;
    cv::Vec3f desk(0, 0, 0);
    for (int k = 1; k <= 3; ++k)
        desk += beyond[(i + k) % 4] / 3.0f;
    auto deskLike = [&](const cv::Vec3f &v) {
        const cv::Vec3f off = v - desk;
        return std::max({ std::fabs(off[0]), std::fabs(off[1]), std::fabs(off[2]) }) <= 30.0f;
    };
    // Paper lighter than the desk, or (shaded where it curls) of about the desk's grey but
    // another colour; not print, which is far darker.
    auto paperLike = [&](const cv::Vec3f &v) {
        const cv::Vec3f off = v - desk;
        const float step = greyOf(v) - greyOf(desk);
        return step >= kPageStep
            || (step >= -30.0f
                && std::max({ std::fabs(off[0]), std::fabs(off[1]), std::fabs(off[2]) }) >= 40.0f);
    };
    auto shadowLike = [&](const cv::Vec3f &v) {
        const float step = greyOf(v) - greyOf(desk);
        return deskLike(v) || (step <= 0.0f && step >= -kShadowDepth);
    };
    const int reach = std::max(4, static_cast<int>(0.05f * length));
    const int count = std::clamp(static_cast<int>(length / 4.0f), 12, 60);
    int valid = 0, edged = 0;
    for (int k = 0; k < count; ++k) {
        const cv::Point2f p = a + d * (0.1f + 0.8f * (k + 0.5f) / count);
        // Rows from reach inside the chord to reach + 6 outside it (positive: out).
        std::vector<cv::Vec3f> rows;
        for (int t = -reach - 3; t <= reach + 6; ++t) {
            cv::Vec3f v;
            if (!bandMean(work, p, t >= 0 ? n : -n, u, std::abs(t), std::abs(t), &v))
                break;
            rows.push_back(v);
        }
        if (static_cast<int>(rows.size()) < 2 * reach + 10)
            continue;
        ++valid;
        // rows[j] is at t = j - reach - 3: paper at t - 2 and t - 3, desk or its shadow at t
        // and t + 1, desk at t + 2 or t + 3.
        for (int j = 3; j + 3 < static_cast<int>(rows.size()) && j - reach - 3 <= reach; ++j) {
            if (paperLike(rows[j - 2]) && paperLike(rows[j - 3]) && shadowLike(rows[j])
                && shadowLike(rows[j + 1]) && (deskLike(rows[j + 2]) || deskLike(rows[j + 3]))) {
                ++edged;
                break;
            }
        }
    }
    if (2 * valid < count || 10 * edged < 8 * valid)
        return false;
    beyond[i] = desk;
    return true;
}

enum class Outline { NoPage, Page, OddSide };

// How much the two straight sides that end at a curled side's chord may differ in length: a
// page tilted towards one of them shows it shorter.
constexpr float kCurledSides = 0.1f;

// Whether K's sides are a page's edges; OddSide when they are but one of them has something
// else beyond it than the other three (a card's coloured band, or another page beside it).
// The side whose beyond differs from the three others', which agree, or -1. byMean: also one
// that differs from their mean as much and from each a little less (a mat's printed line
// beside one of them lightens what lies beyond it).
int oddSide(const cv::Vec3f *beyond, bool byMean = false)
{
    auto apart = [](const cv::Vec3f &x, const cv::Vec3f &y) {
        const cv::Vec3f d = x - y;
        return std::max({ std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2]) });
    };
    for (int i = 0; i < 4; ++i) {
        const int a = (i + 1) % 4, b = (i + 2) % 4, c = (i + 3) % 4;
        if (apart(beyond[a], beyond[b]) > 40.0f || apart(beyond[b], beyond[c]) > 40.0f
            || apart(beyond[a], beyond[c]) > 40.0f)
            continue;
        const float least = std::min({ apart(beyond[i], beyond[a]), apart(beyond[i], beyond[b]),
                                       apart(beyond[i], beyond[c]) });
        if (least > 60.0f
            || (byMean && least > 45.0f
                && apart(beyond[i], (beyond[a] + beyond[b] + beyond[c]) / 3.0f) > 60.0f))
            return i;
    }
    return -1;
}

// How far x lies from the paper's own colour at x's brightness: print on the paper (the
// paper's colour mixed with black ink) has next to none, a coloured cloth a good deal.
float tintFrom(const cv::Vec3f &x, const cv::Vec3f &paper)
{
    const float norm = paper.dot(paper);
    if (!(norm > 0.0f))
        return 0.0f;
    const cv::Vec3f d = x - paper * (x.dot(paper) / norm);
    return std::max({ std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2]) });
}

// The side of K beyond which lies something else than the desk beyond the three others, or -1:
// print on paper (a grid's cells past a rule across a puzzle: patterned, nearer the paper than
// the plain desk the others agree on, or of the paper's own hue where the others lie on a
// coloured cloth's pattern), or one even colour where the others lie on a cloth's pattern (a
// card's band on checks of its colour). anyCloth: the print of the paper's hue counts also
// where the others' patterns differ more (a gingham's white, pink and red checks).
int sideOffTheDesk(const cv::Vec3f *beyond, const cv::Vec3f *paper, const bool *patterned,
                   bool anyCloth = false)
{
    constexpr float kPrintTint = 8.0f, kClothTint = 24.0f;
    for (int i = 0; i < 4; ++i) {
        const int a = (i + 1) % 4, b = (i + 2) % 4, c = (i + 3) % 4;
        if (patterned[i] && patterned[a] && patterned[b] && patterned[c]
            && (anyCloth
                || (apartOf(beyond[a], beyond[b]) <= 40.0f && apartOf(beyond[b], beyond[c]) <= 40.0f
                    && apartOf(beyond[a], beyond[c]) <= 40.0f))) {
            const cv::Vec3f cloth = (beyond[a] + beyond[b] + beyond[c]) / 3.0f;
            if (apartOf(beyond[i], cloth) > 40.0f && greyOf(beyond[i]) <= greyOf(paper[i]) - kInk
                && tintFrom(beyond[i], paper[i]) <= kPrintTint
                && tintFrom(cloth, paper[i]) >= kClothTint)
                return i;
        }
        if (patterned[i] && !patterned[a] && !patterned[b] && !patterned[c]
            && apartOf(beyond[a], beyond[b]) <= 40.0f && apartOf(beyond[b], beyond[c]) <= 40.0f
            && apartOf(beyond[a], beyond[c]) <= 40.0f) {
            const cv::Vec3f desk = (beyond[a] + beyond[b] + beyond[c]) / 3.0f;
            if (apartOf(beyond[i], desk) > 40.0f
                && apartOf(beyond[i], paper[i]) < apartOf(beyond[i], desk))
                return i;
        }
        if (!patterned[i] && patterned[a] && patterned[b] && patterned[c])
            return i;
    }
    return -1;
}

// Colours this close (each channel) are the same, this far apart are two.
constexpr float kSameColour = 30.0f, kTwoColours = 60.0f;

// Whether inside two sides of K lie two quite different colours, each the one beyond the other
// side: the quadrilateral is a stretch of a cloth's checks (a row of them between two lines of
// the pattern), its inside and outside both made of the cloth's two colours, not paper.
bool swappedColours(const cv::Vec3f *paper, const cv::Vec3f *beyond)
{
    for (int i = 0; i < 4; ++i)
        for (int k = i + 1; k < 4; ++k)
            if (apartOf(paper[i], paper[k]) > kTwoColours
                && apartOf(paper[i], beyond[k]) <= kSameColour
                && apartOf(paper[k], beyond[i]) <= kSameColour)
                return true;
    return false;
}

// Paper this far (work pixels) past a corner along a side: the page's corner lies out there
// (at least 15 pixels off at 1920 x 1080).
constexpr int kPastCornerFrom = 5, kPastCornerTo = 9;

// Whether just inside corner j of K lies paper (well within the paper's side of the way from
// the paper along its two sides to the desk beyond them): a corner past the page's end, where an
// edge that runs on (a mat's printed line, a tangent to a curled side) meets another, lies on the
// desk.
bool cornerOnPaper(const cv::Mat &work, const cv::Point2f *K, int j, const cv::Vec3f &paper,
                   const cv::Vec3f &paper2, const cv::Vec3f &desk, bool strict)
{
    const cv::Point2f c = K[j];
    cv::Point2f u1 = K[(j + 1) % 4] - c, u2 = K[(j + 3) % 4] - c;
    const float l1 = std::sqrt(u1.dot(u1)), l2 = std::sqrt(u2.dot(u2));
    if (!(l1 >= 8.0f && l2 >= 8.0f))
        return false;
    cv::Point2f b = u1 / l1 + u2 / l2;
    const float lb = std::sqrt(b.dot(b));
    if (!(lb > 1e-3f))
        return false;
    b /= lb;
    const cv::Point2f across(-b.y, b.x);
    float nearest = 1e9f;
    for (int depth = 2; depth <= 7; ++depth) {
        cv::Vec3f v;
        if (!bandMean(work, c, b, across, depth, depth, &v))
            return false;
        // Well within the paper's side of the way from paper to desk.
        const float toPaper = std::min(apartOf(v, paper), apartOf(v, paper2));
        nearest = std::min(
            nearest,
            toPaper
                - (strict ? std::min(apartOf(v, desk), std::max(0.25f * apartOf(paper, desk), 6.0f))
                          : apartOf(v, desk)));
    }
    return nearest < 0.0f;
}

// The way on past corner c from point "from" (e, a unit vector) and the normal to it that
// faces the quadrilateral's centre (n); false where from lies under 8 pixels from c.
bool pastCorner(cv::Point2f c, cv::Point2f from, cv::Point2f centre, cv::Point2f *e, cv::Point2f *n)
{
    *e = c - from;
    const float length = std::sqrt(e->dot(*e));
    if (!(length >= 8.0f))
        return false;
    *e /= length;
    *n = cv::Point2f(-e->y, e->x);
    if (n->dot(centre - c) < 0.0f)
        *n = -*n;
    return true;
}

// The step in the smoothed grey picture across the course through p (n: across, towards the
// inside; e: along), the three pixels inside less the three outside; false where it leaves
// the picture.
bool stepAcross(const cv::Mat &smooth, cv::Point2f p, cv::Point2f n, cv::Point2f e, float *step)
{
    float in = 0.0f, out = 0.0f;
    for (int o = 2; o <= 4; ++o) {
        for (int t = -1; t <= 1; ++t) {
            const cv::Point2f along = e * static_cast<float>(t);
            const cv::Point2f q0 = p + n * static_cast<float>(o) + along,
                              q1 = p - n * static_cast<float>(o) + along;
            if (std::min({ q0.x, q0.y, q1.x, q1.y }) < 1.0f
                || std::max(q0.x, q1.x) >= smooth.cols - 2.0f
                || std::max(q0.y, q1.y) >= smooth.rows - 2.0f)
                return false;
            in += greyAt(smooth, q0);
            out += greyAt(smooth, q1);
        }
    }
    *step = (in - out) / 9.0f;
    return true;
}

// Before and past a corner along a side, from this far to that (work pixels).
constexpr int kEdgeOnFrom = 5, kEdgeOnTo = 16;
// The share of a side's step before its end that shows its edge going on past the end.
constexpr float kEdgeOnShare = 0.55f;

// Whether the edge of a straight side that ends at an end of side i of K (the chord closing a
// curled side) goes on past that end along the side's course, stepping the same way and by
// over half as much as just before the end, at most places from a little past it: the side's
// line ended where the paper darkened towards the desk's grey, short of the page's corner, and
// the chord runs across the print (a curled sheet on a white desk). Past a corner lies the desk,
// in the paper's shadow if anything: darker on the inside.
bool edgePastChord(const cv::Mat &smooth, const cv::Point2f *K, int i)
{
    const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
    constexpr int kPlaces = kEdgeOnTo - kEdgeOnFrom + 1;
    for (int end = 0; end < 2; ++end) {
        const cv::Point2f c = K[(i + end) % 4];
        cv::Point2f e, n;
        if (!pastCorner(c, end == 0 ? K[(i + 3) % 4] : K[(i + 2) % 4], centre, &e, &n))
            continue;
        float before = 0.0f, step = 0.0f;
        for (int t = kEdgeOnFrom; t <= kEdgeOnTo; ++t)
            before += stepAcross(smooth, c - e * static_cast<float>(t), n, e, &step) ? step : 0.0f;
        before /= kPlaces;
        const float way = before < 0.0f ? -1.0f : 1.0f;
        const float need = std::max(kFaintStep, kEdgeOnShare * std::fabs(before));
        int edged = 0;
        for (int t = kEdgeOnFrom; t <= kEdgeOnTo; ++t)
            edged += stepAcross(smooth, c + e * static_cast<float>(t), n, e, &step)
                    && way * step >= need
                ? 1
                : 0;
        if (2 * edged > kPlaces)
            return true;
    }
    return false;
}

// A line beside the desk this much darker than the desk: the paper's contact shadow. Gaps
// (pixels) over which an edge is followed.
constexpr float kContactLine = 4.0f;
constexpr int kFollowGap = 6;
// How far past the chord's end, as a share of the side so far, an edge is followed.
constexpr float kFollowFar = 0.6f;

// Where the edge of the straight side that ends at corner c (coming from "from") ends when
// followed on past c while it steps across the course either way or shows the dark line of the
// paper's shadow beside the desk, over gaps of up to kFollowGap pixels (where the paper's grey
// crosses the desk's) and no farther than limit.
cv::Point2f edgeEnd(const cv::Mat &smooth, cv::Point2f c, cv::Point2f from, cv::Point2f centre,
                    float limit)
{
    cv::Point2f e, n;
    if (!pastCorner(c, from, centre, &e, &n))
        return c;
    int last = 0;
    for (int t = 1, gap = 0; t <= limit && gap <= kFollowGap; ++t) {
        const cv::Point2f p = c + e * static_cast<float>(t);
        float step = 0.0f;
        if (!stepAcross(smooth, p, n, e, &step))
            break;
        const float line
            = std::min({ greyAt(smooth, p - n), greyAt(smooth, p), greyAt(smooth, p + n) });
        float out = 0.0f;
        for (int o = 2; o <= 4; ++o)
            out += greyAt(smooth, p - n * static_cast<float>(o)) / 3.0f;
        if (std::fabs(step) >= kFaintStep || line <= out - kContactLine) {
            last = t;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return c + e * static_cast<float>(last);
}

// Whether side i of K closes a sheet curled along it whose paper darkens below the desk's grey
// (desk) as it curls: along the chord, near it, the grey steps up from the paper to the desk,
// the step's place moving smoothly and meeting the chord at its ends, with the desk beyond.
bool darkBowedSide(const cv::Mat &smooth, const cv::Point2f *K, int i, float desk)
{
    QuadSide side;
    if (!quadSide(K, i, &side))
        return false;
    const cv::Point2f a = side.a, d = side.d, u = side.u, n = -side.n; // n inwards
    const float length = side.length;
    constexpr int kNone = 1 << 20;
    const int reach = std::max(4, static_cast<int>(0.05f * length));
    const int count = std::clamp(static_cast<int>(length / 4.0f), 12, 60);
    std::vector<int> at(count, kNone);
    int edged = 0;
    for (int k = 0; k < count; ++k) {
        const cv::Point2f p = a + d * (0.04f + 0.92f * k / (count - 1));
        float best = -kFaintStep;
        for (int o = -reach; o <= reach; ++o) {
            const cv::Point2f q = p - n * static_cast<float>(o);
            float step = 0.0f;
            if (!stepAcross(smooth, q, n, u, &step) || step > best)
                continue;
            float beyond = 0.0f;
            bool inside = true;
            for (int f = 6; f <= 9 && inside; ++f) {
                const cv::Point2f r = q - n * static_cast<float>(f);
                inside = r.x >= 1.0f && r.y >= 1.0f && r.x < smooth.cols - 2.0f
                    && r.y < smooth.rows - 2.0f;
                beyond += inside ? greyAt(smooth, r) / 4.0f : 0.0f;
            }
            if (inside && std::fabs(beyond - desk) <= kPageStep) {
                best = step;
                at[k] = o;
            }
        }
        edged += at[k] < kNone ? 1 : 0;
    }
    int smoothPlaces = 0;
    for (int k = 1; k < count; ++k)
        smoothPlaces += at[k] < kNone && at[k - 1] < kNone && std::abs(at[k] - at[k - 1]) <= 2;
    // The edge meets the chord near both ends (the first found of the three samples there).
    auto meets = [&](int from, int way) {
        for (int k = from, seen = 0; seen < 3; k += way, ++seen)
            if (at[k] < kNone)
                return std::abs(at[k]) <= 2;
        return false;
    };
    return 10 * edged >= 8 * count && 10 * smoothPlaces >= 7 * (count - 1) && meets(0, 1)
        && meets(count - 1, -1);
}

// Whether the paper runs on past an end of side i of K, the chord closing a curled side, along
// the straight side that ends there: just inside that side's course, a few pixels past the
// corner, the paper rather than the desk. Then the straight side's segments broke off short
// of the page's corner (a crumpled edge bowing out past its straight part) and the chord is
// not where the paper ends.
bool paperPastChord(const cv::Mat &work, const cv::Point2f *K, int i, const cv::Vec3f *paper,
                    const cv::Vec3f &desk)
{
    const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
    for (int end = 0; end < 2; ++end) {
        const int side = end == 0 ? (i + 3) % 4 : (i + 1) % 4;
        const cv::Point2f c = K[(i + end) % 4];
        cv::Point2f e, n;
        if (!pastCorner(c, end == 0 ? K[(i + 3) % 4] : K[(i + 2) % 4], centre, &e, &n))
            continue;
        bool runsOn = true;
        for (int t = kPastCornerFrom; runsOn && t <= kPastCornerTo; t += 2) {
            cv::Vec3f v;
            runsOn = bandMean(work, c + e * static_cast<float>(t), n, e, 2, 5, &v)
                && apartOf(v, paper[side]) < apartOf(v, desk);
        }
        if (runsOn)
            return true;
    }
    return false;
}

// Paper this far (work pixels) past a corner along a straight side: a page's edge crossed
// there by another line (the top of a second page beside it, a grid's rule across it).
constexpr int kRunsOnFrom = 5, kRunsOnTo = 15;

// g[d + reach]: the grey d pixels from p towards n (away from it for d < 0), along e, for d
// from -reach to reach; false where that runs off the picture.
bool greysAcross(const cv::Mat &work, cv::Point2f p, cv::Point2f n, cv::Point2f e, int reach,
                 float *g)
{
    for (int d = -reach; d <= reach; ++d) {
        cv::Vec3f v;
        if (!bandMean(work, p, d >= 0 ? n : -n, e, std::abs(d), std::abs(d), &v))
            return false;
        g[d + reach] = greyOf(v);
    }
    return true;
}

// Whether the work picture steps down in grey across the course through p (n: towards the
// paper, e: along the course) right on it, within a pixel, more than a little way to either
// side: the side's own edge going on, not the edge of a patch of the desk that crosses the
// course (a tile of the paper's shade beside a tile of another colour).
bool stepOnCourse(const cv::Mat &work, cv::Point2f p, cv::Point2f n, cv::Point2f e)
{
    float g[9]; // g[o + 4]: grey o pixels in from the course
    if (!greysAcross(work, p, n, e, 4, g))
        return false;
    float on = -1e9f, beside = -1e9f;
    for (int o = -3; o <= 3; ++o) {
        float &best = std::abs(o) <= 1 ? on : beside;
        best = std::max(best, g[o + 5] - g[o + 3]);
    }
    return (g[6] + g[7]) - (g[1] + g[2]) >= 2.0f * kFaintStep && on >= beside;
}

// Whether the side from corner c towards o shows the page's own edge right up to c: over most
// places just before c, the grey steps down from the paper to what lies beyond, or dips in a
// faint line (the paper's contact shadow, far lighter than print) between them. Where a line
// across the paper meets the page's edge (a second page's top running on across it, a rule
// across the print), the paper goes on past that side there.
bool edgeUpToCorner(const cv::Mat &work, cv::Point2f c, cv::Point2f o, cv::Point2f centre)
{
    cv::Point2f f = o - c;
    const float length = std::sqrt(f.dot(f));
    if (!(length >= 2.0f * kRunsOnTo))
        return false;
    f /= length;
    cv::Point2f m(-f.y, f.x); // inwards
    if (m.dot(centre - c) < 0.0f)
        m = -m;
    int edged = 0, places = 0;
    for (int t = kRunsOnFrom; t <= kRunsOnTo; t += 2, ++places) {
        const cv::Point2f p = c + f * static_cast<float>(t);
        float g[11]; // g[d + 5]: grey d pixels in from the side
        if (!greysAcross(work, p, m, f, 5, g))
            return false;
        const float in = (g[8] + g[9] + g[10]) / 3.0f, out = (g[0] + g[1] + g[2]) / 3.0f;
        const float line = std::min({ g[3], g[4], g[5], g[6] });
        edged += in - out >= kFaintStep
                || (line <= std::min(in, out) - kContactLine && line > in - kInk)
            ? 1
            : 0;
    }
    return 4 * edged >= 3 * places;
}

// Whether the paper and its edge run on past corner j of K along one of the sides that meet
// there: just inside that side's course, every few pixels from a little past the corner on,
// nearer to the paper along the side than to what lies beyond the other side, and across the
// course a step to the desk, right on the course, at half of them or more; and no edge of the
// other side closing it off at the corner. A page's corner has the desk there; a corner where
// a line across the paper meets its edge has more paper.
bool paperPastCorner(const cv::Mat &work, const cv::Point2f *K, int j, const cv::Vec3f *paper,
                     const cv::Vec3f *beyond)
{
    const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
    const cv::Point2f c = K[j];
    // Side j runs from K[j] on; side j - 1 ends at it.
    for (int which = 0; which < 2; ++which) {
        const int side = which == 0 ? j : (j + 3) % 4;
        const int other = which == 0 ? (j + 3) % 4 : j;
        cv::Point2f e, n;
        if (!pastCorner(c, which == 0 ? K[(j + 1) % 4] : K[(j + 3) % 4], centre, &e, &n))
            continue;
        bool runsOn = true;
        int stepped = 0, samples = 0;
        for (int t = kRunsOnFrom; runsOn && t <= kRunsOnTo; t += 2, ++samples) {
            cv::Vec3f v, out;
            const cv::Point2f p = c + e * static_cast<float>(t);
            runsOn = bandMean(work, p, n, e, 2, 5, &v) && bandMean(work, p, -n, e, 2, 5, &out)
                && apartOf(v, paper[side]) <= kNearPaper
                && apartOf(v, paper[side]) < apartOf(v, beyond[other]);
            stepped += runsOn
                    && (apartOf(v, out) >= kPageStep || greyOf(v) - greyOf(out) >= kFaintPaperStep)
                    && stepOnCourse(work, p, n, e)
                ? 1
                : 0;
        }
        // The side's edge goes on there too (a tile of the paper's shade has none), and the
        // other side's edge does not close the paper off at the corner (a tile of the paper's
        // shade in line with the side past it).
        if (runsOn && 2 * stepped >= samples
            && !edgeUpToCorner(work, c, which == 0 ? K[(j + 3) % 4] : K[(j + 1) % 4], centre))
            return true;
    }
    return false;
}

// Whether the desk, as beyond the other side there, lies on both sides of side's course past
// corner j of K from a little past the corner on: the side's line runs on there along a line
// of the desk's (a mat's grid in line with the page's edge), not along more paper (a grid's
// rule across a puzzle, its frame going on past the rule's end). Looked at up to kDeskPastTo
// pixels past the corner: a second page in line may lie a little farther.
constexpr int kDeskPastTo = 9;
bool deskPastCorner(const cv::Mat &work, const cv::Point2f *K, int j, int side,
                    const cv::Vec3f *paper, const cv::Vec3f *beyond)
{
    const int other = side == j ? (j + 3) % 4 : j;
    const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
    cv::Point2f e, n;
    if (!pastCorner(K[j], side == j ? K[(j + 1) % 4] : K[(j + 3) % 4], centre, &e, &n))
        return false;
    for (int t = kRunsOnFrom; t <= kDeskPastTo; t += 2)
        for (const float way : { 1.0f, -1.0f }) {
            cv::Vec3f v;
            if (!bandMean(work, K[j] + e * static_cast<float>(t), n * way, e, 2, 5, &v)
                || apartOf(v, beyond[other]) >= apartOf(v, paper[side]))
                return false;
        }
    return true;
}

// Whether K's sides are a page's edges; OddSide when they are but one of them has something
// else beyond it than the other three (a card's coloured band, or another page beside it), or
// K is a stretch of a cloth's checks (swappedColours). unmeasured: bit i set where side i's line
// was measured over a short part of it only; such a side needs a desk beyond it without a pattern.
// followed: K's sides may be followed lines, which a line of print gives too: print beyond a
// side is looked for on any cloth (sideOffTheDesk). ranOn: the corners past which a side's line
// runs on (Candidate::ranOn), where the desk must lie on both sides of it.
Outline judgePage(const cv::Mat &work, const cv::Point2f *K, int unjudged = -1, int unmeasured = 0,
                  const cv::Mat *smooth = nullptr, bool followed = false, int ranOn = 0)
{
    bool dark = false;
    int darker = 0;
    cv::Vec3f beyond[4], paper[4];
    bool patterned[4] = { false, false, false, false };
    int ruledEnds[4] = { 0, 0, 0, 0 };
    for (int i = 0; i < 4; ++i) {
        if (i == unjudged)
            continue;
        const SideVerdict v
            = judgeSide(work, K, i, &beyond[i], &paper[i], &patterned[i], &ruledEnds[i]);
        if (v == SideVerdict::NoEdge)
            return Outline::NoPage;
        darker += v == SideVerdict::PaperDarker ? 1 : 0;
        if (patterned[i] && (unmeasured & (1 << i)))
            return Outline::NoPage;
    }
    for (int j = 0; j < 4; ++j)
        for (int w = 0; w < 2; ++w)
            if ((ranOn & (1 << (4 * w + j)))
                && !deskPastCorner(work, K, j, w == 0 ? j : (j + 3) % 4, paper, beyond))
                return Outline::NoPage;
    // Both sides of a corner run onto a rule printed along the paper's edge there (a crumpled
    // sheet's edge wanders off the rule's straight course), or one does beside a curled side:
    // the corner lies inside the paper.
    for (int j = 0; j < 4; ++j) {
        const int before = (j + 3) % 4;
        const bool onRule = (ruledEnds[j] & 1) || j == unjudged;
        const bool onRuleBefore = (ruledEnds[before] & 2) || before == unjudged;
        if (onRule && onRuleBefore)
            return Outline::NoPage;
    }
    // Paper is lighter than the desk beyond most of its sides; a photo or a dark panel
    // printed on a page is darker than the paper round it. The desk lies beyond every side.
    if (darker > 1 || (unjudged < 0 && sideOffTheDesk(beyond, paper, patterned, followed) >= 0))
        return Outline::NoPage;
    if (unjudged >= 0 && !bowedSide(work, K, unjudged, beyond)) {
        // Or paper darkened below the desk's grey where it curls (a white desk): its corners
        // lie where the straight sides' edges end, in the paper's shade.
        cv::Vec3f desk(0, 0, 0);
        for (int k = 1; k <= 3; ++k)
            desk += beyond[(unjudged + k) % 4] / 3.0f;
        if (!smooth || !darkBowedSide(*smooth, K, unjudged, greyOf(desk)))
            return Outline::NoPage;
        beyond[unjudged] = desk;
        dark = true;
    }
    // The corners at a curled side's ends lie where the paper darkens as it curls: there
    // nearer to the paper than to the desk will do.
    for (int j = 0; j < 4; ++j) {
        const bool curled = unjudged >= 0 && (j == unjudged || j == (unjudged + 1) % 4);
        if (curled && dark)
            continue;
        const int s = j == unjudged ? (j + 3) % 4 : j,
                  t = (j + 3) % 4 == unjudged ? j : (j + 3) % 4;
        if (!cornerOnPaper(work, K, j, paper[s], paper[t], (beyond[j] + beyond[(j + 3) % 4]) * 0.5f,
                           !curled))
            return Outline::NoPage;
    }
    for (int j = 0; unjudged < 0 && j < 4; ++j)
        if (paperPastCorner(work, K, j, paper, beyond))
            return Outline::NoPage;
    if (unjudged >= 0) {
        cv::Vec3f desk(0, 0, 0);
        for (int i = 0; i < 4; ++i)
            if (i != unjudged)
                desk += beyond[i] / 3.0f;
        if (paperPastChord(work, K, unjudged, paper, desk))
            return Outline::NoPage;
    }
    // On a patterned cloth what lies beyond a side depends on where the pattern runs.
    const int odd = oddSide(beyond, true);
    return (odd >= 0 && !patterned[odd]) || (unjudged < 0 && swappedColours(paper, beyond))
        ? Outline::OddSide
        : Outline::Page;
}

} // namespace

bool pageSides(const cv::Mat &work, const cv::Point2f *K)
{
    return judgePage(work, K) == Outline::Page;
}

bool oddSideBeyond(const cv::Vec3f *beyond)
{
    return oddSide(beyond) >= 0;
}

bool oddSideBeyond(const cv::Mat &bgr, const cv::Point2f *K, int near, int far)
{
    cv::Vec3f beyond[4];
    for (int i = 0; i < 4; ++i) {
        QuadSide side;
        if (!quadSide(K, i, &side))
            return false;
        const cv::Point2f a = side.a, d = side.d, u = side.u, n = side.n;
        std::vector<float> outside[3];
        for (int k = 0; k < 24; ++k) {
            cv::Vec3f out;
            if (!bandMean(bgr, a + d * (0.1f + 0.8f * (k + 0.5f) / 24), n, u, near, far, &out))
                continue;
            for (int c = 0; c < 3; ++c)
                outside[c].push_back(out[c]);
        }
        if (outside[0].size() < 12)
            return false;
        for (int c = 0; c < 3; ++c) {
            std::nth_element(outside[c].begin(), outside[c].begin() + outside[c].size() / 2,
                             outside[c].end());
            beyond[i][c] = outside[c][outside[c].size() / 2];
        }
    }
    return oddSideBeyond(beyond);
}

bool sideOnFrame(const cv::Point2f *K, cv::Size work)
{
    constexpr float kNear = 3.0f;
    constexpr int kSamples = 20;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = K[i], b = K[(i + 1) % 4];
        int near = 0;
        for (int k = 0; k < kSamples; ++k) {
            const cv::Point2f p = a + (b - a) * ((k + 0.5f) / kSamples);
            const float gap = std::min({ p.x, p.y, work.width - 1 - p.x, work.height - 1 - p.y });
            near += gap <= kNear ? 1 : 0;
        }
        if (5 * near >= kSamples)
            return true;
    }
    return false;
}

namespace {

// Whether K is far longer than wide: a strip of print between two rules (a puzzle's row), no
// page (a till receipt is under three times as long as wide).
bool thin(const cv::Point2f *K)
{
    float side[4];
    for (int i = 0; i < 4; ++i)
        side[i] = static_cast<float>(cv::norm(K[(i + 1) % 4] - K[i]));
    const float a = side[0] + side[2], b = side[1] + side[3];
    return std::min(a, b) < kThinnest * std::max(a, b);
}

// Whether a side of K fades from the paper's grey to the desk's over many pixels: the edge
// of a shadow across the page, not the page's own edge, which steps at once (by a few grey
// levels only where paper lies on a desk of its own shade, but then at once).
bool softSides(const cv::Mat &grey, const cv::Point2f *K, int skip = -1)
{
    for (int i = 0; i < 4; ++i) {
        if (i == skip)
            continue;
        QuadSide side;
        if (!quadSide(K, i, &side))
            return true;
        const cv::Point2f d = side.d, n = side.n;
        constexpr int kSamples = 16;
        std::vector<float> shares;
        for (int k = 0; k < kSamples; ++k) {
            const cv::Point2f p = K[i] + d * (0.1f + 0.8f * (k + 0.5f) / kSamples);
            const cv::Point2f far0 = p - n * 7.0f, far1 = p + n * 8.0f;
            if (std::min({ far0.x, far0.y, far1.x, far1.y }) < 1.0f
                || std::max(far0.x, far1.x) >= grey.cols - 2.0f
                || std::max(far0.y, far1.y) >= grey.rows - 2.0f)
                continue;
            const float whole = greyAt(grey, far0) - greyAt(grey, far1);
            if (whole < kFaintStep)
                continue;
            float best = -1e9f;
            for (int o = -3; o <= 3; ++o)
                best = std::max(best,
                                greyAt(grey, p + n * static_cast<float>(o - 1))
                                    - greyAt(grey, p + n * static_cast<float>(o + 2)));
            shares.push_back(best / whole);
        }
        if (2 * shares.size() < kSamples)
            continue;
        std::nth_element(shares.begin(), shares.begin() + shares.size() / 2, shares.end());
        if (shares[shares.size() / 2] < kSoftShare)
            return true;
    }
    return false;
}

// Moves each side of K (in order around it) parallel to itself by up to two and a half pixels
// to the outermost place where grey steps down across it (paper inside), more than on either
// side, and puts the corners
// where the moved sides meet: a line fitted to a faint edge's segments, or pulled by a rule
// printed beside it, may lie a pixel or two off the paper's edge. False where no side moves.
bool onSteps(const cv::Mat &grey, cv::Point2f *K)
{
    cv::Point2f a[4], d[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        QuadSide side;
        if (!quadSide(K, i, &side))
            return false;
        a[i] = side.a;
        d[i] = side.d;
        const cv::Point2f n = side.n;
        constexpr int kSamples = 24;
        constexpr int kShifts = 11; // half pixels, from 2.5 in to 2.5 out
        float step[kShifts] = {};
        bool inside = true;
        for (int k = 0; k < kSamples && inside; ++k) {
            const cv::Point2f p = K[i] + d[i] * (0.1f + 0.8f * (k + 0.5f) / kSamples);
            // The grey from 3.5 pixels in to 3.5 out by half pixels: shift s steps from g[s]
            // to g[s + 4].
            float g[kShifts + 4];
            for (int j = 0; j < kShifts + 4 && inside; ++j) {
                const cv::Point2f q = p + n * (0.5f * static_cast<float>(j) - 3.5f);
                inside = std::min(q.x, q.y) >= 1.0f && q.x < grey.cols - 2.0f
                    && q.y < grey.rows - 2.0f;
                g[j] = inside ? greyAt(grey, q) : 0.0f;
            }
            for (int s = 0; s < kShifts && inside; ++s)
                step[s] += g[s] - g[s + 4];
        }
        if (!inside)
            continue;
        // The outermost peak of a step down from paper: a rule printed just inside steps by
        // far more, and the other way at its outer side.
        const float way = 1.0f;
        int best = 5;
        for (int s = kShifts - 1; s >= 0; --s) {
            const float here = way * step[s];
            if (here >= kFaintStep * kSamples && (s == kShifts - 1 || here >= way * step[s + 1])
                && (s == 0 || here >= way * step[s - 1])) {
                best = s;
                break;
            }
        }
        a[i] += n * (0.5f * static_cast<float>(best - 5));
        any = any || best != 5;
    }
    if (!any)
        return false;
    cv::Point2f moved[4];
    for (int i = 0; i < 4; ++i) {
        const int s = (i + 3) % 4; // the side ending at corner i
        const float den = cross(d[s], d[i]);
        if (std::fabs(den) < 1e-3f)
            return false;
        moved[i] = a[s] + d[s] * (cross(a[i] - a[s], d[i]) / den);
    }
    std::copy(moved, moved + 4, K);
    return true;
}

} // namespace

namespace {

// How far (work pixels) past a corner a side's edge is looked at, the least run that moves
// the corner (a corner's own blur gives a pixel or two) and the most (an edge that runs on
// farther is another thing's: a tile's in line with the side).
constexpr int kRunOnFar = 12, kRunOnLeast = 4, kRunOnMost = 8;
// The share of the side's step before the corner that still shows its edge past it.
constexpr float kRunOnShare = 0.25f;

// How far the edge of the side of K that ends at corner j coming from corner "from" goes on
// past it, stepping the same way as before the corner by a quarter as much or more, before it
// ends: a crumpled sheet's side bends off its line near a corner, the lines meet inside the
// paper, and the corner lies where this side's edge ends. 0 where it does not go on, or
// goes on too far.
int edgeRunsOn(const cv::Mat &work, const cv::Mat &smooth, const cv::Point2f *K, int j, int from)
{
    const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
    const cv::Point2f c = K[j];
    cv::Point2f e, n;
    if (!pastCorner(c, K[from], centre, &e, &n))
        return 0;
    float before = 0.0f, step = 0.0f;
    for (int t = kEdgeOnFrom; t <= kEdgeOnTo; ++t)
        before += stepAcross(smooth, c - e * static_cast<float>(t), n, e, &step) ? step : 0.0f;
    before /= kEdgeOnTo - kEdgeOnFrom + 1;
    const float way = before < 0.0f ? -1.0f : 1.0f;
    const float need = std::max(kFaintStep, kRunOnShare * std::fabs(before));
    int run = 0;
    bool ended = false;
    for (int t = 1; t <= kRunOnFar; ++t) {
        const bool edged
            = stepAcross(smooth, c + e * static_cast<float>(t), n, e, &step) && way * step >= need;
        if (edged && !ended && run == t - 1)
            run = t;
        else if (edged && t > run + 1)
            return 0;
        else if (!edged)
            ended = true;
    }
    if (run < kRunOnLeast || run > kRunOnMost)
        return 0;
    // The paper goes on beyond the other side right before the corner, as deep as the edge
    // runs on: that side bends out towards the corner.
    const int other = from == (j + 1) % 4 ? (j + 3) % 4 : (j + 1) % 4;
    QuadSide side;
    if (!quadSide(K, std::min(j, other) == 0 && std::max(j, other) == 3 ? 3 : std::min(j, other),
                  &side))
        return 0;
    cv::Point2f f = K[other] - c;
    f /= std::sqrt(f.dot(f));
    cv::Vec3f paper, desk;
    if (!bandMean(work, c + f * 10.0f, -side.n, f, 3, 5, &paper)
        || !bandMean(work, c - e * 5.0f, -n, e, 3, 5, &desk))
        return 0;
    // No edge on the side's course there either: neither a step nor the dark line of the
    // paper's shadow against something of its shade beyond it (a white flower of a cloth).
    for (int t = 3; t <= 5; ++t) {
        const cv::Point2f p = c + f * static_cast<float>(t);
        float g[16]; // g[d + 3]: grey d pixels out from the side
        for (int depth = -3; depth <= run - 2; ++depth) {
            cv::Vec3f v;
            if (!bandMean(work, p, depth < 0 ? -side.n : side.n, f, std::abs(depth),
                          std::abs(depth), &v))
                return 0;
            g[depth + 3] = greyOf(v);
            if (depth >= 1
                && (apartOf(v, paper) > kNearPaper || apartOf(v, paper) >= apartOf(v, desk)))
                return 0;
        }
        const float line = std::min({ g[2], g[3], g[4] });
        if (line <= std::min(g[0], g[run + 1]) - kContactLine)
            return 0;
    }
    return run;
}

// K's corners moved to where a side's edge ends past them (edgeRunsOn); smooth: the grey
// picture smoothed as the lines were traced.
void cornersWhereEdgesEnd(const cv::Mat &work, const cv::Mat &smooth, cv::Point2f *K)
{
    const cv::Point2f was[4] = { K[0], K[1], K[2], K[3] };
    for (int j = 0; j < 4; ++j) {
        const int ways[2] = { (j + 1) % 4, (j + 3) % 4 };
        int best = 0;
        cv::Point2f to = was[j];
        for (const int from : ways) {
            const int run = edgeRunsOn(work, smooth, was, j, from);
            if (run > best) {
                best = run;
                const cv::Point2f e = was[j] - was[from];
                to = was[j] + e * (static_cast<float>(run) / std::sqrt(e.dot(e)));
            }
        }
        K[j] = to;
    }
}

// Corner j (1 or 2) of a curled page K moved on along its straight side to where a line
// across that side ends on it, the side then within kCurledSides of length other: the line's
// segments run from there towards the other corner and not on past the side.
void closeAtLine(const std::vector<Line> &lines, cv::Point2f *K, int j, float other)
{
    const cv::Point2f from = K[j == 1 ? 0 : 3], to = K[j == 1 ? 2 : 1];
    cv::Point2f e = K[j] - from;
    const float had = std::sqrt(e.dot(e));
    if (!(had > 1.0f))
        return;
    e /= had;
    const float sin60 = std::sin(60.0f * static_cast<float>(CV_PI) / 180.0f);
    for (const Line &l : lines) {
        if (std::fabs(cross(l.u, e)) < sin60)
            continue;
        const float den = cross(e, l.u);
        const float t = cross(l.p - from, l.u) / den;
        if (t <= had || std::fabs(t - other) > kCurledSides * other)
            continue;
        const cv::Point2f m = from + e * t;
        const float sm = (m - l.p).dot(l.u), way = (to - m).dot(l.u) > 0.0f ? 1.0f : -1.0f;
        const float in0 = std::min(sm, sm + way * 16.0f), in1 = std::max(sm, sm + way * 16.0f);
        const float out0 = std::min(sm - way * 4.0f, sm - way * 20.0f),
                    out1 = std::max(sm - way * 4.0f, sm - way * 20.0f);
        if (covered(l.spans, in0, in1) >= 10.0f && covered(l.spans, out0, out1) < 4.0f) {
            K[j] = m;
            return;
        }
    }
}

enum class Found { Page, NotAPage, Nothing };

// Whether side cut of page K has the desk beyond it: what lies beyond the side opposite to it,
// not the paper (a rule across a puzzle's grid has the grid's cells beyond it).
bool deskBeyond(const cv::Mat &work, const cv::Point2f *K, int cut)
{
    cv::Vec3f beyond, paper, desk;
    return judgeSide(work, K, cut, &beyond, &paper) == SideVerdict::Edge
        && judgeSide(work, K, (cut + 2) % 4, &desk) != SideVerdict::NoEdge
        && apartOf(beyond, desk) <= 40.0f && apartOf(beyond, desk) < apartOf(beyond, paper);
}

// Whether a line crosses K from one side to the opposite one, about along the other two, and
// parts it into two pages with the desk between them (beyond the line from one of them): two
// pages side by side whose tops and bottoms lie in line (each side's line runs on across the
// other page, so neither closes on its own).
bool twoInLine(const cv::Mat &work, const std::vector<Line> &lines, const cv::Point2f *K)
{
    const float sin10 = std::sin(10.0f * static_cast<float>(CV_PI) / 180.0f);
    for (int s = 0; s < 2; ++s) {
        // The cut runs from side s to side s + 2, along sides s + 1 and s + 3.
        const cv::Point2f a0 = K[s], a1 = K[s + 1], b0 = K[(s + 2) % 4], b1 = K[(s + 3) % 4];
        cv::Point2f along = a1 - b0;
        along /= std::sqrt(along.dot(along));
        for (const Line &l : lines) {
            if (std::fabs(cross(l.u, along)) > sin10)
                continue;
            const float dl0 = cross(a1 - a0, l.u), dl1 = cross(b1 - b0, l.u);
            if (std::fabs(dl0) < 1e-3f || std::fabs(dl1) < 1e-3f)
                continue;
            // Where the line meets the two sides, as shares of them.
            const float ta = cross(l.p - a0, l.u) / dl0, tb = cross(l.p - b0, l.u) / dl1;
            if (ta < 0.25f || ta > 0.75f || tb < 0.25f || tb > 0.75f)
                continue;
            const cv::Point2f x = a0 + (a1 - a0) * ta, y = b0 + (b1 - b0) * tb;
            if (sideCover(l, x, y) < 0.5f)
                continue;
            const cv::Point2f first[4] = { a0, x, y, b1 }, second[4] = { x, a1, b0, y };
            if (judgePage(work, first) != Outline::NoPage
                && judgePage(work, second) != Outline::NoPage
                && (deskBeyond(work, first, 1) || deskBeyond(work, second, 3)))
                return true;
        }
    }
    return false;
}

// Two outlines overlap where they share more than this share of the smaller one's area (more
// than the pixel or two of a side they have in common).
constexpr double kOverlap = 0.05;

// Whether c overlaps any of the outlines.
bool overlapsAny(const Candidate &c, const std::vector<Candidate> &outlines)
{
    const std::vector<cv::Point2f> a(c.K, c.K + 4);
    for (const Candidate &o : outlines) {
        const std::vector<cv::Point2f> b(o.K, o.K + 4);
        std::vector<cv::Point2f> common;
        if (cv::intersectConvexConvex(a, b, common) > kOverlap * std::min(c.area, o.area))
            return true;
    }
    return false;
}

// The most candidates judged in one go, best first: a small page (a receipt) on a cloth of
// small checks ranks behind hundreds of the cloth's own quadrilaterals.
constexpr std::size_t kJudged = 1000;

// The page closed by lines in the BGR work picture (grey: its grey), or whether outlines of
// pages were seen that are not one page (two side by side, a card's band), or nothing.
Found pageOfLines(const cv::Mat &work, const cv::Mat &grey, const std::vector<Line> &lines,
                  cv::Point2f *corners, bool followedOnly = false)
{
    const int n = static_cast<int>(lines.size());
    // Pairs of lines that may be opposite sides: within 25 degrees, apart.
    const float parallel = std::cos(25.0f * static_cast<float>(CV_PI) / 180.0f);
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (std::fabs(lines[a].u.dot(lines[b].u)) >= parallel
                && std::fabs(cross(lines[b].p - lines[a].p, lines[a].u)) >= 16.0f)
                pairs.emplace_back(a, b);
    const double frameArea = static_cast<double>(work.cols) * work.rows;
    const float slack = 2.0f;
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (std::size_t j = i + 1; j < pairs.size(); ++j) {
            const auto [a, b] = pairs[i];
            const auto [c, d] = pairs[j];
            if (a == c || a == d || b == c || b == d)
                continue;
            // Sides that meet at a corner: 50 to 130 degrees apart.
            if (std::fabs(lines[a].u.dot(lines[c].u)) > 0.64f)
                continue;
            // Those of straight lines alone were judged before.
            if (followedOnly && !lines[a].followed && !lines[b].followed && !lines[c].followed
                && !lines[d].followed)
                continue;
            cv::Point2f K[4];
            if (!meet(lines[a], lines[c], &K[0]) || !meet(lines[a], lines[d], &K[1])
                || !meet(lines[b], lines[d], &K[2]) || !meet(lines[b], lines[c], &K[3]))
                continue;
            bool within = true;
            for (const cv::Point2f &p : K)
                within = within && p.x >= -slack && p.y >= -slack && p.x <= work.cols - 1 + slack
                    && p.y <= work.rows - 1 + slack;
            if (!within || !convex(K))
                continue;
            const double quadArea = std::fabs(area(K));
            if (quadArea < 0.01 * frameArea)
                continue;
            const int along[4] = { a, d, b, c };
            float score = 0.0f;
            bool sides = true;
            int unmeasured = 0;
            // A side's line may run on past one of its corners where the other side's line
            // ends right there: the page's edge in line with a desk's line (a mat's grid);
            // where both run on past a corner they cross there (judgePage looks past it).
            int ranOn = 0;
            for (int s = 0; s < 4 && sides; ++s) {
                bool measured = true;
                const int runsOn = runsPast(lines[along[s]], K[s], K[(s + 1) % 4]);
                sides = runsOn != 3;
                if (runsOn == 1 || runsOn == 2) {
                    const int j = runsOn == 1 ? s : (s + 1) % 4;
                    const int o = runsOn == 1 ? (s + 3) % 4 : (s + 1) % 4;
                    sides = !(ranOn & (0x11 << j))
                        && endsAt(lines[along[o]], K[j], K[o == j ? (o + 1) % 4 : o])
                        && !runsToFrame(lines[along[s]], K[runsOn == 1 ? (s + 1) % 4 : s], K[j],
                                        work.size());
                    ranOn |= runsOn == 1 ? 1 << j : 1 << (4 + j);
                }
                const float cover = sides
                    ? sideCover(lines[along[s]], K[s], K[(s + 1) % 4], &measured, true)
                    : -1.0f;
                sides = sides && cover >= 0.5f;
                unmeasured |= measured ? 0 : 1 << s;
                // A side whose line runs on past a corner counts for less than one that ends
                // at both (two pages side by side, each closed by lines that end at it).
                const cv::Point2f e = K[(s + 1) % 4] - K[s];
                score += (runsOn ? kRunOnWeight : 1.0f) * cover * std::sqrt(e.dot(e));
            }
            const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
            for (int s = 0; s < 4 && sides; ++s)
                sides = !stripBeyond(lines, along[s], K[s], K[(s + 1) % 4], centre, &work);
            if (sides)
                candidates.push_back(
                    { { K[0], K[1], K[2], K[3] }, score, quadArea, unmeasured, ranOn });
        }
    }
    // The best few that are pages' outlines, of the candidates from first on.
    std::vector<Candidate> pages, outlines;
    auto judgeFrom = [&](std::size_t first) {
        std::sort(candidates.begin() + static_cast<std::ptrdiff_t>(first), candidates.end(),
                  [](const Candidate &x, const Candidate &y) { return x.score > y.score; });
        for (std::size_t k = first;
             k < candidates.size() && k < first + kJudged && pages.size() < 8; ++k) {
            Outline o = thin(candidates[k].K) || softSides(grey, candidates[k].K)
                ? Outline::NoPage
                : judgePage(work, candidates[k].K, -1, candidates[k].unmeasured, nullptr,
                            followedOnly, candidates[k].ranOn);
            Candidate moved = candidates[k];
            if (o == Outline::NoPage && onSteps(grey, moved.K) && !thin(moved.K)
                && !softSides(grey, moved.K)
                && (o = judgePage(work, moved.K, -1, moved.unmeasured, nullptr, followedOnly,
                                  moved.ranOn))
                    != Outline::NoPage)
                candidates[k] = moved;
            if (o != Outline::NoPage)
                outlines.push_back(candidates[k]);
            if (o == Outline::Page)
                pages.push_back(candidates[k]);
        }
    };
    judgeFrom(0);
    // Where no four lines close a page, three that do with the page's fourth side where the
    // two opposite ones end: a side along a desk of nearly the paper's shade gives too few
    // segments for a line of its own, but its step still shows.
    if (pages.empty()) {
        const std::size_t four = candidates.size();
        cv::Mat smooth;
        cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 1.2);
        threeSided(work, lines, pairs, &candidates, &smooth);
        judgeFrom(four);
        // Then the steps beside the two opposite lines, either way round: the paper's edge
        // beside a rule printed along it (a crossword's grid) goes on where the rule ends.
        if (pages.empty()) {
            const std::size_t three = candidates.size();
            threeSided(work, lines, pairs, &candidates, &smooth, true);
            judgeFrom(three);
        }
    }
    for (const Candidate &c : pages) {
        // Each of two pages side by side has the other beyond one side: no page of its own,
        // but the two still tell that what holds them is no page.
        if (holdsTwo(c, outlines) || twoInLine(work, lines, c.K))
            continue;
        // Of the pages about the same as it that hold it, the outermost: a side on a rule
        // printed near the paper's edge (where a crumpled sheet brings it nearer) has the
        // edge outside.
        const Candidate *best = &c;
        for (const Candidate &o : pages) {
            double apart = 0.0;
            for (int i = 0; i < 4; ++i) {
                double nearest = 1e9;
                for (const cv::Point2f &q : o.K)
                    nearest = std::min(nearest, cv::norm(c.K[i] - q));
                apart = std::max(apart, nearest);
            }
            bool holds = true;
            const std::vector<cv::Point2f> outer(o.K, o.K + 4);
            for (const cv::Point2f &q : best->K)
                holds = holds && cv::pointPolygonTest(outer, q, true) >= -1.5;
            if (apart <= kSamePage && holds && o.area > best->area && !holdsTwo(o, outlines))
                best = &o;
        }
        std::copy(best->K, best->K + 4, corners);
        for (const Line &l : lines)
            if (!l.traced.empty()) {
                cornersWhereEdgesEnd(work, l.traced, corners);
                break;
            }
        return Found::Page;
    }
    // A sheet curled along one side: that side bows away from the chord between its corners,
    // where the three straight sides end, about equally far along the two opposite ones (as
    // far as the page's tilt lets them differ), and where their edges end. Not over an outline
    // that is no page (a card's part below its band); one beside it tells nothing of it (the
    // mat's squares beside a sheet, the sheet beyond one side).
    std::vector<Candidate> curled;
    threeSided(work, lines, pairs, &curled);
    cv::Mat smooth;
    if (!curled.empty())
        cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 1.2);
    std::sort(curled.begin(), curled.end(),
              [](const Candidate &x, const Candidate &y) { return x.score > y.score; });
    for (std::size_t k = 0; k < curled.size() && k < 20; ++k) {
        const Candidate &c = curled[k];
        const float da = static_cast<float>(cv::norm(c.K[1] - c.K[0]));
        const float db = static_cast<float>(cv::norm(c.K[2] - c.K[3]));
        if (std::fabs(da - db) > kCurledSides * std::max(da, db) || softSides(grey, c.K, 1)
            || overlapsAny(c, outlines))
            continue;
        // Where the straight sides' edges go on past the chord's ends, the page's corners lie
        // where they end.
        cv::Point2f K[4] = { c.K[0], c.K[1], c.K[2], c.K[3] };
        if (edgePastChord(smooth, K, 1)) {
            const cv::Point2f centre = (K[0] + K[1] + K[2] + K[3]) * 0.25f;
            K[1] = edgeEnd(smooth, c.K[1], c.K[0], centre, kFollowFar * da);
            K[2] = edgeEnd(smooth, c.K[2], c.K[3], centre, kFollowFar * db);
            const float ea = static_cast<float>(cv::norm(K[1] - K[0]));
            const float eb = static_cast<float>(cv::norm(K[2] - K[3]));
            // One straight side's edge fades where the curled paper's grey meets the desk's:
            // its corner lies where a line along the curled side ends on its course.
            if (std::fabs(ea - eb) > kCurledSides * std::max(ea, eb))
                closeAtLine(lines, K, ea < eb ? 1 : 2, std::max(ea, eb));
            const float fa = static_cast<float>(cv::norm(K[1] - K[0]));
            const float fb = static_cast<float>(cv::norm(K[2] - K[3]));
            if (std::fabs(fa - fb) > kCurledSides * std::max(fa, fb) || edgePastChord(smooth, K, 1)
                || softSides(grey, K, 1))
                continue;
        }
        if (judgePage(work, K, 1, c.unmeasured, &smooth) != Outline::Page)
            continue;
        std::copy(K, K + 4, corners);
        return Found::Page;
    }
    return outlines.empty() ? Found::Nothing : Found::NotAPage;
}

} // namespace

bool lineQuad(const cv::Mat &work, cv::Point2f *corners)
{
    cv::Mat grey;
    cv::cvtColor(work, grey, cv::COLOR_BGR2GRAY);
    if (pageOfLines(work, grey, longLines(grey), corners) == Found::Page)
        return true;
    // Edges between colours of about one grey (paper's shade against light wood, a card's
    // band against a floral cloth or a green mat) show in the colour channels, also where grey
    // closes only outlines that are no page: a card's part below a band of the mat's grey.
    if (pageOfLines(work, grey, longLines(grey, &work), corners) == Found::Page)
        return true;
    // Crumpled sheets on a patterned desk, their edges followed along their bends.
    return pageOfLines(work, grey, longLines(grey, nullptr, true), corners, true) == Found::Page;
}
