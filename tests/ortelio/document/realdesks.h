// Pages photographed on the desks people really use: light and dark wood, a grey mat, a
// coloured desk, a busy desk with things lying about, a page with a soft shadow across one
// side, a page that fills the view, and pages whose far side or left part lies in shade on
// mid-grey, dark and light desks. Each in perspective, unevenly lit, noisy and
// JPEG-compressed, with the page's true corners.
#pragma once

#include "deskscene.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace deskscene {

// A w x h page seen by a pinhole camera (focal f, principal point at the picture centre)
// after turning by yaw about the optical axis, then tilting by tiltX about the x axis and
// by tiltY about the y axis (degrees), its centre at distance z. Corners top-left,
// top-right, bottom-right, bottom-left.
inline Quad photographed(cv::Size picture, double w, double h, double tiltX, double tiltY,
                         double yaw, double z, double f)
{
    const double tx = tiltX * CV_PI / 180.0;
    const double ty = tiltY * CV_PI / 180.0;
    const double a = yaw * CV_PI / 180.0;
    const double corners[4][2]
        = { { -w / 2, -h / 2 }, { w / 2, -h / 2 }, { w / 2, h / 2 }, { -w / 2, h / 2 } };
    Quad q;
    for (int i = 0; i < 4; ++i) {
        const double x0 = corners[i][0] * std::cos(a) - corners[i][1] * std::sin(a);
        const double y0 = corners[i][0] * std::sin(a) + corners[i][1] * std::cos(a);
        const double y = y0 * std::cos(tx);
        const double z1 = y0 * std::sin(tx);
        const double x = x0 * std::cos(ty) + z1 * std::sin(ty);
        const double zz = z - x0 * std::sin(ty) + z1 * std::cos(ty);
        q[i] = cv::Point2f(static_cast<float>(f * x / zz + picture.width / 2),
                           static_cast<float>(f * y / zz + picture.height / 2));
    }
    return q;
}

// Darkens the picture left of the line from top to bottom (and a soft band to its right, of
// the given width) to the factor dark: the shadow of something standing beside the page.
inline void softShadow(cv::Mat &scene, cv::Point2f top, cv::Point2f bottom, float width, float dark)
{
    const cv::Point2f d = bottom - top;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    const cv::Point2f n(d.y / len, -d.x / len); // points left of the line (towards -x)
    for (int y = 0; y < scene.rows; ++y) {
        cv::Vec3b *p = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < scene.cols; ++x) {
            const float s
                = (cv::Point2f(static_cast<float>(x), static_cast<float>(y)) - top).dot(n);
            // s > 0: left of the line; the shadow fades out over width to its right.
            const float t = std::min(1.0f, std::max(0.0f, (s + width) / width));
            const float k = 1.0f - (1.0f - dark) * t * t * (3.0f - 2.0f * t);
            for (int c = 0; c < 3; ++c)
                p[x][c] = cv::saturate_cast<uchar>(p[x][c] * k);
        }
    }
}

// Darkens scene by the factor dark inside the band of the given width centred on the line
// through a and b; its edges fade over soft pixels (2 or 3: the hard edge of a near object,
// a hundred: a lamp arm far above). Desk and page alike: a shadow falls on both.
inline void shadowBand(cv::Mat &scene, cv::Point2f a, cv::Point2f b, float width, float soft,
                       float dark)
{
    const cv::Point2f d = b - a;
    const float len = std::sqrt(d.dot(d));
    const cv::Point2f n(-d.y / len, d.x / len);
    for (int y = 0; y < scene.rows; ++y) {
        cv::Vec3b *p = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < scene.cols; ++x) {
            const float s
                = std::fabs((cv::Point2f(static_cast<float>(x), static_cast<float>(y)) - a).dot(n));
            // t: 1 deep in the band, 0 outside it.
            const float t = std::min(1.0f, std::max(0.0f, (width / 2 + soft / 2 - s) / soft));
            const float k = 1.0f - (1.0f - dark) * t * t * (3.0f - 2.0f * t);
            for (int c = 0; c < 3; ++c)
                p[x][c] = cv::saturate_cast<uchar>(p[x][c] * k);
        }
    }
}

