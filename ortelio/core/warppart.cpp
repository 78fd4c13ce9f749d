#include "core/warppart.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

void warpAffineInverse(const cv::Mat &m, double M[6])
{
    cv::Mat matM(2, 3, CV_64F, M);
    m.convertTo(matM, CV_64F);
    double D = M[0] * M[4] - M[1] * M[3];
    D = D != 0.0 ? 1.0 / D : 0.0;
    const double a11 = M[4] * D;
    const double a22 = M[0] * D;
    M[0] = a11;
    M[1] *= -D;
    M[3] *= -D;
    M[4] = a22;
    const double b1 = -M[0] * M[2] - M[1] * M[5];
    const double b2 = -M[3] * M[2] - M[4] * M[5];
    M[2] = b1;
    M[5] = b2;
}

void warpAffineRowPoint(const double M[6], int y, int *rowX, int *rowY)
{
    constexpr int kScale = 1 << kWarpPointBits;
    constexpr int kRoundDelta = kScale / cv::INTER_TAB_SIZE / 2;
    *rowX = cv::saturate_cast<int>((M[1] * y + M[2]) * kScale) + kRoundDelta;
    *rowY = cv::saturate_cast<int>((M[4] * y + M[5]) * kScale) + kRoundDelta;
}

void warpAffineColumnPoints(const double M[6], int from, int count, int *columnX, int *columnY)
{
    constexpr int kScale = 1 << kWarpPointBits;
    for (int i = 0; i < count; ++i) {
        const int x = from + i;
        columnX[i] = cv::saturate_cast<int>(M[0] * x * kScale);
        columnY[i] = cv::saturate_cast<int>(M[3] * x * kScale);
    }
}

void warpAffinePart(const cv::Mat &src, cv::Mat &out, const cv::Mat &m, cv::Rect part,
                    const cv::Scalar &border)
{
    out.create(part.size(), src.type());
    if (part.empty())
        return;
    // warpAffine's own steps: the inverse map in double, each target pixel's source point in
    // fixed point (1/1024 pixel, rounded to 1/32 with the rest kept as the interpolation
    // table's index), then remap on those maps. Both sums are made from the pixel's own row
    // and column, so a part comes out as the whole picture would make it.
    double M[6];
    warpAffineInverse(m, M);

    constexpr int kTabSize = cv::INTER_TAB_SIZE;
    std::vector<int> adelta(static_cast<size_t>(part.width));
    std::vector<int> bdelta(static_cast<size_t>(part.width));
    warpAffineColumnPoints(M, part.x, part.width, adelta.data(), bdelta.data());
    // In blocks of rows and columns, as warpAffine works: the maps of a block stay in cache.
    constexpr int kBlockRows = 32;
    constexpr int kBlockCols = 128;
    const int blocksAcross = (part.width + kBlockCols - 1) / kBlockCols;
    const int blocks = blocksAcross * ((part.height + kBlockRows - 1) / kBlockRows);
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        short xyData[kBlockRows * kBlockCols * 2];
        ushort alphaData[kBlockRows * kBlockCols];
        for (int k = range.start; k < range.end; ++k) {
            const int bx = (k % blocksAcross) * kBlockCols;
            const int by = (k / blocksAcross) * kBlockRows;
            const int bw = std::min(kBlockCols, part.width - bx);
            const int bh = std::min(kBlockRows, part.height - by);
            cv::Mat xy(bh, bw, CV_16SC2, xyData);
            cv::Mat alpha(bh, bw, CV_16UC1, alphaData);
            for (int j = 0; j < bh; ++j) {
                int x0;
                int y0;
                warpAffineRowPoint(M, part.y + by + j, &x0, &y0);
                short *p = xy.ptr<short>(j);
                ushort *a = alpha.ptr<ushort>(j);
                const int *ad = adelta.data() + bx;
                const int *bd = bdelta.data() + bx;
                for (int i = 0; i < bw; ++i) {
                    const int X = (x0 + ad[i]) >> (kWarpPointBits - cv::INTER_BITS);
                    const int Y = (y0 + bd[i]) >> (kWarpPointBits - cv::INTER_BITS);
                    p[2 * i] = cv::saturate_cast<short>(X >> cv::INTER_BITS);
                    p[2 * i + 1] = cv::saturate_cast<short>(Y >> cv::INTER_BITS);
                    a[i] = static_cast<ushort>((Y & (kTabSize - 1)) * kTabSize
                                               + (X & (kTabSize - 1)));
                }
            }
            cv::Mat to = out(cv::Rect(bx, by, bw, bh));
            cv::remap(src, to, xy, alpha, cv::INTER_LINEAR, cv::BORDER_CONSTANT, border);
        }
    });
}
