/*
 * Collects pictures in an ordered list and exports them as one PDF, TIF or OFD file. setImages()
 * resets the dialog for a type, fills the table and blocks in exec(); slButtonClick() edits the
 * list and leads to start(). A searchable PDF is made by m_searchable and ends through its
 * finished signal, while the other exports go to the image pipeline and end through
 * setScheduleValue(); both meet in finishExport(). imagePaths and the table rows must stay in
 * step, with currentRow as the index into both. m_exporting marks a running export, and
 * m_stopRequested that its stop was asked for.
 */
#include "customui/document/ipdfframe.h"
#include "app/iappstate.h"
#include "customui/document/isearchablepdf.h"
#include "service/iconfigureservice.h"

#include "customui/components/ipagehost.h"
#include "customui/document/ibatchtoolpage.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentoutput.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"
#include "kit/itexticonbutton.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// AddPicture to Reverse must stay contiguous, since initData() and start() switch them in loops.
// Ids 10 to 15 belong to the option buttons made in createOptions().
enum PdfButtonId {
    AddPicture = 0,
    MoveUp = 1,
    MoveDown = 2,
    Top = 3,
    Bottom = 4,
    Delete = 5,
    Clear = 6,
    Reverse = 7,
    OpenDirectory = 8,
    Start = 9,
    ModifyDirectory = 80,
};

// Draws the accent bar at the left end of the selected row.
class AccentBarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The normal cell is painted first, as its background would otherwise cover the bar. Cells
        // are painted one by one, so the column check keeps the bar to the left end of the row.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() == 0 && option.state.testFlag(QStyle::State_Selected))
            painter->fillRect(QRectF(option.rect.left(), option.rect.top(), 4 * IGSQUARERATE,
                                     option.rect.height()),
                              accentColor());
    }
};

} // namespace

IPdfFrame::IPdfFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("PDF Generator"), true, parent)
{
    currentRow = -1;
    m_app = app;
    setMoveState(true);
    CreateUI();
}

std::function<void(QWidget *, const QString &)> IPdfFrame::showNotes
    = [](QWidget *dialog, const QString &text) { IMsgBox::showMsg(text, dialog); };

// A replaceable question that returns true for yes. The text recognition dialog asks through it as
// well before it replaces a file.
std::function<bool(QWidget *, const QString &)> IPdfFrame::confirmReplace
    = [](QWidget *dialog, const QString &question) {
          return IMsgBox::showMsg(question, IMsgBox::MSG_YES_NO, appState().softwareName, dialog)
              == QMessageBox::Yes;
      };

std::function<void(QWidget *, const QString &)> IPdfFrame::tellCancelled
    = [](QWidget *over, const QString &text) { IMsgBox::showMsg(text, over); };

