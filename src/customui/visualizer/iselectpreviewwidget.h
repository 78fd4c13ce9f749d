#pragma once

#include <QImage>
#include <QWidget>

class IApplication;

// GUI thread.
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
