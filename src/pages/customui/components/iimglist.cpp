/*
 * Keeps a vertical list of picture rows, each a QListWidgetItem carrying an IImgListItem that
 * holds the paths, thumbnails and selection. Inserting and replacing build these widgets; removal
 * goes through removeRow, which can delete the selected files first and puts a smaller row back
 * for a file that stays. Beside Qt's current row the list tracks its own currentEntry, and
 * makeCurrentEntry shows that entry's buttons and announces its files. placeEntries positions the
 * widgets and hides those out of view, while two zero-interval timers put layout and scrolling off
 * to the event loop during insertions.
 */
#include "customui/components/iimglist.h"

#include "customui/components/iimglistitem.h"
#include "customui/components/ilistslog.h"
#include "kit/iglobals_ui.h"
#include "platform/itrash.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kFlagsSelectable = 53; // enabled, user-checkable, drag-enabled, selectable
constexpr int kFlagsFixed = 52; // the same without selectable
constexpr int kFlagsFrozen = 0x31; // selectable, user-checkable, enabled

// Side of a mode 4 row, shared by the constructor and rowSize so that the list is exactly as wide
// as its rows. At a rate of 1.5 it is 180 for simplified Chinese and 210 otherwise.
int squareSide()
{
    return int(std::lround((isSimplifiedChinese() ? 120 : 140) * IGSQUARERATE));
}

// Moves path to the desktop's trash, or deletes it for good when permanently. "" when the file
// is gone afterwards (a missing file counts as gone), else why not. Only files go, never a
// folder.
QString removeFile(const QString &path, bool permanently)
{
    const QFileInfo info(path);
    // exists() follows a symbolic link and is false when the target is missing. The isSymLink()
    // test keeps such a link from being counted as already gone.
    if (!info.exists() && !info.isSymLink())
        return QString();
    // A link to a folder gets past this test; QFile::remove then takes away the link itself, not
    // the folder it points to.
    if (!info.isFile() && !info.isSymLink())
        return QStringLiteral("not a file");
    if (permanently) {
        QFile file(path);
        if (!file.remove())
            return file.errorString();
    } else {
        const ITrash::Result moved = ITrash::moveToTrash(path);
        if (!moved.ok) {
            qCWarning(lcLists) << "not moved to the trash:" << path << moved.reason;
            // The fixed text lets a caller recognise a missing trash by comparing with
            // noTrashReason(); other failures carry their own reason.
            return moved.noTrash ? IImgList::noTrashReason() : moved.reason;
        }
    }
    // Success is judged by what is on disk, not by the call's result. Both tests are needed
    // because exists() is false for a link without a target.
    return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink()
        ? QString()
        : QStringLiteral("it is still there");
}

} // namespace

IImgList::IImgList(IImgList::IMODE mode_, QWidget *parent)
    : QListWidget(parent)
    , mode(mode_)
{
    // CreateUI is virtual, but a call from the constructor runs this class's version, even when
    // the object is of a derived class.
    CreateUI();
    switch (int(mode)) {
    case 3:
        setFixedWidth(scaledPx(180));
        break;
    case 4:
        setFixedWidth(squareSide());
        break;
    default:
        setFixedWidth(scaledPx(230));
        break;
    }
}

void IImgList::CreateUI()
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(
        QStringLiteral(
            "QListWidget{border:none; color:black; background-color:rgb(238,238,238);outline:0px;}"
            "QListWidget::Item{margin:0px,%1px,0px,%1px;}"
            "QListWidget::Item:hover{background:rgba(0,0,0,50);}"
            "QListWidget::Item:selected{border-left: %2px solid %3;background:rgb(255,255,255);}")
            .arg(0)
            .arg(4 * IGSQUARERATE)
            .arg(accentColor().name()));
    scrollTimer = new QTimer(this);
    scrollTimer->setSingleShot(true);
    scrollTimer->setInterval(0);
    // The maximum is read when the timer fires, not when it is started, so rows appended in
    // between are counted.
    connect(scrollTimer, &QTimer::timeout, this,
            [this] { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); });
    geometryTimer = new QTimer(this);
    geometryTimer->setSingleShot(true);
    geometryTimer->setInterval(0);
    // However many rows are inserted in one turn of the event loop, the single-shot timer leads to
    // one placeEntries pass.
    connect(geometryTimer, &QTimer::timeout, this, &IImgList::placeEntries);
    connect(this, &QListWidget::itemClicked, this, &IImgList::slItemClicked);
    connect(this, &QListWidget::itemDoubleClicked, this, &IImgList::slItemDoubleClicked);
    connect(this, &QListWidget::currentItemChanged, this, &IImgList::slCurrentItemChanged);
    // Row -1 means that no row is current, as in a list that has become empty. Listeners then get
    // sgHasSelect(false) before sgHasItem(false).
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row == -1)
            emit sgHasSelect(false);
        emit sgHasItem(row != -1);
    });
}

