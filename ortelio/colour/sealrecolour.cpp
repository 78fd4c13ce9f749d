#include "colour/sealrecolour.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace sealcolour {

namespace {

// OpenCV converts 8-bit HSV to BGR in a vector loop of some pixels at a time and a scalar
// tail that rounds differently, so a pixel's result depends on whether it lies in its row's
// last (width mod step) pixels. The re-colouring gathers the pixels to convert from the first
// (width - width mod kRow) of each row into rows of kRow pixels, and converts each row's last
// (width mod kRow) pixels as rows of their own: every pixel gets the conversion it has within
// its whole row while OpenCV's step divides kRow (checked once, conversions()).
constexpr int kRow = 64;

// What OpenCV's conversions allow, with the code it picks now.
struct Conversions
{
    // Pixels gathered in any order into rows of kRow, and each row's rest on its own, convert
    // both ways as within their whole rows.
    bool gather = false;
    // A grey (saturation 0) of value v converts back to grey[v] in every channel, whatever
    // its hue, in the vector loop.
    bool greyKnown = false;
    std::array<uchar, 256> grey {};
};

Conversions probe()
{
    Conversions c;
    // Random pixels in rows whose rest is nearly kRow long, gathered shuffled.
    constexpr int rows = 16, width = 32 * kRow + kRow - 1, head = width - width % kRow;
    cv::RNG rng(7);
    std::vector<int> order(rows * head);
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    cv::randShuffle(order, 1.0, &rng);
    for (const int code : { cv::COLOR_HSV2BGR, cv::COLOR_BGR2HSV }) {
        cv::Mat picture(rows, width, CV_8UC3);
        rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
        if (code == cv::COLOR_HSV2BGR)
            picture.forEach<cv::Vec3b>([](cv::Vec3b &p, const int *) { p[0] %= 180; });
        cv::Mat whole, gathered(rows * head / kRow, kRow, CV_8UC3), rest;
        cv::cvtColor(picture, whole, code);
        auto at = [head](cv::Mat &m, int i) -> cv::Vec3b & {
            return m.at<cv::Vec3b>(i / head, i % head);
        };
        for (size_t i = 0; i < order.size(); ++i)
            gathered.at<cv::Vec3b>(static_cast<int>(i)) = at(picture, order[i]);
        cv::cvtColor(gathered.clone(), gathered, code);
        cv::cvtColor(picture.colRange(head, width).clone(), rest, code);
        for (size_t i = 0; i < order.size(); ++i)
            if (gathered.at<cv::Vec3b>(static_cast<int>(i)) != at(whole, order[i]))
                return c;
        if (cv::norm(whole.colRange(head, width), rest, cv::NORM_INF) != 0)
            return c;
    }
    c.gather = true;

    // Every grey at every hue.
    cv::Mat greys(180, 256, CV_8UC3), back;
    for (int h = 0; h < 180; ++h)
        for (int v = 0; v < 256; ++v)
            greys.at<cv::Vec3b>(h, v) = cv::Vec3b(static_cast<uchar>(h), 0, static_cast<uchar>(v));
    cv::cvtColor(greys, back, cv::COLOR_HSV2BGR);
    for (int v = 0; v < 256; ++v)
        c.grey[static_cast<size_t>(v)] = back.at<cv::Vec3b>(0, v)[0];
    c.greyKnown = true;
    for (int h = 0; h < 180; ++h)
        for (int v = 0; v < 256; ++v)
            c.greyKnown = c.greyKnown
                && back.at<cv::Vec3b>(h, v) == cv::Vec3b::all(c.grey[static_cast<size_t>(v)]);
    return c;
}

const Conversions &conversions()
{
    // OpenCV's optimised code and its plain code each have their own.
    if (cv::useOptimized()) {
        static const Conversions optimised = probe();
        return optimised;
    }
    static const Conversions plain = probe();
    return plain;
}

// 1 / max(light, 1) in single precision, for every light.
const std::array<float, 256> &reciprocals()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t {};
        for (int l = 0; l < 256; ++l)
            t[static_cast<size_t>(l)] = 1.0f / static_cast<float>(std::max(l, 1));
        return t;
    }();
    return table;
}

