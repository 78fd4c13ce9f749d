/*
 * Turns the dialog's language keys into Tesseract's data names and works out which of that data is
 * not on disk. One fixed table is behind every key lookup: tesseractNames looks keys up in it and
 * yields a "+" string, missing splits that string and tests the names, and missingMessage words
 * the result as install advice. The folder is worked out again for each name tested, so data
 * installed while the program runs counts at the next call. Nothing here is cached apart from the
 * table.
 */
#include "ocr/iocrlanguages.h"

#include <QDir>
#include <QFileInfo>

namespace IOcrLanguages {

// The table is built on the first call, which C++ makes safe across threads, and lives until the
// program ends, so references and pointers into it stay valid. Data names may repeat (both
// Portuguese entries use "por"); keys must not, since find stops at the first match.
const QList<Language> &all()
{
    // clang-format off
    static const QList<Language> table = {
        {QStringLiteral("English"), QStringLiteral("English"), QStringLiteral("eng")},
        {QStringLiteral("ChinesePRC"), QStringLiteral("Chinese Simplified"), QStringLiteral("chi_sim")},
        {QStringLiteral("ChineseTaiwan"), QStringLiteral("Chinese Traditional"), QStringLiteral("chi_tra")},
        // Tesseract has no Bashkir data.
        {QStringLiteral("Bashkir"), QStringLiteral("Bashkir"), QString()},
        {QStringLiteral("Catalan"), QStringLiteral("Catalan"), QStringLiteral("cat")},
        {QStringLiteral("Croatian"), QStringLiteral("Croatian"), QStringLiteral("hrv")},
        {QStringLiteral("Czech"), QStringLiteral("Czech"), QStringLiteral("ces")},
        {QStringLiteral("Danish"), QStringLiteral("Danish"), QStringLiteral("dan")},
        {QStringLiteral("Dutch"), QStringLiteral("Dutch"), QStringLiteral("nld")},
        {QStringLiteral("Finnish"), QStringLiteral("Finnish"), QStringLiteral("fin")},
        {QStringLiteral("French"), QStringLiteral("French"), QStringLiteral("fra")},
        {QStringLiteral("German"), QStringLiteral("German"), QStringLiteral("deu")},
        {QStringLiteral("Greek"), QStringLiteral("Greek"), QStringLiteral("ell")},
        {QStringLiteral("Italian"), QStringLiteral("Italian"), QStringLiteral("ita")},
        {QStringLiteral("Indonesian"), QStringLiteral("Indonesian"), QStringLiteral("ind")},
        {QStringLiteral("Latvian"), QStringLiteral("Latvian"), QStringLiteral("lav")},
        {QStringLiteral("Polish"), QStringLiteral("Polish"), QStringLiteral("pol")},
        {QStringLiteral("Russian"), QStringLiteral("Russian"), QStringLiteral("rus")},
        {QStringLiteral("Slovak"), QStringLiteral("Slovak"), QStringLiteral("slk")},
        {QStringLiteral("Spanish"), QStringLiteral("Spanish"), QStringLiteral("spa")},
        {QStringLiteral("Swedish"), QStringLiteral("Swedish"), QStringLiteral("swe")},
        {QStringLiteral("Tatar"), QStringLiteral("Tatar"), QStringLiteral("tat")},
        {QStringLiteral("Turkish"), QStringLiteral("Turkish"), QStringLiteral("tur")},
        {QStringLiteral("Ukrainian"), QStringLiteral("Ukrainian"), QStringLiteral("ukr")},
        {QStringLiteral("Japanese"), QStringLiteral("Japanese"), QStringLiteral("jpn")},
        {QStringLiteral("Korean"), QStringLiteral("Korean"), QStringLiteral("kor")},
        {QStringLiteral("Bangla"), QStringLiteral("Bangla"), QStringLiteral("ben")},
        {QStringLiteral("Vietnamese"), QStringLiteral("Vietnamese"), QStringLiteral("vie")},
        {QStringLiteral("Bulgarian"), QStringLiteral("Bulgarian"), QStringLiteral("bul")},
        {QStringLiteral("Estonian"), QStringLiteral("Estonian"), QStringLiteral("est")},
        {QStringLiteral("Hungarian"), QStringLiteral("Hungarian"), QStringLiteral("hun")},
        {QStringLiteral("Lithuanian"), QStringLiteral("Lithuanian"), QStringLiteral("lit")},
        {QStringLiteral("Norwegian"), QStringLiteral("Norwegian"), QStringLiteral("nor")},
        {QStringLiteral("Romanian"), QStringLiteral("Romanian"), QStringLiteral("ron")},
        {QStringLiteral("Slovenian"), QStringLiteral("Slovenian"), QStringLiteral("slv")},
        {QStringLiteral("ArmenianGrabar"), QStringLiteral("Armenian"), QStringLiteral("hye")},
        {QStringLiteral("PortugueseBrazilian"), QStringLiteral("Portuguese(Brazil)"), QStringLiteral("por")},
        {QStringLiteral("PortugueseStandard"), QStringLiteral("Portuguese(Portugal)"), QStringLiteral("por")},
        {QStringLiteral("Thai"), QStringLiteral("Thai"), QStringLiteral("tha")},
        {QStringLiteral("Arabic"), QStringLiteral("Arabic"), QStringLiteral("ara")},
    };
    // clang-format on
    return table;
}

// Compares exactly, case included, and does not trim; tesseractNames trims before it calls. The
// pointer belongs to the table and must not be deleted.
const Language *find(const QString &key)
{
    // The loop variable has to be a reference: the address of a copy would dangle after the
    // return.
    for (const Language &language : all())
        if (language.key == key)
            return &language;
    return nullptr;
}

// With the prefix "/opt/ocr/", the result is "/opt/ocr/tessdata" if that is a folder, else
// "/opt/ocr". The result itself is not checked for existence; installed then finds no files in it.
QString dataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        // Tesseract 5 takes the folder itself; a prefix naming its parent is still common.
        const QString nested = QDir(prefix).filePath(QStringLiteral("tessdata"));
        return QFileInfo(nested).isDir() ? nested : QDir::cleanPath(prefix);
    }
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

