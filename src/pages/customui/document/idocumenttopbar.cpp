/*
 * Builds a centred row of tool buttons and lays a backup notice over its left end. The bar starts
 * disabled, which also blocks its child buttons until other code enables it. showBackupInfo stores
 * the folder, shows the notice and arms a timer to hide it; a click on the notice opens whichever
 * folder was stored last.
 */
#include "customui/document/idocumenttopbar.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "kit/itexticonbutton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>

int IDocumentTopBar::noticeMs = 5000;

IDocumentTopBar::IDocumentTopBar(IKitApplication *app, QWidget *parent)
    : IBaseFrame(parent)
{
    m_app = app;
    CreateUI();
}

void IDocumentTopBar::CreateUI()
{
    const double r = IGSQUARERATE;
    setEnabled(false);
    setFixedHeight(int(48 * r));
    // QT_TR_NOOP only marks the texts for translation; tr() in the loop below does the
    // translating, when the bar is built.
    static const struct
    {
        const char *text;
        const char *icon;
    } tools[8] = {
        { QT_TR_NOOP("Document Output"), "mouse" },
        { QT_TR_NOOP("Color Mode"), "filter" },
        { QT_TR_NOOP("Document Cropping"), "capture" },
        { QT_TR_NOOP("Document Rotation"), "rotate" },
        { QT_TR_NOOP("Color Balance"), "parameter" },
        { QT_TR_NOOP("Unified Size"), "unifiedformat" },
        { QT_TR_NOOP("Rename"), "rename" },
        { QT_TR_NOOP("Print"), "print" },
    };
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(int(20 * r), 0, int(20 * r), 0);
    row->setSpacing(int(20 * r));
    row->addStretch();
    for (int i = 0; i < 8; ++i) {
        const QString icon = QStringLiteral(":/document2/document2/") + tools[i].icon;
        IIToolButton *button = CreateButton2(i, tr(tools[i].text), icon + "1.svg", icon + "2.svg",
                                             QSize(52, 48), true, 0, nullptr);
        // Added without an id, so the group assigns negative ids of its own. The tool ids 0 to 7
        // are the ones passed to CreateButton2, not those of the group.
        m_group->addButton(button);
        row->addWidget(button, 0, Qt::AlignCenter);
    }
    row->addStretch();
    m_group->buttons().first()->setChecked(true);

    const QString finish = QStringLiteral(":/document2/document2/finish.svg");
    m_notice = CreateButton(12, tr("The backup is successful, check the backup directory"), finish,
                            finish, finish, QSize(1, 24), false, Qt::ToolButtonTextBesideIcon, 8, 0,
                            this);
    if (auto *textIcon = qobject_cast<ITextIconButton *>(m_notice)) {
        textIcon->setNormalColor(Qt::white);
        textIcon->setHoverColor(Qt::white);
        textIcon->setCheckedColor(Qt::white);
    }
    m_notice->hide();
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addSpacing(int(15 * r));
    noticeRow->addWidget(m_notice, 0, Qt::AlignCenter);
    noticeRow->addStretch();

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(row, 0, 0);
    // Both rows share one grid cell and so overlap. The notice takes no space from the tools, and
    // showBackupInfo has to raise it above them.
    grid->addLayout(noticeRow, 0, 0);
    adjustSize();
    connect(m_notice, &QToolButton::clicked, this, [this] { openUrl(m_backupFolder); });
}

void IDocumentTopBar::showBackupInfo(const QString &folder)
{
    m_backupFolder = folder;
    // Tying the timer to this object drops the callback if the bar is destroyed first.
    QTimer::singleShot(noticeMs, this, [this] { m_notice->hide(); });
    m_notice->show();
    m_notice->raise();
}
