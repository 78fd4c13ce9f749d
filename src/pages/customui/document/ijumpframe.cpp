/*
 * Asks which scanner page to open and switches the main window to it. Both buttons lead to jumpTo,
 * which finds the window through mainFrame, requests the page and ends the dialog. The dialog's
 * result is accepted only when a switch was requested; closing it or finding no window gives
 * rejected.
 */
#include "customui/document/ijumpframe.h"

#include "customui/components/ipagehost.h"
#include "customui/document/idocumententry.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

IJumpFrame::IJumpFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("Scan type switch"), true, parent)
{
    m_app = app;
    CreateUI();
}

void IJumpFrame::CreateUI()
{
    const double r = IGSQUARERATE;
    const QColor text(0x33, 0x33, 0x33);
    const QColor background(0xdd, 0xdd, 0xdd);
    // Not registered: their clicks go straight to the page switch.
    m_cameraButton = new IIToolButton(0, tr("Camera Scanner"), QSize(100, 30), text, background,
                                      Qt::transparent, Qt::transparent, 0, this);
    m_bookButton = new IIToolButton(1, tr("Book Scanner"), QSize(100, 30), text, background,
                                    Qt::transparent, Qt::transparent, 0, this);

    auto *label = createColorLabel(tr("Please select the scan type."), text, uiFont(14, 50), this);
    label->setAlignment(Qt::AlignCenter);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cameraButton);
    row->addWidget(m_bookButton);
    row->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(60 * r), int((40 + 30) * r), int(60 * r), int(30 * r));
    layout->addWidget(label, 0, Qt::AlignCenter);
    layout->addSpacing(int(20 * r));
    layout->addLayout(row);
    layout->addSpacing(int(30 * r));
    adjustSize();

    connect(this, &ICustomWidget::sgClose, this, &QDialog::reject);
    connect(m_cameraButton, &QToolButton::clicked, this, [this] { jumpTo(IBaseFrame::DOCCAMERA); });
    connect(m_bookButton, &QToolButton::clicked, this, [this] { jumpTo(IBaseFrame::SCANNER); });
}

// Tries the host known for the application first, then the top-level window above the dialog's
// parent. The result is null when there is no parent or that window is no IPageHost, so callers
// must check it.
IPageHost *IJumpFrame::mainFrame() const
{
    if (IPageHost *host = IPageHost::of(m_app))
        return host;
    return parentWidget() ? qobject_cast<IPageHost *>(parentWidget()->window()) : nullptr;
}

void IJumpFrame::jumpTo(int token)
{
    // The page switch happens while the dialog is still open; it closes right after.
    IPageHost *frame = mainFrame();
    // Rejecting here closes the dialog as well, so the user is not left with buttons that lead
    // nowhere.
    if (!frame) {
        qCCritical(lcDocument) << "scan type dialog: no main window to show page" << token;
        reject();
        return;
    }
    // The token arrives as an int and is cast back unchecked, so callers must pass a valid page
    // value.
    frame->switchPage(IBaseFrame::ITOKEN(token), true);
    accept();
}
