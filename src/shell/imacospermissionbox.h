#pragma once

#include "kit/icustomwidget.h"

#include <QStringList>

class IIToolButton;
class QLabel;

// Explains why the microphone or screen-recording permission is needed and opens the
// matching settings. Modal, GUI thread.
class IMacosPermissionBox : public ICustomWidget
{
    Q_OBJECT
public:
    enum MacosPermission : int { Microphone = 0, RecordScreen = 1 };

    explicit IMacosPermissionBox(QWidget *parent = nullptr);

    // Fills the dialog for permission, runs it modally and returns its result.
    virtual int showPermissionBox(IMacosPermissionBox::MacosPermission permission);
    virtual void CreateUI();

    QLabel *messageLabel() const { return m_label; }
    IIToolButton *settingsButton() const { return m_button; }

private:
    void slButtonClick(bool checked, QVariant id);

    QStringList m_texts;
    QLabel *m_label = nullptr;
    IIToolButton *m_button = nullptr;
    MacosPermission m_permission = Microphone;
};
