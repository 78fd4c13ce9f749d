#pragma once

#include <QGraphicsPixmapItem>
#include <QImage>
#include <QSize>

// What a board feeds its camera picture item through.
class IAbstractVideoElement
{
public:
    virtual ~IAbstractVideoElement() = default;
    virtual bool isOpengl() = 0;
    virtual void setImage(const QImage &frame) = 0;
    virtual void runCopyImage() = 0;
    virtual void setSize(const QSize &displaySize) = 0;
};

// The live camera picture: the last frame (shared with the camera, which never writes to a
// frame it handed out), painted fitted into the display size with the aspect ratio kept, with
// the watermark preview over it. GUI thread.
class IPixmapItem : public QGraphicsPixmapItem, public IAbstractVideoElement
{
public:
    explicit IPixmapItem(const QSize &displaySize, QGraphicsItem *parent = nullptr);

    bool isOpengl() override { return false; }
    void setImage(const QImage &frame) override;
    void runCopyImage() override;
    void setSize(const QSize &displaySize) override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void rotatex(double angle);

    const QImage &image() const { return m_image; }
    QSize displaySize() const { return m_displaySize; }

private:
    void paintWatermark(QPainter *painter, const QRectF &rect);

    QImage m_image;
    QSize m_displaySize;
};
