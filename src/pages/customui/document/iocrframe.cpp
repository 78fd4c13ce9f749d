/*
 * Lets the user pick languages, an output type, a folder and a name for a set of pictures, and
 * runs one recognition job at a time on them. setImages() fills the fields, brings back the saved
 * languages and blocks in exec(). Button clicks arrive by id in slButtonClick(); the start button
 * leads to start(), which has composeRequest() fill m_request, checks it and hands a job to m_job.
 * The job reports back through its progress and finished signals, and finish() ends the run.
 * m_running is true from start() to finish(), also while the dialog is closed in between.
 */
#include "customui/document/iocrframe.h"

#include "app/iglobals.h"
#include "customui/document/ibatchtoolpage.h"
#include "customui/document/idocumentoutput.h"
#include "customui/document/ipdfframe.h"
#include "customui/document/isearchablepdf.h"
#include "kit/iglobals_ui.h"
#include "kit/imsgbox.h"
#include "kit/itexticonbutton.h"
#include "kit/itimemsgbox.h"
#include "ocr/iocrjob.h"
#include "ocr/iocrlanguages.h"
#include "service/iconfigureservice.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// One id space for every button of the dialog. Ids 0 to 5 index kRadios, 6 to 9 are the four
// output types counted from Word, and 100 + i is the box of row i in the languages table. A fifth
// output type would collide with OpenOcrDirectory.
enum OcrButtonId : int {
    OtherLanguage = 5,
    Word = 6,
    OpenOcrDirectory = 10,
    ModifyOcrDirectory = 11,
    StartOcr = 12,
    FirstLanguageBox = 100
};

const QColor kGrey(0x99, 0x99, 0x99);

// The language radio buttons 0 to 5: text and the keys they stand for.
struct Radio
{
    // The text is stored untranslated and goes through tr() where it is shown, in CreateUI() and
    // slButtonClick().
    const char *text;
    // Compared as a whole string with the saved keys in restoreLanguages(), so the order of the
    // keys and the bare comma matter. It is empty for "Other", whose keys come from the ticked
    // boxes instead.
    const char *lang;
};
const Radio kRadios[] = {
    { QT_TRANSLATE_NOOP("IOcrFrame", "Simplified Chinese;English"), "ChinesePRC,English" },
    { QT_TRANSLATE_NOOP("IOcrFrame", "Simplified Chinese"), "ChinesePRC" },
    { QT_TRANSLATE_NOOP("IOcrFrame", "English"), "English" },
    { QT_TRANSLATE_NOOP("IOcrFrame", "Traditional Chinese;English"), "ChineseTaiwan,English" },
    { QT_TRANSLATE_NOOP("IOcrFrame", "Traditional Chinese"), "ChineseTaiwan" },
    { QT_TRANSLATE_NOOP("IOcrFrame", "Other"), "" },
};

// The output buttons' group ids (0 PDF, 1 Word, 2 Excel, 3 TXT) as job formats.
int formatOf(int groupId)
{
    static const int formats[]
        = { OcrRequest::Pdf, OcrRequest::Word, OcrRequest::Excel, OcrRequest::Text };
    // The range check also catches the -1 that QButtonGroup::checkedId() gives when nothing is
    // checked; that ends up as Word.
    return groupId >= 0 && groupId <= 3 ? formats[groupId] : OcrRequest::Word;
}

// Why a language can't be chosen: the package to install; "" when its data is installed.
QString unavailable(const QString &key)
{
    // A key that is unknown or has no data name gets the general text, as there is no package to
    // point to. The callers test the result for emptiness to decide whether a button is enabled.
    const IOcrLanguages::Language *language = IOcrLanguages::find(key);
    if (!language || language->data.isEmpty())
        return IOcrFrame::tr("Text recognition has no data for this language");
    if (IOcrLanguages::installed(language->data))
        return QString();
    return IOcrFrame::tr("Not installed: install the package %1")
        .arg(IOcrLanguages::package(language->data));
}

} // namespace