void IPdfFrame::CreateUI()
{
    const double r = IGSQUARERATE;
    setFixedWidth(int(830 * r));

    auto *add = static_cast<ITextIconButton *>(CreateButton(
        AddPicture, tr("Add picture"), QStringLiteral(":/document2/document2/add1.svg"),
        QStringLiteral(":/document2/document2/add1.svg"),
        QStringLiteral(":/document2/document2/add1.svg"), QSize(int(140 * r), int(30 * r)), false,
        Qt::ToolButtonTextBesideIcon, 10, 16, this));
    add->setNormalColor(kTextColor);
    add->setHoverColor(QColor(51, 51, 51, 204));
    add->setCheckedColor(QColor(51, 51, 51, 204));
    add->setBGNormalColor(QColor(221, 221, 221));
    add->setBGHoverColor(QColor(221, 221, 221, 204));
    add->setBGCheckedColor(QColor(221, 221, 221, 204));

    const struct
    {
        int id;
        const char *text;
        const char *icon;
    } listButtons[] = {
        { MoveUp, QT_TR_NOOP("Move up"), ":/document2/document2/up1.svg" },
        { MoveDown, QT_TR_NOOP("Move down"), ":/document2/document2/down1.svg" },
        { Top, QT_TR_NOOP("Top"), ":/document2/document2/top1.svg" },
        { Bottom, QT_TR_NOOP("Bottom"), ":/document2/document2/bottom1.svg" },
        { Delete, QT_TR_NOOP("Delete"), ":/document2/document2/delete1.svg" },
        { Clear, QT_TR_NOOP("Clear"), ":/document2/document2/empty1.svg" },
        { Reverse, QT_TR_NOOP("Reverse order"), ":/document2/document2/sort1.svg" },
    };
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(int(20 * r));
    buttonRow->addWidget(add);
    buttonRow->addStretch();
    for (const auto &b : listButtons)
        buttonRow->addWidget(CreateButton2(b.id, tr(b.text), QString::fromLatin1(b.icon),
                                           QSize(int(20 * r), int(20 * r)), Qt::ToolButtonIconOnly,
                                           kTextColor, this));
    buttonRow->addStretch();

    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("imageTable"));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(int(32 * r));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({ tr("NO."), tr("Image file") });
    table->setColumnWidth(0, int(60 * r));
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setHighlightSections(false);
    table->setFont(uiFont(10, 50));
    table->horizontalHeader()->setFont(uiFont(12, 50));
    table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section{background:#F5F5F5;color:#999999;}"));
    // The selected row as in the picture list: dark text on white, the accent bar on its left.
    table->setStyleSheet(QStringLiteral(
        "QTableWidget{outline:0px;}QTableWidget::item{background:white;color:#333333;}"
        "QTableWidget::item:selected{background:white;color:#333333;}"));
    table->setItemDelegate(new AccentBarDelegate(table));

    previewLabel = new QLabel(this);
    previewLabel->setObjectName(QStringLiteral("previewLabel"));
    previewLabel->setFixedSize(int(220 * r), int(300 * r));
    previewLabel->setFont(uiFont(16, 50));
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setStyleSheet(
        QStringLiteral("border: %1px solid #DDDDDD;background:white;color:#999999;").arg(r));
    auto *tableRow = new QHBoxLayout;
    tableRow->setSpacing(0);
    tableRow->addWidget(table);
    tableRow->addSpacing(int(20 * r));
    tableRow->addWidget(previewLabel);

    // Also creates m_searchable, which the main layout below places, so it has to run before that.
    optionsWidget = createOptions();

    nameEdit = IDocumentOutput::createFieldEdit(QString(), false, this);
    nameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    nameRow->addWidget(createColorLabel(tr("File name:"), kTextColor, this));
    nameRow->addSpacing(int(10 * r));
    nameRow->addWidget(nameEdit);

    pathEdit = IDocumentOutput::createFieldEdit(appSettings().documentPath, true, this);
    pathEdit->setObjectName(QStringLiteral("storagePathEdit"));
    auto *folderButtons = new QHBoxLayout;
    folderButtons->setSpacing(int(8 * r));
    folderButtons->addWidget(pathEdit);
    folderButtons->addWidget(CreateButton2(ModifyDirectory, tr("Modify directory"),
                                           QStringLiteral(":/document2/document2/setpath.svg"),
                                           QSize(int(26 * r), int(26 * r)), Qt::ToolButtonIconOnly,
                                           kTextColor, this));
    folderButtons->addWidget(CreateButton2(
        OpenDirectory, tr("Open directory"), QStringLiteral(":/document2/document2/Store1.svg"),
        QSize(int(26 * r), int(26 * r)), Qt::ToolButtonIconOnly, kTextColor, this));
    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addWidget(createColorLabel(tr("Storage path:"), kTextColor, this));
    pathRow->addSpacing(int(10 * r));
    pathRow->addLayout(folderButtons);

    progressBar = createProgressBar(Qt::Horizontal, 4, kTextColor, QColor(221, 221, 221), this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    auto *progressRow = new QHBoxLayout;
    progressRow->setSpacing(0);
    progressRow->addWidget(createColorLabel(tr("Build progress:"), QColor(153, 153, 153), this));
    progressRow->addSpacing(int(10 * r));
    progressRow->addWidget(progressBar);
    progressRow->addSpacing(int(10 * r));
    progressRow->addWidget(CreateButton2(Start, tr("Start"), QSize(int(100 * r), int(30 * r)),
                                         Qt::white, QColor(44, 48, 61), Qt::transparent,
                                         Qt::transparent, 0, this));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(30 * r), int(60 * r), int(30 * r), int(30 * r));
    layout->setSpacing(int(20 * r));
    layout->addLayout(buttonRow);
    layout->addLayout(tableRow);
    layout->addWidget(optionsWidget);
    layout->addWidget(m_searchable, 0, Qt::AlignLeft);
    layout->addLayout(nameRow);
    layout->addLayout(pathRow);
    layout->addLayout(progressRow);
    adjustSize();

    connect(this, &ICustomWidget::sgClose, this, &IPdfFrame::slClose);
    // Escape rejects without sgClose: a close by any path stops a running export.
    connect(this, &QDialog::rejected, this, &IPdfFrame::slClose);
    connect(table, &QTableWidget::currentItemChanged, this, &IPdfFrame::slCurrentItemChanged);
    connect(this, &ICustomWidget::sgButtonClick, this, &IPdfFrame::slButtonClick);
    // Comes last because it resets the table, the preview, the progress bar and the buttons, which
    // must all exist by then.
    initData();
}

