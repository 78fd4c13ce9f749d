#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// Open dialogs for existing files that take any name a file can have. Qt's own dialog reads
// its name field as a list of quoted names, so a chosen file whose name holds a '"' comes back
// as another name or none at all; these take the chosen files from the dialog's list instead,
// and a name typed into the field still stands for itself. A native dialog is left as it is.
namespace IFileDialog {

// Every chosen file; empty when cancelled. The dialog opens in folder, or where it was last.
QStringList openFiles(QWidget *parent, const QString &caption, const QString &filter,
                      const QString &folder = QString());
// The chosen file; empty when cancelled.
QString openFile(QWidget *parent, const QString &caption, const QString &filter,
                 const QString &folder = QString());

// Makes dialog's own widgets (once shown) keep the chosen names as they stand.
void keepChosenNames(QFileDialog *dialog);

} // namespace IFileDialog
