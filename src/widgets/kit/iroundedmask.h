#pragma once

#include <QObject>

class QWidget;

// Keeps a translucent window drawn with rounded corners free of black corners where no
// compositing manager runs (X11 then shows the clear pixels black): at each show and resize
// the window gets its rounded shape as mask, or no mask while a compositor runs. The mask's
// corners are a little rounder than the drawn ones, so that no pixel inside it is left clear
// at any scale. Owned by the window. GUI thread only.
class IRoundedMask : public QObject
{
public:
    IRoundedMask(QWidget *window, qreal radius);

    void setRadius(qreal radius);
    // The corner radius of the mask in force; 0 while the window has none. A border drawn
    // along it stays whole at the corners.
    qreal maskRadius() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget *m_window;
    qreal m_radius;
    bool m_masked = false;
};
