// Storage page of the settings dialog: the three folders, dated folders and file naming.

#include "customui/components/isettingframe.h"

#include "app/iappstate.h"
#include "customui/components/ipagehost.h"
#include "kit/iglobals_ui.h"
#include "kit/itexticonbutton.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegExpValidator>

namespace {

// Limits and texts of one naming field. The table's rows share their index with m_namingEdits and
// with the texts and validators of CreateStorageWidget, so a row that moves here has to move there
// too.
struct NamingField
{
    // Counts every character, a sign included: 3 leaves room for -99.
    int maxLength;
    const char *placeholder;
    const char *fallback; // text given to an emptied field at close
};
// Prefix, start, length, increment.
const NamingField kNaming[4] = {
    { 5, "a-zA-Z", "img" },
    { 6, "1-99999", "1" },
    { 2, "1-6", "4" },
    { 3, "-99-99", "1" },
};

// start cut to its last length digits when it has more.
int cutStart(int start, int length)
{
    // With length 4, 12345 has five digits and becomes 2345; with length 3, 1000 gives "000" and
    // so 0. A start that fits is returned untouched.
    const QString digits = QString::number(start);
    // QString::right hands back the whole string for a negative count, hence the floor of 0; an
    // empty tail converts to 0.
    if (digits.size() > length)
        return digits.right(qMax(0, length)).toInt();
    return start;
}

} // namespace

