#pragma once

#include "iobject.h"

#include <QWidget>

// Base of the four pages and of the bars, pop-ups and panels built on them: a widget with the
// button registry and a painted background (a plain rectangle in the first colour, or a
// rounded panel in the second colour when that is not transparent). GUI thread only.
class IBaseFrame : public QWidget, public IObject
{
    Q_OBJECT
public:
    enum ITOKEN : int { DOCUMENT = 0, SCANNER = 1, VISUALIZER = 2, DOCCAMERA = 3 };

    explicit IBaseFrame(QWidget *parent = nullptr);

    virtual void setFrameVisible(const bool &visible);
    virtual void setBackgroundColor(const QColor &color);
    virtual void setBackgroundColor2(const QColor &color);
    virtual void setRadiusRounded(const double &radius);
    void insertButton(QVariant id, IIToolButton *button) override;

    // Slides the visible widget in over 800 ms: from the right (2 * width) on the Scanner
    // page, from the left (-width) elsewhere.
    void runAnimation();

signals:
    void sgButtonClick(bool checked, QVariant id);

protected:
    void paintEvent(QPaintEvent *event) override;

    // Written once by the page constructors; bars and panels keep DOCUMENT.
    ITOKEN m_token = DOCUMENT;
};
