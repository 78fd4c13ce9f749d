#pragma once

#include <QWidget>

// Transparent overlay over a work area (its parent, or the screen under the cursor without
// one) on which the user draws out a rectangular selection: the outside dimmed, an accent
// outline and eight round handles; resized by the handles, moved by dragging its inside. Base
// of the Visualizer page's partial-capture frame. GUI thread.
class IFreeZoneWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IFreeZoneWidget(QWidget *parent = nullptr);
    // A parentless instance; nothing uses it.
    static IFreeZoneWidget *instance();

    virtual void setFrameVisible(const bool &visible);
    // The selection becomes the whole work area.
    virtual void setSelectMaxSize();
    virtual void setSelectSize(const QSize &size);
    // A rectangle reaching outside the widget gives the centred 800x600 selection instead
    // (the whole area when that does not fit either).
    virtual void setSelectRect(const QRect &rect);
    virtual QRect getSelectRect();
    virtual QRect getGlobalSelectRect();
    virtual int controlType();
    virtual void setPainterState(const bool &on);
    virtual bool painterState();
    virtual void setGeometryx(const QRect &rect);
    virtual void setGeometryx(const int &x, const int &y, const int &w, const int &h);
    virtual void initData();
    virtual QRect selectRect();
    virtual QRect topLeftRect();
    virtual QRect topCenterRect();
    virtual QRect topRightRect();
    virtual QRect bottomLeftRect();
    virtual QRect bottomCenterRect();
    virtual QRect bottomRightRect();
    virtual QRect centerLeftRect();
    virtual QRect centerRightRect();
    virtual void adjustTopLeft(const QPoint &d);
    virtual void adjustBottomRight(const QPoint &d);
    virtual void adjustControlType(const QPoint &p);
    virtual void updateMouseCursor(const QPoint &p);
    virtual void updateMoveRect(const QPoint &d);
    virtual void drawControlRect(QPainter *painter);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect handleAt(const QPoint &centre) const;
    int minimumExtent() const;

    QSize m_workSize { -1, -1 };
    QPoint m_lastPoint;
    int m_controlType = 9;
    QRect m_select;
    bool m_painterState = false;
    bool m_dragging = false;
};