// The outline of a flat hand (palm, four fingers, thumb) filled with 255 into mask: the wrist
// at wrist, the fingers pointing at angle (degrees, 0 along +x), the palm length long.
inline void handMask(cv::Mat &mask, cv::Point2f wrist, float angle, float length)
{
    const float a = angle * static_cast<float>(CV_PI) / 180.0f;
    const cv::Point2f u(std::cos(a), std::sin(a)), v(-u.y, u.x);
    auto at = [&](float along, float across) {
        const cv::Point2f p = wrist + u * (along * length) + v * (across * length);
        return cv::Point(cvRound(p.x), cvRound(p.y));
    };
    cv::ellipse(mask, at(0.5f, 0.0f), cv::Size(cvRound(0.55f * length), cvRound(0.42f * length)),
                angle, 0, 360, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    // clang-format off
    const float fingers[4][2] = {{-0.27f, 0.78f}, {-0.09f, 0.95f}, {0.09f, 0.9f}, {0.26f, 0.68f}};
    // clang-format on
    for (const auto &f : fingers)
        cv::line(mask, at(0.85f, f[0] * 1.1f), at(0.85f + f[1], f[0] * 1.35f), cv::Scalar(255),
                 cvRound(0.17f * length), cv::LINE_AA);
    cv::line(mask, at(0.35f, -0.38f), at(0.85f, -0.85f), cv::Scalar(255), cvRound(0.2f * length),
             cv::LINE_AA);
    cv::line(mask, at(-0.6f, 0.0f), at(0.2f, 0.0f), cv::Scalar(255), cvRound(0.7f * length),
             cv::LINE_AA); // the wrist and forearm
}

// A hand held over the desk: its shadow (the outline blurred by soft pixels, darkening by
// dark) where shadowWrist puts it, and, when seen is true, the hand itself in skin tones at
// wrist (above the shadow, towards the light).
inline void handAndShadow(cv::Mat &scene, cv::Point2f wrist, cv::Point2f shadowWrist, float angle,
                          float length, float soft, float dark, bool seen)
{
    cv::Mat shadow = cv::Mat::zeros(scene.size(), CV_8UC1);
    handMask(shadow, shadowWrist, angle, length);
    const int k = 2 * cvRound(soft) + 1;
    cv::GaussianBlur(shadow, shadow, cv::Size(k, k), 0);
    for (int y = 0; y < scene.rows; ++y) {
        const uchar *m = shadow.ptr<uchar>(y);
        cv::Vec3b *p = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < scene.cols; ++x) {
            const float f = 1.0f - (1.0f - dark) * m[x] / 255.0f;
            for (int c = 0; c < 3; ++c)
                p[x][c] = cv::saturate_cast<uchar>(p[x][c] * f);
        }
    }
    if (!seen)
        return;
    cv::Mat hand = cv::Mat::zeros(scene.size(), CV_8UC1);
    handMask(hand, wrist, angle, length);
    cv::GaussianBlur(hand, hand, cv::Size(3, 3), 0);
    for (int y = 0; y < scene.rows; ++y) {
        const uchar *m = hand.ptr<uchar>(y);
        cv::Vec3b *p = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < scene.cols; ++x) {
            if (m[x] == 0)
                continue;
            const float w = m[x] / 255.0f;
            // Skin, lit from one side.
            const float lit = 0.8f + 0.2f * static_cast<float>(x) / scene.cols;
            const cv::Vec3f skin(118.0f * lit, 146.0f * lit, 196.0f * lit);
            for (int c = 0; c < 3; ++c)
                p[x][c] = cv::saturate_cast<uchar>(p[x][c] * (1.0f - w) + skin[c] * w);
        }
    }
}

