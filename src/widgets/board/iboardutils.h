#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>

class QGraphicsItem;
class QPainter;

// A pointer position in board view coordinates (not a scene position).
class ISlidePoint
{
public:
    ISlidePoint() = default;
    ISlidePoint(double x, double y)
        : m_x(x)
        , m_y(y)
    {
    }
    ISlidePoint(const QPointF &p)
        : m_x(p.x())
        , m_y(p.y())
    {
    }
    ISlidePoint(const QPoint &p)
        : m_x(p.x())
        , m_y(p.y())
    {
    }

    double x() const { return m_x; }
    double y() const { return m_y; }
    void setX(double x) { m_x = x; }
    void setY(double y) { m_y = y; }
    void setXY(double x, double y)
    {
        m_x = x;
        m_y = y;
    }
    // x for i below 1, y otherwise.
    double at(int i) const { return i < 1 ? m_x : m_y; }
    QPointF toPointF(double dx = 0, double dy = 0) const { return QPointF(m_x + dx, m_y + dy); }
    // Rounded as qRound rounds (halves upwards).
    QPoint toPoint() const { return QPoint(qRound(m_x), qRound(m_y)); }

private:
    double m_x = 0;
    double m_y = 0;
};

// Questions about graphics items by item type. Null items answer false unless said otherwise.
class IItemUtils
{
public:
    IItemUtils() = default;
    static bool isTextItem(QGraphicsItem *item);
    static bool isVideoItem(QGraphicsItem *item);
    static bool isAudioItem(QGraphicsItem *item);
    static bool isWidgetItem(QGraphicsItem *item);
    // True for null.
    static bool canRotate(QGraphicsItem *item);
    static bool canOrder(QGraphicsItem *item);
};

// Picture helpers; pure functions of their arguments.
class IImageUtils
{
public:
    // Recolours the pixels whose hue lies within tolerance degrees of from's hue towards to.
    static QImage adjustHue(const QImage &image, const QColor &from, const QColor &to,
                            unsigned int tolerance);
    static QImage adjustBrightness(const QImage &image, bool unclamped, double factor);
    static QImage adjustAlpha(const QImage &image, double factor);
    static QPixmap mirroredPixmap(QPixmap pixmap, bool horizontal, bool vertical);
    static QPixmap pixmapAddPixmap(QPixmap base, double alpha, QPixmap overlay, QPointF pos);
    static QPixmap pixmapAddText(QString path, QString text, bool lowered);
    static void drawBkgImage(QPainter &painter, const QRect &rect, int bw, int bh,
                             const QString &path);
    static void drawBkgImage(QPainter &painter, const QRect &rect, int bw, int bh,
                             const QImage &image);
    static void drawBkgImage(QPainter &painter, const QRect &rect, int bw, int bh,
                             const QImage &image, int left, int top, int right, int bottom);
    static QImage drawRoundedSelectFrame(const QImage &image, const QColor &color, int width,
                                         double rx, double ry);
    static double _realBound(const double &low, const double &high, const double &v);
};
