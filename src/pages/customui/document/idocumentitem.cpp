/*
 * Loads pictures reduced to the space they have and draws one or two of them on the canvas. The
 * item is in one of three modes: 0 for plain pictures, 1 for pages of a unified size, 2 for
 * cropping. The setters choose the mode and prepare the images, so paint mostly has to place them,
 * and boundingRect follows the same mode. A null second image means a single picture throughout.
 * File reading for modes 0 and 1 goes through loadDocumentImage, which returns a null image on
 * failure.
 */
#include "customui/document/idocumentitem.h"

#include "app/iglobals.h"
#include "customui/document/idocumentboard.h"
#include "opencv/ipicturefile.h"

#include <QColor>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcDocument, "pallarix.document")

QImage loadDocumentImage(const QString &path, const QSize &size, QSize *originalSize)
{
    // Set invalid first and filled only after a successful read, so a caller can tell failure from
    // the size too.
    if (originalSize)
        *originalSize = QSize();
    if (path.isEmpty())
        return QImage();
    QSize full;
    // The check comes before decoding, so a refused picture costs no memory for its pixels.
    const IPictureFile::Problem problem
        = IPictureFile::check(path, IPictureFile::kMaxPixels, &full);
    if (problem != IPictureFile::Problem::None || !full.isValid()) {
        qCCritical(lcDocument) << "picture refused:" << path << IPictureFile::reason(problem)
                               << full;
        return QImage();
    }
    QImageReader reader;
    reader.setDecideFormatFromContent(true);
    reader.setFileName(path);
    // The picture is fitted into the box, up or down: 4000 x 3000 in 800 x 800 gives 800 x 600. A
    // very thin one can end with a side of 0 (10000 x 10 in 100 x 100) and yields nothing. Only a
    // size of exactly 0 x 0 asks for the full picture; a default QSize is -1 x -1 and is turned
    // away.
    if (!size.isEmpty()) {
        const QSize fit = full.scaled(size, Qt::KeepAspectRatio);
        if (fit.isEmpty())
            return QImage();
        reader.setScaledSize(fit);
    } else if (size.width() != 0 || size.height() != 0) {
        // A box with one side 0 fits nothing.
        return QImage();
    }
    QImage result = reader.read();
    if (result.isNull()) {
        qCCritical(lcDocument) << "picture not readable:" << reader.errorString() << path;
        return QImage();
    }
    if (originalSize)
        *originalSize = full;
    return result;
}

IDocumentItem::IDocumentItem(IDocumentBoard *board, const QSize &size, QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent)
    , displaySize(size)
    , spacing(10 * IGSQUARERATE)
    , board(board)
    , handleSize(16 * IGSQUARERATE, 16 * IGSQUARERATE)
{
}

void IDocumentItem::setImage(const QString &path, const QString &path2)
{
    mode = 0;
    if (!path2.isEmpty()) {
        // The gap comes off before halving: 1010 wide with a spacing of 10 leaves 500 for each
        // picture. If the second one cannot be loaded, image2 is null and paint centres the first
        // over the whole width.
        const QSize half(int((displaySize.width() - spacing) * 0.5), displaySize.height());
        image = loadDocumentImage(path, half);
        image2 = loadDocumentImage(path2, half);
    } else {
        image = loadDocumentImage(path, displaySize);
        image2 = QImage();
    }
    update();
}

