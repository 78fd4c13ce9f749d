#pragma once

#include "kit/icustomwidget.h"

#include <QList>
#include <QStringList>

#include <functional>

class IKitApplication;
class IViewImglist;
class QLabel;
class QLineEdit;

// "Continuous settings": asks for the number of pictures and the interval before continuous
// shooting starts. GUI thread.
class IContinuousCameraSettingFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IContinuousCameraSettingFrame(IKitApplication *app, QWidget *parent = nullptr);
    // Resets the boxes to 10 and 3, runs the dialog modally and returns [count, interval];
    // result() is Accepted only when both are at least 1.
    QList<int> setFrameVisible();

    QLineEdit *countBox() const { return m_count; }
    QLineEdit *intervalBox() const { return m_interval; }

private:
    void slStart();

    QLineEdit *m_count = nullptr;
    QLineEdit *m_interval = nullptr;
};

// End of continuous shooting: offers to put the series into one PDF. GUI thread.
class IContinuousCameraFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IContinuousCameraFrame(IKitApplication *app, QWidget *parent = nullptr);
    void setFrameVisible(const QString &count);
    // Queues the composite PDF of the last n pictures of the current page's strip, in
    // capture order, and closes.
    void composite();

    // The strip of the current page and the pipeline's PDF job; tests pass their own.
    std::function<IViewImglist *()> stripLookup;
    std::function<void(QString, QStringList, int)> pdfWriter;

    // File of the last composite PDF.
    QString pdfPath;

private:
    QLabel *m_count = nullptr;
};
