// Synthetic desk scenes for the document tests and benchmarks: a textured desk, pages with
// printed text lines warped onto it, uneven light, sensor noise and JPEG compression.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <string>
#include <vector>

namespace deskscene {

using Quad = std::array<cv::Point2f, 4>; // top-left, top-right, bottom-right, bottom-left

// Wood-like desk: dark brown (or the given base colour, e.g. a grey desk mat) with
// low-frequency blotches and fine grain along x; texture scales both.
inline cv::Mat desk(cv::Size size, cv::RNG &rng, cv::Scalar base = cv::Scalar(38, 62, 95),
                    double texture = 1.0)
{
    cv::Mat blotch(std::max(2, size.height / 64), std::max(2, size.width / 64), CV_32F);
    rng.fill(blotch, cv::RNG::UNIFORM, -18.0 * texture, 18.0 * texture);
    cv::resize(blotch, blotch, size, 0, 0, cv::INTER_CUBIC);
    cv::Mat grain(size.height, std::max(2, size.width / 24), CV_32F);
    rng.fill(grain, cv::RNG::NORMAL, 0.0, 9.0 * texture);
    cv::resize(grain, grain, size, 0, 0, cv::INTER_LINEAR);
    cv::Mat light = blotch + grain;
    cv::Mat out(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        const float *l = light.ptr<float>(y);
        cv::Vec3b *o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < size.width; ++x)
            o[x] = cv::Vec3b(cv::saturate_cast<uchar>(base[0] + l[x]),
                             cv::saturate_cast<uchar>(base[1] + l[x]),
                             cv::saturate_cast<uchar>(base[2] + l[x]));
    }
    return out;
}

// A flat page of the given size: off-white paper with a margin and lines of dark "words".
inline cv::Mat page(cv::Size size, cv::RNG &rng, cv::Scalar paper = cv::Scalar(232, 238, 240))
{
    cv::Mat out(size, CV_8UC3, paper);
    const int margin = size.width / 10;
    const int lineHeight = std::max(6, size.height / 40);
    for (int y = margin; y + lineHeight < size.height - margin; y += 2 * lineHeight) {
        int x = margin;
        while (x < size.width - margin) {
            const int w = rng.uniform(lineHeight, 5 * lineHeight);
            const int end = std::min(x + w, size.width - margin);
            cv::rectangle(out, cv::Point(x, y), cv::Point(end, y + lineHeight * 2 / 3),
                          cv::Scalar(40, 40, 45), cv::FILLED);
            x = end + lineHeight;
        }
    }
    return out;
}

// A page of typeset text: a heading, paragraphs set in several Hershey faces and sizes
// (ragged right, first lines indented), an italic caption and small print at the foot.
inline cv::Mat typesetPage(cv::Size size, cv::RNG &rng,
                           cv::Scalar paper = cv::Scalar(228, 234, 238))
{
    static const char *const kWords[]
        = { "the",     "survey",  "of",       "northern",  "coast",   "took",     "three",
            "summers", "and",     "charts",   "were",      "drawn",   "again",    "each",
            "winter",  "as",      "depth",    "soundings", "checked", "against",  "old",
            "tables",  "where",   "shore",    "bent",      "inward",  "boats",    "kept",
            "deeper",  "channel", "clerk",    "wrote",     "bearing", "stations", "cliffs",
            "copper",  "bolt",    "measured", "twice",     "with",    "chain",    "wire" };
    constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    cv::Mat out(size, CV_8UC3, paper);
    const cv::Scalar ink(38, 36, 36);
    const double k = size.width / 850.0; // sizes below are for a page 850 pixels wide
    const int left = cvRound(70 * k), right = size.width - cvRound(70 * k);
    const int bottom = size.height - cvRound(80 * k);
    int y = cvRound(90 * k);
    auto line = [&](const std::string &text, int x, int font, double scale, int thick) {
        cv::putText(out, text, cv::Point(x, y), font, scale, ink, thick, cv::LINE_AA);
    };
    line("Soundings of the Outer Channel", left, cv::FONT_HERSHEY_TRIPLEX, 1.25 * k,
         std::max(1, cvRound(2 * k)));
    y += cvRound(50 * k);
    // Paragraphs: face, scale, thickness, line height (before the page's scale).
    // clang-format off
    const struct { int font; double scale; int thick; int lead; int lines; } kParagraphs[] = {
        {cv::FONT_HERSHEY_COMPLEX,       0.55, 1, 24, 7},
        {cv::FONT_HERSHEY_SIMPLEX,       0.50, 1, 22, 6},
        {cv::FONT_HERSHEY_DUPLEX,        0.60, 1, 26, 5},
        {cv::FONT_HERSHEY_COMPLEX_SMALL, 0.85, 1, 21, 8},
        {cv::FONT_HERSHEY_TRIPLEX,       0.48, 1, 22, 6},
        {cv::FONT_HERSHEY_PLAIN,         1.05, 1, 19, 9},
    };
    // clang-format on
    for (int p = 0; y < bottom; p = (p + 1) % 6) {
        const auto &f = kParagraphs[p];
        const double scale = f.scale * k;
        const int thick = std::max(1, cvRound(f.thick * k));
        const int lead = cvRound(f.lead * k);
        for (int l = 0; l < f.lines && y < bottom; ++l) {
            std::string text;
            int x = left + (l == 0 ? cvRound(28 * k) : 0);
            while (true) {
                const std::string next
                    = (text.empty() ? "" : text + " ") + kWords[rng.uniform(0, kWordCount)];
                int base = 0;
                if (x + cv::getTextSize(next, f.font, scale, thick, &base).width > right)
                    break;
                text = next;
            }
            // The last line of a paragraph stops short.
            if (l + 1 == f.lines)
                text = text.substr(0, text.size() * 2 / 3);
            line(text, x, f.font, scale, thick);
            y += lead;
        }
        y += cvRound(14 * k);
        if (p == 2 && y < bottom) {
            line("Fig. 3  Stations set out along the cliffs", left + cvRound(40 * k),
                 cv::FONT_HERSHEY_COMPLEX | cv::FONT_ITALIC, 0.5 * k, 1);
            y += cvRound(34 * k);
        }
    }
    y = size.height - cvRound(40 * k);
    line("page 113", size.width / 2 - cvRound(30 * k), cv::FONT_HERSHEY_PLAIN, 0.9 * k, 1);
    return out;
}