// For modes 0 to 3 these sizes repeat the ones IImgListItem gives itself, such as 200 by 50 in
// mode 1. Change both together, or the widgets no longer fit their rows.
QSize IImgList::rowSize() const
{
    switch (int(mode)) {
    case 1:
        return QSize(scaledPx(200), scaledPx(50));
    case 2:
        return QSize(scaledPx(200), scaledPx(100));
    case 3:
        return QSize(scaledPx(180), scaledPx(135));
    case 4:
        return QSize(squareSide(), squareSide());
    default:
        return QSize(scaledPx(230), scaledPx(150));
    }
}

Qt::ItemFlags IImgList::rowFlags() const
{
    // Modes 0 and 1 let Qt select the row; in the others it can only become current. The selection
    // the list counts is kept in the entry widget and doesn't depend on these flags.
    return Qt::ItemFlags(int(mode) <= 1 ? kFlagsSelectable : kFlagsFixed);
}

IImgListItem *IImgList::entry(QListWidgetItem *item) const
{
    // Null for a null item and for a row that carries no entry widget, such as one just inserted;
    // callers have to test the result.
    return item ? qobject_cast<IImgListItem *>(itemWidget(item)) : nullptr;
}

// ---- insertion and replacement
// ---------------------------------------------------------------------

void IImgList::insertItemx(int row, const QImage &image, const QString &path, const QImage &image2,
                           const QString &path2)
{
    auto *item = new QListWidgetItem;
    item->setSizeHint(rowSize());
    item->setFlags(rowFlags());
    // Qt lays out every row and moves every entry widget on each inserted row; during the
    // insertion that is put off to one pass per turn of the event loop.
    inserting = true;
    insertItem(row, item);
    setEntryWidget(item, image, path, image2, path2);
    inserting = false;
    // The first entry becomes current by itself. It has to have its widget by now, because
    // slCurrentItemChanged looks the widget up and does nothing without it.
    if (count() == 1)
        setCurrentItem(item);
    // Sent for each inserted row, unless the caller has blocked the list's signals.
    emit sgCountChange(selectCount(), count());
}

IImgListItem *IImgList::setEntryWidget(QListWidgetItem *item, const QImage &image,
                                       const QString &path, const QImage &image2,
                                       const QString &path2)
{
    auto *widget = new IImgListItem(item, image, path, image2, path2, mode);
    connect(widget, &IImgListItem::sgButtonClick, this, &IImgList::sgButtonClick);
    setItemWidget(item, widget); // deletes a widget the row had
    // The signal speaks for the whole list: false goes out only when neither this entry nor
    // another one is selected.
    connect(widget, &IImgListItem::sgSelectChange, this,
            [this](bool selected) { emit sgHasSelect(selected || selectCount() > 0); });
    return widget;
}

void IImgList::insertItemx(const QImage &image, const QString &path, const QImage &image2,
                           const QString &path2)
{
    // The view follows new entries only while the user is at the end; one who scrolled up
    // to look at the first pictures stays there.
    const QScrollBar *bar = verticalScrollBar();
    // Read before the insertion, which changes the scroll range. A pending scroll counts as being
    // at the end, since rows appended earlier in the same turn may already have pushed the maximum
    // past the value.
    const bool atEnd = scrollTimer->isActive() || bar->value() >= bar->maximum();
    insertItemx(count(), image, path, image2, path2);
    // Scrolling moves every entry widget: once per pass of the event loop, after the view
    // has laid out the new rows (a folder listing appends hundreds in a row).
    if (atEnd && !scrollTimer->isActive())
        scrollTimer->start();
}

