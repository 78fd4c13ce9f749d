/*
 * Builds the modal settings dialog: a column of tabs on the left and a stack of pages on the
 * right. The choice buttons share one range of ids: newButton creates them, button(id) finds them
 * again to set their state, and slButtonClicked turns a clicked id into a setting. Buttons,
 * quality slider and DPI field write to IConfigureService as they change, with no apply step,
 * while a new language is stored only after the user agrees to a restart. setFrameVisible
 * refreshes some of the controls from the settings and then blocks in exec() until the dialog
 * closes.
 */
#include "customui/components/isettingframe.h"

#include "app/iappstate.h"
#include "app/ilogcategories.h"
#include "customui/components/ihotkeysetting.h"
#include "customui/components/ipagehost.h"
#include "customui/components/islider.h"
#include "kit/iglobals_ui.h"
#include "kit/ikitapplication.h"
#include "kit/itexticonbutton.h"
#include "service/iconfigureservice.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// A row of widgets ending with a stretch; an indented row starts with a spacing of 20.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets, bool indented, bool stretch = true)
{
    auto *layout = new QHBoxLayout;
    if (indented)
        layout->addSpacing(int(20 * IGSQUARERATE));
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    if (stretch)
        layout->addStretch();
    return layout;
}

QLabel *sectionLabel(const QString &text)
{
    return createColorLabel(text, QColor(153, 153, 153), nullptr);
}

QLabel *darkLabel(const QString &text)
{
    return createColorLabel(text, QColor(51, 51, 51), nullptr);
}

// Position in these lists decides the id: id 8 is photo format 2 and id 12 is video format 2.
// Indexes 0 to 3 are read with at(), so both lists need at least four entries.
const QStringList &kPhotoFormats = IConfigureService::photoFormats(); // ids 6-9
const QStringList &kVideoFormats = IConfigureService::videoFormats(); // ids 10-13

} // namespace

ISettingFrame::ISettingFrame(IKitApplication *app, QWidget *parent)
    : ICustomWidget(tr("Global Settings"), true, parent)
{
    m_app = app;
    CreateUI();
    setMoveState(true);
}

