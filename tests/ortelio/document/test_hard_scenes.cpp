// Scenes that fooled the document detectors into confident wrong answers: a shadow band
// lying across the page, a phone over the page's edge, a hand's shadow over a corner,
// keystoned pages, and plain pages on the lighter desks. Each class has its own table of
// 1920 x 1080 photographs of typeset pages (perspective, uneven light, noise, JPEG). A
// refusal counts as right; a success more than 20 pixels from the page's corners is wrong.
// The tables are printed.
#include "realdesks.h"

#include "document/correctfun.h"
#include "ortelio/ortelio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using deskscene::Quad;

const cv::Size kSize(1920, 1080);
constexpr double kTolerance = 20.0; // corner error, source pixels

struct Scene
{
    std::string name;
    cv::Mat picture;
    Quad page; // true corners: top-left, top-right, bottom-right, bottom-left
};

// An A4 page, scale source pixels per millimetre, seen by a desk camera of the given focal
// length 2000 / 1900 focal lengths away, turned and tilted as given.
Quad a4(double scale, double tiltX, double tiltY, double yaw, cv::Point2f shift = { 0, 0 },
        double focal = 1900.0)
{
    const double k = focal / 1900.0;
    Quad q = deskscene::photographed(kSize, 210 * scale * k, 297 * scale * k, tiltX, tiltY, yaw,
                                     2000.0 * k, focal);
    for (cv::Point2f &p : q)
        p += shift;
    return q;
}

// clang-format off
const cv::Scalar kMidGrey(88, 90, 90), kWood(60, 98, 140), kDark(34, 36, 38), kWhite(214, 216, 218),
    kDarkWood(38, 62, 95);
// clang-format on

// A typeset page on the desk; extra draws shadows or things over desk and page before the
// picture is finished.
Scene compose(const std::string &name, cv::Scalar deskColour, double texture, const Quad &q,
              cv::RNG &rng, const std::function<void(cv::Mat &)> &extra = nullptr)
{
    cv::Mat scene = deskscene::desk(kSize, rng, deskColour, texture);
    deskscene::place(scene, deskscene::typesetPage(cv::Size(850, 1202), rng), q);
    if (extra)
        extra(scene);
    return { name, deskscene::finish(scene, rng), q };
}

enum class Verdict { Right, Refused, Wrong };

const char *verdictName(Verdict v)
{
    return v == Verdict::Right ? "right" : v == Verdict::Refused ? "refused" : "WRONG";
}

struct Row
{
    Verdict verdict;
    int code;
    double error; // when a result was reported
};

// Runs detect over the scenes, prints the table, and fails on every wrong success.
void runTable(const char *title, const std::vector<Scene> &scenes,
              const std::function<Row(const Scene &)> &detect)
{
    int counts[3] = {};
    std::printf("\n%s\n  %-26s %-8s %5s %10s\n", title, "scene", "result", "code", "error");
    for (const Scene &s : scenes) {
        const Row r = detect(s);
        ++counts[static_cast<int>(r.verdict)];
        if (r.verdict == Verdict::Refused)
            std::printf("  %-26s %-8s %5d %10s\n", s.name.c_str(), verdictName(r.verdict), r.code,
                        "-");
        else
            std::printf("  %-26s %-8s %5d %7.1f px\n", s.name.c_str(), verdictName(r.verdict),
                        r.code, r.error);
        EXPECT_NE(r.verdict, Verdict::Wrong)
            << title << ": " << s.name << ", corners " << r.error << " px off";
    }
    std::printf("  right %d, refused %d, wrong %d\n", counts[0], counts[1], counts[2]);
    std::fflush(stdout);
}

Row judge(int code, bool reported, double error)
{
    if (!reported)
        return { Verdict::Refused, code, 0.0 };
    return { error <= kTolerance ? Verdict::Right : Verdict::Wrong, code, error };
}

