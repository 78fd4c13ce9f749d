#include "ikitsingleton.h"

#include "kit/ikitapplication.h"

#include <QWidget>

QWidget *kitMainWindow()
{
    IKitApplication *app = IKitApplication::instance();
    return app ? app->mainWindow() : nullptr;
}

void deleteWhenQuitting(QWidget *widget)
{
    // aboutToQuit comes before exec() returns; the deferred delete runs right after it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, widget,
                     &QObject::deleteLater);
}
