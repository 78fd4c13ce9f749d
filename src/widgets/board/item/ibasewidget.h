#pragma once

#include <QWidget>

// A rounded dark panel: the base of the palette, the text tool bar and the text frame's panel.
class IBaseWidget : public QWidget
{
    Q_OBJECT
public:
    explicit IBaseWidget(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override;
};
