#pragma once

#include "app/iappstate.h"
#include "camera/icamera.h"
#include "cameradata/icameradata.h"
#include "kit/ibaseframe.h"
#include "pipeline/iimagetansformthread.h"
#include "service/isettings.h"

#include <QImage>
#include <QString>
#include <QTimer>

namespace CapturePage {
class CameraState;
struct SeriesButtons;
} // namespace CapturePage

class IKitApplication;
class IAutoPreviewFrame;
class IBoard;
class IContinuousCameraFrame;
class IContinuousCameraSettingFrame;
class IScannerLeftBar;
class IScannerPopupbar;
class IScannerSettingFrame;
class IViewImglist;

// The scanner model whose settings dialog offers "Ancient books" and "Hole filling"
// (appState().uiStyle 1). A synthetic id in the vendor space no maker uses; compared
// case-insensitively.
constexpr const char *kScannerStyleVid = "ffff";
constexpr const char *kScannerStylePid = "0a01";

// Scanner page (page id 1): live picture of a scanner camera on its own board, colour and scan
// modes, manual, automatic and continuous scanning, the capture strip. Opens its camera when it
// becomes the current page and hands its scans to the Document page when left. GUI thread only:
// camera signals arrive on the GUI thread, pipeline results queued.
class IScanner : public IBaseFrame
{
    Q_OBJECT
public:
    IScanner(IBaseFrame::ITOKEN token, IKitApplication *app, QWidget *parent = nullptr);
    ~IScanner() override;

    // Opens the first scanner camera at 1600x1200, or disables the page and retries in 3 s.
    void openCamera();
    void closeScanner();
    // Closes the scan-type pop-up unless keepId is 2.
    void hideFrames(int keepId);
    // A camera was plugged in or out; deviceId is "pid:vid".
    void deviceDropped(const bool &connected, const QString &deviceId);

    // 9 manual, 10 automatic, 11 continuous; anything else does nothing.
    void scanner(IScannerType type);
    // true: a timed capture of a series (scanner(9)); false: the take-photo hotkey, the action
    // of Take Pictures whatever the button's state.
    void doCaptureImage(bool timed);
    // Ends a running continuous or automatic series.
    void stopRecord();
    void insertItem(const QImage &thumb, const QString &path, const QImage &thumb2,
                    const QString &path2);
    // Take Pictures stays disabled while the camera cannot take pictures.
    void setButtonEnable(QVariant id, bool enable) override;

    // The page's public state (the bars, dialogs and tools read it).
    int certificateSide = -1;
    IBoard *board = nullptr;
    IViewImglist *imgList = nullptr;
    IScannerLeftBar *leftBar = nullptr;
    IScannerPopupbar *popupBar = nullptr;
    IAutoPreviewFrame *autoPreviewFrame = nullptr;
    IScannerSettingFrame *settingFrame = nullptr;
    IContinuousCameraFrame *continuousCameraFrame = nullptr;
    IContinuousCameraSettingFrame *continuousSettingFrame = nullptr;

public slots:
    void slResult(const IResult &result);
    // The end of a scan the page asked the camera for.
    void slScan(const ScanCapture &scan);
    void slPreviewImage(const QImage &frame);
    void slScannerError(const IImageTansformThread::ErrorCode &code);
    void slScannerNotice(const IImageTansformThread::Notice &notice);
    void slButtonClick(bool checked, QVariant id);
    void slLeftbarButtonClick(bool checked, QVariant id);
    void slScannerImage(const QImage &thumb, const QString &path, const QImage &thumb2,
                        const QString &path2);
    void slScheduleValue(const int &value);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void InitBorad();
    void CreateUI();
    bool isCurrent() const { return appState().pageToken.load() == int(m_token); }
    void toast(const QString &text);
    // Closes a visible scan-type pop-up through its button.
    void closePopup();
    // Applies a scan mode to the configuration, the board and the camera (left-bar rules).
    void applyScanMode(int mode);
    // The mode a scan is made in: the user's, except Original for a single picture that
    // replaces an entry while the user's mode gives two pictures or a held side (Book,
    // Certificate). The user's mode stays in the settings and on the buttons meanwhile.
    int scanMode() const;
    // In book mode without laser lines, with the camera running: has the pipeline ready the
    // book path for the scan a click would make now, so that the first one is not slower.
    void readyBookPath();
    // Side and multi-document detection of certificate mode after a merge option changed.
    void applyCertificateMerge(bool merge);
    // While certificate sides are joined: the side the next capture is, shown on the board.
    void setCertificateSide(int side);
    void slResultInfo(int type, QString text);
    void stopAction();
    // A capture that got no picture from the camera: said, Take Pictures back, the series on.
    void captureFailed();
    // Take Pictures and Scan Mode; Stop, Pause, Resume.
    static const CapturePage::SeriesButtons &seriesButtons();

    // A capture in flight ends with the camera's report, a close or an unplug (the camera
    // ends the scan; the notice says why): the page stops saying it is under way.
    void dropCaptureInFlight();

    // The scan in flight as the user set it when it started; the camera's frames complete it.
    ScannerData m_scan;
    // Opens the camera again 3 s after a start found none; the page's own.
    QTimer m_retry;
    // A composite PDF asked for from the end-of-series dialog, until the pipeline answers.
    QString m_pendingPdf;
    // The user's scan mode while a replacement request borrows the page; 0 when none.
    int m_modeBeforeRequest = 0;
    CapturePage::CameraState *m_camera = nullptr;
};
