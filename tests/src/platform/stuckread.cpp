// Test stand-in for a file or folder on a network share that went away, preloaded into a
// program (LD_PRELOAD): a read of a file, or the opening of a folder, named
// $PALLARIX_STUCK_READ never returns. The first such thread writes "stuck <path>" on standard
// error (and makes the file $PALLARIX_STUCK_MARK when it is set) and then blocks in the kernel,
// in a read of a pipe that nobody writes to, as a read of a hung share does. Other reads pass.

#include <dirent.h>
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

// Blocks for good, after saying so, in a read of path.
[[noreturn]] void hang(const char *path)
{
    static std::atomic<bool> said { false };
    int ends[2];
    if (::pipe(ends) != 0)
        std::abort();
    if (!said.exchange(true)) {
        char line[4200];
        const int n = std::snprintf(line, sizeof line, "stuck %s\n", path);
        if (::write(2, line, size_t(n)) != n)
            std::abort();
        const char *mark = std::getenv("PALLARIX_STUCK_MARK");
        if (mark && *mark)
            ::close(::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }
    char byte;
    for (;;)
        realRead()(ends[0], &byte, 1); // the write end stays open: never returns
}

// Blocks for good when fd is that file.
void hangIfStuck(int fd)
{
    char path[4096];
    if (hangs(fd, path, sizeof path))
        hang(path);
}

// Blocks for good when path names that folder (trailing slashes ignored).
void hangIfStuckFolder(const char *path)
{
    static const char *const name = std::getenv("PALLARIX_STUCK_READ");
    if (!name || !*name || !path)
        return;
    size_t end = std::strlen(path);
    while (end > 1 && path[end - 1] == '/')
        --end;
    size_t start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    if (end - start == std::strlen(name) && std::strncmp(path + start, name, end - start) == 0)
        hang(path);
}

} // namespace

extern "C" {

DIR *opendir(const char *path)
{
    using OpendirFn = DIR *(*)(const char *);
    static const auto real = reinterpret_cast<OpendirFn>(dlsym(RTLD_NEXT, "opendir"));
    hangIfStuckFolder(path);
    return real(path);
}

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