// A replaceable function, so that a caller can take the message without a message box opening. It
// carries failures, missing languages and the notes of a successful job.
std::function<void(QWidget *, const QString &)> IOcrFrame::showResult
    = [](QWidget *dialog, const QString &text) { IMsgBox::showMsg(text, dialog); };

IOcrFrame::IOcrFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("Text recognition"), true, parent)
{
    m_app = app;
    setCloseButtonState(true);
    // Has to come before CreateUI(), which makes one box per entry of languages; the other way
    // round the list would stay empty.
    InitLanguage();
    CreateUI();
    m_job = new IOcrJob(this);
    connect(m_job, &IOcrJob::sgProgress, this, [this](int done, int total) {
        // Whole percent, rounded down: 3 of 8 pages give 37. A total of 0 shows 0 instead of
        // dividing by it.
        progressBar->setValue(total > 0 ? done * 100 / total : 0);
    });
    connect(m_job, &IOcrJob::sgFinished, this, &IOcrFrame::finish);
    // Escape rejects without sgClose: a close by any path stops a running job.
    connect(this, &ICustomWidget::sgClose, this, &IOcrFrame::cancelJob);
    connect(this, &QDialog::rejected, this, &IOcrFrame::cancelJob);
}

IOcrFrame::~IOcrFrame() = default;

// Fills languages with pairs of key and untranslated name. The row number becomes part of the box
// id, so English is 100 and ChinesePRC is 101, and the row order is also the order of the keys in
// a request made from the boxes. It appends, so a second call would double the table.
void IOcrFrame::InitLanguage()
{
    // Request key and shown name.
    // clang-format off
    static const char *const table[][2] = {
        {"English", QT_TRANSLATE_NOOP("IOcrFrame", "English")},
        {"ChinesePRC", QT_TRANSLATE_NOOP("IOcrFrame", "Chinese Simplified")},
        {"ChineseTaiwan", QT_TRANSLATE_NOOP("IOcrFrame", "Chinese Traditional")},
        {"Bashkir", QT_TRANSLATE_NOOP("IOcrFrame", "Bashkir")},
        {"Catalan", QT_TRANSLATE_NOOP("IOcrFrame", "Catalan")},
        {"Croatian", QT_TRANSLATE_NOOP("IOcrFrame", "Croatian")},
        {"Czech", QT_TRANSLATE_NOOP("IOcrFrame", "Czech")},
        {"Danish", QT_TRANSLATE_NOOP("IOcrFrame", "Danish")},
        {"Dutch", QT_TRANSLATE_NOOP("IOcrFrame", "Dutch")},
        {"Finnish", QT_TRANSLATE_NOOP("IOcrFrame", "Finnish")},
        {"French", QT_TRANSLATE_NOOP("IOcrFrame", "French")},
        {"German", QT_TRANSLATE_NOOP("IOcrFrame", "German")},
        {"Greek", QT_TRANSLATE_NOOP("IOcrFrame", "Greek")},
        {"Italian", QT_TRANSLATE_NOOP("IOcrFrame", "Italian")},
        {"Indonesian", QT_TRANSLATE_NOOP("IOcrFrame", "Indonesian")},
        {"Latvian", QT_TRANSLATE_NOOP("IOcrFrame", "Latvian")},
        {"Polish", QT_TRANSLATE_NOOP("IOcrFrame", "Polish")},
        {"Russian", QT_TRANSLATE_NOOP("IOcrFrame", "Russian")},
        {"Slovak", QT_TRANSLATE_NOOP("IOcrFrame", "Slovak")},
        {"Spanish", QT_TRANSLATE_NOOP("IOcrFrame", "Spanish")},
        {"Swedish", QT_TRANSLATE_NOOP("IOcrFrame", "Swedish")},
        {"Tatar", QT_TRANSLATE_NOOP("IOcrFrame", "Tatar")},
        {"Turkish", QT_TRANSLATE_NOOP("IOcrFrame", "Turkish")},
        {"Ukrainian", QT_TRANSLATE_NOOP("IOcrFrame", "Ukrainian")},
        {"Japanese", QT_TRANSLATE_NOOP("IOcrFrame", "Japanese")},
        {"Korean", QT_TRANSLATE_NOOP("IOcrFrame", "Korean")},
        {"Bangla", QT_TRANSLATE_NOOP("IOcrFrame", "Bangla")},
        {"Vietnamese", QT_TRANSLATE_NOOP("IOcrFrame", "Vietnamese")},
        {"Bulgarian", QT_TRANSLATE_NOOP("IOcrFrame", "Bulgarian")},
        {"Estonian", QT_TRANSLATE_NOOP("IOcrFrame", "Estonian")},
        {"Hungarian", QT_TRANSLATE_NOOP("IOcrFrame", "Hungarian")},
        {"Lithuanian", QT_TRANSLATE_NOOP("IOcrFrame", "Lithuanian")},
        {"Norwegian", QT_TRANSLATE_NOOP("IOcrFrame", "Norwegian")},
        {"Romanian", QT_TRANSLATE_NOOP("IOcrFrame", "Romanian")},
        {"Slovenian", QT_TRANSLATE_NOOP("IOcrFrame", "Slovenian")},
        {"ArmenianGrabar", QT_TRANSLATE_NOOP("IOcrFrame", "Armenian")},
        {"PortugueseBrazilian", QT_TRANSLATE_NOOP("IOcrFrame", "Portuguese(Brazil)")},
        {"PortugueseStandard", QT_TRANSLATE_NOOP("IOcrFrame", "Portuguese(Portugal)")},
        {"Thai", QT_TRANSLATE_NOOP("IOcrFrame", "Thai")},
        {"Arabic", QT_TRANSLATE_NOOP("IOcrFrame", "Arabic")},
    };
    // clang-format on
    for (const auto &entry : table)
        languages << QStringList { QString::fromLatin1(entry[0]), QString::fromLatin1(entry[1]) };
}

