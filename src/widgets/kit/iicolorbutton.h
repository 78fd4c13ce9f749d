#pragma once

#include "iitoolbutton.h"

class QPainter;

// A circular colour swatch painted by hand; Qt::transparent paints a five-colour wheel. A
// checkable swatch shows a ring while selected; the selected flag follows every click.
// GUI thread only.
class IIColorButton : public IIToolButton
{
    Q_OBJECT
public:
    IIColorButton(QVariant id, const QColor &color, const bool &checkable, const QSize &size,
                  QWidget *parent = nullptr);

    virtual QColor buttonColor();
    virtual QSize buttonSize();
    virtual bool selectState();
    virtual QVariant buttonId();
    virtual void setSelectState(const bool &selected);
    // Takes size as it is, unscaled.
    virtual void setButtonSize(const QSize &size);
    virtual void setButtonColor(const QColor &color);
    // A ring piece of the given width, outer radius radius, angles in degrees.
    virtual void gradientArc(QPainter *painter, int radius, int startAngle, int sweepLength,
                             int width, QColor color);
    // A pie sector of the given radius; the fourth int is not used.
    virtual void gradientSector(QPainter *painter, int radius, int startAngle, int sweepLength,
                                int unused, QColor color);
    virtual void CreateUI();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize m_buttonSize;
    QColor m_color;
    bool m_selected = false;
    bool m_colorCheckable = false;
};

// A circular colour swatch drawn by a radial-gradient style sheet, with a ring in the
// background colour while checked. Its size is rounded, not truncated. GUI thread only.
class IIColorButton2 : public IIToolButton
{
    Q_OBJECT
public:
    // radius: gradient radius relative to the button (0.7 for swatches, down to 0.2).
    IIColorButton2(QVariant id, const QColor &color, const bool &checkable, const QSize &size,
                   double radius, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    void setBGColor(const QColor &color);
    void setRadius(const double &radius);
    void updateStyle();

    QColor color() const { return m_color; }

private:
    double m_radius;
    QColor m_color;
    QColor m_bgColor { 255, 255, 255, 40 };
};
