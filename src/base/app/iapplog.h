#pragma once

// The process-wide message handler and the language choice, run by main() before the
// application object builds any window.

#include "service/iconfigureservice.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <functional>

// Qt message handler: appends every message but Qt's warnings to the daily log file
// appDataPath("log/") + "/log_yyyyMMdd.txt" (warnings of the "pallarix.*" categories are
// kept). Without a writable log folder the lines go to standard error, said once. Safe from
// any thread.
void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
// One log line without its "\r\n" ending; the source file is given relative to the source
// root.
QString logLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
                const QDateTime &time);
// Path of the log file for a day.
QString logFilePath(const QDate &day);
// Appends makeLine(now) and "\r\n" (UTF-8) to now's daily file appDataPath(folder) +
// "/log_yyyyMMdd.txt". One line at a time across the process, made under the lock so lines
// stand in time order; the file is opened and closed for every line, so a crash loses
// nothing written. makeLine must not log.
void appendDailyLine(const QString &folder,
                     const std::function<QString(const QDateTime &now)> &makeLine);

// Settles appSettings().langId (application.ini or the system locale) and installs the
// application's and Qt's translators. Always true.
bool loadLanguage();
// LCID text of a language; "1033" for a language outside the table.
QString localeLanguageToLangID(QLocale::Language language);
// The folder that holds "Lang/" and "lang/": ../share/pallarix next to the executable's folder.
QString resourcesPath();
// The two translation files of a language id: the application's and Qt's own.
QString appTranslationFile(const QString &langid);
QString qtTranslationFile(const QString &langid);
