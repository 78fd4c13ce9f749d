/*
 * Writes Qt messages as lines of a daily text file and picks the interface language for the run. A
 * message passes the filter in outputMessage, which hands appendDailyLine a callback; that takes
 * the lock, reads the clock once, has logLine build the text and appends it, with standard error
 * as the fallback. loadLanguage first settles the language id in the settings, then derives two
 * translation file names from it and installs those that load. The lock, the last failure notice,
 * the language table and the translators are static, so they outlive the calls that use them.
 */
#include "app/iapplog.h"
#include "app/ilogcategories.h"
#include "service/iconfigureservice.h"

#include "app/iglobals.h"
#include "app/iinifile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// A source path as it stands in the source tree ("src/…"): the build machine's root is cut,
// and so are the leading "../" of paths the compiler cache made relative to the build folder.
QString sourceRelative(const char *file)
{
    // A null file, as Qt passes when message context is compiled out, becomes an empty string and
    // stays empty.
    QString path = QString::fromUtf8(file);
    // Worked out once from this source's own path: "/b/p/src/base/app/iapplog.cpp" gives "/b/p/".
    // Moving this file means changing tail, otherwise root is empty and absolute paths are logged
    // whole.
    static const QString root = [] {
        const QString self = QString::fromUtf8(__FILE__);
        const QString tail = QStringLiteral("src/base/app/iapplog.cpp");
        return self.endsWith(tail) ? self.left(self.size() - tail.size()) : QString();
    }();
    // Every string starts with an empty one, so without the isEmpty test an empty root would
    // return here and skip the "../" loop.
    if (!root.isEmpty() && path.startsWith(root))
        return path.mid(root.size());
    while (path.startsWith(QLatin1String("../")))
        path.remove(0, 3);
    return path;
}

} // namespace

QString logLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
                const QDateTime &time)
{
    // Stays empty for information messages, which leaves two spaces between stamp and message.
    QString label;
    switch (type) {
    case QtDebugMsg:
        label = QStringLiteral("Debug:");
        break;
    case QtWarningMsg:
        label = QStringLiteral("Warning:");
        break;
    case QtCriticalMsg:
        label = QStringLiteral("Critical:");
        break;
    case QtFatalMsg:
        label = QStringLiteral("Fatal:");
        break;
    default:
        break; // information: no label
    }
    const QString where = QStringLiteral("File:(%1) Line:(%2) Function(%3)")
                              .arg(sourceRelative(context.file), QString::number(context.line),
                                   QString::fromUtf8(context.function));
    const QString stamp
        = QStringLiteral("(%1)").arg(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss zzz")));
    // One pass, so a "%1" inside the message stays as it is.
    return QStringLiteral("%1 %2 %3    %4").arg(stamp, label, message, where);
}

namespace {

QString dailyFilePath(const QString &folder, const QDate &day)
{
    return appDataPath(folder)
        + QStringLiteral("/log_%1.txt").arg(day.toString(QStringLiteral("yyyyMMdd")));
}

} // namespace

QString logFilePath(const QDate &day)
{
    return dailyFilePath(QStringLiteral("log/"), day);
}

void appendDailyLine(const QString &folder,
                     const std::function<QString(const QDateTime &now)> &makeLine)
{
    // Also guards told below. It isn't recursive: a message logged on this thread while it is held
    // would come back here through outputMessage and deadlock.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    // One reading serves both the stamp and the file name, so a line made just before midnight
    // can't land in the next day's file.
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = makeLine(now);
    QFile file(dailyFilePath(folder, now.date()));
    // A log that can't be opened (the data folder can't be made) or written (a full disk, a
    // file size limit): standard error keeps the lines, and says why once.
    auto toStandardError = [&](const QString &problem) {
        // Holds only the last notice. The same failure stays silent, while a new day's file name
        // or another error text is told again.
        static QString told;
        const QString notice
            = QStringLiteral("cannot write the log file %1 (%2); logging to standard error")
                  .arg(file.fileName(), problem);
        if (notice != told) {
            told = notice;
            std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
        }
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        toStandardError(file.errorString());
        return;
    }
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    // QFile buffers writes, so a full disk may only show at the flush. On failure the whole line
    // goes to standard error, even if part of it reached the file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        toStandardError(file.errorString());
}

// The filter runs before the lock is taken. 9 is the length of "pallarix.", so "pallarix.x"
// passes, while a null category or the "default" of a plain qWarning() is dropped.
void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt's own warnings are dropped; those of our categories are failures and kept.
    if (type == QtWarningMsg
        && (!context.category || std::strncmp(context.category, "pallarix.", 9) != 0))
        return;
    appendDailyLine(QStringLiteral("log/"),
                    [&](const QDateTime &now) { return logLine(type, context, message, now); });
}

