/*
 * Builds a modal message box from a text and a button type, runs it and returns the button that
 * ended it. The static showMsg overloads all end in the one that constructs the box, calls exec()
 * and reads m_result. CreateUI lays out the message above a button row and connects each button to
 * a slot; the slot stores its answer in m_result first and then closes the dialog with accept() or
 * reject().
 */
#include "imsgbox.h"

#include "app/iappstate.h"
#include "iitoolbutton.h"
#include "kit/iglobals_ui.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

namespace {

// Button ids are the English words; the texts are their translations in this context.
const char *const kYes = QT_TRANSLATE_NOOP("IMsgBox", "Yes");
const char *const kNo = QT_TRANSLATE_NOOP("IMsgBox", "No");
const char *const kCancel = QT_TRANSLATE_NOOP("IMsgBox", "Cancel");
const char *const kOk = QT_TRANSLATE_NOOP("IMsgBox", "Ok");
const char *const kSave = QT_TRANSLATE_NOOP("IMsgBox", "Save");

} // namespace

// m_result starts as Cancel because a dialog closed without one of the button slots leaves it
// untouched.
IMsgBox::IMsgBox(const QString &text, IMsgBox::_ButtonsType buttons, const QString &title,
                 QWidget *parent)
    : ICustomWidget(title, true, parent)
    , m_message(text)
    , m_buttonsType(buttons)
    , m_result(QMessageBox::Cancel)
{
    setMoveState(true);
    setBorder(2, QColor(44, 48, 61));
    CreateUI();
}

int IMsgBox::showMsg(const QString &text, QWidget *parent)
{
    return showMsg(text, MSG_OK, appState().softwareName, parent);
}

int IMsgBox::showMsg(const QString &text, IMsgBox::_ButtonsType buttons, const QString &title,
                     QWidget *parent)
{
    IMsgBox box(text, buttons, title, parent);
    // The return value of exec() is ignored: accept() and reject() give only two outcomes, while
    // m_result tells Yes, Ok and Save apart.
    box.exec();
    return box.m_result;
}

int IMsgBox::showMsg(const QString &text, const QString &title, IMsgBox::_ButtonsType buttons,
                     QWidget *parent)
{
    // Only swaps the arguments; the button type in second place selects the overload that runs the
    // box.
    return showMsg(text, buttons, title, parent);
}

void IMsgBox::CreateUI()
{
    const double s = IGSQUARERATE;

    auto *layout = new QVBoxLayout(this);
    // The top margin is summed before truncation: at a scale of 1.25 it is int(62.5) = 62, the
    // others int(12.5) = 12.
    layout->setContentsMargins(int(10 * s), int(40 * s + 10 * s), int(10 * s), int(10 * s));

    QLabel *label = createBlackLabel(m_message, this);
    label->setFont(uiFont(12, 50));
    label->setWordWrap(true);
    label->setMinimumWidth(int(300 * s));
    label->setMaximumWidth(int(400 * s));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *messageRow = new QHBoxLayout;
    messageRow->addSpacing(int(10 * s));
    messageRow->addWidget(label);
    messageRow->addSpacing(int(10 * s));
    layout->addLayout(messageRow);
    layout->addSpacing(int(20 * s));

    auto *buttonRow = new QHBoxLayout;
    // The leading stretch takes the spare width and pushes the buttons to the right edge.
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    // Left unscaled because IIToolButton multiplies its design size by IGSQUARERATE itself;
    // scaling here too would apply the factor twice.
    const QSize size(80, 30);
    // Two transparent checked colours make the button non-checkable, and radius 0 rounds it by
    // half its height. The id stays the English word while tr() supplies the visible text.
    auto primary = [&](const char *word) {
        return new IIToolButton(QVariant(QString::fromLatin1(word)), tr(word), size, Qt::white,
                                QColor(44, 48, 61), Qt::transparent, Qt::transparent, 0, this);
    };
    auto secondary = [&](const char *word) {
        return new IIToolButton(QVariant(QString::fromLatin1(word)), tr(word), size,
                                QColor(51, 51, 51), QColor(221, 221, 221), Qt::transparent,
                                Qt::transparent, 0, this);
    };
    auto plain = [&](const char *word) {
        return new IIToolButton(QVariant(QString::fromLatin1(word)), tr(word), size, Qt::white, 7,
                                this);
    };
    // Returns the button so that the call can be nested in fitCancel.
    auto add = [&](IIToolButton *button, void (IMsgBox::*slot)()) {
        connect(button, &QToolButton::clicked, this, slot);
        buttonRow->addWidget(button);
        return button;
    };
    // A translated "Cancel" wider than the button takes exactly its text width.
    auto fitCancel = [&](IIToolButton *cancel) {
        // At scale 1 a text 95 pixels wide sets the width to 95, while one of 80 or less keeps the
        // 80 of size.
        const int textWidth = QFontMetrics(cancel->font()).horizontalAdvance(cancel->text());
        if (textWidth > 80 * s)
            cancel->setFixedWidth(textWidth);
    };

    switch (m_buttonsType) {
    case MSG_YES_NO:
        add(primary(kYes), &IMsgBox::onYes);
        add(secondary(kNo), &IMsgBox::onNo);
        break;
    case MSG_YES_NO_CANCEL:
        add(primary(kYes), &IMsgBox::onYes);
        add(secondary(kNo), &IMsgBox::onNo);
        fitCancel(add(plain(kCancel), &IMsgBox::onCancel));
        break;
    case MSG_OK_CANCEL:
        add(primary(kOk), &IMsgBox::onOK);
        fitCancel(add(secondary(kCancel), &IMsgBox::onCancel));
        break;
    case MSG_CANCEL:
        fitCancel(add(plain(kCancel), &IMsgBox::onCancel));
        break;
    case MSG_YES_NO_SAVE:
        add(primary(kYes), &IMsgBox::onYes);
        add(plain(kNo), &IMsgBox::onNo);
        add(secondary(kSave), &IMsgBox::onSave);
        break;
    case MSG_OK:
    // An unknown button type falls back to the Ok box, so the row is never empty.
    default:
        add(primary(kOk), &IMsgBox::onOK);
        break;
    }

    // Comes last, so that the size takes in the wrapped message, the buttons and a widened Cancel.
    adjustSize();
}

void IMsgBox::onYes()
{
    m_result = QMessageBox::Yes;
    accept();
}

void IMsgBox::onOK()
{
    m_result = QMessageBox::Ok;
    accept();
}

void IMsgBox::onNo()
{
    m_result = QMessageBox::No;
    reject();
}

void IMsgBox::onCancel()
{
    m_result = QMessageBox::Cancel;
    reject();
}

void IMsgBox::onSave()
{
    m_result = QMessageBox::Save;
    accept();
}
