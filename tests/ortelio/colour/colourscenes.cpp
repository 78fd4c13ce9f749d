#include "colourscenes.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace colourtest {
namespace {

const char *const kWords[] = { "invoice", "amount", "contract", "delivery", "signature",
                               "payment", "total",  "address",  "receipt",  "date" };

// Warps a flat layer into the photograph through the page's perspective.
cv::Mat warp(const cv::Mat &layer, const cv::Mat &h, const cv::Size &size, int interp,
             const cv::Scalar &fill)
{
    cv::Mat out;
    cv::warpPerspective(layer, out, h, size, interp, cv::BORDER_CONSTANT, fill);
    return out;
}

// Lays the flat picture on a grained desk (grain uniform in [0, grain)) of size, its
// corners at the given fractions of the photo's width and height: scene.page is its
// region, scene.photo the desk with it. Returns the perspective for further layers.
cv::Mat layOnDesk(const cv::Mat &flat, const cv::Point2f (&corners)[4], const cv::Size &size,
                  const cv::Scalar &deskColour, int grain, cv::RNG &rng, Scene &scene)
{
    const cv::Point2f from[4] = { { 0, 0 },
                                  { float(flat.cols), 0 },
                                  { float(flat.cols), float(flat.rows) },
                                  { 0, float(flat.rows) } };
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i)
        to[i] = { corners[i].x * w, corners[i].y * h };
    const cv::Mat hom = cv::getPerspectiveTransform(from, to);

    cv::Mat desk(size, CV_8UC3, deskColour);
    cv::Mat noise(size, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, grain);
    desk += noise;
    const cv::Mat white(flat.size(), CV_8UC1, cv::Scalar(255));
    scene.page = warp(white, hom, size, cv::INTER_NEAREST, cv::Scalar(0));
    warp(flat, hom, size, cv::INTER_LINEAR, cv::Scalar(0, 0, 0)).copyTo(desk, scene.page);
    scene.photo = desk;
    return hom;
}

void finishPhoto(cv::Mat &photo, double darkest, double noise, int quality, cv::RNG &rng)
{
    // Light falls off from the top-left corner towards the bottom-right. Worked band by band
    // of rows, the noise drawn in the same order as over the whole picture: float copies of
    // a whole 12-megapixel photo would be new memory on every call.
    const double diag = std::hypot(photo.cols, photo.rows);
    cv::Mat light, f, light3, n;
    const int band = 64;
    for (int y0 = 0; y0 < photo.rows; y0 += band) {
        const cv::Range rows(y0, std::min(photo.rows, y0 + band));
        light.create(rows.size(), photo.cols, CV_32FC1);
        for (int r = rows.start; r < rows.end; ++r)
            for (int c = 0; c < photo.cols; ++c)
                light.at<float>(r - rows.start, c)
                    = static_cast<float>(1.0 - (1.0 - darkest) * std::hypot(c, r) / diag);
        cv::Mat photoRows = photo.rowRange(rows);
        photoRows.convertTo(f, CV_32FC3);
        cv::merge(std::vector<cv::Mat> { light, light, light }, light3);
        f = f.mul(light3);
        n.create(f.size(), CV_32FC3);
        rng.fill(n, cv::RNG::NORMAL, 0.0, noise);
        f += n;
        f.convertTo(photoRows, CV_8UC3);
    }

    std::vector<uchar> jpeg;
    cv::imencode(".jpg", photo, jpeg, { cv::IMWRITE_JPEG_QUALITY, quality });
    photo = cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

} // namespace

Scene drawPageScene(const PageOptions &o)
{
    cv::RNG rng(o.seed);
    const cv::Size paper(1000, 1400);
    cv::Mat page(paper, CV_8UC3, cv::Scalar(236, 242, 245));
    cv::Mat text = cv::Mat::zeros(paper, CV_8UC1);
    cv::Mat seal = cv::Mat::zeros(paper, CV_8UC1);

    for (int line = 0; line < 22; ++line) {
        std::string s;
        for (int w = 0; w < 4; ++w)
            s += std::string(kWords[rng.uniform(0, 10)]) + " ";
        const cv::Point at(70, 110 + line * 55);
        cv::putText(page, s, at, cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(30, 30, 35), 3,
                    cv::LINE_AA);
        cv::putText(text, s, at, cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(255), 3, cv::LINE_8);
    }
    if (o.seal) {
        const cv::Point centre(720, 1120);
        const cv::Scalar red(45, 40, 205);
        cv::Mat ink = cv::Mat::zeros(paper, CV_8UC1);
        cv::circle(ink, centre, 150, cv::Scalar(255), 14);
        cv::circle(ink, centre, 45, cv::Scalar(255), cv::FILLED);
        cv::putText(ink, "APPROVED", centre + cv::Point(-110, 95), cv::FONT_HERSHEY_DUPLEX, 1.0,
                    cv::Scalar(255), 4);
        page.setTo(red, ink);
        text.setTo(0, ink); // the seal lies over the print
        seal = ink;
    }

    // The page lies on the desk, seen a little from the side.
    Scene scene;
    const cv::Mat hom = layOnDesk(
        page, { { 0.30f, 0.06f }, { 0.72f, 0.09f }, { 0.76f, 0.95f }, { 0.25f, 0.92f } }, o.size,
        o.desk, 14, rng, scene);
    scene.text = warp(text, hom, o.size, cv::INTER_NEAREST, cv::Scalar(0));
    if (o.seal)
        scene.seal = warp(seal, hom, o.size, cv::INTER_NEAREST, cv::Scalar(0));
    finishPhoto(scene.photo, o.darkest, o.noise, o.jpegQuality, rng);
    return scene;
}

Scene drawCardScene(const CardOptions &o)
{
    cv::RNG rng(o.seed);
    const cv::Size card(856, 540);
    cv::Mat face(card, CV_8UC3, cv::Scalar(225, 232, 238));
    // Printed fields, a photo box and a coloured band.
    cv::rectangle(face, cv::Rect(40, 40, 200, 260), cv::Scalar(120, 130, 150), cv::FILLED);
    cv::rectangle(face, cv::Rect(0, 470, card.width, 70), cv::Scalar(180, 140, 90), cv::FILLED);
    for (int line = 0; line < 6; ++line)
        cv::putText(face, kWords[rng.uniform(0, 10)], cv::Point(290, 80 + line * 60),
                    cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(40, 40, 40), 3, cv::LINE_AA);

    Scene scene;
    layOnDesk(face, { { 0.22f, 0.20f }, { 0.78f, 0.24f }, { 0.80f, 0.80f }, { 0.20f, 0.76f } },
              o.size, o.desk, 12, rng, scene);
    scene.photo.convertTo(scene.photo, CV_8UC3, o.brightness);
    finishPhoto(scene.photo, 0.85, 3.0, 90, rng);
    return scene;
}

double fractionGrey(const cv::Mat &grey, const cv::Mat &mask, int lo, int hi)
{
    long inside = 0, hit = 0;
    for (int r = 0; r < grey.rows; ++r)
        for (int c = 0; c < grey.cols; ++c) {
            if (!mask.at<uchar>(r, c))
                continue;
            ++inside;
            const int v = grey.at<uchar>(r, c);
            if (v >= lo && v <= hi)
                ++hit;
        }
    return inside ? static_cast<double>(hit) / inside : 0.0;
}

cv::Mat shrink(const cv::Mat &mask, int r)
{
    cv::Mat out;
    cv::erode(mask, out, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1)));
    return out;
}

} // namespace colourtest
