// Laser scanner scenes: an open book on a dark desk seen through one machine type's own
// calibration, with the two camera frames (lasers off, lasers lit) and the photo, and the
// truth the laser path should recover. Seeded; every picture is noisy and JPEG-compressed.
#pragma once

#include "../book/bookscene.h"
#include "../book/realtext.h"
#include "../document/deskscene.h"
#include "fingers/bookdetectfun.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <vector>

namespace laserscene {

struct Options
{
    int machineType = 0;
    unsigned seed = 1;
    float tiltDegrees = 0.6f; // text tilt on the pages
    int lines = 4; // laser lines drawn (the top ones are left out first)
    int unlit = -1; // one line besides those not drawn (0 the top one, 3 the bottom one)
    bool green = false; // draw the stripes green instead of red
    double stripeSigma = 1.6; // the stripes' width (Gaussian sigma), working pixels
    float lineShift = 0.0f; // camera-space Y added to every laser plane's crossing
    bool outsideBook = false; // stripes on the desk beside the book instead of on it
    bool blankPages = false; // paper only: no text, no grid
    float spineTilt = 0.0f; // degrees, the book turned on the desk about the camera axis
    float curl = 1.0f; // page bulge and edge curl, 1 the usual book; 0.5 gentle, 1.6 strong
    double photoScale = 1.6; // photo size / working size
    // Print laid out along the paper (evenly spaced on the flattened page) rather than evenly
    // in X across the view.
    bool printByArc = false;
    // Pages of real typeset text (realtext.h: columns, headings, small print, rules) instead
    // of drawn bars.
    bool realText = false;
    // One curled sheet of text across the view instead of an open book: no gutter.
    bool singleSheet = false;
};

// The photo scale that makes a machine type's photo width pixels wide (its working picture is
// 4:3).
inline double photoScaleFor(int machineType, int width)
{
    BookDetectFun cal;
    cal.setMachineParam(machineType);
    return (width + 0.5) / (static_cast<int>(cal.workHeight) * 4 / 3);
}

struct Scene
{
    cv::Mat photo; // 1.6 x the working size
    cv::Mat plain; // lasers off, working size
    cv::Mat laser; // lasers lit, working size
    // Truth in working pixels: curve c (0 the bottom line) as one row per column, -1 off
    // the book.
    std::vector<std::vector<float>> curves;
    float spineX = 0.0f; // spine column at the image centre row
    float tiltDegrees = 0.0f;
    double halfWidth = 0.0; // book half width and half height, camera units
    double halfHeight = 0.0;
    double refDepth = 0.0;
    double curlScale = 1.0;
    double gutterDepth = 14.0; // how far the spine lies below the pages' rise; 0: a single sheet
    double tiltCos = 1.0, tiltSin = 0.0; // the book's turn on the desk
    cv::Size workSize;
    // The page surface: depth Z at X across the pages (book frame: X across, Y along the spine).
    double depthAt(double X) const
    {
        const double curl = std::max(0.0, (std::fabs(X) - 0.75 * halfWidth) / (0.25 * halfWidth));
        // A sheet without a gutter (gutterDepth 0) bulges smoothly instead of rising from a fold.
        const double rise = gutterDepth > 0.0 ? std::sin(3.14159265 * std::fabs(X) / halfWidth)
                                              : std::cos(0.5 * 3.14159265 * X / halfWidth);
        return refDepth + gutterDepth * std::exp(-(X / 14.0) * (X / 14.0))
            - curlScale * (9.0 * rise + 10.0 * curl * curl);
    }
    // Depth seen along the ray (a, b, 1): its book-frame X is q Z with q = a cos + b sin.
    double depthOnRay(double q) const
    {
        double Z = refDepth;
        for (int i = 0; i < 8; ++i)
            Z = depthAt(q * Z);
        return Z;
    }
    // Arc length along the page surface from the spine to X (signed): the print sits on the
    // paper, so it is laid out by arc length, not by X. Table over [-halfWidth, halfWidth].
    std::vector<double> arc;
    void buildArc()
    {
        const int n = 4096;
        arc.assign(n, 0.0);
        const double step = 2.0 * halfWidth / (n - 1);
        for (int i = 1; i < n; ++i) {
            const double X = -halfWidth + (i - 0.5) * step;
            const double dz = depthAt(X + 0.5 * step) - depthAt(X - 0.5 * step);
            arc[i] = arc[i - 1] + std::sqrt(step * step + dz * dz);
        }
        const double mid = arcAt(0.0);
        for (double &v : arc)
            v -= mid;
    }
    double arcAt(double X) const
    {
        const double f
            = std::clamp((X + halfWidth) / (2.0 * halfWidth), 0.0, 1.0) * (arc.size() - 1);
        const size_t i = std::min(static_cast<size_t>(f), arc.size() - 2);
        return arc[i] + (f - i) * (arc[i + 1] - arc[i]);
    }
    // Texture column of X: 0 at the left page edge, 1 at the right one.
    bool printByArc = false;
    double printAt(double X) const
    {
        if (!printByArc)
            return (X + halfWidth) / (2 * halfWidth);
        return (arcAt(X) - arc.front()) / (arc.back() - arc.front());
    }
    // Book-frame point of the ray (a, b) at depth Z.
    cv::Point2d bookPoint(double a, double b, double Z) const
    {
        return { (a * tiltCos + b * tiltSin) * Z, (-a * tiltSin + b * tiltCos) * Z };
    }
    // The ray b (image row as (v - cy) / fy) where column ray a meets laser plane pl, and its
    // depth.
    double stripeRay(double a, const double *pl, double shift, double *depth) const
    {
        double b = 0.0, Z = refDepth;
        for (int i = 0; i < 8; ++i) {
            Z = depthOnRay(a * tiltCos + b * tiltSin);
            b = (-(pl[0] * a * Z + pl[2] * Z + pl[3]) / pl[1] + shift) / Z;
            if (tiltSin == 0.0)
                break;
        }
        *depth = Z;
        return b;
    }
    // Every field, for the tests' scene files (scenecache.h).
    template<class A> void fields(A &a)
    {
        a(photo, plain, laser, curves, spineX, tiltDegrees, halfWidth, halfHeight, refDepth,
          curlScale, gutterDepth, tiltCos, tiltSin, workSize, arc, printByArc);
    }
};
// A field added to Scene goes into its fields() as well.
static_assert(sizeof(Scene) == 416);

struct Camera
{
    double fx, fy, cx, cy;
};

// Camera-space point on the pages seen through pixel (u, v); false beside the book.
inline bool hitPage(const Scene &s, const Camera &cam, double u, double v, cv::Point3d *p)
{
    const double a = (u - cam.cx) / cam.fx;
    const double b = (v - cam.cy) / cam.fy;
    double Z = s.refDepth;
    for (int i = 0; i < 6; ++i)
        Z = s.depthAt(a * Z);
    *p = cv::Point3d(a * Z, b * Z, Z);
    return std::fabs(p->x) <= s.halfWidth && std::fabs(p->y) <= s.halfHeight;
}

// Pages, desk, shading and laser stripes through cam at size; stripes only when lit. The
// page depth depends on X alone, so each column's depth, shading and stripe rows are
// worked out once.
inline cv::Mat renderView(const Scene &s, const Options &o, const Camera &cam, cv::Size size,
                          const cv::Mat &texture, const cv::Mat &deskTexture,
                          const double planes[4][4], bool lit, double gain, double scale)
{
    cv::Mat out(size, CV_8UC3);
    const double stripeSigma = o.stripeSigma * scale;
    const cv::Vec3d beam = o.green ? cv::Vec3d(12, 200, 8) : cv::Vec3d(8, 12, 200);
    const bool tilted = s.tiltSin != 0.0;
    // Depth and shading by the ray's q: per column when the book is upright, else from a
    // table over q (linear between entries).
    auto shadeAt = [&s](double X) {
        const double dz = s.depthAt(X + 0.5) - s.depthAt(X - 0.5);
        return 0.72 + 0.28 / std::sqrt(1.0 + 4.0 * dz * dz);
    };
    const double aMax
        = std::max(std::fabs(-cam.cx / cam.fx), std::fabs((size.width - cam.cx) / cam.fx));
    const double bMax
        = std::max(std::fabs(-cam.cy / cam.fy), std::fabs((size.height - cam.cy) / cam.fy));
    const double qMax = aMax + bMax;
    const int lutSize = tilted ? 8192 : 0;
    std::vector<double> lutZ(lutSize), lutShade(lutSize);
    for (int i = 0; i < lutSize; ++i) {
        const double q = -qMax + 2.0 * qMax * i / (lutSize - 1);
        lutZ[i] = s.depthOnRay(q);
        lutShade[i] = shadeAt(q * lutZ[i]);
    }
    // Per column: the ray, its depth, shading and stripe rows, and the desk's texture column.
    // Upright, a column's book-frame X is the same on every row (b sin is a zero), so whether
    // it lies within the pages' width and its print column are worked out here too.
    std::vector<double> colA(size.width), colZ(size.width), colShade(size.width);
    std::vector<std::array<double, 4>> stripeRow(size.width);
    std::vector<int> deskCol(size.width), printCol(size.width);
    std::vector<char> acrossPage(size.width, 0);
    for (int x = 0; x < size.width; ++x) {
        const double a = (x - cam.cx) / cam.fx;
        colA[x] = a;
        colZ[x] = s.depthOnRay(a);
        colShade[x] = shadeAt(a * colZ[x]);
        for (int k = 0; k < 4; ++k) {
            double Z;
            stripeRow[x][k] = cam.fy * s.stripeRay(a, planes[k], o.lineShift, &Z) + cam.cy;
        }
        deskCol[x] = x * deskTexture.cols / size.width;
        const double X = s.bookPoint(a, 0.0, colZ[x]).x;
        if (!tilted && std::fabs(X) <= s.halfWidth) {
            acrossPage[x] = 1;
            printCol[x] = static_cast<int>(s.printAt(X) * (texture.cols - 1));
        }
    }
    // A channel's value off the stripes, by its texel: the desk's times the gain, and per
    // column (upright) the page's times the shade and the gain, rounded as below.
    std::array<uchar, 256> deskLut;
    for (int v = 0; v < 256; ++v)
        deskLut[v] = cv::saturate_cast<uchar>(static_cast<double>(v) * gain);
    std::vector<uchar> pageLut(tilted ? 0 : static_cast<size_t>(size.width) * 256);
    for (int x = 0; x < size.width && !tilted; ++x)
        if (acrossPage[x])
            for (int v = 0; v < 256; ++v)
                pageLut[static_cast<size_t>(x) * 256 + v]
                    = cv::saturate_cast<uchar>(static_cast<double>(v) * colShade[x] * gain);
    for (int y = 0; y < size.height; ++y) {
        cv::Vec3b *row = out.ptr<cv::Vec3b>(y);
        const cv::Vec3b *deskRow = deskTexture.ptr<cv::Vec3b>(y * deskTexture.rows / size.height);
        const double b = (y - cam.cy) / cam.fy;
        for (int x = 0; x < size.width; ++x) {
            const double a = colA[x];
            double Z = colZ[x], shade = colShade[x];
            bool onPage;
            int tu = 0;
            double Py;
            if (tilted) {
                const double f
                    = (a * s.tiltCos + b * s.tiltSin + qMax) / (2.0 * qMax) * (lutSize - 1);
                const int i = std::clamp(static_cast<int>(f), 0, lutSize - 2);
                const double w = f - i;
                Z = lutZ[i] + w * (lutZ[i + 1] - lutZ[i]);
                shade = lutShade[i] + w * (lutShade[i + 1] - lutShade[i]);
                const cv::Point2d P = s.bookPoint(a, b, Z);
                Py = P.y;
                onPage = std::fabs(P.x) <= s.halfWidth && std::fabs(P.y) <= s.halfHeight;
                if (onPage)
                    tu = static_cast<int>(s.printAt(P.x) * (texture.cols - 1));
            } else {
                Py = s.bookPoint(a, b, Z).y;
                onPage = acrossPage[x] && std::fabs(Py) <= s.halfHeight;
                tu = printCol[x];
            }
            // Laser light adds to what the surface reflects; outsideBook moves it to the desk.
            bool stripe = false;
            if (lit && onPage != o.outsideBook)
                for (int k = 4 - o.lines; k < 4; ++k)
                    stripe = stripe
                        || (k != o.unlit && std::fabs((y - stripeRow[x][k]) / stripeSigma) < 4.0);
            cv::Vec3b t;
            if (onPage) {
                const double tv = (Py + s.halfHeight) / (2 * s.halfHeight) * (texture.rows - 1);
                t = texture.at<cv::Vec3b>(static_cast<int>(tv), tu);
            } else {
                t = deskRow[deskCol[x]];
            }
            if (!stripe && !(onPage && tilted)) {
                const uchar *lut = onPage ? &pageLut[static_cast<size_t>(x) * 256] : deskLut.data();
                row[x] = cv::Vec3b(lut[t[0]], lut[t[1]], lut[t[2]]);
                continue;
            }
            cv::Vec3d colour = cv::Vec3d(t[0], t[1], t[2]);
            if (onPage)
                colour *= shade;
            colour *= gain;
            if (stripe)
                for (int k = 4 - o.lines; k < 4; ++k) {
                    const double d = (y - stripeRow[x][k]) / stripeSigma;
                    if (k != o.unlit && std::fabs(d) < 4.0)
                        colour += beam * std::exp(-0.5 * d * d);
                }
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(colour[0]),
                               cv::saturate_cast<uchar>(colour[1]),
                               cv::saturate_cast<uchar>(colour[2]));
        }
    }
    return out;
}

