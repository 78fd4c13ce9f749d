#include "iimagetansformthread.h"

#include "iglobals.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>

IImageTansformThread::IImageTansformThread(IApplication *app, QObject *parent)
    : QThread(parent), m_app(app)
{
    qRegisterMetaType<IImageTansformThread::ErrorCode>("IImageTansformThread::ErrorCode");
}

IImageTansformThread::~IImageTansformThread()
{
    if (isRunning()) {
        requestInterruption();
        quit();
        wait();
    }
    qDebug() << "delete IImageTansformThread--->";
}

void IImageTansformThread::loadFolderList(const QString &path)
{
    qDebug() << "IImageTansformThread::loadFolderList" << path;
    {
        QMutexLocker locker(&m_mutex);
        m_folder = path;
    }
    if (!isRunning())
        start();
}

void IImageTansformThread::addDocumentImages(const QStringList &files,
                                             const QList<QImage> &thumbnails)
{
    for (int i = 0; i < files.size(); ++i)
        emit sgDocumentImage(thumbnails.value(i), files.at(i), QImage(), QString());
}

void IImageTansformThread::run()
{
    QString folder;
    {
        QMutexLocker locker(&m_mutex);
        folder.swap(m_folder);
    }
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(imageNameFilters(), QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        if (isInterruptionRequested())
            return;
        emit sgDocumentImage(loadLocalImage(file.filePath(), QSize(150, 150)), file.filePath(),
                             QImage(), QString());
    }
}
