#pragma once

#include "service/iconfigureservice.h"

#include <QLoggingCategory>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

// "pallarix.docoutput": export, printing and text recognition of the Document page.
Q_DECLARE_LOGGING_CATEGORY(lcDocOutput)

// Storage folder and file name of the Document page's output dialogs (export and text
// recognition). GUI thread.
namespace IDocumentOutput {

// The folder chooser and the "Confirm modification?" question; replaceable for tests.
extern std::function<QString(QWidget *parent)> chooseFolder;
extern std::function<bool(QWidget *dialog)> confirmFolder;

// Asks for another storage folder; when confirmed, appSettings().documentPath becomes it with "/"
// appended and edit shows it. Cancelled or refused: nothing changes.
void modifyFolder(QWidget *dialog, QLineEdit *edit);
// The local time as "yyyyMMddhhmmss", the default file name.
QString timeStampName();
// folder + name + extension; a "/" goes between when folder lacks it (a storage folder set
// elsewhere without one would put the file beside the folder instead of in it).
QString outputFile(const QString &folder, const QString &name, const QString &extension);
// Opens folder in the system's file manager; when none can, logs why and says so in a toast
// (the top-level one over a modal dialog).
bool openFolder(const QString &folder, bool overDialog);
// The dialogs' name and path fields: fixed height 26, grey border, rounded by 3.
QLineEdit *createFieldEdit(const QString &text, bool readOnly, QWidget *parent);

} // namespace IDocumentOutput
