// Test helper: exports the pictures named on the command line into the PDF named first (mode
// 2), in a process of its own, and prints "peak <MB>" (VmHWM) and "end <value>" (100 when the
// file was made).

#include "pipeline/iimagetansformthread.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 2)
        return 2;
    int end = -1;
    IImageTansformThread pipeline(nullptr);
    QObject::connect(&pipeline, &IImageTansformThread::sgScheduleValue, &app, [&end](int value) {
        if (value == 0 || value == 100)
            end = value;
    });
    pipeline.saveImageToPdf(arguments.first(), arguments.mid(1), 2);
    pipeline.wait();
    QCoreApplication::processEvents();
    double peak = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    QTextStream(stdout) << "peak " << peak << "\nend " << end << Qt::endl;
    return 0;
}