QListWidget *IOcrFrame::CreateListWidget()
{
    const double r = IGSQUARERATE;
    auto *list = new QListWidget;
    list->setFixedSize(int(230 * r), int(250 * r));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QListWidget{border:%1px solid #CCCCCC;}"
                                       "QListWidget::Item{margin:0px,%2px,0px,%2px;}"
                                       "QListWidget::Item:hover{background:skyblue; }")
                            .arg(1 * r)
                            .arg(50 * r));
    int width = int(8 * r);
    // Rounds an odd width up to an even one, so that the radius width / 2 is exactly half: a
    // scaled width of 9 becomes 10 with a radius of 5.
    width += width % 2;
    list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:%1px;background:transparent;}"
                       "QScrollBar::handle:vertical{background:rgba(0,0,0,25%);"
                       "border-radius:%2px;min-height:20px;}"
                       "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,50%);}"
                       "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical"
                       "{background:transparent;height:0px;}"
                       "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical"
                       "{background:rgba(0,0,0,10%);}")
            .arg(width)
            .arg(width / 2));
    return list;
}

void IOcrFrame::CreateListItem(QWidget *widget)
{
    // Passing languageList adds the item to it at once, which setItemWidget() needs; CreateUI()
    // must have set languageList before.
    auto *item = new QListWidgetItem(languageList);
    // The row itself can be neither selected nor activated; the check box laid over it takes the
    // clicks.
    item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    item->setSizeHint(QSize(int(40 * IGSQUARERATE), int(30 * IGSQUARERATE)));
    languageList->setItemWidget(item, widget);
}

