#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The languages text recognition offers: the dialog's keys, Tesseract's language data names
// and the Debian packages that install the data. Any thread.
namespace IOcrLanguages {

struct Language
{
    QString key; // the dialog's key, as ocr/lang1 and ocr/lang2 keep it
    QString name; // English name
    QString data; // Tesseract's data name ("eng", "chi_sim"); "" when Tesseract has none
};

// The 40 languages in the dialog's order.
const QList<Language> &all();
// The entry of key; nullptr for an unknown key.
const Language *find(const QString &key);
// The folder Tesseract reads its data from: $TESSDATA_PREFIX (with or without "tessdata")
// or Debian's.
QString dataFolder();
// Whether the data of a Tesseract name ("eng") is installed.
bool installed(const QString &data);
// The Debian package holding a Tesseract name's data ("tesseract-ocr-chi-sim").
QString package(const QString &data);
// Tesseract's language string for keys joined by "," ("ChinesePRC,English" -> "chi_sim+eng"),
// each name once.
QString tesseractNames(const QString &keys);
// Of a Tesseract language string ("chi_sim+eng"), the names whose data is missing.
QStringList missing(const QString &names);
// A message naming the missing data and the packages that add it; "" when nothing is missing.
QString missingMessage(const QString &names);

} // namespace IOcrLanguages
