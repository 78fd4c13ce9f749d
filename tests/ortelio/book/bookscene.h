// Synthetic photos of an open book: the one scene generator of the book tests and benchmarks
// (the no-laser path, the finger detectors, the laser path's sensor).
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
//
// The hands (skin, finger cots), the sensor (noise, JPEG) and the colours are shared by all
// scenes; `held` draws the finger detectors' flat spreads in slight perspective.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace bookscene {

// --- shared by every book scene: colours, hands, the sensor ---------------------------------

const cv::Scalar kSkin(130, 160, 220);
const cv::Scalar kCot(100, 175, 215);
const cv::Scalar kPaper(226, 233, 237);
const cv::Scalar kBase(22, 23, 22);

// Blends colour into scene where alpha (8-bit) is set, with a shading factor per pixel.
inline void blend(cv::Mat scene, const cv::Mat &colour, const cv::Mat &alpha)
{
    for (int y = 0; y < scene.rows; ++y) {
        const uchar *a = alpha.ptr<uchar>(y);
        const cv::Vec3b *c = colour.ptr<cv::Vec3b>(y);
        cv::Vec3b *s = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < scene.cols; ++x) {
            if (a[x] == 0)
                continue;
            const float k = a[x] / 255.0f;
            for (int i = 0; i < 3; ++i)
                s[x][i] = cv::saturate_cast<uchar>(c[x][i] * k + s[x][i] * (1.0f - k));
        }
    }
}

// One hand from the picture side: forearm, palm beside the book, two touching fingers
// pointing inward over the page edge at column edgeX. dir is +1 for the left hand.
inline void drawHand(cv::Mat &alpha, cv::Mat &cotAlpha, double edgeX, double centreY,
                     double bookHeight, double pageWidth, double reach, int dir, int pictureSide,
                     int fingers = 2, double widthScale = 1.0)
{
    const double fingerWidth = 0.055 * bookHeight * widthScale;
    const double tipX = edgeX + dir * reach * pageWidth;
    const double palmX = edgeX - dir * 0.16 * pageWidth;
    const auto P = [](double x, double y) { return cv::Point(cvRound(x * 16), cvRound(y * 16)); };
    const int shift = 4;
    // Forearm and palm.
    const double armHalf = 0.07 * bookHeight;
    std::vector<cv::Point> arm
        = { P(pictureSide, centreY - armHalf * 1.1), P(palmX, centreY - armHalf),
            P(palmX, centreY + armHalf), P(pictureSide, centreY + armHalf * 1.2) };
    cv::fillConvexPoly(alpha, arm, cv::Scalar(255), cv::LINE_AA, shift);
    cv::ellipse(alpha, P(palmX, centreY),
                cv::Size(cvRound(0.09 * pageWidth * 16), cvRound(0.1 * bookHeight * 16)), 0.0, 0.0,
                360.0, cv::Scalar(255), cv::FILLED, cv::LINE_AA, shift);
    // Fingers: capsules, tips rounded.
    for (int f = 0; f < fingers; ++f) {
        const double y = centreY + (f - 0.5 * (fingers - 1)) * fingerWidth;
        const int thick = std::max(2, cvRound(fingerWidth * 1.02));
        cv::line(alpha, cv::Point(cvRound(palmX), cvRound(y)),
                 cv::Point(cvRound(tipX - dir * fingerWidth / 2), cvRound(y)), cv::Scalar(255),
                 thick, cv::LINE_AA);
        // Cots cover the tip and about as much again behind the page edge.
        const double cotStart = edgeX - dir * 0.06 * pageWidth;
        cv::line(cotAlpha, cv::Point(cvRound(cotStart), cvRound(y)),
                 cv::Point(cvRound(tipX - dir * fingerWidth / 2), cvRound(y)), cv::Scalar(255),
                 thick, cv::LINE_AA);
    }
}

