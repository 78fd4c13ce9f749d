// Crop preview of the Document item: layout, margins to lines and back, drawing, dragging.

#include "app/iglobals.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumentitem.h"
#include "service/iconfigureservice.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

// Minimum distance of a line from the opposite line of its kind, in item pixels.
constexpr int kLineGap = 60;
// Half width of a crop line's hit band, in item pixels.
constexpr int kBand = 4;

// Relies on the enum order: values 1 to 8 belong to the first picture, 9 to 16 to the second.
// CURSOR_NONE also passes as first, so callers rule it out beforehand.
bool isFirst(int type)
{
    return type <= IDocumentItem::BASE_RIGHT;
}
// Each picture lists its four crop lines before its four base lines, which puts the base lines at
// 5 to 8 and, eight further on, at 13 to 16.
bool isBase(int type)
{
    return (type >= 5 && type <= 8) || type >= 13;
}
// 0 top, 1 bottom, 2 left, 3 right.
int edgeOf(int type)
{
    // BASE_LEFT2 is 15, and 14 % 4 gives 2, left. Opposite edges differ only in the lowest bit,
    // which dragLine uses as edge ^ 1.
    return (type - 1) % 4;
}

// Shown pixels to file pixels; 0 when the picture is missing.
double scaleOf(const IDocumentItem::CropSide &side, const QImage &shown)
{
    if (shown.isNull() || shown.width() == 0)
        return 0.0;
    // The width ratio serves both directions: a file 3000 wide shown at 600 gives 5.0, so one
    // shown pixel stands for five file pixels.
    return double(side.originalSize.width()) / shown.width();
}

} // namespace

// Puts every line back on the picture's edge, so saved margins have to be applied with
// syncCaptureValue after this call, when the images and rectangles it converts with are in place.
void IDocumentItem::setImageCapture(const QString &path, const QString &path2)
{
    prepareGeometryChange();
    side[0].path = path;
    side[1].path = path2;
    mode = 2;
    const int m = int(40 * IGSQUARERATE);
    const int W = displaySize.width(), H = displaySize.height();
    const int aw = W - 2 * m, ah = H - 2 * m;
    auto place = [ah](CropSide &s, QImage &target, int hw) {
        target = QImage();
        s.pictureRect = QRect();
        // An empty size would make loadDocumentImage decode at the file's own size, so a canvas
        // too small for its margins shows no picture instead.
        if (hw <= 0 || ah <= 0)
            return;
        target = loadDocumentImage(s.path, QSize(hw, ah), &s.originalSize);
        if (target.isNull()) {
            s.pictureRect = QRect();
            return;
        }
        const QSize wh = target.size();
        // Centres the picture in its area: one 300 wide in an area of 440 starts 70 pixels in. The
        // area has to be set before place runs.
        s.pictureRect = QRect(s.area.left() + (hw - wh.width()) / 2,
                              s.area.top() + (ah - wh.height()) / 2, wh.width(), wh.height());
    };
    if (!path2.isEmpty()) {
        // With W = 1000 and m = 40, aw is 920 and hw is 440: the first area spans x 40 to 479, the
        // second 519 to 958.
        const int hw = (aw - m) / 2;
        side[0].area = QRect(QPoint(m, m), QPoint(m + hw - 1, H - m - 1));
        const int r = side[0].area.right();
        side[1].area = QRect(QPoint(r + m, m), QPoint(r + m + hw - 1, H - m - 1));
        place(side[0], image, hw);
        place(side[1], image2, hw);
    } else {
        side[0].area = QRect(QPoint(m, m), QPoint(W - m - 1, H - m - 1));
        place(side[0], image, aw);
        // A null image2 is what marks single-picture mode. paintCrop and hitTest then pass over
        // side[1], whose area may still hold values from an earlier pair.
        image2 = QImage();
    }
    // QRect's right() and bottom() are the last pixel inside, so lines on these edges mean margins
    // of zero.
    for (CropSide &s : side) {
        const QRect &R = s.pictureRect;
        s.cropTop = s.baseTop = R.top();
        s.cropBottom = s.baseBottom = R.bottom();
        s.cropLeft = s.baseLeft = R.left();
        s.cropRight = s.baseRight = R.right();
    }
    update();
}