void IImgList::insertCurrentItemx(const QImage &image, const QString &path, const QImage &image2,
                                  const QString &path2)
{
    // With row 3 current, the new entry takes row 3 and the current one moves to row 4. Without a
    // current row, currentRow() is -1 and the entry goes to row 0.
    insertItemx(qMax(currentRow(), 0), image, path, image2, path2);
}

void IImgList::replaceCurrentItemx(const QImage &image, const QString &path, const QImage &image2,
                                   const QString &path2)
{
    // Works on the list's own currentEntry, which can differ from Qt's current row; without one,
    // nothing is replaced.
    IImgListItem *widget = entry(currentEntry);
    if (!widget)
        return;
    if (widget->isTowFile() != !path2.isEmpty()) {
        // An entry's widget has one or two picture columns for good: a pair that becomes one
        // picture, or the reverse, gets a new widget.
        widget = setEntryWidget(currentEntry, image, path, image2, path2);
        // The new widget starts unselected and with its buttons hidden. The row stays current, so
        // no change signal would show them, and the selected count may have dropped.
        widget->setButtonsVisible(true);
        emit sgCountChange(selectCount(), count());
        emit sgCurrentImg(widget->filePath(), widget->filePath2());
        return;
    }
    // The paths go first because setFilePath and setFilePath2 load a picture from the file; the
    // thumbnails given by the caller then replace it.
    widget->setFilePath(path);
    widget->setFilePath2(path2);
    widget->setThumbnail(image);
    widget->setThumbnail2(image2);
    emit sgCurrentImg(widget->filePath(), widget->filePath2());
}

bool IImgList::makePathCurrent(const QString &path)
{
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *row_item = item(row);
        IImgListItem *widget = entry(row_item);
        // A single picture reports an empty second path, so an empty argument would match it.
        if (widget && (widget->filePath() == path || widget->filePath2() == path)) {
            setCurrentItem(row_item);
            // setCurrentItem emits nothing when the row is current already, and
            // slCurrentItemChanged ignores mode 3, so the entry is also set directly. When the row
            // does change, sgCurrentImg can go out twice.
            makeCurrentEntry(row_item);
            return true;
        }
    }
    return false;
}

void IImgList::updateEditorGeometries()
{
    // Takes the place of the view's own pass, which is never called from here. During an insertion
    // it only makes sure that the timer is running.
    if (inserting) {
        if (!geometryTimer->isActive())
            geometryTimer->start();
        return;
    }
    placeEntries();
}

void IImgList::placeEntries()
{
    // The entry widgets fill their rows: no delegate or style options to consult (the view's
    // own pass builds them for every row). Only the rows in view keep a shown widget, so that
    // painting and scrolling don't walk a thousand widgets.
    const QRect view = viewport()->rect();
    for (int r = 0; r < count(); ++r) {
        QListWidgetItem *row = item(r);
        QWidget *widget = itemWidget(row);
        if (!widget)
            continue;
        const QRect rect = visualItemRect(row);
        // Placed before it is shown, so that a widget coming into view doesn't appear at its old
        // position first.
        widget->setGeometry(rect);
        const bool inView = !row->isHidden() && rect.isValid() && rect.intersects(view);
        // Equality means that the widget's state is the wrong one, so only rows that enter or
        // leave the view are switched.
        if (widget->isHidden() == inView)
            widget->setVisible(inView);
    }
}

// ---- removal
// ----------------------------------------------------------------------------------------

