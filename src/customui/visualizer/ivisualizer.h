#pragma once

#include "customui/kit/ibaseframe.h"
#include "iimagetansformthread.h"

#include <QImage>
#include <QStringList>

class IApplication;
class IBoard;
class ISmallCamera;
struct ICameraInfo;

// Visualizer page: Live view with annotation. Opens its camera when shown. GUI thread.
class IVisualizer : public IBaseFrame
{
    Q_OBJECT
public:
    IVisualizer(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent = nullptr);

    IBoard *board() const { return m_board; }
    void openCamera();
    // With false: as a click on the page's capture button.
    void doCaptureImage(bool flag);
    // A camera was plugged in or out; name is "pid:vid".
    void deviceDropped(const bool &connected, const QString &name);
    void closeVisualizer();
    void hideFrames(int type, int kind);
    void ResetBoard();
    void slVisualizerError(const IImageTansformThread::ErrorCode &code);
    void slVisualizerImage(QImage img, QString path);
    void slScheduleValue(const int &value);
    // The camera settings dialog's camera choice: reopens on info at the current size.
    void switchCamera(ICameraInfo info);

    // The secondary camera window, made on first use.
    ISmallCamera *smallCamera = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    IBoard *m_board;
};
