/*
 * Keeps the program's one run-time state value and gives it its start values. appState() builds
 * the value at first use and hands the same reference to every caller. initAppState() writes
 * through that reference, so a second call with another language id overwrites the earlier texts.
 */
#include "app/iappstate.h"
#include "app/iglobals.h"
#include "app/ilogcategories.h"
#include "service/isettings.h"

#include <QDebug>
#include <QObject>

namespace {

const char kVersionDate[] = "2025/12/19 17:02:46";

} // namespace

IAppState &appState()
{
    static IAppState state;
    return state;
}

void initAppState(const QString &langId)
{
    IAppState &state = appState();
    // The id is compared as exact text, so every other id, not just "1033", gets the English logo
    // and site.
    const bool chinese = langId == QLatin1String("2052");
    state.logoName = chinese ? QStringLiteral("logo2.png") : QStringLiteral("logo1.png");
    state.website = chinese ? QStringLiteral("https://pallarix.org/zh/")
                            : QStringLiteral("https://pallarix.org/");
    state.uiStyle = 0;
    state.pageToken = 0;
    state.takePhoto = TakePhotoData();
    state.systemVersion = systemProductVersion();
    state.systemModalDialog = false;
    state.softType = 0;
    state.softwareName = QObject::tr("Pallarix");
    // Cuts the text at its first space and keeps the day; its slashes become dots below, for the
    // tail after the underscore.
    const QString date = QString::fromLatin1(kVersionDate).section(QLatin1Char(' '), 0, 0);
    state.softwareVersion = QStringLiteral("V%1.%2.%3_%4")
                                .arg(2)
                                .arg(0)
                                .arg(78471)
                                .arg(QString(date).replace(QLatin1Char('/'), QLatin1Char('.')));
    qCDebug(lcShell) << "app: " << state.softType << state.softwareName << state.softwareVersion;

    // A queued signal can carry these types only once they are registered by name.
    qRegisterMetaType<IResult>("IResult");
    qRegisterMetaType<IColorMode>("IColorMode");
    qRegisterMetaType<IScannerMode>("IScannerMode");
    qRegisterMetaType<IScannerType>("IScannerType");
    qRegisterMetaType<ICameraInfo>("ICameraInfo");

    state.languages = { qMakePair(QStringLiteral("2052"), QStringLiteral("简体中文")),
                        qMakePair(QStringLiteral("1033"), QStringLiteral("English")) };
}
