// Test helper: a first instance that prints every message it receives, one a line.
//   singleinstance_helper <id>   prints "ready <server>" or exits 1 when <id> already runs;
//                                a lock or folder problem is printed first as "problem <text>".
//   singleinstance_helper <id> fill-descriptors
//                                then takes every descriptor it may open and prints "full";
//                                a line on standard input gives them back ("freed").

#include "platform/isingleapplication.h"

#include <QSocketNotifier>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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
    std::vector<int> taken;
    if (argc > 2 && qstrcmp(argv[2], "fill-descriptors") == 0) {
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app, [&out, &taken, input] {
            char line[64];
            if (::read(STDIN_FILENO, line, sizeof line) <= 0)
                input->setEnabled(false);
            for (int fd : taken)
                ::close(fd);
            taken.clear();
            out << "freed" << Qt::endl;
        });
        // A low limit, so that a few hundred descriptors fill it.
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken.push_back(fd);
        out << "full" << Qt::endl;
    }
    return app.exec();
}
