#pragma once

// Names and copies behind the Document page's per-entry actions (rescan, scan insertion, file
// replacement, file insertion). Plain file work; the page calls it on the GUI thread.

#include <QImage>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcDocument) // "pallarix.document"

namespace documententry {

// Insertion numbers run 0..kInsertionNumbers-1.
constexpr int kInsertionNumbers = 100;

// The first free insertion name beside the entry whose first file is firstPath:
// "<folder>/<name>-i<N>.<extension>", name being the file name before its last dot (folders
// are never cut) and, for a scan, without one trailing "-l". A scan also needs the "-l" name
// its left half would take ("<name>-i<N>-l.<extension>") to be free. Empty when all numbers
// are taken.
QString insertionName(const QString &firstPath, const QString &extension, bool scan);

// firstPath with the text after its file name's last dot replaced by extension.
QString replacementName(const QString &firstPath, const QString &extension);

// The extension a chosen picture is stored under: its suffix, or for a name without one the
// format read from its content; empty for anything that is not a readable picture.
QString pictureExtension(const QString &path);

struct CopyResult
{
    bool ok = false;
    QString path; // where the copy is
    QString reason; // why nothing was copied
};

// Copies a readable picture to target through a hidden temporary file in target's folder
// (synced, then renamed). replace swaps an existing target atomically; otherwise an existing
// file is never overwritten. On failure nothing is left behind.
CopyResult copyPicture(const QString &source, const QString &target, bool replace);

// The list entry's thumbnail of a stored picture: 150x150 design pixels, aspect ignored.
QImage entryThumbnail(const QString &path);

} // namespace documententry
