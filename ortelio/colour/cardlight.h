// The ID-card mode's measurements on a small copy of the photo, and the gains that even out
// the light on the paper brought back to the photo's size row by row.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace colour {

// Longer side of the small copy the light and the card are measured on: a lamp's gradient
// and a card's level need no more. The light's measure works in the copy's pixels, so the
// copy is about this size at every camera size.
constexpr int kCardSide = 128;
// Fewest points, in photo pixels, of the card's outline.
constexpr int kOutlinePoints = 300;

// The power of two the photo is reduced by for a small copy: the copy's longer side nearest
// side (between side / sqrt(2) and side sqrt(2) when the photo is larger), its shorter side
// at least 1.
int sampleFactor(cv::Size size, int side);

// The grey of the photo (8-bit, 1, 3 or 4 channels) reduced by factor f: pixel (i, j) of the
// copy is the rounded mean grey (cv::cvtColor's) of its block's f columns on the block's middle
// row, row f i + f / 2, columns f j to f j + f - 1. The copy has cols / f columns and rows / f
// rows; a partial block at the right or bottom edge is left out. Reading one row of each
// block keeps the copy's cost a fraction of one pass over the photo.
cv::Mat sampledGrey(const cv::Mat &photo, int factor);

// Gains in 1/256 (CV_16UC1, the light's size) that bring paper under each pixel's light up to
// level, at most 8 times.
cv::Mat lightGains(const cv::Mat &light, int level);

// A map of gains of a copy reduced by factor, interpolated bilinearly at the photo's size (as
// cv::resize with INTER_LINEAR and scale factor would, within 1/256: along the rows first,
// then between them), and applied: the copy's pixel (i, j) stands for the centre of its
// block. Any thread.
class GainRows
{
public:
    // gains: CV_16UC1 in 1/256, at most 2048; size and channels: the photo's.
    GainRows(const cv::Mat &gains, int factor, cv::Size size, int channels);

    // Two gain rows spread over the photo's row, one entry per byte, in 1/4096; kept by the
    // caller between rows, as the photo's next rows mostly lie between the same two.
    struct Spread
    {
        int index = -1; // the upper gain row's index; -1 none yet
        std::vector<std::uint16_t> upper, lower;
    };

    // out = every byte of the photo's row r (in) times its gain, at most 255.
    void apply(int r, const uchar *in, uchar *out, Spread &spread) const;

    // The gains of the photo's row r in 1/4096, one per byte (row.size() of them).
    void row(int r, std::vector<std::uint16_t> &row, Spread &spread) const;

private:
    // The gain rows about the photo's row r, spread, and the lower one's weight (of 256).
    std::uint32_t about(int r, Spread &spread) const;
    template<int Channels> void spreadRow(int index, std::uint16_t *out) const;

    cv::Mat gains_;
    int factor_;
    cv::Size size_;
    int channels_;
    // Per column: left and right gain column and the right one's weight (of 256).
    std::vector<int> x0_, x1_;
    std::vector<std::uint16_t> wx_;
};

} // namespace colour
