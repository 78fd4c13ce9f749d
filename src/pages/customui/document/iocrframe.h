#pragma once

#include "kit/icustomwidget.h"

#include <QList>
#include <QStringList>

#include <functional>

class ITextIconButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class IOcrJob;
struct OcrResult;

// The Document page's text recognition dialog: languages, output type, folder and name for a
// set of pictures; "Start OCR" runs the recognition (IOcrJob) into a Word, Excel, PDF or text
// file with the progress per page, and closing the dialog cancels it. Languages whose data is
// not installed are greyed with the package that adds them. GUI thread.
class IOcrFrame : public ICustomWidget
{
    Q_OBJECT
public:
    // What "Start OCR" composed last.
    struct Request
    {
        QString languages; // keys joined by ","
        QString outputPath; // folder + name + "." + extension
        QStringList pictures;
    };

    IOcrFrame(IKitApplication *app, QWidget *parent = nullptr);
    ~IOcrFrame() override;

    // Opens the dialog modally for paths; type 0 Word, 1 Excel, 2 PDF, 3 TXT, any other keeps
    // the previous output choice. An empty list does nothing.
    void setImages(const QStringList &paths, int type);
    void InitLanguage();
    void CreateUI();
    QListWidget *CreateListWidget();
    void CreateListItem(QWidget *widget);
    ITextIconButton *newButton1(QVariant id, QString text, QSize size, QString lang);
    ITextIconButton *newButton2(QVariant id, QString lang, QSize size, QString text);

    // Read-only views for tests.
    const Request &request() const { return m_request; }
    const QList<QStringList> &languageTable() const { return languages; }
    // From Start until the job's end.
    bool isRunning() const { return m_running; }
    IOcrJob *job() const { return m_job; }
    // The message shown at the end of a job (a toast when all went well), for tests.
    static std::function<void(QWidget *, const QString &)> showResult;

private:
    void slButtonClick(bool checked, QVariant id);
    // False (with a toast) when no language is chosen.
    bool composeRequest();
    void start();
    void finish(const OcrResult &result);
    void restoreLanguages();
    void cancelJob();

    QLineEdit *nameEdit = nullptr;
    QLineEdit *pathEdit = nullptr;
    QStringList pictures;
    QList<QStringList> languages;
    QListWidget *languageList = nullptr;
    QLabel *selectedLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QButtonGroup *languageGroup = nullptr;
    QButtonGroup *outputGroup = nullptr;
    Request m_request;
    IOcrJob *m_job = nullptr;
    bool m_running = false;
};