bool IImgList::removeRow(QListWidgetItem *item, bool keepFiles, bool selectedOnly,
                         QStringList *failed, bool permanently, QHash<QString, QString> *reasons)
{
    // The result steers the loops that call this. True means the next entry has moved up into this
    // row; false means that the row was kept or replaced, and the loop has to step on.
    IImgListItem *widget = entry(item);
    if (!widget || (selectedOnly && !widget->isSelect()))
        return false;
    // Copied now because the widget goes away with the row, while a replacement row may still need
    // these values.
    const int state = widget->selectState();
    const QString path = widget->filePath();
    const QString path2 = widget->filePath2();
    const QImage image = widget->thumbnail();
    const QImage image2 = widget->thumbnail2();

    QString why1, why2;
    if (!keepFiles) {
        // State 1 is the whole entry, 2 its first side, 3 its second side. In state 0 no file is
        // touched, though the row itself still goes when selectedOnly is false.
        if (state == 1 || state == 2)
            why1 = removeFile(path, permanently);
        if ((state == 1 || state == 3) && !path2.isEmpty())
            why2 = removeFile(path2, permanently);
    }
    const bool failed1 = !why1.isEmpty();
    const bool failed2 = !why2.isEmpty();
    if (failed && failed1)
        *failed << path;
    if (failed && failed2)
        *failed << path2;
    if (reasons && failed1)
        reasons->insert(path, why1);
    if (reasons && failed2)
        reasons->insert(path2, why2);
    // Files that stay in the list: the unselected side, and whatever could not be deleted.
    const bool keep1 = (state == 3 && !image.isNull()) || failed1;
    // For a pair in state 2 whose first file was deleted, keep1 is false and keep2 is true, so the
    // second picture stays. In state 1, a side stays only if its file could not be deleted.
    const bool keep2 = !path2.isEmpty() && ((state == 2 && !image2.isNull()) || failed2);
    // With nothing to take out of the entry, the row stays as it is, along with its selection.
    if (keep1 && (path2.isEmpty() || keep2))
        return false;

    const int at = row(item);
    // Cleared before takeItem, which can move Qt's current row. Unless signals are blocked, that
    // leads to makeCurrentEntry, which would look up the old item.
    if (item == currentEntry)
        currentEntry = nullptr;
    removeItemWidget(item);
    // takeItem hands the item over to the caller, which has to delete it.
    delete takeItem(at);
    if (keep1 || keep2) {
        // The remaining file returns at the same index as an unselected single picture, in the
        // first column even if it was the second side.
        insertItemx(at, keep1 ? image : image2, keep1 ? path : path2, QImage(), QString());
        return false;
    }
    return true;
}

bool IImgList::deleteItem(QListWidgetItem *item, bool keepFiles, bool selectedOnly)
{
    return removeRow(item, keepFiles, selectedOnly, nullptr);
}

void IImgList::clearItem(bool selectedOnly)
{
    // Also silences currentItemChanged, so slCurrentItemChanged doesn't run for each row that
    // goes.
    blockSignals(true);
    // Only a row that stays moves the index on. With A and C selected out of A, B, C, row 0 loses
    // A, B is then kept at row 0, and C goes from row 1.
    for (int r = 0; r < count();)
        if (!deleteItem(item(r), true, selectedOnly))
            ++r;
    currentEntry = nullptr;
    blockSignals(false);
    emit sgCountChange(0, 0);
}

QString IImgList::noTrashReason()
{
    return QStringLiteral("there is no trash for its folder");
}

QStringList IImgList::deleteSelect(bool keepFiles, bool permanently,
                                   QHash<QString, QString> *reasons)
{
    QStringList failed;
    blockSignals(true);
    // A row put back for a remaining file is unselected and returns false, so the loop passes over
    // it.
    for (int r = 0; r < count();)
        if (!removeRow(item(r), keepFiles, true, &failed, permanently, reasons))
            ++r;
    blockSignals(false);
    if (!failed.isEmpty())
        qCCritical(lcLists) << "files that could not be deleted stay in the list:" << failed;
    currentEntry = nullptr;
    // Qt may have moved its current row while signals were blocked, so the slot is called by hand
    // for the row that is current now. In an empty list the item is null and the slot returns. The
    // signals below make up for the blocked ones.
    slCurrentItemChanged(currentItem(), nullptr);
    emit sgHasSelect(selectCount() > 0);
    emit sgHasItem(currentRow() != -1);
    emit sgCountChange(selectCount(), count());
    return failed;
}

// ---- selection
// ------------------------------------------------------------------------------------

