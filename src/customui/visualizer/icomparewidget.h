#pragma once

#include <QGraphicsView>

class IApplication;

// GUI thread.
// Comparison pane beside the live view: imported pictures to compare with.
class ICompareWidget : public QGraphicsView
{
    Q_OBJECT
public:
    ICompareWidget(IApplication *app, QWidget *parent = nullptr);
    virtual void CreateUI() { }
    void setFrameVisible(const bool &visible) { setVisible(visible); }
};