// A picture of rows x cols of type from buffer, which grows when it is too small.
cv::Mat rowsOf(cv::Mat &buffer, int rows, int cols, int type)
{
    if (rows == 0 || cols == 0)
        return cv::Mat(rows, cols, type);
    if (buffer.rows < rows || buffer.cols != cols || buffer.type() != type)
        buffer.create(std::max(rows, buffer.cols == cols ? buffer.rows * 2 : rows), cols, type);
    return buffer.rowRange(0, rows);
}

// Vibrance of count pixels given as planes, in place: the steps of vibrance() on separate
// arrays, which the compiler runs several pixels at a time.
void vibrancePlanes(uchar *__restrict blue, uchar *__restrict green, uchar *__restrict red,
                    int count, float k)
{
    for (int i = 0; i < count; ++i) {
        const int b = blue[i], g = green[i], r = red[i];
        const int avg = (b + 2 * g + r) >> 2;
        const int mx = std::max(b, std::max(g, r));
        const float t = (static_cast<float>(mx - avg) / 127.0f) * k;
        const int nb = static_cast<int>(static_cast<float>(b) + static_cast<float>(mx - b) * t);
        const int ng = static_cast<int>(static_cast<float>(g) + static_cast<float>(mx - g) * t);
        const int nr = static_cast<int>(static_cast<float>(r) + static_cast<float>(mx - r) * t);
        blue[i] = static_cast<uchar>(std::min(std::max(nb, 0), 255));
        green[i] = static_cast<uchar>(std::min(std::max(ng, 0), 255));
        red[i] = static_cast<uchar>(std::min(std::max(nr, 0), 255));
    }
}

// Saturation and value of count pixels (planes s and v; f the noise's saturation at each
// pixel's value) from the normalised grey n.
void strengthen(uchar *__restrict s, uchar *__restrict v, const uchar *__restrict f,
                const uchar *__restrict n, int count)
{
    for (int i = 0; i < count; ++i) {
        const int level = n[i], value = v[i];
        const int above = std::max(s[i] - f[i], 0);
        s[i] = static_cast<uchar>(std::min(255, ((255 - level) * above) / 50));
        const int top = std::max(value, level);
        v[i] = static_cast<uchar>(level + (((top - level) * std::min(above, kColourRamp)) >> 5));
    }
}

} // namespace

void vibrance(unsigned char *bgr, int count, float k)
{
    for (int i = 0; i < count; ++i) {
        uchar *p = bgr + 3 * i;
        const int b = p[0], g = p[1], r = p[2];
        const int avg = (b + 2 * g + r) / 4;
        const int mx = std::max(b, std::max(g, r));
        const float t = (static_cast<float>(mx - avg) / 127.0f) * k;
        for (int ch = 0; ch < 3; ++ch) {
            const int v = p[ch];
            const int moved
                = static_cast<int>(static_cast<float>(v) + static_cast<float>(mx - v) * t);
            p[ch] = static_cast<uchar>(std::min(std::max(moved, 0), 255));
        }
    }
}

Recolourer::Recolourer(int noise, const cv::Vec3f &gains)
    : noise_(noise)
    , floor_(1, 256, CV_8UC1)
    , gains_(gains)
{
    for (int v = 0; v < 256; ++v)
        floor_.at<uchar>(0, v)
            = cv::saturate_cast<uchar>((noise * saturationScale(v) + (1 << 11)) >> 12);
}

