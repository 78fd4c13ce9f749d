/*
 * Puts one file into a trash by rename alone, so the trash must lie on the file's own file system.
 * moveToTrash checks the path and its parent folder, asks trashFor for a folder on the parent's
 * device, writes a record into info/ and renames the file into files/ under the same entry name. A
 * failed rename takes its record away again. Failures come back as text in Result, with noTrash
 * set when no trash folder can be used.
 */
#include "platform/itrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ITrash {

namespace {

QString errorText(int error)
{
    // A read-only file system gets the same short text as a refused permission.
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral("permission denied");
    return QString::fromLocal8Bit(strerror(error));
}

// A folder of the trash: made with mode 0700 where missing; false when it is not a real
// folder (a link, a file) or can't be made.
bool ownFolder(const QByteArray &path)
{
    // EEXIST passes here because the folder may be there already; the lstat below decides whether
    // what exists is a folder.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The trash for a file on device, with the prefix its records' paths are relative to ("" for
// absolute paths); empty when there is none.
struct Trash
{
    QByteArray folder;
    QByteArray topdir;
};

Trash trashFor(dev_t device, const QByteArray &parent)
{
    const QByteArray home = QFile::encodeName(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash");
    // The result is not checked: the lstat that follows tells whether the folder is there.
    QDir().mkpath(QFile::decodeName(home));
    struct stat st;
    if (::lstat(home.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device)
        return { home, QByteArray() };
    // A file on the home trash's file system has that trash or none.
    QByteArray existing = home;
    // When the trash could not be made, its nearest existing ancestor shows which device it would
    // have been on.
    while (::stat(existing.constData(), &st) != 0 && existing.lastIndexOf('/') > 0)
        existing.truncate(existing.lastIndexOf('/'));
    if (st.st_dev == device)
        return {};
    // The top of the file's file system: the last folder up on the same device.
    QByteArray top = parent;
    // For parent /mnt/usb/a/b on a device mounted at /mnt/usb, top climbs to /mnt/usb and stops
    // there, as /mnt is on another device.
    while (top != "/") {
        const int slash = top.lastIndexOf('/');
        const QByteArray up = slash <= 0 ? QByteArray("/") : top.left(slash);
        if (::stat(up.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    const QByteArray shared = base + "/.Trash";
    // lstat refuses a link in place of the shared folder, and without the sticky bit the per-user
    // trash below is used.
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
        && ownFolder(shared + '/' + uid))
        return { shared + '/' + uid, top };
    // A folder of this name that belongs to another user is not used.
    const QByteArray own = base + "/.Trash-" + uid;
    if (ownFolder(own) && ::lstat(own.constData(), &st) == 0 && st.st_uid == ::getuid())
        return { own, top };
    return {};
}

} // namespace

QByteArray encodedPath(const QByteArray &path)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : path) {
        // char may be signed; the unsigned byte keeps both hex indexes within 0 to 15.
        const uchar b = uchar(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-'
            || b == '.' || b == '_' || b == '~' || b == '/') {
            out += c;
        } else {
            // A space (0x20) becomes %20, and a newline becomes %0A, so that a path can't add
            // lines to the record.
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

Result moveToTrash(const QString &path)
{
    Result result;
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const int slash = file.lastIndexOf('/');
    const QByteArray parent = slash <= 0 ? QByteArray("/") : file.left(slash);
    const QByteArray name = file.mid(slash + 1);
    struct stat st;
    // The second call overwrites st, so the device used below is that of the parent folder, not of
    // a link's target.
    if (::lstat(file.constData(), &st) != 0 || ::stat(parent.constData(), &st) != 0) {
        result.reason = errorText(errno);
        return result;
    }
    // The folder must take the file away: said before any trash is looked for.
    if (::access(parent.constData(), W_OK | X_OK) != 0) {
        result.reason = errorText(errno);
        return result;
    }
    const Trash trash = trashFor(st.st_dev, parent);
    if (trash.folder.isEmpty() || !ownFolder(trash.folder + "/files")
        || !ownFolder(trash.folder + "/info")) {
        result.noTrash = true;
        result.reason = QStringLiteral("there is no trash for its folder");
        return result;
    }
    const QByteArray original = trash.topdir.isEmpty() ? file : file.mid(trash.topdir.size() + 1);
    const QByteArray record = "[Trash Info]\nPath=" + encodedPath(original) + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
        + '\n';
    // The record's name is reserved first (O_EXCL); a taken name gets a number.
    const int dot = name.lastIndexOf('.');
    // Only a dot after the first character starts a suffix: "a.tar.gz" becomes "a.tar.2.gz",
    // ".profile" becomes ".profile.2".
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray suffix = dot > 0 ? name.mid(dot) : QByteArray();
    for (int n = 1; n < 10000; ++n) {
        const QByteArray entry = n == 1 ? name : stem + '.' + QByteArray::number(n) + suffix;
        const QByteArray info = trash.folder + "/info/" + entry + ".trashinfo";
        const QByteArray target = trash.folder + "/files/" + entry;
        // Also passes over a name in files/ that has no record; lstat counts a dangling link as
        // taken.
        if (::lstat(target.constData(), &st) == 0)
            continue;
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            result.noTrash = true;
            result.reason = QStringLiteral("there is no trash for its folder");
            return result;
        }
        const bool written
            = ::write(fd, record.constData(), size_t(record.size())) == ssize_t(record.size());
        ::close(fd);
        // The target may appear after the lstat above; RENAME_NOREPLACE then fails with EEXIST
        // instead of overwriting it.
        if (written
            && ::renameat2(AT_FDCWD, file.constData(), AT_FDCWD, target.constData(),
                           RENAME_NOREPLACE)
                == 0) {
            result.ok = true;
            result.inTrash = QFile::decodeName(target);
            return result;
        }
        // Kept before unlink, which may change errno.
        const int error = errno;
        ::unlink(info.constData());
        // The name was taken meanwhile, so the next number is tried with a new record.
        if (written && error == EEXIST)
            continue;
        result.reason = written ? errorText(error) : QStringLiteral("the trash cannot be written");
        return result;
    }
    result.reason = QStringLiteral("the trash holds too many files of this name");
    return result;
}

} // namespace ITrash