// The rectangles are not areas but four margins in file pixels: x is left, y top, width right and
// height bottom. An empty list leaves the lines where they are, and a side without a picture is
// skipped because its scale is 0.
void IDocumentItem::syncCaptureValue(QList<QRect> margins, QRect base, QRect base2)
{
    if (margins.isEmpty())
        return;
    auto apply = [](CropSide &s, double scale, const QRect &crop, const QRect &b) {
        if (scale <= 0.0)
            return;
        const QRect &R = s.pictureRect;
        // At scale 5 with the picture's top at 40, a top margin of 100 puts the line at 100 / 5 +
        // 40 = 60.
        s.cropTop = int(crop.y() / scale + R.top());
        s.cropBottom = int(R.bottom() - crop.height() / scale);
        s.cropLeft = int(crop.x() / scale + R.left());
        s.cropRight = int(R.right() - crop.width() / scale);
        s.baseTop = int(b.y() / scale + R.top());
        s.baseBottom = int(R.bottom() - b.height() / scale);
        s.baseLeft = int(b.x() / scale + R.left());
        s.baseRight = int(R.right() - b.width() / scale);
    };
    apply(side[0], scaleOf(side[0], image), margins.first(), base);
    // With a single entry in the list, first() and last() are the same, so both pictures get the
    // same crop margins.
    if (!image2.isNull())
        apply(side[1], scaleOf(side[1], image2), margins.last(), base2);
    update();
}

// Inverse of syncCaptureValue. The scale follows first while the rectangle follows type, so the
// two must name the same picture. A type that is no line returns pos unchanged.
int IDocumentItem::adjustValue(CURSORTYPE type, int pos, bool first) const
{
    if (type < CROP_TOP || type > BASE_RIGHT2)
        return pos;
    const double s = first ? scaleOf(side[0], image) : scaleOf(side[1], image2);
    const QRect &R = side[isFirst(type) ? 0 : 1].pictureRect;
    switch (edgeOf(type)) {
    case 0:
        // Both conversions cut off fractions, so a round trip can lose a little: at scale 3 a
        // margin of 100 is drawn 33 pixels in and reads back as 99.
        return int((pos - R.top()) * s);
    case 1:
        return int((R.bottom() - pos) * s);
    case 2:
        return int((pos - R.left()) * s);
    default:
        return int((R.right() - pos) * s);
    }
}

// Handles of top and bottom base lines start at the area's right edge, those of left and right
// ones at its bottom edge, each centred on its line. Crop lines have no handle and get an empty
// rectangle, which contains no point.
QRectF IDocumentItem::controlRect(CURSORTYPE type) const
{
    if (!isBase(type))
        return QRectF();
    const CropSide &s = side[isFirst(type) ? 0 : 1];
    const double hw = handleSize.width(), hh = handleSize.height();
    switch (edgeOf(type)) {
    case 0:
        return QRectF(s.area.right(), s.baseTop - hh / 2, hw, hh);
    case 1:
        return QRectF(s.area.right(), s.baseBottom - hh / 2, hw, hh);
    case 2:
        return QRectF(s.baseLeft - hw / 2, s.area.bottom(), hw, hh);
    default:
        return QRectF(s.baseRight - hw / 2, s.area.bottom(), hw, hh);
    }
}

