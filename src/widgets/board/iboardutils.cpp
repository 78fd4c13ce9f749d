/*
 * Answers what may be done with a graphics item from its type number, and edits pictures pixel by
 * pixel or with a painter. The pixel methods convert to ARGB32 first, so that scan lines can be
 * read as QRgb values with colour not multiplied by alpha; the caller's picture stays unchanged.
 * The drawBkgImage overloads lead into one nine-part method, so a change there reaches all three.
 */
#include "board/iboardutils.h"

#include <QFont>
#include <QFontMetrics>
#include <QGraphicsItem>
#include <QPainter>

namespace {

// Minus one matches none of the type numbers tested below, so null is no text, video, audio or
// widget item.
int itemType(QGraphicsItem *item)
{
    return item ? item->type() : -1;
}

// A hue bound brought into 0..360: 361 and above modulo 360, negatives wrapped from 360.
int wrapHue(int v)
{
    // 361 becomes 1 and, further down, -20 becomes 340, while 360 itself passes unchanged.
    if (v >= 361)
        return v % 360;
    if (v < 0)
        return 360 - ((-v) % 360);
    return v;
}

} // namespace

bool IItemUtils::isTextItem(QGraphicsItem *item)
{
    const int t = itemType(item);
    // 8 and 9 are Qt's own QGraphicsTextItem and QGraphicsSimpleTextItem; the larger numbers lie
    // above QGraphicsItem::UserType, 65536.
    return t == 65546 || t == 65547 || t == 8 || t == 9;
}

bool IItemUtils::isVideoItem(QGraphicsItem *item)
{
    return itemType(item) == 65541;
}

bool IItemUtils::isAudioItem(QGraphicsItem *item)
{
    return itemType(item) == 65542;
}

bool IItemUtils::isWidgetItem(QGraphicsItem *item)
{
    return itemType(item) == 65548;
}

bool IItemUtils::canRotate(QGraphicsItem *item)
{
    if (!item)
        return true;
    return !(isTextItem(item) || isVideoItem(item) || isAudioItem(item) || isWidgetItem(item));
}

bool IItemUtils::canOrder(QGraphicsItem *item)
{
    if (!item)
        return false;
    // Types with the top bit set are negative as int, so the cast lets them equal the unsigned
    // constants.
    const quint32 t = quint32(item->type());
    return !(t == 65537 || t == 0x80010000u || t == 0x80010001u || t == 0x80010002u);
}

QImage IImageUtils::adjustHue(const QImage &image, const QColor &from, const QColor &to,
                              unsigned int tolerance)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    // The new image starts uninitialised, so each path through the loop must write out[x], also
    // for pixels that stay as they are.
    QImage result(src.size(), QImage::Format_ARGB32);
    const QColor f = from.toHsl();
    const QColor t = to.toHsl();
    const int tol = int(tolerance);
    const int low = wrapHue(f.hslHue() - tol);
    const int high = wrapHue(f.hslHue() + tol);
    // For a range reaching down through 0: hue 10 with tolerance 20 gives low 350 and high 30, and
    // the test below then accepts 0..30 and 350..359.
    const bool wraps = f.hslHue() <= tol;
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb p = in[x];
            const QColor c = QColor(qRed(p), qGreen(p), qBlue(p)).toHsl();
            const int hue = c.hslHue();
            const bool change = wraps ? !(hue < low && hue > high) : (low <= hue && hue <= high);
            if (!change) {
                out[x] = p;
                continue;
            }
            // Hue, saturation and lightness are each shifted by the difference between to and
            // from, which keeps shading within the recoloured area.
            double h = c.hslHueF() + t.hslHueF() - f.hslHueF();
            if (h < 0)
                h = 0;
            for (int i = 0; i < 11 && h > 1; ++i)
                h -= 1;
            double s = c.hslSaturationF() + t.hslSaturationF() - f.hslSaturationF();
            // When the shift passes 1 the ratio is tried instead. Pixel 0.9, to 0.8 and from 0.5
            // give 1.2, then 1.44, so the pixel keeps its own colour.
            if (s > 1)
                s = c.hslSaturationF() * t.hslSaturationF() / f.hslSaturationF();
            if (s > 1) {
                out[x] = qRgba(qRed(p), qGreen(p), qBlue(p), 255);
                continue;
            }
            if (s < 0)
                s = 0;
            double l = c.lightnessF() + t.lightnessF() - f.lightnessF();
            // Two fallbacks here: with pixel 0.8, to 0.9 and from 0.6 the shift gives 1.1 and the
            // ratio 1.2, but the last formula works on the remaining distance to white and gives
            // 0.9. With from 0.3 it gives 1.2, and the pixel keeps its colour.
            if (l > 1) {
                l = c.lightnessF() * t.lightnessF() / f.lightnessF();
                if (l > 1)
                    l = (t.lightnessF() / f.lightnessF() - 1) * (1 - c.lightnessF())
                        + c.lightnessF();
                if (l > 1) {
                    out[x] = qRgba(qRed(p), qGreen(p), qBlue(p), 255);
                    continue;
                }
            }
            if (l < 0)
                l = 0;
            const QColor n = QColor::fromHslF(qBound(0.0, h, 1.0), s, l).toRgb();
            out[x] = qRgba(n.red(), n.green(), n.blue(), qAlpha(p));
        }
    }
    return result;
}