const uchar *Recolourer::lifted(int l)
{
    if (lifted_.empty())
        lifted_.resize(3 * 256 * 256);
    uchar *t = lifted_.data() + 3 * 256 * l;
    if (!liftedBuilt_[l]) {
        const float f = reciprocals()[static_cast<size_t>(l)];
        for (int ch = 0; ch < 3; ++ch)
            for (int c = 0; c < 256; ++c)
                t[256 * ch + c] = static_cast<uchar>(static_cast<int>(
                    std::min(255.0f, static_cast<float>(c) * gains_[ch] * f + 0.5f)));
        liftedBuilt_[l] = true;
    }
    return t;
}

void Recolourer::convert(cv::Mat &bgr, const cv::Mat &grey)
{
    if (bgr.empty())
        return;
    const int count = bgr.rows * bgr.cols;
    cv::Mat hsv = rowsOf(hsv_, bgr.rows, bgr.cols, CV_8UC3);
    cv::Mat planes[3], floors = rowsOf(floors_, bgr.rows, bgr.cols, CV_8UC1);
    for (int ch = 0; ch < 3; ++ch)
        planes[ch] = rowsOf(planes_[ch], bgr.rows, bgr.cols, CV_8UC1);
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    cv::split(hsv, planes);
    cv::LUT(planes[2], floor_, floors);
    strengthen(planes[1].data, planes[2].data, floors.data, grey.data, count);
    cv::merge(planes, 3, hsv);
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    cv::split(bgr, planes);
    vibrancePlanes(planes[0].data, planes[1].data, planes[2].data, count, vibranceFactor(30));
    cv::merge(planes, 3, bgr);
}

