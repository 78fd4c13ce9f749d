// Test helper: the real application with its main window shows both toasts and the colour
// field, then quits at once. Prints what it found about the toast singletons, one a line.

#include "kit/icolordialog.h"
#include "kit/itimemsgbox.h"
#include "shell/iapplication.h"
#include "shell/mainframe.h"

#include <QPointer>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Pallarix"));
    QCoreApplication::setApplicationName(QStringLiteral("Pallarix"));
    IApplication app(QStringLiteral("ToastExit"), argc, argv);
    if (app.isRunning())
        return 3;
    QTextStream out(stdout);
    // Asked for before the main window exists.
    QPointer<ITimeMsgBox> early = ITimeMsgBox::instance();
    early->showMessageBox(QStringLiteral("Starting"), QPoint(-1000, -1000));
    QTimer::singleShot(0, &app, [&] {
        ITimeMsgBox *box = ITimeMsgBox::instance();
        out << "toast parent " << (box->parentWidget() == app.mainFrame() ? "main window" : "other")
            << Qt::endl;
        out << "early toast " << (early ? "kept" : "deleted") << Qt::endl;
        box->showMessageBox(QStringLiteral("Saved"), 1000, QPoint(-1000, -1000));
        ITimeMsgBox::instanceTop()->showMessageBoxForTop(QStringLiteral("Over a dialog"));
        IColorImage::instance()->getRGBImage(QSize(50, 30));
        out << "top visible " << (ITimeMsgBox::instanceTop()->isVisible() ? "yes" : "no")
            << Qt::endl;
        // The next turn of the event loop, as a click on the close button would.
        QTimer::singleShot(0, &app, [&] {
            app.mainFrame()->close();
            app.quit();
        });
    });
    return app.exec();
}
