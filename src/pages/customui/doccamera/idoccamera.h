#pragma once

#include "cameradata/icameradata.h"
#include "kit/ibaseframe.h"
#include "pipeline/iimagetansformthread.h"

#include <QButtonGroup>
#include <QImage>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

namespace CapturePage {
class CameraState;
struct SeriesButtons;
} // namespace CapturePage

class IKitApplication;
class IBarcodeFrame;
class IOcrFrame;
class IBoard;
class ICameraSettingFrame;
class IContinuousCameraFrame;
class IContinuousCameraSettingFrame;
class IDoccameraLeftbar;
class IDoccameraPopupbar;
class IEditTitle;
class IRecordVideoFrame;
class IViewImglist;

Q_DECLARE_LOGGING_CATEGORY(lcDoccamera) // "pallarix.doccamera"

// Doccamera page (token 3): the document camera's live picture on its own board, captures in
// Document or Certificate mode with the left bar's area mode and the pop-up's options, timed
// modes through the strip's timer panel. The members are the page's public state, read by the
// main window, the strip's dialogs and the tests. GUI thread only; camera and pipeline signals
// arrive queued.
class IDoccamera : public IBaseFrame
{
    Q_OBJECT
public:
    IDoccamera(IBaseFrame::ITOKEN token, IKitApplication *app, QWidget *parent = nullptr);
    ~IDoccamera() override;

    void openCamera();
    // Fills a capture record from the camera's picture (which may come later, see
    // CapturePage::requestFrame) and queues it with the pipeline; direct is true for a timed
    // shot.
    void doCaptureImage(bool direct);
    // A camera was plugged in or out; deviceId is "pid:vid".
    void deviceDropped(const bool &connected, const QString &deviceId);
    void closeDoccamera();
    // Closes the pop-up (unless id is 5) and the board's element frame.
    void hideFrames(int id);
    void ResetBoard();
    void stopRecord();
    // The capture buttons stay disabled while the camera cannot take pictures.
    void setButtonEnable(QVariant id, bool enable) override;

    void slResult(const IResult &result);
    void slPreviewImage(const QImage &image);
    void slButtonClick(bool checked, QVariant id);
    void slScheduleValue(const int &value);
    void slDoccameraImage(QImage thumbnail, QString path);
    void slBarcodeIdentify(QString path, QString text);
    void slLeftbarButtonClick(bool checked, QVariant id);
    void slPopupbarButtonClick(bool checked, QVariant id);
    void slDoccameraError(const IImageTansformThread::ErrorCode &code);
    void slDoccameraNotice(const IImageTansformThread::Notice &notice);
    // The pipeline never reads ID cards; an empty list is reported as a failed read.
    void slIDCardInfo(QStringList texts);

    IBoard *board = nullptr;
    QButtonGroup modeGroup;
    int captureMode = 1; // 1 Document, 2 Certificate
    int certificateStep = -1; // side the next Certificate capture is; -1 until chosen
    IViewImglist *viewImglist = nullptr;
    IDoccameraLeftbar *leftbar = nullptr;
    IDoccameraPopupbar *popupbar = nullptr;
    ICameraSettingFrame *cameraSettingFrame = nullptr;
    IBarcodeFrame *barcodeFrame = nullptr;
    // The text recognition dialog of "OCR", made at its first use.
    IOcrFrame *ocrFrame();
    IRecordVideoFrame *recordVideoFrame = nullptr;
    IContinuousCameraFrame *continuousCameraFrame = nullptr;
    IContinuousCameraSettingFrame *continuousSettingFrame = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The capture with the camera's picture (null: none came).
    void captureWith(const QImage &frame);
    void InitBorad();
    void CreateUI();
    // The page's button ids.
    enum Button {
        TakePicturesButton = 4,
        PopupButton = 5,
        ContinuousButton = 6,
        RecordButton = 7,
        PauseButton = 8,
        ResumeButton = 9,
        StopButton = 10,
    };
    void setCaptureButtonsEnabled(bool enabled);
    // The capture buttons (pop-up, Take Pictures, recording, continuous); Stop, Pause, Resume.
    static const CapturePage::SeriesButtons &seriesButtons();
    // Stop of the running series or recording, as its button does.
    void clickStop();
    // In Certificate mode: the side the next capture is, shown on the board.
    void setCertificateStep(int step);
    void startContinuous();
    void startRecording();
    void stopTimedMode();
    IEditTitle *editTitle() const;
    void slResultInfo(int type, const QString &text);
    IImageTansformThread *pipeline() const;
    // Toasts keep clear of the board's hint text (the certificate side to place).
    void toast(const QString &text) const;
    // The hint text's rectangle in the main window's coordinates; empty without one.
    QRect hintArea() const;

    // Retries opening the camera every 3 s while none can be opened and the page is shown.
    QTimer m_retry;
    // The composite PDF asked for at the end of a series, until its job ends.
    QString m_pendingPdf;
    CapturePage::CameraState *m_camera = nullptr;
    // "OCR": the next saved picture opens the text recognition dialog.
    void recogniseText();
    bool m_ocrPending = false;
    IOcrFrame *m_ocrFrame = nullptr;
};
