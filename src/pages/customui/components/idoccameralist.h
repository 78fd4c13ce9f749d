#pragma once

#include "service/iconfigureservice.h"

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QToolButton;

// One square of the strip's icon list: the picture (or two side by side) and the check mark
// shown while the entry is selected. GUI thread.
class IDoccameraListItem : public QWidget
{
    Q_OBJECT
public:
    IDoccameraListItem(QListWidgetItem *item, const QString &path, const QImage &thumbnail,
                       const QString &path2, const QImage &thumbnail2, QWidget *parent = nullptr);

    QString filePath() const { return path; }
    QImage thumbnail() const { return pixmap.toImage(); }
    QString filePath2() const { return path2; }
    QImage thumbnail2() const { return pixmap2.toImage(); }
    bool isTowFile() const { return !path2.isEmpty(); }
    bool isSelected() const;
    void setSelectedItem(bool selected);

private:
    QToolButton *checkButton = nullptr;
    QListWidgetItem *listItem = nullptr;
    QString path;
    QString path2;
    QLabel *imageLabel = nullptr;
    QLabel *imageLabel2 = nullptr;
    QPixmap pixmap;
    QPixmap pixmap2;
};

// Column of square icons inside the capture strip; one entry per capture, book pair or file
// (PDF, video, barcode.csv). Writer of barcode.csv. GUI thread.
class IDoccameraList : public QListWidget
{
    Q_OBJECT
public:
    enum ItemType : int { PdfItem = 0, DocxItem = 1, XlsxItem = 2, TxtItem = 3, VideoItem = 4 };

    explicit IDoccameraList(QWidget *parent = nullptr);

    // Fixes the height for rows entries; with exact false, rows is first limited to the
    // number of entries (at least 1).
    void setItemCounts(int rows, bool exact);
    QListWidgetItem *insertItemx(const QImage &thumbnail, const QString &path,
                                 const QImage &thumbnail2, const QString &path2);
    QListWidgetItem *insertItemx(const int &kind, const QString &path);
    // Appends one record to appSettings().documentPath + "barcode.csv" and shows that file as the
    // one spreadsheet entry; returns the document folder.
    QString insertBarcodeInfo(QString path, QString text);
    // Files stay on disk.
    void clearItem(bool selectedOnly);
    void deleteItem(QListWidgetItem *item, bool selectedOnly);
    void setSelectAll(bool select);
    // how: 0 deselect, 1 select, 2 toggle.
    void setSelectedItem(QListWidgetItem *item, int how);
    void invertSelection();
    int selectCount() const;

    void getAllThumbnail(QStringList &paths, QList<QImage> &thumbnails,
                         const bool &imagesOnly) const;
    void getLastThumbnail(QStringList &paths, QList<QImage> &thumbnails,
                          const bool &imagesOnly) const;
    QStringList getBeginPath(const int &n, const bool &imagesOnly) const;
    // The last n passing entries, newest first (within an entry its first file first).
    QStringList getLastPath(const int &n, const bool &imagesOnly) const;
    // The same entries in capture order, oldest first.
    QStringList getLastPathInCaptureOrder(const int &n, const bool &imagesOnly) const;
    QStringList getAllPath(const bool &selectedOnly, const bool &imagesOnly) const;

    // The single-click wait (200 ms); tests shorten it.
    void setClickInterval(int ms) { clickInterval = ms; }
    // One barcode.csv record: each field quoted (inner quotes doubled), a field beginning
    // with = + - @ prefixed with an apostrophe, CRLF at the end. UTF-8.
    static QByteArray barcodeRecord(const QString &text, const QString &path);

signals:
    void sgCountChange(int count);

public slots:
    void slTimeout();
    void slItemClicked(QListWidgetItem *item);
    void slItemDoubleClicked(QListWidgetItem *item);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void CreateUI();
    IDoccameraListItem *entry(QListWidgetItem *item) const;
    bool passes(const IDoccameraListItem *entry, bool imagesOnly) const;
    // Passing entries from the last row upwards, at most n.
    QList<IDoccameraListItem *> lastEntries(int n, bool imagesOnly) const;
    int squareSize() const;

    QAction *openAction = nullptr;
    QAction *openDirAction = nullptr;
    QMenu *menu = nullptr;
    bool clickPending = false;
    QListWidgetItem *clickedItem = nullptr;
    QListWidgetItem *barcodeItem = nullptr;
    int clickInterval = 200;
};
