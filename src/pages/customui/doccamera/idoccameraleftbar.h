#pragma once

#include "kit/ibaseframe.h"

#include <QButtonGroup>

class IKitApplication;

// Left bar of the Doccamera page: capture-area mode (original, auto edge, manual area), focus
// or exposure, the rotation and zoom of the board's view, and "OCR" (id 10). Its clicks reach the
// page through sgButtonClick. GUI thread.
class IDoccameraLeftbar : public IBaseFrame
{
    Q_OBJECT
public:
    IDoccameraLeftbar(IKitApplication *app, QWidget *parent = nullptr);

    // pageMode 1 Document: area buttons enabled, "Original image" clicked; 2 Certificate: area
    // buttons disabled, "Auto edging" clicked.
    void switchMode(int pageMode);
    // 0 original, 1 auto edge, 2 manual area.
    int doccameraMode() const;

    QButtonGroup modeGroup;

private:
    void CreateUI();
};

// Options pop-up over the page's "See more features" button: colour mode and the processing
// options, read by each capture. A free child of the page. GUI thread.
class IDoccameraPopupbar : public IBaseFrame
{
    Q_OBJECT
public:
    IDoccameraPopupbar(IKitApplication *app, QWidget *parent = nullptr);

    // Shown: switchMode, then centred over the page's button 5 ending at its top edge.
    void setFrameVisible(const bool &visible, int pageMode);
    // 1 shows "Barcode&QR code", 2 hides it (its check stays in force).
    void switchMode(int pageMode);
    int colorMode() const;
    bool hasRemoveBlackBorder();
    bool hasRemoveGrayBottom();
    bool hasBarcodeIdentify();

    QButtonGroup colorGroup;

private:
    void CreateUI();
};
