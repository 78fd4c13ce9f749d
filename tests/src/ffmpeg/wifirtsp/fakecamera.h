#pragma once

// The camera's control service on 127.0.0.1, a random port. The test drives it step by step:
// wait for request bytes, answer with reply bytes in the chunking the row asks for.

#include "../../testtime.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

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
    QByteArray take(int n, int timeoutMs = kHangMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (received.size() < n && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        const QByteArray out = received.left(n);
        received.remove(0, n);
        return out;
    }
    bool waitConnected(int timeoutMs = kHangMs)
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
        // Pieces of three bytes (a sixty-fourth of a long reply, such as a picture), each pushed
        // out on its own: a picture in three-byte pieces took thousands of waits, longer than
        // the client's picture watchdog on a busy machine.
        const int piece = std::max(3, int(bytes.size() / 64));
        for (int at = 0; at < bytes.size(); at += piece) {
            peer->write(bytes.mid(at, piece));
            peer->flush();
            QTest::qWait(2);
        }
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray received;
};
