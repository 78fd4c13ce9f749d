// Finding the capture devices: video4linux nodes in sysfs, kept when QUERYCAP says they
// capture and stream, named by their card and identified by their USB parent.

#include "platform/v4l2/iv4l2device.h"

#include "cameradata/cameralog.h"
#include "platform/v4l2/v4l2system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>

namespace {

// A file that cannot be opened gives a null string, which isHex4 turns down. The lower case here
// is what lets nodeOf find an id after lowering the one it is given.
QString readLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readLine()).trimmed().toLower();
}

bool isHex4(const QString &s)
{
    if (s.size() != 4)
        return false;
    return std::all_of(s.cbegin(), s.cend(),
                       [](QChar c) { return c.isDigit() || (c >= 'a' && c <= 'f'); });
}

// idVendor and idProduct of the nearest USB device above the node's device, if any.
bool usbParent(const QString &root, const QString &nodeName, QString *vid, QString *pid)
{
    // The device entry is a symbolic link; resolving it gives the real place in the device tree,
    // where going up one directory at a time reaches the USB device. A missing entry gives an
    // empty path, and the loop is skipped.
    QString dir = QFileInfo(root + QStringLiteral("/class/video4linux/") + nodeName
                            + QStringLiteral("/device"))
                      .canonicalFilePath();
    // Resolved as well, so that the prefix test holds when the root itself is reached through a
    // link.
    const QString top = QFileInfo(root).canonicalFilePath();
    while (!dir.isEmpty() && dir.startsWith(top) && dir != top) {
        const QString v = readLine(dir + QStringLiteral("/idVendor"));
        const QString p = readLine(dir + QStringLiteral("/idProduct"));
        if (isHex4(v) && isHex4(p)) {
            *vid = v;
            *pid = p;
            return true;
        }
        dir = QFileInfo(dir).path();
    }
    return false;
}

} // namespace

int V4l2Devices::probe(const QString &path, QString *card)
{
    V4l2System *sys = V4l2System::current();
    const int fd = sys->open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    v4l2_capability cap {};
    int result = 0;
    if (v4l2Ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) {
        // Kept before the close below, which may set errno itself.
        result = errno;
    } else {
        // capabilities covers the whole physical device, device_caps just this node; without the
        // choice a camera's metadata node would pass as a capture node.
        const std::uint32_t caps
            = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        const std::uint32_t need = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        if ((caps & need) != need)
            result = ENOTTY;
        // The field is a fixed array, so its size bounds the length in case no terminator is
        // found.
        if (card)
            *card = QString::fromUtf8(
                reinterpret_cast<const char *>(cap.card),
                int(qstrnlen(reinterpret_cast<const char *>(cap.card), sizeof cap.card)));
    }
    sys->close(fd);
    return result;
}

QList<V4l2Devices::Node> V4l2Devices::captureNodes()
{
    const QString root = V4l2System::sysfsRoot();
    QDir dir(root + QStringLiteral("/class/video4linux"));
    QStringList names = dir.entryList({ QStringLiteral("video*") },
                                      QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    // Sorted by the number after the five letters of "video": as text, video10 would come before
    // video2.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.midRef(5).toInt() < b.midRef(5).toInt();
    });
    QList<Node> nodes;
    for (const QString &name : names) {
        Node node;
        node.path = QStringLiteral("/dev/") + name;
        const int error = probe(node.path, &node.info.name);
        if (error != 0) {
            if (error != ENOTTY)
                qCInfo(lcCamera) << "video node" << node.path << "skipped:" << strerror(error);
            continue;
        }
        if (usbParent(root, name, &node.info.vid, &node.info.pid)) {
            // The product comes first: vendor 1234 and product abcd give "abcd:1234".
            node.info.id = node.info.pid + QLatin1Char(':') + node.info.vid;
        } else {
            // Without a USB parent the path serves as the id, and nodeOf returns such an id
            // unchanged.
            node.info.vid = node.info.pid = QStringLiteral("0000");
            node.info.id = node.path;
        }
        nodes.append(node);
    }
    return nodes;
}

QList<VideoDeviceInfo> V4l2Devices::list()
{
    // Two cameras of the same model share an id, so just the first is listed, the same one nodeOf
    // picks.
    QList<VideoDeviceInfo> devices;
    for (const Node &node : captureNodes()) {
        const bool seen
            = std::any_of(devices.cbegin(), devices.cend(),
                          [&](const VideoDeviceInfo &d) { return d.id == node.info.id; });
        if (!seen)
            devices.append(node.info);
    }
    return devices;
}

QString V4l2Devices::nodeOf(const QString &id)
{
    if (id.startsWith(QLatin1Char('/')))
        return id;
    for (const Node &node : captureNodes()) {
        if (node.info.id == id.toLower())
            return node.path;
    }
    return QString();
}
