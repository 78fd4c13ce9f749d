#pragma once

#include "board/item/ibasewidget.h"

#include <QColor>
#include <QMap>
#include <QVariant>

class IIColorButton2;
class QButtonGroup;
class QToolButton;

// The pop-up of seven colour swatches and a "More" button (the colour dialog) that the text
// tool bar opens under its colour button. GUI thread only.
class IColorPalette : public IBaseWidget
{
    Q_OBJECT
public:
    explicit IColorPalette(QWidget *parent = nullptr);

    void CreateUI();
    IIColorButton2 *newColorButton(QVariant id, QString text, QColor color, QSize size,
                                   bool checkable);
    IIColorButton2 *createColorButton2(QVariant id, QString text, QColor color, QSize size,
                                       bool checkable);
    // Checks the swatch of exactly this (opaque) colour, else Red.
    void setCurrentColor(QColor color);
    QColor currentColor() const { return m_current; }
    IIColorButton2 *swatch(const QColor &color) const;
    QToolButton *moreButton() const { return m_more; }

signals:
    void sgChangeColor(QColor curCol);

private:
    void onSwatch(bool checked, QVariant id);
    void onMore();

    QColor m_current;
    QMap<QRgb, QObject *> m_buttons;
    QButtonGroup *m_group = nullptr;
    QToolButton *m_more = nullptr;
};