Row borderRow(const Scene &s)
{
    float r[9];
    const int code
        = findDOCBorder(s.picture, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8]);
    if (code != 0)
        return judge(code, false, 0.0);
    const cv::Point2f got[4] = { { r[1], r[2] }, { r[3], r[4] }, { r[7], r[8] }, { r[5], r[6] } };
    return judge(code, true, deskscene::boxError(s.page, got));
}

// Every reported box whose centre lies on the page must be the page.
Row multiRow(const Scene &s)
{
    int count = 0;
    float f[9][10];
    const int code = findDOCMultiBorder(s.picture, &count, f[0], f[1], f[2], f[3], f[4], f[5], f[6],
                                        f[7], f[8]);
    const std::vector<cv::Point2f> page(s.page.begin(), s.page.end());
    bool onPage = false;
    double worst = 0.0;
    for (int k = 0; code == 0 && k < count; ++k) {
        const cv::Point2f got[4] = {
            { f[1][k], f[2][k] }, { f[3][k], f[4][k] }, { f[7][k], f[8][k] }, { f[5][k], f[6][k] }
        };
        const cv::Point2f centre = (got[0] + got[1] + got[2] + got[3]) * 0.25f;
        if (cv::pointPolygonTest(page, centre, false) < 0)
            continue;
        onPage = true;
        worst = std::max(worst, deskscene::boxError(s.page, got));
    }
    return judge(code, onPage, worst);
}

Row quadRow(const Scene &s)
{
    cv::Point quad[4];
    const int code = findQuad(s.picture, quad);
    return judge(code, code == 0, code == 0 ? deskscene::orderedError(s.page, quad) : 0.0);
}

// The corrected page: its corners (the same correction hands them out) and its proportion,
// height over width, within 4 % of the page's (as in the correction's quality table: the
// camera's focal length, which the proportion depends on, is estimated).
Row correctRow(const Scene &s, double heightOverWidth)
{
    cv::Mat out;
    const int code = CorrectQuadAuto(s.picture, out);
    if (code != 0)
        return judge(code, false, 0.0);
    cv::Point quad[4];
    EXPECT_FALSE(CorrectFun().rectCorrect(s.picture, quad).empty()) << s.name;
    Row r = judge(code, true, deskscene::orderedError(s.page, quad));
    const double proportion = static_cast<double>(out.rows) / out.cols;
    if (std::fabs(proportion - heightOverWidth) > 0.04 * heightOverWidth) {
        std::printf("  %s: corrected height / width %.3f, the page's %.3f\n", s.name.c_str(),
                    proportion, heightOverWidth);
        r.verdict = Verdict::Wrong;
    }
    return r;
}

// --- shadow bands ---------------------------------------------------------------------------

// A band of shade across page and desk (a lamp's arm, a ruler held above): across the
// middle or over one end, square to the page or slanting, with soft or hard edges, on the
// mid-grey and wooden desks where shaded paper is as dark as the desk, and on a dark desk.
const std::vector<Scene> &shadowBandScenes()
{
    static const std::vector<Scene> scenes = [] {
        cv::RNG rng(6801);
        std::vector<Scene> out;
        // clang-format off
        const struct { const char *desk; cv::Scalar colour; double texture; } desks[] = {
            {"grey", kMidGrey, 0.4}, {"wood", kWood, 1.0}, {"dark", kDark, 0.3},
        };
        // at: the band's centre along the page's height; slant: degrees off square; width
        // and soft in source pixels.
        const struct { const char *name; float at, slant, width, soft, dark; } bands[] = {
            {"middle_soft",  0.50f,  0.0f, 170.0f, 60.0f, 0.50f},
            {"middle_hard",  0.45f,  4.0f, 130.0f,  3.0f, 0.48f},
            {"top_soft",     0.15f, -3.0f, 300.0f, 80.0f, 0.52f},
            {"lower_slant",  0.70f, 14.0f, 150.0f, 25.0f, 0.45f},
            {"bottom_hard",  0.88f,  2.0f, 200.0f,  4.0f, 0.50f},
            {"deep_middle",  0.55f, -6.0f, 220.0f, 10.0f, 0.36f},
            {"wide_slant",   0.40f, -20.0f, 260.0f, 40.0f, 0.48f},
        };
        // clang-format on
        int k = 0;
        for (const auto &d : desks) {
            for (const auto &b : bands) {
                const Quad q = a4(2.45, -10 + 4 * (k % 3), 8 - 5 * (k % 4), -6 + 3 * (k % 5),
                                  cv::Point2f(static_cast<float>(-120 + 60 * (k % 5)), 0.0f));
                ++k;
                out.push_back(compose(
                    std::string(b.name) + "_" + d.desk, d.colour, d.texture, q, rng,
                    [&](cv::Mat &scene) {
                        const cv::Point2f left = q[0] + (q[3] - q[0]) * b.at;
                        const cv::Point2f right = q[1] + (q[2] - q[1]) * b.at;
                        const cv::Point2f mid = (left + right) * 0.5f;
                        const float a = b.slant * static_cast<float>(CV_PI) / 180;
                        const cv::Point2f d0 = right - left;
                        const cv::Point2f d1(d0.x * std::cos(a) - d0.y * std::sin(a),
                                             d0.x * std::sin(a) + d0.y * std::cos(a));
                        deskscene::shadowBand(scene, mid - d1, mid + d1, b.width, b.soft, b.dark);
                    }));
            }
        }
        return out;
    }();
    return scenes;
}

