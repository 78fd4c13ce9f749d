#pragma once

#include "app/iappstate.h"
#include "icustomwidget.h"

// Modal question and notice box: title strip with close button, a word-wrapped message and
// one row of buttons chosen by the button type. showMsg returns the QMessageBox::StandardButton
// that ended it; the close button and Escape give QMessageBox::Cancel. GUI thread only.
class IMsgBox : public ICustomWidget
{
    Q_OBJECT
public:
    enum _ButtonsType : int {
        MSG_YES_NO = 0,
        MSG_YES_NO_CANCEL = 1,
        MSG_OK_CANCEL = 2,
        MSG_CANCEL = 3,
        MSG_OK = 4,
        MSG_YES_NO_SAVE = 5,
    };

    IMsgBox(const QString &text, IMsgBox::_ButtonsType buttons, const QString &title,
            QWidget *parent = nullptr);

    // "Ok" box titled appState().softwareName.
    static int showMsg(const QString &text, QWidget *parent);
    static int showMsg(const QString &text, IMsgBox::_ButtonsType buttons, const QString &title,
                       QWidget *parent);
    static int showMsg(const QString &text, const QString &title, IMsgBox::_ButtonsType buttons,
                       QWidget *parent);

private slots:
    void onYes();
    void onOK();
    void onNo();
    void onCancel();
    void onSave();

private:
    void CreateUI();

    QString m_message;
    _ButtonsType m_buttonsType;
    int m_result;
};
