#pragma once

// Shared checks of the camera tests.

#include <QImage>
#include <QPointF>
#include <QVector>

#include <cmath>

namespace CameraTest {

// The frame number a synthetic frame carries in its 16-cell binary code (bottom band).
inline int frameNumber(const QImage &image)
{
    const int w = image.width(), h = image.height();
    const int top = int(h * 0.88), bh = h - top;
    const int codeLeft = w * 7 / 10, cell = (w - codeLeft) / 16;
    int n = 0;
    for (int i = 0; i < 16; ++i) {
        const QRgb p = image.pixel(codeLeft + i * cell + cell / 2, top + bh / 2);
        n = n << 1 | (qGray(p) > 128 ? 1 : 0);
    }
    return n;
}

// Pixels of the orange outline colour (red 237, green 132, blue 15).
inline int orangePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qRed(row[x]) - 237) < 6 && std::abs(qGreen(row[x]) - 132) < 6
                && std::abs(qBlue(row[x]) - 15) < 6)
                ++count;
        }
    }
    return count;
}

// Strongly red pixels (laser lines, the seal) inside rect.
inline int redPixels(const QImage &image, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90)
                ++count;
        }
    return count;
}

// True when record (outline 0, 1, 3, 2) walks the same corners as truth (outline 0, 1, 3,
// 2), from any corner and in either direction, each within tolerance pixels.
inline bool sameQuad(const QVector<QPointF> &record, const QVector<QPointF> &truth,
                     double tolerance)
{
    if (record.size() != 4 || truth.size() != 4)
        return false;
    const QPointF r[4] = { record[0], record[1], record[3], record[2] };
    const QPointF t[4] = { truth[0], truth[1], truth[3], truth[2] };
    auto near = [&](const QPointF &a, const QPointF &b) {
        return std::hypot(a.x() - b.x(), a.y() - b.y()) <= tolerance;
    };
    for (int start = 0; start < 4; ++start)
        for (int dir : { 1, 3 }) {
            bool all = true;
            for (int i = 0; i < 4 && all; ++i)
                all = near(r[i], t[(start + dir * i) % 4]);
            if (all)
                return true;
        }
    return false;
}

} // namespace CameraTest
