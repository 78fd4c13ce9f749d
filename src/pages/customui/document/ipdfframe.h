#pragma once

#include "kit/icustomwidget.h"

#include <QStringList>

#include <functional>

class IImageTansformThread;
class ISearchablePdf;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedLayout;
class QTableWidget;
class QTableWidgetItem;

// The Document page's export dialog: the user orders a list of pictures, picks a folder and a
// name, and the image pipeline writes them into one PDF (type 0), multi-page TIFF (1) or OFD
// package (2). One export at a time: from Start until the pipeline's 0 or 100 the dialog is
// exporting, also after it was closed. GUI thread.
class IPdfFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IPdfFrame(IKitApplication *app, QWidget *parent = nullptr);

    // Fills the dialog for a new export of paths and runs it modally.
    void setImages(const QStringList &paths, int type);
    // One progress value of this dialog's export (0-100); 0 ends it unsaved, 100 saved.
    void setScheduleValue(const int &value);
    void initData();
    void syncButtonStatus();

    // From Start until the export's 0 or 100 has come.
    bool isExporting() const { return m_exporting; }
    // The pictures in export order.
    QStringList images() const { return imagePaths; }
    int currentIndex() const { return currentRow; }

    // The pipeline that writes the exports; the main window's unless one is set.
    void setImageThread(IImageTansformThread *thread) { m_thread = thread; }
    // Asked at Start: true while another Document page job runs (the batch panel's).
    std::function<bool()> otherJobRunning;
    // The PDF options' "Searchable (text recognition)" choice.
    ISearchablePdf *searchable() const { return m_searchable; }
    // Shows the notes and failures of a searchable PDF; replaceable for tests.
    static std::function<void(QWidget *, const QString &)> showNotes;
    // Asked at Start when a file of the name exists; true replaces it. For tests.
    static std::function<bool(QWidget *, const QString &)> confirmReplace;
    // Says how a cancelled export ended ("Cancelled: ..."), in a message over the dialog or,
    // once it is closed, its parent. For tests.
    static std::function<void(QWidget *, const QString &)> tellCancelled;

private:
    void CreateUI();
    QWidget *createOptions();
    void slButtonClick(bool checked, QVariant id);
    void slCurrentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous);
    void slClose();
    void start();
    void finishExport(bool saved);
    void appendRow(const QString &path);
    void rewritePaths();
    void selectRowAt(int row);
    void toast(const QString &text);
    IImageTansformThread *pipeline() const;

    int currentRow = -1;
    int generatorType = 0;
    QStringList imagePaths;
    QLabel *previewLabel = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *pathEdit = nullptr;
    QWidget *optionsWidget = nullptr;
    QProgressBar *progressBar = nullptr;
    QTableWidget *table = nullptr;
    QStackedLayout *optionsStack = nullptr;
    QButtonGroup *pdfModeGroup = nullptr;
    QButtonGroup *compressionGroup = nullptr;
    IImageTansformThread *m_thread = nullptr;
    bool m_exporting = false;
    bool m_stopRequested = false;
    ISearchablePdf *m_searchable = nullptr;
};
