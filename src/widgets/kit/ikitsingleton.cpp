#include "ikitsingleton.h"

#include "app/iapplication.h"
#include "app/mainframe.h"

#include <QWidget>

QWidget *kitMainWindow()
{
    auto *app = qobject_cast<IApplication *>(QCoreApplication::instance());
    return app ? app->mainFrame() : nullptr;
}

void deleteWhenQuitting(QWidget *widget)
{
    // aboutToQuit comes before exec() returns; the deferred delete runs right after it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, widget,
                     &QObject::deleteLater);
}
