#pragma once

// Closes the next modal dialog once it is up (inside exec()), keeping the texts of its labels.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <memory>

class ModalCloser
{
public:
    ModalCloser()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            for (QLabel *label : dialog->findChildren<QLabel *>())
                m_texts << label->text();
            ++m_closed;
            dialog->reject();
        });
        m_poll.start();
    }
    int closed() const { return m_closed; }
    QStringList texts() const { return m_texts; }

private:
    QTimer m_poll;
    int m_closed = 0;
    QStringList m_texts;
};