ITextIconButton *IOcrFrame::newButton1(QVariant id, QString text, QSize size, QString lang)
{
    auto *b = static_cast<ITextIconButton *>(
        createRadioOption(this, id, text, size, 18, 16, nullptr, kTextColor));
    // composeRequest() reads this property back from the checked language radio button. The output
    // buttons are made here too, with an empty value.
    b->setProperty("lang", lang);
    return b;
}

// Takes lang and text in the opposite order to newButton1(). Both are strings, so a mix-up
// compiles and shows the key as the label.
ITextIconButton *IOcrFrame::newButton2(QVariant id, QString lang, QSize size, QString text)
{
    auto *b = static_cast<ITextIconButton *>(
        CreateButton(id, text, QStringLiteral(":/document2/document2/checkbox1.svg"),
                     QStringLiteral(":/document2/document2/checkbox1.svg"),
                     QStringLiteral(":/document2/document2/checkbox2.svg"), size, true,
                     Qt::ToolButtonTextBesideIcon, 18, 16, nullptr));
    b->setNormalColor(kTextColor);
    b->setHoverColor(kTextColor);
    b->setCheckedColor(kTextColor);
    b->setProperty("lang", lang);
    return b;
}

void IOcrFrame::CreateUI()
{
    const double r = IGSQUARERATE;
    const QSize radio(int(26 * r), int(26 * r));
    setFixedWidth(int(800 * r));
    languageList = CreateListWidget();
    languageList->setParent(this);
    // Disabling the list disables the boxes inside it as well. slButtonClick() enables it while
    // "Other" is chosen.
    languageList->setEnabled(false);
    for (int i = 0; i < languages.size(); ++i) {
        const QString why = unavailable(languages[i][0]);
        QString text = tr(languages[i][1].toLatin1().constData());
        if (!why.isEmpty())
            text += QStringLiteral(" (%1)").arg(why);
        ITextIconButton *box = newButton2(FirstLanguageBox + i, languages[i][0], radio, text);
        // A box disabled here stays disabled when the list is enabled later, since Qt keeps an
        // explicit disable apart from the one inherited from the parent.
        box->setEnabled(why.isEmpty());
        box->setToolTip(why);
        if (!why.isEmpty())
            box->setNormalColor(kGrey);
        CreateListItem(box);
    }

    selectedLabel
        = createColorLabel(tr("Simplified Chinese;English"), kTextColor, uiFont(16, 50), this);
    selectedLabel->setObjectName(QStringLiteral("selectedLanguage"));

    languageGroup = new QButtonGroup(this);
    languageGroup->setExclusive(true);
    auto *column = new QVBoxLayout;
    for (int id = 0; id < 6; ++id) {
        ITextIconButton *b
            = newButton1(id, tr(kRadios[id].text), radio, QString::fromLatin1(kRadios[id].lang));
        b->setParent(this);
        // Added without an id, so the group hands out negative ids of its own. The chosen language
        // is therefore read from the button's lang property and not from checkedId().
        languageGroup->addButton(b);
        QStringList why;
        // A radio button can stand for two languages and is greyed as soon as one of them lacks
        // data. The tooltip gives each different reason once, one per line.
        for (const QString &key :
             QString::fromLatin1(kRadios[id].lang).split(',', Qt::SkipEmptyParts))
            if (!unavailable(key).isEmpty() && !why.contains(unavailable(key)))
                why << unavailable(key);
        if (!why.isEmpty()) {
            b->setEnabled(false);
            b->setToolTip(why.join('\n'));
            b->setNormalColor(kGrey);
        }
        // "Other" is left out of this column; it is placed above the language list further down.
        if (id < 5)
            column->addWidget(b);
    }
    column->addStretch();
    // setChecked() works on a disabled button too, so this default may be a language without data.
    // start() checks the data again before it runs a job.
    button(0)->setChecked(true);

    // The row order gives the button ids and matches the type of setImages(), while groupId is the
    // index into formatOf(). Type 2, for example, checks button 8, which is PDF with group id 0,
    // and formatOf(0) gives OcrRequest::Pdf.
    const struct
    {
        const char *text;
        int groupId;
    } outputs[] = { { "Word", 1 }, { "Excel", 2 }, { "PDF", 0 }, { "TXT", 3 } };
    outputGroup = new QButtonGroup(this);
    outputGroup->setExclusive(true);
    auto *outputRow = new QHBoxLayout;
    outputRow->addWidget(createBlackLabel(tr("Export file type:"), this));
    for (int i = 0; i < 4; ++i) {
        ITextIconButton *b
            = newButton1(Word + i, QString::fromLatin1(outputs[i].text), radio, QString());
        b->setParent(this);
        outputGroup->addButton(b, outputs[i].groupId);
        outputRow->addWidget(b);
    }
    outputRow->addStretch();
    button(Word)->setChecked(true);

    pathEdit = IDocumentOutput::createFieldEdit(appSettings().documentPath, true, this);
    pathEdit->setObjectName(QStringLiteral("storagePathEdit"));
    nameEdit = IDocumentOutput::createFieldEdit(QString(), false, this);
    nameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    auto *open = CreateButton2(OpenOcrDirectory, tr("Open directory"),
                               QStringLiteral(":/document2/document2/Store1.svg"), radio,
                               Qt::ToolButtonIconOnly, kTextColor, this);
    auto *modify = CreateButton2(ModifyOcrDirectory, tr("Modify directory"),
                                 QStringLiteral(":/document2/document2/setpath.svg"), radio,
                                 Qt::ToolButtonIconOnly, kTextColor, this);
    auto *start
        = CreateButton2(StartOcr, tr("Start OCR"), QSize(int(100 * r), int(30 * r)), Qt::white,
                        QColor(44, 48, 61), Qt::transparent, Qt::transparent, 0, this);
    progressBar = createProgressBar(Qt::Horizontal, 4, kTextColor, QColor(0xdd, 0xdd, 0xdd), this);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);

    auto *selectedRow = new QHBoxLayout;
    selectedRow->addWidget(
        createColorLabel(tr("Currently selected language:"), kGrey, uiFont(16, 50), this));
    selectedRow->addWidget(selectedLabel);
    selectedRow->addStretch();

    auto *otherColumn = new QVBoxLayout;
    otherColumn->addWidget(button(OtherLanguage));
    otherColumn->addWidget(languageList);
    auto *languageRow = new QHBoxLayout;
    languageRow->setContentsMargins(int(30 * r), 0, int(100 * r), 0);
    languageRow->addLayout(column);
    languageRow->addStretch();
    languageRow->addLayout(otherColumn);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(createColorLabel(tr("File name:"), kTextColor, this));
    nameRow->addSpacing(int(10 * r));
    nameRow->addWidget(nameEdit);

    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(int(8 * r));
    folderRow->addWidget(pathEdit);
    folderRow->addWidget(modify);
    folderRow->addWidget(open);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(createColorLabel(tr("Storage path:"), kTextColor, this));
    pathRow->addSpacing(int(10 * r));
    pathRow->addLayout(folderRow);

    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(createColorLabel(tr("Generate progress:"), kGrey, this));
    progressRow->addSpacing(int(20 * r));
    progressRow->addWidget(progressBar);
    progressRow->addSpacing(int(120 * r));
    progressRow->addWidget(start);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(30 * r), int(60 * r), int(30 * r), int(30 * r));
    layout->setSpacing(int(20 * r));
    layout->addLayout(selectedRow);
    layout->addWidget(createColorLabel(tr("Please select language:"), kGrey, this));
    layout->addLayout(languageRow);
    layout->addLayout(outputRow);
    layout->addLayout(nameRow);
    layout->addLayout(pathRow);
    layout->addLayout(progressRow);
    adjustSize();
    connect(this, &ICustomWidget::sgButtonClick, this, &IOcrFrame::slButtonClick);
}

