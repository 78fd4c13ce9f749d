#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// Open dialogs for existing files that take any name a file can have. Qt's own dialog (a
// platform's dialog can't be given the names below) reads its name field as a list of quoted
// names, so a chosen file whose name holds a '"' would come back as another file, the folder
// or none at all; in these the names the list shows, and so writes into the field, hold no
// '"' and no line break, and the chosen files are the list's own. A name typed into the field
// still stands for itself.
namespace IFileDialog {

// Every chosen file; empty when cancelled. The dialog opens in folder, or where it was last.
QStringList openFiles(QWidget *parent, const QString &caption, const QString &filter,
                      const QString &folder = QString());
// The chosen file; empty when cancelled.
QString openFile(QWidget *parent, const QString &caption, const QString &filter,
                 const QString &folder = QString());

// Makes dialog Qt's own, its list naming the files as above.
void keepChosenNames(QFileDialog *dialog);

} // namespace IFileDialog