// Draws page onto scene so that its corners land on quad (top-left first, clockwise).
inline void place(cv::Mat &scene, const cv::Mat &pg, const Quad &quad)
{
    const cv::Point2f from[4] = { { 0.0f, 0.0f },
                                  { static_cast<float>(pg.cols), 0.0f },
                                  { static_cast<float>(pg.cols), static_cast<float>(pg.rows) },
                                  { 0.0f, static_cast<float>(pg.rows) } };
    const cv::Mat M = cv::getPerspectiveTransform(from, quad.data());
    cv::Mat warped;
    cv::warpPerspective(pg, warped, M, scene.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat mask(pg.size(), CV_8UC1, cv::Scalar(255));
    cv::warpPerspective(mask, mask, M, scene.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    // Anti-aliased edge: blend by the warped mask.
    for (int y = 0; y < scene.rows; ++y) {
        const uchar *m = mask.ptr<uchar>(y);
        const cv::Vec3b *w = warped.ptr<cv::Vec3b>(y);
        cv::Vec3b *s = scene.ptr<cv::Vec3b>(y);
        for (int x = 0; x < scene.cols; ++x) {
            if (m[x] == 0)
                continue;
            const float a = m[x] / 255.0f;
            for (int c = 0; c < 3; ++c)
                s[x][c] = cv::saturate_cast<uchar>(w[x][c] * a + s[x][c] * (1.0f - a));
        }
    }
}

// Uneven light (brighter towards one corner), Gaussian sensor noise, JPEG at quality 85.
// Worked band by band of rows, the noise drawn in the same order as over the whole picture:
// float copies of a whole camera picture would be new memory on every call.
inline cv::Mat finish(const cv::Mat &scene, cv::RNG &rng, double noise = 4.0)
{
    cv::Mat out(scene.size(), CV_8UC3);
    cv::Mat f, n;
    const int band = 64;
    for (int y0 = 0; y0 < scene.rows; y0 += band) {
        const cv::Range rows(y0, std::min(scene.rows, y0 + band));
        scene.rowRange(rows).convertTo(f, CV_32FC3);
        for (int y = rows.start; y < rows.end; ++y) {
            cv::Vec3f *p = f.ptr<cv::Vec3f>(y - rows.start);
            for (int x = 0; x < f.cols; ++x) {
                const float shade = 0.82f
                    + 0.18f * (static_cast<float>(x) / f.cols)
                        * (1.0f - 0.5f * static_cast<float>(y) / scene.rows);
                p[x] *= shade;
            }
        }
        n.create(f.size(), CV_32FC3);
        rng.fill(n, cv::RNG::NORMAL, 0.0, noise);
        f += n;
        cv::Mat outRows = out.rowRange(rows);
        f.convertTo(outRows, CV_8UC3);
    }
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", out, jpeg, { cv::IMWRITE_JPEG_QUALITY, 85 });
    return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

// A rectangle of the given size rotated by angle (degrees) about centre, as a quad.
inline Quad rotatedRect(cv::Point2f centre, cv::Size2f size, float angle)
{
    cv::Point2f p[4];
    cv::RotatedRect(centre, size, angle)
        .points(p); // bottom-left, top-left, top-right, bottom-right
    return { p[1], p[2], p[3], p[0] };
}

// One page on a desk, finished.
inline cv::Mat singlePage(cv::Size size, const Quad &quad, cv::RNG &rng)
{
    cv::Mat scene = desk(size, rng);
    place(scene, page(cv::Size(850, 1100), rng), quad);
    return finish(scene, rng);
}

} // namespace deskscene
