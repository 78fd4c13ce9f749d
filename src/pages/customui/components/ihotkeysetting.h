#pragma once

#include "kit/icustomwidget.h"
#include "service/iconfigureservice.h"

#include <QLineEdit>

class QLabel;

// Read-only field of the take-photo shortcut; a left click asks for a new one. GUI thread.
class IHotkeyLineedit : public QLineEdit
{
    Q_OBJECT
public:
    IHotkeyLineedit(const QString &text, QWidget *parent = nullptr);

signals:
    void sgClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Modal capture of the take-photo shortcut: shows every accepted combination as it is pressed
// (Space, 0-9, A-Z, F1-F12 with any modifiers); "Confirm" stores the one shown in
// appSettings().takePhotoHotkey and application.ini. GUI thread.
class IHotkeySetting : public ICustomWidget
{
    Q_OBJECT
public:
    explicit IHotkeySetting(QWidget *parent = nullptr);

    void setHotkeyText(const QString &text);
    QString hotkeyText() const;

    // The stored form of a key press: its portable text, or "" for a key that cannot be the
    // shortcut.
    static QString shortcutText(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreatUI();

    QLabel *m_keyLabel = nullptr;
};
