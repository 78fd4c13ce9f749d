#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class QGestureEvent;
class QToolButton;

// Spotlight over the whole Visualizer page: dims the live picture except an elliptic or
// rectangular hole the user drags and resizes, or dims it as a curtain from the left or top
// edge. A mouse mask lets clicks in the hole (or beside a curtain) through to the board.
// GUI thread only; the page owns it as a child covering its grid cell.
class ISpotlightWidget : public QWidget
{
    Q_OBJECT
public:
    enum MASK_TYPE : int { Ellipse = 0, Rectangle = 1, LeftRight = 2, TopBottom = 3 };
    Q_ENUM(MASK_TYPE)

    explicit ISpotlightWidget(QWidget *parent = nullptr);

    // Fresh defaults before every showing: ellipse, 400 square, centred, curtains at start.
    void InitData();
    // setVisible only: hiding this way emits no closed().
    void setFrameVisible(const bool &visible);
    // The page was resized while shown: the hole is centred again, its size kept.
    void adjustSizex();

    MASK_TYPE shape() const { return m_shape; }
    QRect holeRect() const { return m_holeRect; }
    QRect frameRect() const { return m_frameRect; }
    int leftRightEdge() const { return m_lrEdge; }
    int topBottomEdge() const { return m_tbEdge; }
    int maximumHole() const { return m_maxSize; }
    int minimumHole() const;
    // The handle (1..8) whose zone contains p first, 0 for none.
    int handleAt(const QPoint &p) const;
    QWidget *toolBar() const { return m_toolBar; }
    QToolButton *shapeButton() const { return m_shapeButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    bool isGestureActive() const { return m_gesture; }

public slots:
    void onChangeShape();
    void onClose();

signals:
    void closed();
    void changeShape(ISpotlightWidget::MASK_TYPE shape);
    void updated();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kNotPlaced = -2147483647 - 1;

    void updateGeometryx();
    void placeToolBar();
    void relayoutToolBar(MASK_TYPE shape);
    void refresh();
    // Clicks outside the mask (the hole, beside a curtain) reach the widgets beneath.
    void applyMask();
    void pinch(QGestureEvent *event);
    void dragCurtain(const QPoint &p);
    void moveHole(const QPoint &p);
    void resizeEllipse(const QPoint &p);
    void resizeRectangle(const QPoint &p);
    // Grows the hole by g on both axes about its centre when the size tested stays in range.
    bool growHole(int g, int tested, bool testMin, bool testMax);
    void updateCursor(const QPoint &p);
    QRect curtainRect() const;
    QRect curtainBar() const;
    int pageWidth() const;
    int pageHeight() const;
    int frameWidth() const;

    MASK_TYPE m_shape = Ellipse;
    QPoint m_pos = QPoint(kNotPlaced, kNotPlaced);
    QSize m_size;
    QSize m_stepSize;
    QRect m_holeRect;
    QRect m_frameRect;
    QRect m_zones[8];
    int m_lrEdge = 0;
    int m_tbEdge = 0;
    int m_maxSize = 0;
    bool m_pressing = false;
    bool m_moving = false;
    bool m_resizing = false;
    int m_handle = 0;
    QPoint m_last;
    bool m_gesture = false;
    QColor m_dim = QColor(0, 0, 0, 245);
    QWidget *m_toolBar = nullptr;
    QToolButton *m_shapeButton = nullptr;
    QToolButton *m_closeButton = nullptr;
};
