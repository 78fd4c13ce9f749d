#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QSizeF>

// Board view of a page: the camera picture with the drawings over it. GUI thread.
class IBoard : public QGraphicsView
{
    Q_OBJECT
public:
    explicit IBoard(QWidget *parent = nullptr);

    // Multiplies the view's scale by factor, total scale kept within 0.05 and 10.
    void scalex(double factor, bool centred);
    void setGridItemVisable(const bool &visible);
    void setCameraResolution(const QSizeF &size);

    // Ink state of the board (pen colour, width, opacity 0..255, Qt::PenStyle; eraser size).
    void setInkColor(const QColor &color) { m_inkColor = color; }
    void setInkWidth(int width) { m_inkWidth = width; }
    void setInkOpacity(int opacity) { m_inkOpacity = opacity; }
    void setInkLineStyle(int style) { m_inkLineStyle = style; }
    void setEraseSize(int size) { m_eraseSize = size; }

    QColor inkColor() const { return m_inkColor; }
    int inkWidth() const { return m_inkWidth; }
    int inkOpacity() const { return m_inkOpacity; }
    int inkLineStyle() const { return m_inkLineStyle; }
    int eraseSize() const { return m_eraseSize; }
    QSizeF cameraResolution() const { return m_cameraResolution; }
    double totalScale() const { return m_scale; }

private:
    QColor m_inkColor = Qt::red;
    int m_inkWidth = 5;
    int m_inkOpacity = 255;
    int m_inkLineStyle = Qt::SolidLine;
    int m_eraseSize = 100;
    QSizeF m_cameraResolution = QSizeF(1920, 1080);
    double m_scale = 1.0;
};
