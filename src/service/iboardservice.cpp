/*
 * Hands each setting to the state of the board set at that moment, so a change made while there is
 * no board is dropped and not caught up later.
 */
#include "service/iboardservice.h"

#include "board/iboard.h"
#include "board/iboardstate.h"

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
        board()->boardState()->setInkColor(color);
}

void IBoardService::modifyPencilThickness(const int &thickness)
{
    if (board())
        board()->boardState()->setInkThickness(thickness);
}

void IBoardService::modifyPencilOpacity(const int &opacity)
{
    // Scales by 2.55 and cuts the fraction: 50 becomes 127.
    if (board())
        board()->boardState()->setInkOpacity(int(opacity * 2.55));
}

void IBoardService::modifyPencilLinestyle(const int &style)
{
    // The number must be a Qt::PenStyle value, such as 2 for a dashed line; the cast doesn't check
    // it.
    if (board())
        board()->boardState()->setInkLineStyle(Qt::PenStyle(style));
}

void IBoardService::modifyEraseSize(const int &size)
{
    if (board())
        board()->boardState()->setPointEraserSize(QSizeF(size, size));
}
