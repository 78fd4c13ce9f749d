// SealPattern: construction and the seal-preserving colour mode.
#include "colour/sealpattern.h"

#include "colour/blendtables.h"
#include "colour/documentfront.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

// Vibrance of a CV_8UC3 picture in place, in the calling thread.
void vibrance(cv::Mat picture, int amount)
{
    const float k = static_cast<float>(amount * -0.1);
    for (int r = 0; r < picture.rows; ++r) {
        cv::Vec3b *p = picture.ptr<cv::Vec3b>(r);
        for (int c = 0; c < picture.cols; ++c) {
            const int b = p[c][0], g = p[c][1], red = p[c][2];
            if (b == g && g == red)
                continue; // grey: nothing moves
            const int avg = (b + 2 * g + red) / 4;
            const int mx = std::max(b, std::max(g, red));
            const float t = (static_cast<float>(std::abs(mx - avg)) / 127.0f) * k;
            for (int ch = 0; ch < 3; ++ch) {
                const int v = p[c][ch];
                if (v == mx)
                    continue;
                const int nv = static_cast<int>(static_cast<float>(v) +
                                                static_cast<float>(mx - v) * t);
                p[c][ch] = static_cast<uchar>(nv < 0 ? 0 : (nv > 255 ? 255 : nv));
            }
        }
    }
}

} // namespace

SealPattern::SealPattern()
{
    colour::ensureBlendTables();
}

SealPattern::~SealPattern() = default;

cv::Mat SealPattern::detectN(cv::Mat picture, char *)
{
    if (picture.channels() < 3)
        return picture.clone();
    if (picture.channels() == 4) {
        // Work on BGR, then hand the result back in the caller's first three channels.
        cv::Mat bgr;
        cv::cvtColor(picture, bgr, cv::COLOR_BGRA2BGR);
        cv::Mat result = detectN(bgr, nullptr);
        const int fromTo[] = {0, 0, 1, 1, 2, 2};
        cv::mixChannels(&result, 1, &picture, 1, fromTo, 3);
        return result;
    }

    colour::DocumentFront front = colour::findDocumentFront(*this, picture);
    CvRect rect = front.rect;
    const cv::Mat normalised = mccann(front.grey, front.grey, front.grey, &rect);

    cv::Mat documentMask;
    if (front.notRectangular) {
        const cv::Mat ellipse = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9));
        cv::erode(front.mask, front.mask, ellipse, cv::Point(5, 5), 1, cv::BORDER_REPLICATE);
        cv::resize(front.mask, documentMask, picture.size(), 0, 0, cv::INTER_LINEAR);
    } else {
        documentMask = cv::Mat(picture.size(), CV_8UC1, cv::Scalar(255));
    }
    return addColor(picture, front.grey, normalised, cv::Mat(), &rect, documentMask, false);
}

cv::Mat SealPattern::addColor(cv::Mat picture, cv::Mat grey, cv::Mat normalised, cv::Mat,
                              CvRect *rect, cv::Mat documentMask, bool)
{
    // Region of the picture that the normalised grey covers. A full-size normalised grey
    // covers the whole picture, wherever the document rectangle lies.
    int x0 = 0, y0 = 0, x1 = picture.cols, y1 = picture.rows;
    if (normalised.size() != picture.size()) {
        x0 = rect->x;
        y0 = rect->y;
        x1 = x0 + normalised.cols;
        y1 = y0 + normalised.rows;
        if (x0 < 0 || y0 < 0 || x1 > picture.cols || y1 > picture.rows)
            return picture;
    }
    cv::Mat region = picture(cv::Rect(x0, y0, x1 - x0, y1 - y0));

    // Blocks of rows, each re-coloured through HSV, strengthened and then whitened outside
    // the document; every step is per pixel, so the split does not change the result and
    // the colour picture is passed over once.
    constexpr int kBlockRows = 16;
    const int blocks = (picture.rows + kBlockRows - 1) / kBlockRows;
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        cv::Mat hsv;
        for (int b = range.start; b < range.end; ++b) {
            const int r0 = b * kBlockRows, r1 = std::min(picture.rows, r0 + kBlockRows);
            const int q0 = std::max(r0, y0), q1 = std::min(r1, y1);
            if (q0 < q1) {
                cv::Mat part = region.rowRange(q0 - y0, q1 - y0);
                cv::cvtColor(part, hsv, cv::COLOR_BGR2HSV);
                for (int r = 0; r < hsv.rows; ++r) {
                    cv::Vec3b *h = hsv.ptr<cv::Vec3b>(r);
                    const uchar *nr = normalised.ptr<uchar>(q0 - y0 + r);
                    for (int c = 0; c < hsv.cols; ++c) {
                        const int n = nr[c];
                        h[c][1] = static_cast<uchar>(std::min(255, ((255 - n) * h[c][1]) / 50));
                        h[c][2] = static_cast<uchar>(std::max<int>(h[c][2], n));
                    }
                }
                cv::cvtColor(hsv, part, cv::COLOR_HSV2BGR);
                vibrance(part, 30);
            }
            // Dark surroundings outside the document turn white; the region's far column
            // and row (x1, y1) count as inside.
            for (int r = r0; r < r1; ++r) {
                cv::Vec3b *p = picture.ptr<cv::Vec3b>(r);
                const uchar *d = documentMask.ptr<uchar>(r);
                const uchar *g = grey.ptr<uchar>(r);
                const bool rowOutside = r < y0 || r > y1;
                for (int c = 0; c < picture.cols; ++c) {
                    if (d[c] != 0)
                        continue;
                    if (rowOutside || c < x0 || c > x1 || g[c] <= 54)
                        p[c] = cv::Vec3b(255, 255, 255);
                }
            }
        }
    });
    return picture;
}

void SealPattern::VibranceAlgorithm_FLOAT(cv::Mat picture, int amount)
{
    constexpr int kBlockRows = 16;
    const int blocks = (picture.rows + kBlockRows - 1) / kBlockRows;
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        const int r0 = range.start * kBlockRows;
        const int r1 = std::min(picture.rows, range.end * kBlockRows);
        vibrance(picture.rowRange(r0, r1), amount);
    });
}
