#pragma once

#include "icustomwidget.h"

class IIColorButton2;
class QLabel;
class QStackedLayout;
class QToolButton;

// The colour chooser "Select color": 30 preset swatches and a "More" page with a colour field
// to pick from. getColor returns the chosen colour, or an invalid QColor when the user
// cancels (Cancel, the close button or Escape). One shared dialog. GUI thread only.
class IColorDialog : public ICustomWidget
{
    Q_OBJECT
public:
    explicit IColorDialog(QWidget *parent = nullptr);
    ~IColorDialog() override;

    // Child of the main window, made on first use and deleted with it (without a main
    // window: top-level, deleted when the event loop ends).
    static IColorDialog *instance();

    // Runs the dialog modally (nested event loop).
    QColor getColor(QColor initial);
    // Checks exactly the swatches of this colour; leaves the label alone.
    void setColor(const QColor &colour);
    IIColorButton2 *CreateColor(const QColor &colour);
    void CreateUI();

    static IColorDialog *_instance;

public slots:
    // Escape and the close button are a cancel: no colour is chosen.
    void reject() override;

private:
    void showPage(int page);
    void pick();

    QLabel *m_colorLabel = nullptr;
    QStackedLayout *m_pages = nullptr;
    IIToolButton *m_backButton = nullptr;
    IIToolButton *m_moreButton = nullptr;
    QToolButton *m_picker = nullptr;
    QImage m_field;
};

// Paints the continuous colour field: a horizontal hue band whitening towards the top fifth
// and darkening towards the bottom fifth. Rendered once into a picture, never shown.
class IColorImage : public QWidget
{
    Q_OBJECT
public:
    explicit IColorImage(QWidget *parent = nullptr);
    ~IColorImage() override;

    // Made on first use, deleted when the event loop ends.
    static IColorImage *instance();

    // The field rendered at size (logical pixels), at the screen's device pixel ratio.
    virtual QImage getRGBImage(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static IColorImage *s_instance;
};
