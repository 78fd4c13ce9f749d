#include "service/iboardservice.h"

#include "board/iboard.h"

IBoardService *IBoardService::instance()
{
    static IBoardService service;
    return &service;
}

IBoardService::IBoardService() : IService(nullptr) {}

void IBoardService::init() {}

void IBoardService::modifyPencilColor(const QColor &color)
{
    if (board())
        board()->setInkColor(color);
}

void IBoardService::modifyPencilThickness(const int &thickness)
{
    if (board())
        board()->setInkWidth(thickness);
}

void IBoardService::modifyPencilOpacity(const int &opacity)
{
    if (board())
        board()->setInkOpacity(int(opacity * 2.55));
}

void IBoardService::modifyPencilLinestyle(const int &style)
{
    if (board())
        board()->setInkLineStyle(style);
}

void IBoardService::modifyEraseSize(const int &size)
{
    if (board())
        board()->setEraseSize(size);
}
