#pragma once

// Helpers of the Scanner page tests, on the shared page-test fixture: a synthetic scanner row,
// opening the page on it, waiting for scans, reading what landed in a folder.

#include "../../testtime.h"
#include "../pagetest.h"

#include "camera/icamera.h"
#include "customui/scanner/iscanner.h"
#include "pipeline/iimagetansformthread.h"
#include "service/iconfigureservice.h"
#include "shell/mainframe.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace scannertest {

// A scanner of the style model (ffff:0a01) offering 1600x1200, 2592x1944 and 1920x1080, its
// preview sizes at fps: 10 for tests that only wait on its frames, 30 for the page turns that
// count them. The still size keeps 15 fps: a still must come within the camera's 3 s.
inline QString scannerRow(const QString &extra = QString(), int fps = 10)
{
    return QStringLiteral("name=Scanner\nvid=ffff\npid=0a01\nscanner=true\n"
                          "modes=\"MJPG 1600x1200@%1, MJPG 2592x1944@15, MJPG 1920x1080@%1\"\n")
               .arg(fps)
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

// Leaves for the Document page, lists only the scanner row (at fps), then opens the Scanner
// page on it.
// False unless the camera reported a successful open.
// As openScanner, for a camera of the whole row given.
inline bool openScannerRow(const QString &row)
{
    pagetest::switchPage(IBaseFrame::DOCUMENT);
    pagetest::setCameras({ { QStringLiteral("s"), row } });
    QSignalSpy opened(ICamera::instance(), &ICamera::sgResult);
    pagetest::switchPage(IBaseFrame::SCANNER);
    // Generous: the whole suite may run beside this test on a loaded machine.
    if (opened.isEmpty() && !opened.wait(kHangMs))
        return false;
    return opened.first().first().value<IResult>().code == 0 && pagetest::waitForFrames(2, kHangMs);
}

// Waits until the live edge search shows at least count outlines: it runs beside the frames,
// so a scan right after opening or a mode switch may come before it has found the page.
inline bool waitForOutlines(int count = 1)
{
    return QTest::qWaitFor([count] { return ICamera::instance()->autoEdgeData().size() >= count; },
                           testWait(kHangMs));
}

inline bool openScanner(const QString &extra = QString(), int fps = 10)
{
    return openScannerRow(scannerRow(extra, fps));
}

// Photo folder of a scenario (kept under build/test-output/scanner/<scenario>), one per data
// row: the rows of a function may run in programs of their own, side by side.
inline QString useScenario(const QString &scenario)
{
    QString name = scenario;
    if (const char *tag = QTest::currentDataTag()) {
        name += QLatin1Char('-');
        for (const QChar c : QString::fromUtf8(tag))
            name += c.isLetterOrNumber() ? c : QLatin1Char('-');
    }
    const QString folder = pagetest::scenarioFolder(QStringLiteral("scanner"), name);
    IConfigureService::instance()->set(&ISettings::photoPath, folder + QLatin1Char('/'));
    IConfigureService::instance()->set(&ISettings::createFolderByDate, false);
    return folder;
}

using pagetest::filesIn;

// Waits for the pipeline's answer to one capture: a result, an error or a held side. The answers
// are recorded on this (GUI) thread, queued after the page's own connections, so the page has its
// answer first; a spy would record on the pipeline's thread, racing its own destruction here
// when the pipeline answers again after the wait (one scan may give several pictures).
struct ScanWatch
{
    QList<QList<QVariant>> images; // thumbnail, path, picture, second path
    QList<QList<QVariant>> errors; // error code
    QList<IImageTansformThread::Notice> notices;
    QObject context;
    QEventLoop *loop = nullptr;

    ScanWatch()
    {
        QObject::connect(
            pipeline(), &IImageTansformThread::sgScannerImage, &context,
            [this](const QImage &thumbnail, const QString &path, const QImage &img,
                   const QString &path2) {
                images.append({ thumbnail, path, img, path2 });
                if (loop)
                    loop->quit();
            },
            Qt::QueuedConnection);
        QObject::connect(
            pipeline(), &IImageTansformThread::sgError, &context,
            [this](IImageTansformThread::ErrorCode code) {
                errors.append({ QVariant::fromValue(code) });
                if (loop)
                    loop->quit();
            },
            Qt::QueuedConnection);
        QObject::connect(
            pipeline(), &IImageTansformThread::sgNotice, &context,
            [this](IImageTansformThread::Notice notice) {
                notices << notice;
                // The pages of a photo follow their notice: only a held side ends the wait.
                if (loop && notice == IImageTansformThread::FirstSideStored)
                    loop->quit();
            },
            Qt::QueuedConnection);
    }
    bool wait(int timeoutMs = kHangMs)
    {
        if (images.isEmpty() && errors.isEmpty() && !heldSide()) {
            QEventLoop waiting;
            QTimer::singleShot(testWait(timeoutMs), &waiting, &QEventLoop::quit);
            loop = &waiting;
            waiting.exec();
            loop = nullptr;
        }
        QCoreApplication::processEvents();
        return !images.isEmpty() || !errors.isEmpty() || heldSide();
    }
    bool heldSide() const { return notices.contains(IImageTansformThread::FirstSideStored); }
};

// A picture written to disk as JPEG for a folder scene.
inline QString writeScene(const QString &folder, const cv::Mat &picture, const QString &name)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    cv::imwrite(path.toStdString(), picture, { cv::IMWRITE_JPEG_QUALITY, 90 });
    return path;
}

