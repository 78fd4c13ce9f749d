#include "app/iinifile.h"

#include "app/iglobals.h"
#include "app/ilogcategories.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QTemporaryFile>

namespace {

// Copies made this run, by content, and those the user has not been told of.
QHash<QByteArray, QString> &keptByContent()
{
    static QHash<QByteArray, QString> kept;
    return kept;
}

QStringList &untoldCopies()
{
    static QStringList untold;
    return untold;
}

// QSettings reads past garbage without an error and loses the keys after it. A clean file
// has only blank lines, comments, "[group]" lines and "key=value" lines (a line ending with
// "\\" continues on the next), in UTF-8 without control characters.
bool linesClean(const QByteArray &content)
{
    if (QString::fromUtf8(content).toUtf8() != content)
        return false;
    bool continued = false;
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        for (const char c : line) {
            if (uchar(c) < 0x20 && c != '\t')
                return false;
        }
        const QByteArray text = line.trimmed();
        const bool wasContinued = continued;
        continued = text.endsWith('\\');
        if (wasContinued || text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
            continue;
        if (text.startsWith('[') ? !text.endsWith(']') : !text.contains('='))
            return false;
    }
    return true;
}

} // namespace

QString iniFilePath()
{
    return appDataPath(QStringLiteral("ini/")) + QStringLiteral("application.ini");
}

QString keepUnparsableIni(const QSettings &settings)
{
    if (settings.status() == QSettings::AccessError)
        return QString();
    const QString path = settings.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString(); // no file yet
    const QByteArray content = file.readAll();
    if (settings.status() != QSettings::FormatError && linesClean(content))
        return QString();
    const QByteArray hash = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    const QString known = keptByContent().value(hash);
    if (!known.isEmpty())
        return known;
    const QString copy = path + QStringLiteral(".bad-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile out(copy);
    if (out.exists() || !out.open(QIODevice::WriteOnly) || out.write(content) != content.size()
        || !out.flush()) {
        qCCritical(lcShell) << "cannot keep the garbled settings file" << path << "as" << copy
                            << out.errorString();
        return QString();
    }
    out.close();
    qCCritical(lcShell) << "settings file" << path << "does not parse cleanly; kept as" << copy;
    keptByContent().insert(hash, copy);
    untoldCopies().append(copy);
    return copy;
}

QStringList takeKeptIniCopies()
{
    QStringList copies;
    copies.swap(untoldCopies());
    return copies;
}

bool syncAndCheck(QSettings &settings)
{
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
        return info.isFile() && file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    return folderWritable(info.absolutePath());
}

bool folderWritable(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

int readBoundedInt(const QSettings &settings, const QString &key, int fallback, int minimum,
                   int maximum)
{
    const QVariant stored = settings.value(key, fallback);
    bool ok = false;
    const int value = stored.toInt(&ok);
    if (ok && ((value >= minimum && value <= maximum) || value == fallback))
        return value;
    qCCritical(lcShell).noquote() << "setting" << key << "=" << stored.toString() << "is outside"
                                  << minimum << ".." << maximum << "; the default" << fallback
                                  << "is used";
    return fallback;
}
