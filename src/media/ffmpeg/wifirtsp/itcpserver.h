#pragma once

// Control server of the external recorder: starts the recorder program with the file, the
// screen rectangle and the frame rate on its command line, accepts its connection on
// 127.0.0.1, sends it stop, pause and resume and turns its framed state messages into
// recordMessage. Lives and runs in the GUI thread.
//
// Frame, both ways: "TSMT", the length L (decimal digits padded with NUL bytes to four
// bytes; L counts the length field, the payload and the tail), the payload, "END".
//
// Only a connection from the recorder process this server started is accepted (its socket
// is found among the child's descriptors through /proc); others are closed at once.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QTcpServer>

class QProcess;
class QTcpSocket;

class ITcpServer : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 308;
    static constexpr int kMaxPayload = 9992;
    static constexpr int kMaxFrame = kMaxPayload + 11; // "TSMT", length, payload, "END"
    // Folder and file name of the recorder program in the application's folder.
    static const char kProgramName[];
    // Environment variable carrying the listening port to the recorder.
    static const char kPortVariable[];

    // Listens at once on 127.0.0.1:port (0: any free port).
    explicit ITcpServer(QObject *parent = nullptr, int port = kDefaultPort);
    ~ITcpServer() override;

    // Listens on the address and port last set; a no-op while already listening on them.
    void starSocketListen();
    void setSocketIP(const QString &ip);
    void setSocketPort(const int &port);
    void stopSocketListen();
    // Writes the framed payload to the recorder; false without one.
    bool SendMessageToClient(const QByteArray &data);
    // The frame of payload; empty for a payload above kMaxPayload bytes.
    static QByteArray Packet(const QByteArray &payload);
    // The payloads of the whole frames received so far. A partial frame is kept for the next
    // read (never more than kMaxFrame bytes); a wrong head, length or tail drops the buffer.
    QList<QByteArray> Unpack(const QByteArray &data);
    int bufferedBytes() const { return receiveBuffer.size(); }

    // <application dir>/<kProgramName>/<kProgramName>.
    static QString programPath();
    // Process id of the running recorder child; 0 without one.
    qint64 recorderProcessId() const;

    // Starts the recorder program (asynchronously); true.
    virtual bool startRecordVideo(const QString &path, const QRect &rect, const int &frameRate);
    // "1" to a connected recorder; true.
    virtual bool stopRecordVideo();
    // "2" (pause) or "3" (resume) to a connected recorder; true.
    virtual bool pauseRecordVideo(const bool &pause);
    virtual bool isClientConnected();
    // Asks a connected recorder to stop, gives it 3 s to end, then ends our own child
    // (terminate, then kill); true.
    virtual bool destoryRecord();

signals:
    void error(QString text);
    void recordMessage(int code, QString info = QString());

protected:
    void incomingConnection(qintptr handle) override;
    // Acts on one recorder message ("<code>;<fields>").
    void handlePayload(const QByteArray &payload);

private slots:
    void onDisconnectedSlot();
    void onReadMessageSlot();

private:
    void dropBuffer(const char *why);
    void endProcess();

    QString socketIP = QStringLiteral("127.0.0.1");
    int socketPort = kDefaultPort;
    QByteArray receiveBuffer;
    QTcpSocket *clientSocket = nullptr;
    bool clientConnected = false;
    bool firstStart = true;
    QProcess *recordProcess = nullptr;
};
