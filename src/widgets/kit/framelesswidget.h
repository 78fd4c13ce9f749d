#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

// Gives a frameless window back what a system frame does: resizing by dragging its edges
// and corners (with the matching cursors) and, when enabled, moving by dragging its interior.
// Watches one widget through an event filter and never consumes an event. GUI thread only.
class FramelessWidget : public QObject
{
    Q_OBJECT
public:
    // Created on first use, without parent and without widget; lives until the process ends.
    static FramelessWidget *instance();

    // A widget parent is watched at once (mouse tracking on).
    explicit FramelessWidget(QObject *parent = nullptr);

signals:
    // The watched widget was resized and the border zones recomputed.
    void sgAdjustSize();

public slots:
    // Width of the border zones in pixels; takes effect at the next resize.
    void setPadding(int padding);
    void setMoveEnable(bool moveEnable);
    void setResizeEnable(bool resizeEnable);
    bool hasMoveEnable();
    bool hasResizeEnable();
    // Only the first call takes effect; later calls are ignored.
    void setWidget(QWidget *widget, bool mouseTracking);
    void setWidget(QWidget *widget);
    void addMouseMove(QMouseEvent *event);
    void addMousePress(QMouseEvent *event);
    void addMouseRelease(QMouseEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Zone { Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, ZoneCount };

    void updateZones();
    void clearPressed();
    int zoneAt(const QPoint &point) const;
    void handleMove(const QPoint &localPos);

    int m_padding;
    bool m_moveEnable = false;
    bool m_resizeEnable = true;
    QWidget *m_widget = nullptr;
    bool m_mouseTracking = true;
    bool m_interiorPressed = false;
    bool m_zonePressed[ZoneCount] = {};
    int m_pressX = 0;
    int m_pressY = 0;
    int m_pressW = 0;
    int m_pressH = 0;
    QPoint m_pressPos { 0, 0 };
    QRect m_zones[ZoneCount];
};
