#pragma once

#include "board/model/imodebase.h"

#include <QMap>
#include <QVector>

class IPathRenderWidget;
class IPencilPathElement;

// The freehand pen of the board, mode type 5: the stroke in progress is rasterised into the
// live ink layer; at release it becomes an IPencilPathElement on the current slide. With the
// flash pen on, each finished stroke leaves the board after flashDelay() ms. GUI thread.
class IPencilPathMode : public IInkBaseMode
{
public:
    explicit IPencilPathMode(IBoard *board);
    ~IPencilPathMode() override;

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    void switchOn() override;
    void switchOff() override;
    virtual IPencilPathElement *createElement();

    IPathRenderWidget *inkLayer() const { return m_layer; }
    // How long a flash stroke stays, in ms (3000); tests shorten it.
    static int flashDelay();
    static void setFlashDelay(int ms);

private:
    QPointF scenePoint(IDeviceEventArgs *args) const;
    IPathRenderWidget *ensureLayer();

    QMap<int, QVector<QPointF>> m_devicePoints;
    IPathRenderWidget *m_layer = nullptr;
};

// The pencil cursor recoloured to colour, hot spot at the tip.
QCursor pencilCursor(const QColor &colour);
// A pencil stroke of the board's pen: made visible and added to the current slide, with its
// flash timer when the flash pen is on. Shared by the pencil and the touch pencil.
IPencilPathElement *createPencilElement(IBoard *board);
