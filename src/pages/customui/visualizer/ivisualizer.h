#pragma once

#include "cameradata/icameradata.h"
#include "kit/ibaseframe.h"
#include "pipeline/iimagedata.h"
#include "pipeline/iimagetansformthread.h"

#include <QImage>
#include <QLoggingCategory>
#include <QString>
#include <QTimer>

namespace CapturePage {
class CameraState;
}

class IKitApplication;
class IPageHost;
class IBoard;
class IBoardToolBar;
class ICameraSettingFrame;
class ICaptureFrame;
class IColorFrame;
class ICompareWidget;
class IContinuousCameraFrame;
class IContinuousCameraSettingFrame;
class IEraseFrame;
class IFigureFrame;
class IMagnifierFrame;
class IReadAssistFrame;
class IRecordVideoFrame;
class ISelectPreviewWidget;
class ISmallCamera;
class ISpotlightWidget;
class IThicknessFrame;
class ITimelapseFrame;
class ITransparentFrame;
class IViewImglist;
class IVisualizerLeftbar;
class IVisualizerPopupbar;

Q_DECLARE_LOGGING_CATEGORY(lcVisualizer)

// Visualizer page (token 2): the camera's live picture as the background of its own board, the
// capture strip, the tool column, the annotation tools and the capture modes. Opens its camera
// whenever it becomes the current page and closes it when left. GUI thread only; camera and
// pipeline results arrive queued. The members below are the page's public state: the tool
// widgets read them directly. Each is a Qt child of the page, null until created.
class IVisualizer : public IBaseFrame
{
    Q_OBJECT
public:
    // Where a hideFrames call comes from.
    enum FrameSource : int { FromOutside = -1, FromPage = 0, FromLeftbar = 1, FromToolBar = 2 };

    IVisualizer(IBaseFrame::ITOKEN token, IKitApplication *app, QWidget *parent = nullptr);
    ~IVisualizer() override;

    ITOKEN token() const { return m_token; }

    // Opens the first camera at 1920x1080 when the page is visible and no camera is open;
    // without one the page is disabled and a retry follows in 3000 ms.
    void openCamera();
    void closeVisualizer();
    void hideFrames(int id, int source);
    void ResetBoard();
    // A camera was plugged in or out; deviceId is "pid:vid".
    void deviceDropped(const bool &plugged, const QString &deviceId);
    void switchCamera(ICameraInfo info);
    // Ends a running timed series, recording or time-lapse and lets its results settle.
    void stopRecord();
    void setCaptureEnable(const bool &on);
    // Capture buttons stay disabled while the camera cannot take pictures.
    void setButtonEnable(QVariant id, bool enable) override;
    void setCaptureVisible(const bool &on);
    // true: one picture of the current frame now (strip timer, partial-capture Select);
    // false: as a click of Take Pictures, whatever the button's state (hotkey).
    void doCaptureImage(bool direct);
    // A capture of the camera's picture, which may come later (CapturePage::requestFrame).
    void convertCaptureImage();
    // The capture record for frame as the page would queue it now. Null image when the frame
    // is null or the board view has no size.
    VisualizerData captureData(const QImage &frame);
    // The main window: the application's, else the page's parent.
    IPageHost *mainFrame() const;

    IBoard *board = nullptr;
    IViewImglist *imgList = nullptr;
    IVisualizerLeftbar *leftBar = nullptr;
    IBoardToolBar *boardToolBar = nullptr;
    IVisualizerPopupbar *popupBar = nullptr;
    ISmallCamera *smallCamera = nullptr;
    IEraseFrame *eraseFrame = nullptr;
    IColorFrame *colorFrame = nullptr;
    IFigureFrame *figureFrame = nullptr;
    ICaptureFrame *captureFrame = nullptr;
    ICompareWidget *compareWidget = nullptr;
    IRecordVideoFrame *recordVideoFrame = nullptr;
    IMagnifierFrame *magnifierFrame = nullptr;
    IThicknessFrame *thicknessFrame = nullptr;
    ITimelapseFrame *timelapseFrame = nullptr;
    ISpotlightWidget *spotlightWidget = nullptr;
    IReadAssistFrame *readAssistFrame = nullptr;
    ITransparentFrame *transparentFrame = nullptr;
    ICameraSettingFrame *cameraSettingFrame = nullptr;
    ISelectPreviewWidget *selectPreviewWidget = nullptr;
    IContinuousCameraFrame *continuousCameraFrame = nullptr;
    IContinuousCameraSettingFrame *continuousSettingFrame = nullptr;

public slots:
    void slResult(const IResult &result);
    void slPreviewImage(const QImage &frame);
    void slButtonClick(bool checked, QVariant id);
    void slScheduleValue(const int &value);
    void slLeftbarButtonClick(bool checked, QVariant id);
    void slBoardToolBarClick(bool checked, QVariant id);
    void slVisualizerImage(QImage image, QString path);
    void slCameraSettingsButtonClick(bool checked, QVariant id);
    void slVisualizerError(const IImageTansformThread::ErrorCode &code);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The capture with the camera's picture (null: none came).
    void captureWith(const QImage &frame);
    void InitBoard();
    void CreateUI();
    void createPageButtons();
    void createLayouts();
    void slResultInfo(int type, QString text);
    void startTimelapse(int seconds);
    void takePicture();
    void startContinuous();
    void startRecording();
    void stopTimedMode();
    // A timed step or capture that made nothing: the strip's series goes on.
    void reportNoPicture();
    void playShutter();
    void toast(const QString &text);
    void hideCaptureFrame();

    // Depth of stopRecord/closeCamera spins: unplugs, retries and results meanwhile must not
    // close or open the camera a second time.
    int m_cameraBusy = 0;
    // Opens the camera again 3 s after a start found none or failed; the page's own.
    QTimer m_retry;
    CapturePage::CameraState *m_camera = nullptr;
    // A composite PDF asked for from the end-of-series dialog, until the pipeline answers.
    QString m_pendingPdf;
};
