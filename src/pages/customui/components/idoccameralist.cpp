/*
 * Shows captures and files as a column of square icons that can be checked, opened, removed and
 * listed as paths. Each row is a list item carrying an entry widget, which holds the paths and
 * pictures; the methods reach it through entry() and skip rows without one. Selection exists
 * twice, as Qt's highlight on the item and as the check mark on the widget: the check mark is the
 * one that counts, and setSelectedItem() brings both into line. Clicks pass through a short wait
 * so that a double click opens an entry without toggling it. The item pointers kept between events
 * have to be cleared before their item is deleted.
 */
#include "customui/components/idoccameralist.h"

#include "app/iappstate.h"
#include "customui/components/ilistslog.h"
#include "kit/iglobals_ui.h"
#include "kit/imsgbox.h"
#include "kit/iroundedmask.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>

Q_LOGGING_CATEGORY(lcLists, "pallarix.lists")

namespace {

// Indexed by ItemType, so the order must match PdfItem (0) to VideoItem (4).
const char *const kKindIcons[] = {
    ":/utils/utils/pdf.svg", ":/utils/utils/docx.svg",  ":/utils/utils/xlsx.svg",
    ":/utils/utils/txt.svg", ":/utils/utils/video.svg",
};

QByteArray csvField(QString text)
{
    // Spreadsheet programs read a field that starts with one of these characters as a formula; the
    // apostrophe keeps it text. For example =A"1 becomes '=A"1, then '=A""1 once the quotes are
    // doubled, and is written as "'=A""1".
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return '"' + text.toUtf8() + '"';
}

} // namespace

// ---- entry widget -----------------------------------------------------------------------------