// Paints hands (alpha, 8-bit) in skin and the finger cots (cotAlpha) over them into scene,
// darker towards the outline; ribbed cots when cots is set.
inline void paintHands(cv::Mat scene, const cv::Mat &alpha, cv::Mat cotAlpha, bool cots,
                       double bookHeight)
{
    if (!cots)
        cotAlpha.setTo(0);
    cv::min(cotAlpha, alpha, cotAlpha);
    // Rounded shading across the fingers and arm: darker towards the outline.
    const cv::Rect roi = cv::boundingRect(alpha);
    cv::Mat inside;
    cv::distanceTransform(alpha(roi) > 0, inside, cv::DIST_L2, 3);
    cv::Mat k;
    cv::min(inside / (0.03 * bookHeight), 1.0, k);
    k = 0.86 + 0.16 * k;
    const auto paint = [&](const cv::Scalar &colour, const cv::Mat &a) {
        std::vector<cv::Mat> channels(3);
        for (int c = 0; c < 3; ++c)
            k.convertTo(channels[static_cast<size_t>(c)], CV_8U, colour[c]);
        cv::Mat shaded;
        cv::merge(channels, shaded);
        cv::Mat view = scene(roi);
        blend(view, shaded, a(roi));
    };
    paint(kSkin, alpha);
    paint(kCot, cotAlpha);
    // Ribbed cots: darker ridges across the finger give the tips their edges.
    if (cots) {
        cv::Mat ribs = cv::Mat::zeros(alpha.size(), CV_8UC1); // within roi, as the cots
        const int pitch = std::max(4, cvRound(0.012 * bookHeight));
        const cv::Rect cotBox = cv::boundingRect(cotAlpha);
        for (int x = cotBox.x; x < cotBox.x + cotBox.width; x += pitch)
            cv::line(ribs, cv::Point(x, cotBox.y), cv::Point(x, cotBox.y + cotBox.height),
                     cv::Scalar(255), std::max(1, pitch / 3), cv::LINE_AA);
        cv::min(ribs, cotAlpha, ribs);
        paint(kCot * 0.62, ribs);
    }
}

// Gaussian sensor noise of sigma (none for 0), then JPEG at quality (none for 0).
inline void noiseAndJpeg(cv::Mat &m, cv::RNG &rng, double sigma, int quality)
{
    if (sigma > 0.0) {
        CV_Assert(m.type() == CV_8UC3);
        // Picture plus noise, saturated, band by band of rows: the noise is drawn in the same
        // order as over the whole picture, without a whole picture of it in new memory.
        const int values = m.cols * 3;
        const int band = 64;
        cv::Mat n;
        for (int y0 = 0; y0 < m.rows; y0 += band) {
            const int y1 = std::min(m.rows, y0 + band);
            n.create(y1 - y0, m.cols, CV_16SC3);
            rng.fill(n, cv::RNG::NORMAL, 0.0, sigma);
            for (int y = y0; y < y1; ++y) {
                uchar *p = m.ptr<uchar>(y);
                const short *q = n.ptr<short>(y - y0);
                for (int i = 0; i < values; ++i)
                    p[i] = cv::saturate_cast<uchar>(p[i] + q[i]);
            }
        }
    }
    if (quality > 0) {
        std::vector<uchar> buf;
        cv::imencode(".jpg", m, buf, { cv::IMWRITE_JPEG_QUALITY, quality });
        m = cv::imdecode(buf, cv::IMREAD_COLOR);
    }
}

// --- curled spreads under a pinhole camera ------------------------------------------------

struct Options
{
    cv::Size photo { 1600, 1200 };
    double curl = 0.10; // crest height above the gutter / page width; 0: flat pages
    double crest = 0.20; // crest distance from the spine / page width (0.10 to 0.35)
    double rotation = 0.0; // degrees, the whole book turned in the photo
    double lean = 0.0; // degrees, the book turned inside the upright spread
    double marginX = 0.05; // desk beside the pages in the spread / page width
    double marginY = 0.07; // desk above and below the pages / page height
    bool vignette = true;
    double noise = 3.0; // sigma of the sensor noise; 0: none
    int jpegQuality = 85; // 0: no compression
    int hands = 0; // 0 none, 1 bare hands, 2 finger cots, fingers over the outer edges
    bool textLeft = true;
    bool textRight = true;
    bool withPhoto = true; // false: only the cut spread is drawn (Scene::photo empty)
    bool finishSpread = true; // false: Scene::spread without noise and JPEG (photo tests)
    unsigned seed = 1;
    double pageSize = 1.0; // page height, times the usual
    int deskGrey = -1; // -1: drawn from the seed (18 to 32)
    // Flat page pictures (size, left page) instead of the drawn ink lines and marks.
    std::function<cv::Mat(cv::Size, bool)> texture;
    // Something bright at the photo's edge, beside the book.
    enum class Edge { None, Band, Ruler, Card, Frame } edge = Edge::None;
    // The machine's frame (Edge::Frame) this share of the photo's rows deep; 0: a eighteenth.
    double frameDepth = 0.0;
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
    // Every field, for the tests' scene files (scenecache.h).
    template<class A> void fields(A &a) { a(from, to, top, bottom); }
};

