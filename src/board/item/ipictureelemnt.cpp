/*
 * Creates pictures unlocked and with a fresh id; a copy is a new element without parent that takes
 * the pixmap first and then the shared parameters.
 */
#include "board/item/ipictureelemnt.h"

#include "iglobals.h"

IPictureElemnt::IPictureElemnt(QGraphicsItem *parent)
    : IOwnKeysElement<IAbstractGraphicsPixmapElemnt>(parent)
{
    setId(createUuidString());
    setLocked(false);
}

IElement *IPictureElemnt::deepCopy() const
{
    auto *copy = new IPictureElemnt;
    copy->setPixmap(pixmap());
    copyItemParameters(copy);
    return copy;
}
