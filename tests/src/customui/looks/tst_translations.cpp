// The Simplified Chinese translation is complete: every entry of translations/2052.ts is
// finished, and the built 2052.qm gives each entry's translation for its context.

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Entry
{
    QString context, source, comment, translation;
    bool finished = false;
    bool plural = false;
};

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
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                entry = Entry();
                entry.context = context;
                entry.plural = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (name == QLatin1String("source")) {
                entry.source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                entry.comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                const QStringRef type = xml.attributes().value(QLatin1String("type"));
                if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                    entry.source.clear(); // gone from the sources: not shown anywhere
                entry.finished = type.isEmpty();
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
        const QList<Entry> entries = readTs(QStringLiteral(TRANSLATIONS_TS), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!entries.isEmpty());
        QTranslator qm;
        QVERIFY2(qm.load(QStringLiteral(TRANSLATIONS_QM)), TRANSLATIONS_QM);
        QStringList faults;
        for (const Entry &e : entries) {
            const QString where = QStringLiteral("%1 \"%2\"").arg(e.context, e.source);
            if (!e.finished || e.translation.trimmed().isEmpty()) {
                faults << where + QStringLiteral(": unfinished");
                continue;
            }
            const QByteArray context = e.context.toUtf8(), source = e.source.toUtf8();
            const QByteArray comment = e.comment.toUtf8();
            const QString built = qm.translate(context.constData(), source.constData(),
                                               e.comment.isEmpty() ? nullptr : comment.constData(),
                                               e.plural ? 1 : -1);
            if (built != e.translation)
                faults << where + QStringLiteral(": the .qm gives \"%1\"").arg(built);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