void IImgList::selectPaths(const QStringList &paths)
{
    for (int r = 0; r < count(); ++r) {
        IImgListItem *widget = entry(item(r));
        if (!widget)
            continue;
        const bool first = paths.contains(widget->filePath());
        const bool second = !widget->filePath2().isEmpty() && paths.contains(widget->filePath2());
        // A single picture is whole with its one file, a pair only with both. For the pairs (a,
        // a2) and (b, b2) and the paths a and b2, the first gets its left side selected and the
        // second its right.
        if (first && (second || widget->filePath2().isEmpty()))
            widget->setSelect(true);
        else if (first)
            widget->setSelectLeft(true);
        else if (second)
            widget->setSelectRight(true);
        else
            widget->setSelect(false);
    }
    emit sgCountChange(selectCount(), count());
}

int IImgList::selectCount() const
{
    // Counts entries, not files: a pair adds one, whether one side or both are selected. Hidden
    // rows are included.
    int n = 0;
    for (int r = 0; r < count(); ++r)
        if (IImgListItem *widget = entry(item(r)); widget && widget->isSelect())
            ++n;
    return n;
}

int IImgList::availedCount() const
{
    int n = 0;
    for (int r = 0; r < count(); ++r)
        if (entry(item(r)) && !item(r)->isHidden())
            ++n;
    return n;
}

void IImgList::setSelectAll(bool)
{
    selectLeftOn = false;
    selectRightOn = false;
    // Works as a toggle. With 3 of 5 visible entries selected, all 5 become selected; with all 5
    // selected, they are cleared.
    const bool select = selectCount() != availedCount();
    forVisibleEntries([select](IImgListItem *widget) { widget->setSelect(select); });
}

void IImgList::setSelectLeft(bool)
{
    selectRightOn = false;
    selectLeftOn = !selectLeftOn;
    // Repeated calls switch the first sides on and off. A single picture has no side to choose, so
    // it ends up unselected either way.
    forVisibleEntries([this](IImgListItem *widget) { widget->setSelectLeft(selectLeftOn); });
}

void IImgList::setSelectRight(bool)
{
    selectLeftOn = false;
    selectRightOn = !selectRightOn;
    forVisibleEntries([this](IImgListItem *widget) { widget->setSelectRight(selectRightOn); });
}

void IImgList::forVisibleEntries(const std::function<void(IImgListItem *)> &apply)
{
    // Hidden rows are passed over and keep the selection they had.
    for (int r = 0; r < count(); ++r)
        if (IImgListItem *widget = entry(item(r)); widget && !item(r)->isHidden())
            apply(widget);
    emit sgHasSelect(selectCount() > 0);
}

void IImgList::hideNotBookImage(const bool &hide)
{
    for (int r = 0; r < count(); ++r)
        if (IImgListItem *widget = entry(item(r)); widget && !widget->isBookImage())
            item(r)->setHidden(hide);
}

void IImgList::setBatchFilesStatus(const bool &on)
{
    batchFiles = on;
    bool first = true;
    for (int r = 0; r < count(); ++r) {
        QListWidgetItem *row = item(r);
        IImgListItem *widget = entry(row);
        if (!widget)
            continue;
        if (!widget->isSelect()) {
            // Turning on removes 0x31 (49) from the flags: both 53 and 52 leave 4, drag-enabled
            // alone, and without the enabled flag the row can't be clicked.
            row->setFlags(on ? Qt::ItemFlags(int(row->flags()) & ~kFlagsFrozen)
                             : Qt::ItemFlags(kFlagsSelectable));
            widget->setEnabled(!on);
            continue;
        }
        // The first selected entry becomes the current one. If it was current before,
        // setCurrentItem emits nothing, so its selected files are announced here.
        if (first) {
            first = false;
            setCurrentItem(row);
            const QStringList files = widget->selectFilePath();
            if (row == currentEntry && on && files.size() == 2)
                emit sgCurrentImg(files.at(0), files.at(1));
        }
        // A selected entry stays enabled as a widget, which lets it become current; just its
        // controls are switched off.
        widget->setButtonsEnabled(!on);
    }
}

// ---- paths and pictures -------------------------------------------------------------------------

QList<QStringList> IImgList::getAllPath(const bool &selectedOnly)
{
    QList<QStringList> paths;
    for (int r = 0; r < count(); ++r) {
        IImgListItem *widget = entry(item(r));
        if (!widget)
            continue;
        if (!selectedOnly)
            paths << QStringList { widget->filePath(), widget->filePath2() };
        else if (widget->isSelect())
            paths << widget->selectFilePath();
    }
    return paths;
}

