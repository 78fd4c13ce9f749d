/*
 * Puts a check box and a language list in one row and runs the text recognition that writes the
 * searchable PDF. Each list item holds its language keys, joined by commas, as item data;
 * languages() turns them into Tesseract names, which missing() checks and start() puts into the
 * request. One job serves the widget for its whole life. The running flag admits one run at a
 * time: start sets it and finish clears it.
 */
#include "customui/document/isearchablepdf.h"

#include "ocr/iocrjob.h"
#include "ocr/iocrlanguages.h"
#include "service/iconfigureservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>

namespace {

// A language's name in the UI language, as the text recognition dialog shows it.
QString shownName(const IOcrLanguages::Language &language)
{
    return QCoreApplication::translate("IOcrFrame", language.name.toUtf8().constData());
}

} // namespace

ISearchablePdf::ISearchablePdf(QWidget *parent)
    : QWidget(parent)
{
    check = new QCheckBox(tr("Searchable (text recognition)"), this);
    check->setObjectName(QStringLiteral("searchablePdf"));
    language = new QComboBox(this);
    language->setObjectName(QStringLiteral("searchableLanguage"));
    // The text recognition dialog's choice first, then each installed language alone.
    QStringList keys;
    for (const QString &key : { appSettings().ocrLang1, appSettings().ocrLang2 })
        if (!key.isEmpty())
            keys << key;
    QStringList names;
    for (const QString &key : keys)
        if (const IOcrLanguages::Language *l = IOcrLanguages::find(key))
            names << shownName(*l);
    // Two keys "a" and "b" give one item with the data "a,b", shown as their names joined by " +
    // ". With both settings empty the list starts with the single languages.
    if (!keys.isEmpty())
        language->addItem(names.join(QStringLiteral(" + ")), keys.join(QLatin1Char(',')));
    // A single language chosen in the dialog is already the first item and isn't listed twice;
    // after a pair, both languages still appear alone.
    for (const IOcrLanguages::Language &l : IOcrLanguages::all())
        if (IOcrLanguages::installed(l.data) && keys != QStringList { l.key })
            language->addItem(shownName(l), l.key);
    // Matches the unchecked box; from here on toggled keeps the two in step.
    language->setEnabled(false);
    connect(check, &QCheckBox::toggled, language, &QWidget::setEnabled);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(check);
    row->addWidget(language);

    job = new IOcrJob(this);
    connect(job, &IOcrJob::sgProgress, this, [this](int done, int total) {
        // Page 1 of 3 gives 33; 0 of 3 is raised to 1 and 3 of 3 lowered to 99, since the end is
        // told by sgFinished alone. A total of 0 gives 1 without dividing.
        emit sgProgress(qBound(1, total > 0 ? done * 100 / total : 1, 99));
    });
    connect(job, &IOcrJob::sgFinished, this, &ISearchablePdf::finish);
}

bool ISearchablePdf::isChosen() const
{
    return check->isChecked();
}

void ISearchablePdf::setChosen(bool chosen)
{
    check->setChecked(chosen);
}

QString ISearchablePdf::languages() const
{
    // An empty list has no current data, which becomes an empty string here.
    return IOcrLanguages::tesseractNames(language->currentData().toString());
}

QString ISearchablePdf::missing() const
{
    const QString names = languages();
    if (names.isEmpty())
        return tr("Text recognition has no data for the chosen language.");
    return IOcrLanguages::missingMessage(names);
}

bool ISearchablePdf::start(const QStringList &pictures, const QString &target)
{
    if (running)
        return false;
    OcrRequest request;
    request.pictures = pictures;
    request.languages = languages();
    request.format = OcrRequest::Pdf;
    request.target = target;
    // A start the job refuses leaves running false, so the next attempt isn't blocked.
    running = job->start(request);
    return running;
}

void ISearchablePdf::cancel()
{
    // running stays true until finish hears from the job, so start still refuses right after a
    // cancel.
    if (running)
        job->cancel();
}

bool ISearchablePdf::isRunning() const
{
    return running;
}

void ISearchablePdf::finish(const OcrResult &result)
{
    // Cleared before either signal, so a receiver can start the next run from its slot.
    running = false;
    if (!result.ok) {
        emit sgFinished(false, result.cancelled ? QString() : result.reason);
        return;
    }
    // A run with nothing to remark on gives an empty message.
    emit sgFinished(true, notes(result).join(QLatin1Char('\n')));
}

QStringList ISearchablePdf::notes(const OcrResult &result)
{
    QStringList notes;
    if (!result.withoutText.isEmpty())
        notes << tr("No text was recognised on: %1")
                     .arg(result.withoutText.join(QStringLiteral(", ")));
    if (!result.unreadable.isEmpty())
        notes << tr("These pictures could not be read and were left out: %1")
                     .arg(result.unreadable.join(QStringLiteral(", ")));
    return notes;
}
