/*
 * Turns the plugging and unplugging of cameras into sgDeviceEvent(added, vendor id, product id).
 * create() picks the source: the one from a factory, if set, or else udev. The udev source watches
 * the monitor's socket through a notifier, so it reports only while its thread runs an event loop.
 */
#include "platform/ideviceevents.h"

#include <QDebug>
#include <QSocketNotifier>

#include <libudev.h>

namespace {
IDeviceEventSource::Factory &factory()
{
    static IDeviceEventSource::Factory f;
    return f;
}

// Brings an id to four lower-case digits, so that "46D" becomes "046d". Null gives an empty
// string, which slReadEvent() takes as missing.
QString hexId(const char *text)
{
    return text ? QString::fromLatin1(text).toLower().right(4).rightJustified(4, QLatin1Char('0'))
                : QString();
}
} // namespace

IDeviceEventSource *IDeviceEventSource::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return new IUdevDeviceSource(parent);
}

void IDeviceEventSource::setFactory(Factory f)
{
    factory() = std::move(f);
}

IUdevDeviceSource::IUdevDeviceSource(QObject *parent) : IDeviceEventSource(parent)
{
    m_udev = udev_new();
    if (m_udev)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // The filter is added before receiving is enabled, so other subsystems' events don't reach the
    // socket. On failure the object lives on without a notifier and emits nothing.
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "video4linux", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        qCritical() << "device events: no udev monitor; camera plugging is not watched";
        return;
    }
    auto *notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &IUdevDeviceSource::slReadEvent);
}

IUdevDeviceSource::~IUdevDeviceSource()
{
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void IUdevDeviceSource::slReadEvent()
{
    // Takes one event per activation; if more are waiting, the socket stays readable and the
    // notifier fires again.
    udev_device *device = udev_monitor_receive_device(m_monitor);
    if (!device)
        return;
    // Copied, because the text belongs to the device, which is released before action is compared.
    const QByteArray action = udev_device_get_action(device);
    // Only capture nodes; a camera's metadata node would report the same device twice.
    const char *caps = udev_device_get_property_value(device, "ID_V4L_CAPABILITIES");
    // A node without the property counts as a capture node.
    const bool capture = !caps || QByteArray(caps).contains(":capture:");
    // The event carries the USB ids; the parent may already be gone on removal.
    QString vid = hexId(udev_device_get_property_value(device, "ID_VENDOR_ID"));
    QString pid = hexId(udev_device_get_property_value(device, "ID_MODEL_ID"));
    if (vid.isEmpty() || pid.isEmpty()) {
        // The parent belongs to the device and must not be released separately.
        if (udev_device *usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
            vid = hexId(udev_device_get_sysattr_value(usb, "idVendor"));
            pid = hexId(udev_device_get_sysattr_value(usb, "idProduct"));
        }
    }
    udev_device_unref(device);
    if (!capture || vid.isEmpty() || pid.isEmpty())
        return;
    if (action == "add")
        emit sgDeviceEvent(true, vid, pid);
    else if (action == "remove")
        emit sgDeviceEvent(false, vid, pid);
}
