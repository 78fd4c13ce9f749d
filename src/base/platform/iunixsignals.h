#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread (self-pipe), so that a
// terminated program still closes its window in order and writes its settings.
class IUnixSignals : public QObject
{
    Q_OBJECT
public:
    explicit IUnixSignals(QObject *parent = nullptr);
    ~IUnixSignals() override;

signals:
    void sgTerminate(int signal);

private:
    void slReadSignal();
    QSocketNotifier *m_notifier = nullptr;
};
