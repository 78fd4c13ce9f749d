#pragma once

// Shared fixture of the pipeline tests: a temporary home, naming settings pointing into it,
// drawn capture scenes, and a message handler that catches Qt's warnings about objects or
// pixmaps used from the wrong thread.

#include "../testhome.h"
#include "app/iappstate.h"
#include "opencv/iopencvapi.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <csignal>
#include <sys/resource.h>

namespace pipelinetest {

inline QMutex &threadWarningsLock()
{
    static QMutex lock;
    return lock;
}

inline QStringList &threadWarnings()
{
    static QStringList list;
    return list;
}

inline QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void catchThreadWarnings(QtMsgType type, const QMessageLogContext &context,
                                const QString &message)
{
    if (message.contains(QLatin1String("different thread"))
        || message.contains(QLatin1String("pixmaps outside the GUI thread"))) {
        QMutexLocker locker(&threadWarningsLock());
        threadWarnings() << message;
    }
    if (previousHandler())
        previousHandler()(type, context, message);
}

inline void installThreadWarningCatcher()
{
    previousHandler() = qInstallMessageHandler(catchThreadWarnings);
}

// Fails the running test when a thread warning was seen since the last call.
inline void verifyNoThreadWarnings()
{
    QMutexLocker locker(&threadWarningsLock());
    const QStringList seen = threadWarnings();
    threadWarnings().clear();
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
}

// Naming settings of a fresh photo folder root/photo/ (not created), numbering from 1.
inline void resetNaming(const QString &root)
{
    ISettings settings = appSettings();
    settings.photoPath = root + QStringLiteral("/photo/");
    settings.videoPath = root + QStringLiteral("/video/");
    settings.createFolderByDate = false;
    settings.fileName = QStringLiteral("img");
    settings.fileNum = 1;
    settings.fileNumLength = 4;
    settings.fileNumOffset = 1;
    settings.dpi = 300;
    settings.jpegQuality = 100;
    settings.save3Photo = false;
    settings.scannerCertificatesMerge = 0;
    settings.scannerAutoPreview = false;
    IConfigureService::instance()->setSettings(settings);
    appState().takePhoto = TakePhotoData();
    appState().camera.resolution.size = QSize(1920, 1080);
    IImageTansformThread::setFileCounter(1);
}

// initTestCase of the tests that write: thread warnings caught, application data in home.
inline void startPipelineTests(const QTemporaryDir &home)
{
    installThreadWarningCatcher();
    useTemporaryHome(home);
    IConfigureService::instance();
}

// init of those tests: a new photo root for each test function and row.
inline void newPhotoRoot(QScopedPointer<QTemporaryDir> &root)
{
    root.reset(new QTemporaryDir);
    QVERIFY(root->isValid());
    resetNaming(root->path());
}

// A light page in perspective on a desk, with shading and seeded noise; RGB888.
inline QImage documentScene(int width, int height, bool darkDesk, unsigned seed)
{
    cv::Mat bgr(height, width, CV_8UC3,
                darkDesk ? cv::Scalar(40, 45, 50) : cv::Scalar(200, 205, 210));
    const std::vector<cv::Point> page = { { width / 6, height / 8 },
                                          { width * 5 / 6, height / 10 },
                                          { width * 7 / 8, height * 7 / 8 },
                                          { width / 8, height * 9 / 10 } };
    cv::fillConvexPoly(bgr, page, cv::Scalar(235, 240, 245), cv::LINE_AA);
    for (int line = 0; line < 12; ++line) {
        const int y = height / 4 + line * height / 24;
        cv::line(bgr, { width / 4, y }, { width * 3 / 4, y }, cv::Scalar(60, 60, 60), 2);
    }
    cv::Mat shade(height, width, CV_32FC1);
    for (int y = 0; y < height; ++y)
        shade.row(y).setTo(0.8 + 0.2 * y / height);
    cv::Mat shaded;
    bgr.convertTo(shaded, CV_32FC3);
    cv::Mat shade3;
    cv::merge(std::vector<cv::Mat> { shade, shade, shade }, shade3);
    shaded = shaded.mul(shade3);
    cv::Mat noise(height, width, CV_32FC3);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::NORMAL, 0, 12);
    shaded += noise;
    shaded.convertTo(bgr, CV_8UC3);
    return IOpencvApi::cvMat2Image(bgr);
}

inline QImage solid(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records the pipeline's signals as a page would receive them: queued, on the GUI thread.
// Each saved path notes whether its file was in place when the signal arrived.
struct Recorder : QObject
{
    explicit Recorder(IImageTansformThread *pipeline)
    {
        auto saved = [this](const QString &kind, const QString &path) {
            events << kind + ' ' + path;
            if (!path.isEmpty() && !QFile::exists(path))
                missingOnArrival << path;
        };
        connect(pipeline, &IImageTansformThread::sgError, this,
                [this](IImageTansformThread::ErrorCode code) {
                    errors << code;
                    events << QStringLiteral("error %1").arg(int(code));
                });
        connect(pipeline, &IImageTansformThread::sgNotice, this,
                [this](IImageTansformThread::Notice notice) {
                    notices << notice;
                    events << QStringLiteral("notice %1").arg(int(notice));
                });
        connect(pipeline, &IImageTansformThread::sgSaveError, this,
                [this](const QString &path, const QString &reason) {
                    saveErrors << path;
                    reasons << reason;
                    events << "saveError " + path;
                });
        connect(pipeline, &IImageTansformThread::sgVisualizerImage, this,
                [saved](const QImage &, const QString &path) { saved("visualizer", path); });
        connect(pipeline, &IImageTansformThread::sgDoccameraImage, this,
                [saved](const QImage &, const QString &path) { saved("doccamera", path); });
        connect(pipeline, &IImageTansformThread::sgScannerImage, this,
                [saved](const QImage &, const QString &path, const QImage &, const QString &path2) {
                    saved("scanner", path + (path2.isEmpty() ? QString() : ' ' + path2));
                });
        connect(pipeline, &IImageTansformThread::sgDocumentImage, this,
                [saved](const QImage &, const QString &path) { saved("document", path); });
    }
    // Paths of the saved-picture events of one kind, in arrival order.
    QStringList paths(const QString &kind) const
    {
        QStringList out;
        for (const QString &event : events)
            if (event.startsWith(kind + ' '))
                out << event.mid(kind.size() + 1);
        return out;
    }

    QStringList events;
    QList<IImageTansformThread::ErrorCode> errors;
    QList<IImageTansformThread::Notice> notices;
    QStringList saveErrors, reasons, missingOnArrival;
};

// Limits the size of files this process writes, as a full disk does, until destroyed.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    rlimit saved {};
    bool ok = false;
};

// Names in folder, hidden ones included.
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace pipelinetest