QStringList IImgList::currentThumbnailPath()
{
    IImgListItem *widget = entry(currentEntry);
    if (!widget)
        return {};
    // In batch mode only the selected sides count, so a pair with its second side selected gives
    // that path first and then an empty one.
    if (batchFiles)
        return widget->selectFilePath();
    return { widget->filePath(), widget->filePath2() };
}

void IImgList::updateThumbnail(QList<QList<QImage>> images)
{
    blockSignals(true);
    int n = 0;
    for (int r = 0; r < count() && n < images.size(); ++r) {
        IImgListItem *widget = entry(item(r));
        if (!widget || !widget->isSelect())
            continue;
        // Sets are matched to selected entries in row order, not to row numbers. With rows 0 and 3
        // selected, images.at(0) goes to row 0 and images.at(1) to row 3. An empty set uses up its
        // turn and changes nothing.
        const QList<QImage> &set = images.at(n++);
        if (set.size() >= 2) {
            widget->setThumbnail(set.at(0));
            widget->setThumbnail2(set.at(1));
        } else if (set.size() == 1) {
            // A single image belongs to the selected side, which is the second column only in
            // state 3.
            if (widget->selectState() == 3)
                widget->setThumbnail2(set.at(0));
            else
                widget->setThumbnail(set.at(0));
        }
    }
    blockSignals(false);
}

// ---- the current entry
// -----------------------------------------------------------------------------

void IImgList::makeCurrentEntry(QListWidgetItem *item)
{
    // Callers have to make sure that the item carries an entry widget; it is used here without a
    // test.
    IImgListItem *widget = entry(item);
    widget->setButtonsVisible(true);
    if (!batchFiles) {
        emit sgCurrentImg(widget->filePath(), widget->filePath2());
    } else {
        const QStringList files = widget->selectFilePath();
        // selectFilePath gives two paths for a selected entry and none for an unselected one, so
        // in batch mode an unselected entry announces nothing.
        if (files.size() == 2)
            emit sgCurrentImg(files.at(0), files.at(1));
    }
    // Clicking the entry that is already current must not hide the buttons just shown.
    if (currentEntry != item)
        if (IImgListItem *old = entry(currentEntry))
            old->setButtonsVisible(false);
    // Set after sgCurrentImg, so a directly connected slot that calls currentThumbnailPath still
    // gets the previous entry.
    currentEntry = item;
}

void IImgList::slCurrentItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    IImgListItem *widget = entry(current);
    // An entry disabled by batch mode doesn't become currentEntry, even if Qt makes its row
    // current.
    if (!widget || int(mode) == 3 || !widget->isEnabled())
        return;
    makeCurrentEntry(current);
}

void IImgList::slItemClicked(QListWidgetItem *item)
{
    // Covers a click on a row that Qt already holds as current while currentEntry is another one,
    // when currentItemChanged stays silent.
    if (!item || int(mode) == 3 || !currentEntry || item == currentEntry || !entry(item))
        return;
    if (!entry(item)->isEnabled()) {
        // A frozen entry (batch mode) changes nothing.
        setCurrentItem(currentEntry);
        return;
    }
    makeCurrentEntry(item);
}

void IImgList::slItemDoubleClicked(QListWidgetItem *item)
{
    IImgListItem *widget = entry(item);
    if (!widget || (QApplication::mouseButtons() & Qt::RightButton))
        return;
    openUrl(widget->filePath());
}

void IImgList::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    // The base class goes first so that the row rectangles reflect the new offset. Rows scrolled
    // into view get their widgets shown, and the others are hidden.
    placeEntries();
}

void IImgList::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    placeEntries();
}

void IImgList::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    // Ignoring the event after the view has used it lets Qt offer it to the parent widgets too.
    // Release and move events are treated alike.
    event->ignore();
}

void IImgList::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    event->ignore();
}

void IImgList::mouseMoveEvent(QMouseEvent *event)
{
    QListWidget::mouseMoveEvent(event);
    event->ignore();
}
