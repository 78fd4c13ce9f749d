/*
 * Builds a small modal chooser with two large buttons, for 5 and 10 seconds, and reports the
 * choice through sgTimes. setFrameVisible(true) centres the dialog and blocks in exec() until one
 * of the buttons or a call with false accepts it. Closing also accepts, so the dialog result does
 * not tell a choice from a cancel; only the signal does.
 */
#include "customui/visualizer/itimelapseframe.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ITimeButton::ITimeButton(const QString &number, QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(scaledPx(160), scaledPx(160));
    QLabel *digits = createColorLabel(number, QColor(0x33, 0x33, 0x33), uiFont(60, 75), this);
    QLabel *unit = createColorLabel(tr("S"), QColor(0x66, 0x66, 0x66), this);
    for (QLabel *label : { digits, unit }) {
        label->setAlignment(Qt::AlignCenter);
        // The labels cover the button, and without this attribute they would be the target of the
        // clicks instead of it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setStyleSheet(QStringLiteral("QToolButton{border:none;background:#DDDDDD;border-radius:%1px;}")
                      .arg(6 * IGSQUARERATE));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(digits);
    layout->addWidget(unit);
}

ITimelapseFrame::ITimelapseFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(parent)
{
    m_app = app;
    CreateUI();
    setBackgroundColor2(QColor(229, 229, 229));
}

void ITimelapseFrame::CreateUI()
{
    // The fixed size is set during construction, so setFrameVisible() can centre with width() and
    // height() before the dialog has ever been shown.
    setFixedSize(scaledPx(480), scaledPx(320));
    IIToolButton *close = CreateButton2(
        0, tr("Close"), QStringLiteral(":/title/title/grayclose.svg"),
        QSize(scaledPx(20), scaledPx(20)), Qt::ToolButtonIconOnly, QColor(0x33, 0x33, 0x33), this);
    m_five = new ITimeButton(QStringLiteral("5"), this);
    m_ten = new ITimeButton(QStringLiteral("10"), this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_five);
    row->addWidget(m_ten);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(scaledPx(10), scaledPx(10), scaledPx(10), scaledPx(50));
    layout->setSpacing(0);
    layout->addWidget(close, 0, Qt::AlignRight);
    layout->addWidget(createColorLabel(tr("Please select a delayed shooting timing time"),
                                       QColor(0x66, 0x66, 0x66), uiFont(14, 50), this),
                      0, Qt::AlignCenter);
    layout->addLayout(row);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    connect(m_five, &QToolButton::clicked, this, [this] {
        // The signal goes out before accept(), so directly connected slots run while exec() has
        // not yet returned to the caller.
        emit sgTimes(5);
        accept();
    });
    connect(m_ten, &QToolButton::clicked, this, [this] {
        emit sgTimes(10);
        accept();
    });
}

void ITimelapseFrame::setFrameVisible(const bool &visible)
{
    if (!visible) {
        accept();
        return;
    }
    // Centred on the parent where it is on screen (a page on a second monitor included).
    if (QWidget *page = parentWidget()) {
        // move() on a top-level dialog takes screen coordinates, hence the mapping. A parent
        // centre at x 960 and a dialog 480 wide give a left edge of 720.
        const QPoint centre = page->mapToGlobal(QPoint(page->width() / 2, page->height() / 2));
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    // Blocks here in its own event loop. The code after a setFrameVisible(true) call runs only
    // once the dialog has closed.
    exec();
}