TEST(HardScenes, ShadowBandAcrossThePageFindDocBorder)
{
    runTable("findDOCBorder, shadow band across the page", shadowBandScenes(), borderRow);
}

TEST(HardScenes, ShadowBandAcrossThePageFindDocMultiBorder)
{
    runTable("findDOCMultiBorder, shadow band across the page", shadowBandScenes(), multiRow);
}

// --- a phone over the page's edge -----------------------------------------------------------

const std::vector<Scene> &phoneScenes()
{
    static const std::vector<Scene> scenes = [] {
        cv::RNG rng(6802);
        std::vector<Scene> out;
        // clang-format off
        // along: where on the side (0..1), side: 0 left, 1 right, 2 bottom; over: share of the
        // phone on the page.
        const struct { const char *name; int side; float along, over, angle; cv::Scalar desk; double texture; bool metal; } cases[] = {
            {"left_grey",        0, 0.55f, 0.5f,  12.0f, kMidGrey, 0.4, false},
            {"right_grey",       1, 0.40f, 0.45f, -8.0f, kMidGrey, 0.4, false},
            {"bottom_grey",      2, 0.50f, 0.5f,  80.0f, kMidGrey, 0.4, false},
            {"right_low_grey",   1, 0.80f, 0.6f,  25.0f, kMidGrey, 0.4, false},
            {"left_wood",        0, 0.30f, 0.4f,  -5.0f, kWood,    1.0, false},
            {"bottom_dark",      2, 0.35f, 0.5f,  95.0f, kDark,    0.3, false},
            {"metal_left_grey",  0, 0.50f, 0.35f,  6.0f, kMidGrey, 0.4, true},
            {"metal_right_grey", 1, 0.60f, 0.3f,  -4.0f, kMidGrey, 0.4, true},
            {"metal_bottom_grey", 2, 0.40f, 0.3f, 88.0f, kMidGrey, 0.4, true},
            {"metal_left_dark",  0, 0.45f, 0.3f,  10.0f, kDark,    0.3, true},
        };
        // clang-format on
        int k = 0;
        for (const auto &c : cases) {
            const Quad q = a4(2.45, 8 - 4 * (k % 4), -6 + 5 * (k % 3), 5 - 3 * (k % 4));
            ++k;
            out.push_back(compose(c.name, c.desk, c.texture, q, rng, [&](cv::Mat &scene) {
                // The side's two corners, and its outward normal.
                const int from[3] = { 3, 1, 2 }, to[3] = { 0, 2, 3 };
                const cv::Point2f a = q[from[c.side]], b = q[to[c.side]];
                const cv::Point2f centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
                const cv::Point2f on = a + (b - a) * c.along;
                const cv::Point2f d = b - a;
                cv::Point2f n = cv::Point2f(-d.y, d.x) * (1.0f / std::sqrt(d.dot(d)));
                if (n.dot(on - centre) < 0)
                    n = -n;
                const cv::Size2f size(150, 300);
                const float reach = 0.5f * size.height;
                deskscene::phone(scene, on + n * (reach * (1.0f - 2.0f * c.over)), size,
                                 c.angle + std::atan2(n.y, n.x) * 180.0f / static_cast<float>(CV_PI)
                                     - 90.0f,
                                 c.metal ? cv::Scalar(188, 190, 194) : cv::Scalar(78, 80, 84));
            }));
        }
        return out;
    }();
    return scenes;
}

