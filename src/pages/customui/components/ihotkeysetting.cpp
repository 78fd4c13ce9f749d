/*
 * Captures a keyboard shortcut for taking photos. A read-only line edit reports left clicks, and a
 * fixed-size dialog shows the last accepted combination in a label. Each fresh key press goes
 * through shortcutText, and only a non-empty result reaches that label. The label's text is the
 * dialog's whole state: setHotkeyText fills it, hotkeyText reads it, and Confirm hands it to the
 * configure service as it stands.
 */
#include "customui/components/ihotkeysetting.h"

#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"
#include "service/iconfigureservice.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>

IHotkeyLineedit::IHotkeyLineedit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setReadOnly(true);
    setFont(uiFont(12, QFont::Normal));
    setAlignment(Qt::AlignCenter);
    setFixedHeight(int(30 * IGSQUARERATE));
    setStyleSheet(QStringLiteral("QLineEdit{border:1px solid rgb(180,180,180);border-radius:%1px;}"
                                 "QLineEdit::hover{border-color:rgb(80,80,80);}")
                      .arg(3 * IGSQUARERATE));
}

void IHotkeyLineedit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit sgClicked();
    QLineEdit::mouseReleaseEvent(event);
}

IHotkeySetting::IHotkeySetting(QWidget *parent)
    : ICustomWidget(parent)
{
    CreatUI();
    setBackgroundColor2(QColor(0, 0, 0, 220));
}

void IHotkeySetting::CreatUI()
{
    const double s = IGSQUARERATE;
    setFixedSize(int(400 * s), int(220 * s));
    QLabel *prompt = createColorLabel(tr("Please enter the new shortcut directly on the keyboard"),
                                      Qt::white, this);
    prompt->setWordWrap(true);
    m_keyLabel = new QLabel(this);
    m_keyLabel->setFont(uiFont(18, QFont::Normal));
    m_keyLabel->setAlignment(Qt::AlignCenter);
    m_keyLabel->setStyleSheet(QStringLiteral("color:white;"));
    m_keyLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    IIToolButton *confirm
        = CreateButton2(0, tr("Confirm"), QSize(100, 26), Qt::white, QColor(44, 48, 61),
                        Qt::transparent, Qt::transparent, 0, nullptr);
    IIToolButton *cancel
        = CreateButton2(1, tr("Cancel"), QSize(100, 26), QColor(51, 51, 51), QColor(221, 221, 221),
                        Qt::transparent, Qt::transparent, 0, nullptr);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addSpacing(int(20 * s));
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(QMargins(10, 10, 10, 20) * s);
    layout->addWidget(prompt);
    layout->addWidget(m_keyLabel);
    layout->addLayout(buttons);
    // QLabel ignores key presses, so they travel up to the dialog's keyPressEvent. With the focus
    // here, Space is captured as a shortcut instead of clicking a button.
    m_keyLabel->setFocus(Qt::OtherFocusReason);
    connect(this, &ICustomWidget::sgButtonClick, this, [this](bool, QVariant id) {
        if (id.toInt() == 0)
            IConfigureService::instance()->setTakephotoHotkey(m_keyLabel->text());
        accept();
    });
}

void IHotkeySetting::setHotkeyText(const QString &text)
{
    m_keyLabel->setText(text);
}

QString IHotkeySetting::hotkeyText() const
{
    return m_keyLabel->text();
}

QString IHotkeySetting::shortcutText(int key, Qt::KeyboardModifiers modifiers)
{
    // Qt numbers the digits, the letters and F1 to F12 consecutively, so range tests cover them. A
    // modifier pressed alone has a key code outside these ranges.
    const bool accepted = key == Qt::Key_Space || (key >= Qt::Key_0 && key <= Qt::Key_9)
        || (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_F1 && key <= Qt::Key_F12);
    if (!accepted)
        return QString();
    // Modifier flags use high bits that key codes leave free, so the sum keeps both: Control
    // (0x04000000) plus Key_A (0x41) gives "Ctrl+A".
    return QKeySequence(int(modifiers) + key).toString(QKeySequence::PortableText);
}

void IHotkeySetting::keyPressEvent(QKeyEvent *event)
{
    // Repeats from a held key stop here and don't reach the base class either.
    if (event->isAutoRepeat())
        return;
    const QString text = shortcutText(event->key(), event->modifiers());
    if (!text.isEmpty())
        m_keyLabel->setText(text);
    ICustomWidget::keyPressEvent(event);
}
