/*
 * Shows one row of the picture list: a selection indicator, one or two columns of thumbnail and
 * file name, and, except in mode 3, a strip of four buttons created when first shown. The name
 * field keeps the path as folder, base name and suffix, and renames the file on disk when editing
 * ends. The entry reads its paths back from these fields, so a rename needs no further signal.
 * Selection is a number, 0 for none, 1 for the whole entry, 2 and 3 for its first and second side,
 * which the setters keep in step with the indicator and the borders.
 */
#include "customui/components/iimglistitem.h"

#include "customui/components/ilistslog.h"
#include "kit/iglobals_ui.h"
#include "kit/iitoolbutton.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kFieldStyle = QStringLiteral(
    "QLineEdit{border:1px solid transparent;color:rgb(80,80,80);background-color:transparent;}"
    "QToolTip{backgroud:gray;}");
const QString kEditingStyle
    = QStringLiteral("QLineEdit{border:1px solid "
                     "black;color:black;background-color:white;}QToolTip{backgroud:gray;}");

} // namespace

// ---- rename field
// ---------------------------------------------------------------------------------

IIineEdit::IIineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    CreateUI();
}

IIineEdit::IIineEdit(const QString &path, QWidget *parent)
    : QLineEdit(parent)
{
    CreateUI();
    setFilePath(path);
}

void IIineEdit::CreateUI()
{
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setFont(uiFont(10, 50));
    setContextMenuPolicy(Qt::NoContextMenu);
    setStyleSheet(kFieldStyle);
    // Return takes the focus away, which ends a rename in progress.
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
}

QString IIineEdit::shownName() const
{
    return suffix.isEmpty() ? baseName : baseName + QLatin1Char('.') + suffix;
}

void IIineEdit::setFilePath(const QString &path)
{
    const QFileInfo info(path);
    folder = info.path();
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Splits at the last dot: "a.tar.gz" becomes "a.tar" and "gz". Without a dot the whole name is
    // the base and the suffix is empty.
    baseName = dot < 0 ? name : name.left(dot);
    suffix = dot < 0 ? QString() : name.mid(dot + 1);
    setTextx(shownName());
}

QString IIineEdit::filePath() const
{
    return folder + QLatin1Char('/') + shownName();
}

void IIineEdit::setFileName(const QString &name)
{
    baseName = name;
    setTextx(shownName());
}

void IIineEdit::setTextx(const QString &text)
{
    // The field may hold a shortened name from here on, so text() is no source for the real one;
    // baseName and suffix are. The tooltip shows the text in full.
    setText(fontMetrics().elidedText(text, Qt::ElideRight, width()));
    setCursorPosition(0);
    setToolTip(fontHtml(text, uiFont(15, 50), QColor(87, 118, 118)));
}

bool IIineEdit::isAcceptableName(const QString &name)
{
    // A slash would lead into another folder, a null character would end the path early in system
    // calls, and "." and ".." name folders.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

void IIineEdit::doRename()
{
    // Puts the full name back in place of the elided one; otherwise endRename would take the
    // shortened text as the new name.
    setText(shownName());
    setReadOnly(false);
    setStyleSheet(kEditingStyle);
    setFocus();
}

void IIineEdit::endRename()
{
    // Runs on each loss of focus; a read-only field means that no rename was started.
    if (isReadOnly())
        return;
    setReadOnly(true);
    setStyleSheet(kFieldStyle);
    // Taken while baseName still holds the old name.
    const QString oldPath = filePath();
    const QString typed = text().trimmed();
    QString name = typed;
    // The ending is not editable: whatever follows the last dot is dropped and the stored suffix
    // is put back. For "a.jpg", typing "b" or "b.png" gives "b.jpg" both times. Typing ".jpg"
    // leaves an empty name, which is why the shortened form is tested as well as the typed one.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    // A name that would leave the folder, or name nothing, is refused.
    if (isAcceptableName(typed) && isAcceptableName(name)) {
        const QString newPath = folder + QLatin1Char('/')
            + (suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix);
        // QFile::rename doesn't overwrite, so it fails when the new name is taken, and also when
        // the name is unchanged. baseName then stays as it was and the old name is shown again.
        if (QFile::rename(oldPath, newPath))
            baseName = name;
        else
            qCInfo(lcLists) << "rename refused" << oldPath << newPath;
    } else {
        qCInfo(lcLists) << "rename refused: not a file name" << typed;
    }
    // Sets the full name first, so that setTextx shortens that and not what was typed.
    setText(shownName());
    setTextx(text());
}

void IIineEdit::mousePressEvent(QMouseEvent *event)
{
    // The field takes the press before the list can see it, so the signal is what makes the entry
    // current.
    emit sgClickLineEdit();
    QLineEdit::mousePressEvent(event);
}

void IIineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Editing starts before the base class handles the double click, so that its word selection
    // falls on the full name and not on the elided text.
    doRename();
    QLineEdit::mouseDoubleClickEvent(event);
}

void IIineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
}

void IIineEdit::focusOutEvent(QFocusEvent *event)
{
    endRename();
    QLineEdit::focusOutEvent(event);
}

// ---- entry
// --------------------------------------------------------------------------------------------

IImgListItem::IImgListItem(QListWidgetItem *item, const QImage &image, const QString &path_,
                           const QImage &image2, const QString &path2_, IImgList::IMODE mode_,
                           QWidget *parent)
    : QWidget(parent)
    , path(path_)
    , pixmap(QPixmap::fromImage(image))
    , path2(path2_)
    , pixmap2(QPixmap::fromImage(image2))
    , listItem(item)
    , mode(mode_)
{
    CreateUI();
    // Mode 0 keeps the 230 by 150 size and the full set of parts from CreateUI.
    if (mode != IImgList::IMODE(0))
        applyMode();
}

void IImgListItem::CreateUI()
{
    setFixedSize(scaledPx(230), scaledPx(150));
    selectButton = new QRadioButton(this);
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so without this
    // setSelect(false) could not clear the indicator.
    selectButton->setAutoExclusive(false);
    selectButton->setStyleSheet(
        QStringLiteral(
            "QRadioButton {background-color:transparent; border:none;}"
            "QRadioButton::indicator {width:%1px;height:%1px;border-radius:%2px}"
            "QRadioButton::indicator:checked {image: url(:/document2/document2/checkbox2.svg);}"
            "QRadioButton::indicator:unchecked {image: url(:/document2/document2/checkbox1.svg);}")
            .arg(scaledPx(20))
            .arg(scaledPx(10)));

    // The label and field pointers come in by reference, so one builder fills the members of
    // either column.
    auto column
        = [this](QLabel *&label, IIineEdit *&field, const QPixmap &picture, const QString &file) {
              auto *box = new QVBoxLayout;
              label = new QLabel(this);
              label->setAlignment(Qt::AlignCenter);
              label->setStyleSheet(QStringLiteral("border:none;"));
              label->setPixmap(picture);
              field = new IIineEdit(file, this);
              connect(field, &IIineEdit::sgClickLineEdit, this, &IImgListItem::makeCurrent);
              box->addWidget(label, 0, Qt::AlignCenter);
              box->addWidget(field);
              box->addSpacing(scaledPx(5));
              return box;
          };

    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(scaledPx(10), scaledPx(5), scaledPx(10), scaledPx(5));
    main->setSpacing(0);
    main->addWidget(selectButton);
    if (mode != IImgList::IMODE(3))
        main->addSpacing(scaledPx(10));
    main->addLayout(column(imageLabel, nameEdit, pixmap, path));
    // The second column is made only here. Without it, the methods for the second file do nothing
    // or return empty values.
    if (!path2.isEmpty()) {
        main->addSpacing(scaledPx(6));
        main->addLayout(column(imageLabel2, nameEdit2, pixmap2, path2));
    }
    if (mode != IImgList::IMODE(3)) {
        // The four buttons show only on the current entry: made when first shown, so that a
        // long list builds quickly.
        buttonHolder = new QWidget(this);
        auto *buttons = new QVBoxLayout(buttonHolder);
        buttons->setContentsMargins(0, scaledPx(15), 0, scaledPx(15));
        buttonHolder->setFixedWidth(scaledPx(20));
        main->addSpacing(scaledPx(10));
        main->addWidget(buttonHolder);
    }
    adjustSize();
    if (buttonHolder) {
        // Fixes the strip at the size it has now, so that adding the buttons later doesn't resize
        // it.
        buttonHolder->setFixedSize(buttonHolder->size());
        buttonHolder->hide();
    }
    connect(selectButton, &QRadioButton::clicked, this, [this] {
        // A radio button alone in its entry: a click on a checked indicator keeps it checked
        // and selects the whole entry.
        setSelect(true);
        // Only a click by the user is reported; the setters emit nothing, so the list sends its
        // own signals after changing entries.
        emit sgSelectChange(true);
    });
}

