#pragma once

#include "kit/ibaseframe.h"

#include <QStringList>

#include <functional>

class IKitApplication;
class QLabel;
class QLineEdit;

// Rename page of the batch panel (page 6): the rule "Prefix+Number" and a preview of its
// first three names. Shown, it takes the configuration's naming values. GUI thread.
class IRenameWidget : public IBaseFrame
{
    Q_OBJECT
public:
    IRenameWidget(IKitApplication *app, QWidget *parent = nullptr);

    // Prefix, number length, first number (cut to its last L characters), increment; as typed.
    QStringList nameData() const;
    void initData();
    void adjustTempName();

    QLineEdit *prefixEdit() const { return m_prefix; }
    QLineEdit *lengthEdit() const { return m_length; }
    QLineEdit *startEdit() const { return m_start; }
    QLineEdit *incrementEdit() const { return m_increment; }
    QStringList previewNames() const;
    // The files the rule would rename, in order (the first of each entry): each preview name
    // takes its file's own extension. Unset or empty: the capture format's.
    std::function<QStringList()> sources;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateUI();

    QLabel *m_preview[3] = { nullptr, nullptr, nullptr };
    QLineEdit *m_prefix = nullptr;
    QLineEdit *m_length = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_increment = nullptr;
};
