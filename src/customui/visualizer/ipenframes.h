#pragma once

#include "customui/kit/ibaseframe.h"

#include <QColor>

// The annotation tool bar's pen pop-ups (eraser size, colour, shapes, thickness,
// transparency): small rounded panels beside their button. GUI thread.
class IPenFrame : public IBaseFrame
{
    Q_OBJECT
public:
    IPenFrame(IApplication *app, QWidget *parent = nullptr);
};

class IEraseFrame : public IPenFrame
{
    Q_OBJECT
public:
    using IPenFrame::IPenFrame;
};

class IColorFrame : public IPenFrame
{
    Q_OBJECT
public:
    using IPenFrame::IPenFrame;

signals:
    void sgColor(QColor color);
};

class IFigureFrame : public IPenFrame
{
    Q_OBJECT
public:
    using IPenFrame::IPenFrame;
};

class IThicknessFrame : public IPenFrame
{
    Q_OBJECT
public:
    using IPenFrame::IPenFrame;
};

class ITransparentFrame : public IPenFrame
{
    Q_OBJECT
public:
    using IPenFrame::IPenFrame;
};
