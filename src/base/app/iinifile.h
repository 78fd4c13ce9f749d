#pragma once

// application.ini: the file every settings read and write opens anew.

#include <QString>
#include <QStringList>

class QSettings;

// appDataPath("ini/") + "application.ini".
QString iniFilePath();
// Writes pending changes and checks that they reached the file; logs a failure. A file that
// did not parse cleanly is kept first (keepUnparsableIni).
bool syncAndCheck(QSettings &settings);
// Copies a settings file that did not parse cleanly to "<file>.bad-<yyyyMMdd-HHmmss>" before
// anything rewrites it; once per run while that copy is there. The copy's path, or "" when
// the file parsed cleanly or could not be copied (logged). GUI thread.
QString keepUnparsableIni(const QSettings &settings);
// Copies made by keepUnparsableIni that the user has not been told of yet; the list is
// emptied.
QStringList takeKeptIniCopies();
// True when the file can be written: it, or a new file beside it, opens for writing. Nothing
// is changed.
bool iniWritable(const QString &path);
// True when a new file can be made in folder (a probe, made and removed at once).
bool folderWritable(const QString &folder);
// Keeps application.ini small and known before it is parsed: a file over 256 KiB loses its
// lines over 16 KiB unread, then keys the program does not use and values over 4096
// characters are removed. The file as it was is kept first as "<file>.bad-<time>" (told
// through takeKeptIniCopies, like a garbled file). The copy's path, or "" when nothing was
// removed. GUI thread, before the first read of a run.
QString tidyIniFile();
// The highest file number: six digits, the widest number the naming settings offer.
constexpr int kMaxFileNumber = 999999;
// An integer setting: the stored value when it is an integer within minimum..maximum, else
// the default brought into that range; a value refused is logged and noted (noteReplaced).
int readBoundedInt(const QSettings &settings, const QString &key, int fallback, int minimum,
                   int maximum);
// A setting with a set of allowed texts: the stored text when it is one of allowed, else
// fallback; a value refused is logged and noted.
QString readChoice(const QSettings &settings, const QString &key, const QString &fallback,
                   const QStringList &allowed);
// Notes a setting whose stored value was not used: its key, the value found (cut to 80
// characters) and the one used instead ("" when the entry was removed).
void noteReplaced(const QString &key, const QString &stored, const QString &used);
// The settings noted since the last call, one line each ("key: "stored" -> used"); the list
// is emptied.
QStringList takeReplacedSettings();
