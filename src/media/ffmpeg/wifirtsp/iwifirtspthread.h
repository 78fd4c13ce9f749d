#pragma once

// Client of a document camera reached over WiFi: the RTSP picture stream (stream thread) and
// the byte protocol on the control connection (ITcpSocket's thread). The object itself lives
// in the thread that created it (the client's thread); its timers live there too.

#include "cameradata/icameradata.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QThread>
#include <QVariant>

#include <opencv2/core.hpp>

class ITcpSocket;
class QTimer;

struct ImageEncodeData
{
    QByteArray rateCtrl;
    QByteArray idr;
    QByteArray frameRate;
    QByteArray resIndex;
    QByteArray bitRate;
};

struct ImageQualityData
{
    QByteArray brightness;
    QByteArray saturation;
    QByteArray contrast;
    QByteArray definition;
    QByteArray antiflash;
    QByteArray exposure;
    QByteArray focus;
    QByteArray reserve;
};

class IWifiRtspThread : public QThread
{
    Q_OBJECT
public:
    enum TCPCMD {
        CMD_AUTO_FOCUS = 1,
        CMD_TOP_LAMP,
        CMD_WALL_LAMP,
        CMD_GET_LAMP,
        CMD_SET_ENCODE,
        CMD_GET_ENCODE,
        CMD_SET_QUALITY,
        CMD_GET_QUALITY,
        CMD_GET_DEFAULT_QUALITY,
        CMD_TAKE_PICTURE,
    };
    static constexpr int kControlPort = 5324;

    explicit IWifiRtspThread(QObject *parent = nullptr);
    ~IWifiRtspThread() override;

    // Control address; default: the host of the stream address and kControlPort.
    void setControlAddress(const QString &host, int port);
    // Capture watchdog interval in ms (default 10 s).
    void setCaptureWatchdogInterval(int ms);

    QByteArray Packet(TCPCMD cmd, QVariant payload = {}) const;
    QByteArray resolutionToCmd(QVariant size) const;
    QVariant cmdToResolution(QByteArray index) const;
    static int byteAraryToInt(QByteArray bytes, bool bigEndian);
    // One byte, clamped to 0..255.
    static QByteArray byteField(const QVariant &value);

    void setContrast(QVariant const &v);
    void setSaturation(QVariant const &v);
    void setBrightness(QVariant const &v);
    void setAutoFocusFlag(QVariant const &v);
    void setAutoExposureFlag(QVariant const &v);
    void setResolution(QVariant const &v);
    int changeLamp();
    bool setCaptureFalg(int type);
    void initSocket();
    void reopentcp() { initSocket(); }

    // Stream side. openCamera/closeCamera from the client's thread.
    // The camera's stream address; empty until set. The stream loop works on the copy that
    // openCamera takes, so a new address applies from the next open.
    QString rtspUrl() const;
    void setRtspUrl(QString const &url);
    void openCamera();
    void closeCamera();
    QImage captureImage(int type) const;
    void setRunFlag(bool const &run);
    void setAutoEdgeFlag(bool const &on);
    AutoEdgeData autoEdgeData() const;
    QList<QSizeF> resolutions() const { return resolutionList; }
    QVariant resolution() const;
    // Shortest time between two opens of the stream, in ms (default 5 s).
    void setReopenInterval(int ms) { reopenIntervalMs = ms; }

    // Picture through filter type: 1 copy, 2 grey, 3 black and white, 4 sharpened, 5 sketch,
    // 6 emboss, else null.
    static QImage filterImage(int type, const cv::Mat &frame);

    // Snapshot of the control state, for observers and tests.
    bool isBound() const;
    bool isCapturePending() const;
    CameraParameterData cameraParameter() const;
    ImageQualityData quality() const;
    ImageEncodeData encoding() const;
    QByteArray boundClientId() const;

signals:
    // 0: the stream runs (500 ms after opening); 1: it failed to open or to reopen;
    // 2: the control connection reported an error.
    void sgError(int code);
    void sgCameraFrame(QImage frame);
    void sgCaptureImage(QImage image);
    void sgChangeResolutionFromOtherApp(QSize size);
    void sgTcpDisconnect();

protected:
    void run() override;

private slots:
    void slTcpError(QString text);
    void slTcpDisconnect();
    void slCaptureWatchdog();

private:
    void Unpacket(const QByteArray &reply);
    void unpackPicture(const QByteArray &reply, const QByteArray &picture);
    void send(TCPCMD cmd, const QVariant &payload = {});
    void sendQuality();
    // Sets one control and its quality byte and sends the block; false when not bound.
    bool setQuality(ParameterData CameraParameterData::*control, QByteArray ImageQualityData::*byte,
                    QVariant const &v);
    void syncResolution(const QByteArray &index, bool fromOtherApp);
    bool boundLocked() const { return socket && !awaitingBind; }
    static int interruptCallback(void *opaque);
    void streamLoop();
    // Waits out the reopen interval; false when stopped meanwhile.
    bool waitBeforeOpen();

    QAtomicInt stopFlag; // ends the stream loop and any blocking FFmpeg call
    QAtomicInt ioDeadlineMs; // blocking FFmpeg call gives up after this point of ioClock
    QElapsedTimer ioClock;
    QElapsedTimer lastOpen; // stream thread
    int reopenIntervalMs = 5000;
    bool runFlag = true;
    bool autoEdgeFlag = false;
    bool flushOnKeyFrame = false;
    cv::Mat latestFrame;
    QImage previewImage;
    AutoEdgeData autoEdge;
    QTimer *refreshTimer = nullptr;

    mutable QMutex mutex; // state lock; never held while waiting on the network
    int captureType = 1;
    QTimer *captureTimer = nullptr; // client's thread
    bool capturePending = false;
    bool awaitingBind = false;
    QByteArray clientId;
    ITcpSocket *socket = nullptr;
    QVariant currentResolution;
    CameraParameterData parameter;
    QList<QSizeF> resolutionList;
    ImageEncodeData encodeData;
    ImageQualityData qualityData;
    int lampState = 0;
    QString controlHost;
    QString rtspAddress; // client's thread
    // rtspAddress when the stream last opened: the stream thread connects to it, the control
    // connection to its host.
    QString streamAddress;
    int controlPort = kControlPort;
    int pictureTotalMs = 10000;
    int pictureIdleMs = 4000;
};