TEST(HardScenes, PhoneOverThePageEdgeFindDocBorder)
{
    runTable("findDOCBorder, a phone over the page's edge", phoneScenes(), borderRow);
}

// --- a hand's shadow over a corner ----------------------------------------------------------

const std::vector<Scene> &handShadowScenes()
{
    static const std::vector<Scene> scenes = [] {
        cv::RNG rng(6803);
        std::vector<Scene> out;
        // clang-format off
        // corner: 0 top-left .. 3 bottom-left; soft: the shadow's blur; seen: the hand itself
        // is in the picture; length: the palm's; out: the shadow's wrist beyond the corner,
        // in palm lengths.
        const struct { const char *name; int corner; float soft, dark; bool seen; cv::Scalar desk; float length, out; } cases[] = {
            {"top_right_soft",     1, 40.0f, 0.45f, false, kDark,     150.0f, 0.6f},
            {"top_right_hard",     1,  4.0f, 0.40f, false, kDark,     150.0f, 0.6f},
            {"bottom_right_seen",  2, 25.0f, 0.45f, true,  kDark,     150.0f, 0.6f},
            {"bottom_left_soft",   3, 45.0f, 0.42f, false, kDark,     150.0f, 0.6f},
            {"top_left_hard",      0,  6.0f, 0.42f, true,  kDark,     150.0f, 0.6f},
            {"bottom_right_wood",  2, 20.0f, 0.40f, false, kDarkWood, 150.0f, 0.6f},
            {"top_right_wood",     1, 10.0f, 0.45f, true,  kDarkWood, 150.0f, 0.6f},
            {"bottom_left_hard",   3,  3.0f, 0.38f, false, kDark,     150.0f, 0.6f},
            {"top_right_deep",     1, 15.0f, 0.28f, false, kDark,     230.0f, 0.1f},
            {"bottom_left_deep",   3, 30.0f, 0.25f, false, kDark,     240.0f, 0.0f},
            {"top_left_deep_seen", 0,  8.0f, 0.30f, true,  kDark,     220.0f, 0.2f},
            {"bottom_right_deep",  2, 50.0f, 0.30f, false, kDarkWood, 250.0f, 0.1f},
        };
        // clang-format on
        int k = 0;
        for (const auto &c : cases) {
            const Quad q = a4(2.45, -9 + 5 * (k % 4), 7 - 4 * (k % 3), 4 - 3 * (k % 3));
            ++k;
            out.push_back(compose(c.name, c.desk, 0.3, q, rng, [&](cv::Mat &scene) {
                // The hand reaches in from outside the corner, its fingers over the page.
                const cv::Point2f centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
                const cv::Point2f out = q[c.corner] - centre;
                const float len = std::sqrt(out.dot(out));
                const cv::Point2f u = out * (1.0f / len);
                const float length = c.length;
                const cv::Point2f shadowWrist = q[c.corner] + u * (c.out * length);
                const float angle = std::atan2(-u.y, -u.x) * 180.0f / static_cast<float>(CV_PI);
                deskscene::handAndShadow(scene,
                                         shadowWrist + cv::Point2f(-60.0f, -70.0f) + u * 140.0f,
                                         shadowWrist, angle, length, c.soft, c.dark, c.seen);
            }));
        }
        return out;
    }();
    return scenes;
}

TEST(HardScenes, HandShadowOverACornerFindQuad)
{
    runTable("findQuad, a hand's shadow over a corner", handShadowScenes(), quadRow);
}