struct Truth
{
    PageTruth left;
    PageTruth right;
    int gutter = 0; // spread column of the spine
    std::vector<double> lines; // height fractions of the ink lines on both pages
    double markFraction = 0.5; // height fraction of the square and the disc
    template<class A> void fields(A &a) { a(left, right, gutter, lines, markFraction); }
};

struct Scene
{
    cv::Mat photo; // the whole photo, the book turned by Options::rotation
    cv::Mat spread; // the upright cut of the book (turned by Options::lean only)
    Truth truth; // in spread coordinates; exact for lean 0
    template<class A> void fields(A &a) { a(photo, spread, truth); }
};
// A field added to these structs goes into their fields() as well.
static_assert(sizeof(PageTruth) == 56 && sizeof(Truth) == 152 && sizeof(Scene) == 344);

// Ink line fractions: none near the marks at half height.
inline std::vector<double> lineFractions()
{
    return { 0.06, 0.11, 0.16, 0.21, 0.79, 0.84, 0.89, 0.94 };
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
        cv::rectangle(tex, cv::Point(cx - side / 2, cy - side / 2),
                      cv::Point(cx + side / 2, cy + side / 2), cv::Scalar(20, 20, 20), cv::FILLED);
    else
        cv::circle(tex, cv::Point(cx, cy), side / 2, cv::Scalar(20, 20, 20), cv::FILLED,
                   cv::LINE_AA);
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

// Bright things a book scanner's picture has at its edges, in the margins beside the book:
// a camera's numbered colour band along the bottom (bars, a frame number, a bit code), a white
// ruler along the left side, a white card in the bottom right corner, the machine's light
// frame along the top.
inline void drawEdge(cv::Mat &photo, Options::Edge edge, double frameDepth = 0.0)
{
    const int w = photo.cols;
    const int h = photo.rows;
    switch (edge) {
    case Options::Edge::None:
        break;
    case Options::Edge::Band: {
        const int top = h * 88 / 100;
        const int bh = h - top;
        photo.rowRange(top, h).setTo(cv::Scalar(28, 28, 28));
        // clang-format off
        const cv::Scalar bars[8] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                                    {235, 16, 235}, {16, 16, 235}, {235, 16, 16}, {16, 16, 16}};
        // clang-format on
        const int barsWidth = w * 2 / 5;
        for (int i = 0; i < 8; ++i)
            photo(cv::Rect(i * barsWidth / 8, top, barsWidth / 8, bh)).setTo(bars[i]);
        const double scale = bh / 40.0;
        cv::putText(photo, "4711", cv::Point(barsWidth + bh / 3, top + bh * 3 / 4),
                    cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar::all(255),
                    std::max(1, static_cast<int>(scale * 2)));
        const int codeLeft = w * 7 / 10;
        const int cell = (w - codeLeft) / 16;
        for (int i = 0; i < 16; ++i)
            if ((4711 >> (15 - i)) & 1)
                photo(cv::Rect(codeLeft + i * cell + 1, top + bh / 4, cell - 2, bh / 2))
                    .setTo(cv::Scalar::all(255));
        break;
    }
    case Options::Edge::Ruler: {
        const int rw = w / 22;
        photo.colRange(0, rw).setTo(cv::Scalar(228, 232, 236));
        for (int y = 0; y < h; y += h / 60)
            cv::line(photo, { 0, y }, { (y / (h / 60)) % 5 == 0 ? rw * 2 / 3 : rw / 3, y },
                     cv::Scalar(40, 40, 40), std::max(1, h / 600));
        break;
    }
    case Options::Edge::Card:
        cv::rectangle(photo, cv::Rect(w - w / 10, h - h / 8, w / 10, h / 8),
                      cv::Scalar(240, 242, 244), cv::FILLED);
        break;
    case Options::Edge::Frame:
        photo.rowRange(0, frameDepth > 0.0 ? static_cast<int>(frameDepth * h) : h / 18)
            .setTo(cv::Scalar(200, 204, 206));
        break;
    }
}

