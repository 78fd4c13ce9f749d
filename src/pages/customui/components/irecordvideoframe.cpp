/*
 * Runs the modal dialog that closes a screen recording or time-lapse and can open the video
 * directory. The constructor builds the labels and the two buttons once; the three set...Visible
 * methods choose the texts for their case and pass them to showResult, which fills the labels,
 * resizes and blocks in exec(). Everything shown must therefore be set before showResult is
 * called.
 */
#include "customui/components/irecordvideoframe.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QHBoxLayout *captureDialogButtons(ICustomWidget *dialog, const QString &primary, int primaryWidth,
                                  const QString &secondary)
{
    // The row is created without a parent, so the caller has to add it to a layout, which then
    // owns it. The ids 0 and 1 are what sgButtonClick later reports and what button(id) looks up.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(dialog->CreateButton2(0, primary, QSize(primaryWidth, 30), Qt::white,
                                             QColor(44, 48, 61), Qt::transparent, Qt::transparent,
                                             0, dialog));
    buttons->addWidget(dialog->CreateButton2(1, secondary, QSize(100, 30), QColor(51, 51, 51),
                                             QColor(221, 221, 221), Qt::transparent,
                                             Qt::transparent, 0, dialog));
    buttons->addStretch();
    return buttons;
}

IRecordVideoFrame::IRecordVideoFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("Exit recording"), true, parent)
{
    m_app = app;
    const double s = IGSQUARERATE;
    QHBoxLayout *buttons
        = captureDialogButtons(this, tr("Open Directory"), 100, tr("Exit recording"));
    m_duration
        = createColorLabel(QStringLiteral("00:36"), QColor(44, 48, 61), uiFont(40, 75), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(60 * s), int((40 + 30) * s), int(60 * s), int(30 * s));
    m_headline = createColorLabel(tr("Complete screen recording"), QColor(102, 102, 102),
                                  uiFont(10, 50), this);
    m_question = createColorLabel(tr("Do you want to open the screen recording file directory?"),
                                  QColor(102, 102, 102), uiFont(10, 50), this);
    layout->addWidget(m_headline, 0, Qt::AlignCenter);
    layout->addWidget(m_duration, 0, Qt::AlignCenter);
    layout->addWidget(m_question, 0, Qt::AlignCenter);
    layout->addSpacing(int(40 * s));
    layout->addLayout(buttons);

    connect(this, &ICustomWidget::sgClose, this, &QDialog::accept);
    // Either button closes the dialog; only id 0 also opens the video directory. accept() comes
    // first, so the dialog is already hidden when the directory opens.
    connect(this, &ICustomWidget::sgButtonClick, this, [this](bool, QVariant id) {
        accept();
        if (id.toInt() == 0)
            openUrl(appSettings().videoPath);
    });
}

void IRecordVideoFrame::setFrameVisible(const QString &duration, const QString &note)
{
    button(1)->setText(tr("Exit recording"));
    const QString question = tr("Do you want to open the screen recording file directory?");
    // A note makes the text longer than the plain question, so the label may wrap; the minimum
    // width keeps the wrapped text from becoming a narrow column.
    if (!note.isEmpty()) {
        m_question->setWordWrap(true);
        m_question->setMinimumWidth(int(420 * IGSQUARERATE));
    }
    showResult(tr("Exit recording"), tr("Complete screen recording"), duration,
               note.isEmpty() ? question : note + QLatin1Char('\n') + question);
}

void IRecordVideoFrame::setTimelapseVisible(const QString &length, int frames)
{
    // The constructor labels button 1 for a recording, so the time-lapse case has to replace that
    // text before showing the dialog.
    button(1)->setText(tr("Exit timelapse"));
    showResult(tr("Timelapse"), tr("Complete timelapse, frames: %1").arg(frames), length,
               tr("Do you want to open the timelapse file directory?"));
}

void IRecordVideoFrame::setFailedVisible(const QString &duration, const QString &failure)
{
    m_question->setWordWrap(true);
    m_question->setMinimumWidth(int(420 * IGSQUARERATE));
    showResult(tr("Recording stopped"), tr("The screen recording stopped"), duration,
               failure + QLatin1Char('\n')
                   + tr("Do you want to open the screen recording file directory?"));
}

void IRecordVideoFrame::showResult(const QString &title, const QString &headline,
                                   const QString &duration, const QString &question)
{
    setTitleTxt(title);
    m_headline->setText(headline);
    m_duration->setText(duration);
    m_question->setText(question);
    // The labels take the size of their new texts first, then the dialog fits itself around them;
    // exec() comes last because it returns only after the dialog closes.
    for (QLabel *label : { m_headline, m_duration, m_question })
        label->adjustSize();
    adjustSize();
    exec();
}
