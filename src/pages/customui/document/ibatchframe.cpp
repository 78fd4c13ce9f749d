/*
 * Builds the batch panel and turns input on its tool pages into previews on the document board.
 * The tool pages share one stacked layout, and switchPage() picks the page by its index. Signals
 * from a tool page reach a slot here, which gathers the paths of the current or selected entries
 * and hands them to the board, or to the OCR or PDF frame. Apply and Cancel lead to
 * startBatchFiles() and stopBatchFiles(), and m_state, which those two share with switchPage(),
 * decides whether Apply may be visible. setDocument() must come first: without a document the
 * preview slots return at once and the selection is empty.
 */
#include "customui/document/ibatchframe.h"

#include "app/iappstate.h"
#include "customui/components/iimglist.h"
#include "customui/document/icapturewidget.h"
#include "customui/document/idocument.h"
#include "customui/document/idocumentboard.h"
#include "customui/document/idocumenttopbar.h"
#include "customui/document/ifilterwidget.h"
#include "customui/document/imagemergewidget.h"
#include "customui/document/iocrframe.h"
#include "customui/document/iocrwidget.h"
#include "customui/document/iparameterwidget.h"
#include "customui/document/ipdfframe.h"
#include "customui/document/iprintwidget.h"
#include "customui/document/irenamewidget.h"
#include "customui/document/irotatewidget.h"
#include "customui/document/iunifiedformatwidget.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QDate>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QStackedLayout>
#include <QThread>
#include <QVBoxLayout>

std::function<void(const QString &, QWidget *)> IBatchFrame::showMessage
    = [](const QString &text, QWidget *parent) { IMsgBox::showMsg(text, parent); };
// Any result other than Yes counts as a refusal, so the caller gives up the job.
std::function<bool(const QString &, QWidget *)> IBatchFrame::askQuestion
    = [](const QString &text, QWidget *parent) {
          return IMsgBox::showMsg(text, IMsgBox::MSG_YES_NO, appState().softwareName, parent)
              == QMessageBox::Yes;
      };

IBatchFrame::IBatchFrame(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor(QColor(0xf5, 0xf5, 0xf5));
}

