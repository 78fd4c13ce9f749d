#pragma once

#include "board/item/ielement.h"

// A picture on a board (the second camera's picture in picture among them). This class does
// the least the board needs; loading from files comes with the picture element.
class IPictureElemnt : public IOwnKeysElement<IAbstractGraphicsPixmapElemnt>
{
public:
    enum { Type = UserType + 7 };

    explicit IPictureElemnt(QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    IElement *deepCopy() const override;
};
