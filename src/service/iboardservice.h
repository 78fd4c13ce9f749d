#pragma once

#include "service/iservice.h"

#include <QColor>

// Applies pen and eraser settings to the Visualizer page's board; does nothing while that
// board is null. Singleton, GUI thread.
class IBoardService : public IService
{
    Q_OBJECT
public:
    static IBoardService *instance();

    using IService::init;
    void init();

    void modifyPencilColor(const QColor &color);
    void modifyPencilThickness(const int &thickness);
    void modifyPencilOpacity(const int &opacity);
    void modifyPencilLinestyle(const int &style);
    void modifyEraseSize(const int &size);

private:
    IBoardService();
};