void IImgListItem::applyMode()
{
    // Mode 1 keeps the name without pictures, mode 2 the pictures without names, and mode 3 drops
    // the indicator. The fixed sizes have to match IImgList::rowSize.
    switch (int(mode)) {
    case 1:
        imageLabel->hide();
        if (imageLabel2)
            imageLabel2->hide();
        setFixedSize(scaledPx(200), scaledPx(50));
        break;
    case 2:
        nameEdit->hide();
        if (nameEdit2)
            nameEdit2->hide();
        setFixedSize(scaledPx(200), scaledPx(100));
        break;
    case 3:
        selectButton->hide();
        setFixedSize(scaledPx(180), scaledPx(135));
        break;
    default:
        setFixedSize(sizeHint());
        break;
    }
}

void IImgListItem::makeCurrent()
{
    // listWidget() is null for an item that is not in a list. Otherwise this reaches the list's
    // slCurrentItemChanged.
    if (listItem && listItem->listWidget())
        listItem->listWidget()->setCurrentItem(listItem);
}

void IImgListItem::setBorders(bool first, bool second)
{
    const QString on = QStringLiteral("border:2px solid #666666;");
    const QString off = QStringLiteral("border:none;");
    imageLabel->setStyleSheet(first ? on : off);
    if (imageLabel2)
        imageLabel2->setStyleSheet(second ? on : off);
}

void IImgListItem::setSelect(const bool &select)
{
    // setChecked doesn't emit clicked, so the handler connected in CreateUI isn't entered again.
    selectButton->setChecked(select);
    state = select ? 1 : 0;
    setBorders(select, select);
}

void IImgListItem::setSelectLeft(const bool &select)
{
    // Turning the side off clears the whole entry, and so does asking for a side of a single
    // picture. setSelectRight follows the same rule.
    if (!select || !isTowFile()) {
        setSelect(false);
        return;
    }
    selectButton->setChecked(true);
    state = 2;
    setBorders(true, false);
}

void IImgListItem::setSelectRight(const bool &select)
{
    if (!select || !isTowFile()) {
        setSelect(false);
        return;
    }
    selectButton->setChecked(true);
    state = 3;
    setBorders(false, true);
}

bool IImgListItem::isSelect() const
{
    return selectButton->isChecked();
}

bool IImgListItem::isBookImage() const
{
    // Looks at the first file only, and the marker may stand anywhere in its path.
    return path.contains(QLatin1String("-l")) || path.contains(QLatin1String("-r"));
}

QStringList IImgListItem::selectFilePath()
{
    // A selected entry gives exactly two strings. In state 3 the second file comes first, so the
    // position doesn't tell the side.
    switch (state) {
    case 1:
        return { filePath(), filePath2() };
    case 2:
        return { filePath(), QString() };
    case 3:
        return { filePath2(), QString() };
    default:
        return {};
    }
}

void IImgListItem::setFilePath(const QString &file)
{
    path = file;
    nameEdit->setFilePath(file);
    const int side = scaledPx(150);
    // The two pictures of a pair share the width: at a scale of 1 each is loaded for 75 by 150, a
    // single one for 150 by 150.
    pixmap = QPixmap::fromImage(loadLocalImage(file, QSize(isTowFile() ? side / 2 : side, side)));
    imageLabel->setPixmap(pixmap);
}