// Builds the stacked option rows. The order of the page() calls sets the stack index that
// setImages() uses: 0 for the PDF picture mode, 1 for the TIF compression.
QWidget *IPdfFrame::createOptions()
{
    const double r = IGSQUARERATE;
    auto *options = new QWidget(this);
    optionsStack = new QStackedLayout(options);
    auto option = [&](int id, const char *text, QWidget *page) {
        return static_cast<ITextIconButton *>(createRadioOption(
            this, id, tr(text), QSize(int(26 * r), int(26 * r)), 18, 16, page, kTextColor));
    };
    // Adds one row of radio buttons to the stack. buttons and groupIds run in parallel, and gid
    // advances without a check, so groupIds needs an entry for each button.
    auto page = [&](const QString &label, QButtonGroup *group,
                    std::initializer_list<std::pair<int, const char *>> buttons,
                    std::initializer_list<int> groupIds) {
        auto *w = new QWidget(options);
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(int(20 * r));
        row->addWidget(createBlackLabel(label, w));
        auto gid = groupIds.begin();
        for (const auto &b : buttons) {
            IIToolButton *button = option(b.first, b.second, w);
            group->addButton(button, *gid++);
            row->addWidget(button);
        }
        row->addStretch();
        optionsStack->addWidget(w);
    };
    pdfModeGroup = new QButtonGroup(this);
    pdfModeGroup->setExclusive(true);
    // The group ids run against the button ids: "Original size" is button 10 but group id 2. The
    // group id is what start() passes to saveImageToPdf().
    page(tr("Export picture mode:"), pdfModeGroup,
         { { 10, QT_TR_NOOP("Original size") },
           { 11, QT_TR_NOOP("Equivalently centered") },
           { 12, QT_TR_NOOP("Adaptive size") } },
         { 2, 1, 0 });
    compressionGroup = new QButtonGroup(this);
    compressionGroup->setExclusive(true);
    // checkedId() goes to saveImageToTif() as the compression: 1 for none, 5 for LZW, 7 for JPEG.
    page(tr("Compress mode:"), compressionGroup,
         { { 13, QT_TR_NOOP("No compression") },
           { 14, QT_TR_NOOP("LZW") },
           { 15, QT_TR_NOOP("JPEG") } },
         { 1, 5, 7 });
    // A row of its own under the picture mode; shown for PDFs only.
    m_searchable = new ISearchablePdf(this);
    connect(m_searchable, &ISearchablePdf::sgProgress, this,
            [this](int value) { progressBar->setValue(value); });
    connect(m_searchable, &ISearchablePdf::sgFinished, this,
            [this](bool saved, const QString &message) {
                // Ends the export first, so the buttons work again before the message is shown.
                finishExport(saved);
                if (!message.isEmpty())
                    showNotes(this, message);
            });
    // JPEG-in-TIFF is not offered.
    button(15)->hide();
    button(10)->setChecked(true);
    button(14)->setChecked(true);
    return options;
}

// Returns the dialog to an empty list with no current row. Adding and starting stay possible,
// while the buttons that work on rows wait for syncButtonStatus().
void IPdfFrame::initData()
{
    currentRow = -1;
    imagePaths.clear();
    previewLabel->setPixmap(QPixmap());
    previewLabel->setText(tr("Picture Preview"));
    progressBar->setValue(0);
    table->clearContents();
    table->setRowCount(0);
    setButtonEnable(AddPicture, true);
    for (int id = MoveUp; id <= Reverse; ++id)
        setButtonEnable(id, false);
    setButtonEnable(Start, true);
}

