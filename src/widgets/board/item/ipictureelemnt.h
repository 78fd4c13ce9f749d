#pragma once

#include "board/item/ielement.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

// A picture on a board: the second camera's picture in picture, and pictures from files or
// from fill points. Keeps its own copy of the picture beside the one the item displays.
// GUI thread only. A file that won't load leaves the element as it was and is logged.
class IPictureElemnt : public IOwnKeysElement<IAbstractGraphicsPixmapElemnt>
{
public:
    enum { Type = UserType + 7 };

    explicit IPictureElemnt(QGraphicsItem *parent = nullptr);
    explicit IPictureElemnt(const QString &path, QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setPixmap(const QPixmap &pixmap);
    QPixmap keptPixmap() const { return m_pixmap; }

    IElement *deepCopy() const override;
    void copyItemParameters(IElement *target) const override;
    void setElementProperty(ZK_IBOARD_ENUM::ElementStype key, QVariant value) override;
    QVariant getElementProperty(ZK_IBOARD_ENUM::ElementStype key) override;

    // The caller's pixmap receives the scaled picture; -1 leaves a dimension.
    static IPictureElemnt *fromPixmap(QPixmap &pixmap, int width, int height);
    static IPictureElemnt *fromSource(const QString &path, int width, int height);
    qreal bitmapWidth() const { return m_pixmap.isNull() ? -1 : m_pixmap.width(); }
    qreal bitmapHeight() const { return m_pixmap.isNull() ? -1 : m_pixmap.height(); }
    qreal bitmapBright() const { return -1; }

    void setImageSource(const QString &path);
    void setRawImageSource(const QString &path) { m_imageSource = path; }
    void setImageSourceID(const QString &name) { m_imageSourceName = name; }
    QString imageSource() const { return m_imageSource; }
    QString imageSourceID() const { return m_imageSourceName; }
    void resize(int width, int height, bool stretch);
    void setColor(const QColor &color);

    void createFromFillColor(const QColor &color, const QList<QPointF> &points, const QRectF &rect);
    void setFillPointList(const QList<QPointF> &points) { m_fillPoints = points; }
    QList<QPointF> fillPointList() const { return m_fillPoints; }
    void setFillColor(const QColor &color) { m_fillColor = color; }
    QColor fillColor() const { return m_fillColor; }
    void setIsFillImage(bool fill) { m_isFill = fill; }
    bool isFillImage() const { return m_isFill; }
    void setFillImageRect(const QRectF &rect) { m_fillRect = rect; }
    QRectF fillImageRect() const { return m_fillRect; }
    QImage workImage() const { return m_workImage; }

    // Saves the displayed picture into the application's cache folder when the source names
    // no existing file; false when that save failed (the source then stays as it was).
    bool ensureImageSource();
    void cachePixmp();
    void reloadFromCache();

private:
    void initializeProperty();
    void resizeImage(QImage *image, const QRect &rect, QColor color);
    void paintImage(QColor color);
    // Loads path into the kept picture and displays it when it has a size; false (nothing
    // changed) for a missing, unreadable or oversized file.
    bool loadSource(const QString &path);

    QString m_imageSource;
    QString m_imageSourceName;
    QPixmap m_pixmap;
    QColor m_fillColor;
    QList<QPointF> m_fillPoints;
    bool m_isFill = false;
    QImage m_workImage;
    QRectF m_fillRect;
};
