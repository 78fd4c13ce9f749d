/*
 * Keeps application.ini small and parsable, and records what was taken from it so that the user
 * can be told. tidyIniFile() trims the raw file and then its keys, the two read functions refuse
 * bad values as settings are read, and syncAndCheck() writes changes back. tidyIniFile() removes
 * nothing until keepCopy() has a copy of the file. Copies and refused values collect in
 * function-level lists without a lock, which the take functions hand out and empty, so all of this
 * belongs on one thread.
 */
#include "app/iinifile.h"

#include "app/iglobals.h"
#include "app/ilogcategories.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryFile>

#include <cstring>

namespace {

// A settings file is about 2 KB; a path may take 4096 characters, escaped up to 6 bytes each
// in the file when it is not ASCII.
constexpr qint64 kMaxIniBytes = 256 * 1024;
constexpr int kMaxIniLine = 16 * 1024;
// Counted in characters of the parsed value, while kMaxIniLine counts raw bytes of the file.
constexpr int kMaxIniValue = 4096;

// Copies made this run, by content, and those the user has not been told of.
QHash<QByteArray, QString> &keptByContent()
{
    // Maps the SHA-256 of a file's content to the path of its copy.
    static QHash<QByteArray, QString> kept;
    return kept;
}

QStringList &untoldCopies()
{
    static QStringList untold;
    return untold;
}

QStringList &replacedSettings()
{
    static QStringList replaced;
    return replaced;
}

// QSettings reads past garbage without an error and loses the keys after it. A clean file
// has only blank lines, comments, "[group]" lines and "key=value" lines (a line ending with
// "\\" continues on the next), in UTF-8 without control characters.
bool linesClean(const QByteArray &content)
{
    // Bytes that are not valid UTF-8 decode to a replacement character, so encoding the text again
    // gives different bytes.
    if (QString::fromUtf8(content).toUtf8() != content)
        return false;
    bool continued = false;
    for (QByteArray line : content.split('\n')) {
        // The "\r" of a Windows line end has to go first, or the control character test below
        // would refuse the line.
        if (line.endsWith('\r'))
            line.chop(1);
        for (const char c : line) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // text that is not ASCII would be refused.
            if (uchar(c) < 0x20 && c != '\t')
                return false;
        }
        const QByteArray text = line.trimmed();
        // Saved before continued is set for the next line: after "a=1\" the line "b" is accepted
        // although it has no "=".
        const bool wasContinued = continued;
        continued = text.endsWith('\\');
        if (wasContinued || text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
            continue;
        // "[scanner" and "photo" fail here; "[scanner]" and "photo=" pass.
        if (text.startsWith('[') ? !text.endsWith(']') : !text.contains('='))
            return false;
    }
    return true;
}

// A copy of the settings file as "<file>.bad-<yyyyMMdd-HHmmss>", made once per content
// (hash) and run, streamed. Its path, or "" when it could not be made (logged).
QString keepCopy(const QString &path, const QByteArray &hash)
{
    // One copy a run: a file rewritten in between (the language loader's write comes before
    // the tidying) is still the same file, and the first copy holds what the user had.
    static QHash<QString, QString> keptByPath;
    // The content is looked up first, then the path. A copy found either way counts only while it
    // still exists on disk; if it was deleted, a new one is made.
    QString known = keptByContent().value(hash);
    if (known.isEmpty())
        known = keptByPath.value(path);
    if (!known.isEmpty() && QFileInfo::exists(known))
        return known;
    const QString copy = path + QStringLiteral(".bad-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile source(path);
    // The time in the name has a resolution of one second. A name already taken counts as a
    // failure, so an earlier copy is not overwritten.
    if (QFileInfo::exists(copy) || !source.copy(copy)) {
        qCCritical(lcShell) << "cannot keep the settings file" << path << "as" << copy
                            << source.errorString();
        return QString();
    }
    qCCritical(lcShell) << "settings file" << path << "is garbled or holds unknown entries;"
                        << "kept as" << copy;
    // Recorded only after the copy succeeded, so a failed attempt is tried again at the next call.
    // A reused copy returns earlier and is not announced twice.
    keptByContent().insert(hash, copy);
    keptByPath.insert(path, copy);
    untoldCopies().append(copy);
    return copy;
}

QByteArray fileHash(const QString &path)
{
    // Reads from the device piece by piece, so a huge file is not loaded whole. A file that does
    // not open yields the hash of empty data.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

// Rewrites the file without its lines over kMaxIniLine bytes, which are skipped unread into
// memory; atomically. False (logged) when it could not be rewritten.
bool dropLongLines(const QString &path)
{
    // QSaveFile writes to a temporary file and replaces path only at commit(), so the old file can
    // be read meanwhile. An early return discards the temporary file.
    QFile in(path);
    QSaveFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        qCCritical(lcShell) << "cannot rewrite the settings file" << path << out.errorString();
        return false;
    }
    QByteArray line;
    bool tooLong = false;
    char chunk[65536];
    qint64 got = 0;
    auto endLine = [&] {
        // A line marked too long is dropped together with its line end, so no blank line remains
        // in its place.
        if (!tooLong)
            out.write(line + '\n');
        line.clear();
        tooLong = false;
    };
    while ((got = in.read(chunk, sizeof chunk)) > 0) {
        const char *p = chunk;
        const char *end = chunk + got;
        while (p < end) {
            const char *newline = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
            const char *stop = newline ? newline : end;
            if (!tooLong) {
                line.append(p, int(stop - p));
                // A line of exactly 16384 bytes stays, one of 16385 goes. As the test follows the
                // append, line never holds more than the limit plus one chunk, 81920 bytes.
                if (line.size() > kMaxIniLine) {
                    tooLong = true;
                    line.clear();
                }
            }
            // Without a newline this is the end of the chunk; the partial line and tooLong carry
            // over into the next read.
            p = stop;
            if (newline) {
                endLine();
                ++p;
            }
        }
    }
    // A last line without a newline is written with one. If it was too long, line is already empty
    // and nothing is written.
    if (!line.isEmpty())
        endLine();
    // Errors of the earlier writes also show up here, and the old file then stays as it was.
    if (!out.commit()) {
        qCCritical(lcShell) << "cannot rewrite the settings file" << path << out.errorString();
        return false;
    }
    return true;
}

// Every key application.ini holds.
const QSet<QString> &iniKeys()
{
    // clang-format off
    static const QSet<QString> keys = {
        "lang/langid", "common/3photo", "common/take_photo_sound", "common/backup_photo",
        "format/photo", "format/video", "format/dpi_value", "format/mjpg_compres",
        "path/photo", "path/video", "path/document",
        "pencil/color", "pencil/transparent", "pencil/thickness", "pencil/linestyle",
        "erase/size", "cameraresolution/width", "cameraresolution/height", "hotkey/take_photo",
        "file/file_name", "file/num", "file/current_num", "file/num_length", "file/num_offset",
        "file/createfolder_bydate",
        "watermark/enable", "watermark/date_enable", "watermark/content",
        "watermark/content_pos", "watermark/content_transparent", "watermark/font_name",
        "watermark/font_point", "watermark/font_color",
        "scanner/color_mode", "scanner/mode", "scanner/type", "scanner/auto_preview",
        "scanner/fill_holes", "scanner/remove_black_border",
        "scanner/text_orientation_correction", "scanner/remove_white_page", "scanner/trim",
        "scanner/left_right_page", "scanner/iscot", "scanner/old_book",
        "scanner/certificates_merge", "scanner/capture_width", "scanner/capture_height",
        "scanner/timer_time", "scanner/sensitivity",
        "ocr/lang1", "ocr/lang2", "screenRecording/frameRate",
    };
    // clang-format on
    return keys;
}

} // namespace

QString iniFilePath()
{
    // appDataPath() creates the "ini/" folder when it is missing, so the file can be made there
    // later.
    return appDataPath(QStringLiteral("ini/")) + QStringLiteral("application.ini");
}

QString keepUnparsableIni(const QSettings &settings)
{
    // A file that could not be accessed gives nothing to copy.
    if (settings.status() == QSettings::AccessError)
        return QString();
    const QString path = settings.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString(); // no file yet
    const QByteArray content = file.readAll();
    // A FormatError alone is enough to keep the file; without one, the lines decide.
    if (settings.status() != QSettings::FormatError && linesClean(content))
        return QString();
    // The same hash that fileHash() gives for these bytes, so both routes find the same copy.
    return keepCopy(path, QCryptographicHash::hash(content, QCryptographicHash::Sha256));
}

QString tidyIniFile()
{
    const QString path = iniFilePath();
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    QString copy;
    // The raw size is checked before QSettings is constructed, because QSettings parses the whole
    // file.
    if (info.size() > kMaxIniBytes) {
        copy = keepCopy(path, fileHash(path));
        // Without a copy the file stays untouched. If the rewrite fails, the copy's path is still
        // returned.
        if (copy.isEmpty() || !dropLongLines(path))
            return copy;
    }
    QSettings settings(path, QSettings::IniFormat);
    QStringList extra;
    for (const QString &key : settings.allKeys()) {
        if (!iniKeys().contains(key) || settings.value(key).toString().size() > kMaxIniValue)
            extra << key;
    }
    if (extra.isEmpty())
        return copy;
    // A copy made before the long lines were dropped already holds more than the file does now, so
    // it is used as it is.
    if (copy.isEmpty()) {
        copy = keepCopy(path, fileHash(path));
        if (copy.isEmpty())
            return copy;
    }
    for (const QString &key : extra) {
        qCCritical(lcShell).noquote() << "setting" << key.left(80) << "is unknown or too long;"
                                      << "removed from the settings file";
        // The value has to be read before remove(). The empty last argument selects the "removed"
        // wording.
        noteReplaced(key, settings.value(key).toString(), QString());
        settings.remove(key);
    }
    // Checks the file again, but keepCopy() finds the copy by path and makes no second one.
    syncAndCheck(settings);
    return copy;
}

QStringList takeKeptIniCopies()
{
    QStringList copies;
    // The swap leaves the shared list empty, so each copy is reported once.
    copies.swap(untoldCopies());
    return copies;
}

bool syncAndCheck(QSettings &settings)
{
    // This has to come before sync(), which rewrites the file from the parsed keys; whatever the
    // parser lost would then be gone.
    keepUnparsableIni(settings);
    settings.sync();
    // A read of a garbled file leaves FormatError behind; only AccessError means the write failed.
    if (settings.status() == QSettings::AccessError) {
        qCCritical(lcShell) << "cannot write the settings file" << settings.fileName() << "status"
                            << settings.status();
        return false;
    }
    return true;
}

bool iniWritable(const QString &path)
{
    QFileInfo info(path);
    if (info.exists()) {
        QFile file(path);
        // Append leaves the content in place, where WriteOnly alone would empty the file. A folder
        // of that name gives false.
        return info.isFile() && file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    // With no file yet, what counts is whether one can be made beside it.
    return folderWritable(info.absolutePath());
}

bool folderWritable(const QString &folder)
{
    // The X's are replaced to form an unused name, and the destructor removes the file.
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

int readBoundedInt(const QSettings &settings, const QString &key, int fallback, int minimum,
                   int maximum)
{
    // With fallback 0 and a range of 1 to 9 this gives 1. A missing key yields this same value,
    // passes the test below and is not logged.
    const int bounded = qBound(minimum, fallback, maximum);
    const QVariant stored = settings.value(key, bounded);
    bool ok = false;
    const int value = stored.toInt(&ok);
    if (ok && value >= minimum && value <= maximum)
        return value;
    qCCritical(lcShell).noquote() << "setting" << key << "=" << stored.toString().left(80)
                                  << "is outside" << minimum << ".." << maximum << "; the default"
                                  << bounded << "is used";
    noteReplaced(key, stored.toString(), QString::number(bounded));
    return bounded;
}

QString readChoice(const QSettings &settings, const QString &key, const QString &fallback,
                   const QStringList &allowed)
{
    // A missing key reads as fallback, so fallback has to be in allowed or the missing key is
    // noted as refused.
    const QString stored = settings.value(key, fallback).toString();
    if (allowed.contains(stored))
        return stored;
    qCCritical(lcShell).noquote() << "setting" << key << "=" << stored.left(80) << "is not one of"
                                  << allowed.join(QLatin1Char(' ')) << "; the default" << fallback
                                  << "is used";
    noteReplaced(key, stored, fallback);
    return fallback;
}

void noteReplaced(const QString &key, const QString &stored, const QString &used)
{
    // One line each: control characters (a newline in a hostile value) are shown as spaces.
    const auto oneLine = [](const QString &text) {
        // A text of 80 characters is shown whole; one of 81 is cut to 80 and gets "..." added.
        QString line = text.left(80);
        for (QChar &c : line)
            if (c.category() == QChar::Other_Control)
                c = QLatin1Char(' ');
        return text.size() > 80 ? line + QStringLiteral("...") : line;
    };
    const QString shown = oneLine(stored);
    // The texts go into one arg() call, so a "%2" inside a stored value is not taken for a
    // placeholder.
    const QString line = used.isEmpty()
        ? QCoreApplication::translate("IniFile", "%1: \"%2\" removed (unknown or too long)")
              .arg(oneLine(key), shown)
        : QCoreApplication::translate("IniFile", "%1: \"%2\" replaced by %3")
              .arg(oneLine(key), shown, used);
    replacedSettings().append(line);
}

QStringList takeReplacedSettings()
{
    QStringList replaced;
    // Emptied by the swap, as in takeKeptIniCopies().
    replaced.swap(replacedSettings());
    return replaced;
}
