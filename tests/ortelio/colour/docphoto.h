// Document-camera photos of a page of real typeset text (Liberation Serif, justified) under
// the light a desk really has: a lamp's gradient, low light, warm light, vignetting, a JPEG
// of quality 60. The page (or a card) lies in mild perspective on a wooden desk, a red seal
// stamped over its print if asked; the set words are the truth that text recognition of the
// result is compared with. Each photo is drawn from its seed alone.
#pragma once

#include "../book/realtext.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace docphoto {

enum class Light { Even, Lamp, Low, Warm, Vignette, Jpeg60, Card };

struct Photo
{
    cv::Mat photo; // 8UC3
    std::string text; // the words set, one line of text per printed line, "\n" between
    cv::Mat page; // 8UC1, 255 on the page
    cv::Mat ink; // 8UC1, 255 where the print lies
    cv::Mat plain; // 8UC1, 255 on bare paper: 12 pixels or more from print, pictures and edges
    cv::Mat seal; // 8UC1, 255 on the seal's red ink where no print lies under it (or empty)
};

// What lies on the desk besides the light: Light::Card is a card under the lamp, and any
// light can fall on a card or on a page stamped with a red seal.
struct Extras
{
    bool card = false;
    bool seal = false;
};

inline const char *bodyText()
{
    return "Every station along the coast was visited again in the spring, and the keepers "
           "reported the state of the marks, the height of the tide at noon and the direction "
           "of the wind. The letters came by the weekly boat and were copied into the ledger "
           "before the clerk sorted them by district. A few of the older charts showed rocks "
           "that no one had seen for fifty years; these were struck out only after two crews "
           "had sounded the place in calm weather and found clear water over sand. ";
}

// Sets text into page (8UC3) from y on, in lines no wider than x1 - x0; returns the lines.
inline std::vector<std::string> setLines(cv::Mat &page, const std::string &text, int x0, int x1,
                                         int y, int yEnd, int size, int lead)
{
    realtext::Fonts &fonts = realtext::Fonts::instance();
    std::lock_guard<std::mutex> hold(fonts.lock);
    const std::vector<std::string> words = realtext::words(text);
    std::vector<std::string> lines;
    size_t next = 0;
    const int space = realtext::textWidth(*fonts.serif, " ", size);
    while (y < yEnd && next < words.size()) {
        std::string line;
        int used = 0;
        while (next < words.size()) {
            const int w = realtext::textWidth(*fonts.serif, words[next], size);
            if (!line.empty() && used + space + w > x1 - x0)
                break;
            used += (line.empty() ? 0 : space) + w;
            line += (line.empty() ? "" : " ") + words[next];
            ++next;
        }
        fonts.serif->putText(page, line, cv::Point(x0, y), size, cv::Scalar(35, 32, 30), -1,
                             cv::LINE_AA, true);
        lines.push_back(line);
        y += lead;
    }
    return lines;
}

// The light falling on each pixel (3 channels, 0..1) for the kind of light.
inline cv::Mat lightField(cv::Size size, Light light)
{
    cv::Mat field(size, CV_32FC3);
    const float cx = size.width * 0.5f, cy = size.height * 0.5f;
    const float diag = std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < size.height; ++y) {
        cv::Vec3f *f = field.ptr<cv::Vec3f>(y);
        for (int x = 0; x < size.width; ++x) {
            float k = 0.95f;
            cv::Vec3f tint(1.0f, 1.0f, 1.0f);
            switch (light) {
            case Light::Even:
                break;
            case Light::Lamp:
            case Light::Jpeg60:
            case Light::Card: {
                // A lamp above the top-right corner: bright there, a third of it far away.
                const float d = std::hypot(x - size.width * 0.95f, y + size.height * 0.1f);
                k = 1.0f - 0.68f * std::min(1.0f, d / (1.6f * diag));
                break;
            }
            case Light::Low: {
                const float d = std::hypot(x - size.width * 0.2f, y - size.height * 0.3f);
                k = 0.34f - 0.12f * std::min(1.0f, d / (1.5f * diag));
                break;
            }
            case Light::Warm: {
                const float d = std::hypot(x - size.width * 0.1f, y - size.height * 0.9f);
                k = 0.85f - 0.3f * std::min(1.0f, d / (1.6f * diag));
                tint = cv::Vec3f(0.45f, 0.72f, 1.0f);
                break;
            }
            case Light::Vignette: {
                const float r = std::hypot(x - cx, y - cy) / diag;
                k = 0.95f * (1.0f - 0.62f * r * r);
                break;
            }
            }
            f[x] = tint * k;
        }
    }
    return field;
}

