// SealPattern: background normalisation of a grey document picture.
#include "colour/blendtables.h"
#include "colour/pixelloops.h"
#include "colour/regionutil.h"
#include "colour/sealpattern.h"
#include "colour/stripmedian.h"

#include <opencv2/imgproc.hpp>

#include <array>

namespace {

// trunc(0.6 v), in double precision.
std::array<uchar, 256> sixTenthsTable()
{
    std::array<uchar, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = static_cast<uchar>(static_cast<int>(0.6 * v));
    return t;
}

// S-shaped contrast curve: 0 at 0, 128 at 128, 255 at 255.
std::array<uchar, 256> contrastTable()
{
    std::array<uchar, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int s;
        if (v <= 128)
            s = static_cast<int>(v * v * 0.0078125);
        else
            s = 255 - static_cast<int>((255 - v) * (255 - v) * 0.0078125);
        t[v] = static_cast<uchar>(s < 0 ? 0 : (s > 255 ? 255 : s));
    }
    return t;
}

} // namespace

cv::Mat SealPattern::mccann(cv::Mat grey, cv::Mat, cv::Mat, CvRect *rect)
{
    const cv::Rect region = colour::effectRegion(grey.size(), rect);
    cv::Mat e = grey(region).clone();

    cv::Mat background;
    colour::medianBlurStrips(e, background, 151);

    // Division by the background: E = g_EnhanceMat[E][B].
    const uchar *enhance = g_EnhanceMat.ptr<uchar>();
    colour::forEachRow(e.rows, [&](int r) {
        uchar *er = e.ptr<uchar>(r);
        const uchar *br = background.ptr<uchar>(r);
        for (int c = 0; c < e.cols; ++c)
            er[c] = enhance[er[c] * 256 + br[c]];
    });

    cv::Mat blurred;
    cv::GaussianBlur(e, blurred, cv::Size(15, 15), 0.7, 0.7, cv::BORDER_REPLICATE);

    // High-pass against the blur, colour burn, contrast curve and the dark mask, per pixel.
    static const std::array<uchar, 256> sixTenths = sixTenthsTable();
    static const std::array<uchar, 256> contrast = contrastTable();
    const uchar *highPass = g_HightGKMat0.ptr<uchar>();
    const uchar *burn = g_HightGKMat1.ptr<uchar>();
    cv::Mat s(e.size(), CV_8UC1);
    cv::Mat dark(e.size(), CV_8UC1);
    colour::forEachRow(e.rows, [&](int r) {
        const uchar *er = e.ptr<uchar>(r);
        const uchar *gr = blurred.ptr<uchar>(r);
        uchar *sr = s.ptr<uchar>(r);
        uchar *mr = dark.ptr<uchar>(r);
        for (int c = 0; c < e.cols; ++c) {
            const int h0 = highPass[sixTenths[gr[c]] * 256 + er[c]];
            const int h1 = burn[h0 * 256 + er[c]];
            const uchar v = contrast[h1];
            sr[c] = v;
            mr[c] = v <= 30 ? 255 : 0;
        }
    });

    m_dellFun.erodeOperal(dark, 4, 4);

    // Strokes keep their plain quotient (dark is 0 or 255).
    e.copyTo(s, dark);
    return s;
}
