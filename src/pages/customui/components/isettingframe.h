#pragma once

#include "kit/icustomwidget.h"
#include "kit/imsgbox.h"
#include "service/isettings.h"

#include <functional>

class IKitApplication;
class ICustomSlider;
class IHotkeyLineedit;
class IHotkeySetting;
class ISwitchButton;
class IPageHost;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class WatermarkPreview;

// "Global Settings": five tabs (General, Format, Storage, Watermark, Hotkey) over a page
// stack. Every control stores its setting through the configuration service the moment it
// changes, which writes it to application.ini at once; the four naming fields are applied on
// the dialog's close request. Created once by the main window. GUI thread.
class ISettingFrame : public ICustomWidget
{
    Q_OBJECT
public:
    ISettingFrame(IKitApplication *app, QWidget *parent = nullptr);

    // false accepts (hides) the dialog; true refreshes it, centres it on its parent and runs
    // it modally.
    virtual void setFrameVisible(const bool &visible);

    // Preview of the next three file names from the naming fields as they stand.
    QString adjustTempName();

    // Seams for tests: answer a question box (returns a QMessageBox::StandardButton) and the
    // folder dialog (empty: cancelled). Unset, the real boxes run.
    std::function<int(const QString &text, IMsgBox::_ButtonsType buttons)> askUser;
    std::function<QString()> chooseFolder;

    QStackedWidget *pageStack() const { return m_stack; }
    QToolButton *tab(int index) const;
    QLineEdit *dpiEdit() const { return m_dpiEdit; }
    ICustomSlider *qualitySlider() const { return m_qualitySlider; }
    IHotkeyLineedit *hotkeyEdit() const { return m_hotkeyEdit; }
    IHotkeySetting *hotkeySetting() const { return m_hotkeySetting; }
    // Prefix, start, length, increment.
    QLineEdit *namingEdit(int index) const { return m_namingEdits[index]; }
    QLabel *namingPreview() const { return m_preview; }
    QLineEdit *folderEdit(int index) const { return m_folderEdits[index]; }
    ISwitchButton *watermarkSwitch() const { return m_watermarkSwitch; }
    QWidget *watermarkPanel() const { return m_watermarkPanel; }
    QToolButton *watermarkColorButton() const { return m_colorButton; }

private slots:
    void slCurrentIndexChanged(int index);
    void slSizeCurrentIndexChanged(int index);
    void slNameCurrentIndexChanged(int index);
    void slPosCurrentIndexChanged(int index);
    void slButtonClicked(bool checked, QVariant id);

private:
    void CreateUI();
    QWidget *CreateAboutWidget();
    QWidget *CreateFormatWidget();
    QWidget *CreateStorageWidget();
    QWidget *CreateWatermarkWidget();
    QWidget *CreateHotkeyWidget();
    QToolButton *newButton(const QString &text);
    IIToolButton *newButton(QVariant id, const QString &text, const QSize &size);
    void controlCompressButton(const int &k);
    // Gives the labels of a column of rows one width, so the controls beside them line up.
    static void alignLabelColumn(const QList<QLabel *> &labels);

    // Storage page.
    void modifyPhotoFolder();
    void modifyFolder(QString ISettings::*setting, QLineEdit *field);
    void applyNaming();
    QString folderDialog();
    int ask(const QString &text, IMsgBox::_ButtonsType buttons);
    IPageHost *mainFrame() const;
    static QLabel *darkLabelFor(const QString &text);

    // Watermark page.
    void pickWatermarkColor();

    // Hotkey page.
    void captureHotkey();

    QStackedWidget *m_stack = nullptr;
    QList<QToolButton *> m_tabs;
    QLineEdit *m_namingEdits[4] = {};
    QLabel *m_preview = nullptr;
    QLineEdit *m_folderEdits[3] = {}; // pictures, videos, documents
    IHotkeyLineedit *m_hotkeyEdit = nullptr;
    IHotkeySetting *m_hotkeySetting = nullptr;
    ICustomSlider *m_qualitySlider = nullptr;
    QLineEdit *m_dpiEdit = nullptr;
    WatermarkPreview *m_watermarkPreview = nullptr;
    QWidget *m_watermarkPanel = nullptr;
    ISwitchButton *m_watermarkSwitch = nullptr;
    QToolButton *m_colorButton = nullptr;
};

// The watermark page's preview box: hidden, never placed; its paint asks for the watermark
// without drawing it.
class WatermarkPreview : public QWidget
{
    Q_OBJECT
public:
    explicit WatermarkPreview(QWidget *parent = nullptr);
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
};
