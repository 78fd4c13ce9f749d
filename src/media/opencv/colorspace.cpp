// Per-pixel HSL, CMYK and CIE L*a*b* conversions of the cv namespace (the HSB pair lives
// with the adjuster in hsl.cpp).
#include "hsl.h"

#include "rgbforms.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

inline uchar toByte(double value) // value 0..1, truncated
{
    return cv::saturate_cast<uchar>(static_cast<int>(std::clamp(value, 0.0, 1.0) * 255.0));
}

// Level of one channel at position t on the hue circle, in turns: it rises from p to q over the
// first sixth, holds q up to a half, falls back by two thirds and then holds p. With a hue of
// 0..360 degrees the callers' shift of a third leaves the circle by less than one turn, so one
// correction is enough.
double hueToChannel(double p, double q, double t)
{
    if (t < 0.0)
        t += 1.0;
    if (t > 1.0)
        t -= 1.0;
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 1.0 / 2.0)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

// D65 white point.
constexpr double kWhiteX = 95.047, kWhiteY = 100.0, kWhiteZ = 108.883;

double srgbDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double srgbEncode(double v)
{
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// Cube root with a straight line near zero. The two pieces meet at 0.008856, where both give about
// 0.2069.
double labF(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double labFInverse(double f)
{
    // The cube decides the branch because t isn't known yet: an f above about 0.2069 came from
    // labF's root, a smaller one from its line.
    const double t = f * f * f;
    return t > 0.008856 ? t : (f - 16.0 / 116.0) / 7.787;
}

} // namespace

// ---- HSL ----

void BGR2HSL(const uchar *bgr, float *hsl)
{
    const double b = bgr[0] / 255.0, g = bgr[1] / 255.0, r = bgr[2] / 255.0;
    const double mx = std::max(r, std::max(g, b));
    const double mn = std::min(r, std::min(g, b));
    const double l = (mx + mn) / 2.0;
    double s = 0.0, h = 0.0;
    if (mx != mn) {
        const double range = mx - mn;
        // Divides by the largest range possible at this lightness, so s stays in 0..1: red 255
        // with green and blue 128 gives 0.498 / 0.498 = 1.
        s = l <= 0.5 ? range / (mx + mn) : range / (2.0 - mx - mn);
        if (r == mx)
            h = (g - b) * 60.0 / range + (g < b ? 360.0 : 0.0);
        else if (g == mx)
            h = (b - r) * 60.0 / range + 120.0;
        else
            h = (r - g) * 60.0 / range + 240.0;
        // Whole degrees, and 360 is possible: red 255, green 0, blue 1 has 359.76. HSL2BGR gives
        // the same colour for 360 as for 0.
        h = static_cast<int>(h + 0.5);
    }
    hsl[0] = static_cast<float>(h);
    hsl[1] = static_cast<float>(s);
    hsl[2] = static_cast<float>(l);
}

void HSL2BGR(const float *hsl, uchar *bgr)
{
    const double h = hsl[0] / 360.0, s = hsl[1], l = hsl[2];
    double r = l, g = l, b = l;
    if (s != 0.0) {
        // p and q are the lowest and highest channel levels. Pure red (h 0, s 1, l 0.5) gives q =
        // 1 and p = 0.
        const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
        const double p = 2.0 * l - q;
        r = hueToChannel(p, q, h + 1.0 / 3.0);
        g = hueToChannel(p, q, h);
        b = hueToChannel(p, q, h - 1.0 / 3.0);
    }
    bgr[0] = toByte(b);
    bgr[1] = toByte(g);
    bgr[2] = toByte(r);
}

void RGB2HSL(int red, int green, int blue, float *hsl)
{
    rgbforms::fromRgb(BGR2HSL, red, green, blue, hsl);
}

void HSL2RGB(const float *hsl, int &red, int &green, int &blue)
{
    rgbforms::toRgb(HSL2BGR, hsl, red, green, blue);
}

// ---- CMYK ----

void BGR2CMYK(const uchar *bgr, float *cmyk)
{
    const double b = bgr[0] / 255.0, g = bgr[1] / 255.0, r = bgr[2] / 255.0;
    const double k = 1.0 - std::max(r, std::max(g, b));
    if (k >= 1.0) { // black: no colour left to express
        cmyk[0] = cmyk[1] = cmyk[2] = 0.f;
        cmyk[3] = 1.f;
        return;
    }
    // Dividing by 1 - k measures each ink against the brightest channel. Red 128, green 64, blue 0
    // gives k = 0.498, then 0, 0.5 and 1.
    cmyk[0] = static_cast<float>((1.0 - r - k) / (1.0 - k));
    cmyk[1] = static_cast<float>((1.0 - g - k) / (1.0 - k));
    cmyk[2] = static_cast<float>((1.0 - b - k) / (1.0 - k));
    cmyk[3] = static_cast<float>(k);
}

void CMYK2BGR(const float *cmyk, uchar *bgr)
{
    const double k = cmyk[3];
    // Converts straight from double, which rounds to the nearest byte, unlike toByte.
    bgr[0] = saturate_cast<uchar>(255.0 * (1.0 - cmyk[2]) * (1.0 - k));
    bgr[1] = saturate_cast<uchar>(255.0 * (1.0 - cmyk[1]) * (1.0 - k));
    bgr[2] = saturate_cast<uchar>(255.0 * (1.0 - cmyk[0]) * (1.0 - k));
}

void RGB2CMYK(int red, int green, int blue, float *cmyk)
{
    rgbforms::fromRgb(BGR2CMYK, red, green, blue, cmyk);
}

void CMYK2RGB(const float *cmyk, int &red, int &green, int &blue)
{
    rgbforms::toRgb(CMYK2BGR, cmyk, red, green, blue);
}

// ---- CIE L*a*b* ----

void BGR2Lab(const uchar *bgr, float *lab)
{
    const double r = srgbDecode(bgr[2] / 255.0) * 100.0;
    const double g = srgbDecode(bgr[1] / 255.0) * 100.0;
    const double b = srgbDecode(bgr[0] / 255.0) * 100.0;
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    // Each axis is taken relative to the white point, so white has all three ratios close to 1,
    // hence L = 100 with a and b near 0.
    const double fx = labF(x / kWhiteX), fy = labF(y / kWhiteY), fz = labF(z / kWhiteZ);
    lab[0] = static_cast<float>(116.0 * fy - 16.0);
    lab[1] = static_cast<float>(500.0 * (fx - fy));
    lab[2] = static_cast<float>(200.0 * (fy - fz));
}

void Lab2BGR(const float *lab, uchar *bgr)
{
    const double fy = (lab[0] + 16.0) / 116.0;
    const double fx = fy + lab[1] / 500.0;
    const double fz = fy - lab[2] / 200.0;
    const double x = labFInverse(fx) * kWhiteX / 100.0;
    const double y = labFInverse(fy) * kWhiteY / 100.0;
    const double z = labFInverse(fz) * kWhiteZ / 100.0;
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    // Lab can describe colours outside sRGB: negative channels are cut to 0 here, those above 1 by
    // the clamp in toByte.
    bgr[0] = toByte(srgbEncode(std::max(b, 0.0)));
    bgr[1] = toByte(srgbEncode(std::max(g, 0.0)));
    bgr[2] = toByte(srgbEncode(std::max(r, 0.0)));
}

void RGB2Lab(int red, int green, int blue, float *lab)
{
    rgbforms::fromRgb(BGR2Lab, red, green, blue, lab);
}

void Lab2RGB(const float *lab, int &red, int &green, int &blue)
{
    rgbforms::toRgb(Lab2BGR, lab, red, green, blue);
}

} // namespace cv
