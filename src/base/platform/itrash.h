#pragma once

// The desktop's trash as the freedesktop.org trash specification lays it out: the home trash
// ($XDG_DATA_HOME/Trash) for files on its file system, else the trash at the top of the
// file's file system ($topdir/.Trash/$uid when an administrator made .Trash sticky, else
// $topdir/.Trash-$uid). Each file gets its record in info/ first (its original path
// percent-encoded, so any name restores to its place), then is renamed into files/. Never
// copies across file systems. Any thread.

#include <QString>

namespace ITrash {

struct Result
{
    bool ok = false;
    bool noTrash = false; // no trash can be made or used for the file's file system
    QString inTrash; // where the file went
    QString reason; // why it did not ("permission denied", ...)
};

// Moves the file (or link) at path into the trash.
Result moveToTrash(const QString &path);

// The record's Path value for an original path: every byte but unreserved ones and "/"
// percent-encoded, as in a URI path.
QByteArray encodedPath(const QByteArray &path);

} // namespace ITrash
