/*
 * Asks a yes-or-no question in a modal dialog and reports the answer as the dialog's accept or
 * reject result. Both answer buttons lead to answer(), which first stores the choice if the check
 * box is set and then ends the dialog. Closing the window goes straight to reject, so it stores
 * nothing, and the caller gets the same result as for "No backup".
 */
#include "customui/document/ibackupframe.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The default blocks in exec(). A replacement must return the same accept or reject codes, and as
// the member is static it applies to each dialog run through it until it is set back.
std::function<int(IBackupFrame *)> IBackupFrame::run
    = [](IBackupFrame *frame) { return frame->exec(); };

IBackupFrame::IBackupFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("File backup"), true, parent)
{
    m_app = app;
    CreateUI();
}

void IBackupFrame::CreateUI()
{
    const double r = IGSQUARERATE;
    m_backup = new IIToolButton(0, tr("Backup"), QSize(100, 30), Qt::white, QColor(44, 48, 61),
                                Qt::transparent, Qt::transparent, 0, this);
    m_noBackup
        = new IIToolButton(1, tr("No backup"), QSize(100, 30), QColor(0x33, 0x33, 0x33),
                           QColor(0xdd, 0xdd, 0xdd), Qt::transparent, Qt::transparent, 0, this);
    const QString box = QStringLiteral(":/document2/document2/checkbox");
    // Id 2 is how answer(), showEvent() and checkBox() find this button again.
    IIToolButton *check = CreateButton(2, tr("Default selection, don't ask next time"),
                                       box + "1.svg", box + "1.svg", box + "2.svg", QSize(1, 24),
                                       true, Qt::ToolButtonTextBesideIcon, 8, 0, this);
    if (auto *textIcon = qobject_cast<ITextIconButton *>(check)) {
        textIcon->setNormalColor(QColor(0x33, 0x33, 0x33));
        textIcon->setCheckedColor(QColor(0x33, 0x33, 0x33));
        textIcon->setHoverColor(QColor(0x64, 0x64, 0x64));
    }
    QLabel *question = createColorLabel(tr("Do I need to back up the original image before "
                                           "editing?"),
                                        QColor(0x33, 0x33, 0x33), uiFont(14, 50), this);
    question->setAlignment(Qt::AlignCenter);
    QLabel *hint = createColorLabel(tr("Backup Settings: Global Settings > General > Picture "
                                       "Editing Settings"),
                                    QColor(0x99, 0x99, 0x99), this);
    hint->setAlignment(Qt::AlignCenter);

    auto *row = new QHBoxLayout;
    // The stretch on either side keeps the two buttons together in the middle of the row.
    row->addStretch();
    row->addWidget(m_backup);
    row->addWidget(m_noBackup);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(60 * r), int(70 * r), int(60 * r), int(30 * r));
    layout->addWidget(question, 0, Qt::AlignCenter);
    layout->addSpacing(int(20 * r));
    layout->addLayout(row);
    layout->addSpacing(int(30 * r));
    layout->addWidget(check, 0, Qt::AlignCenter);
    layout->addWidget(hint, 0, Qt::AlignCenter);
    adjustSize();

    // Bypasses answer(), so a ticked check box has no effect when the window is closed.
    connect(this, &ICustomWidget::sgClose, this, &QDialog::reject);
    connect(m_backup, &QToolButton::clicked, this, [this] { answer(true); });
    connect(m_noBackup, &QToolButton::clicked, this, [this] { answer(false); });
}

void IBackupFrame::answer(bool backup)
{
    // The setting is written before the dialog ends, so the caller finds it updated when the call
    // returns. "No backup" with the box ticked stores 2 and then rejects.
    if (isChecked(2))
        IConfigureService::instance()->set(&ISettings::backupPhoto, backup ? 1 : 2);
    if (backup)
        accept();
    else
        reject();
}

void IBackupFrame::showEvent(QShowEvent *event)
{
    // A dialog object that is shown again must not carry the tick over from the previous question,
    // or the next answer would become permanent unasked.
    setButtonChecked(2, false);
    ICustomWidget::showEvent(event);
}
