// Synthetic photos of an open book for the book tests and benchmarks.
//
// Each page is a sheet that rises from the gutter along a cylinder arc, crests at a chosen
// distance from the spine and falls gently towards its outer edge; it is straight along the
// spine. A pinhole camera looks straight down at the middle of the spread, so a point of the
// sheet at height z is scaled by Zc / (Zc - z) about the optical centre. As the sheet is
// straight along the spine, a text line at height fraction t of a page lies, in every column
// x of the picture, at top(x) + t * (bottom(x) - top(x)): that is the truth the tests use.
//
// The pictures: a dark neutral desk (grey 15 to 35), near-white paper (R - B <= 6) with solid
// ink lines, a gutter shadow (paper never below 45 % of its brightness), a black square on
// the left page and a disc on the right page 3 % of a page width from the gutter, optional
// vignetting, hands or finger cots over the outer edges, sensor noise and JPEG compression.
// Every random draw comes from the seed.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bookscene {

struct Options
{
    cv::Size photo{1600, 1200};
    double curl = 0.10;       // crest height above the gutter / page width; 0: flat pages
    double crest = 0.20;      // crest distance from the spine / page width (0.10 to 0.35)
    double rotation = 0.0;    // degrees, the whole book turned in the photo
    double lean = 0.0;        // degrees, the book turned inside the upright spread
    double marginX = 0.05;    // desk beside the pages in the spread / page width
    double marginY = 0.07;    // desk above and below the pages / page height
    bool vignette = true;
    double noise = 3.0;       // sigma of the sensor noise; 0: none
    int jpegQuality = 85;     // 0: no compression
    int hands = 0;            // 0 none, 1 bare fingers, 2 finger cots over the outer edges
    bool textLeft = true;
    bool textRight = true;
    bool withPhoto = true;    // false: only the cut spread is drawn (Scene::photo empty)
    unsigned seed = 1;
};

// One page in spread columns: the page covers columns from .. to (end excluded), and for
// each of them top and bottom are the rows of its upper and lower edge (index x - from).
struct PageTruth
{
    int from = 0;
    int to = 0;
    std::vector<float> top;
    std::vector<float> bottom;
    // Centre row of the line at height fraction t in spread column x.
    float lineRow(int x, double t) const
    {
        const size_t i = static_cast<size_t>(x - from);
        return static_cast<float>(top[i] + t * (bottom[i] - top[i]));
    }
};

struct Truth
{
    PageTruth left;
    PageTruth right;
    int gutter = 0;                 // spread column of the spine
    std::vector<double> lines;      // height fractions of the ink lines on both pages
    double markFraction = 0.5;      // height fraction of the square and the disc
};

struct Scene
{
    cv::Mat photo;  // the whole photo, the book turned by Options::rotation
    cv::Mat spread; // the upright cut of the book (turned by Options::lean only)
    Truth truth;    // in spread coordinates; exact for lean 0
};

// Ink line fractions: none near the marks at half height.
inline std::vector<double> lineFractions()
{
    return {0.06, 0.11, 0.16, 0.21, 0.79, 0.84, 0.89, 0.94};
}

// Flat page texture: pageSize, outer edge at column 0 for the left page.
// markU: distance of the mark's centre from the spine along the sheet.
inline cv::Mat pageTexture(cv::Size size, bool leftPage, bool text, double markU, cv::RNG &rng)
{
    cv::Mat tex(size, CV_8UC3, cv::Scalar(228 + rng.uniform(0, 3), 232, 234));
    const int thick = std::max(3, size.height / 90);
    if (text) {
        for (double t : lineFractions()) {
            const int y = static_cast<int>(t * size.height);
            cv::rectangle(tex, cv::Point(static_cast<int>(0.02 * size.width), y - thick / 2),
                          cv::Point(static_cast<int>(0.98 * size.width), y - thick / 2 + thick - 1),
                          cv::Scalar(35, 35, 38), cv::FILLED);
        }
    }
    const int side = std::max(6, size.width / 60);
    const int cx = leftPage ? static_cast<int>(size.width - markU) : static_cast<int>(markU);
    const int cy = size.height / 2;
    if (leftPage)
        cv::rectangle(tex, cv::Point(cx - side / 2, cy - side / 2), cv::Point(cx + side / 2, cy + side / 2),
                      cv::Scalar(20, 20, 20), cv::FILLED);
    else
        cv::circle(tex, cv::Point(cx, cy), side / 2, cv::Scalar(20, 20, 20), cv::FILLED, cv::LINE_AA);
    return tex;
}