// One page of text with a column of line numbers 40 texels from the gutter: a straight print
// edge next to the spine, with blank paper behind it, which is what the page tilt reads.
// The outer margin is a tenth of the page.
inline cv::Mat bookPage(cv::Size size, cv::RNG &rng, cv::Scalar paper, bool leftPage)
{
    cv::Mat out(size, CV_8UC3, paper);
    const int inner = 40;
    const int numbers = 10; // width of the line numbers
    const int gap = 50; // between the numbers and the text
    const int outer = size.width / 10;
    const int x0 = leftPage ? outer : inner + numbers + gap;
    const int x1 = leftPage ? size.width - inner - numbers - gap : size.width - outer;
    const int n0 = leftPage ? size.width - inner - numbers : inner;
    const int lineHeight = std::max(6, size.height / 40);
    const cv::Scalar ink(40, 40, 45);
    for (int y = size.height / 12; y + lineHeight < size.height - size.height / 12;
         y += 2 * lineHeight) {
        cv::rectangle(out, cv::Point(n0, y), cv::Point(n0 + numbers - 1, y + lineHeight * 2 / 3),
                      ink, cv::FILLED);
        int x = x0;
        while (x < x1) {
            const int end = std::min(x + rng.uniform(lineHeight, 5 * lineHeight), x1);
            cv::rectangle(out, cv::Point(x, y), cv::Point(end - 1, y + lineHeight * 2 / 3), ink,
                          cv::FILLED);
            x = end + lineHeight;
        }
    }
    return out;
}