QString localeLanguageToLangID(QLocale::Language language)
{
    static QHash<int, QString> langMap;
    static std::once_flag once;
    // The table is filled once and only read afterwards, so lookups from several threads need no
    // lock.
    std::call_once(once, [] {
        // clang-format off
        const std::pair<QLocale::Language, const char *> table[] = {
            {QLocale::Chinese, "2052"},    {QLocale::English, "1033"},
            {QLocale::Japanese, "1041"},   {QLocale::Korean, "1042"},
            {QLocale::Vietnamese, "1066"}, {QLocale::German, "1031"},
            {QLocale::French, "1036"},     {QLocale::Spanish, "1034"},
            {QLocale::Italian, "1040"},    {QLocale::Portuguese, "2070"},
            {QLocale::Russian, "1049"},    {QLocale::Arabic, "1025"},
            {QLocale::Hindi, "1081"},      {QLocale::Turkish, "1055"},
            {QLocale::Dutch, "1043"},      {QLocale::Swedish, "1053"},
            {QLocale::Danish, "1030"},     {QLocale::Finnish, "1035"},
            {QLocale::NorwegianBokmal, "1044"}, {QLocale::Polish, "1045"},
            {QLocale::Czech, "1029"},      {QLocale::Hungarian, "1038"},
            {QLocale::Greek, "1032"},      {QLocale::Hebrew, "1037"},
            {QLocale::Thai, "1054"},       {QLocale::Ukrainian, "1058"},
            {QLocale::Romanian, "1048"},   {QLocale::Slovak, "1051"},
            {QLocale::Croatian, "1050"},   {QLocale::Serbian, "10266"},
            {QLocale::Bulgarian, "1026"},  {QLocale::Lithuanian, "1063"},
            {QLocale::Latvian, "1062"},    {QLocale::Estonian, "1061"},
            {QLocale::Slovenian, "1060"},  {QLocale::Catalan, "1027"},
        };
        // clang-format on
        for (const auto &entry : table)
            langMap.insert(int(entry.first), QString::fromLatin1(entry.second));
    });
    return langMap.value(int(language), QStringLiteral("1033"));
}

QString getLocaleToLangID()
{
    // Only the language counts, not the territory: pt_BR and pt_PT both give "2070".
    const QLocale locale = QLocale::system();
    const QString id = localeLanguageToLangID(locale.language());
    qCDebug(lcShell) << "System locale:" << locale.name() << "Language:" << locale.language()
                     << "Mapped ID:" << id;
    return id;
}

QString resourcesPath()
{
    // Needs a living application object for the executable's folder. "/opt/p/bin" becomes
    // "/opt/p/share/pallarix".
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../share/pallarix"));
}

QString appTranslationFile(const QString &langid)
{
    // The id passes through a number, so text that isn't one gives 0 and the name "0.qm".
    return resourcesPath() + QStringLiteral("/Lang/%1.qm").arg(langid.toInt());
}

QString qtTranslationFile(const QString &langid)
{
    return resourcesPath() + QStringLiteral("/lang/qt_%1.qm").arg(langid.toInt());
}

bool loadLanguage()
{
    // The first read of a run: a huge or unknown entry leaves the file before it is parsed.
    tidyIniFile();
    {
        // An empty id takes the system locale's; the setter stores it at once.
        const QString stored = QSettings(iniFilePath(), QSettings::IniFormat)
                                   .value(QStringLiteral("lang/langid"))
                                   .toString();
        // Must come before the file names are built below, as they read langId back from the
        // settings.
        IConfigureService::instance()->set(&ISettings::langId,
                                           stored.isEmpty() ? getLocaleToLangID() : stored);
    }

    // installTranslator keeps only the pointer, and a destroyed QTranslator removes itself, so
    // locals would lose the translations on return.
    static QTranslator appTranslator;
    static QTranslator qtTranslator;
    const QString appFile = appTranslationFile(appSettings().langId);
    const bool appLoaded = appTranslator.load(appFile);
    if (appLoaded) {
        const bool installed = QCoreApplication::installTranslator(&appTranslator);
        qCDebug(lcShell) << "install translator: " << (installed ? "true" : "false");
    }
    // Loaded independently of the application's file, so either may be missing. Qt asks the
    // translator installed last first, so this one is consulted before the application's.
    const bool qtLoaded = qtTranslator.load(qtTranslationFile(appSettings().langId));
    if (qtLoaded)
        QCoreApplication::installTranslator(&qtTranslator);
    qCDebug(lcShell) << "language: " << appSettings().langId << appFile
                     << (appLoaded ? "true" : "false") << (qtLoaded ? "true" : "false");
    return true;
}
