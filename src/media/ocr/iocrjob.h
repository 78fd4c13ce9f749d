#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

// A text recognition job: the pictures (each page of a multi-page TIFF in turn) read by
// Tesseract on several workers, each with its own instance, the results written into one
// file as an export is: a hidden part file beside the target, renamed over it once complete;
// a cancel or a failure leaves an older file of the name as it was.
struct OcrRequest
{
    enum Format : int { Word = 0, Excel = 1, Pdf = 2, Text = 3 };
    QStringList pictures;
    QString languages; // Tesseract's names ("chi_sim+eng")
    int format = Pdf;
    QString target; // replaced once the new file is complete; the caller asked the user
    int workers = 0; // 0: one per core

    // The file extension of a format, with its dot (".docx", ".xlsx", ".pdf", ".txt").
    static QString extension(int format);
};

struct OcrResult
{
    bool ok = false;
    bool cancelled = false;
    QString path;
    QString reason; // why it failed
    int pages = 0; // pages written
    QStringList unreadable; // pictures that could not be read (no page)
    QStringList withoutText; // pages on which nothing was recognised ("a.jpg", "b.tif (page 2)")
};
Q_DECLARE_METATYPE(OcrResult)

class IOcrJob : public QThread
{
    Q_OBJECT
public:
    explicit IOcrJob(QObject *parent = nullptr);
    // Cancels a running job and waits for it.
    ~IOcrJob() override;

    // Runs request on the job's thread; false (nothing started) while a job runs. GUI thread.
    bool start(const OcrRequest &request);
    // Asks the running job to stop; Tesseract stops within the page it reads. Any thread.
    void cancel();

    // The work itself on the calling thread: progress(done, total) after each page (on the
    // calling thread), cancelled asked between steps and within pages.
    static OcrResult run(const OcrRequest &request,
                         const std::function<void(int, int)> &progress = {},
                         const std::atomic<bool> *cancelled = nullptr);

signals:
    // Pages done of all pages (multi-page TIFFs counted by page).
    void sgProgress(int done, int total);
    void sgFinished(OcrResult result);

protected:
    void run() override;

private:
    OcrRequest request;
    std::atomic<bool> stop { false };
};