QImage IImageUtils::adjustBrightness(const QImage &image, bool unclamped, double factor)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) == 0)
                continue;
            QColor c = QColor(qRed(p), qGreen(p), qBlue(p)).toHsl();
            double l = c.lightnessF() * factor;
            if (l > 1) {
                // Lightness 0.6 with factor 2 gives 1.2: the pixel then stays as it was if
                // unclamped is set, and turns white otherwise.
                if (unclamped)
                    continue;
                l = 1;
            }
            const QColor n
                = QColor::fromHslF(c.hslHueF() < 0 ? 0 : c.hslHueF(), c.hslSaturationF(), l)
                      .toRgb();
            line[x] = qRgba(n.red(), n.green(), n.blue(), qAlpha(p));
        }
    }
    return result;
}

// The product is cut to an int, so 255 at 0.5 gives 127. The factor has to stay within 0..1,
// because qRgba keeps just the low eight bits of the alpha.
QImage IImageUtils::adjustAlpha(const QImage &image, double factor)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]),
                            int(qAlpha(line[x]) * factor));
    }
    return result;
}

QPixmap IImageUtils::mirroredPixmap(QPixmap pixmap, bool horizontal, bool vertical)
{
    return QPixmap::fromImage(pixmap.toImage().mirrored(horizontal, vertical));
}

QPixmap IImageUtils::pixmapAddPixmap(QPixmap base, double alpha, QPixmap overlay, QPointF pos)
{
    QPixmap result = QPixmap::fromImage(adjustAlpha(base.toImage(), alpha));
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(pos, overlay);
    return result;
}

QPixmap IImageUtils::pixmapAddText(QString path, QString text, bool lowered)
{
    QPixmap pixmap(path);
    // A file that fails to load gives a null pixmap, which cannot be painted on.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Arial"), 10, 75);
    painter.setFont(font);
    painter.setPen(Qt::red);
    const QFontMetrics metrics(font);
    const QPoint centre = pixmap.rect().center();
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // The text box is centred, then moved 1 pixel right: in a picture 101 wide, text 30 wide
    // starts at 50 - 15 + 1 = 36.
    painter.drawText(int(centre.x() - w / 2.0) + 1, int(centre.y() - h / 2.0) + (lowered ? 3 : 0),
                     w, h, Qt::AlignCenter, text);
    return pixmap;
}

void IImageUtils::drawBkgImage(QPainter &painter, const QRect &rect, int bw, int bh,
                               const QString &path)
{
    drawBkgImage(painter, rect, bw, bh, QImage(path));
}

void IImageUtils::drawBkgImage(QPainter &painter, const QRect &rect, int bw, int bh,
                               const QImage &image)
{
    drawBkgImage(painter, rect, bw, bh, image, bw, bh, bw, bh);
}

void IImageUtils::drawBkgImage(QPainter &painter, const QRect &rect, int bw, int bh,
                               const QImage &image, int left, int top, int right, int bottom)
{
    if (image.isNull())
        return;
    // Just the size of rect counts: the parts are placed from the painter's origin, not from the
    // rect's corner.
    const int w = rect.width();
    const int h = rect.height();
    const int iw = image.width();
    const int ih = image.height();
    // Nine parts: target rectangles with corners bw x bh, source rectangles with the
    // picture's own borders.
    const QRect targets[9] = { { 0, 0, bw, bh },
                               { bw, 0, w - 2 * bw, bh },
                               { w - bw, 0, bw, bh },
                               { 0, bh, bw, h - 2 * bh },
                               { bw, bh, w - 2 * bw, h - 2 * bh },
                               { w - bw, bh, bw, h - 2 * bh },
                               { 0, h - bh, bw, bh },
                               { bw, h - bh, w - 2 * bw, bh },
                               { w - bw, h - bh, bw, bh } };
    const QRect sources[9] = { { 0, 0, left, top },
                               { left, 0, iw - left - right, top },
                               { iw - right, 0, right, top },
                               { 0, top, left, ih - top - bottom },
                               { left, top, iw - left - right, ih - top - bottom },
                               { iw - right, top, right, ih - top - bottom },
                               { 0, ih - bottom, left, bottom },
                               { left, ih - bottom, iw - left - right, bottom },
                               { iw - right, ih - bottom, right, bottom } };
    // Corners do not grow with rect; edges and middle stretch. With a 30 x 30 image, a 100 x 50
    // rect and all borders 10, the 10 x 10 middle fills 80 x 30.
    for (int i = 0; i < 9; ++i)
        painter.drawImage(targets[i], image, sources[i]);
}

QImage IImageUtils::drawRoundedSelectFrame(const QImage &image, const QColor &color, int width,
                                           double rx, double ry)
{
    QImage result = image.copy();
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    // Insets the frame so that the pen, half of which falls outside the outline, stays within the
    // picture: rx 8 and width 2 give 6.
    const int dx = int(rx / 2 + width);
    const int dy = int(ry / 2 + width);
    painter.drawRoundedRect(QRectF(result.rect().adjusted(dx, dy, -dx, -dy)), rx, ry);
    return result;
}

// Low values are clamped but high ones wrap: in 0..1, -3 gives 0 and 2.5 gives 0.5. An empty range
// returns v untouched. At most 11 steps are taken, so 125 in 0..10 ends at 15.
double IImageUtils::_realBound(const double &low, const double &high, const double &v)
{
    if (low >= high || (v >= low && v <= high))
        return v;
    if (v < low)
        return low;
    double r = v;
    for (int i = 0; i < 11 && r > high; ++i)
        r -= high - low;
    return r;
}
