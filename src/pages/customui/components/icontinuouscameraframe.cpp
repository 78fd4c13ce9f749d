/*
 * Asks for the settings of a shooting series before it starts and, once it has ended, offers to
 * put its pictures into one PDF. Both dialogs run modally through setFrameVisible(), which fills
 * in the widgets and then blocks in exec(). The first hands back the numbers in its two boxes. The
 * second shows the count it is given; on request composite() reads that count back from the label,
 * fetches the paths from the current page's strip and passes them to the PDF job.
 */
#include "customui/components/icontinuouscameraframe.h"

#include "app/iappstate.h"
#include "customui/components/ilistslog.h"
#include "customui/components/ipagehost.h"
#include "customui/components/irecordvideoframe.h"
#include "customui/components/iviewimglist.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itimemsgbox.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLineEdit *numberBox(const QString &text, int top, const QString &placeholder, QWidget *parent)
{
    QLineEdit *box
        = createLineEdit(text, QColor(51, 51, 51), QColor(204, 204, 204), Qt::white, parent);
    box->setFixedHeight(26);
    box->setMaxLength(2);
    // The validator stops letters, but it lets an empty box or a lone 0 stand as unfinished input,
    // so slStart() has to check the text again.
    box->setValidator(new QIntValidator(1, top, box));
    box->setPlaceholderText(placeholder);
    return box;
}

QWidget *currentPage(IKitApplication *app)
{
    IPageHost *host = IPageHost::of(app);
    // The token is read at each call, so the result follows page changes. A missing host and the
    // document page both give null.
    const int token = appState().pageToken.load();
    if (!host || token == IBaseFrame::DOCUMENT)
        return nullptr;
    return host->page(token);
}

} // namespace

// ---- settings
// --------------------------------------------------------------------------------------

IContinuousCameraSettingFrame::IContinuousCameraSettingFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("Continuous settings"), true, parent)
{
    m_app = app;
    const double s = IGSQUARERATE;
    m_count = numberBox(QStringLiteral("10"), 99, QStringLiteral("1-99"), this);
    m_interval = numberBox(QStringLiteral("3"), 60, QStringLiteral("1-60"), this);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(15);
    form->addRow(createColorLabel(tr("Continuous Number:"), Qt::black, uiFont(12, 50), this),
                 m_count);
    form->addRow(createColorLabel(tr("Time interval:"), Qt::black, uiFont(12, 50), this),
                 m_interval);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(40 * s), int((40 + 30) * s), int(40 * s), int(30 * s));
    layout->addLayout(form);
    layout->addSpacing(int(30 * s));
    layout->addWidget(CreateButton2(0, tr("Start continuous"), QSize(100, 30), Qt::white,
                                    QColor(44, 48, 61), Qt::transparent, Qt::transparent, 0, this),
                      0, Qt::AlignCenter);
    connect(this, &ICustomWidget::sgClose, this, &QDialog::reject);
    connect(this, &ICustomWidget::sgButtonClick, this, [this] { slStart(); });
}

void IContinuousCameraSettingFrame::slStart()
{
    // A refused entry leaves the dialog open for another try. Text such as "00" isn't empty but
    // converts to 0, so the zero test catches it.
    if (m_count->text().isEmpty() || m_count->text().toInt() == 0 || m_interval->text().isEmpty()
        || m_interval->text().toInt() == 0) {
        ITimeMsgBox::instanceTop()->showMessageBox(tr("Please enter quantity and interval"), 1000,
                                                   QPoint(-1000, -1000));
        return;
    }
    accept();
}

QList<int> IContinuousCameraSettingFrame::setFrameVisible()
{
    m_count->setText(QStringLiteral("10"));
    m_interval->setText(QStringLiteral("3"));
    exec();
    // The boxes are read after a cancel too, so callers must look at result() first: closing the
    // dialog with an emptied count box returns [0, 3].
    return { m_count->text().toInt(), m_interval->text().toInt() };
}

// ---- end of the series
// -----------------------------------------------------------------------------

IContinuousCameraFrame::IContinuousCameraFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("Continuous shooting"), true, parent)
{
    m_app = app;
    const double s = IGSQUARERATE;
    QHBoxLayout *buttons
        = captureDialogButtons(this, tr("Composite PDF file and exit"), 200, tr("Exit continuous"));

    m_count = createColorLabel(QStringLiteral("12"), QColor(44, 48, 61), uiFont(40, 75), this);
    auto *sentence = new QHBoxLayout;
    sentence->addStretch();
    sentence->addWidget(
        createColorLabel(tr("A total of continuous"), QColor(51, 51, 51), uiFont(16, 50), this));
    sentence->addWidget(m_count);
    sentence->addWidget(createColorLabel(tr("pictures"), QColor(44, 48, 61), uiFont(16, 75), this));
    sentence->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(40 * s), int((40 + 30) * s), int(40 * s), int(30 * s));
    layout->addLayout(sentence);
    layout->addWidget(createColorLabel(tr("Determine if a pdf file needs to be composited"),
                                       QColor(102, 102, 102), uiFont(10, 50), this),
                      0, Qt::AlignCenter);
    layout->addWidget(createColorLabel(tr("Or just exit continuous mode!"), QColor(102, 102, 102),
                                       uiFont(10, 50), this),
                      0, Qt::AlignCenter);
    layout->addSpacing(int(40 * s));
    layout->addLayout(buttons);

    // Both functions capture app and look up the page or host when called, so they work on the
    // page that is current at the end of the series, not on the one current at construction.
    stripLookup = [app]() -> IViewImglist * {
        QWidget *page = currentPage(app);
        return page ? page->findChild<IViewImglist *>() : nullptr;
    };
    pdfWriter = [app](QString path, QStringList files, int mode) {
        IPageHost *host = IPageHost::of(app);
        if (host && host->imageThread())
            host->imageThread()->saveImageToPdf(path, files, mode);
        else
            qCCritical(lcLists) << "no pipeline for the composite PDF" << path;
    };

    connect(this, &ICustomWidget::sgClose, this, &QDialog::accept);
    // Id 0 asks for the PDF and other ids only close. Both ways end in accept(), as the close
    // signal does, so result() doesn't tell whether a PDF was requested.
    connect(this, &ICustomWidget::sgButtonClick, this, [this](bool, QVariant id) {
        if (id.toInt() == 0)
            composite();
        else
            accept();
    });
}

void IContinuousCameraFrame::setFrameVisible(const QString &count)
{
    // The label is also the store for the number: composite() converts this text back, so count
    // must be plain digits.
    m_count->setText(count);
    m_count->adjustSize();
    exec();
}

void IContinuousCameraFrame::composite()
{
    // Text that isn't a number converts to 0, which asks the strip for no pictures.
    const int n = m_count->text().toInt();
    IViewImglist *strip = stripLookup ? stripLookup() : nullptr;
    const QStringList files = strip ? strip->getLastPathInCaptureOrder(n, true) : QStringList();
    // The name is joined straight to the folder, so documentPath must end with a separator. The
    // path is stored before the writer runs, so pdfPath already names the file while the job is
    // being queued.
    pdfPath = appSettings().documentPath
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral(".pdf");
    if (pdfWriter)
        pdfWriter(pdfPath, files, 1);
    accept();
}