// A phone lying on the desk: a dark body with a rim (dark grey, or bright metal), a black
// screen with a faint reflection, at centre turned by angle (degrees), size its outline.
inline void phone(cv::Mat &scene, cv::Point2f centre, cv::Size2f size, float angle,
                  cv::Scalar rim = cv::Scalar(78, 80, 84))
{
    auto fill = [&](cv::Size2f s, const cv::Scalar &colour) {
        cv::Point2f v[4];
        cv::RotatedRect(centre, s, angle).points(v);
        const std::vector<cv::Point> poly = { v[0], v[1], v[2], v[3] };
        cv::fillConvexPoly(scene, poly, colour, cv::LINE_AA);
    };
    fill(size + cv::Size2f(6, 6), cv::Scalar(20, 20, 22)); // its shadow on the desk
    fill(size, rim);
    fill(size - cv::Size2f(8, 8), cv::Scalar(30, 30, 33));
    fill(cv::Size2f(size.width * 0.86f, size.height * 0.9f), cv::Scalar(14, 14, 16)); // screen
    const float a = angle * static_cast<float>(CV_PI) / 180.0f;
    const cv::Point2f u(std::cos(a), std::sin(a)), v(-u.y, u.x);
    const cv::Point2f from = centre - u * (0.3f * size.width) - v * (0.35f * size.height);
    const cv::Point2f to = centre + u * (0.1f * size.width) - v * (0.05f * size.height);
    cv::line(scene, from, to, cv::Scalar(40, 40, 44), cvRound(0.12f * size.width), cv::LINE_AA);
}

// Things lying about on a desk, kept outside keepOut: sticky notes, pens, a cable, a mug's
// ring and the edge of a keyboard.
inline void clutter(cv::Mat &scene, const Quad &keepOut, cv::RNG &rng)
{
    std::vector<cv::Point> page;
    for (const cv::Point2f &p : keepOut)
        page.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::Mat forbidden = cv::Mat::zeros(scene.size(), CV_8UC1);
    cv::fillConvexPoly(forbidden, page, cv::Scalar(255));
    cv::dilate(forbidden, forbidden, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(61, 61)));
    cv::Mat layer = scene.clone();
    const int w = scene.cols, h = scene.rows;
    // Keyboard along the bottom-right: dark body, light key caps.
    const cv::Rect keyboard(w * 3 / 4, h * 4 / 5, w / 4, h / 5);
    cv::rectangle(layer, keyboard, cv::Scalar(40, 40, 42), cv::FILLED);
    for (int ky = keyboard.y + 8; ky + 20 < keyboard.br().y; ky += 28)
        for (int kx = keyboard.x + 8; kx + 20 < keyboard.br().x; kx += 28)
            cv::rectangle(layer, cv::Rect(kx, ky, 22, 20), cv::Scalar(200, 200, 205), cv::FILLED);
    for (int i = 0; i < 5; ++i) {
        const cv::Point c(rng.uniform(40, w - 40), rng.uniform(40, h - 40));
        const int s = rng.uniform(h / 14, h / 8);
        const cv::RotatedRect note(c, cv::Size2f(static_cast<float>(s), static_cast<float>(s)),
                                   static_cast<float>(rng.uniform(-30.0, 30.0)));
        cv::Point2f v[4];
        note.points(v);
        std::vector<cv::Point> poly(v, v + 4);
        const cv::Scalar colours[3]
            = { cv::Scalar(90, 235, 250), cv::Scalar(200, 140, 250), cv::Scalar(240, 240, 240) };
        cv::fillConvexPoly(layer, poly, colours[i % 3], cv::LINE_AA);
    }
    for (int i = 0; i < 4; ++i) { // pens and a cable
        const cv::Point a(rng.uniform(0, w), rng.uniform(0, h));
        const cv::Point b = a + cv::Point(rng.uniform(-h / 3, h / 3), rng.uniform(-h / 3, h / 3));
        cv::line(layer, a, b, i == 3 ? cv::Scalar(15, 15, 15) : cv::Scalar(180, 60, 20),
                 i == 3 ? 9 : 6, cv::LINE_AA);
    }
    cv::circle(layer, cv::Point(w / 8, h / 6), h / 12, cv::Scalar(60, 90, 140), 7,
               cv::LINE_AA); // mug ring
    layer.copyTo(scene, forbidden == 0);
}

struct RealDesk
{
    std::string name;
    cv::Mat picture;
    Quad page; // true corners: top-left, top-right, bottom-right, bottom-left
    bool mustFind; // the detectors' thresholds are made for this desk: the page must be found
    bool shaded; // part of the page lies in shade: only the box detector must find it
};

