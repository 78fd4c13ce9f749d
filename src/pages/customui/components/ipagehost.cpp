#include "customui/components/ipagehost.h"

#include "kit/ikitsingleton.h"

IPageHost *IPageHost::of(IApplication *app)
{
    return app ? qobject_cast<IPageHost *>(kitMainWindow()) : nullptr;
}
