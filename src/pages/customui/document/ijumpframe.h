#pragma once

#include "kit/icustomwidget.h"

class IKitApplication;
class IIToolButton;
class IPageHost;

// "Scan type switch": asks which capture page serves the Document page's rescan or insertion
// request and switches the main window to it, then accepts. Closing rejects. Made once by the
// Document page, which owns it and runs it with exec(). GUI thread.
class IJumpFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IJumpFrame(IKitApplication *app, QWidget *parent = nullptr);

    // 0 "Camera Scanner", 1 "Book Scanner".
    IIToolButton *scanButton(int id) const { return id == 0 ? m_cameraButton : m_bookButton; }

private:
    void CreateUI();
    // Shows page token with its title-bar tab selected, then accepts.
    void jumpTo(int token);
    IPageHost *mainFrame() const;

    IKitApplication *m_app = nullptr;
    IIToolButton *m_cameraButton = nullptr;
    IIToolButton *m_bookButton = nullptr;
};
