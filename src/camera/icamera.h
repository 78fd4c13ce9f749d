#pragma once

#include <QObject>

// Camera manager: lists and opens the cameras, owns the capture back end. Singleton,
// GUI thread.
class ICamera : public QObject
{
    Q_OBJECT
public:
    static ICamera *instance();

    // True when the AVFoundation-role back end is used (V4L2 on Linux); fixed at creation.
    bool hasUseAVFoundation() const;
    // A3-to-A4 crop of large frames; handed to the open back end, nothing without one.
    void synDeviceA3A4Info(const bool &on);
    bool a3a4() const { return m_a3a4; }

private:
    ICamera();
    bool m_a3a4 = false;
};
