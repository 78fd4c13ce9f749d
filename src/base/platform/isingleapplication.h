#pragma once

#include <QApplication>
#include <QLockFile>
#include <memory>

class QLocalServer;

// One running instance per user and id. The first instance holds a lock file and a local
// server in the user's runtime folder (user-only access); a later one finds the lock held by a
// live process and can hand the first a short text message. Any other lock, folder or socket
// problem is logged with its reason (errorString()) and the program runs without the check.
// GUI thread.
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
    // Sends message to the running instance; false when it could not be delivered in time.
    bool sendMessage(const QString &message, int timeout = 5000);
    // Path of the local socket, for tests.
    QString serverName() const { return m_serverName; }
    // The last lock, folder or socket problem; "" when none.
    QString errorString() const { return m_errorString; }

signals:
    void messageReceived(const QString &message);

private:
    void slNewConnection();
    void fail(const QString &reason);

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_running = false;
    QString m_errorString;
};
