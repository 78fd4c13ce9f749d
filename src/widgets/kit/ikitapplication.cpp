/*
 * Provides the application instance and a restart that survives it: the request sits in a
 * file-level variable, so it can be launched after the application object is destroyed.
 */
#include "kit/ikitapplication.h"

#include "app/ilogcategories.h"

#include <QDir>
#include <QProcess>
#include <QWidget>

namespace {

struct RestartRequest
{
    bool pending = false;
    QString program;
    QStringList arguments;
    QString folder;
};
RestartRequest g_restart;

} // namespace

IKitApplication::IKitApplication(const QString &id, int &argc, char **argv)
    : ISingleApplication(id, argc, argv)
{
}

IKitApplication::~IKitApplication() = default;

IKitApplication *IKitApplication::instance()
{
    return qobject_cast<IKitApplication *>(QCoreApplication::instance());
}

void IKitApplication::requestRestart(const QStringList &arguments)
{
    // Path and folder are captured now because applicationFilePath() needs a living application
    // object.
    g_restart = { true, QCoreApplication::applicationFilePath(), arguments, QDir::currentPath() };
}

bool IKitApplication::startRequestedRestart()
{
    if (!g_restart.pending)
        return false;
    // Cleared before the launch, so a second call returns false even when this start fails.
    g_restart.pending = false;
    const bool started
        = QProcess::startDetached(g_restart.program, g_restart.arguments, g_restart.folder);
    if (!started)
        qCWarning(lcShell) << "restart failed:" << g_restart.program;
    return started;
}
