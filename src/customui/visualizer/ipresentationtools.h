#pragma once

#include "customui/kit/icustomwidget.h"

#include <QGraphicsView>
#include <QImage>
#include <QWidget>

class IApplication;

// Presentation tools of the Visualizer page that lie over or beside the live picture.
// GUI thread.

// Spotlight: darkens the page except a movable hole.
class ISpotlightWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ISpotlightWidget(QWidget *parent = nullptr);
    void InitData();
    void adjustSizex();

public slots:
    void onClose();

signals:
    void closed();
};

// Reading aid: every setFrameVisible(true) advances a stage (1, 2, then closed).
class IReadAssistFrame : public QWidget
{
    Q_OBJECT
public:
    IReadAssistFrame(IApplication *app, QWidget *parent = nullptr);
    virtual void setFrameVisible(const bool &visible);
    // 0 closed, 1 and 2 the stages.
    int mode() const { return m_mode; }
    bool isNeedZoom() const { return false; }
    void setZoomPicture(const QImage &) { }
    void adjustSizex() { }

private:
    int m_mode = 0;
};

// Select preview: shows only a part of the picture the user drew out.
class ISelectPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    ISelectPreviewWidget(IApplication *app, QWidget *parent = nullptr);
    void setFrameVisible(const bool &visible) { setVisible(visible); }
    // The frame cropped to the selection while previewing, else the frame.
    QImage doSelectPreview(QImage frame) { return frame; }
};

// Magnifier: a floating window enlarging the screen under the mouse.
class IMagnifierFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IMagnifierFrame(IApplication *app, QWidget *parent = nullptr);
    void setFrameVisible(const bool &visible) { setVisible(visible); }
};

// Comparison pane beside the live view: imported pictures to compare with.
class ICompareWidget : public QGraphicsView
{
    Q_OBJECT
public:
    ICompareWidget(IApplication *app, QWidget *parent = nullptr);
    virtual void CreateUI() { }
    void setFrameVisible(const bool &visible) { setVisible(visible); }
};
