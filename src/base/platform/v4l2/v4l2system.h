#pragma once

// The system calls of the V4L2 layer, behind one seam: libc by default, a fake driver in
// tests (this build machine has no V4L2). Errors come back as -1 (MAP_FAILED for mmap) with
// errno set, as from libc. Sysfs is read under a root the tests can move.

#include <QString>

#include <cstddef>
#include <sys/types.h>

class V4l2System
{
public:
    virtual ~V4l2System() = default;

    virtual int open(const char *path, int flags);
    virtual int close(int fd);
    virtual int ioctl(int fd, unsigned long request, void *arg);
    virtual void *mmap(std::size_t length, int prot, int flags, int fd, off_t offset);
    virtual int munmap(void *address, std::size_t length);

    // The seam in use; never null. setCurrent(nullptr) restores libc. Not owned.
    static V4l2System *current();
    static void setCurrent(V4l2System *system);

    // Root of the sysfs tree ("/sys" unless a test moved it).
    static QString sysfsRoot();
    static void setSysfsRoot(const QString &root);
};

// ioctl through the current seam, retried while interrupted by a signal.
int v4l2Ioctl(int fd, unsigned long request, void *arg);
