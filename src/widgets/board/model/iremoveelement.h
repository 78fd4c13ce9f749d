#pragma once

#include "board/islide.h"
#include "board/item/ielement.h"

#include <QGraphicsItem>

// Removes element from slide with notification and destroys it when it really left (a locked
// element stays on the slide and is kept). Answers whether it was destroyed.
inline bool removeAndDestroy(ISlide *slide, IElement *element)
{
    if (!slide || !element)
        return false;
    slide->remove(element, false);
    auto *item = dynamic_cast<QGraphicsItem *>(element);
    if (item && item->scene() == nullptr) {
        delete item;
        return true;
    }
    return false;
}
