#pragma once

#include "kit/ibaseframe.h"

#include <QList>
#include <QStringList>

class QLabel;

// A bar for stepping through a folder's pictures as page pairs ("-l" and "-r" names) with
// Previous and Next, a position counter, and Save and Cancel that only announce themselves.
// Nothing in the program shows it. Positions count from 1; 0 is before the first pair. The
// bar never reads outside its list: out of range it reports two empty paths. GUI thread.
class IDocumentBottomBar : public IBaseFrame
{
    Q_OBJECT
public:
    IDocumentBottomBar(IKitApplication *app, QWidget *parent = nullptr);

    void CreateUI();
    void setImgPaths(const QList<QStringList> &pairs);
    // One pair forward (true) or back (false), within 1..count.
    void updateImg(const bool &forward);
    // Pairs the pictures of folder afresh and shows the pair at the same position.
    void updateImgPath(const QString &folder);
    void currentPath(QString &left, QString &right);

    int position() const { return m_position; }
    int pairCount() const { return m_count; }
    QString counterText() const;

signals:
    void sgSaveImgs();
    void sgCancelImgs();
    void sgCurrentImgs(QString left, QString right);

private:
    void showCurrent();
    void slButtonClick(bool checked, QVariant id);

    int m_count = 0;
    int m_position = 0;
    QLabel *m_counter = nullptr;
    QList<QStringList> m_pairs;
};