// The scenes, 1600 x 1200, drawn once (seeded).
inline const std::vector<RealDesk> &realDesks()
{
    static const std::vector<RealDesk> scenes = [] {
        const cv::Size size(1600, 1200);
        std::vector<RealDesk> out;
        cv::RNG rng(1309);
        auto a4 = [&](double scale, double tiltX, double tiltY, double yaw) {
            return photographed(size, 210 * scale, 297 * scale, tiltX, tiltY, yaw, 2000.0, 1900.0);
        };
        // Where a shadow falls: none, over the left quarter of the page (the shadow of
        // something beside it), over the far (top) side of desk and page with a long fade
        // (the room's shadow, a lamp in front), or over the far side of the page alone
        // (a page curling away from the light, a shadow held over the page), or over the
        // left of the page alone, up to the given share of its width.
        enum class Shade { None, Left, Far, FarPage, LeftPage };
        auto add = [&](const char *name, cv::Mat desk, const Quad &q, bool mustFind,
                       bool busy = false, Shade shade = Shade::None, float at = 0.0f,
                       float width = 0.0f, float dark = 1.0f) {
            const bool shaded = shade != Shade::None;
            if (busy)
                clutter(desk, q, rng);
            cv::Mat sheet = page(cv::Size(850, 1100), rng);
            if (shade == Shade::FarPage) // dark above the given share of its height
                softShadow(sheet, cv::Point2f(0.0f, at * sheet.rows),
                           cv::Point2f(static_cast<float>(sheet.cols), at * sheet.rows), width,
                           dark);
            else if (shade == Shade::LeftPage)
                softShadow(sheet, cv::Point2f(at * sheet.cols, 0.0f),
                           cv::Point2f(at * sheet.cols, static_cast<float>(sheet.rows)), width,
                           dark);
            place(desk, sheet, q);
            if (shade == Shade::Left) {
                // The shadow's edge crosses the page a quarter of the way in from its left side.
                const cv::Point2f top = q[0] + (q[1] - q[0]) * 0.25f;
                const cv::Point2f bottom = q[3] + (q[2] - q[3]) * 0.25f;
                softShadow(desk, top, bottom, 180.0f, 0.45f);
            } else if (shade == Shade::Far) {
                // Dark above the line across the page at the given share of its height,
                // fading out over width below it.
                const cv::Point2f left = q[0] + (q[3] - q[0]) * at;
                const cv::Point2f right = q[1] + (q[2] - q[1]) * at;
                softShadow(desk, left, right, width, dark);
            }
            out.push_back({ name, finish(desk, rng), q, mustFind, shaded });
        };
        // clang-format off
        add("dark_mat",    desk(size, rng, cv::Scalar(34, 36, 38), 0.3),       a4(3.0, -12, 18, 9),  true);
        add("dark_wood",   desk(size, rng),                                     a4(3.0, 18, 12, 4),   false);
        add("mid_grey",    desk(size, rng, cv::Scalar(68, 70, 70), 0.4),        a4(3.2, -15, 16, -7), true);
        add("light_wood",  desk(size, rng, cv::Scalar(135, 178, 208), 1.0),     a4(3.0, 20, -14, 6),  false);
        add("green_desk",  desk(size, rng, cv::Scalar(70, 128, 48), 0.5),       a4(3.1, -18, -12, 3), false);
        add("blue_desk",   desk(size, rng, cv::Scalar(150, 92, 40), 0.5),       a4(2.9, 12, 20, -5),  false);
        add("busy_desk",   desk(size, rng, cv::Scalar(38, 62, 95), 2.5),        a4(2.6, 16, -10, 8),  false, true);
        add("shadow_side", desk(size, rng),                                     a4(3.1, -14, 15, -4), true,  false, Shade::Left);
        add("fills_view",  desk(size, rng),                                     a4(3.8, 10, 8, 5),    false);
        add("shaded_far",  desk(size, rng, cv::Scalar(84, 86, 86), 0.4),        a4(3.1, -16, 10, 5),  true,  false, Shade::FarPage, 0.0f, 500.0f, 0.5f);
        add("curled_far",  desk(size, rng, cv::Scalar(80, 82, 82), 0.6),        a4(3.0, -12, -14, -6), true, false, Shade::FarPage, 0.15f, 350.0f, 0.48f);
        add("lamp_far",    desk(size, rng, cv::Scalar(80, 82, 82), 0.6),        a4(3.0, 14, 12, 8),   true,  false, Shade::Far, 0.3f, 260.0f, 0.5f);
        add("shaded_mat",  desk(size, rng, cv::Scalar(34, 36, 38), 0.3),       a4(3.2, -10, -16, -3), true, false, Shade::Far, 0.1f, 400.0f, 0.42f);
        add("shade_across", desk(size, rng, cv::Scalar(80, 82, 82), 0.4),      a4(3.1, -14, 12, -4), false, false, Shade::LeftPage, 0.35f, 120.0f, 0.5f);
        add("deep_shade",  desk(size, rng, cv::Scalar(80, 82, 82), 0.4),       a4(3.1, 12, 14, 5),   false, false, Shade::LeftPage, 0.45f, 300.0f, 0.35f);
        add("light_shaded", desk(size, rng, cv::Scalar(135, 178, 208), 1.0),   a4(3.0, -18, 10, -5), false, false, Shade::FarPage, 0.0f, 500.0f, 0.5f);
        // clang-format on
        return out;
    }();
    return scenes;
}