// Builds the page from the current settings. Folder changes and the date option act as soon as
// they are made, while the naming fields only refresh the preview until applyNaming stores them.
// The row widgets start without a parent and get the page as theirs when their layouts join the
// page's layout at the end.
QWidget *ISettingFrame::CreateStorageWidget()
{
    const double s = IGSQUARERATE;
    auto *page = new QWidget;
    const QStringList labels = { tr("Images:"), tr("Videos:"), tr("Document:") };
    // Pointers to members let one loop show, open and change three different settings. Their order
    // must match the labels and m_folderEdits, where index 0 is the picture folder.
    QString ISettings::*const folders[3]
        = { &ISettings::photoPath, &ISettings::videoPath, &ISettings::documentPath };
    QList<QHBoxLayout *> folderRows;
    QList<QLabel *> folderLabels;
    for (int i = 0; i < 3; ++i) {
        QLineEdit *field = createLineEdit(appSettings().*folders[i], nullptr);
        field->setReadOnly(true);
        field->setFixedHeight(int(26 * s));
        field->setStyleSheet(
            QStringLiteral("border:1px solid gray;color:rgb(100,100,100);border-radius:%1px;")
                .arg(3 * s));
        // A path longer than the field is read whole in its tool tip.
        field->setToolTip(field->text());
        // The modify handlers replace the text through setText, which emits textChanged, so the
        // tip follows without further code.
        connect(field, &QLineEdit::textChanged, field, &QWidget::setToolTip);
        m_folderEdits[i] = field;
        IIToolButton *modify = CreateButton2(
            0, tr("Modify directory"), QStringLiteral(":/document2/document2/setpath.svg"),
            QSize(26, 26), Qt::ToolButtonIconOnly, QColor(51, 51, 51), nullptr);
        IIToolButton *open = CreateButton2(
            0, tr("Open Directory"), QStringLiteral(":/document2/document2/openpath.svg"),
            QSize(26, 26), Qt::ToolButtonIconOnly, QColor(51, 51, 51), nullptr);
        modify->setObjectName(QStringLiteral("modifyFolder%1").arg(i));
        open->setObjectName(QStringLiteral("openFolder%1").arg(i));
        // The lambdas copy this pointer and read the setting at click time, so Open Directory goes
        // to the folder chosen last, not to the one shown when the page was built.
        QString ISettings::*const folder = folders[i];
        connect(open, &QToolButton::clicked, this, [folder] { openUrl(appSettings().*folder); });
        // The picture folder has its own handler because changing it is refused during a document
        // batch and makes the main window load the new folder.
        if (i == 0)
            connect(modify, &QToolButton::clicked, this, &ISettingFrame::modifyPhotoFolder);
        else
            connect(modify, &QToolButton::clicked, this,
                    [this, folder, field] { modifyFolder(folder, field); });
        auto *line = new QHBoxLayout;
        line->addSpacing(int(20 * s));
        folderLabels << createColorLabel(labels.at(i), QColor(51, 51, 51), nullptr);
        line->addWidget(folderLabels.last());
        line->addWidget(field);
        line->addWidget(modify);
        line->addWidget(open);
        folderRows << line;
    }
    // Runs after the loop, since the common width can be found once all three labels exist.
    alignLabelColumn(folderLabels);

    IIToolButton *byDate
        = CreateButton(17, tr("Automatically generate image folders with date"),
                       QStringLiteral(":/document2/document2/checkbox1.svg"),
                       QStringLiteral(":/document2/document2/checkbox1.svg"),
                       QStringLiteral(":/document2/document2/checkbox2.svg"), QSize(100, 26), true,
                       Qt::ToolButtonTextBesideIcon, 8, 16, this);
    // The colours apply to an ITextIconButton; a button of another type keeps its own and the
    // cast's null is skipped.
    if (auto *textIcon = qobject_cast<ITextIconButton *>(byDate)) {
        textIcon->setNormalColor(QColor(51, 51, 51));
        textIcon->setHoverColor(QColor(51, 51, 51));
        textIcon->setCheckedColor(QColor(51, 51, 51));
    }
    // Restored ahead of the connection, so showing the stored state cannot run the slot.
    byDate->setChecked(appSettings().createFolderByDate);
    connect(byDate, &IIToolButton::sgButtonClick, this, &ISettingFrame::slButtonClicked);

    const QString texts[4] = { appSettings().fileName, QString::number(appSettings().fileNum),
                               QString::number(appSettings().fileNumLength),
                               QString::number(appSettings().fileNumOffset) };
    // Owned by the dialog. A validator restricts what is typed, not what setText writes, so values
    // set from code must already be in range.
    QValidator *validators[4] = {
        new QRegExpValidator(QRegExp(QStringLiteral("^[a-zA-Z][a-zA-Z-]*$")), this),
        new QIntValidator(1, 99999, this),
        new QIntValidator(1, 6, this),
        new QIntValidator(-99, 99, this),
    };
    // Created before the fields because their textChanged handler writes to it.
    m_preview = createColorLabel(QString(), QColor(153, 153, 153), nullptr);
    for (int i = 0; i < 4; ++i) {
        QLineEdit *field = createLineEdit(texts[i], QColor(51, 51, 51), QColor(204, 204, 204),
                                          Qt::white, nullptr);
        field->setFixedSize(int(150 * s), int(26 * s));
        field->setMaxLength(kNaming[i].maxLength);
        field->setValidator(validators[i]);
        field->setPlaceholderText(QLatin1String(kNaming[i].placeholder));
        m_namingEdits[i] = field;
        connect(field, &QLineEdit::textChanged, this,
                [this] { m_preview->setText(adjustTempName()); });
    }
    // adjustTempName reads all four fields, so the first preview has to wait until the loop has
    // filled m_namingEdits.
    m_preview->setText(adjustTempName());

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFormAlignment(Qt::AlignLeft);
    form->setContentsMargins(int(20 * s), 0, 0, 0);
    form->setHorizontalSpacing(int(30 * s));
    // The form serves as a two-column grid: a row of captions, then the row of fields they belong
    // to, so the label column holds edits as well.
    form->addRow(darkLabelFor(tr("Prefix")), darkLabelFor(tr("Number start")));
    form->addRow(m_namingEdits[0], m_namingEdits[1]);
    form->addRow(darkLabelFor(tr("Number length")), darkLabelFor(tr("Number increment")));
    form->addRow(m_namingEdits[2], m_namingEdits[3]);

    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(int(10 * s));
    layout->setContentsMargins(int(20 * s), int(20 * s), int(40 * s), int(20 * s));
    auto *title = new QHBoxLayout;
    title->addWidget(createColorLabel(tr("File storage path"), QColor(153, 153, 153), nullptr));
    title->addStretch();
    layout->addLayout(title);
    for (QHBoxLayout *line : folderRows)
        layout->addLayout(line);
    auto *dateRow = new QHBoxLayout;
    dateRow->addSpacing(int(20 * s));
    dateRow->addWidget(byDate);
    dateRow->addStretch();
    layout->addLayout(dateRow);
    layout->addSpacing(int(10 * s));
    auto *naming = new QHBoxLayout;
    naming->addWidget(createColorLabel(tr("Naming rules"), QColor(153, 153, 153), nullptr));
    naming->addStretch();
    layout->addLayout(naming);
    layout->addLayout(form);
    auto *previewRow = new QHBoxLayout;
    previewRow->addSpacing(int(20 * s));
    previewRow->addWidget(m_preview);
    previewRow->addStretch();
    layout->addLayout(previewRow);
    layout->addStretch();
    return page;
}

QLabel *ISettingFrame::darkLabelFor(const QString &text)
{
    return createColorLabel(text, QColor(51, 51, 51), nullptr);
}

