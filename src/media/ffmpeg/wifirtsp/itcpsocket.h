#pragma once

// Control connection of the WiFi camera: a thread owning one QTcpSocket. It connects (with
// back-off after failures, keeping queued messages), sends the hello, writes queued messages
// every 50 ms and hands on framed replies and finished pictures. Its signals are emitted from
// the socket thread.

#include "wifireplyframer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

class QTcpSocket;
class QTimer;

class ITcpSocket : public QThread
{
    Q_OBJECT
public:
    ITcpSocket(QString const &ip, int const &port);
    ~ITcpSocket() override;

    // Queues a message for the next send tick. Any thread.
    virtual void sendMessageToServer(QByteArray const &message);
    // Picture time limits in ms (total, between bytes). Before start only.
    void setPictureTimeouts(int totalMs, int idleMs);

signals:
    void sgError(QString text);
    void sgDisconnect();
    // One framed reply; the first is the 2-byte bind reply.
    void sgReceivePacket(QByteArray reply);
    // A picture reply and its payload; an empty payload is a failed picture.
    void sgReceivePicture(QByteArray reply, QByteArray picture);

protected:
    void run() override;

private:
    void readAvailable();
    void sendQueued();
    void checkPicture();
    void dispatch(const QVector<WifiReplyFramer::Event> &events);

    QTcpSocket *socket = nullptr; // socket thread
    QMutex mutex; // guards sendQueue
    QList<QByteArray> sendQueue;
    int port;
    QString ip;
    WifiReplyFramer framer; // socket thread
    QElapsedTimer pictureStarted;
    QElapsedTimer lastByte;
    int pictureTotalMs = 10000;
    int pictureIdleMs = 4000;
};
