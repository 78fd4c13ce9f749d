#pragma once

#include "board/iboardenum.h"
#include "board/model/imodebase.h"

class IPathElement;

// The shape tool, mode types 11, 15, 21, 22, 23 and 26: one path figure per press, following
// the pointer from the press point; the mode manager sets the figure type before switch-on.
// The slide owns the figures. GUI thread.
class IFigurePathMode : public IMode
{
public:
    explicit IFigurePathMode(IBoard *board);

    void setFigureType(ZK_IBOARD_ENUM::FigureType type) { m_figureType = type; }
    ZK_IBOARD_ENUM::FigureType figureType() const { return m_figureType; }

    void deviceDown(IDeviceEventArgs *args) override;
    void deviceMove(IDeviceEventArgs *args) override;
    void deviceUp(IDeviceEventArgs *args) override;
    void switchOn() override;
    void switchOff() override;
    virtual IPathElement *createGeometry();
    virtual QRectF reverseRect(const QRectF &r);

    IPathElement *currentFigure() const { return m_current; }

private:
    QPointF scenePoint(IDeviceEventArgs *args) const;
    bool isLineType() const;
    bool isRectType() const;
    // Takes the figure off the slide and destroys it when it left.
    void discardCurrent();

    bool m_pressed = false;
    ZK_IBOARD_ENUM::FigureType m_figureType = ZK_IBOARD_ENUM::FigureType(16);
    IPathElement *m_current = nullptr;
};