// Works on the text in the fields, not on the stored naming settings, so unsaved edits show at
// once. An empty or half-typed number converts to 0. The extension does come from the settings.
QString ISettingFrame::adjustTempName()
{
    const QString prefix = m_namingEdits[0]->text();
    const int length = m_namingEdits[2]->text().toInt();
    const int start = cutStart(m_namingEdits[1]->text().toInt(), length);
    const int increment = m_namingEdits[3]->text().toInt();
    QStringList names;
    // Start 10 with increment 5 asks for the numbers 10, 15 and 20.
    for (int k = 0; k < 3; ++k)
        names << numberedName(prefix, start + k * increment, length) + QLatin1Char('.')
                + appSettings().photoFormat;
    return names.join(QChar(0xFF0C)) + QStringLiteral("...");
}

// Stores the four fields. Emptied ones are filled first, so the values read below come from the
// fallbacks; each setText also refreshes the preview through textChanged.
void ISettingFrame::applyNaming()
{
    for (int i = 0; i < 4; ++i) {
        if (m_namingEdits[i]->text().isEmpty())
            m_namingEdits[i]->setText(QLatin1String(kNaming[i].fallback));
    }
    const QString prefix = m_namingEdits[0]->text();
    const int length = m_namingEdits[2]->text().toInt();
    const int typed = m_namingEdits[1]->text().toInt();
    const int start = cutStart(typed, length);
    const int increment = m_namingEdits[3]->text().toInt();
    // Puts the shortened number back in the field, so it shows what is stored: 12345 with length 4
    // turns into 2345.
    if (start != typed)
        m_namingEdits[1]->setText(QString::number(start));
    IConfigureService::instance()->set(&ISettings::fileName, prefix);
    // An unchanged start leaves the running counter alone; closing the dialog without touching the
    // number does not set it back.
    if (start != appSettings().fileNum) {
        IConfigureService::instance()->set(&ISettings::fileNum, start);
        // The pipeline may be allocating a number right now: the counter moves under the
        // naming lock.
        IImageTansformThread::setFileCounter(start);
    }
    IConfigureService::instance()->set(&ISettings::fileNumLength, length);
    IConfigureService::instance()->set(&ISettings::fileNumOffset, increment);
}

// Returns an empty string when the user cancels, which both callers take as "change nothing". A
// chooseFolder hook replaces the dialog and leaves the modal flag untouched.
QString ISettingFrame::folderDialog()
{
    if (chooseFolder)
        return chooseFolder();
    // The flag is up for exactly as long as the dialog blocks here; other code keeps running in
    // the dialog's event loop and can read it. It must be lowered before any return added below.
    appState().systemModalDialog = true;
    QWidget *parent = parentWidget() ? parentWidget()->window() : nullptr;
    const QString folder = QFileDialog::getExistingDirectory(parent, tr("Open"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    appState().systemModalDialog = false;
    return folder;
}

// Order of steps: refuse while a batch runs, ask, choose, store, show, reload. Without a page host
// the batch check and the reload are skipped, but the setting still changes.
void ISettingFrame::modifyPhotoFolder()
{
    IPageHost *frame = mainFrame();
    if (frame && frame->documentBatchRunning()) {
        ITimeMsgBox::instanceTop()->showMessageBox(
            tr("Processing file, unable to modify image path!"), 1000, QPoint(-1000, -1000));
        return;
    }
    if (ask(tr("The cached data will be all cleared. Are you sure to change the storage path?"),
            IMsgBox::MSG_YES_NO)
        != QMessageBox::Yes)
        return;
    const QString folder = folderDialog();
    if (folder.isEmpty())
        return;
    // The dialog returns a folder such as /home/a without a closing slash; the setting is stored
    // with one, as /home/a/.
    IConfigureService::instance()->set(&ISettings::photoPath, folder + QLatin1Char('/'));
    m_folderEdits[0]->setText(appSettings().photoPath);
    if (frame)
        frame->loadFolderList(appSettings().photoPath);
}

// Serves the video and document folders. Unlike modifyPhotoFolder it asks after the choice, so
// cancelling the folder dialog brings up no question.
void ISettingFrame::modifyFolder(QString ISettings::*setting, QLineEdit *field)
{
    const QString folder = folderDialog();
    if (folder.isEmpty())
        return;
    if (ask(tr("Confirm modification?"), IMsgBox::MSG_OK_CANCEL) != QMessageBox::Ok)
        return;
    IConfigureService::instance()->set(setting, folder + QLatin1Char('/'));
    field->setText(appSettings().*setting);
}
