#include "app/iapplog.h"
#include "app/ilogcategories.h"
#include "pipeline/iimagetansformthread.h"
#include "platform/idisplaycheck.h"
#include "platform/ipictureallocator.h"
#include "platform/ipicturememory.h"
#include "platform/iunixsignals.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QDebug>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    keepPictureMemory();
    installPictureAllocator();
    const QString noDisplay = missingDisplay(argc, argv);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr,
                     "%s\nStart Pallarix on a virtual screen with:\n"
                     "    xvfb-run -a -s '-screen 0 1920x1080x24' %s\n",
                     qPrintable(noDisplay), argv[0]);
        return 1;
    }
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setOrganizationName(QStringLiteral("Pallarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Pallarix"));
    int code = 0;
    {
        IApplication app(QStringLiteral("Doccamera"), argc, argv);
        if (app.isRunning()) {
            // An instance whose lock and socket live on but that doesn't answer (stuck in a
            // read on a share that went away, or being ended) is named, with what to do.
            if (!app.sendMessage(QLatin1String(IApplication::kRaiseMessage), 3000)) {
                const QString text = app.noAnswerText();
                std::fprintf(stderr, "%s\n", qPrintable(text));
                std::fflush(stderr);
                QMessageBox::critical(nullptr, QStringLiteral("Pallarix"), text);
            }
            return 1;
        }
        QObject::connect(&app, &ISingleApplication::messageReceived, &app,
                         &IApplication::slMessageReceived, Qt::DirectConnection);
        qInstallMessageHandler(outputMessage);
        // Said on standard error before the log existed; the day's log keeps it too.
        if (!app.errorString().isEmpty())
            qCCritical(lcShell).noquote() << app.errorString();
        loadLanguage();
        // A terminated program closes its window as the user would.
        IUnixSignals unixSignals;
        QObject::connect(&unixSignals, &IUnixSignals::sgTerminate, &app, [&app](int signal) {
            qCInfo(lcShell) << "terminated by signal" << signal;
            if (app.mainFrame())
                app.mainFrame()->close();
            app.quit();
        });
        code = app.exec();
    }
    // The language restart: the lock is released now.
    IApplication::startRequestedRestart();
    // A pipeline worker stuck in a read may still use what static destructors would destroy.
    if (IImageTansformThread::workerLeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
