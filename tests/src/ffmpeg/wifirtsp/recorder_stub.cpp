// A stand-in for the external recorder. Started by the control server with
// <path> <x> <y> <width> <height> <first 1|0> <frame rate> and the port in
// PALLARIX_RECORDER_PORT: it checks them, connects, reports "connected" (0) and "started" (2),
// notes pause (2) and resume (3), and answers stop (1) with "1;<path>" before it ends.
// With --idle it only waits to be ended (a second copy under the same name).
// Each step is appended to the file named by RECORDER_STUB_LOG.

#include "../../testtime.h"
#include "ffmpeg/wifirtsp/itcpserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpSocket>

namespace {

void note(const QString &line)
{
    QFile log(QString::fromLocal8Bit(qgetenv("RECORDER_STUB_LOG")));
    if (log.fileName().isEmpty() || !log.open(QIODevice::Append))
        return;
    log.write(line.toUtf8() + '\n');
}

bool isNumber(const QString &text, int min)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= min;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--idle"))
        return app.exec();

    note(QStringLiteral("args ") + args.join(QLatin1Char('|')));
    const bool argsOk = args.size() == 7 && !args[0].isEmpty() && isNumber(args[1], 0)
        && isNumber(args[2], 0) && isNumber(args[3], 1) && isNumber(args[4], 1)
        && (args[5] == QLatin1String("1") || args[5] == QLatin1String("0")) && isNumber(args[6], 1);
    bool portOk = false;
    const int port = qEnvironmentVariable(ITcpServer::kPortVariable).toInt(&portOk);
    portOk = portOk && port > 0 && port < 65536;
    note(QStringLiteral("checks %1 %2").arg(argsOk).arg(portOk));
    if (!portOk)
        return 2;

    QTcpSocket socket;
    QByteArray buffer;
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write(ITcpServer::Packet("0"));
        socket.write(ITcpServer::Packet(argsOk ? "2" : "3"));
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        buffer += socket.readAll();
        // Commands are one-byte frames of 12 bytes.
        while (buffer.size() >= 12) {
            const QByteArray frame = buffer.left(12);
            buffer.remove(0, 12);
            if (!frame.startsWith("TSMT") || !frame.endsWith("END"))
                continue;
            switch (frame[8]) {
            case '1':
                note(QStringLiteral("stop"));
                socket.write(ITcpServer::Packet("1;" + args.value(0).toLocal8Bit()));
                socket.waitForBytesWritten(kHangMs);
                socket.disconnectFromHost();
                QCoreApplication::exit(0);
                return;
            case '2':
                note(QStringLiteral("pause"));
                break;
            case '3':
                note(QStringLiteral("resume"));
                break;
            default:
                break;
            }
        }
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, [] { QCoreApplication::exit(0); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred,
                     [](QAbstractSocket::SocketError) { QCoreApplication::exit(3); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return app.exec();
}