bool installed(const QString &data)
{
    // An empty name stands for a language without data, so it is turned down before a file called
    // just ".traineddata" is looked for.
    return !data.isEmpty()
        && QFileInfo(QDir(dataFolder()).filePath(data + QStringLiteral(".traineddata"))).isFile();
}

QString package(const QString &data)
{
    // replace changes the string in place, so it works on a copy of the const argument.
    QString name = data;
    return QStringLiteral("tesseract-ocr-") + name.replace(QLatin1Char('_'), QLatin1Char('-'));
}

// Keeps the order of the keys and silently drops unknown ones and those without data:
// "PortugueseBrazilian,Bashkir,PortugueseStandard" gives "por". The result is empty when no key is
// usable.
QString tesseractNames(const QString &keys)
{
    QStringList names;
    for (const QString &key : keys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const Language *language = find(key.trimmed());
        if (language && !language->data.isEmpty() && !names.contains(language->data))
            names << language->data;
    }
    return names.join(QLatin1Char('+'));
}

// An empty string gives an empty list, so missingMessage reports nothing when no language was
// chosen. A name given twice is listed twice.
QStringList missing(const QString &names)
{
    QStringList absent;
    for (const QString &name : names.split(QLatin1Char('+'), Qt::SkipEmptyParts))
        if (!installed(name))
            absent << name;
    return absent;
}

QString missingMessage(const QString &names)
{
    const QStringList absent = missing(names);
    if (absent.isEmpty())
        return QString();
    QStringList packages;
    for (const QString &name : absent)
        packages << package(name);
    // The packages appear twice: with commas for the sentence and with spaces for the command
    // line.
    return QStringLiteral("The text recognition data for %1 is not installed. Install %2 "
                          "(for example: sudo apt install %3) and try again.")
        .arg(absent.join(QStringLiteral(", ")), packages.join(QStringLiteral(", ")),
             packages.join(QLatin1Char(' ')));
}

} // namespace IOcrLanguages
