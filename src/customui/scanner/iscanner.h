#pragma once

#include "customui/kit/ibaseframe.h"
#include "iimagetansformthread.h"

#include <QImage>
#include <QStringList>

class IApplication;
class IBoard;

// Scanner page: Book and document scanning at high resolution. Opens its camera when shown. GUI thread.
class IScanner : public IBaseFrame
{
    Q_OBJECT
public:
    IScanner(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent = nullptr);

    IBoard *board() const { return m_board; }
    void openCamera();
    // With false: as a click on the page's capture button.
    void doCaptureImage(bool flag);
    // A camera was plugged in or out; name is "pid:vid".
    void deviceDropped(const bool &connected, const QString &name);
    void closeScanner();
    void hideFrames(int type);
    void slScannerError(const IImageTansformThread::ErrorCode &code);
    void slScannerImage(const QImage &img, const QString &path, const QImage &img2, const QString &path2);
    void slScheduleValue(const int &value);

protected:
    void showEvent(QShowEvent *event) override;

private:
    IBoard *m_board;
};