void IOcrFrame::setImages(const QStringList &paths, int type)
{
    if (paths.isEmpty())
        return;
    // The unsigned compare rejects negative types as well: -1 turns into a huge number and leaves
    // the output choice alone.
    if (unsigned(type) <= 3u)
        button(Word + type)->setChecked(true);
    pictures = paths;
    pathEdit->setText(appSettings().documentPath);
    nameEdit->setText(IDocumentOutput::timeStampName());
    // A cancelled job may not have ended when the dialog is opened again. Its progress and the
    // language choice are then left as they are.
    if (!m_running) {
        progressBar->setValue(0);
        restoreLanguages();
    }
    exec();
}

// Turns the two saved keys back into a choice. "ChinesePRC" and "English" join to the text of
// radio 0 and check it. Saved as "English" and "ChinesePRC", which is the order the boxes produce,
// they match no radio, so "Other" is chosen with both boxes ticked. A matching radio that is
// disabled falls through to "Other" in the same way.
void IOcrFrame::restoreLanguages()
{
    QStringList keys;
    for (const QString &key : { appSettings().ocrLang1, appSettings().ocrLang2 })
        if (!key.isEmpty())
            keys << key;
    const QString joined = keys.join(',');
    for (int id = 0; id < OtherLanguage; ++id)
        if (joined == QLatin1String(kRadios[id].lang) && button(id)->isEnabled()) {
            button(id)->setChecked(true);
            // Called by hand so that the label and the state of the list follow the radio button
            // checked in code.
            slButtonClick(true, id);
            return;
        }
    // Nothing saved yet: the current choice stays.
    if (keys.isEmpty())
        return;
    button(OtherLanguage)->setChecked(true);
    // Must run before the loop below. It enables the list, and while the list is disabled
    // isEnabled() is false for every box, so none would be ticked.
    slButtonClick(true, int(OtherLanguage));
    for (int i = 0; i < languages.size(); ++i) {
        ITextIconButton *box = static_cast<ITextIconButton *>(button(FirstLanguageBox + i));
        // Also unticks the boxes that are not among the saved keys, so ticks from an earlier
        // opening don't linger.
        box->setChecked(box->isEnabled() && keys.contains(languages[i][0]));
    }
}