void ISettingFrame::alignLabelColumn(const QList<QLabel *> &labels)
{
    // Labels in separate rows share no layout column, so they all get the width of the widest one:
    // hints of 40, 75 and 60 give 75 for each. The texts must be set before the call, because the
    // size hints depend on them.
    int widest = 0;
    for (QLabel *label : labels)
        widest = qMax(widest, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setFixedWidth(widest);
}

QToolButton *ISettingFrame::tab(int index) const
{
    // value() gives null for an index without a tab, where at() would assert.
    return m_tabs.value(index);
}

IPageHost *ISettingFrame::mainFrame() const
{
    // The application's main window comes first and the parent widget is the fallback. The result
    // is null when neither is a page host, so callers have to check it.
    if (IPageHost *host = IPageHost::of(m_app))
        return host;
    return qobject_cast<IPageHost *>(parentWidget());
}

int ISettingFrame::ask(const QString &text, IMsgBox::_ButtonsType buttons)
{
    // A function set in askUser answers in place of the message box. Its result has to use the
    // same codes, since slCurrentIndexChanged compares it with QMessageBox::Ok.
    if (askUser)
        return askUser(text, buttons);
    return IMsgBox::showMsg(text, buttons, appState().softwareName, this);
}

void ISettingFrame::CreateUI()
{
    const double s = IGSQUARERATE;
    auto *tabs = new QButtonGroup(this);
    tabs->setExclusive(true);
    auto *left = new QWidget(this);
    // The style sheet selects by this object name, so the background and the rounded corner apply
    // to the column itself and not to the widgets inside it.
    left->setObjectName(QStringLiteral("settingFrameLeftwidget"));
    left->setStyleSheet(QStringLiteral("QWidget#settingFrameLeftwidget{background-color:white;"
                                       "border-bottom-left-radius:%1px;}")
                            .arg(8 * s));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addSpacing(int(10 * s));
    // The index ties a tab to its page, so this order has to match the addWidget() calls below:
    // tab 2, Storage, shows the third widget added. Moving an entry here means moving its page
    // too.
    const QStringList names
        = { tr("General"), tr("Format"), tr("Storage"), tr("Watermark"), tr("Hotkey") };
    m_stack = new QStackedWidget(this);
    for (int i = 0; i < names.size(); ++i) {
        QToolButton *button = newButton(names.at(i));
        tabs->addButton(button, i);
        leftLayout->addWidget(button);
        m_tabs << button;
        connect(button, &QToolButton::clicked, this, [this, i] {
            m_stack->setCurrentIndex(i);
            m_tabs.at(i)->setChecked(true);
        });
    }
    leftLayout->addStretch();
    // The pages are created without a parent; addWidget() hands each one to the stack, which then
    // owns it.
    m_stack->addWidget(CreateAboutWidget());
    m_stack->addWidget(CreateFormatWidget());
    m_stack->addWidget(CreateStorageWidget());
    m_stack->addWidget(CreateWatermarkWidget());
    m_stack->addWidget(CreateHotkeyWidget());
    // setChecked() emits no clicked(), so the handler above does not run here. The stack already
    // shows page 0, because the first widget added becomes the current one.
    m_tabs.first()->setChecked(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, int(40 * s), 0, 0);
    layout->setSpacing(0);
    layout->addWidget(left);
    layout->addWidget(m_stack);
    adjustSize();
    connect(this, &ICustomWidget::sgClose, this, &ISettingFrame::applyNaming);
}

QToolButton *ISettingFrame::newButton(const QString &text)
{
    auto *button = new QToolButton(this);
    button->setText(text);
    button->setFont(uiFont(12, QFont::Normal));
    button->setFixedSize(int(130 * IGSQUARERATE), int(35 * IGSQUARERATE));
    button->setCheckable(true);
    const QColor tint(242, 242, 242);
    // The inner arg() chain builds the translucent hover colour rgba(242,242,242,200), while
    // name() gives the opaque #f2f2f2 for the checked tab. The outer arg() takes both strings in
    // one call and fills %1 and %2 in a single pass.
    button->setStyleSheet(
        QStringLiteral("QToolButton{border:none;color:#666666;background-color:transparent;}"
                       "QToolButton:hover{background-color:%1}"
                       "QToolButton:checked{background-color:%2;color:#000000;}")
            .arg(QStringLiteral("rgba(%1,%2,%3,200)")
                     .arg(tint.red())
                     .arg(tint.green())
                     .arg(tint.blue()),
                 tint.name()));
    return button;
}

IIToolButton *ISettingFrame::newButton(QVariant id, const QString &text, const QSize &size)
{
    IIToolButton *button = CreateButton(id, text, QStringLiteral(":/utils/utils/radio1.svg"),
                                        QStringLiteral(":/utils/utils/radio1.svg"),
                                        QStringLiteral(":/utils/utils/radio2.svg"), size, true,
                                        Qt::ToolButtonTextBesideIcon, 8, 16, this);
    // The text gets the same colour in all three states, so the icon is what marks the choice.
    if (auto *textIcon = qobject_cast<ITextIconButton *>(button)) {
        textIcon->setNormalColor(QColor(51, 51, 51));
        textIcon->setHoverColor(QColor(51, 51, 51));
        textIcon->setCheckedColor(QColor(51, 51, 51));
    }
    // slButtonClicked identifies its caller through sender(), so it has to be reached by a signal
    // like this one and not by a plain call.
    connect(button, &IIToolButton::sgButtonClick, this, &ISettingFrame::slButtonClicked);
    return button;
}

// ---- General ------------------------------------------------------------------------------

QWidget *ISettingFrame::CreateAboutWidget()
{
    auto *page = new QWidget;
    QComboBox *languages
        = createComboBox({}, 25, uiFont(12, QFont::Normal), 25, uiFont(12, QFont::Normal), page);
    languages->setObjectName(QStringLiteral("languageBox"));
    languages->setMinimumWidth(int(150 * IGSQUARERATE));
    for (const auto &language : appState().languages) {
        // The visible name is the item's text and the language id its user data;
        // slCurrentIndexChanged reads the id back with currentData().
        languages->addItem(language.second, language.first);
        languages->setItemData(languages->count() - 1, QColor(100, 100, 100), Qt::ForegroundRole);
        if (language.first == appSettings().langId)
            languages->setCurrentIndex(languages->count() - 1);
    }
    // Connected only after the box is filled and the stored language selected. Connected earlier,
    // those index changes would run the slot while the page is still being built.
    connect(languages, SIGNAL(currentIndexChanged(int)), this, SLOT(slCurrentIndexChanged(int)));

    const QSize size(100, 22);
    // A QButtonGroup is exclusive by default, so checking one choice unchecks the others in its
    // group.
    auto *sound = new QButtonGroup(this);
    sound->addButton(newButton(1, tr("Not play"), size));
    sound->addButton(newButton(2, tr("Play"), size));
    button(appSettings().takePhotoSound ? 2 : 1)->setChecked(true);
    auto *backup = new QButtonGroup(this);
    backup->addButton(newButton(3, tr("Ask every time before editing"), size));
    backup->addButton(newButton(4, tr("Automatic backup by default"), size));
    backup->addButton(newButton(5, tr("No backup by default"), size));
    // Settings 0 to 2 map to ids 3 to 5, so 1 checks button 4. Any other value leaves all three
    // unchecked.
    if (appSettings().backupPhoto >= 0 && appSettings().backupPhoto <= 2)
        button(3 + appSettings().backupPhoto)->setChecked(true);

    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(int(10 * IGSQUARERATE));
    layout->setContentsMargins(QMargins(20, 20, 20, 20) * IGSQUARERATE);
    layout->addLayout(row({ sectionLabel(tr("About")) }, false));
    layout->addLayout(
        row({ darkLabel(tr("Software name:")), darkLabel(appState().softwareName) }, true));
    layout->addLayout(
        row({ darkLabel(tr("Software version:")), darkLabel(appState().softwareVersion) }, true));
    layout->addSpacing(int(10 * IGSQUARERATE));
    layout->addLayout(row({ sectionLabel(tr("Language settings")) }, false));
    layout->addLayout(row({ languages }, true));
    layout->addSpacing(int(10 * IGSQUARERATE));
    layout->addLayout(row({ sectionLabel(tr("Scanning sound")) }, false));
    layout->addLayout(row({ button(1), button(2) }, true));
    layout->addSpacing(int(10 * IGSQUARERATE));
    layout->addLayout(row({ sectionLabel(tr("Image editing backup settings")) }, false));
    layout->addLayout(row({ button(3), button(4), button(5) }, true));
    layout->addStretch();
    return page;
}

void ISettingFrame::slCurrentIndexChanged(int)
{
    auto *box = qobject_cast<QComboBox *>(sender());
    if (!box)
        return;
    const QString id = box->currentData().toString();
    // Also ends the second call that the setCurrentIndex() at the bottom causes: the box is then
    // back on the stored language, so the user is not asked again.
    if (id == appSettings().langId)
        return;
    if (ask(tr("Restart the software, to activate the language setting."), IMsgBox::MSG_OK_CANCEL)
        == QMessageBox::Ok) {
        // The language is stored and the restart requested before anything closes. mid(1) drops
        // the program name, so only the real arguments are passed on.
        IConfigureService::instance()->setLang(id);
        accept();
        // The new instance starts only once this one has released the single-instance lock:
        // main() carries the request out after the application object is gone.
        IKitApplication::requestRestart(QCoreApplication::arguments().mid(1));
        // Closing the host window ends the program by its normal path; without a host the event
        // loop is told to quit directly.
        if (IPageHost *frame = mainFrame())
            frame->close();
        else
            QCoreApplication::quit();
        return;
    }
    // The user declined, so the box returns to the language that is still stored.
    const int current = box->findData(appSettings().langId, Qt::UserRole,
                                      Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (current >= 0)
        box->setCurrentIndex(current);
}

// ---- Format -------------------------------------------------------------------------------

QWidget *ISettingFrame::CreateFormatWidget()
{
    auto *page = new QWidget;
    const QSize size(100, 22);
    auto *photo = new QButtonGroup(this);
    auto *video = new QButtonGroup(this);
    // One pass creates both rows: i = 2 makes photo button 8 and video button 12.
    for (int i = 0; i < 4; ++i) {
        photo->addButton(newButton(6 + i, kPhotoFormats.at(i), size));
        video->addButton(newButton(10 + i, kVideoFormats.at(i), size));
    }
    // The first exact match; else the first button, the setting keeping its value.
    button(6 + qMax(0, kPhotoFormats.indexOf(appSettings().photoFormat)))->setChecked(true);
    // indexOf() gives -1 for an unlisted format, which qMax() raises to 0, so button 10 is
    // checked; index 3 checks button 13.
    button(10 + qMax(0, kVideoFormats.indexOf(appSettings().videoFormat)))->setChecked(true);

    m_qualitySlider = new ICustomSlider(Qt::Horizontal, 1, nullptr);
    m_qualitySlider->setCustomStyle(2, 12, 5, QColor(102, 102, 102), QColor(221, 221, 221), false);
    m_qualitySlider->setRange(1, 100);
    // The stored quality is set before the handler is connected, so loading it neither writes the
    // setting back nor touches the presets.
    m_qualitySlider->setValue(appSettings().jpegQuality, true, true);
    connect(m_qualitySlider, &ICustomSlider::sgValueChanged, this, [this](int value) {
        IConfigureService::instance()->set(&ISettings::jpegQuality, value);
        // Any change of the slider clears the presets, since the new value need not match one of
        // them. A preset click therefore has to check its button after moving the slider.
        controlCompressButton(0);
    });
    // The presets are in no button group, because none of them is checked for a value in between;
    // controlCompressButton keeps at most one checked.
    newButton(14, tr("Low"), size);
    newButton(15, tr("Medium"), size);
    newButton(16, tr("Best"), size);
    // Only exact values select a preset: 100 is Best, 50 Medium and 1 Low. A quality of 75 gives
    // 0, so no preset is checked.
    controlCompressButton(appSettings().jpegQuality == 100      ? 3
                              : appSettings().jpegQuality == 50 ? 2
                              : appSettings().jpegQuality == 1  ? 1
                                                                : 0);

    m_dpiEdit = createLineEdit(QString::number(appSettings().dpi), nullptr);
    m_dpiEdit->setMaxLength(3);
    m_dpiEdit->setAlignment(Qt::AlignCenter);
    m_dpiEdit->setFixedSize(int(60 * IGSQUARERATE), int(26 * IGSQUARERATE));
    m_dpiEdit->setValidator(new QIntValidator(1, 999, this));
    m_dpiEdit->setStyleSheet(
        QStringLiteral("border:1px solid gray;color:rgb(100,100,100);border-radius:%1px;")
            .arg(2 * IGSQUARERATE));
    // The setting follows each keystroke, not the end of the edit: typing 300 into an empty field
    // stores 3, then 30, then 300.
    connect(m_dpiEdit, &QLineEdit::textChanged, this, [](const QString &text) {
        // An emptied field stores nothing: 0 dpi would go into every following picture.
        if (!text.isEmpty())
            IConfigureService::instance()->set(&ISettings::dpi, text.toInt());
    });

    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(int(10 * IGSQUARERATE));
    layout->setContentsMargins(QMargins(20, 20, 20, 20) * IGSQUARERATE);
    layout->addLayout(row({ sectionLabel(QStringLiteral("DPI")) }, false));
    layout->addLayout(row({ darkLabel(tr("Value:")), m_dpiEdit }, true));
    layout->addSpacing(int(10 * IGSQUARERATE));
    layout->addLayout(row({ sectionLabel(tr("Image format settings")) }, false));
    layout->addLayout(row({ button(6), button(7), button(8), button(9) }, true));
    layout->addSpacing(int(10 * IGSQUARERATE));
    layout->addLayout(row({ sectionLabel(tr("Video format settings")) }, false));
    layout->addLayout(row({ button(10), button(11), button(12), button(13) }, true));
    layout->addSpacing(int(10 * IGSQUARERATE));
    layout->addLayout(row({ sectionLabel(tr("MJPG Compression ratio")) }, false));
    layout->addLayout(row({ button(14), button(15), button(16) }, true));
    layout->addLayout(
        row({ createBlackLabel(tr("Compression ratio:"), nullptr), m_qualitySlider }, true));
    layout->addStretch();
    return page;
}

void ISettingFrame::controlCompressButton(const int &k)
{
    // k = 1 to 3 checks that preset and unchecks the other two, 0 unchecks all three, and anything
    // else is ignored. Preset i has id 13 + i, so k = 2 checks button 15.
    if (k < 0 || k > 3)
        return;
    for (int i = 1; i <= 3; ++i) {
        if (IIToolButton *preset = button(13 + i))
            preset->setChecked(i == k);
    }
}

void ISettingFrame::slButtonClicked(bool checked, QVariant id)
{
    // Without an ITextIconButton as sender, as in a direct call, nothing is stored.
    if (!qobject_cast<ITextIconButton *>(sender()))
        return;
    const int value = id.toInt();
    // For the grouped choices the id alone carries the new value, so checked is ignored; only the
    // on/off option 17 reads it.
    switch (value) {
    case 1:
    case 2:
        IConfigureService::instance()->set(&ISettings::takePhotoSound, value == 2);
        break;
    case 3:
    case 4:
    case 5:
        // Reverses the mapping used when the page is built: ids 3, 4 and 5 store 0, 1 and 2.
        IConfigureService::instance()->set(&ISettings::backupPhoto, value - 3);
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        IConfigureService::instance()->set(&ISettings::photoFormat, kPhotoFormats.at(value - 6));
        break;
    case 10:
    case 11:
    case 12:
    case 13:
        IConfigureService::instance()->set(&ISettings::videoFormat, kVideoFormats.at(value - 10));
        break;
    case 14:
    case 15:
    case 16:
        // The ids 14, 15 and 16 ask for 0, 50 and 100; the slider's range starts at 1, the value
        // CreateFormatWidget matches with Low. The slider moves first because its change handler
        // clears the presets, and the clicked one is checked afterwards: id 15 gives k = 2. In the
        // opposite order the check mark would be lost.
        m_qualitySlider->setValue((value - 14) * 50, true, true);
        controlCompressButton(value - 13);
        break;
    case 17:
        IConfigureService::instance()->set(&ISettings::createFolderByDate, checked);
        break;
    default:
        break;
    }
}

// ---- Hotkey -------------------------------------------------------------------------------

QWidget *ISettingFrame::CreateHotkeyWidget()
{
    auto *page = new QWidget;
    m_hotkeyEdit = new IHotkeyLineedit(appSettings().takePhotoHotkey, nullptr);
    auto *line = new QHBoxLayout;
    line->addWidget(createBlackLabel(tr("Scan"), nullptr));
    line->addSpacing(int(60 * IGSQUARERATE));
    line->addWidget(m_hotkeyEdit);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(100, 40, 100, 40);
    layout->setSpacing(10);
    layout->addLayout(line);
    layout->addStretch();
    // With a direct connection captureHotkey, including its modal dialog, runs inside the
    // emission, so the field's sgClicked emission returns only after that dialog has closed.
    connect(m_hotkeyEdit, &IHotkeyLineedit::sgClicked, this, &ISettingFrame::captureHotkey,
            Qt::DirectConnection);
    return page;
}

void ISettingFrame::captureHotkey()
{
    // Created on the first use and then kept as a child of this dialog, so each later call has to
    // load the current hotkey again before exec().
    if (!m_hotkeySetting)
        m_hotkeySetting = new IHotkeySetting(this);
    m_hotkeySetting->setHotkeyText(appSettings().takePhotoHotkey);
    m_hotkeySetting->exec();
    // The field is read back from the settings whatever the dialog returned, so it shows the
    // hotkey actually stored.
    m_hotkeyEdit->setText(appSettings().takePhotoHotkey);
}

// ---- opening ------------------------------------------------------------------------------

void ISettingFrame::setFrameVisible(const bool &visible)
{
    // Hiding ends a running exec() through accept(); showing blocks until the dialog closes.
    if (!visible) {
        accept();
        return;
    }
    // The dialog opens on the first page each time. Checking the tab emits no clicked(), so the
    // stack has to be switched separately.
    m_tabs.first()->setChecked(true);
    m_stack->setCurrentIndex(0);
    // Settings may have changed since the pages were built, so the document folder and the backup
    // choice are read again. m_folderEdits needs at least three entries here.
    m_folderEdits[2]->setText(appSettings().documentPath);
    QList<IIToolButton *> backups = { button(3), button(4), button(5) };
    if (QButtonGroup *group = backups.first()->group()) {
        // An exclusive group does not let its checked button be unchecked directly. Exclusivity is
        // lifted for the loop so that each button can follow the setting, even when backupPhoto is
        // outside 0 to 2 and none should be checked, and is restored afterwards for the user's
        // clicks.
        group->setExclusive(false);
        for (int i = 0; i < 3; ++i)
            backups[i]->setChecked(i == appSettings().backupPhoto);
        group->setExclusive(true);
    }
    // Centres the dialog over the parent's top-level window: a window at x = 100 and 1000 wide
    // puts a dialog 600 wide at 100 + 400 / 2 = 300. Without a parent, no position is set here.
    if (QWidget *parent = parentWidget()) {
        QWidget *window = parent->window();
        move(window->pos().x() + (window->width() - width()) / 2,
             window->pos().y() + (window->height() - height()) / 2);
    }
    exec();
}
