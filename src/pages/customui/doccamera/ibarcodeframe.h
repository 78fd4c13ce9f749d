#pragma once

#include "kit/icustomwidget.h"

class IKitApplication;
class QLabel;
class QTextEdit;

// Modal dialog with a recognised barcode text: copy it or open the folder of barcode.csv.
// GUI thread.
class IBarcodeFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IBarcodeFrame(IKitApplication *app, QWidget *parent = nullptr);
    // Shows text (as plain text: codes carry any characters) and runs modally; path is the
    // folder "Open Directory" opens.
    void setFrameVisible(const QString &text, const QString &path);

    // Holds the text (not shown: the view below shows it).
    QLabel *resultLabel = nullptr;
    QString folderPath;

private:
    void CreateUI();
    // Sizes the text's view to the whole text, up to a bound past which it scrolls down.
    void fitText();

    QTextEdit *m_textView = nullptr;
};
