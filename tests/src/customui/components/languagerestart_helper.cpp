// Test helper: the program with its main window, whose settings dialog switches the language
// (the question answered Ok) unless the stored language is already the one asked for.
//   languagerestart_helper <log> <langid>
// Appends to <log>: "started <pid> running=<0|1>", "lang <langid> <server>", "received <text>",
// "exit <pid> <code>". A second instance messages the first and exits 1; "quit" ends it.

#include "app/iapplog.h"
#include "customui/components/isettingframe.h"
#include "service/iconfigureservice.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

namespace {

QString g_log;

void note(const QString &line)
{
    QFile file(g_log);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + "\n").toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    g_log = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    const qint64 pid = QCoreApplication::applicationPid();
    int code = 0;
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Pallarix"));
        QCoreApplication::setApplicationName(QStringLiteral("Pallarix"));
        IApplication app(QStringLiteral("LanguageRestart"), argc, argv);
        note(QStringLiteral("started %1 running=%2").arg(pid).arg(app.isRunning() ? 1 : 0));
        if (app.isRunning()) {
            app.sendMessage(QStringLiteral("second"), 5000);
            note(QStringLiteral("exit %1 1").arg(pid));
            return 1;
        }
        loadLanguage();
        note(QStringLiteral("lang %1 %2").arg(appSettings().langId, app.serverName()));
        QObject::connect(&app, &ISingleApplication::messageReceived, &app,
                         [&app](const QString &m) {
                             note(QStringLiteral("received ") + m);
                             if (m == QLatin1String("quit"))
                                 app.quit();
                         });
        if (appSettings().langId != target) {
            QTimer::singleShot(0, &app, [&app, target] {
                ISettingFrame *settings = app.mainFrame()->settingFrame();
                settings->askUser
                    = [](const QString &, IMsgBox::_ButtonsType) { return int(QMessageBox::Ok); };
                auto *box = settings->findChild<QComboBox *>(QStringLiteral("languageBox"));
                box->setCurrentIndex(box->findData(target));
            });
        }
        code = app.exec();
    }
    note(QStringLiteral("exit %1 %2").arg(pid).arg(code));
    IApplication::startRequestedRestart();
    return code;
}