IBatchFrame::~IBatchFrame()
{
    // The worker's function holds a pointer to this panel and posts its result to it, so the
    // thread has to end before the panel goes. Deleting a QThread that still runs would abort the
    // program. A result already posted is discarded by Qt together with the receiving object.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void IBatchFrame::CreateUI()
{
    const double r = IGSQUARERATE;
    m_status = createColorLabel(QString(), QColor(0x33, 0x33, 0x33), this);
    m_status->setIndent(8);
    m_title = createColorLabel(tr("Document Output"), QColor(0x33, 0x33, 0x33), this);
    m_title->setIndent(20);
    m_title->setFixedHeight(int(45 * r));
    m_title->setStyleSheet(QStringLiteral("background-color:white;"));
    m_progress = createProgressBar(Qt::Horizontal, int(4 * r), QColor(0x33, 0x33, 0x33),
                                   QColor(0xdd, 0xdd, 0xdd), this);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_cancel
        = new IIToolButton(0, tr("Cancel"), QSize(90, 32), QColor(0x33, 0x33, 0x33),
                           QColor(0xdd, 0xdd, 0xdd), Qt::transparent, Qt::transparent, 0, this);
    const bool chinese = appSettings().langId == QLatin1String("2052");
    m_apply = new IIToolButton(0, tr("Apply"), QSize(90, 32),
                               chinese ? QColor(0x33, 0x33, 0x33) : QColor(Qt::white),
                               chinese ? QColor(246, 170, 0) : QColor(255, 52, 56), Qt::transparent,
                               Qt::transparent, 0, this);

    m_ocrWidget = new IOcrWidget(m_app, this);
    m_printWidget = new IPrintWidget(m_app, this);
    m_renameWidget = new IRenameWidget(m_app, this);
    m_filterWidget = new IFilterWidget(m_app, this);
    m_rotateWidget = new IRotateWidget(m_app, this);
    m_captureWidget = new ICaptureWidget(m_app, this);
    m_parameterWidget = new IParameterWidget(m_app, this);
    m_mergeWidget = new ImageMergeWidget(m_app, this);
    m_formatWidget = new IUnifiedFormatWidget(m_app, this);
    // The index of each page here is the number that startBatchFiles(), resetCurrentPage() and
    // finishJob() test, so moving a page means changing their cases too: index 2 is the capture
    // page, and case 2 queues the crop. Keep the calls in ascending order, because insertWidget()
    // appends when the index lies past the end.
    m_stack = new QStackedLayout;
    m_stack->insertWidget(0, m_ocrWidget);
    m_stack->insertWidget(1, m_filterWidget);
    m_stack->insertWidget(2, m_captureWidget);
    m_stack->insertWidget(3, m_rotateWidget);
    m_stack->insertWidget(4, m_parameterWidget);
    m_stack->insertWidget(5, m_formatWidget);
    m_stack->insertWidget(6, m_renameWidget);
    m_stack->insertWidget(7, m_printWidget);
    m_stack->insertWidget(8, m_mergeWidget);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(createSeparatorLine(int(2 * r), QColor(0xe6, 0xe6, 0xe6), this));
    layout->addLayout(m_stack);
    layout->addWidget(m_cancel, 0, Qt::AlignCenter);
    layout->addWidget(m_apply, 0, Qt::AlignCenter);
    layout->addSpacing(int(20 * r));
    layout->addWidget(m_status);
    layout->addSpacing(int(5 * r));
    layout->addWidget(m_progress);
    adjustSize();

    // The status text follows the bar, so a value of 40 reads "Progress:  40%". The state check
    // keeps the "Cancelling" text from being overwritten while a stop is awaited.
    connect(m_progress, &QProgressBar::valueChanged, this, [this](int value) {
        if (m_state != JobState::Cancelling)
            m_status->setText(tr("Progress") + QStringLiteral(":  %1%").arg(value));
    });
    m_progress->hide();
    m_status->hide();
    m_cancel->hide();
    // The panel opens on page 0, which has no batch job, so Apply starts hidden; switchPage()
    // shows it for the other pages.
    m_apply->hide();
    m_stack->setCurrentIndex(0);

    // The rename and print pages have no preview slot here. The rename page's values are read when
    // Apply is pressed.
    connect(m_filterWidget, &IBaseFrame::sgButtonClick, this, &IBatchFrame::slFilterButtonClick);
    connect(m_rotateWidget, &IBaseFrame::sgButtonClick, this, &IBatchFrame::slRotateButtonClick);
    connect(m_ocrWidget, &IBaseFrame::sgButtonClick, this, &IBatchFrame::slOcrButtonClick);
    connect(m_mergeWidget, &IBaseFrame::sgButtonClick, this, &IBatchFrame::slImageMergeButtonClick);
    connect(m_captureWidget, &ICaptureWidget::sgCaptureChange, this, &IBatchFrame::slCaptureChange);
    connect(m_parameterWidget, &IParameterWidget::sgParameterChange, this,
            &IBatchFrame::slParameterChange);
    connect(m_formatWidget, &IUnifiedFormatWidget::sgFormatDataChange, this,
            &IBatchFrame::slFormatChange);
    connect(m_apply, &IIToolButton::sgButtonClick, this, [this] { startBatchFiles(); });
    connect(m_cancel, &IIToolButton::sgButtonClick, this, [this] { stopBatchFiles(); });
}

// Entries {a, b} and {c, ""} give a, b, c. The pairing is lost, so this suits only callers that
// treat pictures one by one.
QStringList IBatchFrame::flattenPaths(const QList<QStringList> &items)
{
    QStringList paths;
    for (const QStringList &item : items)
        for (const QString &path : item)
            if (!path.isEmpty())
                paths << path;
    return paths;
}

QString IBatchFrame::todayFolder()
{
    if (!appSettings().createFolderByDate)
        return appSettings().photoPath;
    // The date is joined straight onto photoPath, so that setting must end with a separator for
    // the dated folder to lie inside it.
    return appSettings().photoPath + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QStringList IBatchFrame::currentPaths() const
{
    // Padding to two strings lets callers use first() and last() unchecked: one picture gives
    // {path, ""}, and no document gives two empty strings.
    QStringList paths = m_document ? m_document->imgList()->currentThumbnailPath() : QStringList();
    while (paths.size() < 2)
        paths << QString();
    return paths;
}

void IBatchFrame::setDocument(IDocument *document)
{
    m_document = document;
    if (!document)
        return;
    // The rename page calls this when it needs the names, so it sees the selection of that moment.
    // Only the first path of an entry counts: {a, b} and {c, ""} give a, c.
    m_renameWidget->sources = [this] {
        QStringList firsts;
        for (const QStringList &entry : selection())
            if (!entry.value(0).isEmpty())
                firsts << entry.value(0);
        return firsts;
    };
    // The preview follows the selection.
    connect(document->imgList(), &IImgList::sgCountChange, m_renameWidget,
            &IRenameWidget::adjustTempName);
}

QList<QStringList> IBatchFrame::selection() const
{
    // Without a document the list is empty, which callers handle just like nothing being selected.
    return m_document ? m_document->imgList()->getAllPath(true) : QList<QStringList>();
}

void IBatchFrame::switchPage(const int &index)
{
    if (m_document) {
        if (IIToolButton *button = m_document->topBar()->button(index)) {
            // The tooltip is "<font ...>text</font>": the title is the text.
            const QString tip = button->toolTip();
            // For "<font ...>Crop</font>" the part after the first '>' is "Crop</font", and
            // cutting that at '<' leaves "Crop". A tooltip without any tag has no second part, so
            // the title would become empty.
            m_title->setText(tip.split('>').value(1).split('<').value(0));
        }
    }
    m_stack->setCurrentIndex(index);
    // Page 0 has nothing to apply. While a job is under way Apply stays hidden on the other pages
    // too, and returnToIdle() brings it back.
    m_apply->setVisible(index != 0 && m_state == JobState::Idle);
}

int IBatchFrame::currentPageIndex() const
{
    return m_stack->currentIndex();
}

// ---- previews ---------------------------------------------------------------------------------

void IBatchFrame::slFilterButtonClick(bool checked, QVariant id)
{
    Q_UNUSED(checked);
    if (!m_document)
        return;
    const QStringList paths = currentPaths();
    m_document->documentBoard()->setImageFilter(id.toInt(), paths.first(), paths.last());
}

void IBatchFrame::slCaptureChange(QStringList paths, QList<QRect> rects, QRect all, QRect all2)
{
    if (!m_document)
        return;
    // The capture page sends its own paths, so currentPaths() is not needed; value() yields an
    // empty string when there is no second picture.
    m_document->documentBoard()->setImageCapture(rects, all, all2, paths.value(0), paths.value(1));
}

void IBatchFrame::slRotateButtonClick(bool checked, QVariant id)
{
    Q_UNUSED(checked);
    if (!m_document)
        return;
    // Turns the view of the entry already shown.
    m_document->documentBoard()->setImageRotate(id.toInt(), QString(), QString(),
                                                m_rotateWidget->rotateAngle());
}

void IBatchFrame::slParameterChange(QList<int> values)
{
    if (!m_document)
        return;
    const QStringList paths = currentPaths();
    m_document->documentBoard()->setImageParameter(values, paths.first(), paths.last());
}

void IBatchFrame::slFormatChange(QStringList format)
{
    if (!m_document)
        return;
    const QStringList paths = currentPaths();
    m_document->documentBoard()->setImageFormat(format, paths.first(), paths.last());
}

void IBatchFrame::slImageMergeButtonClick(bool checked, QVariant id)
{
    Q_UNUSED(checked);
    if (!m_document)
        return;
    // Merging joins several pictures, so the board gets the whole selection and not just the entry
    // being shown.
    m_document->documentBoard()->setImageMerge(id.toInt(), flattenPaths(selection()));
}

// ---- output page ------------------------------------------------------------------------------

void IBatchFrame::slOcrButtonClick(bool checked, QVariant id)
{
    Q_UNUSED(checked);
    // This comes before the document check, so a panel without a document also ends in the prompt
    // below.
    const QStringList paths = flattenPaths(selection());
    if (paths.isEmpty()) {
        ITimeMsgBox::instance()->showMessageBox(tr("Please select the list file on the left first"),
                                                1000, QPoint(-1000, -1000));
        return;
    }
    if (!m_document)
        return;
    const int type = id.toInt();
    // Ids 4 to 6 belong to the PDF frame, which counts its own types from 0, so id 5 arrives there
    // as 1. Other ids go to the OCR frame unchanged.
    if (type >= 4 && type <= 6)
        m_document->pdfFrame()->setImages(paths, type - 4);
    else
        m_document->ocrFrame()->setImages(paths, type);
}
