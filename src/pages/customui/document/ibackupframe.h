#pragma once

#include "kit/icustomwidget.h"
#include "service/iconfigureservice.h"

#include <functional>

class IKitApplication;
class IIToolButton;

// "File backup": asks before batch editing whether the selected pictures are copied aside.
// Accepted means "Backup"; "No backup" and closing reject. With the check box set the answer
// becomes appSettings().backupPhoto (1 always, 2 never); closing leaves it. GUI thread.
class IBackupFrame : public ICustomWidget
{
    Q_OBJECT
public:
    IBackupFrame(IKitApplication *app, QWidget *parent = nullptr);

    IIToolButton *backupButton() const { return m_backup; }
    IIToolButton *noBackupButton() const { return m_noBackup; }
    IIToolButton *checkBox() { return button(2); }

    // Runs the dialog modally and returns its result; tests answer through it.
    static std::function<int(IBackupFrame *)> run;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateUI();
    void answer(bool backup);

    IIToolButton *m_backup = nullptr;
    IIToolButton *m_noBackup = nullptr;
};
