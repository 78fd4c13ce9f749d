/*
 * Lists the attached USB cameras in two independent ways and logs the modes of an open one. One
 * listing asks libuvc through a short-lived context of its own; the other just reads attribute
 * files under sysfs and opens no device. Both fill the same record and build its id as product,
 * colon, vendor, the order in which the capture thread splits it again. Nothing is kept between
 * calls.
 */
#include "camera/uvc/iuvcapi.h"

#include "cameradata/cameralog.h"
#include "platform/v4l2/v4l2system.h"

#include <QDir>
#include <QFile>

#include <libuvc/libuvc.h>

namespace {

// Pads to four digits, so 0x46d becomes "046d", the form sysfs uses too; both listings thus give
// one device the same id.
QString hex4(int v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toLower();
}

// An attribute that cannot be opened reads as an empty string. Trimming drops the newline sysfs
// puts after a value, without which the comparison with "0e" would fail.
QString readAttr(const QString &dir, const char *name)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).trimmed();
}

} // namespace

QList<ICameraInfo> IUvcApi::uvcCameraDevices()
{
    QList<ICameraInfo> out;
    uvc_context_t *context = nullptr;
    uvc_error_t res = uvc_init(&context, nullptr);
    if (res < 0) {
        uvc_perror(res, "uvc_init");
        return out;
    }
    qCInfo(lcCamera) << "uvc initialized";
    uvc_device_t **list = nullptr;
    res = uvc_get_device_list(context, &list);
    // The context exists by now, so this exit has to release it, unlike the one above.
    if (res < 0) {
        uvc_perror(res, "uvc_get_device_list");
        uvc_exit(context);
        return out;
    }
    // libuvc ends the list with a null pointer.
    for (int i = 0; list[i]; ++i) {
        uvc_device_descriptor_t *desc = nullptr;
        if (uvc_get_device_descriptor(list[i], &desc) < 0 || !desc)
            continue;
        ICameraInfo info;
        // Taken before the append, so a skipped device leaves no gap in the numbering.
        info.index = out.size();
        info.pid = hex4(desc->idProduct);
        info.vid = hex4(desc->idVendor);
        info.name = desc->product ? QString::fromUtf8(desc->product) : QString();
        info.serialNumber = desc->serialNumber ? QString::fromUtf8(desc->serialNumber) : QString();
        info.deviceId = QStringLiteral("%1:%2").arg(info.pid, info.vid);
        qCInfo(lcCamera) << info.index << info.pid << info.vid << info.name << info.serialNumber
                         << info.deviceId;
        out << info;
        // The texts were converted into strings of their own above, so the descriptor can go.
        uvc_free_device_descriptor(desc);
    }
    // The 1 also drops the list's device references, which has to happen before the context goes.
    uvc_free_device_list(list, 1);
    uvc_exit(context);
    return out;
}

QList<ICameraInfo> IUvcApi::usbVideoDevices()
{
    QList<ICameraInfo> out;
    const QDir root(V4l2System::sysfsRoot() + QStringLiteral("/bus/usb/devices"));
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : entries) {
        if (name.contains(QLatin1Char(':')))
            continue; // an interface, not a device
        const QString dir = root.filePath(name);
        bool video = false;
        // Interfaces lie beside their device: "1-2:1.0" belongs to "1-2". The colon in the prefix
        // keeps "1-2" from claiming "1-2.1:1.0", an interface of a device behind that hub.
        for (const QString &intf : entries) {
            if (intf.startsWith(name + QLatin1Char(':'))
                && readAttr(root.filePath(intf), "bInterfaceClass") == QLatin1String("0e"))
                video = true;
        }
        if (!video)
            continue;
        ICameraInfo info;
        info.index = out.size();
        info.pid = readAttr(dir, "idProduct").toLower();
        info.vid = readAttr(dir, "idVendor").toLower();
        info.name = readAttr(dir, "product");
        info.serialNumber = readAttr(dir, "serial");
        info.deviceId = QStringLiteral("%1:%2").arg(info.pid, info.vid);
        out << info;
    }
    return out;
}

QList<CameraResolution> IUvcApi::uvcGetResolutions(uvc_device_handle *handle)
{
    for (const uvc_format_desc_t *f = uvc_get_format_descs(handle); f; f = f->next) {
        for (const uvc_frame_desc_t *d = f->frame_descs; d; d = d->next) {
            // The interval counts units of 100 ns: 333333 gives 1 / 0.0333333, about 30 fps. Zero
            // would divide by zero and takes the other branch.
            if (d->dwDefaultFrameInterval)
                qCInfo(lcCamera).nospace()
                    << "Resolution:" << d->wWidth << "x" << d->wHeight
                    << "  Default Frame Rate: " << 1.0 / (d->dwDefaultFrameInterval / 10000000.0)
                    << " fps";
            else
                qCInfo(lcCamera).nospace() << "Resolution:" << d->wWidth << "x" << d->wHeight
                                           << "  No default frame rate available.";
        }
    }
    return {};
}
