#pragma once

#include "app/iappstate.h"
#include "cameradata/icameradata.h"
#include "kit/ibaseframe.h"
#include "kit/icustomwidget.h"

class ICustomSlider;
class IPageHost;
class QButtonGroup;
class QComboBox;

// "Camera settings" of the two live-camera pages. Token 2 (Visualizer): camera, resolution,
// rotation, mirror, zoom and photo colour mode. Token 3 (Doccamera): the five camera-control
// sliders (focus and exposure with "Auto") and "Restore default". Sliders show percents of
// the control's range; each change goes to the camera manager as a device value. A control
// with an empty range shows 0 %, sends nothing and its slider is disabled. GUI thread.
class ICameraSettingFrame : public ICustomWidget
{
    Q_OBJECT
public:
    // Control indices of the conversions and isChecked.
    enum Control : int { Focus = 0, Exposure = 1, Brightness = 2, Contrast = 3, Saturation = 4 };

    ICameraSettingFrame(IKitApplication *app, IBaseFrame::ITOKEN token, QWidget *parent = nullptr);

    // false accepts the dialog; true refills the lists on page 2, then runs it modally.
    virtual void setFrameVisible(const bool &visible);

    // Loads appState().camera's control record and shows it.
    void initParameter();
    void initCamera();
    // The title bar's sizes for this page, the current one selected.
    void initResolution();
    void setAutoFocus(const bool &on);
    void setAutoExposure(const bool &on);
    bool isChecked(const int &index);
    int colorMode();
    QVariant ValueConverPercent(int index, QVariant value);
    QVariant PercentConverValue(int index, QVariant percent);

    ICustomSlider *slider(int index) const { return m_sliders[index]; }
    QComboBox *cameraCombo() const { return m_cameraCombo; }
    QComboBox *resolutionCombo() const { return m_resolutionCombo; }
    const CameraParameterData &parameter() const { return m_parameter; }

public slots:
    void slCamerasCombox(int index);
    void slResolutionCombox(int index);

private:
    void restoreDefault();
    // Sets the sliders from the record's current values or defaults.
    void showValues(bool defaults);
    ParameterData &control(int index);
    bool hasRange(int index);
    void sendValue(int index, int percent);
    void slAutoState(int index, int state);
    IPageHost *mainFrame() const;

    IBaseFrame::ITOKEN m_token;
    CameraParameterData m_parameter;
    ICustomSlider *m_sliders[5] = {};
    QComboBox *m_cameraCombo = nullptr;
    QComboBox *m_resolutionCombo = nullptr;
    QButtonGroup *m_photoMode = nullptr;
};