void IDocumentItem::setImage(const QImage &img, const QImage &img2)
{
    mode = 0;
    image = QImage();
    image2 = QImage();
    if (img.isNull() && img2.isNull()) {
        update();
        return;
    }
    if (img2.isNull()) {
        const QSize fit = img.size().scaled(displaySize, Qt::KeepAspectRatio);
        if (!fit.isEmpty())
            image = img.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        const QSize box(displaySize.width() / 2, displaySize.height());
        // Both pictures are scaled into the same size, taken from the first, or from the second if
        // the first is null. On 1000 x 800 a first picture of 1000 x 2000 gives 400 x 800; a
        // second of 1000 x 1000 then becomes 400 x 400.
        const QSize fit = (img.isNull() ? img2 : img).size().scaled(box, Qt::KeepAspectRatio);
        if (!fit.isEmpty()) {
            if (!img.isNull())
                image = img.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            image2 = img2.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    update();
}

void IDocumentItem::setSize(const QSize &size)
{
    if (size == displaySize)
        return;
    // Must come before displaySize changes, since boundingRect is computed from it and the scene
    // needs notice while the old bounds still hold.
    prepareGeometryChange();
    displaySize = size;
    // Modes 1 and 2 are laid out again from their stored paths. In mode 0 the images keep the size
    // they were loaded at until the next setImage.
    if (mode == 1)
        setImageFormat(formatData, formatPath, formatPath2);
    else if (mode == 2)
        setImageCapture(side[0].path, side[1].path);
}

QRectF IDocumentItem::boundingRect() const
{
    // With two pages the area reaches to the end of the second cell. If image2 is null it ends
    // with the first, matching paint, which then leaves the second page out.
    if (mode == 1) {
        const QRect &last = image2.isNull() ? cell : cell2;
        return QRectF(0, 0, last.right(), last.bottom());
    }
    return QRectF(0, 0, displaySize.width(), displaySize.height());
}

void IDocumentItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = boundingRect();
    const double W = r.width(), H = r.height();
    if (mode == 0) {
        if (image2.isNull()) {
            if (!image.isNull())
                painter->drawImage(
                    QPointF(int((W - image.width()) * 0.5), int((H - image.height()) * 0.5)),
                    image);
            return;
        }
        const double half = (W - spacing) * 0.5;
        if (!image.isNull())
            painter->drawImage(
                QPointF(int((half - image.width()) * 0.5), int((H - image.height()) * 0.5)), image);
        // The int casts keep the picture on whole item pixels. With W 1010 and a spacing of 10,
        // half is 500, and a second picture 400 wide starts at 50 + 510 = 560.
        painter->drawImage(QPointF(int(int((half - image2.width()) * 0.5) + half + spacing),
                                   int((H - image2.height()) * 0.5)),
                           image2);
    } else if (mode == 1) {
        if (!image.isNull())
            drawFormatImage(painter, image, cell, paper);
        if (!image2.isNull())
            drawFormatImage(painter, image2, cell2, paper2);
    } else if (mode == 2) {
        paintCrop(painter);
    }
}

// Entries 0 and 1 of format are the paper's width and height in millimetres, 2 the dots per inch,
// 3 the paper colour, 4 and 5 the vertical and horizontal place, 6 the way of fitting. Missing
// entries count as empty, and an empty number as 0.
void IDocumentItem::setImageFormat(QStringList format, QString path, QString path2)
{
    prepareGeometryChange();
    formatData = format;
    formatPath = path;
    formatPath2 = path2;
    mode = 1;
    image = QImage();
    image2 = QImage();
    cell = paper = cell2 = paper2 = QRect();
    while (format.size() < 7)
        format << QString();
    const int dpi = format[2].toInt();
    // 25.4 mm make an inch: 210 x 297 at 300 dpi is 2480 x 3508 pixels.
    const int pw = qRound((format[0].toInt() * dpi) / 25.4);
    const int ph = qRound((format[1].toInt() * dpi) / 25.4);
    int S;
    if (!path2.isEmpty()) {
        const int g = int(10 * IGSQUARERATE);
        S = qMin(displaySize.height(), (displaySize.width() - g) / 2);
        cell = QRect(QPoint(0, 0), QPoint(S - 1, S - 1));
        // QRect includes both corner points, so each cell is S wide. With S 500 and g 10 the cells
        // run from 0 to 499 and from 509 to 1008.
        cell2 = QRect(QPoint(S + g - 1, 0), QPoint(2 * S + g - 2, S - 1));
    } else {
        S = qMin(displaySize.width(), displaySize.height());
        cell = QRect(QPoint(0, 0), QPoint(S - 1, S - 1));
    }
    // A zero paper size, resolution or cell draws nothing.
    if (pw <= 0 || ph <= 0 || S <= 0) {
        update();
        return;
    }
    const QSize q = QSize(pw, ph).scaled(S, S, Qt::KeepAspectRatio);
    if (q.isEmpty()) {
        update();
        return;
    }
    paper = QRect((S - q.width()) / 2, (S - q.height()) / 2, q.width(), q.height());
    if (!path2.isEmpty())
        paper2 = paper.translated(cell2.topLeft());
    // Paper pixels per screen pixel. A paper of 2480 x 3508 in a cell of 700 shows as 494 x 700, a
    // ratio of about 5.02, and a picture of 1240 x 1754 is then loaded at 247 x 349, half the
    // paper's width as it would be at full size.
    const double ratio = double(pw) / q.width();
    auto load = [ratio](const QString &file) {
        // The file is read at its size on the paper, never at full size.
        QSize original;
        QImageReader probe(file);
        probe.setDecideFormatFromContent(true);
        const QSize full = probe.size();
        if (!full.isValid())
            return loadDocumentImage(file, QSize(1, 1), &original);
        // loadDocumentImage keeps the aspect and may come out a pixel off this rounded size; the
        // scaling after it makes the size exact.
        const QSize shown(qRound(full.width() / ratio), qRound(full.height() / ratio));
        if (shown.isEmpty())
            return QImage();
        QImage img = loadDocumentImage(file, shown, &original);
        if (!img.isNull() && img.size() != shown)
            img = img.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return img;
    };
    image = load(path);
    if (!path2.isEmpty())
        image2 = load(path2);
    update();
}

// Paints from back to front: the grey cell, the paper in its colour, then the picture.
void IDocumentItem::drawFormatImage(QPainter *painter, QImage img, QRect cellRect, QRect paperRect)
{
    painter->fillRect(cellRect, Qt::gray);
    if (paperRect.isEmpty())
        return;
    QColor colour;
    colour.setNamedColor(formatData.value(3));
    painter->fillRect(paperRect, colour);
    QSize size;
    // 0 keeps the picture's size and only reduces one larger than the paper, 1 fits it up or down,
    // 2 stretches it. On a paper of 494 x 700 a picture of 247 x 349 stays so with 0, becomes 494
    // x 698 with 1 and 494 x 700 with 2.
    switch (formatData.value(6).toInt()) {
    case 0:
        size = img.size();
        if (size.width() > paperRect.width() || size.height() > paperRect.height())
            size = size.scaled(paperRect.size(), Qt::KeepAspectRatio);
        break;
    case 1:
        size = img.size().scaled(paperRect.size(), Qt::KeepAspectRatio);
        break;
    case 2:
        size = paperRect.size();
        break;
    default:
        size = QSize(-1, -1);
        break;
    }
    const QRect target = formatImageRect(size, paperRect);
    painter->drawImage(QRectF(target), img, QRectF(img.rect()));
}

// right() and bottom() name the last pixel inside, hence the + 1. For a paper from x 103, 494
// wide, and a picture 247 wide, 2 gives 597 - 247 = 350, 1 gives 103 + 123 = 226, and anything
// else the left edge, 103. Vertically entry 4 works the same way.
QRect IDocumentItem::formatImageRect(QSize size, QRect paperRect)
{
    const int w = size.width(), h = size.height();
    int x, y;
    switch (formatData.value(5).toInt()) {
    case 2:
        x = paperRect.right() + 1 - w;
        break;
    case 1:
        x = paperRect.left() + (paperRect.right() + 1 - w - paperRect.left()) / 2;
        break;
    default:
        x = paperRect.left();
        break;
    }
    switch (formatData.value(4).toInt()) {
    case 2:
        y = paperRect.bottom() + 1 - h;
        break;
    case 1:
        y = paperRect.top() + (paperRect.bottom() + 1 - h - paperRect.top()) / 2;
        break;
    default:
        y = paperRect.top();
        break;
    }
    return QRect(x, y, w, h);
}