// Opens the dialog for one output type: 0 is PDF, 1 is TIF, and any other value is treated as OFD,
// which has no options. The reset has to come first, because it clears the list that the rows are
// then added to.
void IPdfFrame::setImages(const QStringList &paths, int type)
{
    initData();
    generatorType = type;
    pathEdit->setText(appSettings().documentPath);
    nameEdit->setText(IDocumentOutput::timeStampName());
    m_searchable->setVisible(type == 0);
    switch (type) {
    case 0:
        optionsWidget->show();
        optionsStack->setCurrentIndex(0);
        setTitleTxt(tr("PDF Generator"));
        button(10)->setChecked(true);
        break;
    case 1:
        optionsWidget->show();
        optionsStack->setCurrentIndex(1);
        setTitleTxt(tr("TIF Generator"));
        button(14)->setChecked(true);
        break;
    default:
        optionsWidget->hide();
        setTitleTxt(tr("OFD Generator"));
        break;
    }
    // Fits the height again, since the option rows shown differ by type.
    adjustSize();
    for (const QString &path : paths)
        appendRow(path);
    // Selecting the first row also loads its preview and sets the buttons; an empty list keeps the
    // state from initData().
    if (!imagePaths.isEmpty())
        selectRowAt(0);
    exec();
}

// Adds the path at the end of both the table and imagePaths, which keeps row i and imagePaths[i]
// the same picture. With three rows present the new one gets index 3 and shows the number 4. The
// selection and the buttons are left to the caller.
void IPdfFrame::appendRow(const QString &path)
{
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    auto *number = new QTableWidgetItem(QString::number(row + 1));
    number->setData(Qt::TextAlignmentRole, int(Qt::AlignCenter));
    table->setItem(row, 0, number);
    auto *file = new QTableWidgetItem(path);
    file->setToolTip(fontHtml(path, uiFont(15, 50), QColor(87, 118, 118)));
    table->setItem(row, 1, file);
    imagePaths << path;
}

// Column 1 of every row from imagePaths.
void IPdfFrame::rewritePaths()
{
    // Column 0 is left alone: reordering moves the paths, while the number belongs to the
    // position. The table must have a row for each path, as item() is used without a check.
    for (int row = 0; row < imagePaths.size(); ++row) {
        QTableWidgetItem *file = table->item(row, 1);
        file->setText(imagePaths.at(row));
        file->setToolTip(fontHtml(imagePaths.at(row), uiFont(15, 50), QColor(87, 118, 118)));
    }
}

// Makes row current; the row handler may not run when it already was.
void IPdfFrame::selectRowAt(int row)
{
    table->selectRow(row);
    currentRow = row;
    syncButtonStatus();
}

void IPdfFrame::slCurrentItemChanged(QTableWidgetItem *current, QTableWidgetItem *)
{
    // There is no current item once the table has been emptied; currentRow then keeps what
    // initData() set.
    if (!current)
        return;
    currentRow = current->row();
    syncButtonStatus();
}

// Derives the buttons from the list size and the current row. With three pictures and row 0
// current, "Move down" and "Bottom" are enabled while "Move up" and "Top" are not. With a single
// picture just "Delete" and "Clear" remain of the row buttons.
void IPdfFrame::syncButtonStatus()
{
    const int n = imagePaths.size();
    const int r = currentRow;
    const bool many = n > 1;
    setButtonEnable(MoveUp, many && r != 0);
    setButtonEnable(MoveDown, many && r != n - 1);
    setButtonEnable(Top, many && r != 0);
    setButtonEnable(Bottom, many && r != n - 1);
    setButtonEnable(Delete, n > 0);
    setButtonEnable(Clear, n > 0);
    setButtonEnable(Reverse, many);
    // Without a valid row the preview is left as it was.
    if (r >= 0 && r < n)
        previewLabel->setPixmap(loadLocalPixmap(imagePaths.at(r), previewLabel->size()));
}

void IPdfFrame::toast(const QString &text)
{
    ITimeMsgBox::instanceTop()->showMessageBox(text, 1000, QPoint(-1000, -1000));
}

// Looks for the pipeline in a fixed order: the one set on this dialog, then that of the parent
// when it is an IDocument, then that of the page host. The result can be null, so callers have to
// test it.
IImageTansformThread *IPdfFrame::pipeline() const
{
    if (m_thread)
        return m_thread;
    if (auto *document = qobject_cast<IDocument *>(parentWidget()))
        return document->imageThread();
    return IPageHost::of(m_app) ? IPageHost::of(m_app)->imageThread() : nullptr;
}

