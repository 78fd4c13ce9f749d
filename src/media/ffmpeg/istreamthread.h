#pragma once

#include <QThread>

#include <atomic>

// A loop thread: emits sgReadStream (to a direct receiver that usually loops by itself) and
// sleeps sleepTime ms, until stopThread. Used for the capture reader and the encode ticks.
class IStreamThread : public QThread
{
    Q_OBJECT
public:
    explicit IStreamThread(QObject *parent = nullptr);
    ~IStreamThread() override;

    // Sets running and starts the thread; a stopThread before the loop begins is not lost.
    void startLoop(Priority priority = InheritPriority);
    void run() override;
    virtual void setSleepTime(const int &ms);
    // Clears running and waits for the thread to end.
    virtual void destroyThread();
    // Clears running; the thread ends once its receiver returns.
    virtual void stopThread();

signals:
    void sgReadStream();

private:
    std::atomic<bool> running { true };
    std::atomic<int> sleepTime { 0 };
};
