#pragma once

// Helpers of the Scanner page tests, on the shared page-test fixture: a synthetic scanner row,
// opening the page on it, waiting for scans, reading what landed in a folder.

#include "../pagetest.h"

#include "camera/icamera.h"
#include "customui/scanner/iscanner.h"
#include "iglobals.h"
#include "iimagetansformthread.h"
#include "mainframe.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace scannertest {

// A scanner of the style model (ffff:0a01) offering 1600x1200, 2592x1944 and 1920x1080.
inline QString scannerRow(const QString &extra = QString())
{
    return QStringLiteral("name=Scanner\nvid=ffff\npid=0a01\nscanner=true\n"
                          "modes=\"MJPG 1600x1200@30, MJPG 2592x1944@15, MJPG 1920x1080@30\"\n")
           + extra;
}

inline IScanner *page()
{
    return pagetest::frame()->scanner();
}

inline IImageTansformThread *pipeline()
{
    return pagetest::frame()->imageThread();
}

// Leaves for the Document page, lists only the scanner row, then opens the Scanner page on it.
// False unless the camera reported a successful open.
inline bool openScanner(const QString &extra = QString())
{
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    pagetest::setCameras({{QStringLiteral("s"), scannerRow(extra)}});
    QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
    pagetest::switchPage(IBaseFrame::SCANNER);
    if (!opened.wait(5000) && opened.isEmpty())
        return false;
    return opened.first().first().value<IResult>().code == 0 && pagetest::waitForFrames(2);
}

// Photo folder of a scenario (kept under build/test-output/scanner/<scenario>).
inline QString useScenario(const QString &scenario)
{
    const QString folder = pagetest::scenarioFolder(QStringLiteral("scanner"), scenario);
    g_photo_savepath = folder + QLatin1Char('/');
    g_create_folder_byDate = false;
    return folder;
}

// Picture files under folder (hidden temporaries included), names only, sorted.
inline QStringList filesIn(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    names.sort();
    return names;
}

// Waits for the pipeline's answer to one capture: a result or an error.
struct ScanWatch
{
    QSignalSpy images{pipeline(), &IImageTansformThread::sgScannerImage};
    QSignalSpy errors{pipeline(), &IImageTansformThread::sgError};
    bool wait(int timeoutMs = 15000)
    {
        if (images.isEmpty() && errors.isEmpty()) {
            // Queued after the page's own connections, so the page has its answer first.
            QEventLoop loop;
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            QObject::connect(pipeline(), &IImageTansformThread::sgScannerImage, &loop,
                             &QEventLoop::quit, Qt::QueuedConnection);
            QObject::connect(pipeline(), &IImageTansformThread::sgError, &loop,
                             &QEventLoop::quit, Qt::QueuedConnection);
            if (images.isEmpty() && errors.isEmpty())
                loop.exec();
        }
        QCoreApplication::processEvents();
        return !images.isEmpty() || !errors.isEmpty();
    }
};

// A picture written to disk as JPEG for a folder scene.
inline QString writeScene(const QString &folder, const cv::Mat &picture, const QString &name)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    cv::imwrite(path.toStdString(), picture, {cv::IMWRITE_JPEG_QUALITY, 90});
    return path;
}

} // namespace scannertest
