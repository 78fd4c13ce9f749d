#pragma once

#include "customui/kit/ibaseframe.h"

#include <QStringList>

class IApplication;

// Unified size page of the batch panel (page 5). GUI thread.
class IUnifiedFormatWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IUnifiedFormatWidget(IApplication *app, QWidget *parent = nullptr);

    // Width and height in mm, dpi, colour, vertical and horizontal place, scaling.
    QStringList formatData() const { return m_format; }
    void initData();

signals:
    void sgFormatDataChange(QStringList format);

private:
    QStringList m_format;
};
