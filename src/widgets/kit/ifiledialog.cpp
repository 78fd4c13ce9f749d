#include "ifiledialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

namespace {

// Rewires the dialog's widgets when it is first shown: a native dialog has none, and Qt makes
// them only when it shows its own.
class ChosenNames final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            rewire(static_cast<QFileDialog *>(watched));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    static void rewire(QFileDialog *dialog)
    {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        if (!name || !list || !list->selectionModel())
            return;
        // The name field's text, set from the list's selection, would otherwise select the
        // files it parses out of it in place of the chosen ones.
        QObject::disconnect(name, SIGNAL(textChanged(QString)), dialog,
                            SLOT(_q_autoCompleteFileName(QString)));
        // A typed name is what the user chooses: the dialog then reads the field.
        QItemSelectionModel *selection = list->selectionModel();
        QObject::connect(name, &QLineEdit::textEdited, selection,
                         [selection] { selection->clearSelection(); });
    }
};

QStringList chooseExisting(QWidget *parent, const QString &caption, const QString &filter,
                           const QString &folder, QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(mode);
    IFileDialog::keepChosenNames(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

namespace IFileDialog {

QStringList openFiles(QWidget *parent, const QString &caption, const QString &filter,
                      const QString &folder)
{
    return chooseExisting(parent, caption, filter, folder, QFileDialog::ExistingFiles);
}

QString openFile(QWidget *parent, const QString &caption, const QString &filter,
                 const QString &folder)
{
    return chooseExisting(parent, caption, filter, folder, QFileDialog::ExistingFile).value(0);
}

void keepChosenNames(QFileDialog *dialog)
{
    dialog->installEventFilter(new ChosenNames(dialog));
}

} // namespace IFileDialog
