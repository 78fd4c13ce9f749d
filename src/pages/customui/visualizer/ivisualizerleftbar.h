#pragma once

#include "kit/ibaseframe.h"

class IKitApplication;
class IIToolButton;
class QButtonGroup;

// The Visualizer page's rounded tool column: thirteen tools whose clicks reach the page as
// sgButtonClick(checked, id). GUI thread.
class IVisualizerLeftbar : public IBaseFrame
{
    Q_OBJECT
public:
    enum ButtonId : int {
        Annotations = 0,
        AutoFocus = 1,
        Calibration = 2,
        SecondaryCamera = 3,
        Comparison = 4,
        Freeze = 5,
        AutoEdging = 6,
        SelectPreview = 7,
        ReadingAid = 8,
        Spotlight = 9,
        Magnifier = 10,
        Rotate = 11,
        Flip = 12,
    };

    IVisualizerLeftbar(IKitApplication *app, QWidget *parent = nullptr);
    void CreateUI();
};

// Capture-mode pop-up above the page's button 2: five radio buttons deciding what Take
// Pictures does. A click only changes the checked mode, which the page reads. GUI thread.
class IVisualizerPopupbar : public IBaseFrame
{
    Q_OBJECT
public:
    enum CaptureMode : int {
        Default = 0,
        ScreenCapture = 1,
        PartialCapture = 2,
        ContinuousCapture = 3,
        ClipboardCapture = 4,
    };

    IVisualizerPopupbar(IKitApplication *app, QWidget *parent = nullptr);
    void CreateUI();
    // Showing places the pop-up centred just above the page's button 2.
    void setFrameVisible(const bool &visible) override;
    CaptureMode captureMode() const;
    void setCaptureMode(IVisualizerPopupbar::CaptureMode mode);
    IIToolButton *newRadioButton(QVariant id, const QString &text, const QSize &size);

private:
    QButtonGroup *m_group = nullptr;
};