void IDocumentItem::paintCrop(QPainter *painter)
{
    const bool chinese = appSettings().langId == QLatin1String("2052");
    QSvgRenderer flag(chinese ? QStringLiteral(":/document2/document2/baseline1.svg")
                              : QStringLiteral(":/document2/document2/baseline3.svg"));
    const QColor accent = chinese ? QColor(246, 170, 0) : QColor(255, 52, 56);
    const double hw = handleSize.width(), hh = handleSize.height();
    for (int i = 0; i < 2; ++i) {
        const QImage &img = i == 0 ? image : image2;
        if (img.isNull())
            continue;
        const CropSide &s = side[i];
        painter->fillRect(s.area, Qt::gray);
        painter->drawImage(QRectF(s.pictureRect), img, QRectF(img.rect()));
        // Darkens only what would be cut away: the picture's rectangle minus the crop rectangle.
        // The pen is off meanwhile, so the shade gets no outline.
        QPainterPath shade;
        shade.addRect(s.pictureRect);
        QPainterPath kept;
        kept.addRect(QRect(QPoint(s.cropLeft, s.cropTop), QPoint(s.cropRight, s.cropBottom)));
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 150));
        painter->drawPath(shade.subtracted(kept));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(accent, 2 * IGSQUARERATE, i == 0 ? Qt::DashLine : Qt::DotLine,
                             Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(s.area.left(), s.cropTop, s.area.right(), s.cropTop);
        painter->drawLine(s.area.left(), s.cropBottom, s.area.right(), s.cropBottom);
        painter->drawLine(s.cropLeft, s.area.top(), s.cropLeft, s.area.bottom());
        painter->drawLine(s.cropRight, s.area.top(), s.cropRight, s.area.bottom());
        // Adding 8 turns a line of the first picture into the same line of the second, such as
        // BASE_LEFT 7 into BASE_LEFT2 15.
        const int offset = i == 0 ? 0 : 8;
        flag.render(painter, controlRect(CURSORTYPE(BASE_LEFT + offset)));
        flag.render(painter, controlRect(CURSORTYPE(BASE_RIGHT + offset)));
        for (int t : { BASE_TOP, BASE_BOTTOM }) {
            const QPointF c = controlRect(CURSORTYPE(t + offset)).center();
            // The flag is turned about the handle's centre, so the origin moves there first and
            // the flag is drawn around it. save and restore keep the turn from reaching later
            // drawing.
            painter->save();
            painter->translate(c);
            painter->rotate(-90);
            flag.render(painter, QRectF(-hw / 2, -hh / 2, hw, hh));
            painter->restore();
        }
    }
}

// The first match wins: the first picture before the second, crop lines before base handles, top
// and bottom before left and right. Where a top and a left band cross, the top line is taken.
IDocumentItem::CURSORTYPE IDocumentItem::hitTest(QPoint p) const
{
    const int sides = image2.isNull() ? 1 : 2;
    for (int i = 0; i < sides; ++i) {
        const CropSide &s = side[i];
        const int offset = i * 8;
        const QRect bands[4] = {
            QRect(QPoint(s.area.left(), s.cropTop - kBand),
                  QPoint(s.area.right(), s.cropTop + kBand)),
            QRect(QPoint(s.area.left(), s.cropBottom - kBand),
                  QPoint(s.area.right(), s.cropBottom + kBand)),
            QRect(QPoint(s.cropLeft - kBand, s.area.top()),
                  QPoint(s.cropLeft + kBand, s.area.bottom())),
            QRect(QPoint(s.cropRight - kBand, s.area.top()),
                  QPoint(s.cropRight + kBand, s.area.bottom())),
        };
        // The bands include both ends, so a crop line at 100 answers from 96 to 104.
        for (int b = 0; b < 4; ++b)
            if (bands[b].contains(p))
                return CURSORTYPE(CROP_TOP + b + offset);
        for (int t = BASE_TOP; t <= BASE_RIGHT; ++t)
            if (controlRect(CURSORTYPE(t + offset)).contains(p))
                return CURSORTYPE(t + offset);
    }
    return CURSOR_NONE;
}

