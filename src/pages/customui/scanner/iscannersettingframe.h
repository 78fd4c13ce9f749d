#pragma once

#include "app/iappstate.h"
#include "kit/icustomwidget.h"

class IKitApplication;
class QButtonGroup;
class QComboBox;

// "Scan Settings": the capture size of the scanner's stills and the processing options of
// book, certificate and document scans. Options are written when clicked, the capture size
// when the dialog is closed. Modal. GUI thread.
class IScannerSettingFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IScannerSettingFrame(IKitApplication *app, const QString &title, QWidget *parent = nullptr);

    // Shows or hides the two model-dependent options by appState().uiStyle, then runs the dialog
    // modally (true) or ends it with accept() (false).
    void setFrameVisible(const bool &visible);
    // Rebuilds the resolution list from the open camera's record.
    void updateResolutions();

    QComboBox *resolutionBox = nullptr;

signals:
    void sgScannerCertificatesMerge(bool merge);

public slots:
    void slCurrentIndexChanged(int index);

private:
    void CreateUI();
    void slOption(bool checked, QVariant id);

    bool ready = true; // false while the list is rebuilt
};