TEST(HardScenes, HandShadowOverACornerCorrectQuadAuto)
{
    runTable("CorrectQuadAuto, a hand's shadow over a corner", handShadowScenes(),
             [](const Scene &s) { return correctRow(s, 297.0 / 210.0); });
}

// --- keystoned pages ------------------------------------------------------------------------

// A4 pages tilted towards or away from the camera about one axis (the sides converge to one
// vanishing point, the others stay parallel), on a dark desk, seen through lenses of focal
// length 1500 to 2400 pixels (66 to 44 degrees across 1920 pixels).
const std::vector<Scene> &keystoneScenes()
{
    static const std::vector<Scene> scenes = [] {
        cv::RNG rng(6804);
        std::vector<Scene> out;
        // clang-format off
        const struct { const char *name; double tiltX, tiltY, yaw, focal; } cases[] = {
            {"tilt_away_18",   18, 0, 0, 1900}, {"tilt_toward_15", -15, 0, 0, 1900},
            {"tilt_away_25",   25, 0, 1, 1900}, {"sideways_20",      0, 20, 0, 1900},
            {"tilt_22_turned", 22, 0, 3, 1900}, {"tilt_12",         12, 1, -1, 1900},
            {"wide_lens_16",   16, 0, 2, 1500}, {"wide_sideways_15", 0, 15, -2, 1500},
            {"long_lens_20",   20, 0, -2, 2400}, {"long_toward_18", -18, 1, 0, 2400},
        };
        // clang-format on
        for (const auto &c : cases)
            out.push_back(compose(c.name, kDark, 0.3,
                                  a4(2.4, c.tiltX, c.tiltY, c.yaw, { 0, 0 }, c.focal), rng));
        return out;
    }();
    return scenes;
}

TEST(HardScenes, KeystonedPagesCorrectQuadAuto)
{
    runTable("CorrectQuadAuto, keystoned A4 pages (proportion within 4 %)", keystoneScenes(),
             [](const Scene &s) { return correctRow(s, 297.0 / 210.0); });
}

TEST(HardScenes, KeystonedPagesCorrectQuadToTheirCorners)
{
    for (const Scene &s : keystoneScenes()) {
        cv::Point corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = cv::Point(cvRound(s.page[i].x), cvRound(s.page[i].y));
        cv::Mat out;
        ASSERT_EQ(CorrectQuad(s.picture, out, corners), 0) << s.name;
        EXPECT_NEAR(static_cast<double>(out.rows) / out.cols, 297.0 / 210.0, 0.04 * 297.0 / 210.0)
            << s.name;
    }
}

// --- plain pages on lighter desks -----------------------------------------------------------

// The quadrilateral finder's thresholds assume a dark desk: on grey, wooden and white desks
// it may refuse, but what it reports must be the page.
const std::vector<Scene> &lighterDeskScenes()
{
    static const std::vector<Scene> scenes = [] {
        cv::RNG rng(6805);
        std::vector<Scene> out;
        // clang-format off
        const struct { const char *desk; cv::Scalar colour; double texture; } desks[] = {
            {"grey", kMidGrey, 0.4}, {"wood", kWood, 1.0}, {"white", kWhite, 0.3},
        };
        // clang-format on
        int k = 0;
        for (const auto &d : desks)
            for (int i = 0; i < 3; ++i, ++k)
                out.push_back(compose(std::string("plain_") + d.desk + "_" + std::to_string(i),
                                      d.colour, d.texture,
                                      a4(2.4, -12 + 9 * i, 10 - 8 * i, -5 + 4 * i), rng));
        return out;
    }();
    return scenes;
}

TEST(HardScenes, PlainPagesOnLighterDesksFindQuad)
{
    runTable("findQuad, plain pages on grey, wooden and white desks", lighterDeskScenes(), quadRow);
}

TEST(HardScenes, PlainPagesOnLighterDesksFindDocBorder)
{
    runTable("findDOCBorder, plain pages on grey, wooden and white desks", lighterDeskScenes(),
             borderRow);
}

} // namespace