// An A4 page (aspect 1 : 1.414) with text lines, turned by 4 degrees and seen by a camera
// tilted by 2 degrees, on a dark desk with shading, noise and JPEG: the folder scene of the
// document scans. The tilt is small: a rectifier without the focal length cannot recover more.
inline QString documentFolder()
{
    static QString folder;
    if (!folder.isEmpty())
        return folder;
    folder = pagetest::home() + QStringLiteral("/a4");
    cv::RNG rng(5);
    cv::Mat page(1414, 1000, CV_8UC3, cv::Scalar(232, 236, 240));
    for (int y = 120; y < 1300; y += 48)
        cv::line(page, { 90, y }, { 90 + rng.uniform(500, 820), y }, cv::Scalar(50, 50, 50), 7);
    cv::Mat desk(1200, 1600, CV_8UC3);
    for (int y = 0; y < desk.rows; ++y)
        desk.row(y).setTo(cv::Scalar(34 + y / 60, 38 + y / 60, 44 + y / 60));
    // Pinhole camera at distance d (page pixels), focal f, page tilted about its middle row.
    const double tilt = 2.0 * CV_PI / 180.0, turn = 4.0 * CV_PI / 180.0, d = 2600.0, f = 1650.0;
    std::vector<cv::Point2f> from, to;
    for (const cv::Point2f &p : { cv::Point2f(0, 0), cv::Point2f(1000, 0), cv::Point2f(0, 1414),
                                  cv::Point2f(1000, 1414) }) {
        const double u = p.x - 500.0, v = p.y - 707.0;
        const double X = u * std::cos(turn) - v * std::sin(turn);
        const double Y = u * std::sin(turn) + v * std::cos(turn);
        const double y3 = Y * std::cos(tilt), z3 = d + Y * std::sin(tilt);
        from.push_back(p);
        to.emplace_back(float(800 + f * X / z3), float(580 + f * y3 / z3));
    }
    cv::Mat mask(page.size(), CV_8U, cv::Scalar(255)), warped, warpedMask;
    const cv::Mat h = cv::getPerspectiveTransform(from, to);
    cv::warpPerspective(page, warped, h, desk.size());
    cv::warpPerspective(mask, warpedMask, h, desk.size());
    warped.copyTo(desk, warpedMask);
    cv::Mat noise(desk.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 3);
    cv::Mat out;
    desk.convertTo(out, CV_16SC3);
    out += noise;
    out.convertTo(desk, CV_8UC3);
    writeScene(folder, desk, QStringLiteral("a4.jpg"));
    return folder;
}

inline QString documentRow()
{
    return QStringLiteral("scene=folder\nfolder=%1\n").arg(documentFolder());
}

} // namespace scannertest
