#pragma once

// The camera's control service on 127.0.0.1, a random port. The test drives it step by step:
// wait for request bytes, answer with reply bytes in the chunking the row asks for.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class FakeCamera : public QObject
{
public:
    enum Chunking { Whole, Pieces };

    FakeCamera()
    {
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *next = server.nextPendingConnection()) {
                peer = next;
                received.clear();
                QObject::connect(next, &QTcpSocket::readyRead, this,
                                 [this, next] { received += next->readAll(); });
            }
        });
        server.listen(QHostAddress::LocalHost, 0);
    }
    int port() const { return server.serverPort(); }

    // Waits until the peer has sent at least n bytes since the last take, returns them.
    QByteArray take(int n, int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (received.size() < n && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        const QByteArray out = received.left(n);
        received.remove(0, n);
        return out;
    }
    bool waitConnected(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!peer && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return peer;
    }
    void reply(const QByteArray &bytes, Chunking chunking = Whole)
    {
        if (chunking == Whole) {
            peer->write(bytes);
            peer->flush();
            return;
        }
        // Three-byte pieces, each pushed out on its own.
        for (int at = 0; at < bytes.size(); at += 3) {
            peer->write(bytes.mid(at, 3));
            peer->flush();
            QTest::qWait(2);
        }
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray received;
};