QString IImgListItem::filePath()
{
    // The field knows about renames, so the member is refreshed from it on each call.
    path = nameEdit->filePath();
    return path;
}

void IImgListItem::setFileName(const QString &name)
{
    nameEdit->setFileName(name);
}

QString IImgListItem::fileName() const
{
    return nameEdit->fileName();
}

void IImgListItem::setThumbnail(const QImage &image)
{
    pixmap = QPixmap::fromImage(image);
    imageLabel->setPixmap(pixmap);
}

void IImgListItem::setFilePath2(const QString &file)
{
    // An entry built for one picture ignores a second path; IImgList::replaceCurrentItemx gives
    // such a row a new widget.
    if (!nameEdit2)
        return;
    path2 = file;
    nameEdit2->setFilePath(file);
    const int side = scaledPx(150);
    pixmap2 = QPixmap::fromImage(loadLocalImage(file, QSize(side / 2, side)));
    imageLabel2->setPixmap(pixmap2);
}

QString IImgListItem::filePath2()
{
    if (!nameEdit2)
        return QString();
    path2 = nameEdit2->filePath();
    return path2;
}

void IImgListItem::setFileName2(const QString &name)
{
    if (nameEdit2)
        nameEdit2->setFileName(name);
}

QString IImgListItem::fileName2() const
{
    return nameEdit2 ? nameEdit2->fileName() : QString();
}

QImage IImgListItem::thumbnail2() const
{
    return imageLabel2 ? pixmap2.toImage() : QImage();
}

void IImgListItem::setThumbnail2(const QImage &image)
{
    if (!imageLabel2)
        return;
    pixmap2 = QPixmap::fromImage(image);
    imageLabel2->setPixmap(pixmap2);
}

void IImgListItem::doRename()
{
    nameEdit->doRename();
}

void IImgListItem::createButtons()
{
    // replaceScanButton is the first one created, so a non-null value means that the set exists
    // already.
    if (!buttonHolder || replaceScanButton)
        return;
    const QStringList texts = { tr("Replacement Scan"), tr("Scan Insertion"),
                                tr("File Replacement"), tr("File Insertion") };
    const QStringList icons = { QStringLiteral("scannerReplace"), QStringLiteral("scannerInsert"),
                                QStringLiteral("fileReplace"), QStringLiteral("fileInsert") };
    // The texts, icons and targets share one order, and the index becomes the button's id: 2 is
    // File Replacement in all three. Reordering them changes the ids the buttons are built with.
    IIToolButton **targets[]
        = { &replaceScanButton, &insertScanButton, &replaceFileButton, &insertFileButton };
    for (int id = 0; id < 4; ++id) {
        auto *button = new IIToolButton(
            id, texts[id], QStringLiteral(":/document2/document2/%1.svg").arg(icons[id]),
            QSize(20, 20), Qt::ToolButtonIconOnly, QColor(0x33, 0x33, 0x33), buttonHolder);
        *targets[id] = button;
        // Applies a state that setButtonsEnabled may have stored before the buttons existed.
        button->setEnabled(buttonsEnabled);
        buttonHolder->layout()->addWidget(button);
        connect(button, &IIToolButton::sgButtonClick, this, &IImgListItem::sgButtonClick);
    }
}

void IImgListItem::setButtonsVisible(const bool &visible)
{
    if (!buttonHolder)
        return;
    if (visible)
        createButtons();
    buttonHolder->setVisible(visible);
}

void IImgListItem::setButtonsEnabled(const bool &enabled)
{
    // In mode 3 there is no strip, and the indicator and name fields keep their state too.
    if (!buttonHolder)
        return;
    buttonsEnabled = enabled;
    selectButton->setEnabled(enabled);
    nameEdit->setEnabled(enabled);
    if (nameEdit2)
        nameEdit2->setEnabled(enabled);
    // The pointers are null until the entry has shown its buttons once; createButtons then uses
    // the stored buttonsEnabled.
    for (IIToolButton *button :
         { replaceScanButton, insertScanButton, replaceFileButton, insertFileButton })
        if (button)
            button->setEnabled(enabled);
}
