/*
 * Sets the application-wide Qt options and names, builds the application object and enters its
 * event loop.
 */
#include "iapplication.h"
#include "iapplog.h"

int main(int argc, char **argv)
{
    // The scaling attribute must be set before the application object exists.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setOrganizationName(QStringLiteral("Pallarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Pallarix"));
    IApplication app(QStringLiteral("Doccamera"), argc, argv);
    qInstallMessageHandler(outputMessage);
    loadLanguage(&app);
    return app.exec();
}
