#pragma once

#include <QApplication>
#include <QLockFile>
#include <QPointer>
#include <memory>
#include <vector>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

// One running instance per user and id. The first instance holds a lock file and a local
// server in the user's runtime folder (user-only access); a later one finds the lock held by a
// live process and can hand the first a short text message. Any other lock, folder or socket
// problem is logged with its reason (errorString()) and the program runs without the check.
// The server keeps listening when an accept fails (out of descriptors), holds a bounded number
// of connections at once and answers each message it takes with one byte, so that a sender
// knows the first instance is alive. GUI thread.
class ISingleApplication : public QApplication
{
    Q_OBJECT
public:
    // Longest message in bytes (UTF-8); longer ones are dropped unread.
    static constexpr int kMaxMessageSize = 256;

    ISingleApplication(const QString &id, int &argc, char **argv);
    ~ISingleApplication() override;

    // True when another instance of the same id runs for this user.
    bool isRunning() const { return m_running; }
    // Connections held at once; more are closed as they come.
    static constexpr int kMaxConnections = 8;

    // Sends message to the running instance; false when it was not taken within timeout ms.
    bool sendMessage(const QString &message, int timeout = 5000);
    // For the user when the running instance does not answer: what may hold it and what to do.
    QString noAnswerText() const;
    // Path of the local socket, for tests.
    QString serverName() const { return m_serverName; }
    // The last lock, folder or socket problem; "" when none.
    QString errorString() const { return m_errorString; }

signals:
    void messageReceived(const QString &message);

private:
    bool listen();
    void slAccept();
    void slDropLate();
    void take(int fd);
    void fail(const QString &reason);

    struct Client
    {
        QPointer<QLocalSocket> socket;
        qint64 deadline; // ms since the epoch
    };

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    int m_listener = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_lateTimer = nullptr; // one for every client that never completes its frame
    std::vector<Client> m_clients;
    bool m_acceptFailed = false;
    bool m_running = false;
    QString m_errorString;
};