void IPdfFrame::slButtonClick(bool, QVariant id)
{
    // Both are copied before the list changes, because selectRowAt() and the table's own signals
    // overwrite currentRow on the way.
    const int n = imagePaths.size();
    const int r = currentRow;
    const bool inList = r >= 0 && r < n;
    switch (id.toInt()) {
    case AddPicture: {
        // Raised just for the time the file dialog is open.
        appState().systemModalDialog = true;
        const QStringList files = IDocument::chooseFiles(this);
        appState().systemModalDialog = false;
        if (files.isEmpty())
            break;
        for (const QString &file : files)
            appendRow(file);
        // Adding keeps the current row; the buttons still need a refresh, as "Move down" may now
        // be possible from the former last row.
        syncButtonStatus();
        break;
    }
    case MoveUp:
        if (inList && r >= 1) {
            imagePaths.swapItemsAt(r, r - 1);
            rewritePaths();
            // The selection follows the moved picture: from row 2 it goes to row 1.
            selectRowAt(r - 1);
        }
        break;
    case MoveDown:
        if (inList && r < n - 1) {
            imagePaths.swapItemsAt(r, r + 1);
            rewritePaths();
            selectRowAt(r + 1);
        }
        break;
    case Top:
        if (inList) {
            // The others keep their order and close up: with a, b, c, d and row 2 the list becomes
            // c, a, b, d.
            imagePaths.prepend(imagePaths.takeAt(r));
            rewritePaths();
            selectRowAt(0);
        }
        break;
    case Bottom:
        if (inList) {
            imagePaths.append(imagePaths.takeAt(r));
            rewritePaths();
            selectRowAt(n - 1);
        }
        break;
    case Delete:
        if (inList) {
            // The path goes first, because removeRow() can change the current item and so run
            // syncButtonStatus() midway, which reads imagePaths. Whatever row that leaves in
            // currentRow is settled by selectRowAt(0) below.
            imagePaths.removeAt(r);
            table->removeRow(r);
        }
        if (imagePaths.isEmpty()) {
            initData();
            break;
        }
        // Closes the gap in the numbers: after the second of three rows is removed, 1 and 3 become
        // 1 and 2.
        for (int row = 0; row < imagePaths.size(); ++row)
            table->item(row, 0)->setText(QString::number(row + 1));
        selectRowAt(0);
        break;
    case Clear:
        initData();
        break;
    case Reverse:
        std::reverse(imagePaths.begin(), imagePaths.end());
        rewritePaths();
        // Follows the same picture to its mirrored place: row 1 of 4 becomes row 2.
        if (inList)
            selectRowAt(n - 1 - r);
        else
            syncButtonStatus();
        break;
    case OpenDirectory:
        IDocumentOutput::openFolder(pathEdit->text(), true);
        break;
    case ModifyDirectory:
        IDocumentOutput::modifyFolder(this, pathEdit);
        break;
    case Start:
        start();
        break;
    default:
        break;
    }
}

// Checks everything that can refuse the export before it touches any state, then locks the list
// and starts. The busy flag is tested here as well as shown by the button, since opening the
// dialog again runs initData(), which enables "Start".
void IPdfFrame::start()
{
    if (imagePaths.isEmpty()) {
        toast(tr("Please add a picture first"));
        return;
    }
    // The pipeline's progress carries no job identity: one Document page job at a time.
    if (m_exporting || (otherJobRunning && otherJobRunning())) {
        toast(tr("Another job is still running, please wait until it has ended"));
        return;
    }
    QString name = nameEdit->text();
    if (name.isEmpty())
        name = IDocumentOutput::timeStampName();
    // A slash would lead into another folder, and a zero character can't be part of a file name.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        toast(tr("The file name must not contain \"/\""));
        return;
    }
    static const char *const extensions[] = { ".pdf", ".tif", ".ofd" };
    // Maps unknown types to OFD, in line with the default case of setImages().
    const int type = generatorType >= 0 && generatorType <= 2 ? generatorType : 2;
    const QString path
        = IDocumentOutput::outputFile(pathEdit->text(), name, QLatin1String(extensions[type]));
    const bool searchable = type == 0 && m_searchable->isChosen();
    // A language without data is said before any work.
    if (searchable && !m_searchable->missing().isEmpty()) {
        showNotes(this, m_searchable->missing());
        return;
    }
    IImageTansformThread *thread = pipeline();
    // The searchable export does without this thread, so a missing pipeline stops just the other
    // kinds.
    if (!thread && !searchable) {
        qCCritical(lcDocOutput) << "IPdfFrame: no image pipeline for the export";
        return;
    }
    // The older file stays until the new one is complete; a cancel or a failure keeps it.
    if (QFileInfo::exists(path)
        && !confirmReplace(this,
                           tr("\"%1\" already exists.\nReplace it with the new file once the "
                              "export is complete?")
                               .arg(QDir::toNativeSeparators(path))))
        return;
    // Set before the job starts, because setScheduleValue() takes an end value into account only
    // while this flag is true.
    m_exporting = true;
    m_stopRequested = false;
    // Adding, moving and deleting are locked while the export runs; finishExport() opens them
    // again.
    for (int id = AddPicture; id <= Reverse; ++id)
        setButtonEnable(id, false);
    setButtonEnable(Start, false);
    qCInfo(lcDocOutput) << "IPdfFrame: export" << type << imagePaths.size() << "pictures to"
                        << path;
    if (searchable)
        m_searchable->start(imagePaths, path);
    else if (type == 0)
        thread->saveImageToPdf(path, imagePaths, pdfModeGroup->checkedId());
    else if (type == 1)
        thread->saveImageToTif(path, imagePaths, compressionGroup->checkedId());
    else
        thread->saveImageToOfd(path, imagePaths);
}

