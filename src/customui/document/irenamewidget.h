#pragma once

#include "customui/kit/ibaseframe.h"

#include <QStringList>

class IApplication;

// Rename page of the batch panel (page 6). GUI thread.
class IRenameWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IRenameWidget(IApplication *app, QWidget *parent = nullptr);

    // Prefix, number length, first number, step; the panel appends the target folder.
    QStringList nameData() const { return m_rule; }
    void initData();

private:
    QStringList m_rule;
};
