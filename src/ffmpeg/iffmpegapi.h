#pragma once

#include <QObject>

// Recorder facade: screen recording, time-lapse writer and the external recorder. Singleton,
// GUI thread.
class IFFmpegApi : public QObject
{
    Q_OBJECT
public:
    static IFFmpegApi *instance();
    // Stops a running recording and releases the capture input.
    void destoryRecord();

private:
    IFFmpegApi() = default;
};
