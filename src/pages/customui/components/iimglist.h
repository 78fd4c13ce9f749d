#pragma once

#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QStringList>
#include <QVariant>

#include <functional>

class IImgListItem;
class QTimer;

// The Document page's file list: one row per picture or book pair, each carrying an
// IImgListItem; keeps the current entry, the layout mode, the two side toggles and the batch
// flag. GUI thread.
class IImgList : public QListWidget
{
    Q_OBJECT
public:
    enum IMODE : int {};

    IImgList(IImgList::IMODE mode, QWidget *parent = nullptr);

    void insertItemx(const QImage &image, const QString &path, const QImage &image2,
                     const QString &path2);
    void insertItemx(int row, const QImage &image, const QString &path, const QImage &image2,
                     const QString &path2);
    // Before the current entry, which stays current.
    void insertCurrentItemx(const QImage &image, const QString &path, const QImage &image2,
                            const QString &path2);
    void replaceCurrentItemx(const QImage &image, const QString &path, const QImage &image2,
                             const QString &path2);
    // Makes the entry that holds this file current; false when no entry holds it.
    bool makePathCurrent(const QString &path);
    // With its signals blocked, removes every (or every selected) entry, files kept, then
    // emits exactly sgCountChange(0, 0).
    void clearItem(bool selectedOnly);
    // Removes the selected entries or files; unless keepFiles, moves the selected files to
    // the desktop's trash, or deletes them for good when permanently (only files, never a
    // folder). Returns the files that could not be moved or deleted: their entries stay, and
    // reasons gets why for each (noTrashReason() where their file system has no trash).
    QStringList deleteSelect(bool keepFiles, bool permanently = false,
                             QHash<QString, QString> *reasons = nullptr);
    static QString noTrashReason();
    // Selects exactly the entry sides that hold these files.
    void selectPaths(const QStringList &paths);
    // True when the row went without a replacement row.
    bool deleteItem(QListWidgetItem *item, bool keepFiles, bool selectedOnly);
    int selectCount() const;
    int availedCount() const;
    void setSelectAll(bool unused);
    void setSelectLeft(bool unused);
    void setSelectRight(bool unused);
    void hideNotBookImage(const bool &hide);
    void setBatchFilesStatus(const bool &on);
    // One two-element list [first, second] per entry in row order; selectedOnly gives the
    // selected entries' selected files (second empty for one file or one side).
    QList<QStringList> getAllPath(const bool &selectedOnly);
    QStringList currentThumbnailPath();
    void updateThumbnail(QList<QList<QImage>> images);

    IImgListItem *entry(QListWidgetItem *item) const;
    IMODE listMode() const { return mode; }

    // Batch mode; the Document page reads it.
    bool batchFiles = false;

signals:
    void sgCurrentImg(QString path, QString path2 = QString());
    void sgHasSelect(bool has);
    void sgHasItem(bool has);
    void sgCountChange(int selected, int count);
    void sgButtonClick(bool checked, QVariant id);

private slots:
    virtual void slItemClicked(QListWidgetItem *item);
    virtual void slItemDoubleClicked(QListWidgetItem *item);
    virtual void slCurrentItemChanged(QListWidgetItem *current, QListWidgetItem *previous);

protected:
    virtual void CreateUI();
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void updateEditorGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize rowSize() const;
    Qt::ItemFlags rowFlags() const;
    // A new entry widget for the row, wired to the list.
    IImgListItem *setEntryWidget(QListWidgetItem *item, const QImage &image, const QString &path,
                                 const QImage &image2, const QString &path2);
    void makeCurrentEntry(QListWidgetItem *item);
    void placeEntries();
    // Applies a selection change to every visible entry, then reports whether any is selected.
    void forVisibleEntries(const std::function<void(IImgListItem *)> &apply);
    bool removeRow(QListWidgetItem *item, bool keepFiles, bool selectedOnly, QStringList *failed,
                   bool permanently = false, QHash<QString, QString> *reasons = nullptr);

    QListWidgetItem *currentEntry = nullptr;
    QTimer *scrollTimer = nullptr;
    QTimer *geometryTimer = nullptr;
    bool inserting = false;
    IMODE mode;
    bool selectLeftOn = false;
    bool selectRightOn = false;
};
