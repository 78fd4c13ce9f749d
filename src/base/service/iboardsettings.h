#pragma once

#include <QColor>
#include <QSizeF>

// Where the settings service sends the pen, eraser and camera settings it stores, so that
// they reach the Visualizer page's board at once. The board service, which sits above the
// settings, implements it and hands itself over when it is made. GUI thread.
class IBoardSettings
{
public:
    virtual void modifyPencilColor(const QColor &color) = 0;
    virtual void modifyPencilThickness(const int &thickness) = 0;
    // percent 0..100 of opacity.
    virtual void modifyPencilOpacity(const int &percent) = 0;
    virtual void modifyPencilLinestyle(const int &style) = 0;
    virtual void modifyEraseSize(const int &size) = 0;
    // The camera's frame size (pixels), the one the settings service knows.
    virtual void applyCameraResolution(const QSizeF &size) = 0;

protected:
    ~IBoardSettings() = default;
};