void IOcrFrame::slButtonClick(bool, QVariant id)
{
    // Ids of output types and language boxes match no branch here; their state is read when the
    // request is composed.
    const int value = id.toInt();
    if (value >= 0 && value <= OtherLanguage) {
        selectedLabel->setText(tr(kRadios[value].text));
        languageList->setEnabled(value == OtherLanguage);
    } else if (value == OpenOcrDirectory) {
        IDocumentOutput::openFolder(pathEdit->text(), true);
    } else if (value == ModifyOcrDirectory) {
        IDocumentOutput::modifyFolder(this, pathEdit);
    } else if (value == StartOcr) {
        start();
    }
}

// Gathers the fields into m_request. Without a language it returns before writing, so the previous
// request stays unchanged.
bool IOcrFrame::composeRequest()
{
    QString lang;
    if (button(OtherLanguage)->isChecked()) {
        QStringList keys;
        // The keys are collected in table order, not in the order of ticking.
        for (int i = 0; i < languages.size(); ++i)
            if (button(FirstLanguageBox + i)->isChecked())
                keys << languages[i][0];
        lang = keys.join(QLatin1Char(','));
    } else if (QAbstractButton *checked = languageGroup->checkedButton()) {
        lang = checked->property("lang").toString();
    }
    if (lang.isEmpty()) {
        ITimeMsgBox::instanceTop()->showMessageBox(tr("Please select a language first!"), 1000,
                                                   QPoint(-1000, -1000));
        return false;
    }
    QString name = nameEdit->text();
    // An empty name is replaced in the request alone; the field stays empty.
    if (name.isEmpty())
        name = IDocumentOutput::timeStampName();
    m_request.languages = lang;
    m_request.outputPath = IDocumentOutput::outputFile(
        pathEdit->text(), name, OcrRequest::extension(formatOf(outputGroup->checkedId())));
    m_request.pictures = pictures;
    return true;
}

