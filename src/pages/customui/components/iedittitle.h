#pragma once

#include "app/iappstate.h"
#include "cameradata/icameradata.h"

#include <QMap>
#include <QWidget>

class IKitApplication;
class IIToolButton;
class ITextIconButton;
class IPageHost;
class QComboBox;
class QLabel;
class QStackedWidget;

// The bar across the top of the frameless main window: logo, the four page tabs, the camera
// and resolution choices of the capture pages, a mode indicator that replaces the tabs while
// a long capture mode runs, and the window buttons. Dragging it moves the main window; a
// double click maximises or restores it. GUI thread.
class IEditTitle : public QWidget
{
    Q_OBJECT
public:
    enum TextMode : int {
        NoneMode = 0,
        RecordMode = 1,
        ContinuousMode = 2,
        TimelapseMode = 3,
        AutoScannerMode = 4,
    };
    // Button ids: window buttons 0-5, page tabs 6-9, the grid switch 10.
    enum ButtonId : int {
        Website = 0,
        Settings = 1,
        Minimize = 2,
        Maximize = 3,
        Restore = 4,
        Close = 5,
        BookScannerTab = 6, // token 1
        FileProcessingTab = 7, // token 0
        DocumentCameraTab = 8, // token 2
        CameraScannerTab = 9, // token 3
        GridSwitch = 10,
    };

    IEditTitle(IKitApplication *app, QWidget *parent = nullptr);

    void setButtonEnable(const bool &enable);
    void setEnableResolutions(const bool &enable);
    void setVisibleCameraResources(const bool &visible);
    // Checks the tab of page token 0-3 and shows the resolution choice on tokens 2 and 3.
    void switchPage(int token);
    void switchMode(IEditTitle::TextMode mode);
    // Refills the resolution choice from appState().camera (16:9 on page 2, 4:3 on page 3) and
    // selects the current resolution; asks nothing of the camera.
    void updateResolutions();
    void setResolutionIndex(int index);
    // Selects and applies the entry of that offered size; false when there is none.
    bool setResolution(CameraResolution resolution);
    // The entries of all that the pages offer: every size of the camera, whatever its shape,
    // except an enlarged one of another shape than the mode it comes from (its pictures
    // would be stretched). Shapes within 1 % count as one (1366x768 is 16:9).
    static QList<CameraResolution> offeredResolutions(const QList<CameraResolution> &all);
    // Selects and applies the entry nearest below ceiling: the largest with no more pixels, else
    // the smallest; the largest when ceiling is invalid. With an empty box the camera gets its
    // own size chosen so. False when there is none.
    bool setResolutionBelow(const QSize &ceiling);
    void updateCameraResources(QList<ICameraInfo> cameras);

    // The button registered under a ButtonId; null for others.
    IIToolButton *button(int id) const { return m_buttons.value(id); }
    // The tab of page token 0-3.
    IIToolButton *tabButton(int token) const;
    ITextIconButton *modeButton(int mode) const { return m_modeButtons.value(mode); }
    QComboBox *resolutionCombo() const { return m_resolutionCombo; }
    QComboBox *cameraCombo() const { return m_cameraCombo; }
    QStackedWidget *modeStack() const { return m_modeStack; }
    QLabel *logo() const { return m_logo; }

signals:
    void sgMove();

public slots:
    void slCurrentIndexChanged(int index);
    void slCurrentCameraResourcesCombox(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QComboBox *CreateCombobox(const QStringList &items);
    IIToolButton *CreateButton(QVariant id, const QString &text, const QString &icon);
    void slWindowButton(bool checked, QVariant id);
    void slTabClick(int token);
    IPageHost *mainFrame() const;
    void focusMainFrame();
    // Shows the resolution box when token is a page that offers sizes (Visualizer, Doccamera)
    // and the box holds one.
    void showResolutions(int token);
    // Switches the camera to an entry of the resolution box and makes it the configured one.
    void applyResolution(const CameraResolution &entry);
    // Index of the largest of sizes with at most as many pixels as ceiling, else of the
    // smallest; the largest when ceiling is invalid; -1 when sizes is empty.
    static int nearestBelow(const QList<CameraResolution> &sizes, const QSize &ceiling);

    IKitApplication *m_app = nullptr;
    QPoint m_dragOffset;
    bool m_firstMove = true;
    bool m_dragging = false;
    QLabel *m_logo = nullptr;
    QComboBox *m_resolutionCombo = nullptr;
    QComboBox *m_cameraCombo = nullptr;
    QMap<int, IIToolButton *> m_buttons;
    QMap<int, ITextIconButton *> m_modeButtons;
    QStackedWidget *m_modeStack = nullptr;
};