// The largest distance between corresponding corners of a and b, b taken from where it
// matches a best (any starting corner, either direction).
inline double cornerError(const cv::Point2f *a, const cv::Point2f *b)
{
    double best = 1e30;
    for (int dir = -1; dir <= 1; dir += 2) {
        for (int s = 0; s < 4; ++s) {
            double worst = 0.0;
            for (int i = 0; i < 4; ++i)
                worst = std::max(worst, cv::norm(a[i] - b[((s + dir * i) % 4 + 4) % 4]));
            best = std::min(best, worst);
        }
    }
    return best;
}

// Distance of got (four corners around a box) from the page's own minimum-area rectangle,
// the truth for the box detectors. That rectangle has a side along one of the page's sides;
// a page in perspective has rectangles along two or more sides with nearly the same area,
// and a detector may find any of them: each within 2 % of the smallest area counts.
inline double boxError(const Quad &page, const cv::Point2f *got)
{
    struct Candidate
    {
        double area;
        cv::Point2f corners[4];
    };
    std::vector<Candidate> candidates;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f side = page[(i + 1) % 4] - page[i];
        const cv::Point2f u = side / std::sqrt(side.dot(side));
        const cv::Point2f v(-u.y, u.x);
        float lo[2] = { 1e30f, 1e30f }, hi[2] = { -1e30f, -1e30f };
        for (const cv::Point2f &p : page) {
            lo[0] = std::min(lo[0], p.dot(u));
            hi[0] = std::max(hi[0], p.dot(u));
            lo[1] = std::min(lo[1], p.dot(v));
            hi[1] = std::max(hi[1], p.dot(v));
        }
        candidates.push_back({ static_cast<double>(hi[0] - lo[0]) * (hi[1] - lo[1]),
                               { u * lo[0] + v * lo[1], u * hi[0] + v * lo[1],
                                 u * hi[0] + v * hi[1], u * lo[0] + v * hi[1] } });
    }
    double smallest = 1e300;
    for (const Candidate &c : candidates)
        smallest = std::min(smallest, c.area);
    double error = 1e300;
    for (const Candidate &c : candidates)
        if (c.area <= 1.02 * smallest)
            error = std::min(error, cornerError(c.corners, got));
    return error;
}

// The largest distance of ordered corners (bottom-left, top-left, top-right, bottom-right,
// as the quadrilateral finder reports them) from the page's.
inline double orderedError(const Quad &page, const cv::Point *quad)
{
    const cv::Point2f want[4] = { page[3], page[0], page[1], page[2] };
    double worst = 0.0;
    for (int i = 0; i < 4; ++i)
        worst = std::max(worst, cv::norm(cv::Point2f(quad[i]) - want[i]));
    return worst;
}

} // namespace deskscene
