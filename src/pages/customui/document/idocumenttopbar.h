#pragma once

#include "kit/ibaseframe.h"

class IKitApplication;
class IIToolButton;
class QButtonGroup;

// Tool bar of the Document page: eight exclusive buttons whose ids (0-7) are the batch
// panel's page indexes (7 prints), and the backup notice (id 12), shown for a while after a
// backup and opening the backup folder when clicked. Disabled until the list has a current
// entry. GUI thread.
class IDocumentTopBar : public IBaseFrame
{
    Q_OBJECT
public:
    IDocumentTopBar(IKitApplication *app, QWidget *parent = nullptr);

    // Shows the notice for folder; each call starts its own timer and the first to fire
    // hides the notice.
    void showBackupInfo(const QString &folder);
    QString backupFolder() const { return m_backupFolder; }
    IIToolButton *notice() const { return m_notice; }

    // How long a notice stays, in ms; tests shorten it.
    static int noticeMs;

private:
    void CreateUI();

    QString m_backupFolder;
    IIToolButton *m_notice = nullptr;
    QButtonGroup *m_group = nullptr;
};
