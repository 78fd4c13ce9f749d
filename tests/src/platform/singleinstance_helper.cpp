// Test helper: a first instance that prints every message it receives, one a line.
//   singleinstance_helper <id>   prints "ready <server>" or exits 1 when <id> already runs;
//                                a lock or folder problem is printed first as "problem <text>".

#include "platform/isingleapplication.h"

#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const QString id = QString::fromLocal8Bit(argv[1]);
    ISingleApplication app(id, argc, argv);
    if (app.isRunning())
        return 1;
    QTextStream out(stdout);
    if (!app.errorString().isEmpty())
        out << "problem " << app.errorString() << Qt::endl;
    QObject::connect(&app, &ISingleApplication::messageReceived, &app,
                     [&out, &app](const QString &message) {
                         out << "received " << message << Qt::endl;
                         if (message == QLatin1String("quit"))
                             app.quit();
                     });
    out << "ready " << app.serverName() << Qt::endl;
    return app.exec();
}
