// SealPattern: construction and the seal-preserving colour mode.
#include "colour/sealpattern.h"

#include "colour/blendtables.h"
#include "colour/documentfront.h"
#include "colour/normalise.h"
#include "colour/pixelloops.h"
#include "colour/regionutil.h"
#include "colour/scratch.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Vibrance of one pixel.
inline void vibrancePixel(cv::Vec3b &p, float k)
{
    const int b = p[0], g = p[1], red = p[2];
    if (b == g && g == red)
        return; // grey: nothing moves
    const int avg = (b + 2 * g + red) / 4;
    const int mx = std::max(b, std::max(g, red));
    const float t = (static_cast<float>(std::abs(mx - avg)) / 127.0f) * k;
    for (int ch = 0; ch < 3; ++ch) {
        const int v = p[ch];
        if (v == mx)
            continue;
        const int nv = static_cast<int>(static_cast<float>(v) + static_cast<float>(mx - v) * t);
        p[ch] = static_cast<uchar>(nv < 0 ? 0 : (nv > 255 ? 255 : nv));
    }
}

// Pixels [c0, c1) of a CV_8UC3 row turn white.
void whiten(cv::Vec3b *row, int c0, int c1)
{
    if (c1 > c0)
        std::memset(reinterpret_cast<uchar *>(row + c0), 255,
                    sizeof(cv::Vec3b) * static_cast<size_t>(c1 - c0));
}

float vibranceFactor(int amount)
{
    return static_cast<float>(amount * -0.1);
}

// Vibrance of a CV_8UC3 picture in place, in the calling thread.
void vibrance(cv::Mat picture, int amount)
{
    const float k = vibranceFactor(amount);
    for (int r = 0; r < picture.rows; ++r) {
        cv::Vec3b *p = picture.ptr<cv::Vec3b>(r);
        for (int c = 0; c < picture.cols; ++c)
            vibrancePixel(p[c], k);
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

    colour::ScratchLease scratch;
    const cv::Mat greyBuffer = scratch.take(colour::ScratchLease::Grey, picture.size(), CV_8UC1);
    colour::DocumentFront front = colour::findDocumentFront(*this, picture, greyBuffer, &scratch);
    CvRect rect = front.rect;
    const cv::Rect region = colour::effectRegion(front.grey.size(), &rect);
    const cv::Mat normalised = scratch.take(colour::ScratchLease::Normalised, region.size(), CV_8UC1);
    colour::normaliseBackground(front.grey(region), normalised, scratch);

    cv::Mat documentMask; // empty: the whole picture is document
    if (front.notRectangular) {
        const cv::Mat ellipse = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9));
        cv::erode(front.mask, front.mask, ellipse, cv::Point(5, 5), 1, cv::BORDER_REPLICATE);
        documentMask = scratch.take(colour::ScratchLease::Mask, picture.size(), CV_8UC1);
        cv::resize(front.mask, documentMask, picture.size(), 0, 0, cv::INTER_LINEAR);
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
    // the colour picture is passed over once. Where the normalised grey is 255 the pixel
    // becomes saturation 0, value 255, which is white whatever its colour and which
    // vibrance leaves: only the other pixels are taken into HSV and strengthened. The way
    // back from HSV runs on whole rows of the region (OpenCV's vector loop and its scalar
    // tail round differently, so each column keeps its place in its row).
    constexpr int kBlockRows = 16;
    const int blocks = (picture.rows + kBlockRows - 1) / kBlockRows;
    const float k = vibranceFactor(30);
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        cv::Mat colours(1, kBlockRows * region.cols, CV_8UC3);
        std::vector<uchar> levels(static_cast<size_t>(kBlockRows) * region.cols);
        cv::Mat gatheredHsv;
        cv::Mat hsv;
        for (int b = range.start; b < range.end; ++b) {
            const int r0 = b * kBlockRows, r1 = std::min(picture.rows, r0 + kBlockRows);
            const int q0 = std::max(r0, y0), q1 = std::min(r1, y1);
            if (q0 < q1) {
                cv::Mat part = region.rowRange(q0 - y0, q1 - y0);
                cv::Vec3b *gathered = colours.ptr<cv::Vec3b>();
                int count = 0;
                for (int r = 0; r < part.rows; ++r) {
                    const cv::Vec3b *p = part.ptr<cv::Vec3b>(r);
                    const uchar *nr = normalised.ptr<uchar>(q0 - y0 + r);
                    colour::forEachOther(nr, part.cols, 255, [&](int c) {
                        gathered[count] = p[c];
                        levels[count++] = nr[c];
                    });
                }
                if (count > 0)
                    cv::cvtColor(colours.colRange(0, count), gatheredHsv, cv::COLOR_BGR2HSV);
                hsv.create(part.size(), CV_8UC3);
                hsv.setTo(cv::Scalar(0, 0, 255));
                const cv::Vec3b *g = count > 0 ? gatheredHsv.ptr<cv::Vec3b>() : nullptr;
                int i = 0;
                for (int r = 0; r < part.rows; ++r) {
                    cv::Vec3b *h = hsv.ptr<cv::Vec3b>(r);
                    const uchar *nr = normalised.ptr<uchar>(q0 - y0 + r);
                    colour::forEachOther(nr, part.cols, 255, [&](int c) {
                        const int n = levels[i];
                        const cv::Vec3b v = g[i++];
                        h[c] = cv::Vec3b(v[0],
                                         static_cast<uchar>(std::min(255, ((255 - n) * v[1]) / 50)),
                                         static_cast<uchar>(std::max<int>(v[2], n)));
                    });
                }
                cv::cvtColor(hsv, part, cv::COLOR_HSV2BGR);
                for (int r = 0; r < part.rows; ++r) {
                    cv::Vec3b *p = part.ptr<cv::Vec3b>(r);
                    colour::forEachOther(normalised.ptr<uchar>(q0 - y0 + r), part.cols, 255,
                                         [&](int c) { vibrancePixel(p[c], k); });
                }
            }
            // Dark surroundings outside the document turn white; the region's far column
            // and row (x1, y1) count as inside.
            for (int r = r0; r < r1 && !documentMask.empty(); ++r) {
                cv::Vec3b *p = picture.ptr<cv::Vec3b>(r);
                const uchar *g = grey.ptr<uchar>(r);
                const bool rowOutside = r < y0 || r > y1;
                colour::forEachRunOf(documentMask.ptr<uchar>(r), picture.cols, 0, [&](int c0, int c1) {
                    // Outside the region every pixel of the run turns white, inside only
                    // the dark ones.
                    const int in0 = rowOutside ? c1 : std::min(std::max(c0, x0), c1);
                    const int in1 = rowOutside ? c1 : std::max(std::min(c1, x1 + 1), in0);
                    whiten(p, c0, in0);
                    for (int c = in0; c < in1; ++c)
                        if (g[c] <= 54)
                            p[c] = cv::Vec3b(255, 255, 255);
                    whiten(p, in1, c1);
                });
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