// Sheet height above the gutter at distance X from the spine (all in desk pixels).
inline double sheetHeight(double X, double crestX, double h)
{
    if (h <= 0.0)
        return 0.0;
    if (X <= crestX)
        return h * std::sin(CV_PI / 2.0 * X / crestX);
    const double d = (X - crestX) / crestX;
    return h * std::max(0.2, 1.0 - 0.2 * d * d);
}

inline Scene make(const Options &o)
{
    cv::RNG rng(o.seed);
    Scene scene;
    const double Hp = 0.72 * o.photo.height; // page height at desk level
    const double Wp = 0.70 * Hp;
    const double Zc = 1.3 * Hp;              // camera height; focal length Zc
    const double h = o.curl * Wp;
    const double crestX = std::max(1.0, o.crest * Wp);

    // Sheet cross-section by arc length u from the spine: picture offset and scale.
    std::vector<double> xi;
    std::vector<double> scale;
    {
        double X = 0.0;
        double z = 0.0;
        double u = 0.0;
        const double step = 0.05;
        xi.push_back(0.0);
        scale.push_back(1.0);
        int next = 1;
        while (next <= static_cast<int>(Wp)) {
            const double X2 = X + step;
            const double z2 = sheetHeight(X2, crestX, h);
            u += std::hypot(step, z2 - z);
            X = X2;
            z = z2;
            if (u >= next) {
                const double s = Zc / (Zc - z);
                xi.push_back(X * s);
                scale.push_back(s);
                ++next;
            }
        }
    }
    const int pageCols = static_cast<int>(Wp);
    const int pageRows = static_cast<int>(Hp);
    const double maxHalfHeight = Hp / 2.0 * *std::max_element(scale.begin(), scale.end());
    const int mx = static_cast<int>(o.marginX * Wp);
    const int my = static_cast<int>(o.marginY * Hp);
    const int halfWidth = static_cast<int>(std::ceil(xi.back())) + mx;
    const cv::Size spreadSize(2 * halfWidth, 2 * (static_cast<int>(std::ceil(maxHalfHeight)) + my));
    const double cx = halfWidth;
    const double cy = spreadSize.height / 2.0;

    // Per spread column: the page's arc length and scale (u < 0: no page).
    std::vector<float> colU(static_cast<size_t>(spreadSize.width), -1.0f);
    std::vector<float> colS(static_cast<size_t>(spreadSize.width), 1.0f);
    for (int x = 0; x < spreadSize.width; ++x) {
        const double d = std::abs(x + 0.5 - cx);
        const auto it = std::lower_bound(xi.begin(), xi.end(), d);
        if (it == xi.end())
            continue;
        const size_t k = static_cast<size_t>(it - xi.begin());
        double u = static_cast<double>(k);
        double s = scale[k];
        if (k > 0) {
            const double f = (d - xi[k - 1]) / (xi[k] - xi[k - 1]);
            u = k - 1 + f;
            s = scale[k - 1] + f * (scale[k] - scale[k - 1]);
        }
        colU[static_cast<size_t>(x)] = static_cast<float>(u);
        colS[static_cast<size_t>(x)] = static_cast<float>(s);
    }

    // The marks lie 3 % of a page width from the gutter in the picture.
    const double markU = static_cast<double>(
        std::lower_bound(xi.begin(), xi.end(), 0.03 * Wp) - xi.begin());
    const cv::Mat leftTex = pageTexture(cv::Size(pageCols, pageRows), true, o.textLeft, markU, rng);
    const cv::Mat rightTex = pageTexture(cv::Size(pageCols, pageRows), false, o.textRight, markU, rng);
    cv::Mat1f mapX(spreadSize);
    cv::Mat1f mapY(spreadSize);
    for (int y = 0; y < spreadSize.height; ++y) {
        for (int x = 0; x < spreadSize.width; ++x) {
            const float u = colU[static_cast<size_t>(x)];
            const float s = colS[static_cast<size_t>(x)];
            const bool left = x + 0.5 < cx;
            mapX(y, x) = u < 0 ? -10.0f : (left ? static_cast<float>(pageCols - u) : u) - 0.5f;
            mapY(y, x) = static_cast<float>((y + 0.5 - cy) / s + Hp / 2.0) - 0.5f;
        }
    }
    cv::Mat leftPx;
    cv::Mat rightPx;
    cv::remap(leftTex, leftPx, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::remap(rightTex, rightPx, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::Mat cover;
    cv::remap(cv::Mat(pageRows, pageCols, CV_32F, cv::Scalar(1.0f)), cover, mapX, mapY, cv::INTER_LINEAR,
              cv::BORDER_CONSTANT, cv::Scalar(0));

    // Desk, then paper shaded by the gutter shadow and the lens.
    const double deskGrey = rng.uniform(18.0, 32.0);
    cv::Mat spread(spreadSize, CV_8UC3);
    const double rMax = std::hypot(o.photo.width / 2.0, o.photo.height / 2.0);
    for (int y = 0; y < spreadSize.height; ++y) {
        for (int x = 0; x < spreadSize.width; ++x) {
            const float u = colU[static_cast<size_t>(x)];
            const double lens = o.vignette ? 1.0 - 0.2 * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (rMax * rMax) : 1.0;
            const double shade = u < 0 ? 1.0 : std::max(0.45, (1.0 - 0.55 * std::exp(-u / (0.05 * Wp))) * lens);
            const double a = cover.at<float>(y, x);
            const cv::Vec3b p = x + 0.5 < cx ? leftPx.at<cv::Vec3b>(y, x) : rightPx.at<cv::Vec3b>(y, x);
            cv::Vec3b &out = spread.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                out[c] = cv::saturate_cast<uchar>(deskGrey * (1.0 - a) + p[c] * shade * a);
        }
    }

    if (o.hands != 0) {
        const cv::Scalar colour = o.hands == 1 ? cv::Scalar(120, 150, 205) : cv::Scalar(175, 180, 186);
        const int outer[2] = {mx, spreadSize.width - mx};
        for (int side = 0; side < 2; ++side) {
            const int dir = side == 0 ? 1 : -1;
            const cv::Point tip(outer[side] + dir * static_cast<int>(0.04 * Wp), static_cast<int>(cy + 0.25 * Hp));
            cv::ellipse(spread, tip - cv::Point(dir * static_cast<int>(0.06 * Wp), 0),
                        cv::Size(static_cast<int>(0.07 * Wp), static_cast<int>(0.025 * Hp)), 0, 0, 360,
                        colour, cv::FILLED, cv::LINE_AA);
        }
    }

    Truth &truth = scene.truth;
    truth.gutter = static_cast<int>(cx);
    truth.lines = lineFractions();
    for (int side = 0; side < 2; ++side) {
        PageTruth &page = side == 0 ? truth.left : truth.right;
        page.from = side == 0 ? mx : static_cast<int>(cx);
        page.to = side == 0 ? static_cast<int>(cx) : spreadSize.width - mx;
        for (int x = page.from; x < page.to; ++x) {
            const double s = colS[static_cast<size_t>(x)];
            page.top.push_back(static_cast<float>(cy - s * Hp / 2.0));
            page.bottom.push_back(static_cast<float>(cy + s * Hp / 2.0));
        }
    }

    if (o.lean != 0.0) {
        const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)),
                                                     o.lean, 1.0);
        cv::warpAffine(spread, spread, turn, spreadSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(deskGrey));
    }

    // The photo: desk of the photo's size with the spread turned into its middle.
    cv::Mat photo;
    if (o.withPhoto) {
        photo.create(o.photo, CV_8UC3);
        photo.setTo(cv::Scalar::all(deskGrey));
        cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)),
                                               o.rotation, 1.0);
        turn.at<double>(0, 2) += o.photo.width / 2.0 - cx;
        turn.at<double>(1, 2) += o.photo.height / 2.0 - cy;
        cv::warpAffine(spread, photo, turn, o.photo, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    }

    auto finish = [&](cv::Mat &m) {
        if (o.noise > 0.0) {
            cv::Mat n(m.size(), CV_16SC3);
            rng.fill(n, cv::RNG::NORMAL, 0.0, o.noise);
            cv::Mat wide;
            m.convertTo(wide, CV_16SC3);
            wide += n;
            wide.convertTo(m, CV_8UC3);
        }
        if (o.jpegQuality > 0) {
            std::vector<uchar> buf;
            cv::imencode(".jpg", m, buf, {cv::IMWRITE_JPEG_QUALITY, o.jpegQuality});
            m = cv::imdecode(buf, cv::IMREAD_COLOR);
        }
    };
    finish(spread);
    if (o.withPhoto)
        finish(photo);
    scene.spread = spread;
    scene.photo = photo;
    return scene;
}

} // namespace bookscene
