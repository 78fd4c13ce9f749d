#include "iinifile.h"
#include "ilogcategories.h"

#include "iglobals.h"

#include <QDebug>
#include <QSettings>

QString iniFilePath()
{
    return appDataPath(QStringLiteral("ini/")) + QStringLiteral("application.ini");
}

bool syncAndCheck(QSettings &settings)
{
    settings.sync();
    // A read of a garbled file leaves FormatError behind; only AccessError means the write failed.
    if (settings.status() == QSettings::AccessError) {
        qCCritical(lcShell) << "cannot write the settings file" << settings.fileName()
                    << "status" << settings.status();
        return false;
    }
    return true;
}