inline cv::Mat noisyJpeg(cv::Mat img, cv::RNG &rng, int quality)
{
    bookscene::noiseAndJpeg(img, rng, 3.0, quality);
    return img;
}

inline Scene render(const Options &o)
{
    BookDetectFun cal;
    cal.setMachineParam(o.machineType);
    Scene s;
    s.refDepth = cal.refDepth;
    s.tiltDegrees = o.tiltDegrees;
    s.curlScale = o.curl;
    s.gutterDepth = o.singleSheet ? 0.0 : 14.0;
    s.tiltCos = std::cos(o.spineTilt * CV_PI / 180.0);
    s.tiltSin = std::sin(o.spineTilt * CV_PI / 180.0);
    const int H = static_cast<int>(cal.workHeight);
    const int W = H * 4 / 3;
    s.workSize = cv::Size(W, H);
    const Camera cam { cal.fx, cal.fy, cal.cx, cal.cy };
    // The book spans most of the view, centred on the principal point's column.
    s.halfWidth = std::min(cal.cx - 0.1 * W, 0.9 * W - cal.cx) / cal.fx * s.refDepth;
    s.halfHeight = std::min(cal.cy - 0.05 * H, 0.93 * H - cal.cy) / cal.fy * s.refDepth;
    s.buildArc();

    cv::RNG rng(o.seed);
    const int texH = 1400;
    s.printByArc = o.printByArc;
    const int texW = o.printByArc
        ? static_cast<int>(texH * (s.arc.back() - s.arc.front()) / (2.0 * s.halfHeight))
        : static_cast<int>(texH * s.halfWidth / s.halfHeight);
    const cv::Scalar paper(186, 192, 198);
    cv::Mat texture(texH, texW, CV_8UC3, paper);
    if (!o.blankPages && o.singleSheet) {
        realtext::page(cv::Size(texW, texH), false, o.seed).copyTo(texture);
    } else if (!o.blankPages && o.realText) {
        realtext::page(cv::Size(texW / 2, texH), true, o.seed)
            .copyTo(texture(cv::Rect(0, 0, texW / 2, texH)));
        realtext::page(cv::Size(texW - texW / 2, texH), false, o.seed + 1)
            .copyTo(texture(cv::Rect(texW / 2, 0, texW - texW / 2, texH)));
    } else if (!o.blankPages) {
        bookPage(cv::Size(texW / 2, texH), rng, paper, true)
            .copyTo(texture(cv::Rect(0, 0, texW / 2, texH)));
        bookPage(cv::Size(texW - texW / 2, texH), rng, paper, false)
            .copyTo(texture(cv::Rect(texW / 2, 0, texW - texW / 2, texH)));
        // A faint grid, kept out of the gutter.
        for (int g = 0; g < texW; g += 70)
            if (std::abs(g - texW / 2) > 70)
                cv::line(texture, { g, 0 }, { g, texH - 1 }, cv::Scalar(168, 173, 178), 1);
    }
    // Upright text needs no turn (an identity warp gives the texture back as it is).
    if (o.tiltDegrees != 0.0f) {
        const cv::Mat turn
            = cv::getRotationMatrix2D(cv::Point2f(texW / 2.0f, texH / 2.0f), o.tiltDegrees, 1.0);
        cv::warpAffine(texture, texture, turn, texture.size(), cv::INTER_LINEAR,
                       cv::BORDER_REPLICATE);
    }
    const cv::Mat deskTexture
        = deskscene::desk(cv::Size(W / 2, H / 2), rng, cv::Scalar(14, 15, 16), 0.5);

    s.laser
        = renderView(s, o, cam, s.workSize, texture, deskTexture, cal.laserPlanes, true, 1.0, 1.0);
    s.plain = renderView(s, o, cam, s.workSize, texture, deskTexture, cal.laserPlanes, false, 1.04,
                         1.0);
    const double f = o.photoScale;
    const Camera big { cal.fx * f, cal.fy * f, cal.cx * f, cal.cy * f };
    s.photo = renderView(s, o, big, cv::Size(static_cast<int>(W * f), static_cast<int>(H * f)),
                         texture, deskTexture, cal.laserPlanes, false, 1.06, f);
    s.laser = noisyJpeg(s.laser, rng, 92);
    s.plain = noisyJpeg(s.plain, rng, 92);
    s.photo = noisyJpeg(s.photo, rng, 92);

    // Truth: each plane's crossing with the pages, projected, bottom curve first.
    s.curves.assign(4, std::vector<float>(W, -1.0f));
    for (int c = 0; c < 4; ++c) {
        const double *pl = cal.laserPlanes[3 - c];
        for (int x = 0; x < W; ++x) {
            const double a = (x - cam.cx) / cam.fx;
            double Z;
            const double b = s.stripeRay(a, pl, o.lineShift, &Z);
            const cv::Point2d P = s.bookPoint(a, b, Z);
            if (std::fabs(P.x) > s.halfWidth || std::fabs(P.y) > s.halfHeight)
                continue;
            s.curves[c][x] = static_cast<float>(cam.fy * b + cam.cy);
        }
    }
    // Upright or turned, the spine crosses the principal point's row at its column.
    s.spineX = static_cast<float>(cam.cx);
    return s;
}

} // namespace laserscene
