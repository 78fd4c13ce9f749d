#pragma once

#include "customui/kit/ibaseframe.h"
#include "iimagetansformthread.h"

#include <QImage>
#include <QStringList>

class IApplication;
class IBoard;

// Doccamera page: Live view for document capture. Opens its camera when shown. GUI thread.
class IDoccamera : public IBaseFrame
{
    Q_OBJECT
public:
    IDoccamera(IBaseFrame::ITOKEN token, IApplication *app, QWidget *parent = nullptr);

    IBoard *board() const { return m_board; }
    void openCamera();
    // With false: as a click on the page's capture button.
    void doCaptureImage(bool flag);
    // A camera was plugged in or out; name is "pid:vid".
    void deviceDropped(const bool &connected, const QString &name);
    void closeDoccamera();
    void hideFrames(int type);
    void ResetBoard();
    void slDoccameraError(const IImageTansformThread::ErrorCode &code);
    void slIDCardInfo(QStringList texts);
    void slDoccameraImage(QImage img, QString path);
    void slBarcodeIdentify(QString text, QString path);
    void slScheduleValue(const int &value);

protected:
    void showEvent(QShowEvent *event) override;

private:
    IBoard *m_board;
};
