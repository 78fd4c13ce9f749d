/*
 * Tests the X display with a trial connection that is closed again at once. Platform and display
 * are each read from the environment first and then replaced by the command-line option if one is
 * given.
 */
#include "platform/idisplaycheck.h"

#include <xcb/xcb.h>

#include <cstring>

namespace {

// The value after option in argv ("-platform xcb"), or null.
const char *optionValue(int argc, char **argv, const char *option)
{
    // Stops one short of the end, so an option given last without a value is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

} // namespace

QString missingDisplay(int argc, char **argv)
{
    QString platform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    if (const char *chosen = optionValue(argc, argv, "-platform"))
        platform = QString::fromLocal8Bit(chosen);
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return QString();

    QByteArray display = qgetenv("DISPLAY");
    if (const char *chosen = optionValue(argc, argv, "-display"))
        display = chosen;
    if (display.isEmpty())
        return QStringLiteral("No display found: Pallarix needs an X11 display.");
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    // xcb_connect returns an object even when it fails, so it is released in both cases.
    xcb_disconnect(connection);
    if (failed)
        return QStringLiteral("The display \"%1\" cannot be opened: Pallarix needs an X11 display.")
            .arg(QString::fromLocal8Bit(display));
    return QString();
}
