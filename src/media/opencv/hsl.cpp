/*
 * Adjusts the hue, saturation and brightness of 8-bit pictures by colour range and converts single
 * pixels to and from HSB. HSL::adjust copies the channels under the mutex and hands them to run,
 * which picks those with a delta and works through the rows in parallel. If a colour channel takes
 * part, adjustPixel sums the deltas for each pixel's hue; otherwise adjustPixelMaster reads
 * saturation and brightness from tables. Both paths have to give the same bytes, so a change to
 * the arithmetic of toHSB, fromHSB or adjustPixel must also be made in masterTables and
 * adjustPixelMaster.
 */
#include "hsl.h"

#include "framebufferpool.h"
#include "rgbforms.h"

#include <algorithm>
#include <vector>

namespace cv {

namespace {

// Outer left, inner left, inner right, outer right (degrees) of each channel.
// clang-format off
const int kHueWindows[HSL::ChannelCount][4] = {
    {   0,   0, 360, 360 }, // master
    { 315, 345,  15,  45 }, // reds (wraps through 0)
    {  15,  45,  75, 105 }, // yellows
    {  75, 105, 135, 165 }, // greens
    { 135, 165, 195, 225 }, // cyans
    { 195, 225, 255, 285 }, // blues
    { 255, 285, 315, 345 }, // magentas
};
// clang-format on

inline void toHSB(const uchar *bgr, float *hsb)
{
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    const int mx = std::max(r, std::max(g, b));
    const int mn = std::min(r, std::min(g, b));
    hsb[2] = static_cast<float>(mx / 255.0);
    // Black has no saturation to compute; the test keeps 0 / 0 out.
    hsb[1] = mx == 0 ? 0.f : static_cast<float>(mx - mn) / static_cast<float>(mx);
    double h = 0.0;
    if (mx != mn) {
        const int range = mx - mn;
        // On a tie red wins over green and green over blue; adjustPixelMaster keeps the same
        // order.
        if (r == mx) {
            h = (g - b) * 60.0 / range;
            // Brings hues just below red into 0..360: red 255, green 0, blue 51 gives -12 and so
            // 348.
            if (g < b)
                h += 360.0;
        } else if (g == mx) {
            h = (b - r) * 60.0 / range + 120.0;
        } else {
            h = (r - g) * 60.0 / range + 240.0;
        }
    }
    hsb[0] = static_cast<float>(h);
}

inline void fromHSB(const float *hsb, uchar *bgr)
{
    const double sector = hsb[0] / 60.0;
    const int i = static_cast<int>(sector) % 6;
    // A negative remainder has no sector: a hue of -60 gives -1 and a black pixel.
    if (i < 0 || i > 5) {
        bgr[0] = bgr[1] = bgr[2] = 0;
        return;
    }
    const float s = hsb[1], v = hsb[2];
    // f is the position inside the 60-degree sector. At hue 90 with s = v = 1 the sector is 1 and
    // f = 0.5, so q = 0.5 and p = 0, which gives red 127, green 255, blue 0.
    const float f = static_cast<float>(sector - i);
    const float p = (1.f - s) * v;
    const float q = (1.f - s * f) * v;
    const float t = (1.f - (1.f - f) * s) * v;
    float r, g, b;
    switch (i) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
    // Cuts the fraction and doesn't clamp, so saturation and brightness must already lie in 0..1.
    bgr[0] = static_cast<uchar>(static_cast<int>(b * 255.f));
    bgr[1] = static_cast<uchar>(static_cast<int>(g * 255.f));
    bgr[2] = static_cast<uchar>(static_cast<int>(r * 255.f));
}

// The channels that take part in one call, and their sum when it doesn't depend on hue.
struct ActiveChannels
{
    // Points into the channel array that run holds, so the list is valid only during that call.
    const HSLChannel *list[HSL::ChannelCount];
    int count = 0;
    bool constant = true; // only the master: deltas are the same for every pixel
    // Stays zero unless the master alone is active; run then takes the hue step from it.
    float fixed[3] = { 0.f, 0.f, 0.f };
};

inline void adjustPixel(const uchar *src, uchar *dst, const ActiveChannels &active)
{
    float hsb[3];
    toHSB(src, hsb);
    float d[3] = { 0.f, 0.f, 0.f };
    // The windows are tested at whole degrees, with the fraction cut. All channels see the pixel's
    // original hue, so their order doesn't matter for which of them apply.
    const int pixelHue = static_cast<int>(hsb[0]);
    for (int k = 0; k < active.count; ++k)
        active.list[k]->adjust(pixelHue, d);

    // Wraps in both directions: 10 degrees with a delta of -30 gives -20 and so 340. The result is
    // a whole degree in 0..359, which is what lets the master path use tables of 360 entries.
    int hue = static_cast<int>(hsb[0] + d[0]) % 360;
    if (hue < 0)
        hue += 360;
    double s = hsb[1], v = hsb[2];

    // Limited after summing, since overlapping windows can together pass 100.
    const double ds = std::clamp(static_cast<double>(d[1]), -100.0, 100.0);
    if (ds < 0) {
        s = static_cast<float>(s * (ds / 100.0 + 1.0));
    } else {
        // Raising saturation also lifts brightness towards 1: with ds = 50, s = 0.5 and v = 0.6
        // become 0.75 and 0.8. The casts to float round after each step and are repeated in
        // masterTables; without them the two paths could differ by a byte.
        s = static_cast<float>(s + (1.0 - s) * ds / 100.0);
        v = static_cast<float>(v + (1.0 - v) * ds / 100.0);
    }
    const double dv = std::clamp(static_cast<double>(d[2]), -100.0, 100.0);
    if (dv < 0) {
        v = static_cast<float>(v * (dv / 100.0 + 1.0));
    } else {
        // Raising brightness also takes saturation away, so 100 ends in white, while -100 ends in
        // black. This step works on the s and v left by the saturation step, so the two can't be
        // swapped.
        v = static_cast<float>(v + (1.0 - v) * dv / 100.0);
        s = static_cast<float>(s - s * dv / 100.0);
    }

    // Tests the saturation before the steps, because s may have been raised since; with the hue of
    // 0 that greys get, it would tint them red.
    if (hsb[1] == 0.f) // a grey has no hue to turn or saturate: it stays grey
        s = 0.0;
    const float out[3] = { static_cast<float>(hue), static_cast<float>(s), static_cast<float>(v) };
    fromHSB(out, dst);
}

// Only the master channel: saturation and brightness after the steps depend on the
// largest and smallest byte alone, and the back conversion's sector on the whole-degree hue,
// so both come from tables built once per call. Results are identical to adjustPixel.
struct MasterTables
{
    // The steps the tables were built for, before clamping; they serve as the key of the cache.
    int ds = 0, dv = 0;
    bool built = false;
    std::vector<float> s, v; // index max * 256 + min
    float fraction[360]; // hue / 60 - sector
    int sector[360];
};

const MasterTables &masterTables(int saturationStep, int brightnessStep)
{
    // One set per calling thread, so building needs no lock. The reference holds until the same
    // thread asks for other steps; the row workers in run only read it while their caller waits
    // for them.
    thread_local MasterTables t;
    // built is needed because a new set already has steps 0 and 0, and would otherwise match such
    // a call with empty tables.
    if (t.built && t.ds == saturationStep && t.dv == brightnessStep)
        return t;
    t.s.assign(256 * 256, 0.f);
    t.v.assign(256 * 256, 0.f);
    // Goes through float like the deltas in HSLChannel::adjust, to start from the same value.
    const double ds
        = std::clamp(static_cast<double>(static_cast<float>(saturationStep)), -100.0, 100.0);
    const double dv
        = std::clamp(static_cast<double>(static_cast<float>(brightnessStep)), -100.0, 100.0);
    for (int mx = 0; mx < 256; ++mx) {
        // Cells with a minimum above the maximum can't occur in a pixel and stay zero.
        for (int mn = 0; mn <= mx; ++mn) {
            double v = static_cast<float>(mx / 255.0);
            double s = mx == 0 ? 0.f : static_cast<float>(mx - mn) / static_cast<float>(mx);
            if (ds < 0) {
                s = static_cast<float>(s * (ds / 100.0 + 1.0));
            } else {
                s = static_cast<float>(s + (1.0 - s) * ds / 100.0);
                v = static_cast<float>(v + (1.0 - v) * ds / 100.0);
            }
            if (dv < 0) {
                v = static_cast<float>(v * (dv / 100.0 + 1.0));
            } else {
                v = static_cast<float>(v + (1.0 - v) * dv / 100.0);
                s = static_cast<float>(s - s * dv / 100.0);
            }
            // A grey has no hue to turn or saturate: it stays grey.
            t.s[mx * 256 + mn] = mx == mn ? 0.f : static_cast<float>(s);
            t.v[mx * 256 + mn] = static_cast<float>(v);
        }
    }
    for (int h = 0; h < 360; ++h) {
        const double sector = h / 60.0;
        // For hue 90 the sector is 1 and the fraction 0.5, the same i and f that fromHSB would
        // compute.
        t.sector[h] = static_cast<int>(sector) % 6;
        t.fraction[h] = static_cast<float>(sector - t.sector[h]);
    }
    t.ds = saturationStep;
    t.dv = brightnessStep;
    t.built = true;
    return t;
}

// Written without data-dependent branches: on photos the channel holding the maximum and
// the hue sector change from pixel to pixel, and mispredictions would cost more than the
// arithmetic. Same operations, in the same precision, as toHSB and fromHSB.
inline void adjustPixelMaster(const uchar *src, uchar *dst, float hueStep, const MasterTables &t)
{
    const int b = src[0], g = src[1], r = src[2];
    const int mx = std::max(r, std::max(g, b));
    const int mn = std::min(r, std::min(g, b));
    const int range = mx - mn;
    const bool redMax = r == mx;
    const bool greenMax = !redMax && g == mx;
    // Numerator and offset are chosen apart so that one formula serves all three cases of toHSB.
    const int num = redMax ? g - b : (greenMax ? b - r : r - g);
    const double offset = redMax ? (g < b ? 360.0 : 0.0) : (greenMax ? 120.0 : 240.0);
    // For a grey the divisor becomes 1, as the division may be evaluated even when its result
    // isn't used.
    const double h = range == 0 ? 0.0 : num * 60.0 / (range == 0 ? 1 : range) + offset;

    // h is narrowed to float before the step is added because toHSB stores it as float; adding in
    // double could cut to another degree.
    int hue = static_cast<int>(static_cast<float>(h) + hueStep) % 360;
    hue += hue < 0 ? 360 : 0;
    const int cell = mx * 256 + mn;
    const float s = t.s[cell], v = t.v[cell];
    const float f = t.fraction[hue];
    // v, t, p, q picked per sector: (R, G, B) = (V,t,p) (q,V,p) (p,V,t) (p,q,V) (t,p,V) (V,p,q)
    const float values[4] = { v, (1.f - (1.f - f) * s) * v, (1.f - s) * v, (1.f - s * f) * v };
    // clang-format off
    static constexpr unsigned char pick[6][3] = {
        {0, 1, 2}, {3, 0, 2}, {2, 0, 1}, {2, 3, 0}, {1, 2, 0}, {0, 2, 3},
    };
    // clang-format on
    const unsigned char *which = pick[t.sector[hue]];
    // pick lists red, green, blue while the pixel is stored blue first, hence the reversed index.
    // In sector 1 the row {3, 0, 2} gives red q, green v and blue p.
    dst[0] = static_cast<uchar>(static_cast<int>(values[which[2]] * 255.f));
    dst[1] = static_cast<uchar>(static_cast<int>(values[which[1]] * 255.f));
    dst[2] = static_cast<uchar>(static_cast<int>(values[which[0]] * 255.f));
}

} // namespace

// ---- HSLChannel ----

HSLChannel::HSLChannel() = default;

// Loads the window only; the three deltas stay as they are.
void HSLChannel::setColorIndex(int index)
{
    colorIndex = std::clamp(index, 0, HSL::ChannelCount - 1);
    const int *w = kHueWindows[colorIndex];
    left = static_cast<float>(w[0]);
    innerLeft = static_cast<float>(w[1]);
    innerRight = static_cast<float>(w[2]);
    right = static_cast<float>(w[3]);
}

// The flag isn't updated when a delta changes, so this has to be called before defined is read.
bool HSLChannel::calcDefined()
{
    defined = hue != 0 || saturation != 0 || brightness != 0;
    return defined;
}

bool HSLChannel::match(float h) const
{
    if (innerLeft < innerRight)
        return h >= left && h <= right;
    // Here the inner edges are in reverse order, so the window runs through 0. For the reds,
    // 315..360 and 0..45 match: 350 and 20 do, 100 doesn't.
    return (h <= 360.f && h >= left) || (h >= 0.f && h <= right);
}

void HSLChannel::adjust(int h, float *deltas) const
{
    const float fh = static_cast<float>(h);
    const float dh = static_cast<float>(hue);
    const float ds = static_cast<float>(saturation);
    const float dv = static_cast<float>(brightness);

    auto addFull = [&] {
        deltas[0] += dh;
        deltas[1] += ds;
        deltas[2] += dv;
    };
    // Weight grows from 0 at the outer edge to 1 at the inner one. For the yellows at hue 25 it is
    // (25 - 15) / (45 - 15) = 1/3, so a saturation of 30 adds 10.
    auto addRising = [&] { // inside the left fade
        deltas[0] += (fh - left) * dh / (innerLeft - left);
        deltas[1] += (fh - left) * ds / (innerLeft - left);
        deltas[2] += (fh - left) * dv / (innerLeft - left);
    };
    // Mirror of the rising fade. Neighbouring windows share their fades, so at hue 30 the reds
    // fall to 1/2 while the yellows have risen to 1/2, and equal deltas add up to their full
    // value.
    auto addFalling = [&] { // inside the right fade
        deltas[0] += (right - fh) * dh / (right - innerRight);
        deltas[1] += (right - fh) * ds / (right - innerRight);
        deltas[2] += (right - fh) * dv / (right - innerRight);
    };

    if (colorIndex == 0) {
        addFull();
        return;
    }
    if (innerLeft < innerRight) {
        if (fh < left || fh > right)
            return;
        if (fh >= innerLeft && fh <= innerRight)
            addFull();
        else if (fh < innerLeft) {
            // Keeps a fade of zero width from dividing by zero.
            if (innerLeft > left)
                addRising();
        } else if (right > innerRight) {
            addFalling();
        }
        return;
    }
    // Wrapping window (the reds).
    if ((fh <= 360.f && fh >= innerLeft) || (fh >= 0.f && fh <= innerRight))
        addFull();
    else if (fh >= left && fh <= innerLeft) {
        if (innerLeft > left)
            addRising();
    } else if (fh >= innerRight && fh <= right) {
        if (right > innerRight)
            addFalling();
    }
}

// ---- HSL ----

HSL::HSL()
{
    // Array position and colorIndex must agree, since run reads the master from channels[0].
    for (int i = 0; i < ChannelCount; ++i)
        m_channels[i].setColorIndex(i);
}

HSL &HSL::instance()
{
    static HSL hsl;
    return hsl;
}

void HSL::setChannel(int index, int hue, int saturation, int brightness)
{
    const int i = std::clamp(index, 0, ChannelCount - 1);
    // All three deltas change under one lock, so a picture never gets a mix of old and new ones.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[i].hue = hue;
    m_channels[i].saturation = saturation;
    m_channels[i].brightness = brightness;
}

HSLChannel HSL::channel(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels[std::clamp(index, 0, ChannelCount - 1)];
}

cv::Mat HSL::adjust(cv::Mat src, int hue, int saturation, int lightness)
{
    Channels channels;
    {
        // Storing and copying share one lock; otherwise another thread's setChannel could slip in
        // between. The master deltas are stored even when src is empty.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_channels[0].hue = hue;
        m_channels[0].saturation = saturation;
        m_channels[0].brightness = lightness;
        channels = m_channels;
    }
    cv::Mat dst;
    if (src.empty())
        return dst;
    run(src, dst, channels);
    return dst;
}

int HSL::adjust(cv::_InputArray const &src, cv::_OutputArray const &dst)
{
    const cv::Mat in = src.getMat();
    if (in.empty() || in.data == nullptr)
        return -1;
    Channels channels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        channels = m_channels;
    }
    // The result gets its own matrix, so src and dst may be the same picture: pixels are still
    // read from in while out is written.
    cv::Mat out;
    run(in, out, channels);
    dst.assign(out);
    return 0;
}

