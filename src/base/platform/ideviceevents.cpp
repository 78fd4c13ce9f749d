/*
 * Turns udev events into plug and unplug signals with normalised vendor and product ids.
 * IDeviceEventSource::create builds either the factory's source or the udev one, whose constructor
 * sets up the monitor and has a socket notifier call slReadEvent. That method copies an event's
 * properties into a hash and passes them to decide, which touches no device and returns a change
 * of 0 for whatever is to be ignored. The signal is emitted only for a nonzero change.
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

// Brings an id to four lower-case digits: "1A2" becomes "01a2", and a longer text keeps its last
// four. Null gives an empty string, which decide takes as a missing id.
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

IUdevDeviceSource::IUdevDeviceSource(QObject *parent)
    : IDeviceEventSource(parent)
{
    m_udev = udev_new();
    if (m_udev)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    // The two matches add up, so both kinds of event arrive whatever the mode; decide drops the
    // unwanted kind, and setUsbMode can switch without touching the monitor. On failure no
    // notifier is made, so slReadEvent never runs without a monitor.
    if (!m_monitor
        || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "video4linux", nullptr) < 0
        || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device") < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        qCritical() << "device events: no udev monitor; camera plugging is not watched";
        return;
    }
    auto *notifier
        = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &IUdevDeviceSource::slReadEvent);
}

IUdevDeviceSource::~IUdevDeviceSource()
{
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

IDeviceEventSource::PlugEvent IDeviceEventSource::decide(const QHash<QString, QString> &props,
                                                         bool usbMode)
{
    PlugEvent event;
    const QString action = props.value(QStringLiteral("ACTION"));
    const int change = action == QLatin1String("add") ? 1
        : action == QLatin1String("remove")           ? -1
                                                      : 0;
    if (change == 0)
        return event;
    const QString subsystem = props.value(QStringLiteral("SUBSYSTEM"));
    QString vid = props.value(QStringLiteral("ID_VENDOR_ID"));
    QString pid = props.value(QStringLiteral("ID_MODEL_ID"));
    if (usbMode) {
        // Interfaces are listed as in ":0e0100:0e0200:", each starting with its class; 0e is USB
        // video.
        if (subsystem != QLatin1String("usb")
            || props.value(QStringLiteral("DEVTYPE")) != QLatin1String("usb_device")
            || !props.value(QStringLiteral("ID_USB_INTERFACES")).contains(QLatin1String(":0e")))
            return event;
        if (vid.isEmpty() || pid.isEmpty()) {
            // PRODUCT is "vid/pid/bcdDevice" in hexadecimal without padding.
            const QStringList product
                = props.value(QStringLiteral("PRODUCT")).split(QLatin1Char('/'));
            // Both ids are taken from here even if just one was missing. "1a2/b3/100" gives 1a2
            // and b3, which hexId pads to 01a2 and 00b3.
            if (product.size() >= 2) {
                vid = product[0];
                pid = product[1];
            }
        }
    } else {
        if (subsystem != QLatin1String("video4linux"))
            return event;
        // Only capture nodes; a camera's metadata node would report the same device twice.
        const QString caps = props.value(QStringLiteral("ID_V4L_CAPABILITIES"));
        // A node without this property is let through.
        if (!caps.isEmpty() && !caps.contains(QLatin1String(":capture:")))
            return event;
    }
    // The temporary byte array lives until the end of the full expression, so its pointer is still
    // valid inside hexId.
    vid = hexId(vid.isEmpty() ? nullptr : vid.toLatin1().constData());
    pid = hexId(pid.isEmpty() ? nullptr : pid.toLatin1().constData());
    if (vid.isEmpty() || pid.isEmpty())
        return event;
    event.change = change;
    event.vid = vid;
    event.pid = pid;
    return event;
}

void IUdevDeviceSource::slReadEvent()
{
    udev_device *device = udev_monitor_receive_device(m_monitor);
    if (!device)
        return;
    QHash<QString, QString> props;
    for (udev_list_entry *e = udev_device_get_properties_list_entry(device); e;
         e = udev_list_entry_get_next(e)) {
        const char *value = udev_list_entry_get_value(e);
        props.insert(QString::fromLatin1(udev_list_entry_get_name(e)),
                     QString::fromLatin1(value ? value : ""));
    }
    if (const char *action = udev_device_get_action(device))
        props.insert(QStringLiteral("ACTION"), QString::fromLatin1(action));
    if (const char *subsystem = udev_device_get_subsystem(device))
        props.insert(QStringLiteral("SUBSYSTEM"), QString::fromLatin1(subsystem));
    // A video node's event may lack the USB ids; the parent may already be gone on removal.
    if (!props.contains(QStringLiteral("ID_VENDOR_ID"))
        || !props.contains(QStringLiteral("ID_MODEL_ID"))) {
        if (udev_device *usb
            = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
            if (const char *v = udev_device_get_sysattr_value(usb, "idVendor"))
                props.insert(QStringLiteral("ID_VENDOR_ID"), QString::fromLatin1(v));
            if (const char *p = udev_device_get_sysattr_value(usb, "idProduct"))
                props.insert(QStringLiteral("ID_MODEL_ID"), QString::fromLatin1(p));
        }
    }
    // props holds copies, so the device can be released before decide runs. A parent found above
    // belongs to device and must not be released separately.
    udev_device_unref(device);
    const PlugEvent event = decide(props, m_usbMode);
    if (event.change != 0)
        emit sgDeviceEvent(event.change > 0, event.vid, event.pid);
}