// Runs the checks first and changes neither the settings nor m_running until all of them have
// passed, so each early return leaves the dialog ready for another try.
void IOcrFrame::start()
{
    if (m_running) {
        ITimeMsgBox::instanceTop()->showMessageBox(
            tr("Another job is still running, please wait until it has ended"), 1000,
            QPoint(-1000, -1000));
        return;
    }
    if (!composeRequest())
        return;
    // Refuses a name with a folder part: "a/b" has the file name "b" and differs. An empty field
    // passes, as composeRequest() has put a time stamp in its place.
    if (QFileInfo(nameEdit->text()).fileName() != nameEdit->text()) {
        ITimeMsgBox::instanceTop()->showMessageBox(tr("The file name must not contain \"/\""), 1000,
                                                   QPoint(-1000, -1000));
        return;
    }
    // A language without data is said before any work.
    OcrRequest job;
    job.languages = IOcrLanguages::tesseractNames(m_request.languages);
    const QString missing = IOcrLanguages::missingMessage(job.languages);
    if (job.languages.isEmpty() || !missing.isEmpty()) {
        showResult(this,
                   job.languages.isEmpty()
                       ? tr("Text recognition has no data for the chosen language.")
                       : missing);
        return;
    }
    const QString path = m_request.outputPath;
    // The older file stays until the new one is complete; a cancel or a failure keeps it.
    if (QFileInfo::exists(path)
        && !IPdfFrame::confirmReplace(this,
                                      tr("\"%1\" already exists.\nReplace it with the new file "
                                         "once the text recognition is complete?")
                                          .arg(QDir::toNativeSeparators(path))))
        return;
    const QStringList keys = m_request.languages.split(',');
    // Saved after the last question, so a refused start keeps the old settings. Two keys are
    // remembered; with a single language value(1) is empty and clears the second setting.
    IConfigureService::instance()->set(&ISettings::ocrLang1, keys.value(0));
    IConfigureService::instance()->set(&ISettings::ocrLang2, keys.value(1));
    job.pictures = m_request.pictures;
    job.format = formatOf(outputGroup->checkedId());
    job.target = path;
    // Set before the job starts: if finish() were to run inside start(), setting it afterwards
    // would leave the dialog busy for good.
    m_running = true;
    setButtonEnable(StartOcr, false);
    progressBar->setValue(0);
    m_job->start(job);
}

// Asks the job to stop and no more. m_running and the start button are restored by finish(), so no
// second job can begin before the first has reported its end.
void IOcrFrame::cancelJob()
{
    if (m_running)
        m_job->cancel();
}

void IOcrFrame::finish(const OcrResult &result)
{
    // The dialog is made ready again before any message is shown. A cancelled job then ends
    // silently, a failed one gives its reason, and a successful one leaves the bar at 100.
    m_running = false;
    setButtonEnable(StartOcr, true);
    if (result.cancelled) {
        progressBar->setValue(0);
        return;
    }
    if (!result.ok) {
        progressBar->setValue(0);
        showResult(this, tr("The text recognition file was not made: %1").arg(result.reason));
        return;
    }
    progressBar->setValue(100);
    const QStringList notes = ISearchablePdf::notes(result);
    const QString saved
        = tr("File saved successfully: %1").arg(QDir::toNativeSeparators(result.path));
    // A toast is enough when there is nothing to add; with notes the text goes through
    // showResult() along with the path.
    if (notes.isEmpty())
        ITimeMsgBox::instanceTop()->showMessageBox(saved, 1500, QPoint(-1000, -1000));
    else
        showResult(this, saved + '\n' + notes.join('\n'));
}