void HSL::run(const cv::Mat &src, cv::Mat &dst, Channels channels)
{
    if (src.dims == 2)
        dst = FrameBufferPool::newMat(src.rows, src.cols, src.type());
    else
        dst.create(src.size(), src.type());
    const int cn = src.channels();
    // Other depths and channel counts leave here as a plain copy; the code below relies on bytes
    // and on at least three channels.
    if (src.depth() != CV_8U || (cn != 3 && cn != 4)) {
        src.copyTo(dst);
        return;
    }

    ActiveChannels active;
    for (auto &c : channels) {
        if (!c.calcDefined())
            continue;
        // The pointer is to run's own copy of the channels, taken by value, which outlives the row
        // loops.
        active.list[active.count++] = &c;
        if (c.colorIndex != 0)
            active.constant = false;
    }
    if (active.constant && active.count > 0) {
        active.fixed[0] = static_cast<float>(channels[0].hue);
        active.fixed[1] = static_cast<float>(channels[0].saturation);
        active.fixed[2] = static_cast<float>(channels[0].brightness);
    }

    const cv::Mat in = src;
    // Colour channels: the deltas depend on each pixel's hue.
    auto forEachRow = [&](auto &&pixel) {
        cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range &rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const uchar *s = in.ptr<uchar>(y);
                uchar *d = dst.ptr<uchar>(y);
                // Flat areas repeat their pixel: reuse the last result.
                uchar lastIn[3] = { s[0], s[1], s[2] };
                uchar lastOut[3];
                // lastIn starts as the first pixel, so its result must exist before the loop,
                // which would otherwise copy an unset lastOut.
                pixel(s, lastOut);
                for (int x = 0; x < in.cols; ++x, s += cn, d += cn) {
                    if (s[0] != lastIn[0] || s[1] != lastIn[1] || s[2] != lastIn[2]) {
                        lastIn[0] = s[0], lastIn[1] = s[1], lastIn[2] = s[2];
                        pixel(s, lastOut);
                    }
                    d[0] = lastOut[0], d[1] = lastOut[1], d[2] = lastOut[2];
                    // Alpha isn't part of the comparison above, so it is copied for each pixel
                    // even when the colour is reused.
                    if (cn == 4)
                        d[3] = s[3];
                }
            }
        });
    };

    if (active.constant) {
        // An undefined master has zero deltas: the tables then keep S and V.
        const MasterTables &tables = masterTables(channels[0].saturation, channels[0].brightness);
        // The tables hold no hue step, so changing only the master's hue reuses them.
        const float hueStep = active.fixed[0];
        cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range &rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const uchar *s = in.ptr<uchar>(y);
                uchar *d = dst.ptr<uchar>(y);
                for (int x = 0; x < in.cols; ++x, s += cn, d += cn) {
                    adjustPixelMaster(s, d, hueStep, tables);
                    if (cn == 4)
                        d[3] = s[3];
                }
            }
        });
    } else {
        forEachRow([&](const uchar *s, uchar *d) { adjustPixel(s, d, active); });
    }
}

// ---- HSB pixel conversions ----

void BGR2HSB(const uchar *bgr, float *hsb)
{
    toHSB(bgr, hsb);
}

void HSB2BGR(const float *hsb, uchar *bgr)
{
    fromHSB(hsb, bgr);
}

void RGB2HSB(int red, int green, int blue, float *hsb)
{
    // Passes the same helper the picture path uses, so single colours and pictures share one
    // formula.
    rgbforms::fromRgb(toHSB, red, green, blue, hsb);
}

void HSB2RGB(const float *hsb, int &red, int &green, int &blue)
{
    rgbforms::toRgb(fromHSB, hsb, red, green, blue);
}

} // namespace cv
