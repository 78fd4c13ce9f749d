#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Source of video-device plug events: vendor and product ids as four lower-case hex digits.
// Emits on the GUI thread.
class IDeviceEventSource : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<IDeviceEventSource *(QObject *parent)>;

    explicit IDeviceEventSource(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // The udev source, or what a test installed with setFactory.
    static IDeviceEventSource *create(QObject *parent);
    static void setFactory(Factory factory);

    // usb: report USB devices with a video interface instead of video nodes (the libuvc
    // back end detaches the node of the camera it holds, which must not read as an unplug).
    virtual void setUsbMode(bool usb) { m_usbMode = usb; }

    // What one udev event means: +1 plugged, -1 unplugged, 0 nothing; props are the event's
    // properties with "ACTION" among them.
    struct PlugEvent
    {
        int change = 0;
        QString vid;
        QString pid;
    };
    static PlugEvent decide(const QHash<QString, QString> &props, bool usbMode);

signals:
    void sgDeviceEvent(bool connected, const QString &vid, const QString &pid);

protected:
    bool m_usbMode = false;
};

// Watches video4linux capture devices (or, in USB mode, USB video devices) through a
// libudev monitor.
class IUdevDeviceSource : public IDeviceEventSource
{
    Q_OBJECT
public:
    explicit IUdevDeviceSource(QObject *parent = nullptr);
    ~IUdevDeviceSource() override;

private:
    void slReadEvent();

    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
};

// Stand-in source whose events a test raises by hand.
class IFakeDeviceSource : public IDeviceEventSource
{
    Q_OBJECT
public:
    using IDeviceEventSource::IDeviceEventSource;
    void raise(bool connected, const QString &vid, const QString &pid)
    {
        emit sgDeviceEvent(connected, vid, pid);
    }
};
