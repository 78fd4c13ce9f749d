#pragma once

#include <QGraphicsPixmapItem>
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

class IDocumentBoard;

// Reads a picture for the Document canvas, fitted into size (at its own size when size is
// empty), decoding straight at the fitted size. originalSize receives the file's size. A
// missing or unreadable file, a fit of zero pixels and a header claiming more than
// IPictureFile::kMaxPixels give a null picture and a log line. Any thread.
QImage loadDocumentImage(const QString &path, const QSize &size, QSize *originalSize = nullptr);

// The one item of the Document canvas's scene: one picture or a book pair, the unified-size
// preview on paper, or the crop preview with its lines. Draws everything itself; item and
// scene coordinates are the same. GUI thread.
class IDocumentItem : public QGraphicsPixmapItem
{
public:
    enum CURSORTYPE : int {
        CURSOR_NONE = 0,
        CROP_TOP,
        CROP_BOTTOM,
        CROP_LEFT,
        CROP_RIGHT,
        BASE_TOP,
        BASE_BOTTOM,
        BASE_LEFT,
        BASE_RIGHT,
        CROP_TOP2,
        CROP_BOTTOM2,
        CROP_LEFT2,
        CROP_RIGHT2,
        BASE_TOP2,
        BASE_BOTTOM2,
        BASE_LEFT2,
        BASE_RIGHT2
    };

    // One picture of the crop preview; positions in item pixels.
    struct CropSide
    {
        QSize originalSize;
        QString path;
        QRect area;
        QRect pictureRect;
        int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
        int baseTop = 0, baseBottom = 0, baseLeft = 0, baseRight = 0;
    };

    IDocumentItem(IDocumentBoard *board, const QSize &size, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    virtual void setImage(const QString &path, const QString &path2);
    virtual void setImage(const QImage &img, const QImage &img2);
    virtual void drawFormatImage(QPainter *painter, QImage img, QRect cell, QRect paper);
    virtual QRect formatImageRect(QSize size, QRect paper);

    void setSize(const QSize &size);
    void setImageFormat(QStringList format, QString path, QString path2);

    // Crop preview (idocumentitem_crop.cpp).
    void setImageCapture(const QString &path, const QString &path2);
    void syncCaptureValue(QList<QRect> margins, QRect base, QRect base2);
    void addMousePressEvent(QPoint pos);
    void addMouseMoveEvent(QPoint pos);
    void addMouseReleaseEvent(QPoint pos);
    // Line position to a margin in pixels of the picture file.
    int adjustValue(CURSORTYPE type, int pos, bool first) const;
    QRectF controlRect(CURSORTYPE type) const;

    QImage image;
    QImage image2;
    QSize displaySize;
    double spacing;
    IDocumentBoard *board;
    int mode = 0;
    QStringList formatData;
    QString formatPath;
    QString formatPath2;
    QRect cell, paper;
    QRect cell2, paper2;

    bool pressed = false;
    QPoint lastPos;
    CURSORTYPE cursorType = CURSOR_NONE;
    QSizeF handleSize;
    CropSide side[2];

private:
    void paintCrop(QPainter *painter);
    CURSORTYPE hitTest(QPoint p) const;
    void dragLine(int dx, int dy);
    void setCursorShape(CURSORTYPE type);
};
