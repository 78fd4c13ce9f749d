/*
 * Finds the page host by casting the application's main window.
 */
#include "customui/components/ipagehost.h"

#include "kit/ikitapplication.h"

IPageHost *IPageHost::of(const IKitApplication *app)
{
    return app ? qobject_cast<IPageHost *>(app->mainWindow()) : nullptr;
}