void IDocumentItem::setCursorShape(CURSORTYPE type)
{
    if (!board)
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (type != CURSOR_NONE) {
        if (isBase(type))
            shape = Qt::PointingHandCursor;
        else
            shape = edgeOf(type) < 2 ? Qt::SizeVerCursor : Qt::SizeHorCursor;
    }
    board->viewport()->setCursor(shape);
}

// Only notes the start; the line itself is picked by addMouseMoveEvent, normally while hovering
// before the press.
void IDocumentItem::addMousePressEvent(QPoint pos)
{
    if (mode != 2)
        return;
    pressed = true;
    lastPos = pos;
}

void IDocumentItem::addMouseReleaseEvent(QPoint)
{
    if (mode != 2)
        return;
    pressed = false;
    cursorType = CURSOR_NONE;
    setCursorShape(CURSOR_NONE);
}

void IDocumentItem::addMouseMoveEvent(QPoint pos)
{
    if (mode != 2)
        return;
    // While a line is held the hit test is skipped, so a fast pointer that leaves the band keeps
    // its line. A press beside the lines picks up the first one the pointer then reaches.
    if (!(pressed && cursorType != CURSOR_NONE)) {
        cursorType = hitTest(pos);
        setCursorShape(cursorType);
    }
    if (pressed && cursorType != CURSOR_NONE)
        dragLine(pos.x() - lastPos.x(), pos.y() - lastPos.y());
    // Stored after dragLine, which works on steps and not on the distance from the press. Once a
    // line is stopped at a limit, moving the pointer back shifts it at once.
    lastPos = pos;
}

// Moves the active line by (dx, dy) within its limits and reports the new margin.
void IDocumentItem::dragLine(int dx, int dy)
{
    const int type = cursorType;
    const bool first = isFirst(type);
    const bool base = isBase(type);
    CropSide &s = side[first ? 0 : 1];
    const QRect &R = s.pictureRect;
    const int edge = edgeOf(type);
    // Pointers in edgeOf order let one piece of code serve both kinds of line; writing through
    // them changes the CropSide itself.
    int *crops[4] = { &s.cropTop, &s.cropBottom, &s.cropLeft, &s.cropRight };
    int *bases[4] = { &s.baseTop, &s.baseBottom, &s.baseLeft, &s.baseRight };
    int **lines = base ? bases : crops;
    const int partner = *lines[edge ^ 1];
    int v;
    switch (edge) {
    case 0:
        v = *lines[0] + dy;
        // With the bottom line at 300, a top line at 100 dragged down by 180 stops at 240 instead
        // of 280.
        v = v < R.top() ? R.top() : qMin(v, partner - kLineGap);
        break;
    case 1:
        v = *lines[1] + dy;
        v = v < partner + kLineGap ? partner + kLineGap : qMin(v, R.bottom());
        break;
    case 2:
        v = *lines[2] + dx;
        v = v < R.left() ? R.left() : qMin(v, partner - kLineGap);
        break;
    default:
        v = *lines[3] + dx;
        v = v < partner + kLineGap ? partner + kLineGap : qMin(v, R.right());
        break;
    }
    if (base) {
        // A base line takes the crop line of its edge along, and both keep their distance
        // from the opposite crop line, so the crop rectangle never empties or turns over.
        const int cropPartner = *crops[edge ^ 1];
        // With the bottom crop line at 200, a top base line dragged to 170 is held at 140.
        // Dragging a crop line leaves its base line where it is.
        v = (edge == 0 || edge == 2) ? qMin(v, cropPartner - kLineGap)
                                     : qMax(v, cropPartner + kLineGap);
        *crops[edge] = v;
    }
    *lines[edge] = v;
    // Converted after all limits are applied, so the board receives the margin of the line as
    // drawn, in file pixels.
    const int value = adjustValue(CURSORTYPE(type), v, first);
    if (board)
        board->syncCaptureValue(type, value, first, base);
    update();
}
