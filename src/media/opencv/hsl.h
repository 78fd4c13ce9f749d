#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <mutex>

// Hue, saturation and brightness adjustment of 8-bit BGR(A) pictures by colour range: a
// master channel acts on every pixel, six colour channels (reds, yellows, greens, cyans,
// blues, magentas) only on pixels whose hue lies in their window, fading out linearly at
// the window's edges. Deltas: hue in degrees, saturation and brightness in percent.
namespace cv {

class HSLChannel
{
public:
    HSLChannel();
    virtual ~HSLChannel() = default;

    // Clamps to 0 (master) .. 6 (magentas) and loads that hue window.
    void setColorIndex(int index);
    // defined = any delta is not 0; returns it.
    bool calcDefined();
    // Whether the hue (degrees) lies in the outer window.
    bool match(float hue) const;
    // Adds this channel's contribution for a pixel of the given hue to deltas[0..2]
    // (hue, saturation, brightness).
    void adjust(int hue, float *deltas) const;

    int hue = 0; // degrees
    int saturation = 0; // percent
    int brightness = 0; // percent
    int colorIndex = 0;
    float left = 0.f; // outer left, degrees
    float innerLeft = 0.f; // inner left
    float innerRight = 360.f;
    float right = 360.f; // outer right
    bool defined = false;
};

// One adjuster. Every call works on its own copy of the channels, taken under the mutex,
// so the shared instance may be used from the GUI thread and the pipeline thread at once.
class HSL
{
public:
    static constexpr int ChannelCount = 7;

    HSL();
    virtual ~HSL() = default;

    // The shared adjuster.
    static HSL &instance();

    // Stores the master deltas, then adjusts src with the channels as they are after that
    // store. Returns a new matrix of src's size and type (empty for an empty src).
    cv::Mat adjust(cv::Mat src, int hue, int saturation, int lightness);
    // Adjusts with the channels' current deltas. -1 for an empty src (dst untouched),
    // else 0 with dst created at src's size and type. Pictures that aren't 8-bit with
    // three or four channels are copied unchanged.
    int adjust(cv::_InputArray const &src, cv::_OutputArray const &dst);

    // Channel access; index clamped to 0..6.
    void setChannel(int index, int hue, int saturation, int brightness);
    HSLChannel channel(int index) const;

private:
    using Channels = std::array<HSLChannel, ChannelCount>;
    static void run(const cv::Mat &src, cv::Mat &dst, Channels channels);

    mutable std::mutex m_mutex; // guards m_channels
    Channels m_channels;
};

// Per-pixel colour models. Pixel pointers address three bytes in blue, green, red order.
// HSB/HSL: hue in degrees, saturation and brightness/lightness 0..1.
void BGR2HSB(const uchar *bgr, float *hsb);
void HSB2BGR(const float *hsb, uchar *bgr);
void RGB2HSB(int red, int green, int blue, float *hsb);
void HSB2RGB(const float *hsb, int &red, int &green, int &blue);

void BGR2HSL(const uchar *bgr, float *hsl);
void HSL2BGR(const float *hsl, uchar *bgr);
void RGB2HSL(int red, int green, int blue, float *hsl);
void HSL2RGB(const float *hsl, int &red, int &green, int &blue);

// CMYK 0..1 each.
void BGR2CMYK(const uchar *bgr, float *cmyk);
void CMYK2BGR(const float *cmyk, uchar *bgr);
void RGB2CMYK(int red, int green, int blue, float *cmyk);
void CMYK2RGB(const float *cmyk, int &red, int &green, int &blue);

// CIE L*a*b* from sRGB, D65 white.
void BGR2Lab(const uchar *bgr, float *lab);
void Lab2BGR(const float *lab, uchar *bgr);
void RGB2Lab(int red, int green, int blue, float *lab);
void Lab2RGB(const float *lab, int &red, int &green, int &blue);

} // namespace cv