void Recolourer::run(const cv::Mat &src, const cv::Mat &n, cv::Mat dst, const cv::Mat &light)
{
    const int rows = src.rows, cols = src.cols;
    if (rows == 0 || cols == 0)
        return;
    const Conversions &conv = conversions();
    // Each row's first head pixels are taken one by one, its rest as a whole; without
    // gathering, whole rows.
    const int head = conv.gather ? cols - cols % kRow : 0;
    const int rest = cols - head;

    // The head's pixels to convert, gathered (taken from under the light), with where each
    // goes (byte offsets in dst). White paper (n 255) is white; a pixel whose channels spread
    // by no more than the noise has no saturation above it, so it becomes the grey of n.
    cv::Mat bgr = rowsOf(pieces_, (rows * head + kRow - 1) / kRow, kRow, CV_8UC3);
    cv::Mat grey = rowsOf(greys_, bgr.rows, kRow, CV_8UC1);
    where_.resize(static_cast<size_t>(rows * head + rows));
    uchar *out = bgr.data, *outGrey = grey.data;
    int *to = where_.data();
    int count = 0;
    const int greyUpTo = conv.greyKnown ? noise_ : -1;
    columns_.resize(static_cast<size_t>(head));
    // Without a light each channel is looked up as itself.
    static const std::array<uchar, 3 * 256> same = [] {
        std::array<uchar, 3 * 256> a {};
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = static_cast<uchar>(i & 255);
        return a;
    }();
    const uchar *const identity = same.data();
    int *columns = columns_.data();
    for (int r = 0; r < rows; ++r) {
        const uchar *nr = n.ptr<uchar>(r), *sr = src.ptr<uchar>(r);
        const uchar *lr = light.empty() ? nullptr : light.ptr<uchar>(r);
        uchar *d = dst.ptr<uchar>(r);
        const int offset = static_cast<int>(d - dst.data);
        // The columns that are not white (each written at the next place, which moves on
        // only past such a column), sixteen white ones skipped at once.
        int m = 0;
        for (int c0 = 0; c0 < head; c0 += 16) {
            uint64_t words[2];
            std::memcpy(words, nr + c0, 16);
            if ((words[0] & words[1]) == ~uint64_t(0))
                continue;
            for (int c = c0; c < c0 + 16; ++c) {
                columns[m] = c;
                m += nr[c] != 255;
            }
        }
        // The row is read once in order first (dst may be src), then whitened. Each column
        // that is not white becomes the grey of n; those with colour above the noise are
        // gathered too and overwritten once converted.
        if (m > 0) {
            sourceRow_.resize(3 * static_cast<size_t>(head));
            std::memcpy(sourceRow_.data(), sr, 3 * static_cast<size_t>(head));
            sr = sourceRow_.data();
        }
        std::memset(d, 255, 3 * static_cast<size_t>(head));
        int lastLight = -1;
        const uchar *t = identity;
        const uchar *const greys = conv.grey.data();
        for (int i = 0; i < m; ++i) {
            const int c = columns[i], level = nr[c];
            if (lr && lr[c] != lastLight) {
                lastLight = lr[c];
                t = lifted(lastLight);
            }
            const uchar *s = sr + 3 * c;
            const int b = t[s[0]], g = t[256 + s[1]], red = t[512 + s[2]];
            const int high = std::max(b, std::max(g, red)), low = std::min(b, std::min(g, red));
            const uchar grey = greys[level];
            uchar *o = d + 3 * c;
            o[0] = grey;
            o[1] = grey;
            o[2] = grey;
            uchar *q = out + 3 * count;
            q[0] = static_cast<uchar>(b);
            q[1] = static_cast<uchar>(g);
            q[2] = static_cast<uchar>(red);
            outGrey[count] = static_cast<uchar>(level);
            to[count] = offset + 3 * c;
            count += high - low > greyUpTo;
        }
    }
    // Each row's rest, when not all white.
    cv::Mat restBgr = rowsOf(tails_, rows, rest, CV_8UC3);
    cv::Mat restGrey = rowsOf(tailGreys_, rows, rest, CV_8UC1);
    int restRows = 0;
    for (int r = 0; r < rows && rest > 0; ++r) {
        const uchar *nr = n.ptr<uchar>(r), *sr = src.ptr<uchar>(r);
        uchar *d = dst.ptr<uchar>(r);
        if (std::all_of(nr + head, nr + cols, [](uchar v) { return v == 255; })) {
            std::memset(d + 3 * head, 255, 3 * static_cast<size_t>(rest));
            continue;
        }
        uchar *o = restBgr.ptr<uchar>(restRows);
        if (light.empty()) {
            std::memcpy(o, sr + 3 * head, 3 * static_cast<size_t>(rest));
        } else {
            const uchar *lr = light.ptr<uchar>(r);
            for (int x = head; x < cols; ++x) {
                const uchar *t = lifted(lr[x]);
                uchar *p = o + 3 * (x - head);
                p[0] = t[sr[3 * x]];
                p[1] = t[256 + sr[3 * x + 1]];
                p[2] = t[512 + sr[3 * x + 2]];
            }
        }
        std::memcpy(restGrey.ptr<uchar>(restRows), nr + head, static_cast<size_t>(rest));
        to[count + restRows] = static_cast<int>(d - dst.data) + 3 * head;
        ++restRows;
    }
    // The gathered pixels fill whole rows of kRow; the last is padded with white paper.
    const int used = (count + kRow - 1) / kRow;
    std::memset(out + 3 * count, 255, 3 * static_cast<size_t>(used * kRow - count));
    std::memset(outGrey + count, 255, static_cast<size_t>(used * kRow - count));
    bgr = bgr.rowRange(0, used);
    restBgr = restBgr.rowRange(0, restRows);
    convert(bgr, grey.rowRange(0, used));
    convert(restBgr, restGrey.rowRange(0, restRows));
    for (int i = 0; i < count; ++i)
        std::memcpy(dst.data + to[i], bgr.data + 3 * i, 3);
    for (int i = 0; i < restRows; ++i)
        std::memcpy(dst.data + to[count + i], restBgr.ptr<uchar>(i), 3 * static_cast<size_t>(rest));
}

} // namespace sealcolour
