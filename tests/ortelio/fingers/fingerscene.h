// Synthetic scenes for the finger detectors: an open book on the scanner's dark neutral
// base, pages curled into the gutter, seen slightly in perspective, held open by hands that
// reach in from the picture's sides with two fingers over the outer page edges, bare or
// with finger cots on the tips. Uneven light, sensor noise and JPEG compression.
//
// Every scene keeps its truth: the book without hands, the whole hands, and the finger
// parts lying over the book.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fingerscene {

const cv::Scalar kSkin(130, 160, 220);
const cv::Scalar kCot(100, 175, 215);
const cv::Scalar kPaper(226, 233, 237);
const cv::Scalar kBase(22, 23, 22);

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
};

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
                     int fingers = 2)
{
    const double fingerWidth = 0.055 * bookHeight;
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
        if (!o.cots)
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
        if (o.cots) {
            cv::Mat ribs = cv::Mat::zeros(size, CV_8UC1); // within roi, as the cots
            const int pitch = std::max(4, cvRound(0.012 * bookHeight));
            const cv::Rect cotBox = cv::boundingRect(cotAlpha);
            for (int x = cotBox.x; x < cotBox.x + cotBox.width; x += pitch)
                cv::line(ribs, cv::Point(x, cotBox.y), cv::Point(x, cotBox.y + cotBox.height),
                         cv::Scalar(255), std::max(1, pitch / 3), cv::LINE_AA);
            cv::min(ribs, cotAlpha, ribs);
            paint(kCot * 0.62, ribs);
        }
        s.hands = alpha > 127;
    }
    s.fingers = s.hands & s.book;
    s.photo = finish(scene, rng);
    return s;
}

} // namespace fingerscene
