#include "ifiledialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace {

// The names as the dialog's list shows them, and so as it writes them into its name field
// when files are chosen in the list. The field reads '"' as the quotes around each of several
// names and would select whatever the pieces of a name with a '"' in it name (another file,
// or the folder itself, which then opens in place of the file): a '"' shows as a full-width
// quotation mark, which names nothing there, and a line break as a return symbol. The
// files chosen are the list's, by their real paths.
class ChoosableNames final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || index.column() != 0)
            return value;
        QString name = value.toString();
        name.replace(QLatin1Char('"'), QChar(0xFF02))
            .replace(QLatin1Char('\n'), QChar(0x23CE))
            .replace(QLatin1Char('\r'), QChar(0x240D));
        return name;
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
    // A proxy model is for Qt's own dialog only.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new ChoosableNames(dialog));
}

} // namespace IFileDialog
