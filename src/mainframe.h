#pragma once

#include <QWidget>

// The one top-level window of Pallarix. GUI thread.
class MainFrame : public QWidget
{
    Q_OBJECT
public:
    explicit MainFrame(QWidget *parent = nullptr);
};
