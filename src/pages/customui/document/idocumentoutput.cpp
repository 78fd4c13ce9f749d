/*
 * Lets the user change the storage folder, builds output file names and opens the folder
 * afterwards. modifyFolder runs the two replaceable questions in turn and writes the answer to the
 * settings, from which the path field is then filled. The remaining helpers keep no state; only
 * openFolder reports its failure to the user as well as to the caller.
 */
#include "customui/document/idocumentoutput.h"

#include "app/iappstate.h"
#include "kit/iglobals_ui.h"
#include "kit/imsgbox.h"
#include "kit/itimemsgbox.h"
#include "service/iconfigureservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

Q_LOGGING_CATEGORY(lcDocOutput, "pallarix.docoutput")

namespace IDocumentOutput {

std::function<QString(QWidget *)> chooseFolder = [](QWidget *parent) {
    return QFileDialog::getExistingDirectory(parent, QFileDialog::tr("Open"), QString(),
                                             QFileDialog::ShowDirsOnly);
};

std::function<bool(QWidget *)> confirmFolder = [](QWidget *dialog) {
    return IMsgBox::showMsg(QObject::tr("Confirm modification?"), IMsgBox::MSG_OK_CANCEL,
                            appState().softwareName, dialog)
        == QMessageBox::Ok;
};

// The flag in appState() is raised only while the folder chooser is open and is already down when
// the confirmation appears. A cancelled chooser returns an empty string, which skips the
// confirmation.
void modifyFolder(QWidget *dialog, QLineEdit *edit)
{
    appState().systemModalDialog = true;
    const QString folder = chooseFolder(dialog ? dialog->parentWidget() : nullptr);
    appState().systemModalDialog = false;
    if (folder.isEmpty() || !confirmFolder(dialog))
        return;
    // Kept in the settings: the dialogs open on it after a restart too.
    IConfigureService::instance()->setDocumentPath(folder + QLatin1Char('/'));
    // Read back from the settings, so the field shows the stored path.
    edit->setText(appSettings().documentPath);
}

QString timeStampName()
{
    // Resolution is one second: two calls within the same second give the same name.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString outputFile(const QString &folder, const QString &name, const QString &extension)
{
    // "scans", "page" and ".pdf" give "scans/page.pdf". An empty folder gets no slash, since
    // "/page.pdf" would point to the root directory.
    const bool separated = folder.isEmpty() || folder.endsWith(QLatin1Char('/'));
    return folder + (separated ? QString() : QStringLiteral("/")) + name + extension;
}

QLineEdit *createFieldEdit(const QString &text, bool readOnly, QWidget *parent)
{
    QLineEdit *edit = createLineEdit(text, parent);
    edit->setReadOnly(readOnly);
    // Height and corner radius both grow with IGSQUARERATE.
    edit->setFixedHeight(int(26 * IGSQUARERATE));
    edit->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid gray;color:rgb(100,100,100);"
                                       "border-radius:%1px;}")
                            .arg(3 * IGSQUARERATE));
    return edit;
}

bool openFolder(const QString &folder, bool overDialog)
{
    if (openUrl(folder))
        return true;
    qCWarning(lcDocOutput) << "no file manager opened" << folder
                           << "(no launcher such as xdg-open was found, or it refused)";
    // The return value stays false even though the user has been told.
    ITimeMsgBox *box = overDialog ? ITimeMsgBox::instanceTop() : ITimeMsgBox::instance();
    box->showMessageBox(QCoreApplication::translate("IDocumentOutput",
                                                    "The folder could not be opened: no file "
                                                    "manager is available.\n%1")
                            .arg(QDir::toNativeSeparators(folder)),
                        3000, QPoint(-1000, -1000));
    return false;
}

} // namespace IDocumentOutput
