// Test stand-in for a file on a network share that went away, preloaded into a program
// (LD_PRELOAD): the first read of a file named $PALLARIX_STUCK_READ never returns. The
// reading thread writes "stuck <path>" on standard error and then blocks in the kernel, in a
// read of a pipe that nobody writes to, as a read of a hung share does. Other reads pass.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFn = ssize_t (*)(int, void *, size_t);
using PreadFn = ssize_t (*)(int, void *, size_t, off_t);

ReadFn realRead()
{
    static const auto fn = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    return fn;
}

PreadFn realPread(const char *name)
{
    return reinterpret_cast<PreadFn>(dlsym(RTLD_NEXT, name));
}

// Whether fd is the file the reads of which hang.
bool hangs(int fd, char *path, size_t size)
{
    static const char *const name = std::getenv("PALLARIX_STUCK_READ");
    if (!name || !*name || fd < 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, size - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    const char *base = std::strrchr(path, '/');
    return base && std::strcmp(base + 1, name) == 0;
}

// Blocks for good when fd is that file.
void hangIfStuck(int fd)
{
    char path[4096];
    if (!hangs(fd, path, sizeof path))
        return;
    static std::atomic<bool> said { false };
    int ends[2];
    if (::pipe(ends) != 0)
        std::abort();
    if (!said.exchange(true)) {
        char line[4200];
        const int n = std::snprintf(line, sizeof line, "stuck %s\n", path);
        if (::write(2, line, size_t(n)) != n)
            std::abort();
    }
    char byte;
    for (;;)
        realRead()(ends[0], &byte, 1); // the write end stays open: never returns
}

} // namespace

extern "C" {

ssize_t read(int fd, void *buffer, size_t count)
{
    hangIfStuck(fd);
    return realRead()(fd, buffer, count);
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    static const PreadFn real = realPread("pread");
    hangIfStuck(fd);
    return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    static const PreadFn real = realPread("pread64");
    hangIfStuck(fd);
    return real(fd, buffer, count, offset);
}

} // extern "C"
