// The Simplified Chinese translation is complete: every entry of translations/2052.ts is
// finished, the built 2052.qm gives each entry's translation for its context, and every text
// lupdate finds in the sources has such an entry.

#include "../../../testpath.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// Compares the translation file with the built .qm and with the texts lupdate gathers from the
// sources. readTs() turns either .ts file, the kept one or the one lupdate writes to a temporary
// folder, into Entry records, so both can be matched by the same fields. One test asks QTranslator
// for each entry, the other looks up each gathered text among the finished entries. Both collect
// their faults in a list, so that one run names them all.
struct Entry
{
    // Context, source and comment together identify a message; the same source can have different
    // translations in two contexts.
    QString context, source, comment, translation;
    bool finished = false;
    bool plural = false;
};

// Sets *error only when the file can't be opened or parsed and never clears it, so callers pass an
// empty string and check it before using the list, which may be partial.
QList<Entry> readTs(const QString &path, QString *error)
{
    QList<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("name")) {
                // Stays in force for the messages that follow, until the next context's name.
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                // Starts afresh, since a message without a comment would otherwise keep the
                // previous one's.
                entry = Entry();
                entry.context = context;
                entry.plural
                    = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (name == QLatin1String("source")) {
                entry.source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                entry.comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                const QStringRef type = xml.attributes().value(QLatin1String("type"));
                // An empty source makes the message's end tag below drop the entry.
                if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                    entry.source.clear(); // gone from the sources: not shown anywhere
                entry.finished = type.isEmpty();
                // A plural's text sits in numerusform children, on which readElementText() would
                // raise an error; the branch below takes the first form that isn't empty.
                if (!entry.plural)
                    entry.translation = xml.readElementText();
            } else if (name == QLatin1String("numerusform") && entry.translation.isEmpty()) {
                entry.translation = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")
                   && !entry.source.isEmpty()) {
            entries << entry;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return entries;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void everyEntryIsTranslatedAndBuilt()
    {
        QString error;
        const QList<Entry> entries = readTs(testPathString("TRANSLATIONS_TS"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!entries.isEmpty());
        QTranslator qm;
        QVERIFY2(qm.load(testPathString("TRANSLATIONS_QM")), testPath("TRANSLATIONS_QM"));
        QStringList faults;
        for (const Entry &e : entries) {
            const QString where = QStringLiteral("%1 \"%2\"").arg(e.context, e.source);
            if (!e.finished || e.translation.trimmed().isEmpty()) {
                faults << where + QStringLiteral(": unfinished");
                continue;
            }
            const QByteArray context = e.context.toUtf8(), source = e.source.toUtf8();
            const QByteArray comment = e.comment.toUtf8();
            // A count of 1 asks for a plural form, -1 for a plain text. QTranslator leaves %n in
            // place, so the result can be compared with the raw text of the .ts. A missing entry
            // gives an empty string, which differs from the translation checked above.
            const QString built = qm.translate(context.constData(), source.constData(),
                                               e.comment.isEmpty() ? nullptr : comment.constData(),
                                               e.plural ? 1 : -1);
            if (built != e.translation)
                faults << where + QStringLiteral(": the .qm gives \"%1\"").arg(built);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The texts of the sources as lupdate gathers them, each with a finished entry.
    void everySourceTextHasAnEntry()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString gathered = dir.filePath(QStringLiteral("gathered.ts"));
        QProcess lupdate;
        lupdate.setWorkingDirectory(testPathString("TRANSLATIONS_SOURCES"));
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        // The output file doesn't exist yet, so it holds only texts found now. Both "src"
        // arguments are relative to the working directory set above.
        lupdate.start(
            QStringLiteral(TRANSLATIONS_LUPDATE),
            { "-locations", "none", "-no-obsolete", "-I", "src", "src", "-ts", gathered });
        // Also false when lupdate can't be started.
        QVERIFY(lupdate.waitForFinished(300000));
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
                 lupdate.readAll().constData());
        QString error;
        const QList<Entry> found = readTs(gathered, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!found.isEmpty());
        const QList<Entry> entries = readTs(testPathString("TRANSLATIONS_TS"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSet<QString> finished;
        // The null characters keep the fields apart: context "A" with source "BC" and context "AB"
        // with source "C" get different keys.
        auto key
            = [](const Entry &e) { return e.context + QChar(0) + e.source + QChar(0) + e.comment; };
        for (const Entry &e : entries) {
            if (e.finished && !e.translation.trimmed().isEmpty())
                finished.insert(key(e));
        }
        QStringList missing;
        for (const Entry &e : found) {
            // The comment is part of the key, so a text whose comment changed in the sources
            // counts as missing, though the message shows only context and source.
            if (!finished.contains(key(e)))
                missing << QStringLiteral("%1 \"%2\"").arg(e.context, e.source);
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("no finished entry in 2052.ts:\n")
                            + missing.join(QLatin1Char('\n'))));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
