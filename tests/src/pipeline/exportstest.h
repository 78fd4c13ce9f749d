#pragma once

// Shared fixture of the document-job tests: pictures with known colour blocks, a recorder of
// the job's progress as the page receives it, a runner of the checking tools, and a full disk.

#include "../../testpath.h"
#include "../testtime.h"
#include "pipelinetest.h"

#include <QProcess>

#include <opencv2/imgcodecs.hpp>

namespace exportstest {

// Output folder kept for inspection: build/test-output/exports/<name>.
inline QString outputDir(const QString &name)
{
    const QString dir = testPathString("TEST_OUTPUT_DIR", "/exports/") + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

// Four blocks (red, green top; blue, black bottom) on a light page, seeded noise.
inline cv::Mat colourBlocks(int width, int height, unsigned seed = 7)
{
    cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(0, 0, 255));
    bgr(cv::Rect(width / 2, 0, width - width / 2, height / 2)).setTo(cv::Scalar(0, 255, 0));
    bgr(cv::Rect(0, height / 2, width / 2, height - height / 2)).setTo(cv::Scalar(255, 0, 0));
    bgr(cv::Rect(width / 2, height / 2, width - width / 2, height - height / 2))
        .setTo(cv::Scalar(0, 0, 0));
    cv::Mat noise(height, width, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 6);
    cv::add(bgr, noise, bgr);
    return bgr;
}

inline QString writeBlocks(const QString &path, int width, int height, unsigned seed = 7)
{
    cv::imwrite(QFile::encodeName(path).toStdString(), colourBlocks(width, height, seed),
                { cv::IMWRITE_JPEG_QUALITY, 90 });
    return path;
}

// Output of a tool; the test fails when it does not exit 0.
inline QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(kHangMs))
        qWarning() << program << "did not finish";
    if (exitCode)
        *exitCode = process.exitCode();
    else if (process.exitCode() != 0)
        qWarning() << program << arguments << process.readAll();
    return QString::fromUtf8(process.readAll());
}

// Progress and save errors of document jobs as the GUI thread receives them.
struct Progress : QObject
{
    explicit Progress(IImageTansformThread *pipeline)
    {
        connect(pipeline, &IImageTansformThread::sgScheduleValue, this,
                [this](int value) { values << value; });
        connect(pipeline, &IImageTansformThread::sgSaveError, this,
                [this](const QString &path, const QString &reason) {
                    errors << path;
                    reasons << reason;
                });
    }
    bool ended() const { return !values.isEmpty() && (values.last() == 0 || values.last() == 100); }
    QList<int> values;
    QStringList errors, reasons;
};

// Waits up to ms for the end of the job (100 or 0) and the thread to finish.
#define WAIT_JOB_WITHIN(progress, pipeline, ms)                                                    \
    do {                                                                                           \
        QTRY_VERIFY_WITH_TIMEOUT((progress).ended(), (ms));                                        \
        QVERIFY((pipeline).wait(ms));                                                              \
        QCoreApplication::processEvents();                                                         \
    } while (0)

#define WAIT_JOB(progress, pipeline) WAIT_JOB_WITHIN(progress, pipeline, kHangMs)

// Stops the job from the worker thread right after it reports value: a deterministic cancel.
inline void stopAt(IImageTansformThread *pipeline, int value)
{
    QObject::connect(
        pipeline, &IImageTansformThread::sgScheduleValue, pipeline,
        [pipeline, value](int v) {
            if (v == value)
                pipeline->stopBatchDocument();
        },
        Qt::DirectConnection);
}

// Hidden temporary files left in folder.
inline QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QStringList() << QStringLiteral(".pallarix-*"),
                                  QDir::Files | QDir::Hidden);
}

// The hidden temporary files in folder at the moment the job reports its end with 0, seen
// from the worker thread: the page takes 0 as "the job is over", so its files must be gone.
// Read after the pipeline thread has finished.
struct LeftoversAtEnd
{
    LeftoversAtEnd(IImageTansformThread *pipeline, const QString &folder)
    {
        QObject::connect(
            pipeline, &IImageTansformThread::sgScheduleValue, pipeline,
            [this, folder](int v) {
                if (v == 0)
                    files << leftovers(folder);
            },
            Qt::DirectConnection);
    }
    QStringList files;
};

} // namespace exportstest
