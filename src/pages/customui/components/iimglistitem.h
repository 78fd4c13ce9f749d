#pragma once

#include "customui/components/iimglist.h"

#include <QLineEdit>
#include <QPixmap>

class IIToolButton;
class QLabel;
class QRadioButton;

// In-place rename field of a Document list entry: shows "name.suffix", editable after a
// double click; ending the edit renames the file inside its folder, keeping its suffix.
// GUI thread.
class IIineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit IIineEdit(QWidget *parent = nullptr);
    IIineEdit(const QString &path, QWidget *parent = nullptr);

    void setFilePath(const QString &path);
    QString filePath() const;
    void setFileName(const QString &name);
    QString fileName() const { return baseName; }
    // Whether name may become a file's base name: not empty, no "/" or NUL, not "." or "..".
    static bool isAcceptableName(const QString &name);

public slots:
    virtual void doRename();
    virtual void endRename();

signals:
    void sgClickLineEdit();

protected:
    virtual void CreateUI();
    virtual void setTextx(const QString &text);
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString shownName() const;

    QString baseName;
    QString folder;
    QString suffix;
};

// Widget of one Document list row: one picture or a pair side by side, their name fields,
// the selection indicator and the four rescan and exchange buttons. GUI thread.
class IImgListItem : public QWidget
{
    Q_OBJECT
public:
    IImgListItem(QListWidgetItem *item, const QImage &image, const QString &path,
                 const QImage &image2, const QString &path2, IImgList::IMODE mode,
                 QWidget *parent = nullptr);

    // 0 not selected, 1 whole entry, 2 first file only, 3 second file only.
    virtual int selectState() const { return state; }
    virtual void setSelect(const bool &select);
    virtual void setSelectLeft(const bool &select);
    virtual void setSelectRight(const bool &select);
    virtual bool isSelect() const;
    virtual void setChoice(const bool &on) { choice = on; }
    virtual bool isChoice() const { return choice; }
    virtual bool isTowFile() const { return !path2.isEmpty(); }
    virtual bool isBookImage() const;
    virtual QStringList selectFilePath();
    virtual void setFilePath(const QString &path);
    virtual QString filePath();
    virtual void setFileName(const QString &name);
    virtual QString fileName() const;
    virtual QImage thumbnail() const { return pixmap.toImage(); }
    virtual void setThumbnail(const QImage &image);
    virtual void setFilePath2(const QString &path);
    virtual QString filePath2();
    virtual void setFileName2(const QString &name);
    virtual QString fileName2() const;
    virtual QImage thumbnail2() const;
    virtual void setThumbnail2(const QImage &image);
    virtual void doRename();
    virtual void setButtonsVisible(const bool &visible);
    virtual void setButtonsEnabled(const bool &enabled);

    IIineEdit *nameField() const { return nameEdit; }
    IIineEdit *nameField2() const { return nameEdit2; }
    QRadioButton *indicator() const { return selectButton; }

signals:
    void sgSelectChange(bool selected);
    void sgButtonClick(bool checked, QVariant id);

private:
    void CreateUI();
    void applyMode();
    void setBorders(bool first, bool second);
    void makeCurrent();
    void createButtons();

    bool choice = false;
    QString path;
    QPixmap pixmap;
    QLabel *imageLabel = nullptr;
    IIineEdit *nameEdit = nullptr;
    QString path2;
    QPixmap pixmap2;
    QLabel *imageLabel2 = nullptr;
    IIineEdit *nameEdit2 = nullptr;
    QRadioButton *selectButton = nullptr;
    QListWidgetItem *listItem = nullptr;
    IImgList::IMODE mode;
    int state = 0;
    QWidget *buttonHolder = nullptr;
    bool buttonsEnabled = true;
    IIToolButton *replaceScanButton = nullptr;
    IIToolButton *insertScanButton = nullptr;
    IIToolButton *replaceFileButton = nullptr;
    IIToolButton *insertFileButton = nullptr;
};