inline Scene make(const Options &o)
{
    cv::RNG rng(o.seed);
    Scene scene;
    // Page height at desk level; a portrait photo holds the spread across its width.
    const double Hp = std::min(0.72 * o.photo.height, 0.55 * o.photo.width) * o.pageSize;
    const double Wp = 0.70 * Hp;
    const double Zc = 1.3 * Hp; // camera height; focal length Zc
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
    const double markU
        = static_cast<double>(std::lower_bound(xi.begin(), xi.end(), 0.03 * Wp) - xi.begin());
    const cv::Size pageSize(pageCols, pageRows);
    const cv::Mat leftTex = o.texture ? o.texture(pageSize, true)
                                      : pageTexture(pageSize, true, o.textLeft, markU, rng);
    const cv::Mat rightTex = o.texture ? o.texture(pageSize, false)
                                       : pageTexture(pageSize, false, o.textRight, markU, rng);
    // Desk, then paper shaded by the gutter shadow and the lens.
    const double drawnGrey = rng.uniform(18.0, 32.0);
    const double deskGrey = o.deskGrey >= 0 ? o.deskGrey : drawnGrey;
    cv::Mat spread(spreadSize, CV_8UC3);
    const double rMax = std::hypot(o.photo.width / 2.0, o.photo.height / 2.0);
    // The gutter shadow depends on the column alone.
    std::vector<double> gutterShade(static_cast<size_t>(spreadSize.width), 1.0);
    for (int x = 0; x < spreadSize.width; ++x) {
        const float u = colU[static_cast<size_t>(x)];
        if (u >= 0)
            gutterShade[static_cast<size_t>(x)] = 1.0 - 0.55 * std::exp(-u / (0.05 * Wp));
    }
    // Band by band of rows: every pixel is a function of its position alone, so the maps,
    // the pages' texels and their cover are only ever needed for the rows at hand. Each
    // page's texture is mapped over its half of the spread only (columns left of cx, and
    // the rest).
    const int split = std::clamp(static_cast<int>(std::ceil(cx - 0.5)), 0, spreadSize.width);
    const cv::Range leftCols(0, split), rightCols(split, spreadSize.width);
    const cv::Mat ones(pageRows, pageCols, CV_32F, cv::Scalar(1.0f));
    cv::Mat1f mapX, mapY;
    cv::Mat pagesPx, cover;
    const int bandRows = 64;
    for (int y0 = 0; y0 < spreadSize.height; y0 += bandRows) {
        const cv::Range rows(y0, std::min(spreadSize.height, y0 + bandRows));
        mapX.create(rows.size(), spreadSize.width);
        mapY.create(rows.size(), spreadSize.width);
        for (int y = rows.start; y < rows.end; ++y) {
            for (int x = 0; x < spreadSize.width; ++x) {
                const float u = colU[static_cast<size_t>(x)];
                const float s = colS[static_cast<size_t>(x)];
                const bool left = x + 0.5 < cx;
                mapX(y - y0, x)
                    = u < 0 ? -10.0f : (left ? static_cast<float>(pageCols - u) : u) - 0.5f;
                mapY(y - y0, x) = static_cast<float>((y + 0.5 - cy) / s + Hp / 2.0) - 0.5f;
            }
        }
        pagesPx.create(rows.size(), spreadSize.width, CV_8UC3);
        if (!leftCols.empty()) {
            cv::Mat leftPx = pagesPx.colRange(leftCols);
            cv::remap(leftTex, leftPx, mapX.colRange(leftCols), mapY.colRange(leftCols),
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        }
        if (!rightCols.empty()) {
            cv::Mat rightPx = pagesPx.colRange(rightCols);
            cv::remap(rightTex, rightPx, mapX.colRange(rightCols), mapY.colRange(rightCols),
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        }
        cv::remap(ones, cover, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::parallel_for_(rows, [&](const cv::Range &band) {
            for (int y = band.start; y < band.end; ++y) {
                for (int x = 0; x < spreadSize.width; ++x) {
                    const float u = colU[static_cast<size_t>(x)];
                    const double lens = o.vignette
                        ? 1.0 - 0.2 * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (rMax * rMax)
                        : 1.0;
                    const double shade
                        = u < 0 ? 1.0 : std::max(0.45, gutterShade[static_cast<size_t>(x)] * lens);
                    const double a = cover.at<float>(y - y0, x);
                    const cv::Vec3b p = pagesPx.at<cv::Vec3b>(y - y0, x);
                    cv::Vec3b &out = spread.at<cv::Vec3b>(y, x);
                    for (int c = 0; c < 3; ++c)
                        out[c] = cv::saturate_cast<uchar>(deskGrey * (1.0 - a) + p[c] * shade * a);
                }
            }
        });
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
        const cv::Mat turn = cv::getRotationMatrix2D(
            cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)), o.lean, 1.0);
        cv::warpAffine(spread, spread, turn, spreadSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(deskGrey));
    }

    // The photo: desk of the photo's size with the spread turned into its middle.
    cv::Mat photo;
    if (o.withPhoto) {
        photo.create(o.photo, CV_8UC3);
        photo.setTo(cv::Scalar::all(deskGrey));
        cv::Mat turn = cv::getRotationMatrix2D(
            cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)), o.rotation, 1.0);
        turn.at<double>(0, 2) += o.photo.width / 2.0 - cx;
        turn.at<double>(1, 2) += o.photo.height / 2.0 - cy;
        cv::warpAffine(spread, photo, turn, o.photo, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    }

    // Hands from the picture's sides with two fingers over each outer page edge, a little
    // off the middle height; the book's turn moves the fingers' hold with it.
    if (o.hands != 0) {
        cv::Mat &target = o.withPhoto ? photo : spread;
        cv::Mat turn
            = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)),
                                      o.withPhoto ? o.rotation : 0.0, 1.0);
        if (o.withPhoto) {
            turn.at<double>(0, 2) += o.photo.width / 2.0 - cx;
            turn.at<double>(1, 2) += o.photo.height / 2.0 - cy;
        }
        const auto place = [&](double x, double y) {
            return cv::Point2d(
                turn.at<double>(0, 0) * x + turn.at<double>(0, 1) * y + turn.at<double>(0, 2),
                turn.at<double>(1, 0) * x + turn.at<double>(1, 1) * y + turn.at<double>(1, 2));
        };
        cv::Mat alpha = cv::Mat::zeros(target.size(), CV_8UC1);
        cv::Mat cotAlpha = cv::Mat::zeros(target.size(), CV_8UC1);
        const cv::Point2d left = place(mx, cy + 0.04 * Hp);
        const cv::Point2d right = place(spreadSize.width - mx, cy - 0.05 * Hp);
        drawHand(alpha, cotAlpha, left.x, left.y, Hp, Wp, 0.08, 1, 0);
        drawHand(alpha, cotAlpha, right.x, right.y, Hp, Wp, 0.07, -1, target.cols - 1);
        paintHands(target, alpha, cotAlpha, o.hands == 2, Hp);
    }

    if (o.withPhoto)
        drawEdge(photo, o.edge, o.frameDepth);

    auto finish = [&](cv::Mat &m) { noiseAndJpeg(m, rng, o.noise, o.jpegQuality); };
    if (o.finishSpread)
        finish(spread);
    if (o.withPhoto)
        finish(photo);
    scene.spread = spread;
    scene.photo = photo;
    return scene;
}