// Takes the pipeline's progress. During an export the two end values decide the outcome: 100 means
// saved, 0 means failed or stopped, and 40, for example, just moves the bar. A pipeline that sent
// 0 as its first step would end the export here at once.
void IPdfFrame::setScheduleValue(const int &value)
{
    progressBar->setValue(value);
    if (!m_exporting)
        return;
    if (value == 100)
        finishExport(true);
    else if (value == 0)
        finishExport(false);
}

void IPdfFrame::finishExport(bool saved)
{
    // Copied before the reset below, as the cancel message further down still needs it.
    const bool stopped = m_stopRequested;
    m_exporting = false;
    m_stopRequested = false;
    setButtonEnable(AddPicture, true);
    // Enables the list buttons that fit the current row, not simply all of them.
    syncButtonStatus();
    setButtonEnable(Start, true);
    // An export that ends well after the dialog was closed gives no toast.
    if (saved && isVisible()) {
        static const char *const done[] = { QT_TR_NOOP("PDF file saved successfully!"),
                                            QT_TR_NOOP("TIF file saved successfully!"),
                                            QT_TR_NOOP("OFD file saved successfully!") };
        QString text = tr(done[qBound(0, generatorType, 2)]);
        // The pictures the export left out, once, in its own end message.
        QStringList skipped;
        if (IImageTansformThread *thread = pipeline())
            for (const QString &path : thread->batchOutcome().unreadable)
                skipped << QFileInfo(path).fileName();
        if (!skipped.isEmpty())
            text += '\n'
                + tr("These pictures could not be read and were left out: %1")
                      .arg(skipped.join(QStringLiteral(", ")));
        // The toast gets 5000 in place of 1000 when it lists file names.
        ITimeMsgBox::instanceTop()->showMessageBox(text, skipped.isEmpty() ? 1000 : 5000,
                                                   QPoint(-1000, -1000));
    }
    IImageTansformThread *thread = pipeline();
    // A stop that came too late has saved set and counts as a normal success, without a cancel
    // message.
    if (!saved && stopped && thread) {
        const IImageTansformThread::ExportCancel cancelled = thread->batchOutcome().cancelled;
        // Only the end of an export that stopped on the cancel (a failure says itself).
        if (cancelled.total > 0) {
            // With 4 of 10 pages kept the text names both numbers and the path; with none kept it
            // says that nothing was saved.
            const QString text = cancelled.kept > 0
                ? tr("Cancelled: %1 of %2 pages saved in %3")
                      .arg(cancelled.kept)
                      .arg(cancelled.total)
                      .arg(QDir::toNativeSeparators(cancelled.keptPath))
                : tr("Cancelled: nothing saved");
            // A closed dialog can't carry the message, so it goes over the parent.
            tellCancelled(isVisible() ? this : parentWidget(), text);
        }
    }
    progressBar->setValue(0);
}

void IPdfFrame::slClose()
{
    // Closing can arrive through two signals; m_stopRequested keeps the second from asking for the
    // stop again.
    if (!m_exporting || m_stopRequested)
        return;
    m_stopRequested = true;
    // Passes the stop to whichever side is working. m_exporting stays true until that side reports
    // its end, so a new export is refused until then.
    if (m_searchable->isRunning())
        m_searchable->cancel();
    else if (IImageTansformThread *thread = pipeline())
        thread->stopBatchDocument();
}
