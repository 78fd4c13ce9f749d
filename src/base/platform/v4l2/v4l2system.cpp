/*
 * Passes the V4L2 system calls to libc, or to the object that setCurrent put in g_current. The
 * pointer is atomic and the sysfs root sits behind a mutex, so either can be replaced while
 * another thread reads it. v4l2Ioctl looks the object up again for each try.
 */
#include "platform/v4l2/v4l2system.h"

#include <QMutex>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
V4l2System g_libc;
std::atomic<V4l2System *> g_current { &g_libc };
QMutex g_rootLock;
QString g_root = QStringLiteral("/sys");
} // namespace

int V4l2System::open(const char *path, int flags)
{
    // The leading :: picks the libc function; without it the method would call itself.
    return ::open(path, flags);
}

int V4l2System::close(int fd)
{
    return ::close(fd);
}

int V4l2System::ioctl(int fd, unsigned long request, void *arg)
{
    return ::ioctl(fd, request, arg);
}

void *V4l2System::mmap(std::size_t length, int prot, int flags, int fd, off_t offset)
{
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}

int V4l2System::munmap(void *address, std::size_t length)
{
    return ::munmap(address, length);
}

V4l2System *V4l2System::current()
{
    return g_current.load();
}

void V4l2System::setCurrent(V4l2System *system)
{
    g_current.store(system ? system : &g_libc);
}

QString V4l2System::sysfsRoot()
{
    QMutexLocker locker(&g_rootLock);
    return g_root;
}

void V4l2System::setSysfsRoot(const QString &root)
{
    QMutexLocker locker(&g_rootLock);
    g_root = root.isEmpty() ? QStringLiteral("/sys") : root;
}

int v4l2Ioctl(int fd, unsigned long request, void *arg)
{
    int r;
    // errno is looked at only after -1, since a successful call may leave an old value there.
    do {
        r = V4l2System::current()->ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}