IDoccameraListItem::IDoccameraListItem(QListWidgetItem *item, const QString &path_,
                                       const QImage &thumbnail, const QString &path2_,
                                       const QImage &thumbnail2, QWidget *parent)
    : QWidget(parent)
    , listItem(item)
    , path(path_)
    , path2(path2_)
    , pixmap(QPixmap::fromImage(thumbnail))
    , pixmap2(QPixmap::fromImage(thumbnail2))
{
    // The same formula as IDoccameraList::squareSize(); change both together, or the entry no
    // longer fits its grid cell. At scale 1 the cell is 140 (120 for simplified Chinese) and the
    // entry 136 (116). The 4 units taken off equal two of the 2-unit borders in the list's style
    // sheet.
    const int c = int(std::lround((isSimplifiedChinese() ? 120 : 140) * IGSQUARERATE));
    const int side = int(c - 4 * IGSQUARERATE);
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    imageLabel = new QLabel(this);
    imageLabel->setAlignment(Qt::AlignCenter);
    // Whether the entry is a pair depends on the second path alone, so a pair whose second
    // thumbnail is null still gets two labels, one of them blank.
    if (isTowFile()) {
        const QSize half(side / 2, side);
        layout->setContentsMargins(scaledPx(2), 0, scaledPx(2), 0);
        imageLabel2 = new QLabel(this);
        imageLabel2->setAlignment(Qt::AlignCenter);
        if (!pixmap.isNull())
            imageLabel->setPixmap(
                pixmap.scaled(half, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        if (!pixmap2.isNull())
            imageLabel2->setPixmap(
                pixmap2.scaled(half, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        layout->addWidget(imageLabel);
        layout->addSpacing(scaledPx(2));
        layout->addWidget(imageLabel2);
    } else {
        layout->setContentsMargins(0, 0, 0, 0);
        imageLabel->setFixedSize(side, side);
        if (!pixmap.isNull())
            imageLabel->setPixmap(
                pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        layout->addWidget(imageLabel);
    }

    // A child of the first picture's label and in no layout, so it floats over the picture. On a
    // pair it sits on the first one.
    checkButton = new QToolButton(imageLabel);
    checkButton->setIcon(QIcon(QStringLiteral(":/doccamera/doccamera/selected.svg")));
    checkButton->setIconSize(QSize(scaledPx(20), scaledPx(20)));
    checkButton->setStyleSheet(QStringLiteral("border:none;"));
    checkButton->move(scaledPx(5), scaledPx(5));
    checkButton->hide();
}

bool IDoccameraListItem::isSelected() const
{
    // isHidden() reports only the button's own hide state. isVisible() would also be false while
    // the list or its window isn't shown, and the selection would seem lost.
    return !checkButton->isHidden();
}

void IDoccameraListItem::setSelectedItem(bool selected)
{
    checkButton->setVisible(selected);
}

// ---- list ---------------------------------------------------------------------------------------

IDoccameraList::IDoccameraList(QWidget *parent)
    : QListWidget(parent)
{
    CreateUI();
    // With no entries yet, the limit of at least 1 makes the empty list one row high.
    setItemCounts(1, false);
}

int IDoccameraList::squareSize() const
{
    return int(std::lround((isSimplifiedChinese() ? 120 : 140) * IGSQUARERATE));
}

void IDoccameraList::CreateUI()
{
    const double s = IGSQUARERATE;
    const int c = squareSize();
    setFixedWidth(c);
    // The row pitch is the square plus a gap of 5 units; setItemCounts() counts on the same pitch
    // for the height.
    setGridSize(QSize(c, int(5 * s + c)));
    setViewMode(QListView::ListMode);
    // In this mode Qt toggles the highlight by itself on a press. The check mark follows later,
    // from slTimeout().
    setSelectionMode(QAbstractItemView::MultiSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(
        QStringLiteral(
            "QListWidget{border:none;background-color:transparent;outline:0px;}"
            "QListWidget::Item{background:rgba(0,0,0,127);border: %1px solid "
            "gray;border-radius:%2px;}"
            "QListWidget::Item:hover{background:rgba(0,0,0,204);border: %1px solid "
            "rgb(200,200,200);}"
            "QListWidget::Item:selected{background:rgba(0,0,0,204);border: %1px solid white;}")
            .arg(2 * s)
            .arg(int(8 * s)));

    const QList<QPair<QString, int>> actions = {
        { tr("Open"), 0 },   { tr("Open directory"), 1 }, { tr("Select All"), 2 },
        { tr("Invert"), 3 }, { tr("Delete"), 4 },         { tr("Clear"), 5 },
    };
    menu = new QMenu(this);
    for (const auto &a : actions) {
        auto *action = new QAction(a.first, this);
        // contextMenuEvent() chooses the command by this number, so texts can be translated or
        // reordered freely, but a changed number needs a matching case there.
        action->setProperty("flag", a.second);
        if (a.second == 0)
            openAction = action;
        if (a.second == 1)
            openDirAction = action;
        if (a.second == 2)
            menu->addSeparator();
        menu->addAction(action);
    }
    menu->setFont(uiFont(12, 50));
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint
                         | Qt::NoDropShadowWindowHint);
    new IRoundedMask(menu, 8 * s);
    menu->setStyleSheet(
        QStringLiteral(
            "QMenu{background:rgba(0,5,22,0.6);border-radius:%1px;padding:%2px %3px %2px %3px;}"
            "QMenu::item{color:rgb(204,204,204);padding:%4px 0px %4px 0px;}"
            "QMenu::item:selected{color:rgb(255,255,255);}"
            "QMenu::item:disabled{color:rgb(51,51,51);}"
            "QMenu::separator{background:rgba(255,255,255,0.6);height:%5px;margin:%6px 0px %7px "
            "0px;}")
            .arg(int(8 * s))
            .arg(10 * s)
            .arg(15 * s)
            .arg(5 * s)
            .arg(s)
            .arg(7 * s)
            .arg(2 * s));

    connect(this, &QListWidget::itemClicked, this, &IDoccameraList::slItemClicked);
    connect(this, &QListWidget::itemDoubleClicked, this, &IDoccameraList::slItemDoubleClicked);
}

void IDoccameraList::setItemCounts(int rows, bool exact)
{
    // With 3 entries and rows = 5, exact false gives n = 3 and, at scale 1 with squares of 140, a
    // height of 15 + 420 = 435. With exact true, n stays 5 and the height is 725.
    const int n = exact ? rows : qMin(rows, qMax(count(), 1));
    const int c = squareSize();
    setFixedHeight(int(5 * IGSQUARERATE * n + n * c));
}

IDoccameraListItem *IDoccameraList::entry(QListWidgetItem *item) const
{
    return item ? qobject_cast<IDoccameraListItem *>(itemWidget(item)) : nullptr;
}

QListWidgetItem *IDoccameraList::insertItemx(const QImage &thumbnail, const QString &path,
                                             const QImage &thumbnail2, const QString &path2)
{
    const int c = squareSize();
    // Constructing the item with the list as parent appends it at once. It has to be in the list
    // before setItemWidget(), which also makes the list the owner of the entry widget.
    auto *item = new QListWidgetItem(this);
    item->setSizeHint(QSize(c, c));
    setItemWidget(item, new IDoccameraListItem(item, path, thumbnail, path2, thumbnail2));
    // New entries go to the bottom, so the list scrolls there to show the latest one.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    emit sgCountChange(count());
    return item;
}

QListWidgetItem *IDoccameraList::insertItemx(const int &kind, const QString &path)
{
    QImage icon;
    // The range test also guards the array index. A kind outside it gives an entry with a path but
    // no picture.
    if (kind >= PdfItem && kind <= VideoItem) {
        const int side = int(150 * IGSQUARERATE);
        icon = QIcon(QString::fromLatin1(kKindIcons[kind])).pixmap(side, side).toImage();
        // QIcon may return a pixmap smaller than the one asked for; scaling brings it up to the
        // full side.
        icon = icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return insertItemx(icon, path, QImage(), QString());
}

QByteArray IDoccameraList::barcodeRecord(const QString &text, const QString &path)
{
    // The text is the first column and the path the second, the reverse of insertBarcodeInfo()'s
    // parameter order.
    return csvField(text) + ',' + csvField(path) + "\r\n";
}

QString IDoccameraList::insertBarcodeInfo(QString path, QString text)
{
    // The old entry is removed and a new one added below, so the file shows up as the latest
    // entry. clickedItem is cleared first: a click still waiting then finds null in slTimeout()
    // and does nothing.
    if (entry(barcodeItem)) {
        if (clickedItem == barcodeItem)
            clickedItem = nullptr;
        delete takeItem(row(barcodeItem));
    }
    barcodeItem = nullptr;

    const QString file = appSettings().documentPath + QStringLiteral("barcode.csv");
    QFile csv(file);
    const QByteArray record = barcodeRecord(text, path);
    QString failure;
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Append))
        failure = csv.errorString();
    else if (csv.write(record) != record.size() || !csv.flush())
        failure = csv.errorString();
    csv.close();
    if (!failure.isEmpty()) {
        qCCritical(lcLists) << "cannot write" << file << failure;
        ITimeMsgBox::instance()->showMessageBox(
            tr("The barcode could not be saved to barcode.csv: %1").arg(failure), 1000,
            QPoint(-1000, -1000));
    }
    // The entry is added and the folder returned after a failed write as well; the message and the
    // log are the only signs of the failure.
    barcodeItem = insertItemx(XlsxItem, file);
    return appSettings().documentPath;
}

void IDoccameraList::deleteItem(QListWidgetItem *item, bool selectedOnly)
{
    IDoccameraListItem *widget = entry(item);
    if (!widget || (selectedOnly && !widget->isSelected()))
        return;
    // Both kept pointers are dropped before the item is freed, and the wait is ended so that its
    // timeout toggles nothing.
    if (item == clickedItem) {
        clickedItem = nullptr;
        clickPending = false;
    }
    if (item == barcodeItem)
        barcodeItem = nullptr;
    removeItemWidget(item);
    // takeItem() hands the item over to the caller, so it must be deleted here. Unlike
    // clearItem(), this method emits no sgCountChange.
    delete takeItem(row(item));
}

void IDoccameraList::clearItem(bool selectedOnly)
{
    // Signals stay blocked during the removal, so listeners get one sgCountChange with the final
    // count instead of reacting to half-emptied states.
    blockSignals(true);
    // Going upwards from the last row keeps the numbers of the rows still to be visited valid:
    // removing row 2 shifts row 3, which is already done, but not row 1.
    for (int r = count() - 1; r >= 0; --r) {
        QListWidgetItem *it = item(r);
        if (!selectedOnly || (entry(it) && entry(it)->isSelected())) {
            if (it == clickedItem) {
                clickedItem = nullptr;
                clickPending = false;
            }
            delete takeItem(r);
        }
    }
    barcodeItem = nullptr;
    blockSignals(false);
    emit sgCountChange(count());
}

void IDoccameraList::setSelectedItem(QListWidgetItem *item, int how)
{
    IDoccameraListItem *widget = entry(item);
    if (!widget)
        return;
    // A toggle starts from the check mark, not from item->isSelected(), because Qt has already
    // flipped the highlight when a click gets here. Clicking an unchecked entry highlights it at
    // the press; the hidden check mark then gives select = true, and both end up on.
    const bool select = how == 2 ? !widget->isSelected() : how == 1;
    item->setSelected(select);
    widget->setSelectedItem(select);
}

void IDoccameraList::setSelectAll(bool select)
{
    for (int r = 0; r < count(); ++r)
        setSelectedItem(item(r), select ? 1 : 0);
}

void IDoccameraList::invertSelection()
{
    for (int r = 0; r < count(); ++r)
        setSelectedItem(item(r), 2);
}

int IDoccameraList::selectCount() const
{
    int n = 0;
    // Counts check marks. selectedItems() could differ during the click wait, when the highlight
    // has changed and the check mark hasn't.
    for (int r = 0; r < count(); ++r)
        if (entry(item(r)) && entry(item(r))->isSelected())
            ++n;
    return n;
}

void IDoccameraList::slItemClicked(QListWidgetItem *item)
{
    clickedItem = item;
    // A second click inside the wait counts as a double click. The first click only starts the
    // timer, so an entry that is opened is never toggled on the way.
    if (clickPending) {
        slItemDoubleClicked(item);
        return;
    }
    clickPending = true;
    QTimer::singleShot(clickInterval, this, &IDoccameraList::slTimeout);
}

void IDoccameraList::slTimeout()
{
    // The timer isn't stopped by a double click or a deletion; the cleared flag is what makes its
    // late call harmless.
    if (!clickPending)
        return;
    qCDebug(lcLists) << "IDoccameraList::slTimeout";
    setSelectedItem(clickedItem, 2);
    clickPending = false;
}

void IDoccameraList::slItemDoubleClicked(QListWidgetItem *item)
{
    clickPending = false;
    IDoccameraListItem *widget = entry(item);
    if (!widget)
        return;
    // The press of the double click toggled the highlight: put it back to the check mark.
    item->setSelected(widget->isSelected());
    openUrl(widget->filePath());
    if (widget->isTowFile())
        openUrl(widget->filePath2());
    qCDebug(lcLists) << "IDoccameraList::slItemDoubleClicked";
}

void IDoccameraList::contextMenuEvent(QContextMenuEvent *event)
{
    // Empty space under the pointer gives a null item, which entry() passes on as null, so no menu
    // opens there.
    QListWidgetItem *under = itemAt(event->pos());
    if (!entry(under))
        return;
    // The entry under the pointer joins the selection and the others stay checked, so the commands
    // below act on the whole group.
    setSelectedItem(under, 1);
    const QStringList paths = getAllPath(true, false);
    // This counts files, not entries. A single pair gives two paths, so both Open commands are
    // disabled for it as they are for two separate entries.
    openAction->setEnabled(paths.size() < 2);
    openDirAction->setEnabled(paths.size() < 2);
    if (QAction *chosen = menu->exec(event->globalPos())) {
        switch (chosen->property("flag").toInt()) {
        case 0:
            if (!paths.isEmpty())
                openUrl(paths.first());
            break;
        case 1:
            if (!paths.isEmpty())
                openUrl(QFileInfo(paths.first()).absolutePath());
            break;
        case 2:
            setSelectAll(true);
            break;
        case 3:
            invertSelection();
            break;
        case 4:
            if (IMsgBox::showMsg(tr("Are you sure to delete the selected file?"),
                                 IMsgBox::MSG_YES_NO, appState().softwareName, this)
                == QMessageBox::Yes)
                clearItem(true);
            break;
        case 5:
            clearItem(false);
            break;
        default:
            break;
        }
    }
    QListWidget::contextMenuEvent(event);
}

// ---- path and picture lists -------------------------------------------------------------------

bool IDoccameraList::passes(const IDoccameraListItem *widget, bool imagesOnly) const
{
    if (!widget)
        return false;
    if (!imagesOnly)
        return true;
    // Only the first file of a pair is tested, by the text after the last dot: "scan.1.jpg" is
    // looked up as "*.jpg". The lookup is case-sensitive, and a path without a dot is no image.
    const QString &path = widget->filePath();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && imageNameFilters().contains(QStringLiteral("*.") + path.mid(dot + 1));
}

QList<IDoccameraListItem *> IDoccameraList::lastEntries(int n, bool imagesOnly) const
{
    QList<IDoccameraListItem *> found;
    // Entries that don't pass are stepped over and not counted. With five rows, a PDF in row 3, n
    // = 2 and imagesOnly, the result is rows 4 and 2. An n of 0 or less gives an empty list.
    for (int r = count() - 1; r >= 0 && found.size() < n; --r)
        if (passes(entry(item(r)), imagesOnly))
            found << entry(item(r));
    return found;
}

namespace {

void appendPaths(QStringList &paths, const IDoccameraListItem *widget)
{
    paths << widget->filePath();
    if (widget->isTowFile())
        paths << widget->filePath2();
}

} // namespace

void IDoccameraList::getAllThumbnail(QStringList &paths, QList<QImage> &thumbnails,
                                     const bool &imagesOnly) const
{
    for (int r = 0; r < count(); ++r) {
        const IDoccameraListItem *widget = entry(item(r));
        if (!passes(widget, imagesOnly))
            continue;
        // Both lists grow in step, so equal indexes belong together as long as the caller passes
        // lists of equal length. Nothing is cleared first.
        paths << widget->filePath();
        thumbnails << widget->thumbnail();
        if (widget->isTowFile()) {
            paths << widget->filePath2();
            thumbnails << widget->thumbnail2();
        }
    }
}

void IDoccameraList::getLastThumbnail(QStringList &paths, QList<QImage> &thumbnails,
                                      const bool &imagesOnly) const
{
    for (const IDoccameraListItem *widget : lastEntries(1, imagesOnly)) {
        paths << widget->filePath();
        thumbnails << widget->thumbnail();
        if (widget->isTowFile()) {
            paths << widget->filePath2();
            thumbnails << widget->thumbnail2();
        }
    }
}

QStringList IDoccameraList::getBeginPath(const int &n, const bool &imagesOnly) const
{
    QStringList paths;
    int taken = 0;
    // taken counts entries, not files, so n = 2 can return up to four paths when pairs are among
    // them.
    for (int r = 0; r < count() && taken < n; ++r) {
        if (passes(entry(item(r)), imagesOnly)) {
            appendPaths(paths, entry(item(r)));
            ++taken;
        }
    }
    return paths;
}

QStringList IDoccameraList::getLastPath(const int &n, const bool &imagesOnly) const
{
    QStringList paths;
    for (const IDoccameraListItem *widget : lastEntries(n, imagesOnly))
        appendPaths(paths, widget);
    return paths;
}

QStringList IDoccameraList::getLastPathInCaptureOrder(const int &n, const bool &imagesOnly) const
{
    const QList<IDoccameraListItem *> found = lastEntries(n, imagesOnly);
    QStringList paths;
    // The entries are reversed, not the paths, so a pair keeps its inner order. For A, (B1, B2), C
    // and n = 2 the result is B1, B2, C; reversing getLastPath()'s C, B1, B2 would give B2, B1, C.
    for (auto it = found.crbegin(); it != found.crend(); ++it)
        appendPaths(paths, *it);
    return paths;
}

QStringList IDoccameraList::getAllPath(const bool &selectedOnly, const bool &imagesOnly) const
{
    QStringList paths;
    for (int r = 0; r < count(); ++r) {
        const IDoccameraListItem *widget = entry(item(r));
        if (!passes(widget, imagesOnly) || (selectedOnly && !widget->isSelected()))
            continue;
        appendPaths(paths, widget);
    }
    return paths;
}
