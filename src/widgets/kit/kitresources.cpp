/*
 * A function-local static runs the resource registration on the first call and skips it
 * afterwards.
 */
#include "kitresources.h"

#include <QtGlobal>

static void registerResources()
{
    Q_INIT_RESOURCE(pallarix);
}

void initKitResources()
{
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
}