// --- held books for the finger detectors ----------------------------------------------------
// A flat spread seen slightly in perspective on the scanner's dark neutral base, held open by
// hands that reach in from the picture's sides with fingers over the outer page edges, bare
// or with finger cots on the tips. Uneven light, sensor noise and JPEG compression. Every
// scene keeps its truth: the book without hands, the whole hands, and the finger parts
// lying over the book.
namespace held {
enum class Hands { None, Left, Both };

struct Options
{
    cv::Size size { 1600, 1200 };
    Hands hands = Hands::Both;
    bool cots = false;
    bool book = true;
    double tiltDegrees = 0.4;
    double reach = 0.08; // finger tips over the page edge, fraction of a page width
    double rightHandAt = -0.03; // right hand's height on the page edge, -0.5 (top) .. 0.5
    int fingers = 2; // touching fingers per hand over the page edge
    unsigned seed = 1;
};

struct Scene
{
    cv::Mat photo; // 8-bit BGR
    cv::Mat book; // 255 on the book (under the hands too)
    cv::Mat hands; // 255 on the hands and arms
    cv::Mat fingers; // hands over the book
    cv::Size bookSize; // drawn spread, pixels (along and across the spine)
    cv::RotatedRect bookBox; // minimum-area box of the book, zero without one
    // Every field, for the tests' scene files (scenecache.h).
    template<class A> void fields(A &a) { a(photo, book, hands, fingers, bookSize, bookBox); }
};
// A field added to Scene goes into its fields() as well.
static_assert(sizeof(Scene) == 416);

// The spread in its own flat frame: two pages with text lines, curled into the gutter
// (top and bottom edges dip there) and darker along the spine. mask receives the page area.
inline cv::Mat spread(cv::Size size, cv::RNG &rng, cv::Mat &mask)
{
    cv::Mat out(size, CV_8UC3, cv::Scalar::all(0));
    mask = cv::Mat::zeros(size, CV_8UC1);
    const double dip = 0.025 * size.height;
    const double gutter = 0.5 * size.width;
    const auto curl = [&](int x) {
        const double u = (x - gutter) / (0.09 * size.width);
        return std::exp(-u * u);
    };
    for (int x = 0; x < size.width; ++x) {
        const double c = curl(x);
        const int top = static_cast<int>(dip * c);
        const int bottom = size.height - 1 - static_cast<int>(dip * c);
        const double shade = 1.0 - 0.3 * c;
        out.col(x).rowRange(top, bottom + 1).setTo(kPaper * shade);
        mask.col(x).rowRange(top, bottom + 1).setTo(255);
    }
    // Text on both pages; wide outer margins keep the page edges clear.
    const int pageWidth = size.width / 2;
    const int lineHeight = std::max(4, size.height / 55);
    for (int page = 0; page < 2; ++page) {
        const int x0 = page * pageWidth + (page == 0 ? pageWidth * 12 / 100 : pageWidth * 9 / 100);
        const int x1 = page * pageWidth + (page == 0 ? pageWidth * 91 / 100 : pageWidth * 90 / 100);
        for (int y = size.height / 10; y + lineHeight < size.height * 9 / 10; y += 2 * lineHeight) {
            int x = x0;
            while (x < x1) {
                const int w = rng.uniform(lineHeight, 6 * lineHeight);
                const int end = std::min(x + w, x1);
                cv::rectangle(out, cv::Point(x, y), cv::Point(end, y + lineHeight * 2 / 3),
                              cv::Scalar(45, 45, 50), cv::FILLED);
                x = end + lineHeight;
            }
        }
    }
    return out;
}

// Uneven light, Gaussian sensor noise, JPEG at quality 88.
inline cv::Mat finish(const cv::Mat &scene, cv::RNG &rng, double noise = 3.0)
{
    cv::Mat out(scene.size(), CV_8UC3);
    // One tile of noise repeated: far cheaper at camera sizes, and JPEG blocks hide the period.
    cv::Mat tile(256, 256 * 3, CV_16S);
    rng.fill(tile, cv::RNG::NORMAL, 0.0, noise);
    cv::Mat n;
    cv::repeat(tile, scene.rows / 256 + 1, scene.cols / 256 + 1, n);
    for (int y = 0; y < scene.rows; ++y) {
        const uchar *p = scene.ptr<uchar>(y);
        const short *q = n.ptr<short>(y);
        uchar *o = out.ptr<uchar>(y);
        const float fall = 1.0f - 0.4f * static_cast<float>(y) / scene.rows;
        for (int x = 0; x < scene.cols; ++x) {
            const float shade = 0.84f + 0.16f * (static_cast<float>(x) / scene.cols) * fall;
            for (int c = 0; c < 3; ++c)
                o[3 * x + c] = cv::saturate_cast<uchar>(p[3 * x + c] * shade + q[3 * x + c]);
        }
    }
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", out, jpeg, { cv::IMWRITE_JPEG_QUALITY, 88 });
    return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

inline Scene render(const Options &o)
{
    cv::RNG rng(o.seed);
    const cv::Size size = o.size;
    Scene s;
    cv::Mat scene(size, CV_8UC3, kBase);
    {
        // A faint neutral mottle on the base.
        cv::Mat blotch(std::max(2, size.height / 80), std::max(2, size.width / 80), CV_32F);
        rng.fill(blotch, cv::RNG::UNIFORM, -4.0, 4.0);
        cv::resize(blotch, blotch, size, 0, 0, cv::INTER_CUBIC);
        cv::Mat grey;
        blotch.convertTo(grey, CV_8U, 1.0, kBase[1]);
        cv::merge(std::vector<cv::Mat> { grey, grey, grey }, scene);
    }
    s.book = cv::Mat::zeros(size, CV_8UC1);
    s.hands = cv::Mat::zeros(size, CV_8UC1);

    const double bookHeight = std::min(0.66 * size.height, 0.72 * size.width / 1.41);
    const double bookWidth = 1.41 * bookHeight;
    s.bookSize = cv::Size(cvRound(bookWidth), cvRound(bookHeight));
    const cv::Point2f centre(size.width * 0.5f, size.height * 0.52f);
    // Corners of the spread: tilted, and the far (top) edge a little narrower.
    const double a = o.tiltDegrees * CV_PI / 180.0;
    const auto corner = [&](double u, double v) { // u, v in [-0.5, 0.5]
        const double keystone = 1.0 - 0.008 * (0.5 - v);
        const double x = u * bookWidth * keystone;
        const double y = v * bookHeight;
        return cv::Point2f(static_cast<float>(centre.x + x * std::cos(a) - y * std::sin(a)),
                           static_cast<float>(centre.y + x * std::sin(a) + y * std::cos(a)));
    };
    const cv::Point2f quad[4]
        = { corner(-0.5, -0.5), corner(0.5, -0.5), corner(0.5, 0.5), corner(-0.5, 0.5) };
    if (o.book) {
        const cv::Size flat(std::max(8, cvRound(bookWidth)), std::max(8, cvRound(bookHeight)));
        cv::Mat flatMask;
        const cv::Mat pages = spread(flat, rng, flatMask);
        const cv::Point2f from[4]
            = { { 0.0f, 0.0f },
                { static_cast<float>(flat.width), 0.0f },
                { static_cast<float>(flat.width), static_cast<float>(flat.height) },
                { 0.0f, static_cast<float>(flat.height) } };
        const cv::Mat M = cv::getPerspectiveTransform(from, quad);
        cv::Mat warped, alpha;
        cv::warpPerspective(pages, warped, M, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        cv::warpPerspective(flatMask, alpha, M, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        blend(scene, warped, alpha);
        s.book = alpha > 127;
        std::vector<std::vector<cv::Point>> outline;
        cv::findContours(s.book, outline, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        const auto largest
            = std::max_element(outline.begin(), outline.end(), [](const auto &a, const auto &b) {
                  return cv::contourArea(a) < cv::contourArea(b);
              });
        if (largest != outline.end())
            s.bookBox = cv::minAreaRect(*largest);
    }

    if (o.hands != Hands::None) {
        cv::Mat alpha = cv::Mat::zeros(size, CV_8UC1);
        cv::Mat cotAlpha = cv::Mat::zeros(size, CV_8UC1);
        const double pageWidth = bookWidth / 2;
        const auto edgeAt = [&](int side, double v) { // x of the left / right page edge at v
            const cv::Point2f p0 = side == 0 ? quad[0] : quad[1];
            const cv::Point2f p1 = side == 0 ? quad[3] : quad[2];
            return cv::Point2f(p0.x + static_cast<float>((v + 0.5) * (p1.x - p0.x)),
                               p0.y + static_cast<float>((v + 0.5) * (p1.y - p0.y)));
        };
        const cv::Point2f left = edgeAt(0, 0.04);
        drawHand(alpha, cotAlpha, left.x, left.y, bookHeight, pageWidth, o.reach, 1, 0, o.fingers);
        if (o.hands == Hands::Both) {
            const cv::Point2f right = edgeAt(1, o.rightHandAt);
            drawHand(alpha, cotAlpha, right.x, right.y, bookHeight, pageWidth, o.reach * 0.9, -1,
                     size.width - 1, o.fingers);
        }
        paintHands(scene, alpha, cotAlpha, o.cots, bookHeight);
        s.hands = alpha > 127;
    }
    s.fingers = s.hands & s.book;
    s.photo = finish(scene, rng);
    return s;
}

} // namespace held

} // namespace bookscene
