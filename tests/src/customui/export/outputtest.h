#pragma once

// Shared fixture of the Document output tests: generated JPEG scenes, the output folder, the
// top-level toast's text, external tools, and running a modal dialog around a test body.

#include "../../../testpath.h"
#include "../../pipeline/pipelinetest.h"
#include "../../testtime.h"
#include "kit/itimemsgbox.h"

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QTimer>

namespace outputtest {

// A document scene on a dark desk drawn at width x height, written as JPEG q85 at scale
// times that size; seeded.
inline QString writeScene(const QString &path, int width, int height, unsigned seed, int scale = 1)
{
    QImage scene = pipelinetest::documentScene(width, height, true, seed);
    if (scale > 1)
        scene = scene.scaled(scene.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!scene.save(path, "JPEG", 85))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// build/test-output/docoutput/<name>, its folder created.
inline QString outputPath(const QString &name)
{
    const QString dir = testPathString("TEST_OUTPUT_DIR", "/docoutput");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

inline QLabel *toastLabel()
{
    return ITimeMsgBox::instanceTop()->findChild<QLabel *>();
}

// Forgets the last toast so a test can tell whether a new one came.
inline void clearToast()
{
    ITimeMsgBox::instanceTop()->hide();
    toastLabel()->clear();
}

inline QString toastText()
{
    return toastLabel()->text();
}

// Standard output of a tool; empty when it failed or is missing.
inline QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kHangMs)) {
        if (exitCode)
            *exitCode = -1;
        return QString();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Runs open (which shows dialog modally) with body running inside; the dialog is closed after
// the body if it is still open. False when the body never ran.
template<typename Open, typename Body> bool whileOpen(QDialog *dialog, Open open, Body body)
{
    bool ran = false;
    QTimer::singleShot(0, dialog, [&] {
        body();
        ran = true;
        if (dialog->isVisible())
            dialog->close();
    });
    open();
    return ran;
}

} // namespace outputtest