// A page of size pageSize (or, for Light::Card, a card-sized document with a photo box)
// photographed at picture size under light, noise sigma and JPEG quality from the kind.
inline Photo make(Light light, unsigned seed, cv::Size picture = cv::Size(1920, 1080),
                  Extras extras = Extras())
{
    cv::RNG rng(seed);
    const bool card = light == Light::Card || extras.card;
    const cv::Size paper = card ? cv::Size(1500, 950) : cv::Size(1200, 1000);
    cv::Mat page(paper, CV_8UC3, cv::Scalar(232, 238, 242));
    const int size = card ? 26 : 21;
    Photo out;
    const int x0 = card ? 460 : 70;
    // A card's print starts well clear of its band, so that the print's box with its margin
    // holds no part of that picture.
    const int y0 = card ? 120 : 90;
    const std::string text = std::string(bodyText()) + realtext::bodyText();
    const std::vector<std::string> lines
        = setLines(page, text, x0, paper.width - 70, y0, paper.height - 60, size, size * 3 / 2);
    for (const std::string &l : lines)
        out.text += (out.text.empty() ? "" : "\n") + l;
    cv::Mat bare(paper, CV_8UC1, cv::Scalar(255));
    if (card) {
        // The card's portrait box and a coloured band.
        cv::rectangle(page, cv::Rect(60, 120, 340, 440), cv::Scalar(170, 150, 140), cv::FILLED);
        cv::circle(page, cv::Point(230, 300), 90, cv::Scalar(120, 140, 170), cv::FILLED);
        page(cv::Rect(0, 0, paper.width, 50)).setTo(cv::Scalar(190, 140, 90));
        bare(cv::Rect(60, 120, 340, 440)).setTo(0);
        bare(cv::Rect(0, 0, paper.width, 50)).setTo(0);
    }
    cv::Mat paperGrey;
    cv::cvtColor(page, paperGrey, cv::COLOR_BGR2GRAY);
    // Print only: the card's portrait and band and the seal are pictures.
    const cv::Mat print = (paperGrey < 140) & bare;
    cv::Mat sealCore;
    if (extras.seal) {
        // A round seal in red ink over the print's right: the page's colour times the
        // ink's where it covers.
        cv::Mat seal = cv::Mat::zeros(paper, CV_8UC1);
        const cv::Point centre(paper.width - 260, 300);
        cv::circle(seal, centre, 130, cv::Scalar(255), 12, cv::LINE_AA);
        cv::circle(seal, centre, 100, cv::Scalar(255), 3, cv::LINE_AA);
        const cv::Point star[5] = { centre + cv::Point(0, -45), centre + cv::Point(26, 36),
                                    centre + cv::Point(-42, -14), centre + cv::Point(42, -14),
                                    centre + cv::Point(-26, 36) };
        for (int i = 0; i < 5; ++i)
            cv::line(seal, star[i], star[(i + 1) % 5], cv::Scalar(255), 9, cv::LINE_AA);
        cv::Mat cover, covers, inked;
        seal.convertTo(cover, CV_32F, 1.0 / 255);
        cv::merge(std::vector<cv::Mat>(3, cover), covers);
        page.convertTo(inked, CV_32FC3);
        const cv::Mat red(paper, CV_32FC3, cv::Scalar(0.22, 0.2, 0.86));
        inked = inked.mul(cv::Scalar::all(1.0) - covers + covers.mul(red));
        inked.convertTo(page, CV_8UC3);
        // Its core: fully inked and away from the print.
        cv::Mat nearPrint;
        cv::erode(seal == 255, sealCore, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
        cv::dilate(paperGrey < 200, nearPrint,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
        sealCore.setTo(0, nearPrint);
        bare.setTo(0, seal);
        cv::cvtColor(page, paperGrey, cv::COLOR_BGR2GRAY);
    }

    // Wood: brown with a grain along the rows.
    cv::Mat scene(picture, CV_8UC3);
    for (int y = 0; y < picture.height; ++y) {
        const double grain = 0.85 + 0.15 * std::sin(y * 0.05 + 3 * std::sin(y * 0.007));
        scene.row(y).setTo(cv::Scalar(60 * grain, 95 * grain, 135 * grain));
    }
    const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
    const float j = 0.015f;
    auto jitter = [&] { return static_cast<float>(rng.uniform(-j, j)); };
    const cv::Point2f from[4] = { { 0, 0 },
                                  { float(paper.width), 0 },
                                  { float(paper.width), float(paper.height) },
                                  { 0, float(paper.height) } };
    const cv::Point2f to[4] = { { (0.2f + jitter()) * w, (0.05f + jitter()) * h },
                                { (0.8f + jitter()) * w, (0.06f + jitter()) * h },
                                { (0.82f + jitter()) * w, (0.95f + jitter()) * h },
                                { (0.18f + jitter()) * w, (0.94f + jitter()) * h } };
    const cv::Mat M = cv::getPerspectiveTransform(from, to);
    cv::warpPerspective(page, scene, M, picture, cv::INTER_AREA, cv::BORDER_TRANSPARENT);
    cv::warpPerspective(print & bare, out.ink, M, picture, cv::INTER_NEAREST);
    if (extras.seal)
        cv::warpPerspective(sealCore, out.seal, M, picture, cv::INTER_NEAREST);
    cv::Mat nearInk;
    cv::dilate(paperGrey < 200, nearInk,
               cv::getStructuringElement(cv::MORPH_RECT, cv::Size(25, 25)));
    bare.setTo(0, nearInk);
    cv::rectangle(bare, cv::Rect(0, 0, paper.width, paper.height), cv::Scalar(0), 24);
    cv::warpPerspective(bare, out.plain, M, picture, cv::INTER_NEAREST);
    out.page = cv::Mat::zeros(picture, CV_8UC1);
    std::vector<cv::Point> quad;
    for (const cv::Point2f &p : to)
        quad.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(out.page, quad, cv::Scalar(255));

    cv::Mat lit;
    scene.convertTo(lit, CV_32FC3);
    lit = lit.mul(lightField(picture, light));
    const double sigma = light == Light::Low ? 5.0 : 2.5;
    cv::Mat noise(picture, CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0.0, sigma);
    lit += noise;
    lit.convertTo(out.photo, CV_8UC3);
    const int quality = light == Light::Jpeg60 ? 60 : 88;
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", out.photo, jpeg, { cv::IMWRITE_JPEG_QUALITY, quality });
    out.photo = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    return out;
}

// The yardstick the colour modes' pages are read beside: cv::adaptiveThreshold (Gaussian, 31,
// 10) of the photo's grey.
inline cv::Mat plainThreshold(const cv::Mat &photo)
{
    cv::Mat grey, out;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    cv::adaptiveThreshold(grey, out, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 31,
                          10);
    return out;
}

} // namespace docphoto
