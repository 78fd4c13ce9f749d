#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

class IApplication;

// Image pipeline: processes capture jobs, lists folders and runs batch jobs on its own thread;
// results reach the pages through queued sg… signals. The object lives on the GUI thread.
class IImageTansformThread : public QThread
{
    Q_OBJECT
public:
    enum ErrorCode : int { ScanFailed = 0, NoImage = 1, FirstSideHeld = 2 };
    Q_ENUM(ErrorCode)

    IImageTansformThread(IApplication *app, QObject *parent = nullptr);
    // Interrupts, quits and waits for the thread.
    ~IImageTansformThread() override;

    // Lists the pictures of path for the Document page (sgDocumentImage), on the thread.
    void loadFolderList(const QString &path);
    void addDocumentImages(const QStringList &files, const QList<QImage> &thumbnails);

signals:
    void sgDocumentImage(QImage thumbnail, QString path, QImage img, QString path2);
    void sgScheduleValue(int value);
    void sgError(IImageTansformThread::ErrorCode code);
    void sgScannerImage(QImage thumbnail, QString path, QImage img, QString path2);
    void sgVisualizerImage(QImage thumbnail, QString path);
    void sgDoccameraImage(QImage thumbnail, QString path);
    void sgIDCardInfo(QStringList texts);
    void sgBarcodeIdentify(QString text, QString path);

protected:
    void run() override;

private:
    IApplication *m_app;
    QMutex m_mutex;
    QString m_folder;  // folder-listing job, guarded by m_mutex
};
