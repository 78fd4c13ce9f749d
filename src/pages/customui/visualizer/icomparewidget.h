#pragma once

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QImage>

#include <functional>
#include <memory>

class QSvgRenderer;

class IKitApplication;

// GUI thread.
// The comparison pane's picture: drawn scaled into the pane's size with its aspect ratio, over
// an "add pictures" icon that shows where there is no picture. Sits at the scene origin; zoom
// and drag are the view's transform.
class ImageItem : public QGraphicsPixmapItem
{
public:
    ImageItem(const QSize &size, QGraphicsItem *parent = nullptr);
    ~ImageItem() override;
    // Loads the picture from path; "" empties it. A file that can't be read, or whose header
    // claims more than 256 megapixels, leaves a null picture (logged).
    virtual void setImage(const QString &path);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    const QImage &image() const { return m_image; }
    // The pane's size in pixels.
    void setItemSize(const QSize &size);

private:
    QImage m_image;
    QSize m_size;
    std::unique_ptr<QSvgRenderer> m_icon; // the "add pictures" icon, parsed on first paint
};

// GUI thread.
// Comparison pane beside the live view: one still picture (the strip's last selected picture,
// or an imported file) to zoom and drag. An empty pane imports on a mouse release. It keeps
// every key press to itself while it has the focus.
class ICompareWidget : public QGraphicsView
{
    Q_OBJECT
public:
    ICompareWidget(IKitApplication *app, QWidget *parent = nullptr);
    ~ICompareWidget() override;
    virtual void CreateUI();

    void setFrameVisible(const bool &visible);
    // Zooms by factor about the cursor when it lies on the picture, else about the picture's
    // centre; the total zoom stays within [0.05, 30]. Nothing on an empty pane.
    void scalex(double factor);
    // Whether a point in global screen coordinates lies on the picture as shown.
    bool itemContains(QPoint globalPos);

    ImageItem *item() const { return m_item; }
    // The current zoom as read from the view transform.
    double zoom() const;

    // The import dialog: returns the chosen file or "". Tests replace it.
    static std::function<QString()> chooseFile;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void resetView();

    IKitApplication *m_app = nullptr;
    QGraphicsScene *m_scene = nullptr;
    ImageItem *m_item = nullptr; // owned by the scene
    bool m_dragging = false;
    QPoint m_lastPos { 0, 0 }; // view coordinates
};
