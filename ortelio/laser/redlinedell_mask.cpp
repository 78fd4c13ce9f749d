/*
 * Turns a pair of photos, one with the laser off and one with it on, into a mask of the laser
 * line. The unlit frame can be dimmed to match the lit one, the two are subtracted with the rise
 * in red amplified, and pixels where red leads green and blue are set to 255. The marking methods
 * only add pixels, so redMask must arrive initialised and their results accumulate. Matrices
 * passed by value still share their pixels with the caller.
 */
#include "laser/redlinedell.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

void RedLineDell::equaliseBrightness(cv::Mat noLaserFrame, cv::Mat laserFrame)
{
    cv::Mat hsvLaser;
    cv::Mat hsvPlain;
    cv::cvtColor(laserFrame, hsvLaser, cv::COLOR_BGR2HSV);
    cv::cvtColor(noLaserFrame, hsvPlain, cv::COLOR_BGR2HSV);
    float sumLaser = 0.0f;
    float sumNoLaser = 0.0f;
    for (int r = 0; r < hsvLaser.rows; ++r) {
        const cv::Vec3b *l = hsvLaser.ptr<cv::Vec3b>(r);
        const cv::Vec3b *p = hsvPlain.ptr<cv::Vec3b>(r);
        for (int c = 0; c < hsvLaser.cols; ++c) {
            // Pixels the laser brightened are left out, so the ratio reflects the ambient light
            // alone. It is below 1, as with 150 against 200 giving 0.75, so scaling V cannot
            // overflow a byte.
            if (l[c][2] < p[c][2]) {
                sumLaser += l[c][2];
                sumNoLaser += p[c][2];
            }
        }
    }
    // No pixel where the lit frame is darker: there is no ratio, the frame stays as it is.
    if (sumNoLaser <= 0.0f)
        return;
    const float ratio = sumLaser / sumNoLaser;
    for (int r = 0; r < hsvPlain.rows; ++r) {
        cv::Vec3b *p = hsvPlain.ptr<cv::Vec3b>(r);
        for (int c = 0; c < hsvPlain.cols; ++c)
            p[c][2] = static_cast<uchar>(static_cast<int>(p[c][2] * ratio));
    }
    cv::Mat back;
    cv::cvtColor(hsvPlain, back, cv::COLOR_HSV2BGR);
    // Copying into the existing buffer, which has the same size and type, is what reaches the
    // caller; assigning to the parameter would change only the local header.
    back.copyTo(noLaserFrame);
}

cv::Mat RedLineDell::framesDifference(cv::Mat noLaserFrame, cv::Mat laserFrame, double gain)
{
    // Both blurs run in place, so the caller's frames stay blurred afterwards.
    cv::GaussianBlur(noLaserFrame, noLaserFrame, cv::Size(3, 3), 0);
    cv::GaussianBlur(laserFrame, laserFrame, cv::Size(3, 3), 0);
    cv::Mat diff(laserFrame.size(), CV_8UC3);
    for (int r = 0; r < diff.rows; ++r) {
        const cv::Vec3b *l = laserFrame.ptr<cv::Vec3b>(r);
        const cv::Vec3b *p = noLaserFrame.ptr<cv::Vec3b>(r);
        cv::Vec3b *d = diff.ptr<cv::Vec3b>(r);
        for (int c = 0; c < diff.cols; ++c) {
            const int lb = l[c][0], lg = l[c][1], lr = l[c][2];
            d[c][0] = static_cast<uchar>(std::abs(lb - p[c][0]));
            d[c][1] = static_cast<uchar>(std::abs(lg - p[c][1]));
            const int dr = lr - p[c][2];
            // Red that fell, rose by under 5 or barely leads green or blue is squashed to 0..2.
            // Otherwise the rise is amplified and capped: 30 with a gain of 2 gives 60.
            if (dr < 5 || lr - lg < 6 || lr - lb < 6)
                d[c][2] = static_cast<uchar>(std::abs(static_cast<int>(dr * 0.01)));
            else
                d[c][2] = static_cast<uchar>(std::min(static_cast<int>(dr * gain), 255));
        }
    }
    return diff;
}

namespace {

// A laser line on white paper drives the red channel into clipping: its rise is bounded by the
// paper's headroom (about 40 levels) and stays under the thresholds that find it on darker
// ground, so a clipped red that rose by this much and more than green and blue is laser red.
constexpr int kClippedRed = 250;
// Compared with the red of diff, which framesDifference has already multiplied by its gain.
constexpr int kClippedRise = 16;
constexpr int kClippedLead = 10;

// Marks laser red in rows [0, rowLimit) of redMask; never clears a pixel.
void markLaserRed(cv::Mat diff, cv::Mat redMask, int rowLimit)
{
    cv::Mat grey;
    cv::cvtColor(diff, grey, cv::COLOR_BGR2GRAY);
    const int rows = std::min({ rowLimit, diff.rows, redMask.rows });
    const int cols = std::min(diff.cols, redMask.cols);
    for (int r = 0; r < rows; ++r) {
        const cv::Vec3b *d = diff.ptr<cv::Vec3b>(r);
        const uchar *g = grey.ptr<uchar>(r);
        uchar *m = redMask.ptr<uchar>(r);
        for (int c = 0; c < cols; ++c) {
            const int b = d[c][0], gr = d[c][1], red = d[c][2];
            // A moderate lead over both channels counts only where the difference is bright; a
            // lead above 45 over either one suffices. Differences of 100 red, 70 green and 70 blue
            // give grey 79 and are marked.
            if ((red - gr > 20 && red - b > 20 && g[c] > 70) || red - b > 45 || red - gr > 45)
                m[c] = 255;
        }
    }
}

} // namespace

void RedLineDell::framsDiffDell(cv::Mat diff, cv::Mat redMask)
{
    const int limit
        = static_cast<int>(redMask.rows * bookDetect.lineRatios[3] + bookDetect.distanceScale * 80);
    // An empty diff must stop here, because cvtColor throws on it.
    if (diff.cols <= 0 || limit <= 0)
        return;
    markLaserRed(diff, redMask, limit);
}

// Catches what markLaserRed rejects: a lit red of 252 with differences of 20, 8 and 5 in red,
// green and blue leads by only 12 and 15, yet is marked.
void RedLineDell::markClippedRed(cv::Mat laserFrame, cv::Mat diff, cv::Mat redMask)
{
    const int limit
        = static_cast<int>(redMask.rows * bookDetect.lineRatios[3] + bookDetect.distanceScale * 80);
    const int rows = std::min({ limit, diff.rows, redMask.rows, laserFrame.rows });
    const int cols = std::min({ diff.cols, redMask.cols, laserFrame.cols });
    for (int r = 0; r < rows; ++r) {
        const cv::Vec3b *l = laserFrame.ptr<cv::Vec3b>(r);
        const cv::Vec3b *d = diff.ptr<cv::Vec3b>(r);
        uchar *m = redMask.ptr<uchar>(r);
        for (int c = 0; c < cols; ++c) {
            const int red = d[c][2];
            if (l[c][2] >= kClippedRed && red >= kClippedRise && red - d[c][1] >= kClippedLead
                && red - d[c][0] >= kClippedLead)
                m[c] = 255;
        }
    }
}

void RedLineDell::framsDiffDellTT(cv::Mat diff, cv::Mat redMask)
{
    if (diff.cols <= 0)
        return;
    markLaserRed(diff, redMask, diff.rows);
}
