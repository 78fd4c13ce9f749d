#pragma once

// Window, permission and camera-plug functions of the platform. On Linux (X11): a frameless
// native window, permissions that are always granted (there is no permission model) and a
// udev watcher of video devices.

#include <QObject>
#include <QString>

class IDeviceEventSource;
class QWidget;

void setFramelessWindowHintForMac(QWidget *widget);
void showMinimizedForMac(QWidget *widget);
void showMaximizedForMac(QWidget *widget);
void showFullScreenForMac(QWidget *widget);

bool isValidCameraPermission();
bool isValidMicrophonePermission();
bool isValidRecordscreenPermission();
void applyRecordscreenPermission();
void openSettingMicrophonePermission();
void openSettingRecordscreenPermission();

// Watches cameras being plugged in and out; reports each as connectionChanged with the name
// "pid:vid" (four lower-case hex digits each), the form the camera layer uses. GUI thread.
class IMacUsbDevice : public QObject
{
    Q_OBJECT
public:
    explicit IMacUsbDevice(QObject *parent = nullptr);

    void setUseAVFoundation(const bool &use);
    // Turns one system notification text into connectionChanged; the device's identifier is
    // the last bracket pair of the text, its last eight characters vendor then product id.
    void deviceConnectedNotification(bool connected, QString text);

signals:
    void connectionChanged(bool bConnected, QString strName);

private:
    bool m_useAVFoundation = false;
    IDeviceEventSource *m_source = nullptr;
};
