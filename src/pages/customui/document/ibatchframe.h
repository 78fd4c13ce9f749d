#pragma once

#include "kit/ibaseframe.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

#include <functional>

class IKitApplication;
class ICaptureWidget;
class IDocument;
class IFilterWidget;
class IIToolButton;
class IOcrWidget;
class IParameterWidget;
class IPrintWidget;
class IRenameWidget;
class IRotateWidget;
class IUnifiedFormatWidget;
class ImageMergeWidget;
class QLabel;
class QProgressBar;
class QStackedLayout;
class QThread;

// Batch panel of the Document page: the tool page chosen in the top bar, Apply and Cancel,
// the progress of the running job. Apply queues one job in the pipeline; its progress comes
// back through the Document page. At 100 the results are written back over their sources off
// the GUI thread; only when every picture has its result in place is the job reported done,
// else each picture left unchanged is named and the cache folder kept. One job at a time.
// GUI thread.
class IBatchFrame : public IBaseFrame
{
    Q_OBJECT
public:
    enum class JobState { Idle, Running, Cancelling, WritingBack };

    IBatchFrame(IKitApplication *app, QWidget *parent = nullptr);
    ~IBatchFrame() override;

    // The page the panel serves; set by the page that builds it.
    void setDocument(IDocument *document);

    void switchPage(const int &index);
    int currentPageIndex() const;
    // A progress value of the running job (0 ends it with nothing written back, 100 with its
    // results complete in the cache).
    void setScheduleValue(const int &value);
    // Apply: queues the current page's job; true when a job was queued.
    bool startBatchFiles();
    // Cancel: asks the running job to stop and waits for its end ("Cancelling"); when idle,
    // lets the pipeline drop its cache. Always true.
    bool stopBatchFiles();

    JobState jobState() const { return m_state; }
    // True from Apply until the job's end has been handled (write-back included).
    bool isRunning() const { return m_state != JobState::Idle; }
    // The message of a job that ended while the Document page was not shown, or "".
    QString pendingMessage() const { return m_pendingMessage; }
    // Shows a message held while the Document page was away; the page calls it when shown.
    void showPendingMessage();

    IOcrWidget *ocrWidget() const { return m_ocrWidget; }
    IFilterWidget *filterWidget() const { return m_filterWidget; }
    ICaptureWidget *captureWidget() const { return m_captureWidget; }
    IRotateWidget *rotateWidget() const { return m_rotateWidget; }
    IParameterWidget *parameterWidget() const { return m_parameterWidget; }
    IUnifiedFormatWidget *unifiedFormatWidget() const { return m_formatWidget; }
    IRenameWidget *renameWidget() const { return m_renameWidget; }
    ImageMergeWidget *mergeWidget() const { return m_mergeWidget; }
    IIToolButton *applyButton() const { return m_apply; }
    IIToolButton *cancelButton() const { return m_cancel; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *titleLabel() const { return m_title; }
    QProgressBar *progressBar() const { return m_progress; }

    // Selected entries flattened in list order, empty strings dropped.
    static QStringList flattenPaths(const QList<QStringList> &items);
    // Today's capture folder: the photo folder, with the date when folders by date are on.
    static QString todayFolder();

    // Seams: the modal message box (text, parent) and the rename page's folder question.
    static std::function<void(const QString &, QWidget *)> showMessage;
    static std::function<QString()> chooseFolder;
    // A yes/no question (text, parent); true goes on.
    static std::function<bool(const QString &, QWidget *)> askQuestion;

signals:
    // The job's end has been handled: done (every result in place) or not.
    void sgJobFinished(bool done);

public slots:
    void slFilterButtonClick(bool checked, QVariant id);
    void slCaptureChange(QStringList paths, QList<QRect> rects, QRect all, QRect all2);
    void slRotateButtonClick(bool checked, QVariant id);
    void slParameterChange(QList<int> values);
    void slOcrButtonClick(bool checked, QVariant id);
    void slFormatChange(QStringList format);
    void slImageMergeButtonClick(bool checked, QVariant id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateUI();
    // Running state: Apply hidden, Cancel and progress shown, top bar disabled.
    void enterRunning();
    // Idle state: top bar enabled, progress hidden and 0, Apply shown, page reset.
    void returnToIdle();
    void resetCurrentPage();
    // The job reached 100: write its results back over their sources on a worker.
    void writeBack();
    void writeBackDone(const QStringList &failures, QList<QList<QImage>> thumbnails,
                       const QList<int> &failedItems, const QString &cache, bool cacheHoldsResults);
    // The job's end has been handled: message (now or when the page is back), idle state.
    void finishJob(bool done, const QString &message);
    QStringList currentPaths() const;
    QList<QStringList> selection() const;

    IDocument *m_document = nullptr;
    JobState m_state = JobState::Idle;
    QString m_jobCache;
    QList<QStringList> m_jobItems; // the selection the running job was queued with
    bool m_valueSeen = false; // the running job has reported progress
    bool m_stopPending = false; // Cancel came before the job's first value
    QString m_pendingMessage;
    QThread *m_worker = nullptr;

    IIToolButton *m_cancel = nullptr;
    IIToolButton *m_apply = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_title = nullptr;
    QProgressBar *m_progress = nullptr;
    IOcrWidget *m_ocrWidget = nullptr;
    IPrintWidget *m_printWidget = nullptr;
    IRenameWidget *m_renameWidget = nullptr;
    IFilterWidget *m_filterWidget = nullptr;
    IRotateWidget *m_rotateWidget = nullptr;
    ICaptureWidget *m_captureWidget = nullptr;
    IParameterWidget *m_parameterWidget = nullptr;
    ImageMergeWidget *m_mergeWidget = nullptr;
    IUnifiedFormatWidget *m_formatWidget = nullptr;
    QStackedLayout *m_stack = nullptr;
};
