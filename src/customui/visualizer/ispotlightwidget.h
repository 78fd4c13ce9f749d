#pragma once

#include <QWidget>

// GUI thread.
// Spotlight: darkens the page except a movable hole.
class ISpotlightWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ISpotlightWidget(QWidget *parent = nullptr);
    void InitData();
    void adjustSizex();

public slots:
    void onClose();

signals:
    void closed();
};
