#pragma once

// A fake uvcvideo behind the V4L2 system seam, over a fake sysfs tree in a temporary folder:
// one USB camera with a capture and a metadata node, a second USB camera, and a capture node
// without a USB parent. Each camera offers MJPEG 640x480, 1280x720, 1920x1080 and YUYV
// 640x480 (rows of 1344 bytes) at 30 fps, and an H264 format the layer must skip. Streams
// deliver the frames the test makes, paced by a timer descriptor (the node's fd).

#include "platform/v4l2/v4l2system.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSize>
#include <QStringList>

#include <functional>
#include <vector>

struct FakeFrame
{
    enum Kind { Data, Silence, Unplug, HangUp };
    Kind kind = Data;
    QByteArray bytes;
    std::uint32_t flags = 0;
    qint64 bytesUsed = -1; // bytes.size() when negative
};

class FakeUvcDriver : public V4l2System
{
public:
    // Ids of the fake cameras.
    static constexpr const char *kCameraA = "0825:046d";
    static constexpr const char *kCameraB = "2c99:1bcf";
    static constexpr const char *kPlatformNode = "/dev/video3";

    // Builds the sysfs tree under root and installs the driver as the seam.
    explicit FakeUvcDriver(const QString &root);
    ~FakeUvcDriver() override;

    int open(const char *path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *arg) override;
    void *mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override;
    int munmap(void *address, std::size_t length) override;

    // Frame n (1-based, counting delivered frames) of a stream at that format; unset, a
    // valid frame of the mode.
    std::function<FakeFrame(int n, std::uint32_t pixelFormat, const QSize &size)> frames;
    // errno given by that call ("S_FMT", "REQBUFS", "STREAMON", "open") on every node, 0 none.
    QHash<QString, int> failAt;
    // Microseconds between frames; 0 delivers at every DQBUF (benchmarks).
    int periodUs = 2000;

    // Calls made so far, in order: "open /dev/video0", "S_FMT MJPG 1280x720", "S_PARM 30",
    // "REQBUFS 4", "STREAMON", "STREAMOFF", "munmap", "REQBUFS 0", "S_CTRL <id> <value>",
    // "close".
    QStringList calls() const;
    void clearCalls();
    int mappedCount() const;
    // Controls the camera lacks (by V4L2 id), and the current values of the others.
    void removeControl(std::uint32_t id);
    int controlValue(std::uint32_t id) const;

    // A valid frame of the format (MJPEG without Huffman tables, or padded YUYV).
    static QByteArray validFrame(std::uint32_t pixelFormat, const QSize &size, int n);

private:
    struct Node;
    struct Open;
    struct Control
    {
        int minimum, maximum, step, defaultValue, value;
    };
    int control(Open &o, unsigned long request, void *arg);
    int stream(Open &o, unsigned long request, void *arg);
    void log(const QString &call);

    mutable QMutex m_lock;
    QMap<QString, Node *> m_nodes;
    QHash<int, Open *> m_open;
    QMap<std::uint32_t, Control> m_controls;
    QStringList m_calls;
};
